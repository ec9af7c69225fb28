// The rich-text (RTF) reader behind the sample box.
#pragma once

#include "rich_text.h"

#include <optional>
#include <string_view>

namespace quarvel::core {

/** True when the bytes begin as an RTF document does ("{\rtf"). */
bool looksLikeRtf(std::string_view bytes);

/**
 * Reads an RTF document into code page 936 text and its character runs. Paragraph and line
 * ends become CR LF, table cells a tab; destinations the reader does not know are skipped,
 * and an unterminated document ends where its bytes do. Returns nothing when the bytes are
 * not RTF at all, so that the caller can take them as plain text.
 */
std::optional<RichText> readRtf(std::string_view bytes);

} // namespace quarvel::core
