// One place for the curve's text, so that the history, the running test's save and the hall
// write it alike and each reads it with the tolerance it needs.
#include "curve_text.h"

#include <charconv>

namespace quarvel::core {

std::string curveText(const std::vector<std::int64_t>& curve)
{
    std::string text;
    for (const std::int64_t point : curve) {
        if (!text.empty())
            text += ',';
        text += std::to_string(point);
    }
    return text;
}

std::vector<std::int64_t> splitCurve(std::string_view text, PointNoNumber rule,
                                     std::size_t mostPoints)
{
    std::vector<std::int64_t> curve;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end && curve.size() < mostPoints) {
        const char* comma = at;
        while (comma < end && *comma != ',')
            ++comma;
        std::int64_t point = 0;
        const auto parsed = std::from_chars(at, comma, point);
        if (rule == PointNoNumber::EndsCurve && (parsed.ec != std::errc() || parsed.ptr != comma))
            break;
        if (parsed.ec != std::errc())
            point = 0;
        curve.push_back(point);
        at = comma < end ? comma + 1 : end;
    }
    return curve;
}

} // namespace quarvel::core
