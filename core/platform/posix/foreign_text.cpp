// Foreign encodings through iconv, one descriptor opened per conversion: they are rare.
#include "core/platform/foreign_text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace quarvel::core::platform {
namespace {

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

} // namespace

std::string utf8FromUtf16Bytes(std::string_view bytes, bool bigEndian)
{
    std::string utf8;
    Converter toUtf8("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE");
    while (!toUtf8.convert(bytes, utf8)) {
        utf8 += "\uFFFD";
        bytes.remove_prefix(std::min<std::size_t>(2, bytes.size()));
    }
    return utf8;
}

std::optional<std::string> utf8FromCodePage(std::string_view bytes, int codePage)
{
    std::string utf8;
    const std::string name = "CP" + std::to_string(codePage);
    try {
        Converter toUtf8("UTF-8", name.c_str());
        while (!toUtf8.convert(bytes, utf8)) {
            utf8 += "\uFFFD";
            bytes.remove_prefix(1);
        }
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    return utf8;
}

} // namespace quarvel::core::platform
