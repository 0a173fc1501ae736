/*
 * Keeps scroll bar positions in step with the edit state and turns vertical bar actions into caret
 * moves. A position goes to the window's own bar or, failing that, to a parent that asked for
 * reports. Line and page codes reuse the keyboard's caret moves, while a thumb drag maps a
 * percentage to a line and goes there directly, with repainting left until the thumb is released.
 * Because a notification can destroy the window, StillHasBlock follows such calls before the state
 * is read again. At startup the two bar updates are registered as view links.
 */
#include "richtext/engine/scrolling.h"

#include "richtext/engine/caret_move.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/keyboard.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Shows the position in the window's own bar, or tells the parent when its idea of it differs.
void ShowOrReport(HWND hwnd, EditState* es, int bar, bool own, bool report, uint16_t query, uint16_t tell,
                  uint16_t position) {
    if (own) {
        // Setting the bar only on a change avoids redrawing it for nothing.
        if (GetScrollPos(hwnd, bar) != position) SetScrollPos(hwnd, bar, position, TRUE);
    } else if (report) {
        const LRESULT answer = NotifyParent(hwnd, query, es);
        // The parent may have destroyed the window while answering the query, and es with it.
        if (!StillHasBlock(hwnd)) return;
        if (LOWORD(answer) != position) NotifyParent(hwnd, tell, es, position);
    }
}

void Shift(Int64& v, int64_t by, bool floorAtZero) {
    int64_t n = Int64Value(v) + by;
    if (floorAtZero && n < 0) n = 0;
    v = MakeInt64(n);
}

} // namespace

void UpdateVScrollBar(HWND hwnd, EditState* es) {
    // Callers may reach here after a parent destroyed the window in answer to a notification.
    if (!StillHasBlock(hwnd)) return;
    uint16_t position = 0;
    if (es->dwLineCount >= 2) {
        const uint32_t r = (es->wOptionFlags & OF_FREESCROLL) ? es->dwViewTopLine : es->dwCaretLine;
        position = static_cast<uint16_t>(r * 100u / (es->dwLineCount - 1));
    }
    ShowOrReport(hwnd, es, SB_VERT, es->wStateFlags & SF_OWNVSCROLL, es->fReportVScroll != 0,
                 VXN_QUERYVSCROLLPOS, VXN_VSCROLLPOS, position);
}

void UpdateHScrollBar(HWND hwnd, EditState* es) {
    if (!StillHasBlock(hwnd)) return;
    // Unlike the vertical position this is the scroll offset itself, on a range of wHScrollRange
    // rather than 100.
    ShowOrReport(hwnd, es, SB_HORZ, es->wStateFlags & SF_OWNHSCROLL, es->fReportHScroll != 0,
                 VXN_QUERYHSCROLLPOS, VXN_HSCROLLPOS, LOWORD(es->dwScrollX));
}

void SetHScrollPos(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                   int32_t offset) {
    if (offset < 0) offset = 0;
    if (offset > es->wHScrollRange) offset = es->wHScrollRange;
    // Stopping here when nothing changes spares a full refresh and a report to the parent.
    if (static_cast<uint32_t>(offset) == es->dwScrollX) return;
    es->dwScrollX = static_cast<uint32_t>(offset);
    if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        int32_t x = 0, layoutX = 0, alignScreen = 0, alignLayout = 0;
        // The text has moved under a caret whose x was kept, so the column is looked up again. The
        // lookup also returns the exact x of that column, which replaces the old one so that
        // column and x agree.
        es->wCaretColumn =
            LineXToColumn(doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line,
                          static_cast<int32_t>(es->dwCaretX), &x, &layoutX, &alignScreen, &alignLayout, 0);
        es->dwCaretX = static_cast<uint32_t>(x);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    RefreshView(hwnd, es, 0);
    UpdateHScrollBar(hwnd, es);
}

namespace {

uint32_t ThumbLine(const EditState* es, uint16_t position) {
    return es->dwLineCount ? position * (es->dwLineCount - 1) / 100u : 0;
}

bool ShiftForThumb(const EditState* es) {
    // Shift cannot extend a selection in a display-only window unless OF_CARETINDISPLAYONLY is
    // set. GetKeyState is negative while the key is down.
    const bool counts = !((es->wOptionFlags & OF_DISPLAYONLY) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY));
    return counts && GetKeyState(VK_SHIFT) < 0;
}

// Moves the caret to the numbered line keeping its x; false when the window went away.
bool CaretToThumbLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, uint32_t target, bool shift, bool keepTop) {
    // The caret may stand beyond the end of the text on its line. It is pulled back first, so that
    // the selection starts at a real column.
    if (shift && sel) {
        if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
            if (es->wCaretColumn > line->UsedLen) {
                es->wCaretColumn = line->UsedLen;
                es->dwCaretX = static_cast<uint32_t>(
                    LineColumnToX(doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line,
                                  es->wCaretColumn));
            }
            UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        }
        // End A is fixed only when a new selection starts; an existing one keeps its A, and only B
        // moves below.
        if (!(es->wStateFlags & SF_SELECTION)) {
            sel->wColumnA = es->wCaretColumn;
            sel->dwLineA = es->dwCaretLine;
            SetSelectionActive(es, sel, 1);
        }
    }
    uint16_t b = 0, o = 0;
    int16_t pageEnds = 0;
    Int64 delta{};
    const int32_t steps = StepLinesByCount(doc, es, heap, static_cast<int32_t>(target - es->dwCaretLine), &b,
                                           &o, &pageEnds, &delta, 0);
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
    es->dwCaretLine = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + steps);
    es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
    Shift(es->qwViewY, Int64Value(delta), false);
    // Checks that enough lines lie above to fill the space over the caret line. With a top of 60
    // and only 40 pixels of lines, the overshoot is -20 and the top becomes 40, which leaves no
    // gap over the first line.
    if (keepTop) {
        uint16_t tb = 0, to = 0;
        int16_t overshoot = 0, pe = 0;
        int32_t lines = 0;
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-es->wCaretLineTop), &tb, &to, &overshoot,
                          &lines, &pe, 0);
        if (overshoot < 0) {
            es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + overshoot);
            Shift(es->qwViewY, overshoot, false);
        }
    }
    // Adds nothing; it only lifts a negative document position to 0 after the two changes above.
    Shift(es->qwViewY, 0, true);
    if (LineRecord* line = LockLineRecord(doc, heap, b, o)) {
        const uint32_t pos = PackPos(b, o);
        int32_t x = 0, layoutX = 0, alignScreen = 0, alignLayout = 0;
        uint16_t column = LineXToColumn(doc, es, heap, ps, pos, line, static_cast<int32_t>(es->dwCaretX), &x,
                                        &layoutX, &alignScreen, &alignLayout, 0);
        es->dwCaretX = static_cast<uint32_t>(x);
        const bool last = pos == 0;
        // On the last line the caret stops before the final character: with UsedLen 12, column 12
        // becomes 11. On other lines a column past UsedLen is cut only while a selection is
        // active. Whenever the column changes, x is worked out again to match.
        const uint16_t end = last && line->UsedLen ? static_cast<uint16_t>(line->UsedLen - 1) : line->UsedLen;
        if ((last && column >= end) || ((es->wStateFlags & SF_SELECTION) && column > line->UsedLen)) {
            column = end;
            es->dwCaretX = static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, pos, line, column));
        }
        es->wCaretColumn = column;
        UpdateCaretContext(hwnd, doc, es, heap, sel, ps, line, static_cast<int16_t>(b),
                           static_cast<int16_t>(o), 0, 0);
        // The lock is given back before the early return, so both ways out leave the line
        // unlocked.
        UnlockLineRecord(doc, heap, b);
        if (!StillHasBlock(hwnd)) return false;
    }
    if (shift && sel) {
        sel->wColumnB = es->wCaretColumn;
        sel->dwLineB = es->dwCaretLine;
    } else {
        es->wStateFlags &= ~SF_OBJECTSELECTED;
        SetSelectionActive(es, sel, 0);
    }
    return true;
}

// Saves the caret's x once per scroll. Without the flag, each repeat of a held arrow would
// overwrite it with the x the caret had on the last line it crossed. VScrollCaret clears the flag
// when the scroll ends or the thumb is dropped.
void LatchGoalX(EditState* es) {
    if (es->wPaneFlags & PF_SCROLLGOALX) return;
    es->dwGoalX = static_cast<int32_t>(es->dwCaretX);
    es->wPaneFlags |= PF_SCROLLGOALX;
}

void ThumbTrack(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps,
                uint16_t position) {
    TrackBox& box = CaretTrackBox();
    PlaceTrackBox(hwnd, es, &box, position);
    uint32_t shown = es->dwCaretLine;
    // The first message of a drag only hides the caret, holds back notifications and makes the
    // box, which shows the caret's present line. Later messages move the caret to the thumb's
    // line. The space above the caret line is not corrected here; that waits for SB_THUMBPOSITION.
    if (!es->hbmTrackBox && (es->wPaneFlags & PF_TRACKPERCENT)) {
        HideCaret(hwnd);
        es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_CARET) | SF_DEFERNOTIFY);
        CreateTrackingBox(hwnd, es, &box);
    } else {
        shown = ThumbLine(es, position);
        if (shown != es->dwCaretLine &&
            !CaretToThumbLine(hwnd, doc, es, heap, sel, ps, shown, ShiftForThumb(es), false))
            return;
        DrawStatusNumbers(hwnd, es);
        if (!StillHasBlock(hwnd)) return;
    }
    if (es->dwLineCount)
        DrawPercentBox(hwnd, es, &box, static_cast<uint16_t>((shown + 1) * 100u / es->dwLineCount));
}

} // namespace

void VScrollCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, uint16_t code, uint16_t position) {
    // Taken before any move, so that the end of the function can tell whether the horizontal
    // offset changed.
    const CaretSnapshot before = TakeCaretSnapshot(es);
    if (es->wMiscFlags & MF_OBJECTFRAME) SetEngineCursor(hwnd, es, 1);
    const FitContext w{hwnd, doc, es, heap, sel, ps};
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        LatchGoalX(es);
        // One step of the bar scrolls the view by a line: the caret walks until the view moves.
        for (;;) {
            // Each step needs a fresh snapshot, as the last one describes the line the caret has
            // already left. A result other than 1 ends the walk, and so does a window destroyed on
            // the way.
            CaretSnapshot snap = TakeCaretSnapshot(es);
            const int16_t r = code == SB_LINEUP ? CaretUp(w, &snap) : CaretDown(w, &snap);
            if (r != 1 || !StillHasBlock(hwnd)) break;
        }
        return;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN:
        LatchGoalX(es);
        HandleCommandKey(w, code == SB_PAGEUP ? VK_PRIOR : VK_NEXT);
        return;
    case SB_THUMBTRACK: ThumbTrack(hwnd, doc, es, heap, sel, ps, position); return;
    case SB_ENDSCROLL:
        es->wPaneFlags &= ~PF_SCROLLGOALX;
        // Sends what was held back by SF_DEFERNOTIFY. Windows sends SB_ENDSCROLL after the thumb
        // position, so the caret is in its final place by then.
        SendDeferredNotifications(hwnd, doc, es, heap);
        return;
    case SB_THUMBPOSITION: break;
    default: return;
    }
    const bool shift = ShiftForThumb(es);
    es->wPaneFlags &= ~PF_SCROLLGOALX;
    // The box must go before the view is repainted. The caret then moves with keepTop set, and
    // only afterwards is SF_CARET, cleared by the drag, switched on again.
    RemoveTrackingBox(hwnd, es, &CaretTrackBox());
    if (!CaretToThumbLine(hwnd, doc, es, heap, sel, ps, ThumbLine(es, position), shift, true)) return;
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags | SF_CARET) & ~SF_DEFERNOTIFY);
    ScrollCaretXIntoView(es);
    RepaintWholeView(hwnd, es);
    if (!StillHasBlock(hwnd)) return;
    // The parent hears of a sideways move only if bringing the caret's x into view caused one. It
    // may close the window in reply, hence the second check.
    if (es->dwScrollX != before.dwScrollX) NotifyHScrolled(hwnd, es, before.dwScrollX);
    if (!StillHasBlock(hwnd)) return;
    UpdateHScrollBar(hwnd, es);
    UpdateVScrollBar(hwnd, es);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

LRESULT SetHScrollPosMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    EditState* es = &block->edit;
    // No page setup is passed on; a negative lParam ends up as 0.
    SetHScrollPos(hwnd, &block->doc, es, es->lpHeap, nullptr, static_cast<int32_t>(lParam));
    return 0;
}

LRESULT SetFreeScrollMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState* es = &block->edit;
    SetFreeScroll(hwnd, &block->doc, es, es->lpHeap, static_cast<uint16_t>(wParam));
    return 0;
}

LRESULT SetVScrollNotifyMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState* es = &block->edit;
    // The flag is stored first because UpdateVScrollBar reads it to decide whether to report. The
    // parent gets the range, 100, before the first position, so it can scale its bar; the range is
    // sent even when wParam is 0.
    es->fReportVScroll = static_cast<uint16_t>(wParam);
    NotifyParent(hwnd, VXN_VSCROLLRANGE, es, 100);
    if (StillHasBlock(hwnd)) UpdateVScrollBar(hwnd, es);
    return 0;
}

LRESULT SetHScrollNotifyMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState* es = &block->edit;
    es->fReportHScroll = static_cast<uint16_t>(wParam);
    // The range here is wHScrollRange at this moment, the same limit SetHScrollPos holds offsets
    // to.
    NotifyParent(hwnd, VXN_HSCROLLRANGE, es, es->wHScrollRange);
    if (StillHasBlock(hwnd)) UpdateHScrollBar(hwnd, es);
    return 0;
}

namespace {

// Adapts UpdateVScrollBar to the signature of the link; document and heap are not needed for the
// bar.
void VLink(HWND hwnd, DocContext*, EditState* es, MemoryManager*) {
    UpdateVScrollBar(hwnd, es);
}
void HLink(HWND hwnd, DocContext*, EditState* es, MemoryManager*) {
    UpdateHScrollBar(hwnd, es);
}

// Hands both adapters over as function pointers. Members of ViewLinks not set here stay zero
// because of the empty braces.
int16_t JoinView(HINSTANCE) {
    ViewLinks links{};
    links.updateVScrollBar = &VLink;
    links.updateHScrollBar = &HLink;
    SetViewLinks(links);
    return 1;
}

// Initialising this constant is what registers JoinView, as the module loads; without it the links
// would not be set from here.
const bool kLinked = AddRoomStartup(JoinView, nullptr);

} // namespace

} // namespace kw::rtc
