// Which file a path names now: to tell a file replaced or deleted behind an open connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarvel::store {

/** A file as the system knows it, whatever name it goes by: its volume and its number there. */
struct FileIdentity
{
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    bool operator==(const FileIdentity&) const = default;
};

/** The file that `path` (UTF-8) names now; none where no file can be looked up there. */
std::optional<FileIdentity> fileIdentity(const std::string& path);

} // namespace quarvel::store
