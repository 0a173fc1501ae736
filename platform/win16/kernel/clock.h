#pragma once
// The virtual clock: ticks and the calendar time move only when a test moves them, so timers,
// double clicks and date stamps are the same on every run.
#include <cstdint>
#include <functional>

#include "win16/types.h"

namespace win16 {

DWORD GetTickCount(); // milliseconds, wrapping at 2^32
DWORD GetCurrentTime();

} // namespace win16

namespace win16::ext {

struct LocalTime {
    int year = 0;  // 1980-2107
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0; // 0 = Sunday
    int millisecond = 0;
};

// Ticks start at kStartTicks and the calendar at kStartTime after a reset.
constexpr DWORD kStartTicks = 0x00010000;
extern const LocalTime kStartTime; // 1994-03-14 09:30:00, a Monday

void AdvanceClock(DWORD ms);
void SetClock(DWORD ticks);               // ticks only; the calendar moves by the difference
void SetLocalTime(const LocalTime& when); // the calendar; the ticks stay
LocalTime GetLocalTime();
// DOS stamps as the file system keeps them.
WORD DosDate(const LocalTime& t); // bits 15-9 year - 1980, 8-5 month, 4-0 day
WORD DosTime(const LocalTime& t); // bits 15-11 hour, 10-5 minute, 4-0 second / 2

// Called after each move of the clock with the new tick count (timers hang here). Listeners
// stay registered across resets; the id removes one.
int AddClockListener(std::function<void(DWORD now)> fn);
void RemoveClockListener(int id);

} // namespace win16::ext
