#pragma once
// Input fields by name: their data, insertion, deletion and moving the caret between them. Names
// are given as a script writes them; the table keeps them braced and upper-cased.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint32_t kMaxFieldData = 15999;

// Where rtcInputFieldLocate moves: 0 first, 1 last, 2 next, 3 prior.
enum class RtcFieldLocation : int16_t { First = 0, Last = 1, Next = 2, Prior = 3 };

// 1 when the engine took the data, -1 otherwise (also for data over kMaxFieldData characters).
KW_RTC_API int16_t RtcChangeFieldDataWorker(win16::HWND control, const char* name, const char* data);
// Texts of the caller's pool, null when they cannot be allocated.
KW_RTC_API char* RtcFieldDataWorker(win16::HWND control, const char* name, VmPool* pool, VmGroup* group);
// The field at the caret as a script names it; "" outside a field or for an id the table lacks.
KW_RTC_API char* RtcCurrentFieldNameWorker(win16::HWND control, VmPool* pool, VmGroup* group);
// A location outside 0 to 3 moves nothing. Answers the name of the field now at the caret.
KW_RTC_API char* RtcLocateFieldWorker(win16::HWND control, int16_t location, const char* name, VmPool* pool,
                                      VmGroup* group);
KW_RTC_API int16_t RtcDeleteCurrentFieldWorker(win16::HWND control);
KW_RTC_API int16_t RtcInsertFieldWorker(win16::HWND control, const char* name);
// Every occurrence of the named field goes; -1 when the table has no such name, else 1. The
// name is upper-cased in place.
KW_RTC_API int16_t RtcDeleteFieldByName(win16::HWND control, char* name);

} // namespace kw::rtc
