/*
 * Turns scroll requests into WM_VSCROLL messages for the engine window and, for a bound control,
 * carries paging over from one data row's document to the next. The page and row workers share the
 * record's currentRow and caretLimitHit. A message sent to the engine can end the control, so
 * after such calls the record is looked up again and compared with the pointer in hand before it
 * is used.
 */
#include "richtext/control/scrolling.h"

#include "richtext/control/binding.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The position that goes with the code is 0, so SB_THUMBPOSITION sent through here means the top
// of the document.
LRESULT Scroll(const RtcControlRecord* rec, WPARAM code) {
    return SendMessage(rec->engineWindow, WM_VSCROLL, code, 0);
}

// Turned off around moves of several steps, so that the positions in between are not painted.
void Redraw(const RtcControlRecord* rec, bool on) {
    SendMessage(rec->engineWindow, WM_SETREDRAW, on ? 1 : 0, 0);
}

int32_t CaretLine(const RtcControlRecord* rec) {
    const auto* caret = reinterpret_cast<const TextPos*>(SendMessage(rec->engineWindow, VXM_GETCARETPOS, 0, 0));
    return caret ? static_cast<int32_t>(caret->dwLine) : 0;
}

// From the top of the current row's document: the row moves by `delta` and is shown.
int32_t StepRow(HWND control, RtcControlRecord* rec, int32_t delta) {
    if (!RtcIsBound(rec)) return -1;
    Scroll(rec, SB_THUMBPOSITION);
    if (RtcGetControlRecord(control) != rec) return -1;
    const int32_t before = rec->currentRow;
    rec->currentRow += delta;
    RtcSyncRow(control, 1);
    if (RtcGetControlRecord(control) != rec) return -1;
    // The row is compared after the sync, not before it: the event goes out only if the row still
    // differs from the old one once RtcSyncRow has run.
    if (rec->currentRow != before) RtcRowEvent(control, rec, rec->currentRow);
    return RtcGetControlRecord(control) == rec ? rec->currentRow : -1;
}

int32_t PageResult(const RtcControlRecord* rec) {
    return RtcIsBound(rec) ? rec->currentRow : 1;
}

} // namespace

// A null record counts as not bound, so callers may pass the looked-up record untested.
bool RtcIsBound(const RtcControlRecord* rec) {
    return rec && (rec->gridformMode || (rec->sharedData && rec->gridformWindow));
}

int16_t RtcScrollWorker(HWND control, int32_t lines) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    const WPARAM code = lines > 0 ? SB_LINEDOWN : SB_LINEUP;
    // For -3 lines the code is SB_LINEUP and n runs from 3 down to 1. Zero lines send nothing and
    // still answer 1.
    for (int32_t n = lines > 0 ? lines : -lines; n > 0 && RtcGetControlRecord(control) == rec; --n) Scroll(rec, code);
    return 1;
}

int32_t RtcScrollNextPageWorker(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    SendMessage(rec->engineWindow, VXM_PAGINATE, 0, 0);
    Redraw(rec, false);
    Scroll(rec, SB_PAGEDOWN);
    if (RtcGetControlRecord(control) != rec) return -1;
    // The flag says that the page-down ran into the end of the document. A bound control then
    // moves on to the next row; for an unbound one StepRow does nothing, and the flag is cleared
    // in both cases.
    if (rec->caretLimitHit) {
        StepRow(control, rec, 1);
        if (RtcGetControlRecord(control) != rec) return -1;
        rec->caretLimitHit = 0;
    }
    Redraw(rec, true);
    return PageResult(rec);
}

int32_t RtcScrollPriorPageWorker(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    SendMessage(rec->engineWindow, VXM_PAGINATE, 0, 0);
    // An ordinary page-up serves unless a bound control stands at the very top of a row after the
    // first; only then is the prior row's document brought in.
    if (GetScrollPos(rec->engineWindow, SB_VERT) != 0 || !RtcIsBound(rec) || rec->currentRow <= 1) {
        Scroll(rec, SB_PAGEUP);
        return RtcGetControlRecord(control) == rec ? PageResult(rec) : -1;
    }
    Redraw(rec, false);
    StepRow(control, rec, -1);
    if (RtcGetControlRecord(control) != rec) return -1;
    // To the prior row's last page. A page-down on the last line reports no caret limit, so the
    // paging also ends when a page-down moves neither the caret line nor the view.
    int32_t line = CaretLine(rec), top = GetScrollPos(rec->engineWindow, SB_VERT);
    while (!rec->caretLimitHit) {
        Scroll(rec, SB_PAGEDOWN);
        if (RtcGetControlRecord(control) != rec) return -1;
        const int32_t nowLine = CaretLine(rec), nowTop = GetScrollPos(rec->engineWindow, SB_VERT);
        if (nowLine == line && nowTop == top) break;
        line = nowLine;
        top = nowTop;
    }
    // Cleared because RtcScrollNextPageWorker reads a flag left set as the end of the document and
    // would step to another row.
    rec->caretLimitHit = 0;
    Scroll(rec, SB_PAGEUP);
    if (RtcGetControlRecord(control) != rec) return -1;
    Redraw(rec, true);
    return PageResult(rec);
}

int32_t RtcScrollNextRowWorker(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    return rec ? StepRow(control, rec, 1) : -1;
}

int32_t RtcScrollPriorRowWorker(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    return rec ? StepRow(control, rec, -1) : -1;
}

int16_t RtcScrollToRowWorker(HWND control, int32_t row) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!RtcIsBound(rec) || row < 0) return -1;
    if (row == 0) row = 1;
    Scroll(rec, SB_THUMBPOSITION);
    if (RtcGetControlRecord(control) != rec) return -1;
    // The row is set directly, and the row event is raised even when it equals the old row, unlike
    // in StepRow.
    rec->currentRow = row;
    RtcSyncRow(control, 1);
    if (RtcGetControlRecord(control) != rec) return -1;
    RtcRowEvent(control, rec, rec->currentRow);
    return 1;
}

} // namespace kw::rtc
