// A sample's text is never moved once kept (a node of the map), so a pointer handed out stays
// good while the next round's sample is added.
#include "round_samples.h"

namespace quarvel::board {

std::string RoundSamples::addRoundSample(std::string_view fileBytes)
{
    const std::lock_guard lock(m_mutex);
    return m_samples.addFileBytes(fileBytes);
}

const core::AnsiString* RoundSamples::sampleOf(std::string_view sha256) const
{
    const std::lock_guard lock(m_mutex);
    return m_samples.sampleOf(sha256);
}

} // namespace quarvel::board
