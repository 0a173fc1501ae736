#pragma once
// Documents into the control: a file loaded or inserted, RTF text pasted into a part.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr int16_t kFormatText = 1;
constexpr int16_t kFormatRtf = 3;

// 1, or -1 (no record, caret in an input field, unknown format, the engine refused).
KW_RTC_API int16_t RtcInsertDocument(win16::HWND control, const char* fileName, int16_t replace,
                                     int16_t format);

// Pastes RTF text into a part: 0 body, 1 header, 2 footer. 0 for another part; -1 when the
// engine refused; else the characters the paste added. The body is active afterwards.
KW_RTC_API int32_t RtcPasteRtfWorker(win16::HWND control, const char* text, int16_t part);

// The selection as RTF: the size of the engine's block, its NUL counted (0 without a selection).
KW_RTC_API int32_t RtcSelectionRtfSize(win16::HWND control);
// Copies at most capacity - 1 bytes of the selection's RTF into `into` and terminates it; a
// capacity of RtcSelectionRtfSize takes the whole text. Answers the bytes copied.
KW_RTC_API int32_t RtcCopySelectionRtf(win16::HWND control, char* into, uint32_t capacity);

// Four margins in the control's unit: left, right, top, bottom.
struct RtcMarginBlock {
    int32_t left, right, top, bottom;
};
KW_RTC_API void RtcApplyMargins(win16::HWND control, const RtcMarginBlock& margins);

} // namespace kw::rtc
