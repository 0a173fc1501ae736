// VXM_SETALIGNMENT on the caret paragraph, or on the paragraphs a selection spans.
#include "richtext/engine/selection_messages.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/notify_helpers.h"

namespace kw::rtc {

using namespace win16;

namespace {

// A hard end counts only without the soft flag; a line carrying both does not close its paragraph.
bool EndsParagraph(const LineRecord& line) {
    return (line.fLineFlags & LF_HARDEND) && !(line.fLineFlags & LF_SOFTEND);
}

// align must lie within LF_ALIGNMASK, or the OR would set unrelated line flags.
void SetAlign(const FitContext& w, uint32_t pos, uint16_t align) {
    if (LineRecord* line = LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos))) {
        line->fLineFlags = static_cast<uint16_t>((line->fLineFlags & ~LF_ALIGNMASK) | align);
        UnlockLineRecord(w.doc, w.heap, PosBlock(pos));
    }
}

// Returns a copy, so no lock is held while the walk goes on. A line that cannot be locked reads as
// all zero, with its links at position 0.
LineRecord Read(const FitContext& w, uint32_t pos) {
    LineRecord copy{};
    if (LineRecord* line = LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos))) {
        copy = *line;
        UnlockLineRecord(w.doc, w.heap, PosBlock(pos));
    }
    return copy;
}

} // namespace

LRESULT OnSetAlignment(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    const FitContext w = WorkerOf(hwnd, b);
    EditState* es = w.es;
    const auto align = static_cast<uint16_t>(wParam & LF_ALIGNMASK);
    uint32_t first = CaretLinePos(es);
    uint32_t lines = 0;
    // A selection within one line is treated like a bare caret.
    if ((es->wStateFlags & SF_SELECTION) && w.sel->dwLineA != w.sel->dwLineB) {
        const uint32_t upper = w.sel->dwLineA < w.sel->dwLineB ? w.sel->dwLineA : w.sel->dwLineB;
        const uint32_t lower = w.sel->dwLineA < w.sel->dwLineB ? w.sel->dwLineB : w.sel->dwLineA;
        if (upper < es->dwCaretLine) {
            uint16_t tb = 0, to = 0;
            int16_t pageEnds = 0;
            Int64 delta{};
            StepLinesByCount(w.doc, es, w.heap, -static_cast<int32_t>(es->dwCaretLine - upper), &tb, &to,
                             &pageEnds, &delta, 1);
            first = PackPos(tb, to);
        }
        lines = lower - upper;
    }
    // Back to the paragraph's first line, then on to the end of the paragraph of the last line.
    for (LineRecord line = Read(w, first); first != 0;) {
        const uint32_t prev = PackPos(line.wPrevBlock, line.wPrevOffset);
        const LineRecord before = Read(w, prev);
        // Position 0 is the document's last line, so as a previous link it means there is no line
        // before.
        if (prev == 0 || EndsParagraph(before)) break;
        first = prev;
        line = before;
    }
    uint32_t pos = first;
    uint32_t walked = 0;
    for (;;) {
        // Aligned before the tests, so the line that ends the walk is included.
        SetAlign(w, pos, align);
        const LineRecord line = Read(w, pos);
        // Paragraph ends inside the span are passed over: with lines at 3, the first end from the
        // fourth line on stops the walk.
        if (pos == 0 || (walked >= lines && EndsParagraph(line))) break;
        // A line linked to itself, or more steps than the document has lines, also ends the loop.
        if (PackPos(line.wNextBlock, line.wNextOffset) == pos) break;
        pos = PackPos(line.wNextBlock, line.wNextOffset);
        ++walked;
        if (walked > es->dwLineCount) break;
    }
    const uint32_t oldScrollX = es->dwScrollX;
    // Read again after the change, so the caret's x is computed with the new alignment.
    const LineRecord caret = Read(w, CaretLinePos(es));
    SetCaretX(w, &caret);
    UpdateCaretContext(hwnd, w.doc, es, w.heap, w.sel, nullptr, nullptr, 0, 0, 0, 0);
    ScrollCaretXIntoView(es);
    if (es->wStateFlags & SF_DRAWING) {
        // The old scroll position is needed to report the shift, and the notice goes out before
        // the repaint.
        if (es->dwScrollX != oldScrollX) NotifyHScrolled(hwnd, es, oldScrollX);
        RefreshView(hwnd, es, 0);
    }
    return 0;
}

} // namespace kw::rtc
