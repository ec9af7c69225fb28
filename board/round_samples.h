// The samples of contest rounds, known by their digest as any sample is.
#pragma once

#include "sample_library.h"

#include <mutex>
#include <string>
#include <string_view>

namespace quarvel::board {

/**
 * The sample files of the rounds the board has created or been given: a round's lines are
 * checked against its sample without a samples folder. The window adds while the hall's
 * listener thread looks up, so both go through a lock; a sample once kept stays where it is.
 */
class RoundSamples : public SampleLibrary
{
public:
    /** Keeps a round's sample file bytes (plain or RTF, as the sample box reads them); the digest.
     */
    std::string addRoundSample(std::string_view fileBytes);
    const core::AnsiString* sampleOf(std::string_view sha256) const override;

private:
    mutable std::mutex m_mutex;
    SampleFolders m_samples;
};

} // namespace quarvel::board
