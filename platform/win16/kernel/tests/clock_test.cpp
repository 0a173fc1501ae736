/*
 * Checks that the simulated clock moves when told to, and that ticks, calendar and listeners move
 * with it.
 */
#include <gtest/gtest.h>

#include "testkit/desktop.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using Clock = kw::test::Desktop;

TEST_F(Clock, TicksAndCalendarMoveTogetherOnlyWhenMoved) {
    EXPECT_EQ(GetTickCount(), ext::kStartTicks);
    EXPECT_EQ(GetCurrentTime(), ext::kStartTicks);
    ext::LocalTime t = ext::GetLocalTime();
    EXPECT_EQ(t.year, 1994);
    EXPECT_EQ(t.dayOfWeek, 1);
    // 15 hours and 1.5 seconds: the expected 00:30:01.500 on the 15th implies a start at 09:30 on
    // the 14th.
    ext::AdvanceClock(15 * 3600 * 1000 + 1500);
    t = ext::GetLocalTime();
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 1);
    EXPECT_EQ(t.millisecond, 500);
    EXPECT_EQ(t.dayOfWeek, 2);
    EXPECT_EQ(GetTickCount(), ext::kStartTicks + 15 * 3600 * 1000 + 1500);
    ext::SetClock(0xFFFFFFF0u);
    ext::AdvanceClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u) << "ticks wrap at 2^32";
}

TEST_F(Clock, CalendarDatesAndDosStamps) {
    // The trailing zeros give no weekday, yet 2 is expected a second later, so it has to be
    // derived from the date.
    ext::SetLocalTime({2000, 2, 28, 23, 59, 59, 0, 0});
    ext::AdvanceClock(1000);
    ext::LocalTime t = ext::GetLocalTime();
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29) << "2000 is a leap year";
    EXPECT_EQ(t.dayOfWeek, 2);
    EXPECT_EQ(ext::DosDate(t), (20 << 9) | (2 << 5) | 29);
    // DOS stores two-second steps, so 31 seconds become 15; the date counts years from 1980, which
    // makes 2000 the 20 above.
    EXPECT_EQ(ext::DosTime({2000, 1, 1, 13, 45, 31, 0, 0}), (13 << 11) | (45 << 5) | 15);
}

TEST_F(Clock, ListenersHearEveryMove) {
    DWORD heard = 0;
    int id = ext::AddClockListener([&](DWORD now) { heard = now; });
    ext::AdvanceClock(10);
    EXPECT_EQ(heard, ext::kStartTicks + 10);
    ext::RemoveClockListener(id);
    ext::AdvanceClock(10);
    EXPECT_EQ(heard, ext::kStartTicks + 10);
}

} // namespace
} // namespace win16
