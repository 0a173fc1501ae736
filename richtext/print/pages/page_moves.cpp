// Finding pages by their marks: a page's first line, the next page, going to a page, and the
// height from the caret's page start to the caret line.
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/print/pages/pagination.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// PaginateView sets RF_FORCE once PaginationDone holds, so here the flag means that no lines are
// left to paginate.
bool Finished(const EditState* es) {
    return es->bRelayoutFlags & RF_FORCE;
}

// Foreground steps with the status shown while `more` holds and pagination has lines left.
template <class More>
bool PaginateWhile(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                   More more) {
    // False means that the window lost its block and the caller must not touch es again. True does
    // not promise that `more` has turned false: pagination may have finished first, or a step may
    // have answered 0.
    if (Finished(es) || !more()) return true;
    BeginPaginationStatus(hwnd, es);
    if (!StillHasBlock(hwnd)) return false;
    for (uint32_t left = 2 * LineWalkLimit(doc->hglbLineTable) + 2; left > 0 && !Finished(es) && more();
         --left) {
        // A step answers 0 when the window has gone, so the break must come before the loop
        // condition reads es again.
        if (!PaginateView(hwnd, doc, es, heap, const_cast<PageSetup*>(ps), 0, 1)) break;
    }
    if (!StillHasBlock(hwnd)) return false;
    EndPaginationStatus(hwnd, es);
    return StillHasBlock(hwnd);
}

// The caret to column 0 (1 before a lone object) of the given line.
void CaretToLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                 NumberedLine at) {
    SelectRange(hwnd, doc, es, heap, sel, nullptr, 0, at.number);
    if (!StillHasBlock(hwnd)) return;
    // The line is read through the caret fields of es after SelectRange, so only the number in
    // `at` is used and not its position.
    LineRecord line;
    if (ReadLineRecord(doc, heap, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &line))
        PlaceCaretAtLineStart(hwnd, doc, es, heap, sel, nullptr,
                              PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &line);
}

} // namespace

NumberedLine FindPageStart(DocContext* doc, MemoryManager* heap, NumberedLine at) {
    LineRecord line;
    while (at.number > 0 && ReadLineRecord(doc, heap, at.pos, &line)) {
        const uint32_t prev = PackPos(line.wPrevBlock, line.wPrevOffset);
        LineRecord before;
        if (!ReadLineRecord(doc, heap, prev, &before) || IsPageEnd(before)) break;
        at = {prev, at.number - 1};
    }
    return at;
}

int16_t NextPage(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps) {
    if (!LineStoreExists(doc, heap)) return 0;
    const uint32_t caret = es->dwCaretLine;
    // Copied before paginating, because setting and clearing soft marks before the caret changes
    // es->wPage during the steps.
    const uint16_t page = es->wPage;
    // Marks behind the pagination line may be stale: paginate past the caret's page end first.
    if (!PaginateWhile(hwnd, doc, es, heap, ps,
                       [&] { return es->dwRelayoutLine <= caret || es->wRelayoutPage <= page; }))
        return 0;
    NumberedLine at{PackPos(es->wCaretLineBlock, es->wCaretLineOffset), es->dwCaretLine};
    LineRecord line;
    // Position 0 is the document's last line, where no further page can start, so the walk ends
    // there with answer 0. The counter stops a chain that links back into itself.
    for (uint32_t left = LineWalkLimit(doc->hglbLineTable);
         left > 0 && at.pos != 0 && ReadLineRecord(doc, heap, at.pos, &line); --left) {
        const NumberedLine next{PackPos(line.wNextBlock, line.wNextOffset), at.number + 1};
        if (IsPageEnd(line)) {
            // Only the caret's line, its number and the page change here; the column is not set
            // and nothing is drawn.
            es->wCaretLineBlock = PosBlock(next.pos);
            es->wCaretLineOffset = PosOffset(next.pos);
            es->dwCaretLine = next.number;
            ++es->wPage;
            return 1;
        }
        at = next;
    }
    return 0;
}

// Moves the caret to the first line of the given page. For page 3 the walk stops after two page
// ends. Pages 0 and 1 both lead to the first line, and a number beyond the last page leads to the
// start of the last one and still answers 1.
int16_t PaginateToPage(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, uint16_t page) {
    if (!LineStoreExists(doc, heap)) return 0;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    const bool drawing = es->wStateFlags & SF_DRAWING;
    if (drawing) SetRedraw(hwnd, doc, es, heap, 0);
    // Page w starts after the (w - 1)th page end, which pagination has passed once it counted w.
    if (!PaginateWhile(hwnd, doc, es, heap, ps, [&] { return es->wRelayoutPage < page; })) return 0;
    LineRecord line;
    if (!ReadLineRecord(doc, heap, 0, &line)) return 0;
    // Record 0 is the document's last line and its next link leads round to the first, which has
    // number 0.
    NumberedLine at{PackPos(line.wNextBlock, line.wNextOffset), 0}, start = at;
    uint16_t ends = 0;
    while (ends + 1u < page && at.pos != 0 && ReadLineRecord(doc, heap, at.pos, &line)) {
        at = {PackPos(line.wNextBlock, line.wNextOffset), at.number + 1};
        if (IsPageEnd(line)) {
            start = at;
            ++ends;
        }
    }
    CaretToLine(hwnd, doc, es, heap, sel, start);
    if (!StillHasBlock(hwnd)) return 0;
    if (drawing) SetRedraw(hwnd, doc, es, heap, 1);
    if (!StillHasBlock(hwnd)) return 0;
    SetCursor(old);
    return 1;
}

int32_t GetCaretPageOffset(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t, uint16_t) {
    if (!LineStoreExists(doc, heap)) return 0;
    const uint32_t caret = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    const NumberedLine start = FindPageStart(doc, heap, {caret, es->dwCaretLine});
    // A caret on the first line of its page has nothing above it, so no heights are summed.
    if (start.pos == caret) return 0;
    return SumLineHeights(doc, es, heap, nullptr, start.pos, caret, false);
}

} // namespace kw::rtc
