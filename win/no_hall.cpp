// A build without the contest hall: the window is a PC of its own.
#include "window_hall.h"

namespace quarvel::win {

std::unique_ptr<WindowHall> openWindowHall(pc::EventLoop& /*loop*/, const std::string& /*folder*/,
                                           const std::string& /*historyPath*/)
{
    return nullptr;
}

} // namespace quarvel::win
