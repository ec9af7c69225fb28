// A hall's first logins spread over their window by the seats' names alone.
#include "hall/login_pacing.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

using quarvel::hall::firstLoginDelay;
using quarvel::hall::firstLoginSpread;
using quarvel::hall::SeatLink;

TEST(LoginPacing, SeatsNamedInARowFallAcrossTheWholeWindow)
{
    // 500 seats as an organiser names them, in eight stretches of the window: none is empty
    // and none holds twice its share, so that the server never starts the whole hall at once.
    constexpr int kSeats = 500;
    constexpr int kStretches = 8;
    const auto spread = firstLoginSpread(kSeats);
    EXPECT_EQ(spread, std::chrono::seconds(20));
    std::array<int, kStretches> inStretch{};
    for (int i = 1; i <= kSeats; ++i) {
        char seat[8];
        std::snprintf(seat, sizeof seat, "A%03d", i);
        for (const SeatLink link : {SeatLink::Sender, SeatLink::RoundWatcher}) {
            const auto delay = firstLoginDelay(seat, link, kSeats);
            ASSERT_GE(delay.count(), 0) << seat;
            ASSERT_LT(delay, spread) << seat;
            ++inStretch[static_cast<std::size_t>(delay * kStretches / spread)];
        }
    }
    for (const int logins : inStretch) {
        EXPECT_GT(logins, 0);
        EXPECT_LT(logins, 2 * 2 * kSeats / kStretches);
    }
}

TEST(LoginPacing, APcStartedAgainComesAtItsOwnPlaceItsTwoLinksApart)
{
    const auto spread = firstLoginSpread(200);
    for (const std::string seat : {"A01", "B17", "Hall_3"}) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(firstLoginDelay(seat, SeatLink::Sender, 200),
                  firstLoginDelay(seat, SeatLink::Sender, 200));
        const auto apart = firstLoginDelay(seat, SeatLink::RoundWatcher, 200) -
                           firstLoginDelay(seat, SeatLink::Sender, 200);
        EXPECT_TRUE(apart == spread / 2 || apart == -spread / 2) << apart.count();
    }
}

TEST(LoginPacing, AHallOfAFewSeatsOrOfUnsaidSizeLogsInAtOnce)
{
    EXPECT_EQ(firstLoginDelay("A01", SeatLink::Sender, 0).count(), 0);
    EXPECT_LT(firstLoginDelay("A01", SeatLink::RoundWatcher, 10), std::chrono::milliseconds(400));
    EXPECT_EQ(firstLoginSpread(100'000), quarvel::hall::kLongestLoginSpread);
}
