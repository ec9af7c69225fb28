// Any bytes as a sample file's plain text: every line end comes out as CR LF, none alone.
#include "core/rtf_reader.h"
#include "core/text_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void requireCrLfOnly(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            std::abort();
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    requireCrLfOnly(quarvel::core::plainTextFromBytes(bytes));
    requireCrLfOnly(quarvel::core::withCrLfLineEnds(bytes));
    return 0;
}
