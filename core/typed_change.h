// One change of the typing box in bytes of code page 936, and the route it came by.
#pragma once

#include "ansi_text.h"
#include "key_payment.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvel::core {

/** How a change reached the typing box; two bits of each record of the keystroke log. */
enum class EditRoute : std::uint8_t
{
    Key = 0,               ///< a key, or anything else the box does by itself (undo, deletion)
    InputMethodCommit = 1, ///< text an input method committed
    Resume = 2,            ///< the text of a saved test, put back when it is taken up again
    /**
     * Kept out of the box: a commit too long to be typing, or (from log version 2 on) a change
     * no keyboard paid for, refused in a contest hall; its payment says which.
     */
    RefusedCommit = 3,
};

/** The bytes `removed` at `position` replaced by `added`; a refused commit replaces nothing. */
struct TypedChange
{
    std::size_t position = 0;
    std::size_t removed = 0;
    AnsiString added;
    EditRoute route = EditRoute::Key;
    /** What paid for it; nothing recorded where the box does not listen to the keys. */
    KeyPayment payment = {};
    /** The server's time of the key that made it (milliseconds); none where no key made it. */
    std::optional<std::uint32_t> keyTime = std::nullopt;
};

/**
 * The smallest change that turns `before` into `after`: what both start with and end with is
 * kept, the middle replaced. One pass over the common start and end, no more.
 */
TypedChange changeBetween(std::string_view before, std::string_view after);

} // namespace quarvel::core
