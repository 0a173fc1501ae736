#pragma once
// How the engine touches the screen: refreshing and invalidating the view, switching drawing off
// and on, the caret, the class cursor, point conversions and the marker bar.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API int16_t RefreshView(win16::HWND hwnd, EditState* es, int16_t fErase);
KW_RTC_API int16_t InvalidateDocRect(win16::HWND hwnd, EditState* es, const win16::RECT* rect,
                                     int16_t fErase);
KW_RTC_API void SetRedraw(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, int16_t fOn);
KW_RTC_API int16_t EnableDrawing(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 win16::WPARAM wParam, win16::LPARAM lParam);
KW_RTC_API void PlaceCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
// The sizing frame around the object at the caret, in place of the caret, when it has one and
// none is shown yet.
KW_RTC_API void ShowObjectFrame(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API void UpdateClassCursor(win16::HWND hwnd, EditState* es, int16_t x, int16_t y);
KW_RTC_API win16::HCURSOR SetTextCursor(win16::HWND hwnd, EditState* es, win16::HCURSOR cursor);
KW_RTC_API void PointToLogical(win16::HWND hwnd, EditState* es, win16::POINT* pt);
KW_RTC_API int16_t PointInView(win16::HWND hwnd, EditState* es, int16_t x, int16_t y);
KW_RTC_API uint32_t MessagePosToLogical(win16::HWND hwnd, EditState* es);
// The sizes of the shared tab-mark and line-break-mark bitmaps, kept in the EditState.
KW_RTC_API void GetMarkBitmapSize(uint16_t, EditState* es);
KW_RTC_API void GetMarkBitmapSize2(uint16_t, EditState* es);
KW_RTC_API int16_t SetMarkerBar(win16::HWND hwnd, EditState* es, const int16_t* bar);

} // namespace kw::rtc
