#pragma once
// Painting the visible lines of the view into a DC, from the line at the window top down
// through a clip box, the rest below the document filled with the background.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API void PaintVisibleLines(win16::HWND hwnd, win16::HDC hdc, DocContext* doc, EditState* es,
                                  MemoryManager* heap, Selection* sel, const win16::RECT* clipBox);
// VXM_PAINTRECT: repaints the rectangle (null: the view) into the drawing DC.
KW_RTC_API void PaintViewRect(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              Selection* sel, const win16::RECT* rect);

} // namespace kw::rtc
