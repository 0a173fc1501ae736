#pragma once
// The scroll bars of the engine window: their positions, shown or reported to the parent, the
// horizontal offset and the caret moves of the vertical bar.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

KW_RTC_API void UpdateVScrollBar(win16::HWND hwnd, EditState* es);
KW_RTC_API void UpdateHScrollBar(win16::HWND hwnd, EditState* es);
// Offsets outside 0 to wHScrollRange are held to it.
KW_RTC_API void SetHScrollPos(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              PageSetup* ps, int32_t offset);
// WM_VSCROLL in the ordinary mode, where the bar moves the caret.
KW_RTC_API void VScrollCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             Selection* sel, PageSetup* ps, uint16_t code, uint16_t position);

// Moves the view a third of the rectangle (at least leastStep) right or left; rect null: rcView.
KW_RTC_API void ScrollViewSideways(win16::HWND hwnd, const win16::RECT* rect, EditState* es, bool right,
                                   int16_t leastStep);
// WM_HSCROLL: the caret keeps its window x unless `free`.
KW_RTC_API void HScrollView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            Selection* sel, PageSetup* ps, uint16_t code, uint16_t position, bool free);
// WM_VSCROLL with OF_FREESCROLL: only the view moves, the caret stays on its line.
KW_RTC_API void VScrollFree(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            uint16_t code, uint16_t position);
KW_RTC_API void SetFreeScroll(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              uint16_t flag);
// Anchors the free view's top line at the current window top; nothing without OF_FREESCROLL.
KW_RTC_API void RememberViewTop(DocContext* doc, EditState* es, MemoryManager* heap);

// The percentage box shown while the vertical thumb is dragged. One box per scroller for the
// whole process: only one drag runs at a time.
struct TrackBox {
    int16_t wBoxHeight;
    int16_t wBoxWidth;
    int16_t xBox;
    int16_t yBox;
    int16_t yBoxPrev;
};
TrackBox& CaretTrackBox();
TrackBox& FreeTrackBox();
// Puts yBox under the thumb position; sizes the box when none exists yet.
void PlaceTrackBox(win16::HWND hwnd, EditState* es, TrackBox* box, uint16_t position);
// A bitmap that cannot be made stays 0 and the box is then simply not drawn.
KW_RTC_API void CreateTrackingBox(win16::HWND hwnd, EditState* es, TrackBox* box);
KW_RTC_API void DrawPercentBox(win16::HWND hwnd, EditState* es, TrackBox* box, uint16_t percent);
KW_RTC_API void RemoveTrackingBox(win16::HWND hwnd, EditState* es, TrackBox* box);
void RepaintWholeView(win16::HWND hwnd, EditState* es);

win16::LRESULT SetFreeScrollMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                win16::LPARAM lParam);
win16::LRESULT SetHScrollPosMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                win16::LPARAM lParam);
win16::LRESULT SetVScrollNotifyMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                   win16::LPARAM lParam);
win16::LRESULT SetHScrollNotifyMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                   win16::LPARAM lParam);

} // namespace kw::rtc
