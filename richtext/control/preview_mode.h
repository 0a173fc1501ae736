#pragma once
// Print preview and the header/footer panes of the control. While the preview is open the tool
// windows are hidden and the engine shows the print margins; the screen margins wait in the
// record's previewSave.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// 1 opens, 0 closes; any other mode, or one that would not change the state, does nothing.
// Answers 1 (-1 without a record).
KW_RTC_API int16_t RtcSetPreview(win16::HWND control, int16_t mode);
KW_RTC_API int16_t RtcIsPreviewWorker(win16::HWND control);
// Shows (non-zero) or hides the header and footer; showing them ends a preview. Answers 1.
KW_RTC_API int16_t RtcShowHeadFootWorker(win16::HWND control, int16_t show);

} // namespace kw::rtc
