// Code page 936 conversions: tables made at build time, the system for other encodings.
#include "ansi_text.h"

#include "code_page_tables.h"
#include "core/platform/foreign_text.h"
#include "gb18030_layout.h"
#include "unicode_text.h"
#include "utf8_character.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvel::core {
namespace {

std::string utf8Of(char32_t cp)
{
    std::string utf8;
    appendUtf8(utf8, cp);
    return utf8;
}

AnsiString gb18030Supplementary(char32_t cp)
{
    std::uint32_t index = kSupplementaryStart + (cp - 0x10000);
    char code[4];
    code[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    code[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    code[1] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    code[0] = static_cast<char>(0x81 + index);
    return AnsiString(code, 4);
}

/**
 * Every keystroke converts what it typed, so the common case runs on tables: the code page 936
 * form of each BMP character, and the character of each two-byte and four-byte code. They are
 * made from iconv when the program is built; characters beyond the BMP follow a formula.
 */
class Tables
{
public:
    static const Tables& get()
    {
        static const Tables tables;
        return tables;
    }

    /** Bytes of a BMP code point: up to four, low byte first; the length in the top byte. */
    std::uint64_t encode(char32_t cp) const
    {
        const std::uint32_t packed = code_page::kCodeOfCharacter[cp];
        const std::uint64_t length = packed < 0x100 ? 1 : packed < 0x10000 ? 2 : 4;
        return (length << 56) | packed;
    }
    /** The code point of a four-byte code, 0 when it forms none. */
    char32_t decodeFourBytes(std::string_view code) const
    {
        const auto in = [&](std::size_t k, unsigned lo, unsigned hi) {
            const auto v = static_cast<unsigned char>(code[k]);
            return v >= lo && v <= hi;
        };
        if (!in(0, 0x81, 0xFE) || !in(1, 0x30, 0x39) || !in(2, 0x81, 0xFE) || !in(3, 0x30, 0x39))
            return 0;
        const std::uint32_t index = fourByteIndex(code);
        if (index >= kSupplementaryStart)
            return index - kSupplementaryStart < 0x100000 ? 0x10000 + (index - kSupplementaryStart)
                                                          : 0;
        return index < code_page::kFourByteCodes ? code_page::kCharacterOfFourByteCode[index] : 0;
    }
    /** The code point of a two-byte code, 0 when it forms none. */
    char16_t decode(unsigned char lead, unsigned char trail) const
    {
        return code_page::kCharacterOfTwoByteCode[(lead - 0x81) * 192 + (trail - 0x40)];
    }
};

/** UTF-8 to code page 936: ASCII copied, BMP characters from the table, the rest by formula. */
AnsiString fromUtf8(std::string_view in)
{
    const Tables& tables = Tables::get();
    AnsiString out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const Utf8Character character = utf8CharacterAt(in, i);
        if (character.length == 0) {
            out += kReplacementAnsi; // not UTF-8: one byte given up, the rest read on
            ++i;
            continue;
        }
        i += character.length;
        if (character.codePoint >= 0x10000) {
            out += gb18030Supplementary(character.codePoint);
            continue;
        }
        const std::uint64_t packed = tables.encode(character.codePoint);
        const auto bytes = static_cast<std::size_t>(packed >> 56);
        for (std::size_t k = 0; k < bytes; ++k)
            out += static_cast<char>((packed >> (8 * k)) & 0xFF);
    }
    return out;
}

/** UTF-16 to code page 936, LF made CR LF: the same tables, without a detour through UTF-8. */
AnsiString fromUtf16Lines(std::u16string_view in)
{
    const Tables& tables = Tables::get();
    AnsiString out;
    out.reserve(in.size() * 2 + 16);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            if (unit == u'\n')
                out += '\r';
            out += static_cast<char>(unit);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            out += gb18030Supplementary(0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += kReplacementAnsi; // half a surrogate pair
            continue;
        }
        const std::uint64_t packed = tables.encode(unit);
        const auto bytes = static_cast<std::size_t>(packed >> 56);
        for (std::size_t k = 0; k < bytes; ++k)
            out += static_cast<char>((packed >> (8 * k)) & 0xFF);
    }
    return out;
}

/**
 * Hands each character of code page 936 text to `sink` as its code point: ASCII as it is,
 * codes from the tables, characters beyond the BMP by formula. A byte that forms no character
 * is handed over as kNoCharacter + the byte; code page 936 has one single byte GB18030 lacks,
 * 0x80, the euro sign.
 */
template <typename Sink> void decodeAnsi(std::string_view ansi, Sink&& sink)
{
    const Tables& tables = Tables::get();
    std::size_t i = 0;
    while (i < ansi.size()) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        if (c < 0x80) {
            sink(char32_t{c});
            ++i;
            continue;
        }
        const std::size_t len = ansiCharLength(ansi, i);
        if (len == 2 && c <= 0xFE) {
            const auto trail = static_cast<unsigned char>(ansi[i + 1]);
            const char16_t cp =
                trail >= 0x40 && trail != 0x7F && trail != 0xFF ? tables.decode(c, trail) : 0;
            if (cp != 0) {
                sink(char32_t{cp});
                i += 2;
                continue;
            }
        }
        if (len == 4) {
            if (const char32_t cp = tables.decodeFourBytes(ansi.substr(i, 4)); cp != 0) {
                sink(cp);
                i += 4;
                continue;
            }
        }
        sink(c == 0x80 ? char32_t{0x20AC} : kNoCharacter + c);
        ++i;
    }
}

/** Code page 936 to UTF-8; a byte that forms no character becomes U+FFFD. */
std::string toUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size() * 3 / 2);
    decodeAnsi(ansi, [&](char32_t cp) {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else
            appendUtf8(out, cp >= kNoCharacter ? char32_t{0xFFFD} : cp);
    });
    return out;
}

/** Code page 936 to code points. */
std::u32string toCodePoints(std::string_view ansi)
{
    std::u32string out;
    out.reserve(ansi.size());
    decodeAnsi(ansi, [&](char32_t cp) { out += cp; });
    return out;
}

} // namespace

AnsiString ansiFromUtf8(std::string_view utf8)
{
    return fromUtf8(utf8);
}

AnsiString ansiFromUtf16Lines(std::u16string_view text)
{
    return fromUtf16Lines(text);
}

std::string utf8FromAnsi(std::string_view ansi)
{
    return toUtf8(ansi);
}

std::u32string codePointsFromAnsi(std::string_view ansi)
{
    return toCodePoints(ansi);
}

AnsiString ansiFromUtf16(std::string_view bytes, bool bigEndian)
{
    return fromUtf8(platform::utf8FromUtf16Bytes(bytes, bigEndian));
}

AnsiString ansiFromCodePage(std::string_view bytes, int codePage)
{
    if (codePage == 936)
        return AnsiString(bytes);
    const std::optional<std::string> utf8 = platform::utf8FromCodePage(bytes, codePage);
    if (!utf8)
        return AnsiString(bytes); // an unknown code page: keep the bytes as they are
    return fromUtf8(*utf8);
}

AnsiString ansiFromCodePoint(char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return fromUtf8(utf8Of(cp));
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = utf8CharacterAt(s, i).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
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
