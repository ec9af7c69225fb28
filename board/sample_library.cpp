// A sample is read as the typing program reads it (RTF or plain, in its encoding), so that the
// text scored here is the text the typing box scored.
#include "sample_library.h"

#include "source_files.h"

#include "core/sha256.h"
#include "core/text_file.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace quarvel::board {
namespace {

/**
 * A folder of samples is no library of files: beyond this many files, or this many bytes kept,
 * it reads no more (a folder named by mistake, a home folder, does not fill the memory).
 */
constexpr std::size_t kMostFilesOfAFolder = 1000;
constexpr std::size_t kMostBytesOfAFolder = std::size_t{256} << 20;

std::vector<std::string> regularFilesIn(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator() && files.size() < kMostFilesOfAFolder;
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && it->file_size(ignored) <= core::kLargestTextFile)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::string SampleFolders::addFileBytes(std::string_view bytes)
{
    std::string digest = core::sha256Hex(bytes);
    if (!m_samples.contains(digest)) {
        core::AnsiString text = core::textFromFileBytes(bytes).text;
        m_bytesKept += text.size();
        m_samples.emplace(digest, std::move(text));
    }
    return digest;
}

bool SampleFolders::addFile(const std::string& path)
{
    std::string bytes;
    std::string error;
    if (!readRegularFile(path, bytes, error, core::kLargestTextFile + 1) ||
        bytes.size() > core::kLargestTextFile)
        return false;
    try {
        addFileBytes(bytes);
    } catch (const std::exception&) {
        return false; // a file that reads as no text is no sample: the rest are read on
    }
    return true;
}

std::size_t SampleFolders::addFolder(const std::string& folder)
{
    std::size_t found = 0;
    const std::size_t keptBefore = m_bytesKept;
    for (const std::string& sub : {folder, (std::filesystem::path(folder) / "Text").string()})
        for (const std::string& file : regularFilesIn(sub))
            if (m_bytesKept - keptBefore < kMostBytesOfAFolder)
                found += addFile(file) ? 1 : 0;
    return found;
}

std::size_t SampleFolders::addProgramFolder(const std::string& folder)
{
    std::size_t found = 0;
    for (int digit = 0; digit < 10; ++digit) {
        const std::filesystem::path file =
            std::filesystem::path(folder) / "Text" / ("Text" + std::to_string(digit) + ".txt");
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            found += addFile(file.string()) ? 1 : 0;
    }
    return found;
}

const core::AnsiString* SampleFolders::sampleOf(std::string_view sha256) const
{
    const auto it = m_samples.find(std::string(sha256));
    return it == m_samples.end() ? nullptr : &it->second;
}

} // namespace quarvel::board
