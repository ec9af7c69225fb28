// Chunks of 4 to 16 KB: a change moves at most 16 KB, and a 4 MB text has at most some 500 of
// them to pass over.
#include "chunked_text.h"

#include <algorithm>

namespace quarvel::core {
namespace {

constexpr std::size_t kLongestChunk = 16 * 1024;
constexpr std::size_t kShortestChunk = 4 * 1024;

} // namespace

std::size_t ChunkedText::chunkAt(std::size_t position, std::size_t& chunkStart)
{
    if (m_chunks.empty()) {
        m_chunks.emplace_back();
        m_lastChunk = m_lastStart = 0;
    }
    std::size_t chunk = m_lastChunk;
    std::size_t start = m_lastStart;
    if (chunk >= m_chunks.size())
        chunk = start = 0;
    while (position < start) {
        --chunk;
        start -= m_chunks[chunk].size();
    }
    // A position at a chunk's end belongs to the next one: so a removal from it is a removal
    // from that chunk's own bytes.
    while (chunk + 1 < m_chunks.size() && position >= start + m_chunks[chunk].size()) {
        start += m_chunks[chunk].size();
        ++chunk;
    }
    m_lastChunk = chunk;
    m_lastStart = start;
    chunkStart = start;
    return chunk;
}

void ChunkedText::rebalance(std::size_t chunk)
{
    AnsiString& bytes = m_chunks[chunk];
    if (bytes.size() > kLongestChunk) {
        std::vector<AnsiString> pieces;
        for (std::size_t at = 0; at < bytes.size(); at += kLongestChunk / 2)
            pieces.push_back(bytes.substr(at, kLongestChunk / 2));
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(chunk),
                        std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
    } else if (bytes.empty() && m_chunks.size() > 1) {
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    } else if (bytes.size() < kShortestChunk && chunk + 1 < m_chunks.size() &&
               bytes.size() + m_chunks[chunk + 1].size() <= kLongestChunk) {
        bytes += m_chunks[chunk + 1];
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1);
    }
    // The chunks before this one are as they were, so the search may still start here.
    if (m_lastChunk >= m_chunks.size())
        m_lastChunk = m_lastStart = 0;
}

void ChunkedText::erase(std::size_t position, std::size_t count)
{
    while (count > 0) {
        std::size_t start = 0;
        const std::size_t chunk = chunkAt(position, start);
        AnsiString& bytes = m_chunks[chunk];
        const std::size_t offset = position - start;
        const std::size_t taken = std::min(count, bytes.size() - offset);
        if (taken == 0)
            return; // past the end: the reader never hands such a change on
        bytes.erase(offset, taken);
        m_size -= taken;
        count -= taken;
        rebalance(chunk);
    }
}

void ChunkedText::insert(std::size_t position, std::string_view added)
{
    if (added.empty())
        return;
    std::size_t start = 0;
    const std::size_t chunk = chunkAt(position, start);
    m_chunks[chunk].insert(position - start, added);
    m_size += added.size();
    rebalance(chunk);
}

void ChunkedText::replace(std::size_t position, std::size_t removed, std::string_view added)
{
    erase(position, removed);
    insert(position, added);
}

AnsiString ChunkedText::text() const
{
    AnsiString whole;
    whole.reserve(m_size);
    for (const AnsiString& bytes : m_chunks)
        whole += bytes;
    return whole;
}

} // namespace quarvel::core
