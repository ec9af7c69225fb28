// The keystroke log's bytes as the writer and the reader both lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvel::core::keystroke_format {

/**
 * A log is a header, then one record per change:
 *
 *     header: "QKLG", version (1 byte), flags (1 byte: bit 0, the log was cut at its bound)
 *     record: tag (1 byte), time, [position], [removed], [added length], added bytes
 *
 * The tag holds the route in bits 0-1; bit 2 says a position follows (without it the change
 * is at the cursor, where the previous change's added bytes ended); bit 3 says a removed count
 * follows (without it nothing was removed); bits 4-7 hold the added length, 15 meaning that it
 * follows. Time and position are zigzag varints of the difference from the previous change's
 * time and cursor; the counts are plain varints. Every number has exactly one form: no
 * varint is longer than it need be, and no field is written that the tag could leave out.
 */
inline constexpr char kMagic[4] = {'Q', 'K', 'L', 'G'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kFlagsAt = 5;
inline constexpr std::uint8_t kFlagCut = 0x01;

inline constexpr std::uint8_t kRouteBits = 0x03;
inline constexpr std::uint8_t kPositionFollows = 0x04;
inline constexpr std::uint8_t kRemovedFollows = 0x08;
inline constexpr int kAddedShift = 4;
inline constexpr std::size_t kAddedLengthFollows = 15;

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
