#pragma once
// The control's property sheets as the window procedure and the popup menu open them, and what
// the sheets add to the library's exports and resources (made by the sheets' room).
#include <cstddef>
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/kernel/modules.h"
#include "win16/win16.h"

namespace kw::rtc {

// Each answers 1 when the sheet was applied, else 0.
KW_RTC_API int16_t RtcShowControlSheet(win16::HWND control);
KW_RTC_API int16_t RtcShowComputeSheet(win16::HWND control, int16_t field);
KW_RTC_API int16_t RtcShowInputFieldSheet(win16::HWND control, int16_t field);
KW_RTC_API int16_t RtcShowSelectedTextSheet(win16::HWND control);
KW_RTC_API int16_t RtcShowBitmapSheet(win16::HWND control);
// The sheet of what is at the caret: a computed or plain input field, a selection, a picture,
// else the control's own.
KW_RTC_API int16_t RtcShowSelectionSheet(win16::HWND control);

const KwExport* RtcSheetExports(size_t* count);
const win16::ext::ResourceRecord* RtcSheetResources(size_t* count);
const win16::ext::StringResource* RtcSheetStrings(size_t* count);

} // namespace kw::rtc
