// The results file and the program folder on Windows: the lock, Chinese names, the replacement.
#include <gtest/gtest.h>

namespace {

TEST(WindowsFiles, Placeholder) {}

} // namespace
