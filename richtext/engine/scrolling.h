#pragma once
// The scroll bars of the engine window: their positions, shown or reported to the parent, the
// horizontal offset and the caret moves of the vertical bar.
#include <cstdint>

#include "richtext/store/caret_place.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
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

// Moves the window contents: directions 0 and 4 up after the caret moved down by distance pixels,
// 1 and 5 down after it moved up (4 and 5 also move the document position), 2 and 3 sideways.
// caretTop is the caret line's top before the move; rect null: rcView.
KW_RTC_API void ScrollViewBy(win16::HWND hwnd, const win16::RECT* rect, DocContext* doc, EditState* es,
                             MemoryManager* heap, int16_t caretTop, uint8_t direction, int16_t leastStep,
                             int16_t distance);
// The modes of ScrollAndRepaint.
constexpr int16_t kRepaintLine = -1;       // the line alone
constexpr int16_t kRepaintFrom = -2;       // the line and those below it to the rectangle's bottom
constexpr int16_t kRepaintInserted = -3;   // a line went in above the caret line, which fits at y
constexpr int16_t kRepaintSplit = -4;      // the caret line, split off the line above, no longer fits
constexpr int16_t kRepaintFromHooked = -5; // as kRepaintFrom
// Repaints lines after an edit, starting with the line at linePos whose top is at y and whose
// number is `number`; nothing is painted when firstBound lies right of the rectangle. rect null:
// rcView; ps null: the window's own page setup.
KW_RTC_API void ScrollAndRepaint(win16::HWND hwnd, const win16::RECT* rect, DocContext* doc, EditState* es,
                                 MemoryManager* heap, Selection* sel, const PageSetup* ps, uint32_t linePos,
                                 int32_t y, int32_t firstBound, uint32_t number, int16_t mode);
// The window y of the caret line's top: in free scrolling the view moves on its own.
KW_RTC_API int32_t CaretLineWindowY(const EditState* es);
// The caret moved to a line that does not fit below (above) the window: the window moves to show
// it, or with a selection and no Shift the selection goes and the window is repainted.
// leftHeight and reachedHeight are the heights of the line left and the line reached.
KW_RTC_API void ScrollCaretLineDown(const FitContext& w, CaretSnapshot* snapshot, int16_t leftHeight,
                                    int16_t reachedHeight, bool shift);
KW_RTC_API void ScrollCaretLineUp(const FitContext& w, CaretSnapshot* snapshot, int16_t reachedHeight,
                                  bool shift);
// Moves the view a third of the rectangle (at least leastStep) right or left; rect null: rcView.
KW_RTC_API void ScrollViewSideways(win16::HWND hwnd, const win16::RECT* rect, EditState* es, bool right,
                                   int16_t leastStep);
// WM_HSCROLL: the caret keeps its window x and takes the column under it.
KW_RTC_API void HScrollCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             Selection* sel, PageSetup* ps, uint16_t code, uint16_t position);
// WM_HSCROLL with OF_FREESCROLL: only the view moves.
KW_RTC_API void HScrollFree(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            Selection* sel, uint16_t code, uint16_t position);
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
