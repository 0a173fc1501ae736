// Pagination in steps of one line or one heading's group of lines, run in a loop in the
// foreground or one step per posted VXM_PAGINATESTEP in the background.
#include "richtext/print/pages/pagination.h"

#include <algorithm>
#include <limits>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Bundles what a single step needs and owns none of it. The page setup may be the local copy in
// PaginateView, so a Pager must not outlive that call.
struct Pager {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    const PageSetup* ps;
};

bool ReadLine(const Pager& p, uint32_t pos, LineRecord* out) {
    return ReadLineRecord(p.doc, p.heap, pos, out);
}

uint32_t NextOf(const LineRecord& line) {
    return PackPos(line.wNextBlock, line.wNextOffset);
}

int32_t HeightOf(const Pager& p, const LineRecord& line) {
    return GetLineMetrics(p.doc, p.es, p.heap, p.ps, &line).height;
}

bool IsHeading(const LineRecord& line) {
    return (line.bLineState == 1 || line.bLineState == 6) && line.bLineMark >= 1;
}

// wRelayoutPage counts the page ends passed so far. The parent is not told here: the flag makes
// ReportCount do it once at the end of the step.
void CountPage(EditState* es) {
    ++es->wRelayoutPage;
    es->bRelayoutFlags |= RF_REPORT;
}

// The soft mark on a line that is not yet a page end adds a page end to the document.
void SetSoftMark(const Pager& p, NumberedLine at) {
    LineRecord* line = LockLineRecord(p.doc, p.heap, PosBlock(at.pos), PosOffset(at.pos));
    if (!line) return;
    if (!IsPageEnd(*line)) {
        line->fLineFlags |= LF_FORCEDPAGEEND;
        ++p.es->wPageCount;
        if (p.es->dwCaretLine > at.number) ++p.es->wPage;
    }
    UnlockLineRecord(p.doc, p.heap, PosBlock(at.pos));
}

// Undoes SetSoftMark before the line is placed anew. The caller's copy is updated too, because the
// caller goes on testing its flags.
void ClearSoftMark(const Pager& p, NumberedLine at, LineRecord* copy) {
    if (!(copy->fLineFlags & LF_FORCEDPAGEEND)) return;
    LineRecord* line = LockLineRecord(p.doc, p.heap, PosBlock(at.pos), PosOffset(at.pos));
    if (!line) return;
    line->fLineFlags &= static_cast<uint16_t>(~LF_FORCEDPAGEEND);
    copy->fLineFlags = line->fLineFlags;
    // A line that also carries LF_PAGEEND remains a page end, so the counters stay. The page count
    // does not fall below 1 nor the caret's page below 0.
    if (!(line->fLineFlags & LF_PAGEEND)) {
        if (p.es->wPageCount > 1) --p.es->wPageCount;
        if (p.es->dwCaretLine > at.number && p.es->wPage) --p.es->wPage;
    }
    UnlockLineRecord(p.doc, p.heap, PosBlock(at.pos));
}

// Over-tall lines can pile up past the body; the sum is held rather than wrapped.
int32_t Used(int64_t sum) {
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// With a body of 1000, a line of 200 does not fit after 900, yet a line of 1200 counts as fitting
// anywhere, since no page could hold it. On an empty page the answer is therefore true for any
// height, and this is what lets a step get past a line after a break.
bool Fits(const EditState* es, int32_t used, int32_t h) {
    const int64_t body = es->dwPageBodyHeight;
    return int64_t{used} + h <= body || h > body;
}

// A restart begins at the start of the page that holds the line last marked, found by its number
// from the first line: positions kept across edits may name a line that has moved.
void Restart(const Pager& p) {
    EditState* es = p.es;
    LineRecord line;
    // If record 0 cannot be read, RF_PENDING stays set and the next step tries the restart again.
    if (!ReadLine(p, 0, &line)) return;
    NumberedLine cur{NextOf(line), 0}, start = cur;
    uint16_t pages = 0;
    while (cur.number < es->dwRelayoutLine && cur.pos != 0 && ReadLine(p, cur.pos, &line)) {
        cur = {NextOf(line), cur.number + 1};
        if (IsPageEnd(line)) {
            start = cur;
            ++pages;
        }
    }
    es->wRelayoutBlock = PosBlock(start.pos);
    es->wRelayoutOffset = PosOffset(start.pos);
    es->dwRelayoutLine = start.number;
    es->wRelayoutPage = pages;
    es->lPageHeightUsed = 0;
    es->bRelayoutFlags &= static_cast<uint8_t>(~RF_PENDING);
}

// Position and number must change together, since Restart trusts the number while the steps read
// by position.
void MoveTo(EditState* es, NumberedLine at) {
    es->wRelayoutBlock = PosBlock(at.pos);
    es->wRelayoutOffset = PosOffset(at.pos);
    es->dwRelayoutLine = at.number;
}

// The line before a heading ends the page unless that page is still empty.
void BreakBefore(const Pager& p, NumberedLine heading, const LineRecord& headingLine, int32_t used) {
    if (used == 0 || heading.number == 0) return;
    SetSoftMark(p, {PackPos(headingLine.wPrevBlock, headingLine.wPrevOffset), heading.number - 1});
    CountPage(p.es);
}

// Places one line and always moves past it, even when it breaks first. With a body of 1000 and 950
// used, a line of 100 marks the line before, counts a page, sets the height to 0 and ends with 100
// used.
void SimpleStep(const Pager& p, NumberedLine at, LineRecord* line) {
    EditState* es = p.es;
    const int32_t h = HeightOf(p, *line);
    if (!Fits(es, es->lPageHeightUsed, h) && at.number > 0) {
        // A page with room used holds the line before, and that line is no page end.
        SetSoftMark(p, {PackPos(line->wPrevBlock, line->wPrevOffset), at.number - 1});
        CountPage(es);
        es->lPageHeightUsed = 0;
    }
    ClearSoftMark(p, at, line);
    // Tested after the soft mark is cleared, so only a page end that belongs to the document
    // closes the page here.
    if (line->fLineFlags & LF_PAGEEND) {
        es->lPageHeightUsed = 0;
        CountPage(es);
    } else {
        es->lPageHeightUsed = Used(int64_t{es->lPageHeightUsed} + h);
    }
    MoveTo(es, {NextOf(*line), at.number + 1});
}

// The document's last line ends the pages without a step of its own, yet it takes room on the
// last page: one that does not fit there starts a page of its own.
void PlaceLastLine(const Pager& p) {
    EditState* es = p.es;
    LineRecord line;
    // Number 0 means that the last line is also the first, so there is no line before it to carry
    // a mark. Its record is the one at position 0.
    if (es->dwRelayoutLine == 0 || !ReadLine(p, 0, &line)) return;
    ClearSoftMark(p, {0, es->dwRelayoutLine}, &line);
    const int32_t h = HeightOf(p, line);
    if (Fits(es, es->lPageHeightUsed, h)) {
        es->lPageHeightUsed = Used(int64_t{es->lPageHeightUsed} + h);
        return;
    }
    SetSoftMark(p, {PackPos(line.wPrevBlock, line.wPrevOffset), es->dwRelayoutLine - 1});
    CountPage(es);
    es->lPageHeightUsed = h;
}

// End means the group ended with no break inside it, Move that a line did not fit, Hard that a
// line carries LF_PAGEEND, and Forced that the parent asked for a break before a heading further
// down.
enum class Outcome { End, Move, Hard, Forced };

// Returns false when the parent took the window away.
bool GroupStep(const Pager& p, NumberedLine heading, LineRecord* headingLine, bool forcedAtStart) {
    // Measures the lines from a heading on as one group, so that a group that does not fit can
    // move to the next page together with its heading. The loop only measures and clears old soft
    // marks; new marks, page counts and the new position are set in the switch at the end.
    EditState* es = p.es;
    if (forcedAtStart) {
        BreakBefore(p, heading, *headingLine, es->lPageHeightUsed);
        es->lPageHeightUsed = 0;
    }
    // Kept apart from the running sum: it tells whether the group opens its page and how much of
    // the sum belongs to the lines before it.
    const int32_t used0 = es->lPageHeightUsed;
    int64_t sum = used0;
    uint8_t level = headingLine->bLineMark;
    NumberedLine at = heading;
    LineRecord line = *headingLine;
    Outcome outcome = Outcome::End;
    for (;;) {
        ClearSoftMark(p, at, &line);
        const int32_t h = HeightOf(p, line);
        if (!Fits(es, Used(sum), h)) {
            outcome = Outcome::Move;
            break;
        }
        if (line.fLineFlags & LF_PAGEEND) {
            outcome = Outcome::Hard;
            break;
        }
        sum += h;
        at = {NextOf(line), at.number + 1};
        // Position 0 is the last line, which PlaceLastLine handles, so the group ends before it.
        if (at.pos == 0 || !ReadLine(p, at.pos, &line)) break;
        if (line.bLineState == 4) {
            level = line.bLineMark;
        } else if (line.bLineState == 3) {
            break;
        } else if (IsHeading(line)) {
            // The parent may close the window while it answers, so es must not be touched before
            // the check. A heading that ends the group below is reported again when its own step
            // begins.
            const LRESULT answer = ReportLineItem(p.hwnd, p.doc, es, p.heap, &line, at.number, true);
            if (!StillHasBlock(p.hwnd)) return false;
            if (answer) {
                outcome = Outcome::Forced;
                break;
            }
            // Only a deeper heading joins the group. After a heading of level 1, one of level 2
            // joins and becomes the measure; a second one of level 2 then ends the group.
            if (line.bLineMark <= level) break;
            level = line.bLineMark;
        }
    }
    switch (outcome) {
    case Outcome::End:
        es->lPageHeightUsed = Used(sum);
        MoveTo(es, at);
        break;
    case Outcome::Move:
        if (used0 == 0) {
            // The group starts its page already: what fits stays, the rest breaks line by line.
            es->lPageHeightUsed = Used(sum);
        } else {
            // The lines already measured go along to the new page. With a body of 1000, 600 used
            // and lines of 200, the sum reaches 1000 and the third line fails: the break goes
            // before the heading, 1000 - 600 = 400 is used on the new page, and the next step
            // starts at the third line. If the heading itself fails, the position stays and only
            // the break is made.
            BreakBefore(p, heading, *headingLine, used0);
            es->lPageHeightUsed = Used(sum - used0);
        }
        MoveTo(es, at);
        break;
    case Outcome::Hard:
        CountPage(es);
        es->lPageHeightUsed = 0;
        MoveTo(es, {NextOf(line), at.number + 1});
        break;
    case Outcome::Forced:
        // The heading that forced the break is placed in this same step, because the parent has
        // already answered for it; a step that started on it would ask again.
        BreakBefore(p, at, line, Used(sum));
        ClearSoftMark(p, at, &line);
        es->lPageHeightUsed = HeightOf(p, line);
        if (line.fLineFlags & LF_PAGEEND) {
            CountPage(es);
            es->lPageHeightUsed = 0;
        }
        MoveTo(es, {NextOf(line), at.number + 1});
        break;
    }
    return true;
}

void ReportCount(HWND hwnd, EditState* es, bool foreground) {
    if (es->bRelayoutFlags & RF_REPORT) {
        // Cleared before the parent is told, since the parent may close the window in its handler
        // and es would then be gone.
        es->bRelayoutFlags &= static_cast<uint8_t>(~RF_REPORT);
        NotifyParent(hwnd, VXN_PAGECOUNT, es, es->wRelayoutPage);
        if (!StillHasBlock(hwnd)) return;
    }
    // Only the foreground sends VXN_PAGINATED, and only for a count that differs from the last one
    // sent.
    if (foreground && es->wRelayoutPage != es->wReportedPageCount) {
        es->wReportedPageCount = es->wRelayoutPage;
        NotifyParent(hwnd, VXN_PAGINATED, es, es->wRelayoutPage);
    }
}

// Input waiting for the task, other than the messages that only keep the cursor alive.
bool InputWaits() {
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue. Only the one offered first is judged, so a
    // mouse move at the front lets the step run.
    if (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) return false;
    switch (msg.message) {
    case WM_SYSTIMER:
    case WM_MOUSEMOVE:
    case WM_SETCURSOR:
    case WM_NCMOUSEMOVE: return false;
    default: return true;
    }
}

void RefreshAfterStep(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint32_t before) {
    const uint32_t caret = es->dwCaretLine;
    if (before <= caret && caret < es->dwRelayoutLine) {
        uint16_t b = 0, o = 0;
        int16_t overshoot = 0, pageEnds = 0;
        int32_t lines = 0;
        const int32_t below = static_cast<int32_t>(es->rcView.bottom) - es->wCaretLineTop;
        StepLinesByHeight(doc, es, heap, static_cast<int16_t>(below > 0 ? below : 0), &b, &o, &overshoot,
                          &lines, &pageEnds, 0);
        es->dwRelayoutProgress = caret + static_cast<uint32_t>(lines > 0 ? lines : 0);
    }
    const bool finished = es->bRelayoutFlags & RF_FORCE;
    if (es->dwRelayoutProgress != 0xFFFFFFFF && (es->dwRelayoutLine >= es->dwRelayoutProgress || finished)) {
        // 0xFFFFFFFF means that no refresh is waiting. It is set even when drawing is off, so the
        // same refresh is not tried again in each later step.
        es->dwRelayoutProgress = 0xFFFFFFFF;
        if (es->wStateFlags & SF_DRAWING) {
            RefreshView(hwnd, es, 0);
            if (!StillHasBlock(hwnd)) return;
            DrawStatusNumbers(hwnd, es);
        }
    }
}

} // namespace

// Does one step of pagination and answers 1, or 0 when there is nothing to work on, the step has
// to wait or the window has gone. After each call that may reach the parent es is used only if
// StillHasBlock holds, and callers need to keep to the same rule.
int16_t PaginateView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* given,
                     uint16_t background, uint16_t report) {
    if (!LineStoreExists(doc, heap)) return 0;
    if (background) {
        // These returns post no further VXM_PAGINATESTEP, so the chain of background steps ends
        // here.
        if ((es->wMiscFlags & MF_USERBUSY) || (es->bRelayoutFlags & RF_FORCE)) return 0;
        if (InputWaits()) return 0;
        if (es->wStateFlags & SF_DRAWING) {
            char text[40];
            const int n =
                wsprintf(text, sizeof text, "Zeile: %lu", static_cast<unsigned long>(es->dwRelayoutLine));
            NotifyParentText(hwnd, es, text, static_cast<uint16_t>(n));
            if (!StillHasBlock(hwnd)) return 0;
        }
    } else if (report) {
        ShowPageStatus(hwnd, es);
    }
    PageSetup copy;
    const Pager p{hwnd, doc, es, heap, LayoutPageSetup(es, given, &copy)};
    // Taken before Restart, which can move the pagination line back to the start of its page.
    const uint32_t before = es->dwRelayoutLine;
    if (es->bRelayoutFlags & RF_PENDING) Restart(p);
    LineRecord line;
    const NumberedLine at{PackPos(es->wRelayoutBlock, es->wRelayoutOffset), es->dwRelayoutLine};
    if (at.pos != 0 && !ReadLine(p, at.pos, &line)) {
        MoveTo(es, {0, at.number}); // a line that cannot be read ends the pages
    } else if (at.pos != 0) {
        if (IsHeading(line)) {
            // A heading is put to the parent first: a nonzero answer makes GroupStep break the
            // page before it.
            const bool forced = ReportLineItem(hwnd, doc, es, heap, &line, at.number, true) != 0;
            if (!StillHasBlock(hwnd)) return 0;
            if (!GroupStep(p, at, &line, forced)) return 0;
        } else {
            SimpleStep(p, at, &line);
        }
        // Done only in the call whose step reached the end. A later call starts at position 0 and
        // skips this, so the last line is not added to the page twice.
        if (PaginationDone(es)) PlaceLastLine(p);
    }
    if (PaginationDone(es)) es->bRelayoutFlags |= RF_FORCE;
    ReportCount(hwnd, es, !background);
    if (!StillHasBlock(hwnd)) return 0;
    if (background) {
        RefreshAfterStep(hwnd, doc, es, heap, before);
        if (!StillHasBlock(hwnd)) return 0;
        // Posting one message for each step, instead of looping, returns control to the message
        // loop between steps.
        if (!(es->bRelayoutFlags & RF_FORCE)) PostMessage(hwnd, VXM_PAGINATESTEP, 0, 0);
    }
    return 1;
}

int16_t RepaginateCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                      uint16_t headerHeight, uint16_t footerHeight) {
    if (!LineStoreExists(doc, heap)) return 0;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    SetPaginationHeight(es, headerHeight, footerHeight);
    // With 0 as the last reported count, the parent hears of the pages again even if their number
    // has not changed.
    es->wReportedPageCount = 0;
    es->bRelayoutFlags |= RF_FORCE;
    MarkRelayoutFrom(es, 0, 0, 0, 0);
    BeginPaginationStatus(hwnd, es);
    if (!StillHasBlock(hwnd)) return 0;
    // Every step passes a line, or breaks a page and passes one next time: a chain that goes on
    // longer than that links back into itself.
    for (uint32_t left = 2 * LineWalkLimit(doc->hglbLineTable) + 2; left > 0; --left) {
        // RF_FORCE after a step means that the pages are complete; an answer of 0 means that going
        // on is pointless or that the window has gone, which the check below sorts out.
        if (!PaginateView(hwnd, doc, es, heap, ps, 0, 1) || (es->bRelayoutFlags & RF_FORCE)) break;
    }
    if (!StillHasBlock(hwnd)) return 0;
    EndPaginationStatus(hwnd, es);
    if (!StillHasBlock(hwnd)) return 0;
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(hwnd, es, 0);
        if (!StillHasBlock(hwnd)) return 0;
        DrawStatusNumbers(hwnd, es);
    }
    SetCursor(old);
    return 1;
}

// Must run before the first ShowPageStatus of a pass, which needs the label and, with a status
// pane, the device context in the record. Without a pane only the text is loaded, and the parent
// receives it as a notification.
void BeginPaginationStatus(HWND hwnd, EditState* es) {
    ProgressRecord* pr = &es->prPaginate;
    *pr = ProgressRecord{};
    if (es->hwndStatus && es->lpStatusPane)
        ProgressBegin(hwnd, es, pr, IDS_PAGINATE);
    else
        LoadString(EngineModule().hInstance, IDS_PAGINATE, pr->szText, sizeof pr->szText);
    LoadString(EngineModule().hInstance, IDS_PAGE, es->szPageLabel, sizeof es->szPageLabel);
    ShowPageStatus(hwnd, es);
}

void ShowPageStatus(HWND hwnd, EditState* es) {
    if (!(es->wStateFlags & SF_DRAWING)) return;
    const ProgressRecord& pr = es->prPaginate;
    if (es->hwndStatus && es->lpStatusPane) {
        const auto* pane = static_cast<const StatusPane*>(es->lpStatusPane);
        // Without a device context in the record no progress display is open, so there is nothing
        // to draw on.
        if (pane->wSuppress || !pr.hdc) return;
        char text[48];
        const int n = wsprintf(text, sizeof text, "%s%d", es->szPageLabel, es->wRelayoutPage);
        // The rectangle runs from behind the label to the pane's right edge. ETO_OPAQUE fills it,
        // so a short number leaves no digits of a longer one standing.
        RECT rc{pr.xAfterLabel, pane->y, pane->right, pane->bottom};
        ExtTextOut(pr.hdc, pr.xAfterLabel, pane->y, ETO_CLIPPED | ETO_OPAQUE, &rc, text, static_cast<UINT>(n),
                   nullptr);
        return;
    }
    char text[128];
    const int n = wsprintf(text, sizeof text, "%s%s%d", pr.szText, es->szPageLabel, es->wRelayoutPage);
    NotifyParentText(hwnd, es, text, static_cast<uint16_t>(n));
}

// Counterpart of BeginPaginationStatus. The callers check StillHasBlock both before and after it,
// since es is needed here and again afterwards.
void EndPaginationStatus(HWND hwnd, EditState* es) {
    ProgressEnd(hwnd, es, &es->prPaginate);
}

} // namespace kw::rtc
