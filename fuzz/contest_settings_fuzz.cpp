// An arbitrary Contest.ini: it is refused with a HallError, or its settings are a seat the
// server can have, an absolute password file, a real start time, and read back as themselves
// from the text the set-up writes for them.
#include "hall/contest_settings.h"
#include "hall/hall_error.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using quarvel::hall::ContestSettings;

/** A folder of the run's own for the file, removed when the fuzzer ends. */
class Folder
{
public:
    Folder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "contest-settings-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern + "/";
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::optional<ContestSettings> settingsOf(const Folder& folder, const std::string& text)
{
    {
        std::ofstream file(folder.path() + quarvel::hall::kContestFileName,
                           std::ios::binary | std::ios::trunc);
        file << text;
        if (!file)
            std::abort();
    }
    auto settings = quarvel::hall::readContestSettings(folder.path());
    if (!settings) // the file is there: "no contest" would be a PC that silently sends nothing
        std::abort();
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Folder folder;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<ContestSettings> settings;
    try {
        settings = settingsOf(folder, text);
    } catch (const quarvel::hall::HallError&) {
        return 0; // refused, with the key at fault
    }
    if (settings->server.empty() || !quarvel::hall::isSeatName(settings->seat) ||
        !settings->passwordFile.starts_with('/') ||
        (!settings->sinceUtc.empty() && !quarvel::hall::isUtcTime(settings->sinceUtc)))
        std::abort();
    for (const std::string* value : {&settings->server, &settings->passwordFile})
        if (value->find('\n') != std::string::npos)
            std::abort();

    // What the set-up writes for these settings is read back as the same settings.
    std::optional<ContestSettings> again;
    try {
        again = settingsOf(folder, quarvel::hall::contestFileText(*settings));
    } catch (const quarvel::hall::HallError&) {
        std::abort();
    }
    if (again->server != settings->server || again->seat != settings->seat ||
        again->passwordFile != settings->passwordFile || again->sinceUtc != settings->sinceUtc)
        std::abort();
    return 0;
}
