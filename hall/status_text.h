// The words a typing window shows for how its sending stands: a short text for the menu bar's
// corner and the whole story for its tooltip.
#pragma once

#include "hall_sender.h"

#include <string>

namespace quarvel::hall {

struct StatusText
{
    std::string corner;  ///< short, UTF-8
    std::string tooltip; ///< every count with its meaning, and the reason of a failure
};

/** The texts for a status; `sinceUtc` is Contest.ini's Since, empty when it has none. */
StatusText statusText(const HallStatus& status, const std::string& sinceUtc);

} // namespace quarvel::hall
