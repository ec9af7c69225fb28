// Whether this PC takes part in a contest hall, as far as its program folder tells.
#pragma once

#include <string>

namespace quarvel::win {

/** Whether `folder` (ending with "/", in UTF-8) holds a Contest.ini, usable or not. */
bool contestPc(const std::string& folder);

} // namespace quarvel::win
