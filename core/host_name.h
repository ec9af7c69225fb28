// The PC's name, so that an organiser sees where each test was typed.
#pragma once

#include <string>

namespace quarvel::core {

/** The host name; empty when the system gives none. */
std::string hostName();

} // namespace quarvel::core
