// The INI writer keeps what it did not write byte for byte, as the profile API does.
#include "results_file.h"

#include "errors.h"
#include "file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarvel::core {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

/** A name or value never adds or breaks a line of the file. */
AnsiString oneLine(const AnsiString& text)
{
    AnsiString out = text;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

char foldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/** Compares whole code page 936 characters; only ASCII letters fold, never a trail byte. */
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    while (i < a.size()) {
        const std::size_t len = ansiCharLength(a, i);
        if (len == 1) {
            if (foldAscii(a[i]) != foldAscii(b[i]))
                return false;
        } else if (a.substr(i, len) != b.substr(i, len)) {
            return false;
        }
        i += len;
    }
    return true;
}

struct Line
{
    std::size_t begin; ///< first byte
    std::size_t end;   ///< one past the last byte of the text, before any line end
    std::size_t next;  ///< start of the next line
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t lf = content.find('\n', pos);
        const std::size_t next = lf == std::string_view::npos ? content.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? content.size() : lf;
        if (lf != std::string_view::npos && end > pos && content[end - 1] == '\r')
            --end; // CR belongs to the line end only before LF

        lines.push_back(Line{pos, end, next});
        pos = next;
    }
    return lines;
}

/** The name of a section line, or nothing when the line is no section line. */
std::optional<std::string_view> sectionName(std::string_view text)
{
    text = trimmed(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    return trimmed(text.substr(0, close));
}

/** The key of an entry line, or nothing when the line holds no "=". */
std::optional<std::string_view> keyName(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return trimmed(text.substr(0, equals));
}

[[noreturn]] void throwWriteError(const std::string& path)
{
    throw EIniFileError("Unable to write to " + ansiFromUtf8(path));
}

} // namespace

std::string withProfileString(std::string_view content, const AnsiString& section,
                              const AnsiString& key, const AnsiString& value)
{
    const AnsiString sectionText(trimmed(oneLine(section)));
    const AnsiString keyText(trimmed(oneLine(key)));
    const AnsiString entry = keyText + "=" + oneLine(value) + "\r\n";

    // A byte-order mark is not part of the first line's name.
    const std::size_t bom = content.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::vector<Line> lines = splitLines(content);

    std::optional<std::size_t> sectionLine;
    for (std::size_t n = 0; n < lines.size() && !sectionLine; ++n) {
        const std::size_t begin = n == 0 ? std::min(bom, lines[n].end) : lines[n].begin;
        const auto name = sectionName(content.substr(begin, lines[n].end - begin));
        if (name && equalsIgnoringCase(*name, sectionText))
            sectionLine = n;
    }

    std::string out;
    out.reserve(content.size() + entry.size() + sectionText.size() + 4);
    if (!sectionLine) {
        out.append(content);
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += "[" + sectionText + "]\r\n" + entry;
        return out;
    }

    std::size_t insertAfter = *sectionLine; // the last non-blank line of the section
    for (std::size_t n = *sectionLine + 1; n < lines.size(); ++n) {
        const std::string_view text = content.substr(lines[n].begin, lines[n].end - lines[n].begin);
        if (sectionName(text))
            break;
        const auto name = keyName(text);
        if (name && equalsIgnoringCase(*name, keyText)) {
            out.append(content.substr(0, lines[n].begin));
            out += entry;
            out.append(content.substr(lines[n].next));
            return out;
        }
        if (!trimmed(text).empty())
            insertAfter = n;
    }
    const Line& anchor = lines[insertAfter];
    out.append(content.substr(0, anchor.next));
    if (anchor.next == content.size() && !content.ends_with('\n')) // a last line with no line end
        out += "\r\n";
    out += entry;
    out.append(content.substr(anchor.next));
    return out;
}

void writeProfileString(const std::string& path, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value)
{
    std::string content;
    mode_t mode = 0644;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0) {
        // Root may write anything; a file whose owner made it read-only still stays unwritten.
        if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0)
            throwWriteError(path);
        mode = info.st_mode & 07777;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throwWriteError(path);
        const int failed = readAllBytes(fd, content);
        ::close(fd);
        if (failed != 0)
            throwWriteError(path);
    } else if (errno != ENOENT) {
        throwWriteError(path);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string updated = withProfileString(content, section, key, value);

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throwWriteError(path);
    bool ok = ::fchmod(fd, mode) == 0;
    for (std::size_t written = 0; ok && written < updated.size();) {
        const ssize_t n = ::write(fd, updated.data() + written, updated.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        throwWriteError(path);
    }
    // Make the rename itself durable.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace quarvel::core
