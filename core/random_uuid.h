// Random identities for history rows: the same test keeps its id wherever it is copied.
#pragma once

#include <string>

namespace quarvel::core {

/** A version 4 (random) UUID in its usual form, e.g. "1b4e28ba-2fa1-4d2e-8c3a-7e5f0d9a6b21". */
std::string randomUuid();

} // namespace quarvel::core
