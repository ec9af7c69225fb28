// Opening the files the program reads, and telling what an open file is.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::core::platform {

/**
 * Opens the file at `path` to read, as a descriptor that the child processes do not inherit;
 * -1 with errno set when it cannot. `withoutWaiting`: a named pipe in the file's place does
 * not hang the open (its reads do not wait either until readsWait).
 */
int openToRead(const std::string& path, bool withoutWaiting = false);

/** Lets the reads of a descriptor opened withoutWaiting wait for their bytes again. */
void readsWait(int fd);

enum class FileKind
{
    Regular,
    Folder,
    Other
};

struct OpenFileInfo
{
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
};

/** What the open file is and how large; false with errno set when that cannot be told. */
bool describeOpenFile(int fd, OpenFileInfo& info);

} // namespace quarvel::core::platform
