// Writes the code page 936 tables as C++ source, from the iconv of the machine that builds:
//   make_tables <output.cpp>
// The program used to build the same tables from iconv at its first conversion (8 ms and
// 0.6 MB of every start); the build now does it once.
#include "core/gb18030_layout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

using quarvel::core::fourByteIndex;
using quarvel::core::kReplacementAnsi;

namespace {

/** One iconv descriptor for the whole run: opening one for each character took 18 s. */
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "iconv cannot convert %s to %s\n", from, to);
            std::exit(1);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    /** The whole input converted, or nothing when iconv cannot convert all of it. */
    std::string operator()(const std::string& in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // each character from the initial state
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        if (rc == static_cast<std::size_t>(-1) || srcLeft != 0)
            return {};
        return std::string(buffer, static_cast<std::size_t>(dst - buffer));
    }

private:
    iconv_t m_cd;
};

std::string utf32le(char32_t cp)
{
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>((cp >> (8 * k)) & 0xFF);
    return bytes;
}

template <typename T>
void writeArray(std::FILE* out, const char* declaration, const std::vector<T>& values)
{
    std::fprintf(out, "%s = {\n", declaration);
    for (std::size_t i = 0; i < values.size(); ++i)
        std::fprintf(out, "0x%X,%s", static_cast<unsigned>(values[i]), i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables <output.cpp>\n");
        return 2;
    }
    Converter toGbk("CP936", "UTF-32LE");
    Converter toGb18030("GB18030", "UTF-32LE");
    Converter fromGb18030("UTF-16LE", "GB18030");
    std::vector<std::uint32_t> codeOfCharacter(0x10000, 0);
    std::vector<char16_t> fourByte;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue; // a surrogate is no character; a pair is converted by formula
        std::string code = toGbk(utf32le(cp));
        if (code.empty())
            code = toGb18030(utf32le(cp));
        if (code.empty() || code.size() > 4)
            code = std::string(kReplacementAnsi);
        std::uint32_t packed = 0;
        for (std::size_t k = 0; k < code.size(); ++k)
            packed |= std::uint32_t{static_cast<unsigned char>(code[k])} << (8 * k);
        codeOfCharacter[cp] = packed;
        if (code.size() == 4 && code != kReplacementAnsi) {
            const std::uint32_t index = fourByteIndex(code);
            if (index >= fourByte.size())
                fourByte.resize(index + 1, 0);
            fourByte[index] = static_cast<char16_t>(cp);
        }
    }
    const std::uint32_t replacement = fourByteIndex(kReplacementAnsi);
    if (replacement >= fourByte.size())
        fourByte.resize(replacement + 1, 0);
    fourByte[replacement] = 0xFFFD;

    // Each two-byte code decodes as GB18030 decodes it.
    std::vector<char16_t> twoByte(126 * 192, 0);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string unit = fromGb18030(code);
            if (unit.size() == 2)
                twoByte[(lead - 0x81) * 192 + (trail - 0x40)] =
                    static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                          (static_cast<unsigned char>(unit[1]) << 8));
        }
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by make_tables from iconv; not to be edited.\n"
                      "#include \"core/code_page_tables.h\"\n\n"
                      "namespace quarvel::core::code_page {\n\n");
    writeArray(out, "const std::uint32_t kCodeOfCharacter[0x10000]", codeOfCharacter);
    writeArray(out, "const char16_t kCharacterOfTwoByteCode[126 * 192]", twoByte);
    writeArray(out, "const char16_t kCharacterOfFourByteCode[]", fourByte);
    std::fprintf(out,
                 "const std::size_t kFourByteCodes = %zu;\n\n} // namespace "
                 "quarvel::core::code_page\n",
                 fourByte.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
