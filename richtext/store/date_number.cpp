/*
 * Turns the local clock into fixed-width date and time text, joins the two in a heap block, and
 * converts between decimal text and 32-bit integers. The joined text is built from local buffers,
 * so the heap is not touched until both parts exist.
 */
#include "richtext/store/date_number.h"

#include <cstring>

namespace kw::rtc {

using namespace win16;

uint16_t FormatDateText(char* buffer) {
    // The packed date holds years since 1980 in the top seven bits, then four bits of month and
    // five of day: 0x5A2F gives 45, 1 and 15, written as "2025-01-15".
    const WORD date = ext::DosDate(ext::GetLocalTime());
    const unsigned year = 1980u + (date >> 9);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    return static_cast<uint16_t>(wsprintf(buffer, 11, "%4u-%02d-%02d", year, month, day));
}

uint16_t FormatTimeText(char* buffer) {
    const WORD time = ext::DosTime(ext::GetLocalTime());
    const unsigned hours = time >> 11;
    const unsigned minutes = (time >> 5) & 0x3F;
    // Seconds are stored in steps of two, so a stored 29 reads 58 and odd seconds never appear.
    const unsigned seconds = (time & 0x1F) * 2u;
    return static_cast<uint16_t>(wsprintf(buffer, 9, "%02u.%02u.%02u", hours, minutes, seconds));
}

int16_t FormatDateTimeText(MemoryManager* heap, MemHandle* handle) {
    char date[16] = {}, time[16] = {};
    const uint16_t dateLen = FormatDateText(date);
    const uint16_t timeLen = FormatTimeText(time);
    if (!dateLen || !timeLen) return 0;
    // The extra two bytes are the joining dash and the NUL: 10 + 8 + 2 = 20.
    const uint32_t size = dateLen + timeLen + 2u;
    // The result is checked before it is stored, so a failed request leaves the caller's handle
    // unchanged.
    const MemHandle h = *handle ? ReAllocBlock(heap, *handle, size) : AllocBlock(heap, size);
    if (!h) return 0;
    *handle = h;
    auto* out = static_cast<char*>(LockBlock(heap, h));
    if (!out) return 0;
    std::memcpy(out, date, dateLen);
    out[dateLen] = '-';
    std::memcpy(out + dateLen + 1, time, timeLen);
    out[dateLen + 1 + timeLen] = 0;
    UnlockBlock(heap, h);
    return 1;
}

int32_t ParseLong(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f')
        ++text;
    const bool negative = *text == '-';
    if (negative) ++text;
    uint32_t value = 0; // wraps as the 32-bit accumulation does
    while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text++ - '0');
    // Negating while unsigned lets "-2147483648" come out exactly, without signed overflow.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

void LongToDecimalText(char* buffer, int32_t value) {
    if (value == 0) {
        buffer[0] = '0';
        buffer[1] = 0;
        return;
    }
    // The unsigned magnitude also covers the lowest int32_t, whose positive counterpart does not
    // fit the signed type.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[12];
    int n = 0;
    while (magnitude) {
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and copied back in reverse.
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    int at = 0;
    if (value < 0) buffer[at++] = '-';
    while (n) buffer[at++] = digits[--n];
    buffer[at] = 0;
}

} // namespace kw::rtc
