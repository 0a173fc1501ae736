/*
 * Turns left-button messages into a caret place and a selection, or hands them to the frame code
 * while an object frame is shown. A press commits open edits, takes focus and capture, and sets
 * the anchor; the first mouse move after it enters a loop that reads mouse messages itself until
 * the drag ends. Both paths go through CaretToPoint, which finds the line by stepping heights from
 * the caret line, and CaretToLineX, which finds the column. OF_BUTTONDOWN ties press, drag and
 * release together. After calls that can reach other code, StillHasBlock is asked before the state
 * is used again.
 */
#include "richtext/engine/mouse.h"

#include "richtext/engine/caret_move.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/mouse_frames.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// OF_DISPLAYONLY alone turns the mouse off for the text; with OF_CARETINDISPLAYONLY set as well,
// clicks and drags work as usual.
bool DisplayOnlyWithoutCaret(const EditState* es) {
    return (es->wOptionFlags & OF_DISPLAYONLY) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY);
}

POINT Logical(HWND hwnd, EditState* es, POINT pt) {
    PointToLogical(hwnd, es, &pt);
    return pt;
}

// The halves are read as signed because a captured mouse reports points left of or above the
// window: a low word of 0xFFFB has to become -5, not 65531, or the edge tests in CaretToPoint
// would see a point far to the right.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// A line that cannot be locked counts as height 0.
uint16_t HeightAt(DocContext* doc, MemoryManager* heap, uint16_t b, uint16_t o) {
    const LineRecord* line = LockLineRecord(doc, heap, b, o);
    if (!line) return 0;
    const uint16_t h = LineHeight(*line);
    UnlockLineRecord(doc, heap, b);
    return h;
}

bool SelectionEmpty(const Selection* sel) {
    return sel->wColumnA == sel->wColumnB && sel->dwLineA == sel->dwLineB;
}

// The last column the caret may take on a line: the document's last line keeps its final byte.
uint16_t UsableEnd(uint32_t pos, const LineRecord* line) {
    return pos == 0 && line->UsedLen ? static_cast<uint16_t>(line->UsedLen - 1) : line->UsedLen;
}

// The caller must make sure that column is below UsedLen, since the byte is read without a check.
// A field counts as hit at any x, the other codes only at x above 0; CaretToPoint raises negative
// x to 0, so a point left of the window never hits one of those.
bool HitsObject(MemoryManager* heap, const LineRecord* line, uint16_t column, int32_t x) {
    const auto* text = static_cast<const uint8_t*>(LockBlock(heap, line->mhText));
    if (!text) return false;
    const uint8_t code = text[column];
    UnlockBlock(heap, line->mhText);
    return code == TC_FIELD || (x > 0 && (code == TC_PICTURE || code == TC_LINE || code == TC_OBJECT));
}

// The caret to the column at window x on its line; a drag (and the last line) keeps it within the text.
void CaretToLineX(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, bool drag, int32_t x) {
    const uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    LineRecord* line = LockLineRecord(doc, heap, b, o);
    if (!line) return;
    const uint32_t pos = PackPos(b, o);
    int32_t outX = 0, layoutX = 0, alignScreen = 0, alignLayout = 0;
    uint16_t column =
        LineXToColumn(doc, es, heap, ps, pos, line, x, &outX, &layoutX, &alignScreen, &alignLayout, 0);
    // This x belongs to the column as found; it is worked out again below if the column gets cut
    // back.
    es->dwCaretX = static_cast<uint32_t>(outX);
    const uint16_t end = UsableEnd(pos, line);
    // A click on a field or an object selects it; a drag does so only while nothing is selected.
    const bool onObject = column < line->UsedLen && HitsObject(heap, line, column, x);
    // In a drag the two ends are still equal on the first pass over an object, so it can be
    // selected; once the second end has moved away, later passes treat objects as plain text.
    const bool selectObject = onObject && (!drag || !(es->wStateFlags & SF_SELECTION) || SelectionEmpty(sel));
    // A plain click may leave the caret beyond the text, except on the last line. With UsedLen 20
    // and a found column of 26, a click keeps 26 and a drag gets 20; on the last line both get 19.
    if ((drag || pos == 0) && column > end) {
        column = end;
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, pos, line, column));
    }
    es->wCaretColumn = column;
    // The line record is passed on here, so the lock is held until this call returns.
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, line, 0, 0, selectObject ? 1 : 0, 0);
    UnlockLineRecord(doc, heap, b);
}

// Only the B end follows the caret. The A end is the anchor and stays where the press or the first
// Shift+click put it.
void SecondEndToCaret(EditState* es, Selection* sel) {
    sel->wColumnB = es->wCaretColumn;
    sel->dwLineB = es->dwCaretLine;
}

// A drag held left or right of the window moves the view a step that way while there is text
// beyond the edge.
void DragPastEdge(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, bool right) {
    const int32_t width = es->rcView.right;
    if (!right && (es->wCaretColumn == 0 || es->dwScrollX == 0)) return;
    // The caret first goes to the window's edge and takes the selection's end along, so the
    // selection grows even when no scrolling follows.
    CaretToLineX(hwnd, doc, es, heap, sel, ps, true, right ? width : 0);
    SecondEndToCaret(es, sel);
    if (right) {
        const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
        if (!line) return;
        const uint16_t end = UsableEnd(PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        // With the caret at the end of its text there is nothing further right to bring into view.
        if (es->wCaretColumn >= end) return;
    }
    const uint32_t old = es->dwScrollX;
    const auto cx = static_cast<int32_t>(es->dwCaretX);
    // The least step is how far the caret lies outside the window: with a width of 400 and a caret
    // at 430 it is 30. A caret inside the window gives a negative number, which is passed as 0.
    const int32_t least = right ? cx - width : -cx;
    ScrollViewBy(hwnd, nullptr, doc, es, heap, es->wCaretLineTop, right ? 2 : 3,
                 static_cast<int16_t>(least > 0 ? least : 0), 0);
    if (!StillHasBlock(hwnd)) return;
    // The caret's x is relative to the view, so it moves against the scroll: a caret at 430 stands
    // at 380 after dwScrollX grew by 50. The copy in cx is used so that the result does not depend
    // on what the scroll call left in dwCaretX.
    es->dwCaretX = static_cast<uint32_t>(cx - static_cast<int32_t>(es->dwScrollX - old));
    UpdateHScrollBar(hwnd, es);
}

// The caret to the character under the point. While dragging, a point below or above the window
// brings one more line into view per call.
void CaretToPoint(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, bool drag, POINT pt) {
    const int32_t height = es->rcView.bottom;
    if (drag && (es->wStateFlags & SF_DRAWING) && (pt.x < 0 || pt.x > es->rcView.right)) {
        DragPastEdge(hwnd, doc, es, heap, sel, ps, pt.x > 0);
        if (!StillHasBlock(hwnd)) return;
    }
    int32_t x = pt.x, y = pt.y;
    // The sideways step has been made by now, so x is held to the window and the column search
    // works on text that can be seen.
    if (x < 0) x = 0;
    if (x > es->rcView.right) x = es->rcView.right;
    uint16_t b = 0, o = 0;
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    bool scrolled = false;
    const int32_t top = es->wCaretLineTop;
    if ((y > height || y < 0) && !drag) {
        // A click outside the text rows keeps the caret's line.
    } else if (y > height || y < 0) {
        const bool down = y > height;
        // No line lies above the first one, so only the column follows the pointer.
        if (!down && es->dwCaretLine == 0) {
            CaretToLineX(hwnd, doc, es, heap, sel, ps, drag, x);
            return;
        }
        // The line that holds the first row outside the window comes into view.
        const int32_t want = down ? height - top + 1 : -(top + 1);
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(want), &b, &o, &overshoot, &lines, &pageEnds,
                          1);
        const int32_t h = HeightAt(doc, heap, b, o);
        const int32_t sum = (want < 0 ? -want : want) + overshoot;
        int32_t reachedTop = down ? top + sum - h : top - sum;
        int32_t moved = down ? reachedTop + h - height : -reachedTop;
        if (moved < 0) moved = 0;
        if (moved && lines && (down || moved == h) && h <= height && (es->wStateFlags & SF_DRAWING)) {
            // The window's pixels move and only the line brought in is painted.
            es->wCaretLineBlock = b;
            es->wCaretLineOffset = o;
            es->dwCaretLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + lines);
            es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
            lines = 0;
            es->wCaretLineTop = static_cast<int16_t>(down ? reachedTop - h : 0);
            // The origin loses what the caret line's top gains, so this step leaves their sum
            // unchanged; the end of the function does the same for the other paths.
            Int64AddLong(&es->qwViewOrigin, -(es->wCaretLineTop - top), &es->qwViewOrigin);
            ScrollViewBy(hwnd, nullptr, doc, es, heap, es->wCaretLineTop, down ? 4 : 5, 0,
                         static_cast<int16_t>(h));
            if (!StillHasBlock(hwnd)) return;
            CaretToLineX(hwnd, doc, es, heap, sel, ps, drag, x);
            return;
        }
        if (moved) {
            // Going down, the new line ends flush with the window: a top of 296 less 12 is 284,
            // and 284 plus 16 is 300. Going up, it starts at row 0.
            reachedTop = down ? reachedTop - moved : 0;
            es->qwViewY = MakeInt64(Int64Value(es->qwViewY) + (down ? moved : -moved));
            if (Int64Value(es->qwViewY) < 0) es->qwViewY = MakeInt64(0);
            scrolled = true;
        }
        es->wCaretLineTop = static_cast<int16_t>(reachedTop);
    } else if (y >= es->wCaretLineTop) {
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(y - es->wCaretLineTop), &b, &o, &overshoot,
                          &lines, &pageEnds, drag ? 1 : 0);
        if (lines) {
            const int32_t h = HeightAt(doc, heap, b, o);
            es->wCaretLineTop = static_cast<int16_t>(y + overshoot - h);
        }
    } else {
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(y - es->wCaretLineTop), &b, &o, &overshoot,
                          &lines, &pageEnds, drag ? 1 : 0);
        if (lines) {
            int32_t top = es->wCaretLineTop - (es->wCaretLineTop - y + overshoot);
            if (top < 0) top = 0;
            es->wCaretLineTop = static_cast<int16_t>(top);
        }
    }
    if (lines) {
        es->wCaretLineBlock = b;
        es->wCaretLineOffset = o;
        // The count is negative for steps upwards, so the sum is made in 64 bits before it goes
        // back to the unsigned line number.
        es->dwCaretLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + lines);
        es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
    }
    CaretToLineX(hwnd, doc, es, heap, sel, ps, drag, x);
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - (es->wCaretLineTop - top));
    if (scrolled && (es->wStateFlags & SF_DRAWING)) RefreshView(hwnd, es, 0);
}

// The caret to the point, the second end after it, and only the band between the two places
// inverted while the view stood still.
void ExtendToPoint(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                   PageSetup* ps, POINT pt, const CaretSnapshot& snapshot) {
    const int64_t viewY = Int64Value(es->qwViewY);
    CaretToPoint(hwnd, doc, es, heap, sel, ps, true, pt);
    SecondEndToCaret(es, sel);
    const bool scrolled = Int64Value(es->qwViewY) != viewY || es->dwScrollX != snapshot.dwScrollX;
    InvertMovedBand(FitContext{hwnd, doc, es, heap, sel, ps}, &snapshot, scrolled ? 0 : 5);
}

// The snapshot is taken as the argument is evaluated, before the caret moves, and so holds the old
// place.
void ExtendToPoint(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                   PageSetup* ps, POINT pt) {
    ExtendToPoint(hwnd, doc, es, heap, sel, ps, pt, TakeCaretSnapshot(es));
}

// Where a drag pass starts from: no band reaches past the caret line's text, and an empty
// selection whose caret stands beyond the text starts at its end.
CaretSnapshot DragPassStart(DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps) {
    CaretSnapshot snapshot = TakeCaretSnapshot(es);
    const uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    LineRecord* line = LockLineRecord(doc, heap, b, o);
    if (!line) return snapshot;
    const uint32_t pos = PackPos(b, o);
    const int32_t textEndX = LineColumnToX(doc, es, heap, ps, pos, line, line->UsedLen);
    if (snapshot.lX > textEndX) snapshot.lX = textEndX;
    const uint16_t end = UsableEnd(pos, line);
    if (SelectionEmpty(sel) && es->wCaretColumn > end) {
        // After a click beyond the text the anchor lies there too, so caret, both ends and
        // snapshot are moved together: column 26 on a line of 20 bytes becomes 20 in all four.
        es->wCaretColumn = sel->wColumnA = sel->wColumnB = end;
        snapshot.wColumn = end;
    }
    UnlockLineRecord(doc, heap, b);
    return snapshot;
}

} // namespace

void LeftButtonDown(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                    PageSetup* ps, POINT pt) {
    // A second press while the first still counts as held is ignored, so the anchor of a running
    // drag is not lost.
    if (es->hwndPreview || DisplayOnlyWithoutCaret(es) || (es->wOptionFlags & OF_BUTTONDOWN)) return;
    pt = Logical(hwnd, es, pt);
    const FitContext w{hwnd, doc, es, heap, sel, ps};
    if (!CommitOpenEdits(w) || !StillHasBlock(hwnd)) return;
    SetFocus(hwnd);
    if (!StillHasBlock(hwnd)) return;
    SetCapture(hwnd);
    // The flag is set before the frame code runs because FrameMouseMove and FrameButtonUp act on a
    // drag only while it is set.
    es->wOptionFlags = static_cast<uint16_t>((es->wOptionFlags & ~OF_DBLCLICK) | OF_BUTTONDOWN);
    if ((es->wMiscFlags & MF_OBJECTFRAME) && FrameButtonDown(hwnd, doc, es, heap, ps, pt)) return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (shift) {
        if (const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
            const uint16_t end = UsableEnd(PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line);
            if (es->wCaretColumn > end) es->wCaretColumn = end;
            UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        }
        // An existing selection keeps its A end and only the B end goes to the click. Without one,
        // the caret's old place becomes the anchor, which is why the column was cut back to the
        // text first.
        if (!(es->wStateFlags & SF_SELECTION)) {
            sel->wColumnA = sel->wColumnB = es->wCaretColumn;
            sel->dwLineA = sel->dwLineB = es->dwCaretLine;
            SetSelectionActive(es, sel, 1);
        }
        ExtendToPoint(hwnd, doc, es, heap, sel, ps, pt);
    } else {
        if (es->wStateFlags & SF_SELECTION) {
            es->wStateFlags &= ~SF_OBJECTSELECTED;
            SetSelectionActive(es, sel, 0);
            RefreshView(hwnd, es, 0);
        }
        CaretToPoint(hwnd, doc, es, heap, sel, ps, false, pt);
        // Both ends meet at the new caret, which makes this click the anchor for a drag that may
        // follow.
        sel->wColumnA = sel->wColumnB = es->wCaretColumn;
        sel->dwLineA = sel->dwLineB = es->dwCaretLine;
    }
    if (!StillHasBlock(hwnd)) return;
    ScrollCaretXIntoView(es);
    if (es->wCaretObject != RK_OBJECT || (es->wOptionFlags & OF_NOEDITS)) {
        PlaceCaret(hwnd, doc, es, heap);
        if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
    } else {
        // The object keeps the caret where it was; it is framed and offered the click.
        if (!(es->wOptionFlags & OF_DISPLAYONLY)) ShowObjectFrame(hwnd, doc, es, heap);
        UpdateWindow(hwnd);
        ObjectInputHook(w, ' ');
    }
    DrawStatusNumbers(hwnd, es);
    if (StillHasBlock(hwnd)) UpdateVScrollBar(hwnd, es);
}

void TrackMouseSelection(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, WPARAM keys, POINT pt) {
    if (DisplayOnlyWithoutCaret(es)) return;
    if (es->wMiscFlags & MF_OBJECTFRAME) {
        FrameMouseMove(hwnd, doc, es, heap, ps, Logical(hwnd, es, pt));
        return;
    }
    // OF_DBLCLICK keeps small movements during a double click from starting a selection. The live
    // button state is tested too, since the flag alone could outlast a release that was missed.
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & (OF_NOEDITS | OF_DBLCLICK)) ||
        !(es->wOptionFlags & OF_BUTTONDOWN) || !PrimaryButtonDown())
        return;
    pt = Logical(hwnd, es, pt);
    es->wStateFlags |= SF_DEFERNOTIFY;
    WPARAM lastKeys = keys;
    LPARAM lastPoint = MAKELONG(pt.x, pt.y);
    for (;;) {
        SetSelectionActive(es, sel, 1);
        const uint32_t oldLine = es->dwCaretLine;
        const CaretSnapshot start = DragPassStart(doc, es, heap, sel, ps);
        UpdateClassCursor(hwnd, es, static_cast<int16_t>(pt.x), static_cast<int16_t>(pt.y));
        // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor just chosen for
        // the class is put up by hand on each pass.
        SetCursor(static_cast<HCURSOR>(GetClassWord(hwnd, GCW_HCURSOR)));
        ExtendToPoint(hwnd, doc, es, heap, sel, ps, pt, start);
        PlaceCaret(hwnd, doc, es, heap);
        DrawStatusNumbers(hwnd, es);
        if (!StillHasBlock(hwnd)) return;
        if (es->dwCaretLine != oldLine) UpdateVScrollBar(hwnd, es);
        if (!StillHasBlock(hwnd)) return;
        // A release that never reaches the queue, or a capture taken elsewhere, ends the drag too.
        if (GetCapture() != hwnd || !PrimaryButtonDown()) break;
        MSG msg{};
        // An empty queue starts another pass with the same point, so a pointer held still outside
        // the window keeps the view scrolling. Other mouse messages in this range are taken out
        // and dropped.
        if (!PeekMessage(&msg, hwnd, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) continue;
        lastKeys = msg.wParam;
        lastPoint = msg.lParam;
        if (msg.message == WM_LBUTTONUP) break;
        if (msg.message == WM_MOUSEMOVE) {
            pt = Logical(hwnd, es, PointOf(msg.lParam));
            NotifyParent(hwnd, VXN_MOUSEMOVE, es, msg.wParam, static_cast<uint32_t>(msg.lParam));
            if (!StillHasBlock(hwnd)) return;
        }
    }
    // The loop has removed the release from the queue, so LeftButtonUp does not run for it; the
    // rest of this function does the closing work instead. A drag that came back to its anchor
    // leaves no selection.
    if ((es->wStateFlags & SF_SELECTION) && SelectionEmpty(sel)) SetSelectionActive(es, sel, 0);
    NotifyParent(hwnd, VXN_LBUTTONUP, es, lastKeys, static_cast<uint32_t>(lastPoint));
    if (!StillHasBlock(hwnd)) return;
    // The loop may have ended because another window took the capture, which must then be left
    // alone.
    if (GetCapture() == hwnd) ReleaseCapture();
    es->wOptionFlags &= ~OF_BUTTONDOWN;
    SendDeferredNotifications(hwnd, doc, es, heap);
}

void LeftButtonUp(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel) {
    // This comes first because it commits a resize only while OF_BUTTONDOWN is still set.
    FrameButtonUp(hwnd, doc, es, heap, sel, nullptr);
    if (!StillHasBlock(hwnd)) return;
    es->wOptionFlags &= ~(OF_BUTTONDOWN | OF_DBLCLICK);
    if (GetCapture() == hwnd) ReleaseCapture();
    if ((es->wStateFlags & SF_SELECTION) && SelectionEmpty(sel)) SetSelectionActive(es, sel, 0);
    es->wOptionFlags |= OF_PENDINGPOSITION;
    SendDeferredNotifications(hwnd, doc, es, heap);
}

void LeftDoubleClick(HWND hwnd, EditState* es, POINT pt) {
    es->wOptionFlags |= OF_DBLCLICK;
    pt = Logical(hwnd, es, pt);
    if (!(es->wStateFlags & SF_FIELDEDITOR) && !(es->wOptionFlags & OF_NOEDITS)) {
        // The order decides: a picture is tested before the codes from 10 up, and RK_OBJECT is
        // left to send nothing. A plain double click is reported only for a point that is not
        // negative.
        if (es->wCaretObject == RK_PICTURE)
            NotifyParent(hwnd, VXN_KEY89, es);
        else if (es->wCaretObject >= 10)
            NotifyParent(hwnd, VXN_FIELDACTIVATE, es);
        else if (es->wCaretObject != RK_OBJECT && pt.x >= 0 && pt.y >= 0)
            NotifyParent(hwnd, VXN_DOUBLECLICK, es);
        if (!StillHasBlock(hwnd)) return;
    }
    // This runs even when the notifications were skipped, so no drag can go on after a double
    // click.
    if (es->wOptionFlags & OF_BUTTONDOWN) {
        if (GetCapture() == hwnd) ReleaseCapture();
        es->wOptionFlags &= ~OF_BUTTONDOWN;
    }
}

} // namespace kw::rtc
