// A text kept in chunks, so that an edit anywhere costs by its chunk rather than by the text.
#pragma once

#include "ansi_text.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace quarvel::core {

/**
 * The text a replayed keystroke log builds. A log comes from files and a server: one made to
 * insert each byte at the front of a growing text would cost a whole string's move a change
 * (hundreds of gigabytes for a log at its bound). Here a change moves at most one chunk's
 * bytes and passes over the chunks before it, so that a log at its bound replays in seconds
 * at the worst and a typed one, whose changes stay near each other, in milliseconds.
 */
class ChunkedText
{
public:
    /** Replaces `removed` bytes at `position` by `added`; the caller checks both lie within. */
    void replace(std::size_t position, std::size_t removed, std::string_view added);

    std::size_t size() const { return m_size; }
    /** The whole text in one string. */
    AnsiString text() const;

private:
    /** The chunk holding byte `position` (the last one for the end) and that chunk's start. */
    std::size_t chunkAt(std::size_t position, std::size_t& chunkStart);
    void erase(std::size_t position, std::size_t count);
    void insert(std::size_t position, std::string_view bytes);
    /** Splits an over-long chunk, joins a short one with the next, keeping no empty chunk. */
    void rebalance(std::size_t chunk);

    std::vector<AnsiString> m_chunks;
    std::size_t m_size = 0;
    // Where the last change fell: typing stays near it, so the next change's search starts there.
    std::size_t m_lastChunk = 0;
    std::size_t m_lastStart = 0;
};

} // namespace quarvel::core
