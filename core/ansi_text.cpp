// Code page 936 conversions through iconv.
#include "ansi_text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace quarvel::core {
namespace {

/** One iconv descriptor, opened per conversion; conversions are rare enough for that. */
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    /**
     * Converts as much as possible; stops at an input sequence the target cannot hold or
     * the source does not form. Returns false when it stopped early.
     */
    bool convert(std::string_view& in, std::string& out)
    {
        char buffer[4096];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            std::size_t srcLeft = in.size();
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            in.remove_prefix(in.size() - srcLeft);
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

constexpr std::string_view kReplacementAnsi = "\x84\x31\xA4\x37"; // U+FFFD in GB18030

std::size_t utf8SequenceLength(std::string_view s, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(s[pos]);
    std::size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(need, s.size() - pos);
}

/** UTF-8 to code page 936, falling back to GB18030 one character at a time. */
AnsiString fromUtf8(std::string_view in)
{
    AnsiString out;
    out.reserve(in.size());
    Converter gbk("CP936", "UTF-8");
    while (!gbk.convert(in, out)) {
        const std::size_t len = utf8SequenceLength(in, 0);
        std::string_view one = in.substr(0, len);
        Converter wide("GB18030", "UTF-8");
        if (std::string_view probe = one; wide.convert(probe, out) && probe.empty())
            in.remove_prefix(len);
        else {
            out += kReplacementAnsi;
            in.remove_prefix(1);
        }
    }
    return out;
}

} // namespace

AnsiString ansiFromUtf8(std::string_view utf8)
{
    return fromUtf8(utf8);
}

std::string utf8FromAnsi(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size() * 3 / 2);
    Converter wide("UTF-8", "GB18030");
    while (!wide.convert(ansi, out)) {
        // Code page 936 has one single byte GB18030 lacks: 0x80, the euro sign.
        out += static_cast<unsigned char>(ansi[0]) == 0x80 ? "\u20AC" : "\uFFFD";
        ansi.remove_prefix(1);
    }
    return out;
}

AnsiString ansiFromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string utf8;
    Converter toUtf8("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE");
    while (!toUtf8.convert(bytes, utf8)) {
        utf8 += "\uFFFD";
        bytes.remove_prefix(std::min<std::size_t>(2, bytes.size()));
    }
    return fromUtf8(utf8);
}

AnsiString ansiFromCodePage(std::string_view bytes, int codePage)
{
    if (codePage == 936)
        return AnsiString(bytes);
    std::string utf8;
    const std::string name = "CP" + std::to_string(codePage);
    try {
        Converter toUtf8("UTF-8", name.c_str());
        while (!toUtf8.convert(bytes, utf8)) {
            utf8 += "\uFFFD";
            bytes.remove_prefix(1);
        }
    } catch (const std::runtime_error&) {
        return AnsiString(bytes); // an unknown code page: keep the bytes as they are
    }
    return fromUtf8(utf8);
}

AnsiString ansiFromCodePoint(char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    std::string utf8;
    if (cp < 0x80) {
        utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (cp >> 18));
        utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return fromUtf8(utf8);
}

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::size_t ansiCharLength(std::string_view s, std::size_t pos)
{
    if (pos >= s.size())
        return 0;
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= s.size())
        return 1;
    const auto second = static_cast<unsigned char>(s[pos + 1]);
    // GB18030 four-byte form: lead, digit, lead, digit.
    if (second >= 0x30 && second <= 0x39)
        return pos + 3 < s.size() ? 4 : s.size() - pos;
    return 2;
}

} // namespace quarvel::core
