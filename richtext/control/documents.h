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
// The engine's margins now; the block is left as it was without a record.
KW_RTC_API void RtcReadMargins(win16::HWND control, RtcMarginBlock* margins);
KW_RTC_API RtcMarginBlock RtcSetupMargins(const RtcPrintSetup& setup);
KW_RTC_API void RtcStoreSetupMargins(RtcPrintSetup* setup, const RtcMarginBlock& margins);

// Whether a file name's extension (up to 3 characters after its last point, any case) is "txt".
KW_RTC_API bool RtcIsTextFileName(const char* fileName);
// 0 when the engine inserted the picture, -1 otherwise.
KW_RTC_API int16_t RtcInsertPictureWorker(win16::HWND control, const char* fileName);
// -1 for an empty name or when the engine refused, else 1. While the engine saves, the name is
// the first value of the record's event arguments, for the file-exists event.
KW_RTC_API int16_t RtcSaveDocumentWorker(win16::HWND control, const char* fileName, bool rtf);

} // namespace kw::rtc
