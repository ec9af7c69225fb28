// The typing program's run from its application object on: the window on its services, until
// the event loop ends.
#pragma once

#include "ui/Main/main_form_services.h"

#include <string>

namespace quarvel::frame {
class TApplication;
}

namespace quarvel::app {

/**
 * The main window on `services` (built on `programFolder`, outliving this call), its About
 * box built at the first 关于, then the event loop; returns its status.
 */
int runTypingWindow(frame::TApplication& application, const std::string& programFolder,
                    const ui::MainFormServices& services);

} // namespace quarvel::app
