#pragma once
// The drawing origin of a view and the drawing DC that carries it.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Puts the viewport origin of the drawing DC at (x, y) and fits the visible width and height
// to what is left of the client area.
KW_RTC_API void SetViewOrigin(win16::HWND hwnd, EditState* es, int16_t fRedraw, int16_t x, int16_t y);

// VXM_SETVIEWORIGIN and VXM_SETPAINTDC, as rows of the message table.
win16::LRESULT SetViewOriginMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                win16::LPARAM lParam);
win16::LRESULT SetPaintDCMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                             win16::LPARAM lParam);

} // namespace kw::rtc
