// The sample texts a board knows, each found by the SHA-256 of its file's bytes.
#pragma once

#include "core/ansi_text.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarvel::board {

/**
 * Where the board finds the sample a test ran on: by the digest the test recorded, so that a
 * sample is known wherever it lies and whatever it is called. Kept to one question, so that
 * another place of samples (a contest round) is one more implementation.
 */
class SampleLibrary
{
public:
    virtual ~SampleLibrary() = default;
    /** The text the typing box scored against, for the file whose bytes have `sha256`; or none. */
    virtual const core::AnsiString* sampleOf(std::string_view sha256) const = 0;
};

/** No sample at all: every test is 无法核对 for its sample. */
class NoSamples : public SampleLibrary
{
public:
    const core::AnsiString* sampleOf(std::string_view) const override { return nullptr; }
};

/**
 * Sample files read from folders: a program folder's Text/Text0.txt … Text9.txt, or every file
 * of a folder the organiser names (and of its Text folder). The same file in several folders
 * is kept once.
 */
class SampleFolders : public SampleLibrary
{
public:
    /**
     * Reads the sample files of `folder`: its own regular files up to the largest sample the
     * typing program takes, and those of its "Text" folder. Files that cannot be read are
     * passed by; the count of samples found is returned.
     */
    std::size_t addFolder(const std::string& folder);
    /** Reads Text/Text0.txt … Text/Text9.txt of a program folder; the count found. */
    std::size_t addProgramFolder(const std::string& folder);
    /** Keeps one sample file's bytes; its digest is returned. */
    std::string addFileBytes(std::string_view bytes);

    const core::AnsiString* sampleOf(std::string_view sha256) const override;
    std::size_t size() const { return m_samples.size(); }

private:
    bool addFile(const std::string& path);

    std::unordered_map<std::string, core::AnsiString> m_samples;
    std::size_t m_bytesKept = 0;
};

/** One library, then another: the organiser's samples before those beside a source. */
class SamplesInTurn : public SampleLibrary
{
public:
    SamplesInTurn(const SampleLibrary& first, const SampleLibrary& second)
        : m_first(first), m_second(second)
    {
    }
    const core::AnsiString* sampleOf(std::string_view sha256) const override
    {
        const core::AnsiString* found = m_first.sampleOf(sha256);
        return found ? found : m_second.sampleOf(sha256);
    }

private:
    const SampleLibrary& m_first;
    const SampleLibrary& m_second;
};

} // namespace quarvel::board
