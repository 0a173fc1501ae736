#pragma once
// Selection, position and text: the workers behind the script functions, the edit-control
// messages and the private messages. Lines and columns are 1-based here, 0-based in the engine.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Makes a part active: 0 body, 1 header, 2 footer; any other value sends nothing.
KW_RTC_API void RtcSendFrameMessage(win16::HWND control, int32_t band);

KW_RTC_API int32_t RtcSelectTextWorker(win16::HWND control, int32_t line1, int32_t column1, int32_t line2,
                                       int32_t column2);
KW_RTC_API int32_t RtcSelectAllWorker(win16::HWND control);
KW_RTC_API int32_t RtcSelectLineWorker(win16::HWND control);
KW_RTC_API int32_t RtcSelectWordWorker(win16::HWND control);
KW_RTC_API int32_t RtcSelectedColumn(win16::HWND control);
KW_RTC_API int32_t RtcSelectedLength(win16::HWND control);
KW_RTC_API int32_t RtcSelectedLine(win16::HWND control);
KW_RTC_API int32_t RtcSelectedPage(win16::HWND control);
KW_RTC_API int32_t RtcSelectedStart(win16::HWND control);
KW_RTC_API int32_t RtcLineCountWorker(win16::HWND control);
KW_RTC_API int32_t RtcLineLengthWorker(win16::HWND control);
KW_RTC_API int32_t RtcPageCountWorker(win16::HWND control);
KW_RTC_API int32_t RtcReplaceTextWorker(win16::HWND control, const char* text);
KW_RTC_API int32_t RtcCurrentPageWorker(win16::HWND control);
// The active part: 0, 1, 2, or -1 for any other answer.
KW_RTC_API int32_t RtcActivePane(win16::HWND control);

// Positions for rtcPosition: count 2 fills line1/column1, count 4 all four.
struct RtcPositions {
    int32_t line1 = 0, column1 = 0, line2 = 0, column2 = 0;
};
KW_RTC_API void RtcPositionWorker(win16::HWND control, int count, RtcPositions* out);

// Result texts of the caller's pool: null when it cannot be allocated.
KW_RTC_API char* RtcSelectedTextWorker(win16::HWND control, VmPool* pool, VmGroup* group);
KW_RTC_API char* RtcTextLineWorker(win16::HWND control, VmPool* pool, VmGroup* group);

} // namespace kw::rtc
