// One reader of INI lines for the results file, its writer and the contest's settings.
#include "ini_reader.h"

namespace quarvel::core {

std::string_view withoutBlanks(std::string_view text, std::string_view blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view withoutBlanks(std::string_view text)
{
    return withoutBlanks(text, kProfileBlanks);
}

IniReader::IniReader(std::string_view text, IniRules rules) : m_text(text), m_rules(rules) {}

std::optional<IniLine> IniReader::next()
{
    if (m_at >= m_text.size())
        return std::nullopt;
    IniLine line;
    line.number = ++m_number;
    line.begin = m_at;
    const std::size_t lineEnd = m_text.find_first_of(m_rules.loneCrEndsLine ? "\r\n" : "\n", m_at);
    if (lineEnd == std::string_view::npos) {
        line.end = line.next = m_text.size();
    } else {
        line.end = lineEnd;
        line.next = lineEnd + 1;
        if (m_text[lineEnd] == '\r') {
            if (line.next < m_text.size() && m_text[line.next] == '\n')
                ++line.next;
        } else if (lineEnd > m_at && m_text[lineEnd - 1] == '\r') {
            --line.end; // CR belongs to the line end only before LF
        }
    }
    m_at = line.next;

    const std::string_view blanks = m_rules.blanks;
    line.text = withoutBlanks(m_text.substr(line.begin, line.end - line.begin), blanks);
    if (line.text.empty()) {
        line.kind = IniLine::Kind::Blank;
    } else if (m_rules.commentMarks.find(line.text.front()) != std::string_view::npos) {
        line.kind = IniLine::Kind::Comment;
    } else if (line.text.front() == '[') {
        line.kind = IniLine::Kind::Section;
        const std::size_t close = line.text.find(']');
        line.closed = close != std::string_view::npos;
        line.name =
            withoutBlanks(line.text.substr(1, line.closed ? close - 1 : line.text.npos), blanks);
    } else if (const std::size_t equals = line.text.find('='); equals != std::string_view::npos) {
        line.kind = IniLine::Kind::Entry;
        line.name = withoutBlanks(line.text.substr(0, equals), blanks);
        line.value = withoutBlanks(line.text.substr(equals + 1), blanks);
    } else {
        line.kind = IniLine::Kind::Other;
    }
    return line;
}

} // namespace quarvel::core
