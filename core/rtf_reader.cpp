// A small RTF reader: enough of the format for sample texts to show as they were written.
#include "rtf_reader.h"

#include "hex_digit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace quarvel::core {
namespace {

enum class Destination
{
    Text,
    Skip,
    FontTable,
    ColourTable
};

struct GroupState
{
    Destination destination = Destination::Text;
    CharFormat format;
    int fontIndex = -1;
    int unicodeSkip = 1;
};

struct Font
{
    AnsiString name;
    int codePage = 0; // 0: the document's code page
};

/** Destinations whose content never reaches the box. */
bool isSkippedDestination(std::string_view word)
{
    static constexpr std::string_view skipped[] = {
        "info",         "pict",
        "stylesheet",   "header",
        "headerl",      "headerr",
        "headerf",      "footer",
        "footerl",      "footerr",
        "footerf",      "footnote",
        "object",       "fldinst",
        "listtable",    "listoverridetable",
        "rsidtbl",      "revtbl",
        "filetbl",      "xmlnstbl",
        "themedata",    "colorschememapping",
        "latentstyles", "datastore",
        "generator",    "pntext",
        "pntxta",       "pntxtb",
        "nonshppict",   "private",
        "mmathPr",      "template",
        "userprops",    "docvar",
        "bkmkstart",    "bkmkend",
        "annotation",   "atnid",
        "atnauthor",    "shpinst",
        "sp",           "sn",
        "sv",           "txe",
        "operator",     "author",
        "title",        "subject",
        "keywords",     "comment",
        "company",      "doccomm",
    };
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

/** Windows code page of an RTF character set number; 0 when it names none. */
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

class RtfReader
{
public:
    explicit RtfReader(std::string_view in) : m_in(in) {}

    RichText read()
    {
        m_stack.emplace_back();
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                flushBytes();
                // Groups beyond the depth limit belong to the deepest one, so that a parse never
                // holds more than kMaxDepth copies of the formatting state.
                if (m_stack.size() < kMaxDepth)
                    m_stack.push_back(m_stack.back());
                else
                    ++m_flattenedGroups;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                m_groupStart = false;
                if (m_flattenedGroups > 0) {
                    flushBytes();
                    --m_flattenedGroups;
                    continue;
                }
                closeGroup();
            } else if (c == '\\') {
                ++m_pos;
                readControl();
            } else if (c == '\r' || c == '\n') {
                ++m_pos; // line ends in RTF source are not text
            } else {
                ++m_pos;
                m_groupStart = false;
                putByte(c);
            }
        }
        flushBytes();
        return std::move(m_out);
    }

private:
    GroupState& state() { return m_stack.back(); }

    void closeGroup()
    {
        flushBytes();
        if (state().destination == Destination::FontTable && m_pendingFont >= 0)
            finishFontName();
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    void readControl()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            if (c == '*') {
                // "{\*\word": a destination that a reader which does not know it skips.
                m_ignorableNext = m_groupStart;
                return;
            }
            m_groupStart = false;
            readSymbol(c);
            return;
        }
        const std::size_t wordStart = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && m_pos - wordStart < 32)
            ++m_pos;
        const std::string_view word = m_in.substr(wordStart, m_pos - wordStart);
        // Up to eleven digits, beyond the 32-bit long of Windows: 64 bits on every system.
        std::optional<std::int64_t> parameter;
        const std::size_t numberStart = m_pos;
        if (m_pos < m_in.size() && m_in[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_in.size() && isDigit(m_in[m_pos]) && m_pos - numberStart < 11)
            ++m_pos;
        if (m_pos > numberStart && (m_pos - numberStart > 1 || m_in[numberStart] != '-')) {
            std::int64_t value = 0;
            std::from_chars(m_in.data() + numberStart, m_in.data() + m_pos, value);
            parameter = value;
        } else {
            m_pos = numberStart;
        }
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        const bool atGroupStart = m_groupStart;
        m_groupStart = false;
        controlWord(word, parameter, atGroupStart);
    }

    void readSymbol(char c)
    {
        switch (c) {
        case '\'': {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < m_in.size() && hexDigitValue(m_in[m_pos]) >= 0) {
                value = value * 16 + hexDigitValue(m_in[m_pos++]);
                ++digits;
            }
            if (digits == 2 && !skipFallback())
                putByte(static_cast<char>(value));
            return;
        }
        case '~':
            putText(" ");
            return;
        case '_':
            putText("-");
            return;
        case '-':
            return; // optional hyphen
        case '\r':
        case '\n':
            putText("\r\n");
            return;
        case '\\':
        case '{':
        case '}':
            putByte(c);
            return;
        default:
            return;
        }
    }

    void controlWord(std::string_view word, std::optional<std::int64_t> parameter,
                     bool atGroupStart)
    {
        const std::int64_t value = parameter.value_or(1);
        const bool ignorable = std::exchange(m_ignorableNext, false);

        if (word == "bin") {
            flushBytes();
            const auto count =
                static_cast<std::size_t>(std::max<std::int64_t>(0, parameter.value_or(0)));
            m_pos += std::min(count, m_in.size() - m_pos);
            return;
        }
        if (word == "fonttbl") {
            state().destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            state().destination = Destination::ColourTable;
            m_colours.clear();
            m_colourInProgress = Rgb{};
            return;
        }
        if ((ignorable && atGroupStart) || isSkippedDestination(word)) {
            flushBytes();
            state().destination = Destination::Skip;
            return;
        }
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            fontTableWord(word, value);
            return;
        case Destination::ColourTable:
            colourTableWord(word, value);
            return;
        case Destination::Text:
            break;
        }
        textWord(word, parameter, value);
    }

    void fontTableWord(std::string_view word, std::int64_t value)
    {
        if (word == "f") {
            if (m_pendingFont >= 0)
                finishFontName();
            m_pendingFont = static_cast<int>(value);
            m_fonts[m_pendingFont] = Font{};
        } else if (word == "fcharset" && m_pendingFont >= 0) {
            m_fonts[m_pendingFont].codePage = codePageOfCharset(static_cast<int>(value));
        } else if (word == "cpg" && m_pendingFont >= 0) {
            m_fonts[m_pendingFont].codePage = static_cast<int>(value);
        }
    }

    void colourTableWord(std::string_view word, std::int64_t value)
    {
        const auto channel = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
        if (word == "red")
            m_colourInProgress.red = channel;
        else if (word == "green")
            m_colourInProgress.green = channel;
        else if (word == "blue")
            m_colourInProgress.blue = channel;
    }

    void textWord(std::string_view word, std::optional<std::int64_t> parameter, std::int64_t value)
    {
        CharFormat& f = state().format;
        if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page") {
            putText("\r\n");
        } else if (word == "tab" || word == "cell") {
            putText("\t");
        } else if (word == "ansicpg") {
            m_documentCodePage = static_cast<int>(value);
        } else if (word == "u" && parameter) {
            putUnicode(*parameter);
            m_fallbackLeft = state().unicodeSkip;
        } else if (word == "uc") {
            state().unicodeSkip = static_cast<int>(std::clamp<std::int64_t>(value, 0, 16));
        } else if (word == "plain") {
            flushBytes();
            f = CharFormat{};
            state().fontIndex = -1;
        } else if (word == "f") {
            flushBytes();
            state().fontIndex = static_cast<int>(value);
            const auto font = m_fonts.find(state().fontIndex);
            f.fontName = font != m_fonts.end() ? font->second.name : AnsiString();
        } else if (word == "fs") {
            flushBytes();
            f.halfPoints = static_cast<int>(std::clamp<std::int64_t>(value, 0, 3276));
        } else if (word == "cf") {
            flushBytes();
            if (value > 0 && static_cast<std::size_t>(value) < m_colours.size())
                f.colour = m_colours[static_cast<std::size_t>(value)];
            else
                f.colour.reset();
        } else if (word == "b") {
            flushBytes();
            f.bold = value != 0;
        } else if (word == "i") {
            flushBytes();
            f.italic = value != 0;
        } else if (word == "ul") {
            flushBytes();
            f.underline = value != 0;
        } else if (word == "ulnone") {
            flushBytes();
            f.underline = false;
        } else if (word == "emdash") {
            putUnicode(0x2014);
        } else if (word == "endash") {
            putUnicode(0x2013);
        } else if (word == "lquote") {
            putUnicode(0x2018);
        } else if (word == "rquote") {
            putUnicode(0x2019);
        } else if (word == "ldblquote") {
            putUnicode(0x201C);
        } else if (word == "rdblquote") {
            putUnicode(0x201D);
        } else if (word == "bullet") {
            putUnicode(0x2022);
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            putText(" ");
        }
    }

    /** One UTF-16 unit; a surrogate pair is joined before it becomes text. */
    void putUnicode(std::int64_t parameter)
    {
        if (parameter < -32768 || parameter > 65535)
            return;
        auto unit = static_cast<char32_t>(parameter < 0 ? parameter + 65536 : parameter);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (m_highSurrogate)
                putText(ansiFromCodePoint(0x10000 + ((m_highSurrogate - 0xD800) << 10) +
                                          (unit - 0xDC00)));
            m_highSurrogate = 0;
            return;
        }
        m_highSurrogate = 0;
        if (unit == 0)
            return;
        putText(ansiFromCodePoint(unit));
    }

    /** Consumes one fallback character after \uN; true when the character was one. */
    bool skipFallback()
    {
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    void putByte(char c)
    {
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::ColourTable:
            if (c == ';') {
                m_colours.push_back(m_colourInProgress);
                m_colourInProgress = Rgb{};
            }
            return;
        case Destination::FontTable:
            if (m_pendingFont < 0)
                return;
            if (c == ';')
                finishFontName();
            else
                m_fontNameBytes += c;
            return;
        case Destination::Text:
            break;
        }
        if (skipFallback())
            return;
        m_pendingBytes += c;
        m_pendingCodePage = currentCodePage();
    }

    void putText(const AnsiString& ansi)
    {
        if (state().destination != Destination::Text || ansi.empty())
            return;
        flushBytes();
        appendAnsi(ansi);
    }

    int currentCodePage() const
    {
        const auto font = m_fonts.find(m_stack.back().fontIndex);
        if (font != m_fonts.end() && font->second.codePage != 0)
            return font->second.codePage;
        return m_documentCodePage;
    }

    /** Bytes of the document's code page wait here, so that a two-byte character converts whole. */
    void flushBytes()
    {
        if (m_pendingBytes.empty())
            return;
        AnsiString ansi = ansiFromCodePage(m_pendingBytes, m_pendingCodePage);
        m_pendingBytes.clear();
        appendAnsi(ansi);
    }

    void appendAnsi(const AnsiString& ansi)
    {
        if (ansi.empty())
            return;
        const CharFormat& format = m_stack.back().format;
        if (!m_out.runs.empty() && m_out.runs.back().format == format &&
            m_out.runs.back().start + m_out.runs.back().length == m_out.text.size())
            m_out.runs.back().length += ansi.size();
        else
            m_out.runs.push_back(TextRun{m_out.text.size(), ansi.size(), format});
        m_out.text += ansi;
    }

    void finishFontName()
    {
        Font& font = m_fonts[m_pendingFont];
        const int codePage = font.codePage != 0 ? font.codePage : m_documentCodePage;
        font.name = ansiFromCodePage(m_fontNameBytes, codePage);
        while (!font.name.empty() && font.name.back() == ' ')
            font.name.pop_back();
        m_fontNameBytes.clear();
        m_pendingFont = -1;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view m_in;
    std::size_t m_pos = 0;
    /** Deepest nesting of groups kept apart; Rich Edit has such a limit of its own. */
    static constexpr std::size_t kMaxDepth = 256;
    std::vector<GroupState> m_stack;
    std::size_t m_flattenedGroups = 0; ///< groups opened beyond kMaxDepth and not yet closed
    bool m_groupStart = false;
    bool m_ignorableNext = false;
    int m_fallbackLeft = 0;
    char32_t m_highSurrogate = 0;
    int m_documentCodePage = 936;
    std::map<int, Font> m_fonts;
    int m_pendingFont = -1;
    std::string m_fontNameBytes;
    std::vector<Rgb> m_colours;
    Rgb m_colourInProgress;
    std::string m_pendingBytes;
    int m_pendingCodePage = 936;
    RichText m_out;
};

} // namespace

bool looksLikeRtf(std::string_view bytes)
{
    return bytes.starts_with("{\\rtf");
}

std::optional<RichText> readRtf(std::string_view bytes)
{
    if (!looksLikeRtf(bytes))
        return std::nullopt;
    return RtfReader(bytes).read();
}

} // namespace quarvel::core
