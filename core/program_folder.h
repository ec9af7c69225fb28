// The program folder: every file the program uses lies in it or below it.
#pragma once

#include <string>

namespace quarvel::core {

/** The folder of the running executable, ending with "/". */
std::string programFolder();

} // namespace quarvel::core
