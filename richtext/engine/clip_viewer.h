#pragma once
// Drawing the clipboard contents for a clipboard viewer: a hidden child engine holds a copy of
// what the last copy put on the clipboard and paints into the viewer's DC.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// 0 when the child exists already, else 1 once it is made (0 too when it cannot be).
KW_RTC_API int16_t CreateClipViewEngine(win16::HWND hwnd, EditState* es, const win16::RECT& rect);
KW_RTC_API void DestroyClipViewEngine(EditState* es);
// WM_SIZECLIPBOARD with the global handle of the viewer's client RECT.
KW_RTC_API void SizeClipViewEngine(win16::HWND hwnd, EditState* es, win16::HGLOBAL rect);
// WM_PAINTCLIPBOARD with the global handle of the viewer's PAINTSTRUCT.
KW_RTC_API void PaintClipViewEngine(win16::HWND hwnd, EditState* es, win16::HGLOBAL paint);
// WM_HSCROLLCLIPBOARD and WM_VSCROLLCLIPBOARD: the child scrolls in the viewer's DC.
KW_RTC_API void ScrollClipViewEngine(EditState* es, win16::UINT msg, win16::LPARAM lParam);
// The child's notifications: its scroll state goes to the viewer's scroll bars.
KW_RTC_API win16::LRESULT ClipViewNotify(EditState* es, uint16_t code, win16::HWND child);

} // namespace kw::rtc
