// The clock text in the time formats of a few locales.
#include "core/ansi_text.h"
#include "core/clock_text.h"

#include <gtest/gtest.h>

using namespace quarvel::core;

namespace {

TEST(ClockText, FormatsOfSeveralLocales)
{
    struct Case
    {
        const char* name;
        const char* tFmt;
        const char* am;
        const char* pm;
        int hour, minute, second;
        const char* text;
    };
    const Case cases[] = {
        {"C locale", "%H:%M:%S", "AM", "PM", 13, 45, 27, "13:45:27"},
        {"C locale in the morning", "%H:%M:%S", "AM", "PM", 9, 5, 7, "09:05:07"},
        {"%T composite", "%T", "", "", 23, 0, 9, "23:00:09"},
        {"en_US 12-hour, marker last", "%r", "AM", "PM", 13, 45, 27, "01:45:27 PM"},
        {"12-hour without leading zero", "%l:%M:%S %p", "AM", "PM", 0, 5, 7, "12:05:07 AM"},
        {"24-hour without leading zero", "%k:%M:%S", "", "", 9, 5, 7, "9:05:07"},
        {"marker first", "%p %I:%M:%S", "AM", "PM", 14, 1, 2, "PM 02:01:02"},
        {"dot separator (fi_FI)", "%H.%M.%S", "", "", 8, 30, 0, "08.30.00"},
        {"zh_CN separators", "%H时%M分%S秒", "", "", 13, 45, 27, "13时45时27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeFormat format =
            timeFormatFromStrftime(ansiFromUtf8(c.tFmt), ansiFromUtf8(c.am), ansiFromUtf8(c.pm));
        EXPECT_EQ(utf8FromAnsi(clockText(format, c.hour, c.minute, c.second)), c.text);
    }
}

TEST(ClockText, SystemClockTextAgreesWithItsSeconds)
{
    // The seconds are the last two digits of the time in every format but a marker after them.
    const ClockReading reading = SystemClock().now();
    const std::string text = utf8FromAnsi(reading.text);
    const std::size_t digits = text.find_last_of("0123456789");
    ASSERT_NE(digits, std::string::npos) << text;
    ASSERT_GE(digits, 1u) << text;
    EXPECT_EQ(std::stoi(text.substr(digits - 1, 2)), reading.seconds) << text;
    EXPECT_LT(reading.seconds, 61);
}

} // namespace
