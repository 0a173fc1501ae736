#pragma once
// Showing and hiding the header and footer panes of a body engine, placing them, and the
// notifications of its child engines and its tools pane.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr win16::UINT kToolsPaneGetSplit = 0x0401;

KW_RTC_API int16_t ShowHeaderFooterPanes(win16::HWND body, EngineBlock* b, int16_t fShow);
KW_RTC_API void LayoutPanes(win16::HWND body, EditState* es, int cx, int cy);
KW_RTC_API win16::LRESULT PaneNotify(win16::HWND body, EditState* es, uint16_t id, uint16_t code,
                                     win16::HWND child);
KW_RTC_API win16::LRESULT ForwardPaneNotification(win16::HWND body, EditState* es, uint16_t code);

KW_RTC_API win16::LRESULT OnShowHeaderFooter(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
