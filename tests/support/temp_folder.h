// A folder of its own for each test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace quarvel::testing {

class TempFolder
{
public:
    TempFolder()
    {
#ifdef _WIN32
        // No mkdtemp: names are tried until one is new, which create_directory tells.
        std::random_device random;
        do
            m_path = std::filesystem::temp_directory_path() /
                     ("quarvel-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(m_path));
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarvel-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
#endif
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /** The folder, ending with "/", as the program folder does. */
    std::string folder() const
    {
        return text(m_path) + "/";
    }
    std::string path(const std::string& name) const
    {
        return text(m_path / relative(name));
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        const auto file = m_path / relative(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_path / relative(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    /**
     * A path as the core holds it: UTF-8 (on Windows, whatever the machine's code page), with
     * '/' between the folders as the program folder has it.
     */
    static std::string text(const std::filesystem::path& path)
    {
#ifdef _WIN32
        const std::u8string utf8 = path.generic_u8string();
        return std::string(utf8.begin(), utf8.end());
#else
        return path.string();
#endif
    }

    /** A name below the folder, given in UTF-8 as the core's paths are. */
    static std::filesystem::path relative(const std::string& name)
    {
#ifdef _WIN32
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
        return name;
#endif
    }

    std::filesystem::path m_path;
};

} // namespace quarvel::testing
