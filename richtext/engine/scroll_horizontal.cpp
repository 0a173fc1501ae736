/*
 * Horizontal scrolling changes one offset, dwScrollX, and brings the screen into line with it.
 * HScrollStep applies the scroll code and reports whether to go on, and HScrollFinish then updates
 * the view and the bar. HScrollCaret does more between the two: it moves the caret to the column
 * now found at its old place in the window. Line steps shift pixels through ScrollViewSideways,
 * whereas page steps and a released thumb redraw the view.
 */
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

// Steps by a third of the rectangle's width, or by leastStep if that is larger: 600 wide gives
// 200. Without SF_DRAWING neither the offset nor the screen changes.
void ScrollViewSideways(HWND hwnd, const RECT* rect, EditState* es, bool right, int16_t leastStep) {
    if (!(es->wStateFlags & SF_DRAWING)) return;
    const RECT r = rect ? *rect : ViewRect(es);
    int16_t p = static_cast<int16_t>((r.right - r.left) / 3);
    if (p < leastStep) p = leastStep;
    if (right) {
        es->dwScrollX += static_cast<uint32_t>(p);
    } else if (static_cast<int16_t>(LOWORD(es->dwScrollX)) < p) {
        // A step to the left is cut to what remains, so an offset of 120 moves 120 and ends at 0.
        p = static_cast<int16_t>(LOWORD(es->dwScrollX));
        es->dwScrollX = 0;
    } else {
        es->dwScrollX -= static_cast<uint32_t>(p);
    }
    // The contents move against the offset: scrolling right shifts the pixels left.
    const int16_t dx = right ? static_cast<int16_t>(-p) : p;
    HideCaret(hwnd);
    RECT uncovered{};
    {
        DrawingDC dc(hwnd, es);
        ScrollDC(dc, dx, 0, &r, &r, 0, &uncovered);
    }
    // The object frame is kept in window coordinates, so it has to move with the pixels.
    if (es->wMiscFlags & MF_OBJECTFRAME) OffsetRect(&es->rcObjectFrame, dx, 0);
    InvalidateDocRect(hwnd, es, &uncovered, 0);
    NotifyParent(hwnd, VXN_HSCROLLED, es, static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.right),
                 static_cast<uint16_t>(dx));
    if (!StillHasBlock(hwnd)) return;
    if (es->wStateFlags & SF_FIELDEDITOR) FieldEditorMoveBy(es, dx, 0);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

namespace {

// The offset's step for the code, from o; false when nothing more is to be done.
bool HScrollStep(HWND hwnd, EditState* es, Selection* sel, uint16_t code, uint16_t position, uint32_t o) {
    const uint16_t range = es->wHScrollRange;
    const uint16_t width = static_cast<uint16_t>(es->rcView.right);
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        // The window's own bar is asked even when the position is reported.
        const int at = GetScrollPos(hwnd, SB_HORZ);
        // At either end the step is refused before the selection or the caret is touched.
        if (code == SB_LINEUP ? at <= 0 : at >= range) return false;
        if (es->wStateFlags & SF_SELECTION) {
            // The selection is dropped and the view redrawn before the pixels move, so no
            // highlight is carried along.
            SetSelectionActive(es, sel, 0);
            RefreshView(hwnd, es, 0);
        }
        HideCaret(hwnd);
        ScrollViewSideways(hwnd, nullptr, es, code == SB_LINEDOWN, 0);
        break;
    }
    case SB_PAGEUP:
        // Stops at 0: with a width of 600, an offset of 1000 becomes 400 and one of 500 becomes 0.
        es->dwScrollX = static_cast<int16_t>(LOWORD(o)) > static_cast<int16_t>(width) ? o - width : 0;
        break;
    case SB_PAGEDOWN:
        // Stops at the range: with 2000 and a width of 600, an offset of 1500 becomes 2000.
        es->dwScrollX = static_cast<uint16_t>(LOWORD(o) + width) < range ? o + width : range;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: es->dwScrollX = position < range ? position : range; break;
    default: return false;
    }
    if (!StillHasBlock(hwnd)) return false;
    // Page and thumb codes have set the offset directly, so the parent is told here, with the old
    // offset. Line steps were already reported by ScrollViewSideways.
    if (code >= SB_PAGEUP) {
        SetSelectionActive(es, sel, 0);
        NotifyHScrolled(hwnd, es, o);
        if (!StillHasBlock(hwnd)) return false;
    }
    return true;
}

void HScrollFinish(HWND hwnd, EditState* es, uint16_t code) {
    // The pixels have already moved for a line step. This ShowCaret pairs with the HideCaret in
    // HScrollStep; ScrollViewSideways balances its own.
    if (code <= SB_LINEDOWN) {
        UpdateHScrollBar(hwnd, es);
        if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
    } else if (code == SB_THUMBTRACK) {
        // The text is drawn again when the thumb is let go.
        DrawStatusNumbers(hwnd, es);
    } else {
        RefreshView(hwnd, es, 0);
        UpdateHScrollBar(hwnd, es);
    }
}

} // namespace

void HScrollCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, uint16_t code, uint16_t position) {
    const uint32_t o = es->dwScrollX;
    if (!HScrollStep(hwnd, es, sel, code, position, o)) return;
    // The caret follows only when the offset really changed, editing is allowed and no field
    // editor is open.
    if (es->dwScrollX != o && !(es->wOptionFlags & OF_NOEDITS) && !(es->wStateFlags & SF_FIELDEDITOR)) {
        const bool track = code == SB_THUMBTRACK;
        const uint16_t b = es->wCaretLineBlock, off = es->wCaretLineOffset;
        if (LineRecord* line = LockLineRecord(doc, heap, b, off)) {
            const uint32_t pos = PackPos(b, off);
            int32_t x = 0, layoutX = 0, alignScreen = 0, alignLayout = 0;
            uint16_t column = LineXToColumn(doc, es, heap, ps, pos, line, static_cast<int32_t>(es->dwCaretX),
                                            &x, &layoutX, &alignScreen, &alignLayout, 0);
            // During tracking the caret's x is kept, so every further thumb move looks for a
            // column from the same place. Otherwise it snaps to the column found.
            if (!track) es->dwCaretX = static_cast<uint32_t>(x);
            // On the last line, address 0/0, the caret must stay before the final character: with
            // UsedLen 12, column 12 becomes 11 and its x is worked out again.
            if (pos == 0 && line->UsedLen && column >= line->UsedLen) {
                column = static_cast<uint16_t>(line->UsedLen - 1);
                if (!track)
                    es->dwCaretX = static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, pos, line, column));
            }
            es->wCaretColumn = column;
            UpdateCaretContext(hwnd, doc, es, heap, sel, ps, line, static_cast<int16_t>(b),
                               static_cast<int16_t>(off), 1, 0);
            UnlockLineRecord(doc, heap, b);
            // Updating the caret context may have cost the window its block, which HScrollFinish
            // would go on to use.
            if (!StillHasBlock(hwnd)) return;
        }
    }
    HScrollFinish(hwnd, es, code);
}

void HScrollFree(HWND hwnd, DocContext*, EditState* es, MemoryManager*, Selection* sel, uint16_t code,
                 uint16_t position) {
    // The offset is passed by value, so HScrollStep still has the old one to report after changing
    // the field.
    if (HScrollStep(hwnd, es, sel, code, position, es->dwScrollX)) HScrollFinish(hwnd, es, code);
}

} // namespace kw::rtc
