// A signal's binding that reports what its handler throws, so that no error passes through Qt.
#pragma once

#include "dialogs.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace quarvel::frame {

/**
 * The handler as a slot: an error it throws is reported in the error box right here (the
 * silent abort silently), and the emission that called it goes on as if it had returned,
 * since Qt's signal emissions do not carry exceptions.
 */
template <typename Handler> auto reportingErrors(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception& error) {
            reportError(error);
        } catch (...) {
            reportError(std::runtime_error("Unknown error"));
        }
    };
}

} // namespace quarvel::frame
