#pragma once
// The dialogs the frame opens on the caret paragraph and the caret style, for its shortcuts
// and its tool windows.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The font dialog on the caret style; what it confirms becomes the selection's font. 1 when
// confirmed, 0 when cancelled or the window carries no record.
KW_RTC_API int16_t RtcFontDialog(win16::HWND control);
// The Paragraph dialog on the engine window; its answer (1 confirmed, 0 cancelled).
KW_RTC_API int16_t RtcParagraphDialog(win16::HWND control);

} // namespace kw::rtc
