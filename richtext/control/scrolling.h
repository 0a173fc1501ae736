#pragma once
// Scrolling the control and moving through the data rows it is bound to.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Whether the control shows one data row at a time: a report's body, or shared data.
KW_RTC_API bool RtcIsBound(const RtcControlRecord* rec);

// Lines down (positive) or up (negative); 1.
KW_RTC_API int16_t RtcScrollWorker(win16::HWND control, int32_t lines);
// A page down or up, going on into the next or the prior row at the end of a row's document.
// The current row when bound, else 1.
KW_RTC_API int32_t RtcScrollNextPageWorker(win16::HWND control);
KW_RTC_API int32_t RtcScrollPriorPageWorker(win16::HWND control);
// -1 when not bound; else the current row after the move.
KW_RTC_API int32_t RtcScrollNextRowWorker(win16::HWND control);
KW_RTC_API int32_t RtcScrollPriorRowWorker(win16::HWND control);
// Row 0 counts as 1; -1 for a negative row or when not bound, else 1.
KW_RTC_API int16_t RtcScrollToRowWorker(win16::HWND control, int32_t row);

} // namespace kw::rtc
