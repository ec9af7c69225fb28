// The INI writer keeps what it did not write byte for byte, as the profile routines do.
#include "ini_text.h"

#include "text_case.h"
#include "unicode_text.h"
#include "unmarked_text.h"

#include <optional>
#include <vector>

namespace quarvel::core {
namespace {

/** A name or value never adds or breaks a line of the file. */
std::string oneLine(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/** Finds a section or key name among the file's names, ignoring case. */
class NameMatcher
{
public:
    NameMatcher(std::string name, bool utf8) : m_name(std::move(name)), m_utf8(utf8)
    {
        m_ascii = isAscii(m_name);
        m_folded = upperCased(decoded(m_name));
    }

    const std::string& name() const { return m_name; }

    bool matches(std::string_view candidate) const
    {
        if (candidate == m_name)
            return true;
        if (m_ascii && isAscii(candidate)) {
            if (candidate.size() != m_name.size())
                return false;
            for (std::size_t i = 0; i < candidate.size(); ++i)
                if (asciiUpper(candidate[i]) != asciiUpper(m_name[i]))
                    return false;
            return true;
        }
        return upperCased(decoded(candidate)) == m_folded;
    }

private:
    std::u32string decoded(std::string_view text) const
    {
        return m_utf8 ? codePointsFromUtf8(text) : codePointsFromAnsi(text);
    }

    std::string m_name;
    bool m_utf8;
    bool m_ascii = true;
    std::u32string m_folded;
};

/** The file's lines as the profile routines find them: LF ends a line, the blanks are theirs. */
std::vector<IniLine> linesOf(std::string_view content)
{
    std::vector<IniLine> lines;
    IniReader reader(content);
    while (const std::optional<IniLine> line = reader.next())
        lines.push_back(*line);
    return lines;
}

/** The content with the entry stored; all texts in the content's own encoding. */
std::string storedIn(std::string_view content, const NameMatcher& section, const NameMatcher& key,
                     const std::string& value)
{
    const std::vector<IniLine> lines = linesOf(content);

    std::optional<std::size_t> sectionLine;
    for (std::size_t n = 0; n < lines.size() && !sectionLine; ++n)
        if (lines[n].kind == IniLine::Kind::Section && section.matches(lines[n].name))
            sectionLine = n;

    std::string out;
    out.reserve(content.size() + key.name().size() + value.size() + section.name().size() + 8);
    if (!sectionLine) {
        out.append(content);
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += "[" + section.name() + "]\r\n" + key.name() + "=" + value + "\r\n";
        return out;
    }

    std::size_t insertAfter = *sectionLine; // the last non-blank line of the section
    for (std::size_t n = *sectionLine + 1; n < lines.size(); ++n) {
        const IniLine& line = lines[n];
        if (line.kind == IniLine::Kind::Section)
            break;
        if (line.kind == IniLine::Kind::Entry && key.matches(line.name)) {
            // The key keeps the spelling the file already has.
            out.append(content.substr(0, line.begin));
            out.append(line.name).append("=").append(value).append("\r\n");
            out.append(content.substr(line.next));
            return out;
        }
        if (line.kind != IniLine::Kind::Blank)
            insertAfter = n;
    }
    const IniLine& anchor = lines[insertAfter];
    out.append(content.substr(0, anchor.next));
    if (anchor.next == content.size() && !content.ends_with('\n')) // a last line with no line end
        out += "\r\n";
    out += key.name() + "=" + value + "\r\n";
    out.append(content.substr(anchor.next));
    return out;
}

} // namespace

bool keyReadsBack(std::string_view key)
{
    const std::string line = oneLine(key);
    const std::string_view name = withoutBlanks(line);
    return !name.empty() && name.front() != '[' && name.front() != ';' &&
           name.find('=') == std::string_view::npos;
}

ProfileEncoding profileEncodingOf(std::string_view fileBytes)
{
    if (fileBytes.starts_with("\xEF\xBB\xBF"))
        return ProfileEncoding::Utf8;
    if (fileBytes.starts_with("\xFF\xFE"))
        return ProfileEncoding::Utf16Le;
    if (fileBytes.starts_with("\xFE\xFF"))
        return ProfileEncoding::Utf16Be;
    return unmarkedTextIsUtf8(fileBytes) ? ProfileEncoding::Utf8Unmarked : ProfileEncoding::Ansi;
}

std::string profileTextInUtf8(std::string_view fileBytes)
{
    switch (profileEncodingOf(fileBytes)) {
    case ProfileEncoding::Ansi:
        return utf8FromAnsi(fileBytes);
    case ProfileEncoding::Utf8:
        return std::string(fileBytes.substr(3));
    case ProfileEncoding::Utf8Unmarked:
        return std::string(fileBytes);
    case ProfileEncoding::Utf16Le:
        return utf8FromUtf16(fileBytes.substr(2), false);
    case ProfileEncoding::Utf16Be:
        return utf8FromUtf16(fileBytes.substr(2), true);
    }
    return {};
}

std::string withProfileString(std::string_view fileBytes, const AnsiString& section,
                              const AnsiString& key, const AnsiString& value)
{
    const std::string sectionText(withoutBlanks(oneLine(section)));
    const std::string keyText(withoutBlanks(oneLine(key)));
    const std::string valueText = oneLine(value);

    const ProfileEncoding encoding = profileEncodingOf(fileBytes);
    if (encoding == ProfileEncoding::Ansi)
        return storedIn(fileBytes, NameMatcher(sectionText, false), NameMatcher(keyText, false),
                        valueText);

    // A Unicode file is kept in its encoding: the names are written and compared in UTF-8,
    // which holds every character of both, and UTF-16 is converted at its edges.
    const NameMatcher sectionName(utf8FromAnsi(sectionText), true);
    const NameMatcher keyName(utf8FromAnsi(keyText), true);
    const std::string valueUtf8 = utf8FromAnsi(valueText);
    if (encoding == ProfileEncoding::Utf8)
        return "\xEF\xBB\xBF" + storedIn(fileBytes.substr(3), sectionName, keyName, valueUtf8);
    if (encoding == ProfileEncoding::Utf8Unmarked)
        return storedIn(fileBytes, sectionName, keyName, valueUtf8);
    const bool bigEndian = encoding == ProfileEncoding::Utf16Be;
    const std::string content = utf8FromUtf16(fileBytes.substr(2), bigEndian);
    return std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") +
           utf16FromUtf8(storedIn(content, sectionName, keyName, valueUtf8), bigEndian);
}

} // namespace quarvel::core
