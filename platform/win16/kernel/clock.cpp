/*
 * Keeps a tick counter and a calendar time that move when told to, and tells listeners after a
 * tick move. The calendar is one count of milliseconds since 1970-01-01, turned into date fields
 * on reading and back on setting. Setting the calendar alone leaves the ticks unchanged and calls
 * no listener.
 */
#include "win16/kernel/clock.h"

#include <map>

#include "win16/layer.h"

namespace win16::ext {

const LocalTime kStartTime{1994, 3, 14, 9, 30, 0, 1, 0};

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * m + 2) / 5 gives the days before a month: 31 for April, 61 for
    // May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1994-03-14 has era 4 and day 143918 within it: 584388 + 143918 - 719468 = 8838 days.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

LocalTime CivilFromMs(int64_t ms) {
    int64_t days = ms / 86400000;
    int64_t rest = ms % 86400000;
    // Division truncates towards zero, so times before 1970 need a borrow: -1 ms becomes day -1
    // with 86399999 ms.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    LocalTime t;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing: day 1460 of an era is a 29 February and
    // must give year 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (t.month <= 2));
    // Adding 11 keeps the sum positive for days before 1970; day 8838 gives (4 + 11) % 7 = 1, a
    // Monday.
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

int64_t MsFromCivil(const LocalTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400000 +
           ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond;
}

struct Clock {
    DWORD ticks = kStartTicks;
    int64_t wallMs = MsFromCivil(kStartTime);
    std::map<int, std::function<void(DWORD)>> listeners;
    int nextId = 1;
};

Clock& clock() {
    static Clock c;
    return c;
}

void Notify() {
    auto listeners = clock().listeners; // a listener may remove itself
    // The count is read again for each call, so if a listener moves the clock, later ones see the
    // new value.
    for (auto& [id, fn] : listeners) fn(clock().ticks);
}

ResetHook resetClock(ResetOrder::Clock, [] {
    clock().ticks = kStartTicks;
    clock().wallMs = MsFromCivil(kStartTime);
});

} // namespace

void AdvanceClock(DWORD ms) {
    clock().ticks += ms;
    clock().wallMs += ms;
    Notify();
}

void SetClock(DWORD ticks) {
    // The signed difference lets the calendar follow a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms
    // forward.
    clock().wallMs += static_cast<int32_t>(ticks - clock().ticks);
    clock().ticks = ticks;
    Notify();
}

void SetLocalTime(const LocalTime& when) {
    clock().wallMs = MsFromCivil(when);
}
LocalTime GetLocalTime() {
    return CivilFromMs(clock().wallMs);
}

WORD DosDate(const LocalTime& t) {
    // The year has seven bits, so it is clamped to 0-127; 1994-03-14 packs to 0x1C6E.
    int y = t.year < 1980 ? 0 : (t.year > 2107 ? 127 : t.year - 1980);
    return static_cast<WORD>((y << 9) | (t.month << 5) | t.day);
}

WORD DosTime(const LocalTime& t) {
    return static_cast<WORD>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

int AddClockListener(std::function<void(DWORD)> fn) {
    int id = clock().nextId++;
    clock().listeners.emplace(id, std::move(fn));
    return id;
}

void RemoveClockListener(int id) {
    clock().listeners.erase(id);
}

} // namespace win16::ext

namespace win16 {
DWORD GetTickCount() {
    return ext::clock().ticks;
}
DWORD GetCurrentTime() {
    return ext::clock().ticks;
}
} // namespace win16
