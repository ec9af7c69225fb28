// Any bytes through the RTF reader: no crash, no hang, and runs that stay inside the text.
#include "core/rtf_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto rich = quarvel::core::readRtf(bytes);
    if (!rich)
        return quarvel::core::looksLikeRtf(bytes) ? (std::abort(), 0) : 0;
    std::size_t end = 0;
    for (const auto& run : rich->runs) {
        // Runs follow one another without gaps or overlaps and cover the whole text.
        if (run.start != end || run.length == 0)
            std::abort();
        end = run.start + run.length;
    }
    if (end != rich->text.size())
        std::abort();
    return 0;
}
