// What of the system can put a prepared text into a box at once, as far as Windows tells.
#pragma once

#include "core/ansi_text.h"

#include <optional>

namespace quarvel::win {

/**
 * Whether Windows' clipboard history (Win+V) is on for this account: its setting in Settings >
 * System > Clipboard, unless the machine's policy forbids it. Off where the setting was never
 * made, as Windows has it.
 */
bool clipboardHistoryOn();

/**
 * What a contest PC tells the typist and the supervisor before a test of what can put a
 * prepared text in at once; none when nothing the program can see is on. An input method's own
 * clipboard or phrase list lives in its private settings, which no system call reads.
 */
std::optional<core::AnsiString> preparedTextNotice();

} // namespace quarvel::win
