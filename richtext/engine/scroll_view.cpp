/*
 * Moves the window's contents when the caret goes to a line beyond the top or bottom edge.
 * ScrollCaretLineDown and ScrollCaretLineUp either drop a selection and refresh the view, or call
 * ScrollViewBy and then extend the shown selection. ScrollViewBy first settles the new numbers
 * (caret line top, view origin, document position and, in free scrolling, the top line), then
 * shifts the pixels and last notifies the parent. That notification may end the window, so callers
 * ask StillHasBlock before going on.
 */
#include <algorithm>

#include "richtext/engine/caret_move.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The line an upward walk ended on, the signed number of lines walked, and how far the walk missed
// its distance: above 0 it went past, below 0 the document began too soon.
struct Walked {
    uint16_t block = 0, offset = 0;
    int16_t overshoot = 0;
    int32_t lines = 0;
};

Walked WalkUp(DocContext* doc, EditState* es, MemoryManager* heap, int16_t pixels) {
    Walked w;
    int16_t pageEnds = 0;
    StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-pixels), &w.block, &w.offset, &w.overshoot,
                      &w.lines, &pageEnds, 0);
    return w;
}

void ReanchorTop(DocContext* doc, EditState* es, MemoryManager* heap) {
    const Walked w = WalkUp(doc, es, heap, es->wCaretLineTop);
    es->wViewTopBlock = w.block;
    es->wViewTopOffset = w.offset;
    es->dwViewTopLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + w.lines);
    if (w.overshoot > 0) es->wViewTopY = w.overshoot;
}

void AddTo(Int64& v, int64_t by) {
    v = MakeInt64(Int64Value(v) + by);
}

} // namespace

void ScrollViewBy(HWND hwnd, const RECT* rect, DocContext* doc, EditState* es, MemoryManager* heap, int16_t B,
                  uint8_t direction, int16_t leastStep, int16_t D) {
    if (!(es->wStateFlags & SF_DRAWING)) return;
    if (direction == 2 || direction == 3) {
        ScrollViewSideways(hwnd, rect, es, direction == 2, leastStep);
        return;
    }
    if (direction != 0 && direction != 1 && direction != 4 && direction != 5) return;
    const RECT r = rect ? *rect : ViewRect(es);
    const int16_t H = es->rcView.bottom, T = es->wCaretLineTop;
    int16_t L = 0;
    // If the line cannot be locked, L stays 0 and the sums below treat the caret line as having no
    // height.
    if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        L = static_cast<int16_t>(LineHeight(*line));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    const bool free = (es->wOptionFlags & OF_FREESCROLL) != 0;
    int32_t p = 0;
    int16_t top = T;
    // The caret line would now start at T + D, so p is mostly the amount by which its bottom
    // passes H. With H 200, T 180, D 20 and L 30 the bottom would be 230: the contents move up 30
    // and the caret line's top becomes 170.
    if (direction == 0 || direction == 4) {
        if (H < D) {
            if (H < L) {
                p = D;
            } else {
                p = L + T + D - H;
                top = static_cast<int16_t>(H - L);
            }
        } else if (D < L) {
            // A caret line taller than the window cannot fit, so its top is put at the window's
            // top.
            if (H < L) {
                p = D + T;
                top = 0;
            } else {
                p = B + D + L - r.bottom;
                top = static_cast<int16_t>(H - L);
            }
        } else if (L + T + D < H) {
            // The line fits even without a scroll, so the contents move by its own height: with H
            // 200, T 100, D 20 and L 20, p is 20 and the top stays 100.
            p = L;
            top = static_cast<int16_t>(T + D - L);
        } else {
            p = T + L + D - H;
            top = static_cast<int16_t>(std::max(H - L, 0));
        }
        es->wCaretLineTop = top;
        if (free) ReanchorTop(doc, es, heap);
        if (direction == 4) AddTo(es->qwViewY, p);
        // ScrollDC takes a negative distance for upwards.
        p = -p;
    } else {
        p = L;
        if (H < L) {
            p = L - T;
            es->wCaretLineTop = 0;
            es->wViewTopY = 0;
            es->wViewTopBlock = es->wCaretLineBlock;
            es->wViewTopOffset = es->wCaretLineOffset;
        } else {
            // In free scrolling the top line may be partly cut off; moving down by just the hidden
            // part, wViewTopY, brings it fully into view.
            if (free && es->wViewTopY > 0) {
                p = es->wViewTopY;
                es->wCaretLineTop = 0;
                es->wViewTopY = 0;
            } else if (free) {
                ReanchorTop(doc, es, heap);
            }
            if (direction == 5) {
                // An overshoot below 0 means there are too few lines above to fill the space. The
                // caret line is then placed at the window's top and the document position restarts
                // at 0, so no gap opens above the first line.
                if (WalkUp(doc, es, heap, static_cast<int16_t>(es->wCaretLineTop + p)).overshoot < 0) {
                    p -= es->wCaretLineTop;
                    es->wCaretLineTop = 0;
                    es->wViewTopY = 0;
                    es->qwViewY = MakeInt64(0);
                } else {
                    AddTo(es->qwViewY, -p);
                }
            }
        }
    }
    // T still holds the old top, so the origin takes the opposite of whatever change the branches
    // above made.
    AddTo(es->qwViewOrigin, -(es->wCaretLineTop - T));
    HideCaret(hwnd);
    const int16_t dy = static_cast<int16_t>(p);
    // Starts as the whole rectangle, so when ScrollDC is skipped all of it is invalidated and
    // drawn anew.
    RECT uncovered = r;
    if ((direction == 0 || direction == 1) && es->hbmBackground) {
        // A background picture does not move with the text.
    } else {
        DrawingDC dc(hwnd, es);
        ScrollDC(dc, 0, dy, &r, &r, 0, &uncovered);
    }
    NotifyParent(hwnd, VXN_REGIONSCROLLED, es, static_cast<uint16_t>(r.top), static_cast<uint16_t>(r.bottom),
                 static_cast<uint16_t>(dy));
    if (!StillHasBlock(hwnd)) return;
    if (es->wMiscFlags & MF_OBJECTFRAME) OffsetRect(&es->rcObjectFrame, 0, dy);
    InvalidateDocRect(hwnd, es, &uncovered, 0);
    if (es->wStateFlags & SF_FIELDEDITOR) FieldEditorMoveBy(es, 0, dy);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

} // namespace kw::rtc

namespace kw::rtc {

namespace {

// Keeps the sum of origin and caret line top constant: moving the top from 40 to 10 adds 30 to the
// origin.
void MoveCaretTop(EditState* es, int32_t top) {
    Int64AddLong(&es->qwViewOrigin, -(top - es->wCaretLineTop), &es->qwViewOrigin);
    es->wCaretLineTop = static_cast<int16_t>(top);
}

void DropSelection(const FitContext& w) {
    w.es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(w.es, w.sel, 0);
    RefreshView(w.hwnd, w.es, 0);
    NoOpHook3(0, 0, 0);
}

// Only end B follows the caret; end A stays where the selection began.
void CaretIsSecondEnd(const FitContext& w) {
    w.sel->wColumnB = w.es->wCaretColumn;
    w.sel->dwLineB = w.es->dwCaretLine;
}

} // namespace

void ScrollCaretLineDown(const FitContext& w, CaretSnapshot* snapshot, int16_t E, int16_t G, bool shift) {
    EditState* es = w.es;
    if (!shift && (es->wStateFlags & SF_SELECTION)) {
        // Both cases set the reached line by its bottom edge. If it is the taller one, its bottom
        // meets the window's bottom; otherwise it keeps the bottom of the line left, so top 180
        // with heights 20 and 15 gives 185.
        const int32_t top = E < G ? es->rcView.bottom - G : es->wCaretLineTop + E - G;
        MoveCaretTop(es, std::max<int32_t>(top, 0));
        DropSelection(w);
        return;
    }
    ScrollViewBy(w.hwnd, nullptr, w.doc, es, w.heap, es->wCaretLineTop, 4, 0, E);
    // The band is shown by repainting, so it follows the move rather than preceding it.
    if (shift && StillHasBlock(w.hwnd)) {
        CaretIsSecondEnd(w);
        // After the move the line left lies directly above the caret line, E pixels higher.
        snapshot->wLineTop = static_cast<int16_t>(es->wCaretLineTop - E);
        InvertMovedBand(w, snapshot, 0);
    }
}

void ScrollCaretLineUp(const FitContext& w, CaretSnapshot* snapshot, int16_t G, bool shift) {
    EditState* es = w.es;
    if (!shift && (es->wStateFlags & SF_SELECTION)) {
        if (es->dwCaretLine == 0) MoveCaretTop(es, 0);
        DropSelection(w);
        return;
    }
    ScrollViewBy(w.hwnd, nullptr, w.doc, es, w.heap, es->wCaretLineTop, 5, 0, 0);
    if (shift && StillHasBlock(w.hwnd)) {
        CaretIsSecondEnd(w);
        // The contents moved down to make room for the reached line, so the old line's top moves
        // down by G as well.
        snapshot->wLineTop = static_cast<int16_t>(snapshot->wLineTop + G);
        InvertMovedBand(w, snapshot, 1);
    }
}

} // namespace kw::rtc
