// Integer text: the grammar of the boxes' numbers, and its errors.
#include "core/errors.h"
#include "core/integer_text.h"

#include <gtest/gtest.h>

using namespace quarvel::core;

namespace {

struct IntegerCase
{
    const char* name;
    const char* text;
    std::optional<std::int32_t> value;
};

const IntegerCase kCases[] = {
    {"nominal: decimal", "10", 10},
    {"nominal: zero", "0", 0},
    {"nominal: leading zeros", "0012", 12},
    {"nominal: negative", "-5", -5},
    {"nominal: plus sign", "+7", 7},
    {"nominal: leading blanks", "   42", 42},
    {"nominal: dollar hex", "$1F", 31},
    {"nominal: x hex", "x10", 16},
    {"nominal: X hex", "Xff", 255},
    {"nominal: 0x hex", "0x7fffffff", 2147483647},
    {"nominal: negative hex", "-$10", -16},
    {"nominal: largest", "2147483647", 2147483647},
    {"nominal: smallest", "-2147483648", -2147483648LL},
    {"robustness: empty", "", std::nullopt},
    {"robustness: blanks only", "   ", std::nullopt},
    {"robustness: sign only", "-", std::nullopt},
    {"robustness: hex prefix only", "$", std::nullopt},
    {"robustness: 0x only", "0x", std::nullopt},
    {"robustness: trailing blank", "10 ", std::nullopt},
    {"robustness: letter", "1a", std::nullopt},
    {"robustness: tab before", "\t5", std::nullopt},
    {"robustness: decimal point", "1.5", std::nullopt},
    {"robustness: overflow", "2147483648", std::nullopt},
    {"robustness: underflow", "-2147483649", std::nullopt},
    {"robustness: hex overflow", "$100000000", std::nullopt},
    {"robustness: double sign", "--1", std::nullopt},
    {"robustness: Chinese digits", "\xCA\xAE", std::nullopt},
};

TEST(IntegerText, ReadsExactlyItsGrammar)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryStrToInt(c.text), c.value);
    }
}

TEST(IntegerText, ConversionErrorQuotesTheText)
{
    try {
        StrToInt("ab");
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.message(), "'ab' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt(""), EConvertError);
}

TEST(IntegerText, ShownNumbersReadBack)
{
    // What a label shows is what a box reads: the two ends of the range included.
    for (const std::int32_t value : {0, -16, 660, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(tryStrToInt(IntToStr(value)), value);
    }
}

} // namespace
