// VXM_PRINT: print runs, the page range loop with its header and footer bands, and the print job
// on the printer.
#include <cstdio>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/print/pages/pagination.h"
#include "richtext/print/pages/print_run.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/print/printer/print_dc.h"
#include "richtext/store/date_number.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Carries a print request from the VXM_PRINT command down to the printer. PrintDocumentCmd picks a
// whole job, a single range or one separate step by option; PrintDocument wraps a range in
// STARTDOC and ENDDOC or ABORTDOC, and PrintRange begins a run, loops over its pages and ends it.
// The page loop takes items from PaginatePrint and hands them to RenderPage, both working on the
// run state in es->prPrint and the line cursor in es->pcPrint. Messages sent on the way can
// destroy the window, so StillHasBlock is asked again before the edit state is relied on.
constexpr uint16_t IDS_JOBNAME = 37;
constexpr uint16_t kDocInfoPrinted = 8;

// Only the all-zero rectangle counts, as the mark of an area the caller left unset. A rectangle
// without width elsewhere, such as 5,5,5,5, is taken as given.
bool Empty(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The band a header or footer engine takes: its document height at the top or bottom of the
// area, placed by its own margins; false when it has none or it does not fit.
bool PartBand(EditState* es, HWND part, const RECT& area, int32_t bodyHeight, bool top, RECT* band) {
    const auto h = static_cast<int32_t>(SendMessage(part, VXM_GETDOCUMENTHEIGHT, 0, 0));
    // Leaving here does not touch *band, so the caller's preset value, the whole area, remains and
    // later tells the band printers to skip the part.
    if (h == -1 || h >= bodyHeight) return false;
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(es, nullptr, &copy);
    const auto margins = static_cast<uint32_t>(SendMessage(part, VXM_GETMARGINS, 0, 0));
    const auto textArea = static_cast<uint32_t>(SendMessage(part, VXM_GETTEXTAREA, 0, 0));
    const int32_t partLeft = DocToLayout(LOWORD(margins), ps->wLayoutDpiX, es->wUnit);
    const int32_t width = DocToLayout(LOWORD(textArea), ps->wLayoutDpiX, es->wUnit);
    *band = area;
    // An area worked out by BeginRun already starts at the body's left margin, so only the
    // difference between the two margins moves the band. With area.left 300, a part margin of 200
    // and wLeftMargin 300, the band starts at 200.
    band->left = clamp16(area.left + partLeft - es->wLeftMargin);
    band->right = clamp16(band->left + width);
    if (top)
        band->bottom = clamp16(band->top + h);
    else
        band->top = clamp16(band->bottom - h);
    return true;
}

// May be called repeatedly: a block that is already there is kept, and ReleaseItemBlock sets the
// handle to 0 so that the next run can allocate anew.
bool AllocateItemBlock(EditState* es) {
    PrintState& pr = es->prPrint;
    if (pr.hglbItem) return true;
    pr.hglbItem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PrintItem) + 64);
    return pr.hglbItem != 0;
}

// Clears lpRange as well, because the record belongs to the caller and may be a local of
// PrintDocumentCmd that is gone after the call.
void EndRun(EditState* es) {
    DropPrintRun();
    ReleaseItemBlock(es);
    es->prPrint.lpRange = nullptr;
}

// 1 begun, 0 without a visible line.
int16_t BeginRun(DocContext* doc, EditState* es, MemoryManager* heap, PageRangeRecord* range) {
    PrintState& pr = es->prPrint;
    PrintCursor& c = es->pcPrint;
    FormatDateTimeText(heap, &es->amhDocInfo[kDocInfoPrinted]);
    c = PrintCursor{};
    c.dwLineCount = es->dwLineCount;
    pr.wColumn = 0;
    pr.dwBreakBefore = pr.dwAheadEnd = pr.dwHeadingDone = 0;
    pr.bLevel = 0;
    pr.lpRange = range;
    RECT area{};
    HDC dc = range ? range->dc : 0;
    if (range) area = range->area;
    // A range without a DC prints on the page setup's printer DC. It is kept in pr.hdc, from which
    // PrintBand later passes it to the header and footer engines.
    if (!dc) dc = GetPrinterDC(es->wPageSetupIndex);
    pr.hdc = dc;
    if (Empty(area) && dc) {
        GetClipBox(dc, &area);
        POINT offset{0, 0};
        if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) offset = POINT{0, 0};
        // Margins count from the paper's edge but the DC's origin is the printable area's corner,
        // so the printing offset is taken off. A left margin of 300 with an offset of 50 and a
        // clip box starting at 0 gives 250.
        area.top = clamp16(area.top + es->wTopMargin - offset.y);
        area.left = clamp16(area.left + es->wLeftMargin - offset.x);
        area.right = clamp16(area.left + es->wTextWidth);
        area.bottom = clamp16(area.top + es->wTextHeight);
        // The computed area goes back into the record because SetPageMetrics cuts the header and
        // footer bands out of range->area, not out of rcBodyBand.
        if (range) range->area = area;
    }
    es->rcBodyBand = area;
    pr.lUsed = 0;
    LineRecord line;
    if (!ReadLineRecord(doc, heap, 0, &line)) return 0;
    // The record at position 0 is the head of the line chain, so the walk starts with the line it
    // links to.
    uint32_t pos = PackPos(line.wNextBlock, line.wNextOffset);
    // Steps over leading lines that take no height on the printer, counting them in dwLine. A link
    // back to position 0 means the chain has come round without a visible line, and the bound of
    // dwLineCount + 1 steps ends a chain that never gets there.
    for (uint32_t left = c.dwLineCount + 1; left > 0; --left) {
        if (!ReadLineRecord(doc, heap, pos, &line)) return 0;
        if (TakesPrinterHeight(es, line)) break;
        ++c.dwLine;
        if (pos == 0) return 0;
        pos = PackPos(line.wNextBlock, line.wNextOffset);
    }
    if (c.dwLine >= c.dwLineCount) return 0;
    c.wLineBlock = PosBlock(pos);
    c.wLineOffset = PosOffset(pos);
    // The run is counted only after the last check that can fail, so a return of 0 leaves no count
    // for the caller to drop.
    CountPrintRun();
    PrepareLineMetrics(doc, es, heap, nullptr, &c);
    return 1;
}

// Begin (1), then the item block: a block that cannot be had takes the run back.
int16_t BeginRunWithBlock(DocContext* doc, EditState* es, MemoryManager* heap, PageRangeRecord* range) {
    if (!BeginRun(doc, es, heap, range)) return 0;
    if (AllocateItemBlock(es)) return 1;
    EndRun(es);
    return 0;
}

void PrintPages(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageRangeRecord* range) {
    PrintState& pr = es->prPrint;
    // Two page numbers run side by side: wPrintPage is the number shown, starting where the caller
    // asks, while pr.wPage counts from 1 and is compared with the range's first and last page.
    es->wPrintPage = range->shownPage;
    pr.wPage = 1;
    const bool parts = es->wPaneFlags & PF_HEADERFOOTER;
    if (!range->header && parts) range->header = es->hwndHeader;
    if (!range->footer && parts) range->footer = es->hwndFooter;
    // Must come after the header and footer windows are filled in, since it measures them, and
    // before the first item, since it shrinks range->area to the body.
    SetPageMetrics(es, 0, 0, reinterpret_cast<LPARAM>(range));
    if (!PageHeader(hwnd, es, range)) return;
    if (range->last == 0) range->last = 0xFFFF;
    if (range->last < range->first) range->last = range->first;
    // In a preview, a range starting at the page after es->wPage begins directly at the start of
    // the caret's page instead of paginating from the first line. Setting wPage to range->first
    // keeps the items inside the range, and the moved cursor needs its line metrics prepared
    // again.
    if (es->hwndPreview && range->first == es->wPage + 1) {
        const NumberedLine caret{PackPos(es->wCaretLineBlock, es->wCaretLineOffset), es->dwCaretLine};
        const NumberedLine start = FindPageStart(doc, heap, caret);
        es->pcPrint.wLineBlock = PosBlock(start.pos);
        es->pcPrint.wLineOffset = PosOffset(start.pos);
        es->pcPrint.dwLine = start.number;
        pr.wPage = range->first;
        PrepareLineMetrics(doc, es, heap, nullptr, &es->pcPrint);
    }
    if (pr.bFlags & PRF_DIALOG) UpdatePrintProgress(es);
    // A null item ends the stream. Footers and headers between pages are not printed here but by
    // RenderPage when it meets a page end.
    while (PrintItem* item = PaginatePrint(hwnd, doc, es, heap, nullptr, range)) {
        RenderPage(hwnd, doc, es, heap, item, nullptr, range);
        if (!StillHasBlock(hwnd)) return;
    }
    if (!StillHasBlock(hwnd)) return;
    // The stream's last page has no page end behind it, so its footer is printed here. If the
    // range's last page was closed by a page end, wPage has already moved past the limit and that
    // footer is done.
    if (pr.wPage <= RangeLast(range)) PageFooter(hwnd, es, range);
}

int16_t PrintRange(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageRangeRecord* range) {
    if (!BeginRunWithBlock(doc, es, heap, range)) return 0;
    PrintPages(hwnd, doc, es, heap, range);
    // With the block lost, only the module's run count is dropped and the edit state's item block
    // is left alone. The result 1 means that the run began, not that it finished, so PrintDocument
    // asks StillHasBlock as well.
    if (StillHasBlock(hwnd))
        EndRun(es);
    else
        DropPrintRun();
    return 1;
}

// The job's name: string 37 (or a name of our own), with the title after " - ".
void JobName(const char* title, char* out, size_t size) {
    char name[129];
    if (LoadString(EngineModule().hInstance, IDS_JOBNAME, name, sizeof name) <= 0)
        std::snprintf(name, sizeof name, "RichTextEdit");
    if (title)
        std::snprintf(out, size, "%s - %s", name, title);
    else
        std::snprintf(out, size, "%s", name);
}

int16_t PrintDocument(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageRangeRecord* range) {
    PrintState& pr = es->prPrint;
    const HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    bool tookDC = false;
    if (!range->dc) {
        // Called to obtain the printer DC in range->dc. tookDC remembers this, so that a DC
        // supplied by the caller is never deleted at the end.
        GetPageRect(es, reinterpret_cast<LPARAM>(range), 0, 0, 1, 0);
        tookDC = true;
    }
    if (!range->dc) {
        SetCursor(oldCursor);
        return 0;
    }
    const HDC dc = range->dc;
    EngineModuleData& mod = EngineModule();
    // The job counts as a run of its own from here on: the abort flag outlives the range's run
    // until the job's end chooses between ENDDOC and ABORTDOC, and a window destroyed meanwhile
    // leaves the printer DC to the job.
    CountPrintRun();
    if (pr.bFlags & PRF_DIALOG) {
        PrintDialogRecord rec{};
        rec.dc = dc;
        rec.page = range->shownPage;
        rec.title = range->title;
        PrintProgressDialog(hwnd, es, reinterpret_cast<LPARAM>(&rec), 0);
    }
    int16_t result = 0;
    char job[300];
    JobName(range->title, job, sizeof job);
    // COLORONCOLOR drops surplus rows and columns when an image is shrunk, instead of combining
    // them with AND, which would darken colour pictures.
    SetStretchBltMode(dc, COLORONCOLOR);
    if (StillHasBlock(hwnd) && Escape(dc, STARTDOC, static_cast<int>(std::strlen(job)), job, nullptr) > 0) {
        SetCursor(LoadCursor(0, IDC_WAIT));
        if (PrintRange(hwnd, doc, es, heap, range) && StillHasBlock(hwnd)) {
            // Ends the last page. PageEndSequence sends NEWFRAME only when another page of the
            // range follows.
            Escape(dc, NEWFRAME, 0, nullptr, nullptr);
            result = 1;
        }
        // A window gone mid-job cut its job short: that is a cancel, not a finished document.
        if (!StillHasBlock(hwnd)) mod.wPrintAbort = 1;
        // The abort flag outweighs a range that ran through: the document is aborted and the
        // result goes back to 0.
        if (mod.wPrintAbort) {
            Escape(dc, ABORTDOC, 0, nullptr, nullptr);
            result = 0;
        } else {
            Escape(dc, ENDDOC, 0, nullptr, nullptr);
        }
    }
    // A window destroyed mid-job keeps its block until this handler returns, so its job still
    // takes down the dialog, gives the owner back and restores the cursor.
    if (pr.bFlags & PRF_DIALOG) PrintProgressDialog(hwnd, es, 0, 1);
    DropPrintRun();
    // Comes after DropPrintRun so that the job's own count is gone, and deletes the DCs only if
    // this job fetched them and no other job is still counted.
    if (tookDC && mod.wPrintJobs == 0) PageSetupDeleteDCs(es->wPageSetupIndex, mod.lpPageSetupTable);
    SetCursor(oldCursor);
    return StillHasBlock(hwnd) ? result : 0;
}

} // namespace

// The order matters: the font's handle is read through lpItem, so it goes before the block is
// unlocked, and the block is unlocked before it is freed. Cleared fields make a second call
// harmless.
void ReleaseItemBlock(EditState* es) {
    PrintState& pr = es->prPrint;
    ReleasePrintItemFont(es);
    if (pr.lpItem) GlobalUnlock(pr.hglbItem);
    pr.lpItem = nullptr;
    if (pr.hglbItem) GlobalFree(pr.hglbItem);
    pr.hglbItem = 0;
}

// Cuts the header band first and then measures the footer against what is left. An area from 0 to
// 3000 with a header of 200 and a footer of 150 leaves a body from 200 to 2850. The body replaces
// range->area, so a second call on the same record would cut the bands out of the body again.
int16_t SetPageMetrics(EditState* es, uint16_t, uint16_t, LPARAM record) {
    auto* range = reinterpret_cast<PageRangeRecord*>(record);
    if (!range) return 0;
    const RECT area = range->area;
    RECT body = area;
    es->rcHeaderBand = es->rcFooterBand = area;
    if (range->header && PartBand(es, range->header, area, body.bottom - body.top, true, &es->rcHeaderBand))
        body.top = es->rcHeaderBand.bottom;
    if (range->footer && PartBand(es, range->footer, area, body.bottom - body.top, false, &es->rcFooterBand))
        body.bottom = es->rcFooterBand.top;
    es->rcBodyBand = body;
    range->area = body;
    return 1;
}

bool PageHeader(HWND hwnd, EditState* es, PageRangeRecord* range) {
    if (!range || !range->header) return true;
    const LRESULT answer = NotifyParent(hwnd, VXN_PRINTHEADER, es);
    if (!StillHasBlock(hwnd)) return false;
    // A nonzero answer from the parent means that the engine prints no band of its own; 0 leaves
    // the band to the engine.
    if (answer == 0 && (es->wPaneFlags & PF_HEADERFOOTER) && es->hwndHeader) PrintHeaderBand(hwnd, es, range);
    return StillHasBlock(hwnd);
}

bool PageFooter(HWND hwnd, EditState* es, PageRangeRecord* range) {
    if (!range || !range->footer) return true;
    const LRESULT answer = NotifyParent(hwnd, VXN_PRINTFOOTER, es);
    if (!StillHasBlock(hwnd)) return false;
    if (answer == 0 && (es->wPaneFlags & PF_HEADERFOOTER) && es->hwndFooter) PrintFooterBand(hwnd, es, range);
    return StillHasBlock(hwnd);
}

namespace {

// Prints the other engine's text as a run of its own through the same command, with PRINT_RANGE so
// that no second job starts. The given DC and area keep BeginRun from choosing its own, and
// shownPage hands over the current page number.
void PrintBand(EditState* es, HWND part, const RECT& band) {
    PageRangeRecord rec{};
    rec.dc = es->prPrint.hdc;
    rec.area = band;
    rec.first = 1;
    rec.last = 0xFFFF;
    rec.shownPage = es->wPrintPage;
    SendMessage(part, VXM_PRINT, PRINT_RANGE, reinterpret_cast<LPARAM>(&rec));
}

} // namespace

// A band that did not fit is the whole area and is not printed.
void PrintHeaderBand(HWND, EditState* es, PageRangeRecord* range) {
    const RECT& band = es->rcHeaderBand;
    // A fitted header ends exactly where the body starts and has some height; both are tested, so
    // a band of height 0 is skipped too.
    if (band.top < es->rcBodyBand.top && band.bottom == es->rcBodyBand.top) PrintBand(es, range->header, band);
}

void PrintFooterBand(HWND, EditState* es, PageRangeRecord* range) {
    const RECT& band = es->rcFooterBand;
    if (band.bottom > es->rcBodyBand.bottom && band.top == es->rcBodyBand.bottom)
        PrintBand(es, range->footer, band);
}

int16_t PrintDocumentCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, uint8_t options, LPARAM pageRange) {
    const FitContext w{hwnd, doc, es, heap, sel, ps};
    // Open edits are committed before anything is laid out; if that fails, nothing is printed.
    if (!CommitOpenEdits(w)) return 0;
    if (!StillHasBlock(hwnd)) return 0;
    PrintState& pr = es->prPrint;
    pr.bOptions = options;
    auto* range = reinterpret_cast<PageRangeRecord*>(pageRange);
    switch (options) {
    case PRINT_END: EndRun(es); return 1;
    // Begin, allocate and end are also offered singly, for a caller that drives the run itself;
    // PRINT_END then has to close what PRINT_BEGIN opened.
    case PRINT_BEGIN: return BeginRunWithBlock(doc, es, heap, range);
    case PRINT_ALLOCATE:
    case PRINT_ALLOCATE2: return AllocateItemBlock(es) ? 1 : 0;
    case PRINT_JOB:
    case PRINT_JOBDIALOG: {
        if (options == PRINT_JOBDIALOG)
            pr.bFlags |= PRF_DIALOG;
        else
            pr.bFlags &= static_cast<uint8_t>(~PRF_DIALOG);
        // Used when no record is passed: first and last of 0 mean no limits, and the empty dc
        // makes PrintDocument fetch one.
        PageRangeRecord zeroed{};
        zeroed.shownPage = 1;
        const int16_t result = PrintDocument(hwnd, doc, es, heap, range ? range : &zeroed);
        if (StillHasBlock(hwnd)) pr.bFlags &= static_cast<uint8_t>(~PRF_DIALOG);
        return result;
    }
    case PRINT_RANGE: return range ? PrintRange(hwnd, doc, es, heap, range) : 0;
    default: return 0;
    }
}

} // namespace kw::rtc
