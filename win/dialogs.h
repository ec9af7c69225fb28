// The message box, the choice box and the error box that every handler reports through.
#pragma once

#include "core/ansi_text.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::win {

/** "Quarvel打字测试软件 V1.0": the caption of every message box and error box. */
std::wstring applicationTitle();

/** The window the boxes are modal to (the main window once it exists). */
void setDialogOwner(HWND owner);

/** The message box: no icon, one OK that Enter and Esc press too; returns when it is closed. */
void showMessage(const core::AnsiString& text);

/** A question with one button per choice; the index pressed, or -1 when closed. */
int askChoice(const core::AnsiString& text, const std::vector<core::AnsiString>& choices);

/** The error box's text: a full stop is added when the last character sorts after ".". */
std::wstring errorBoxText(std::wstring message);

/** Reports an error that left a handler; the silent abort reports nothing. */
void reportError(const std::exception& error);

/** Runs a handler, reporting what it throws: no exception may pass through a window procedure. */
template <typename Handler> void reportingErrors(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error("Unknown error"));
    }
}

} // namespace quarvel::win
