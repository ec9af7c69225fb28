// The keystroke log's bytes as the writer and the reader both lay them out.
#pragma once

#include "key_payment.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvel::core::keystroke_format {

/**
 * A log is a header, then one record per change:
 *
 *     header: "QKLG", version (1 byte), flags (1 byte: bit 0, the log was cut at its bound)
 *     record: tag (1 byte), time, [position], [removed], [added length], [payment], added bytes
 *
 * The tag holds the route in bits 0-1; bit 2 says a position follows (without it the change
 * is at the cursor, where the previous change's added bytes ended); bit 3 says a removed count
 * follows (without it nothing was removed). In version 1, bits 4-7 hold the added length, 15
 * meaning that it follows. In version 2, bits 4-6 hold the added length, 7 meaning that it
 * follows, and bit 7 says a payment follows (without it the change was paid as the one before,
 * the first as by a keyboard's single key). A payment is a byte, the source in bits 0-2, the
 * presses in bits 3-5 (7: they follow), the Backspace/Delete presses in bits 6-7 (3: they
 * follow), then the counts that follow as plain varints. Time and position are zigzag varints
 * of the difference from the previous change's time and cursor; the counts are plain varints.
 * Every number has exactly one form: no varint is longer than it need be, and no field is
 * written that the tag could leave out.
 */
inline constexpr char kMagic[4] = {'Q', 'K', 'L', 'G'};
/** The version written: 2, with each change's payment. */
inline constexpr std::uint8_t kVersion = 2;
/** The version before key payments, still read and still continued as it was. */
inline constexpr std::uint8_t kVersionWithoutPayments = 1;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kFlagsAt = 5;
inline constexpr std::uint8_t kFlagCut = 0x01;

inline constexpr std::uint8_t kRouteBits = 0x03;
inline constexpr std::uint8_t kPositionFollows = 0x04;
inline constexpr std::uint8_t kRemovedFollows = 0x08;
inline constexpr int kAddedShift = 4;
inline constexpr std::size_t kAddedLengthFollows = 15;
inline constexpr std::uint8_t kAddedBitsV2 = 0x70;
inline constexpr std::size_t kAddedLengthFollowsV2 = 7;
inline constexpr std::uint8_t kPaymentFollows = 0x80;

// The payment byte of version 2.
inline constexpr std::uint8_t kSourceBits = 0x07;
inline constexpr int kPressesShift = 3;
inline constexpr std::uint32_t kPressesFollow = 7;
inline constexpr int kBackspacesShift = 6;
inline constexpr std::uint32_t kBackspacesFollow = 3;

/** The payment a record of version 2 without one is taken to have when it is the first. */
inline constexpr KeyPayment kFirstPayment{KeySource::Keyboard, 1, 0};

/** The longest varint: ten groups of seven bits hold 64 bits. */
inline constexpr std::size_t kLongestVarint = 10;

inline void appendVarint(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

inline std::uint64_t zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

inline std::int64_t unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

} // namespace quarvel::core::keystroke_format
