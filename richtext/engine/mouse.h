#pragma once
// The left button in the text: a click places the caret, Shift+click and a drag select, a double
// click reports what it hit.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

KW_RTC_API void LeftButtonDown(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               Selection* sel, PageSetup* ps, win16::POINT pt);
KW_RTC_API void LeftButtonUp(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             Selection* sel);
KW_RTC_API void LeftDoubleClick(win16::HWND hwnd, EditState* es, win16::POINT pt);
// The drag loop: runs inside WM_MOUSEMOVE until the button is released or the capture is lost.
KW_RTC_API void TrackMouseSelection(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    Selection* sel, PageSetup* ps, win16::WPARAM keys, win16::POINT pt);

} // namespace kw::rtc
