// Paths as the store holds them, UTF-8 like every path of the core, as std::filesystem takes them.
#pragma once

#include <filesystem>
#include <string>

namespace quarvel::store {

/**
 * The path `utf8` for std::filesystem. A narrow string would be read in the Windows code page,
 * which cannot name every folder (a path in Chinese on a machine set to another language);
 * taken as UTF-8 it stays whole there, and on POSIX systems its bytes pass as they are.
 */
inline std::filesystem::path filePath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace quarvel::store
