// Text files are read whole: samples are small, and the box takes them whole anyway.
#include "text_file.h"

#include "core/platform/file_reading.h"
#include "errors.h"
#include "file_bytes.h"
#include "file_descriptor.h"
#include "messages.h"
#include "rtf_reader.h"
#include "unicode_text.h"
#include "unmarked_text.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include <cerrno>
#include <cstring>

namespace quarvel::core {
namespace {

[[noreturn]] void throwOpenError(const std::string& path, int error)
{
    throw EFOpenError("Cannot open file \"" + ansiFromUtf8(path) + "\". " +
                      ansiFromUtf8(std::strerror(error)));
}

std::string readWholeFile(const std::string& path)
{
    // Opened without blocking, so that a named pipe in place of a sample cannot hang the start.
    const FileDescriptor file(platform::openToRead(path, true));
    if (file.get() < 0)
        throwOpenError(path, errno);
    platform::OpenFileInfo info;
    if (!platform::describeOpenFile(file.get(), info))
        throwOpenError(path, errno);
    if (info.kind == platform::FileKind::Folder)
        throwOpenError(path, EISDIR);
    if (info.kind != platform::FileKind::Regular)
        throw EFOpenError("Cannot open file \"" + ansiFromUtf8(path) + "\". Not a regular file");
    platform::readsWait(file.get());

    auto refuseAboveTheCap = [&](std::uint64_t size) {
        if (size > kLargestTextFile)
            throw EFOpenError(
                messages::textFileTooLarge(ansiFromUtf8(path), kLargestTextFile >> 20));
    };
    refuseAboveTheCap(info.size);

    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(info.size));
        if (readAllBytes(file.get(), bytes) != 0)
            throw EStreamError("Failed to Load Stream");
    } catch (const std::bad_alloc&) {
        throwOpenError(path, ENOMEM);
    } catch (const std::length_error&) {
        throwOpenError(path, ENOMEM);
    }
    refuseAboveTheCap(bytes.size()); // a file that grew while it was read: by what was read
    return bytes;
}

} // namespace

AnsiString withCrLfLineEnds(std::string_view ansi)
{
    AnsiString out;
    out.reserve(ansi.size() + ansi.size() / 32);
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const char c = ansi[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < ansi.size() && ansi[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

AnsiString plainTextFromBytes(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return withCrLfLineEnds(ansiFromUtf8(bytes.substr(3)));
    if (bytes.starts_with("\xFF\xFE"))
        return withCrLfLineEnds(ansiFromUtf16(bytes.substr(2), false));
    if (bytes.starts_with("\xFE\xFF"))
        return withCrLfLineEnds(ansiFromUtf16(bytes.substr(2), true));
    if (unmarkedTextIsUtf8(bytes))
        return withCrLfLineEnds(ansiFromUtf8(bytes));
    return withCrLfLineEnds(bytes);
}

RichText loadTextFile(const std::string& path)
{
    // The share mode of the original (others may read, not write) has no counterpart in
    // POSIX file locks that would bind an editor; the file is read whole and closed at once.
    return textFromFileBytes(readWholeFile(path));
}

RichText textFromFileBytes(std::string_view bytes)
{
    if (auto rich = readRtf(bytes))
        return std::move(*rich);
    return RichText{plainTextFromBytes(bytes), {}};
}

} // namespace quarvel::core
