/*
 * Repaints lines of the edit window after an edit and shifts pixels already on screen where that
 * saves drawing. ScrollAndRepaint hides the caret, picks a route by mode and shows the caret
 * again. The plain modes walk the line chain downwards, while the two modes for a new line combine
 * painting with a scroll. LinePainter draws through one device context and works on copies of line
 * records; its scope ends before the parent is notified or ScrollViewBy runs. The parent's answer
 * can destroy the window, so StillHasBlock must be asked before the edit state is used again.
 */
#include <algorithm>

#include "richtext/engine/scrolling.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Window coordinates are worked out in 32 bits or more but stored in 16. A plain cast would turn
// 40000 into -25536 and throw the band to the wrong side; here it stops at 32767.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// Paints one line at a time into bands of the rectangle, through one DC.
class LinePainter {
public:
    LinePainter(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                const PageSetup* ps, const RECT& r)
        : hwnd_(hwnd), doc_(doc), es_(es), heap_(heap), sel_(sel), r_(r), dc_(hwnd, es) {
        // Either way the painter holds its own page setup, so PaintLine is handed &ps_ with no
        // null case.
        if (ps)
            ps_ = *ps;
        else
            ReadPageSetup(es->wPageSetupIndex, &ps_, EngineModule().lpPageSetupTable);
        // Without a DC no brush is fetched and operator bool gives false, so callers test the
        // painter before they paint.
        if (dc_.get()) GetBackgroundBrush(hwnd, dc_, es, &brush_, &background_);
    }
    explicit operator bool() const { return dc_.get() != 0; }

    // A copy of the line; false when it cannot be read.
    bool Read(uint32_t pos, LineRecord* out) {
        // Copying the record lets callers keep it after the cursor has gone. RepaintSplit relies
        // on this: it paints from its copy after the parent has been notified.
        LineCursor lines(heap_, doc_->hglbLineTable);
        const LineRecord* found = lines.At(PosBlock(pos), PosOffset(pos));
        if (!found) return false;
        *out = *found;
        return true;
    }
    // Paints the line with its top at y, in the band from bandTop (at least the rectangle's top)
    // to its bottom (at most the rectangle's bottom).
    void Paint(uint32_t pos, const LineRecord& line, int32_t y, uint32_t number, int32_t bandTop,
               int32_t left) {
        const int32_t top = std::max<int32_t>(bandTop, r_.top);
        const int32_t bottom = std::min<int32_t>(y + LineHeight(line), r_.bottom);
        if (top >= bottom) return;
        const RECT band{Clamp16(left), Clamp16(top), r_.right, Clamp16(bottom)};
        PaintLine(hwnd_, dc_, &band, doc_, es_, heap_, sel_, &ps_, pos, &line, y, number, brush_,
                  background_);
    }
    void Fill(int32_t from) {
        if (from >= r_.bottom) return;
        const RECT rest{r_.left, Clamp16(std::max<int32_t>(from, r_.top)), r_.right, r_.bottom};
        FillBackground(dc_, &rest, es_, brush_);
    }
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    DocContext* doc_;
    EditState* es_;
    MemoryManager* heap_;
    Selection* sel_;
    RECT r_;
    PageSetup ps_{};
    DrawingDC dc_;
    HBRUSH brush_ = 0;
    COLORREF background_ = 0;
};

// Follows the next links from pos and adds the height of each shown line to y. A hidden line takes
// no room but still counts in number.
void RepaintDownwards(LinePainter& painter, EditState* es, const RECT& r, uint32_t pos, int32_t y,
                      int32_t firstBound, uint32_t number, int16_t mode) {
    if (firstBound > r.right) return;
    // The guard allows at most dwLineCount + 1 rounds, so links that form a ring cannot keep the
    // loop running.
    for (uint32_t guard = 0; guard <= es->dwLineCount && y <= r.bottom; ++guard) {
        LineRecord line{};
        if (!painter.Read(pos, &line)) return;
        const bool shown = LineShown(es, &line);
        if (shown) painter.Paint(pos, line, y, number, y, r.left);
        if (mode == kRepaintFromHooked) NoOpHook11(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Position 0 is the last line, so its next link is not followed. The space under it is
        // cleared from its bottom edge, or from y itself when the line is hidden; kRepaintLine
        // leaves that space alone.
        if (pos == 0) {
            if (mode != kRepaintLine) painter.Fill(shown ? y + LineHeight(line) : y);
            return;
        }
        if (mode == kRepaintLine) return;
        if (shown) y += LineHeight(line);
        pos = PackPos(line.wNextBlock, line.wNextOffset);
        ++number;
    }
}

// The lines above the caret line, which now lies at y and keeps its place; everything from y
// down then moves down by the caret line's height.
void RepaintInserted(HWND hwnd, const RECT& r, DocContext* doc, EditState* es, MemoryManager* heap,
                     Selection* sel, const PageSetup* ps, int32_t y) {
    {
        LinePainter painter(hwnd, doc, es, heap, sel, ps, r);
        if (!painter) return;
        LineRecord caret{};
        // The first line of the document has nothing above it, and with y at 0 or less nothing
        // above would be visible.
        if (y > 0 && es->dwCaretLine > 0 &&
            painter.Read(PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &caret)) {
            const uint32_t prevPos = PackPos(caret.wPrevBlock, caret.wPrevOffset);
            LineRecord prev{};
            if (painter.Read(prevPos, &prev)) {
                // With y 40 and heights 20 and 15, the previous line is painted at 20 and the one
                // before it at 5. The second is needed only when y > h, since otherwise the first
                // already reaches the window's top.
                const int32_t h = LineHeight(prev);
                painter.Paint(prevPos, prev, y - h, es->dwCaretLine - 1, std::max<int32_t>(0, y - h), r.left);
                LineRecord before{};
                const uint32_t beforePos = PackPos(prev.wPrevBlock, prev.wPrevOffset);
                if (y > h && es->dwCaretLine > 1 && painter.Read(beforePos, &before)) {
                    const int32_t top = y - h - LineHeight(before);
                    painter.Paint(beforePos, before, top, es->dwCaretLine - 2, top, r.left);
                }
            }
        }
    }
    RECT below = r;
    // The moving strip starts at y, so the lines just painted above it stay where they are.
    below.top = Clamp16(std::max<int32_t>(y, r.top));
    if (below.top >= below.bottom) return;
    // The painter's block has closed by now, as ScrollViewBy opens a DC of its own. Its hiding and
    // showing of the caret nests inside the pair in ScrollAndRepaint.
    ScrollViewBy(hwnd, &below, doc, es, heap, Clamp16(y), 1, 0, 0);
}

// The caret line A was split off its head P at y and does not fit below it: the window moves
// up so that A's bottom meets the window's bottom (or by A's height when P still fits).
void RepaintSplit(HWND hwnd, const RECT& r, DocContext* doc, EditState* es, MemoryManager* heap,
                  Selection* sel, const PageSetup* ps, uint32_t pos, int32_t y, uint32_t number) {
    const int32_t left = std::max<int32_t>(r.left, 0);
    LineRecord line{}, head{};
    int32_t a = 0, h = 0;
    RECT uncovered = r;
    int32_t t = 0;
    {
        LinePainter painter(hwnd, doc, es, heap, sel, ps, r);
        if (!painter || !painter.Read(pos, &line)) return;
        const uint32_t headPos = PackPos(line.wPrevBlock, line.wPrevOffset);
        const bool hasHead = number > 0 && painter.Read(headPos, &head);
        a = LineHeight(line);
        h = hasHead ? LineHeight(head) : 0;
        // The head is painted before the scroll, so ScrollDC carries its new pixels up with the
        // rest.
        if (hasHead) painter.Paint(headPos, head, y, number - 1, y, left);
        // Take a window bottom H of 200 and both heights 20. With T 170 the head ends at 190 and
        // fits, so t is 20. With T 190 it would end at 210, so t is 190 + 20 + 20 - 200 = 30; if y
        // is also 190, the caret line then lies at 180 and ends exactly at 200.
        const int32_t T = es->wCaretLineTop, H = es->rcView.bottom;
        t = a;
        if (T + h > H) t = T + h + a - H;
        ScrollDC(painter.dc(), 0, Clamp16(-t), &r, &r, 0, &uncovered);
    }
    NotifyParent(hwnd, VXN_REGIONSCROLLED, es, static_cast<uint16_t>(r.top),
                 static_cast<uint16_t>(Clamp16(y)), static_cast<uint16_t>(Clamp16(-t)));
    if (!StillHasBlock(hwnd)) return;
    // The caret line goes where the move put it, whichever of the two lines is taller.
    const int32_t top = y + h - t;
    // The origin changes by the opposite of the change in wCaretLineTop, so this must be worked
    // out before the old top is overwritten.
    Int64AddLong(&es->qwViewOrigin, -(top - es->wCaretLineTop), &es->qwViewOrigin);
    es->wCaretLineTop = Clamp16(top);
    Int64AddLong(&es->qwViewY, t, &es->qwViewY);
    InvalidateDocRect(hwnd, es, &uncovered, 0);
    LinePainter painter(hwnd, doc, es, heap, sel, ps, r);
    if (!painter) return;
    painter.Paint(pos, line, top, number, top, left);
    const int32_t bottom = top + a;
    // With a background bitmap the following line is painted too if it starts inside the view.
    // Position 0 has no following line.
    if (es->hbmBackground && bottom < es->rcView.bottom && pos != 0) {
        const uint32_t nextPos = PackPos(line.wNextBlock, line.wNextOffset);
        LineRecord next{};
        if (painter.Read(nextPos, &next)) painter.Paint(nextPos, next, bottom, number + 1, bottom, left);
    }
    NoOpHook11(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

} // namespace

// A view origin of 120 gives y -120, a caret line above the window. Callers must therefore accept
// values outside the view.
int32_t CaretLineWindowY(const EditState* es) {
    if (es->wOptionFlags & OF_FREESCROLL) return static_cast<int32_t>(-Int64Value(es->qwViewOrigin));
    return es->wCaretLineTop;
}

void ScrollAndRepaint(HWND hwnd, const RECT* rect, DocContext* doc, EditState* es, MemoryManager* heap,
                      Selection* sel, const PageSetup* ps, uint32_t linePos, int32_t y, int32_t firstBound,
                      uint32_t number, int16_t mode) {
    if (!hwnd || !(es->wStateFlags & SF_DRAWING)) return;
    const RECT r = rect ? *rect : ViewRect(es);
    // HideCaret calls add up, so each needs its ShowCaret. The helpers may return early, but they
    // all come back through the end of this function; with MF_OBJECTFRAME the caret stays hidden.
    HideCaret(hwnd);
    switch (mode) {
    case kRepaintLine:
    case kRepaintFrom:
    case kRepaintFromHooked: {
        LinePainter painter(hwnd, doc, es, heap, sel, ps, r);
        if (painter) RepaintDownwards(painter, es, r, linePos, y, firstBound, number, mode);
        break;
    }
    case kRepaintInserted: RepaintInserted(hwnd, r, doc, es, heap, sel, ps, y); break;
    case kRepaintSplit: RepaintSplit(hwnd, r, doc, es, heap, sel, ps, linePos, y, number); break;
    default: break;
    }
    if (StillHasBlock(hwnd) && !(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

} // namespace kw::rtc
