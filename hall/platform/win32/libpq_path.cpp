// The ANSI code page's form of a path, refused where a character has none: Windows would put
// a '?' or a look-alike in its place and open another file, or none.
#include "hall/libpq_path.h"

#include "hall/hall_error.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::hall {

std::string libpqPath(const std::string& path)
{
    const std::wstring wide = core::platform::wideFromUtf8(path);
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                           nullptr, 0, nullptr, &lost);
    std::string ansi(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(), size,
                              nullptr, &lost);
    if (size <= 0 || lost)
        throw HallError("路径 " + path + " 里有本机代码页 (" + std::to_string(::GetACP()) +
                            ") 写不出的字符, PostgreSQL 客户端库打不开它: 请把它放到名字里" +
                            "只有本机语言的文字, 字母和数字的文件夹里",
                        HallError::Kind::Settings);
    return ansi;
}

} // namespace quarvel::hall
