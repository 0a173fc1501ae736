#pragma once
// The creation-date text of a document ("yyyy-mm-dd-hh.mm.ss") and decimal conversion of numbers.
#include <cstdint>

#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kDateTimeTextBytes = 20;

// Write the text of the current date or time; the result is its length.
KW_RTC_API uint16_t FormatDateText(char* buffer);
KW_RTC_API uint16_t FormatTimeText(char* buffer);
// The date-time text in the handle's block, allocated when the handle is 0; 1, or 0 on failure.
KW_RTC_API int16_t FormatDateTimeText(MemoryManager* heap, MemHandle* handle);

KW_RTC_API int32_t ParseLong(const char* text);
// At most 11 characters and a NUL into a 13-byte buffer.
KW_RTC_API void LongToDecimalText(char* buffer, int32_t value);

} // namespace kw::rtc
