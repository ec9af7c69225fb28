// A PC's program folder whose history holds many tests with real keystroke logs, for the
// benchmarks that read a history as a board does.
#pragma once

#include <filesystem>
#include <string>

namespace quarvel::bench {

/**
 * Makes `folder` hold Text/Text3.txt and a History.db of `count` tests of `minutes` each, each
 * with the log of `characters` typed on that sample (typed_test.h): 32 logs of their own, each
 * copied in turn under other names, so that every test verifies against the sample beside the
 * history. The history's path.
 */
std::string historyWithLogs(const std::filesystem::path& folder, long count, int characters,
                            int minutes);

} // namespace quarvel::bench
