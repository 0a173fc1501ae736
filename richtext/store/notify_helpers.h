#pragma once
// Services around the caret that several engine parts share: the report of the caret
// paragraph's ruler, the flush of held-back notifications, keeping the caret horizontally in
// view, and two empty notification points.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// VXN_RULERCHANGED with the global handle of a copy of the line's paragraph ruler (BuildRulerBlock),
// valid during the notification.
KW_RTC_API void NotifyRulerChanged(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   const LineRecord* line);
// NotifyRulerChanged for the caret line.
KW_RTC_API void NotifyCaretRulerChanged(win16::HWND hwnd, DocContext* doc, EditState* es,
                                        MemoryManager* heap);
// Sends the notifications held back while SF_DEFERNOTIFY was set, in their fixed order.
KW_RTC_API void SendDeferredNotifications(win16::HWND hwnd, DocContext* doc, EditState* es,
                                          MemoryManager* heap);
// VXN_HSCROLLED after the horizontal offset moved from oldScrollX: the client width and the
// old minus the new offset.
KW_RTC_API void NotifyHScrolled(win16::HWND hwnd, EditState* es, uint32_t oldScrollX);
// 1 when the caret was in view, 0 when dwScrollX was changed to bring it there.
KW_RTC_API int16_t ScrollCaretXIntoView(EditState* es);

KW_RTC_API void NoOpHook3(uint16_t, uint16_t, uint16_t);
KW_RTC_API void NoOpHook11(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                           uint16_t, uint16_t, uint16_t);

} // namespace kw::rtc
