// Reading an INI file line by line: sections, key=value entries and comments, numbered.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quarvel::core {

/** Blanks as the profile routines take them around names: space, tab, VT and FF. */
inline constexpr std::string_view kProfileBlanks = " \t\v\f";

/** The text without the profile routines' blanks (kProfileBlanks) around it. */
std::string_view withoutBlanks(std::string_view text);

/** The text without any of `blanks` around it. */
std::string_view withoutBlanks(std::string_view text, std::string_view blanks);

/**
 * How an INI file's lines are told apart. The files the program reads were each written by
 * different hands (the profile routines, an editor, an organiser), and each is read by the
 * rules it has always been read by.
 */
struct IniRules
{
    /** A CR alone ends a line as LF and CR LF do; else only LF ends one, a CR before it too. */
    bool loneCrEndsLine = false;
    /** What is dropped around a line, a section's name, a key and a value. */
    std::string_view blanks = kProfileBlanks;
    /** The first bytes that make a line a comment; with none, such a line is read as any other. */
    std::string_view commentMarks = {};
};

/** One line of an INI file and what it holds. */
struct IniLine
{
    enum class Kind
    {
        Blank,   ///< nothing but blanks
        Comment, ///< starts with one of the rules' comment marks
        Section, ///< starts with "["
        Entry,   ///< holds "=": a key and its value
        Other    ///< none of these
    };
    Kind kind = Kind::Blank;
    int number = 0;         ///< counted from 1, every line end counting
    std::size_t begin = 0;  ///< where the line starts in the text
    std::size_t end = 0;    ///< where it ends, before its line end
    std::size_t next = 0;   ///< where the next line starts
    std::string_view text;  ///< the line without its line end and the blanks around it
    std::string_view name;  ///< a section's name (up to "]", or all) or an entry's key, no blanks
    std::string_view value; ///< an entry's value: all after its first "=", no blanks around
    bool closed = false;    ///< a section's name ends in "]"
};

/** The lines of an INI file's text, one at a time: a file of millions is never held twice. */
class IniReader
{
public:
    explicit IniReader(std::string_view text, IniRules rules = {});

    /** The next line, or nothing past the last. */
    std::optional<IniLine> next();

private:
    std::string_view m_text;
    IniRules m_rules;
    std::size_t m_at = 0;
    int m_number = 0;
};

} // namespace quarvel::core
