// Integer text accepts exactly what its grammar allows, checked against a plain reading of it.
#include "core/integer_text.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

/** The grammar read the long way: blanks, sign, prefix, digits, then a range check. */
std::optional<std::int32_t> reference(const std::string& text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0)
        base = 16, i += 2;
    else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        base = 16, i += 1;
    const std::string digits = text.substr(i);
    if (digits.empty())
        return std::nullopt;
    const std::string allowed = base == 10 ? "0123456789" : "0123456789abcdefABCDEF";
    if (digits.find_first_not_of(allowed) != std::string::npos)
        return std::nullopt;
    const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.size() - significant > 12)
        return std::nullopt;
    const long long magnitude =
        significant == digits.size() ? 0 : std::stoll(digits.substr(significant), nullptr, base);
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (quarvel::core::tryStrToInt(text) != reference(text))
        std::abort();
    return 0;
}
