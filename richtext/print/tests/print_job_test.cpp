// Printing: the sub-commands of VXM_PRINT, the page range loop with its bands, the job on the
// virtual printer and its progress dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "../../engine/tests/store_check.h"
#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pages/print_run.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/char_format.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/printer_view.h"
#include "testkit/pump.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;
using win16::ext::JobEnd;
using win16::ext::PrintJob;

// Used here with messages that are sent, not posted, so a pointer to a local variable or a
// temporary's text stays valid until the call returns.
LPARAM Ptr(const void* p) {
    return reinterpret_cast<LPARAM>(p);
}

// The texts a page's journal drew, in order.
std::vector<std::string> Texts(const gdi::Journal& page) {
    std::vector<std::string> out;
    for (const auto& e : page.entries)
        if (e.op == gdi::JournalOp::Text) out.push_back(e.text);
    return out;
}

// Compares whole journal entries, not parts of them: a word drawn in two pieces, or with a blank
// behind it, does not count as found.
bool Has(const std::vector<std::string>& texts, const std::string& t) {
    for (const auto& s : texts)
        if (s == t) return true;
    return false;
}

// n paragraphs "page 1" to "page n", each ending its page with a hard break.
void Pages(HWND hwnd, int n) {
    // The ASSERTs in here return from Pages alone, so after a failure the calling test still runs
    // on with whatever document it has.
    std::string text;
    // The last paragraph gets no line end, so no empty line follows it: for n = 3 the text is
    // "page 1\r\npage 2\r\npage 3".
    for (int i = 1; i <= n; ++i) text += "page " + std::to_string(i) + (i < n ? "\r\n" : "");
    ASSERT_EQ(SendMessage(hwnd, VXM_REPLACESELECTION, text.size(), Ptr(text.c_str())), 1);
    BlockView b(hwnd);
    DocContext* d = &b->doc;
    MemoryManager* h = b->edit.lpHeap;
    // The chain of line records is a ring through position 0, which holds the last line. Its next
    // link therefore leads to the first line, and coming back to 0 ends the walk.
    LineRecord* last = LockLineRecord(d, h, 0, 0);
    ASSERT_NE(last, nullptr);
    uint32_t pos = PackPos(last->wNextBlock, last->wNextOffset);
    UnlockLineRecord(d, h, 0);
    // The record at 0 is not visited, so the last line carries no page end. With n = 1 the link
    // may lead straight back to 0 and nothing is marked.
    while (pos != 0) {
        LineRecord* at = LockLineRecord(d, h, PosBlock(pos), PosOffset(pos));
        ASSERT_NE(at, nullptr);
        // Or-ed in, so that the other flags of the line stay as the layout set them.
        at->fLineFlags |= LF_PAGEEND;
        // The link is read while the record is still locked; after the unlock the pointer must not
        // be used.
        const uint32_t next = PackPos(at->wNextBlock, at->wNextOffset);
        UnlockLineRecord(d, h, PosBlock(pos));
        pos = next;
    }
}

// The sub-command travels in wParam and the range record in lParam. A null range is allowed, and
// several tests below print with one.
LRESULT Print(HWND hwnd, uint8_t sub, PageRangeRecord* range) {
    return SendMessage(hwnd, VXM_PRINT, sub, Ptr(range));
}

class PrintTest : public EditTest {
protected:
    // Which "page n" texts each printed page of the newest job shows.
    std::vector<std::string> BodyPages() {
        // One string per printed page, such as "3", or "3,4" if two paragraphs landed on one page.
        // A page without body text gives an empty string, so the size of the result is still the
        // page count.
        std::vector<std::string> out;
        const PrintJob* job = printer().lastJob();
        if (!job) return out;
        for (const auto& page : job->pages) {
            std::string shown;
            for (const auto& t : Texts(*page))
                if (t.rfind("page ", 0) == 0) shown += (shown.empty() ? "" : ",") + t.substr(5);
            out.push_back(shown);
        }
        return out;
    }
};

TEST_F(PrintTest, ARangePrintsItsPagesAndCountsTheOnesBefore) {
    Pages(engine_, 30);
    struct Case {
        uint16_t first, last;
        std::vector<std::string> pages;
    };
    // The bounds are inclusive. A last page below the first, as in 3 to 2, still prints the first
    // page, and a last page of 0 means up to the end of the document, here page 30.
    const Case cases[] = {
        {2, 4, {"2", "3", "4"}},
        {3, 2, {"3"}},
        {29, 0, {"29", "30"}},
    };
    for (const Case& c : cases) {
        PageRangeRecord range{};
        range.first = c.first;
        range.last = c.last;
        range.shownPage = 1;
        ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1) << c.first;
        const PrintJob* job = printer().lastJob();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->end, JobEnd::Done);
        EXPECT_EQ(BodyPages(), c.pages) << c.first << "-" << c.last;
        // The run count is module-wide, so a job that left it raised would show in the next case
        // as well.
        EXPECT_EQ(EngineModule().wPrintJobs, 0);
    }
}

TEST_F(PrintTest, HeaderAndFooterEnginesPrintIntoTheirBands) {
    // The header/footer style gives the body engine two more engine windows, whose handles are
    // read from its block below. The notify style lets the parent be asked about the page headers.
    const HWND body = Create(VXS_HEADERFOOTER | VXS_NOTIFY, kEngineId + 7);
    ASSERT_NE(body, 0);
    HWND header = 0, footer = 0;
    {
        BlockView b(body);
        header = b.es().hwndHeader;
        footer = b.es().hwndFooter;
    }
    ASSERT_NE(header, 0);
    SendMessage(header, VXM_REPLACESELECTION, 4, Ptr("HEAD"));
    SendMessage(footer, VXM_REPLACESELECTION, 4, Ptr("FOOT"));
    Pages(body, 30);
    int headers = 0;
    // A nonzero answer refuses the header for that page. The counter makes the answers 0, 1, 0 for
    // pages 2, 3 and 4.
    parent().onNotify(VXN_PRINTHEADER, [&](const kw::test::Recorded&) -> LRESULT { return ++headers == 2; });
    PageRangeRecord range{};
    range.first = 2;
    range.last = 4;
    range.shownPage = 1;
    ASSERT_EQ(Print(body, PRINT_JOB, &range), 1);
    const PrintJob* job = printer().lastJob();
    ASSERT_NE(job, nullptr);
    // Index 0 is page 2 of the document, since page 1 is laid out but not printed.
    ASSERT_EQ(job->pages.size(), 3u);
    // The first header asked is the one drawn on page 2; the second, for page 3, is refused.
    EXPECT_TRUE(Has(Texts(*job->pages[0]), "HEAD"));
    EXPECT_FALSE(Has(Texts(*job->pages[1]), "HEAD"));
    EXPECT_TRUE(Has(Texts(*job->pages[2]), "HEAD"));
    // Refusing the header of page 3 must not cost that page its footer.
    for (const auto& page : job->pages) EXPECT_TRUE(Has(Texts(*page), "FOOT"));
    DestroyWindow(body);
}

TEST_F(PrintTest, AHeaderTallerThanTheTextAreaPrintsNoBand) {
    const HWND body = Create(VXS_HEADERFOOTER, kEngineId + 8);
    ASSERT_NE(body, 0);
    HWND header = 0;
    {
        BlockView b(body);
        header = b.es().hwndHeader;
    }
    std::string tall;
    // 200 lines are meant to be higher than the whole text area, so that no room would be left for
    // the body if the header band were granted.
    for (int i = 0; i < 200; ++i) tall += "HEAD\r\n";
    SendMessage(header, VXM_REPLACESELECTION, tall.size(), Ptr(tall.c_str()));
    {
        BlockView b(body);
        SendMessage(b.es().hwndFooter, VXM_REPLACESELECTION, 4, Ptr("FOOT"));
    }
    Pages(body, 2);
    // First and last stay 0, which prints the whole document: both pages are expected.
    PageRangeRecord range{};
    range.shownPage = 1;
    ASSERT_EQ(Print(body, PRINT_JOB, &range), 1);
    const PrintJob* job = printer().lastJob();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->pages.size(), 2u);
    EXPECT_FALSE(Has(Texts(*job->pages[0]), "HEAD"));
    EXPECT_TRUE(Has(Texts(*job->pages[0]), "FOOT")) << "the footer that fits still prints";
    {
        BlockView b(body);
        // Equal tops mean that the refused header takes no height from the body, while the line
        // after this one shows that the footer band still does: the body ends where the footer
        // begins.
        EXPECT_EQ(b.es().rcHeaderBand.top, b.es().rcBodyBand.top) << "the body keeps its top";
        EXPECT_EQ(b.es().rcBodyBand.bottom, b.es().rcFooterBand.top);
    }
    DestroyWindow(body);
}

TEST_F(PrintTest, TheSubCommandsKeepThePrintRunCountInStep) {
    Pages(engine_, 2);
    struct Case {
        // Sent in this order to the same engine; results holds the expected answer at the same
        // index, and runsAfter the module's run count once the last one has returned.
        std::vector<uint8_t> subs;
        std::vector<LRESULT> results;
        uint16_t runsAfter;
    };
    // A begin alone leaves one run open. An end without a begin answers 1 but must not take the
    // count below 0, and the two allocating sub-commands open no run. The numbers 6, 8 and 0x40
    // are refused with 0.
    const Case cases[] = {
        {{PRINT_BEGIN}, {1}, 1},
        {{PRINT_BEGIN, PRINT_END}, {1, 1}, 0},
        {{PRINT_END}, {1}, 0},
        {{PRINT_ALLOCATE}, {1}, 0},
        {{PRINT_ALLOCATE2, PRINT_END}, {1, 1}, 0},
        {{6}, {0}, 0},
        {{8}, {0}, 0},
        {{0x40}, {0}, 0},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.subs.size(); ++i) {
            PageRangeRecord range{};
            range.shownPage = 1;
            EXPECT_EQ(Print(engine_, c.subs[i], &range), c.results[i]) << int(c.subs[i]);
        }
        EXPECT_EQ(EngineModule().wPrintJobs, c.runsAfter) << int(c.subs[0]);
        // Closes the run that a lone begin leaves open, so that the next case starts from 0. For
        // the other cases it is one end too many, which the table shows to be harmless to the
        // count.
        Print(engine_, PRINT_END, nullptr);
        EXPECT_EQ(EngineModule().wPrintJobs, 0);
    }
}

TEST_F(PrintTest, ABeginWhoseItemBlockFailsTakesItsRunBack) {
    Pages(engine_, 2);
    ext::FaultSpec spec;
    // The fault picks its allocation by size alone. If the size of the item block changes, this
    // expression has to follow, or the fault never strikes and the begin answers 1.
    spec.predicate = [](const ext::FaultContext& c) { return c.size == sizeof(PrintItem) + 64; };
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    PageRangeRecord range{};
    EXPECT_EQ(Print(engine_, PRINT_BEGIN, &range), 0);
    // Disarmed before the other checks and the fixture's clean-up, which may allocate too.
    ext::DisarmAllFaults();
    EXPECT_EQ(EngineModule().wPrintJobs, 0);
}

TEST_F(PrintTest, SubCommandFivePrintsIntoAGivenDCAndArea) {
    Pages(engine_, 1);
    const HDC dc = GetPrinterDC(es()->wPageSetupIndex);
    ASSERT_NE(dc, 0);
    // With this sub-command the caller owns the document: it starts it before the call and ends it
    // at the bottom of the test. The 4 is the length of "band".
    ASSERT_GT(Escape(dc, STARTDOC, 4, "band", nullptr), 0);
    PageRangeRecord range{};
    range.dc = dc;
    range.area = RECT{100, 200, 900, 600};
    range.first = 1;
    range.last = 1;
    EXPECT_EQ(Print(engine_, PRINT_RANGE, &range), 1);
    const PrintJob* job = printer().lastJob();
    ASSERT_NE(job, nullptr);
    // The engine does not finish the page of a caller's DC, so its drawing is found in the page
    // still in progress and not in the job's list of pages.
    ASSERT_TRUE(job->current);
    bool found = false;
    for (const auto& e : job->current->entries)
        if (e.op == gdi::JournalOp::Text && e.text == "page 1") {
            found = true;
            // The text starts exactly at the left edge of the given area and not above its top, so
            // the area replaces the margins of the page set-up.
            EXPECT_EQ(e.rect.left, 100);
            EXPECT_GE(e.rect.top, 200);
        }
    EXPECT_TRUE(found);
    Escape(dc, ENDDOC, 0, nullptr, nullptr);
}

TEST_F(PrintTest, TheJobNameIsTheLibrarysNameAndTheTitle) {
    Pages(engine_, 1);
    PageRangeRecord range{};
    range.shownPage = 1;
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    EXPECT_EQ(printer().lastJob()->name, "Vellumix");
    // Starts from a fresh record, so the title is the one field set for the second job. Without a
    // title the first job got the bare library name, with no dash behind it.
    range = PageRangeRecord{};
    range.title = "Letter";
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    EXPECT_EQ(printer().lastJob()->name, "Vellumix - Letter");
}

TEST_F(PrintTest, AFailingStartDocPrintsNothing) {
    Pages(engine_, 1);
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, ext::FaultSpec{});
    // No range record is passed. The printer still keeps an entry for a job that failed to start,
    // which is why lastJob can be asked for its end below.
    EXPECT_EQ(Print(engine_, PRINT_JOB, nullptr), 0);
    ext::DisarmAllFaults();
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Failed);
    EXPECT_EQ(EngineModule().wPrintJobs, 0);
}

TEST_F(PrintTest, PagesOutsideTheRangeLeakNoFontAndAskNoAbortProcedure) {
    Pages(engine_, 6);
    // Counted after the text has been laid out, so that fonts the layout keeps are in both counts
    // and a difference can come from the job alone.
    const int fonts = kw::vm::LiveFonts();
    PageRangeRecord range{};
    range.first = 3;
    range.last = 4;
    range.shownPage = 1;
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    EXPECT_EQ(kw::vm::LiveFonts(), fonts);
    // Pages 1 and 2 have to be walked through to find page 3, but they must not reach the printer.
    EXPECT_EQ(printer().lastJob()->pages.size(), 2u);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;
using win16::ext::JobEnd;

// Notification codes of the tests' own, carried by WM_COMMAND; they let the parent's handler run
// at a moment the test chooses.
constexpr WORD kCancelNow = 999;
constexpr WORD kSeen = 998;

// A job with the progress dialog on a window whose parent can act in the middle of it: a
// command posted to the parent before the job is dispatched by the abort procedure.
class PrintDialogTest : public PrintTest {
protected:
    // The handle is read afresh from the engine's block at each call, since the dialog exists
    // during a job and not before or after it.
    HWND Dialog() { return BlockView(engine_).es().prPrint.hwndDialog; }
    // Posted rather than sent, so it waits in the queue until somebody pumps messages. With the
    // dialog that is the abort procedure, in the middle of the job. The code goes in the high word
    // of lParam, as for a 16-bit WM_COMMAND.
    void PostToParent(WORD code) { PostMessage(parent(), WM_COMMAND, 1, MAKELPARAM(0, code)); }
    bool Queued(UINT msg) {
        MSG m;
        return PeekMessage(&m, 0, msg, msg, PM_NOREMOVE);
    }
};

TEST_F(PrintDialogTest, CancelAbortsTheJobAndLeavesNoDialogOrDisabledOwner) {
    Pages(engine_, 3);
    HWND dialog = 0, owner = 0;
    parent().onNotify(kCancelNow, [&](const kw::test::Recorded&) -> LRESULT {
        // Both handles are taken here, while the job is running, because the dialog is gone by the
        // time Print returns.
        dialog = Dialog();
        owner = GetParent(dialog);
        EXPECT_FALSE(IsWindowEnabled(owner));
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        // An abort procedure answers FALSE to stop the job, so this shows that the cancel has
        // taken effect before the printer asks the next time.
        EXPECT_EQ(PRINTERABORTPROC(0, 0), FALSE);
        return 0;
    });
    PostToParent(kCancelNow);
    EXPECT_EQ(Print(engine_, PRINT_JOBDIALOG, nullptr), 0);
    ASSERT_NE(dialog, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_EQ(EngineModule().wPrintJobs, 0);
    // The abort flag belongs to the module. Left set, it would stop the next job as well.
    EXPECT_EQ(EngineModule().wPrintAbort, 0);
}

TEST_F(PrintDialogTest, AQuitTakenByTheAbortProcedureAbortsTheJobAndStaysQueued) {
    Pages(engine_, 3);
    // In the queue before the job starts, so the abort procedure comes upon it while dispatching
    // messages for the dialog.
    PostQuitMessage(7);
    EXPECT_EQ(Print(engine_, PRINT_JOBDIALOG, nullptr), 0);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    MSG m;
    // The quit must be back in the queue with its exit code 7, or the program's own message loop
    // would never end. Taking it out here also keeps it from disturbing the job that follows.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(Send(VXM_PRINT, PRINT_JOB, 0), 1) << "the engine prints again";
}

// A window its parent destroys in the middle of its own job: the job is cut short, so the
// printer must hear ABORTDOC, and the run count and abort flag are back at rest for the next job.
TEST_F(PrintDialogTest, AWindowDestroyedDuringItsJobAbortsTheJob) {
    constexpr WORD kDestroyNow = 997;
    struct Case {
        const char* name;
        uint8_t sub;
        bool fromAbortProc; // destroyed from a command the abort procedure dispatches
    };
    // This document belongs to the fixture's engine, which outlives the doomed windows and prints
    // its two pages at the end of each round.
    Pages(engine_, 2);
    for (const Case& c : {Case{"at a page header", PRINT_JOB, false},
                          Case{"at a page header, with the dialog", PRINT_JOBDIALOG, false},
                          Case{"from the abort procedure", PRINT_JOBDIALOG, true}}) {
        SCOPED_TRACE(c.name);
        const HWND doomed = Create(VXS_HEADERFOOTER | VXS_NOTIFY, kEngineId + 7);
        ASSERT_NE(doomed, 0);
        SendMessage(BlockView(doomed).es().hwndHeader, VXM_REPLACESELECTION, 4, Ptr("HEAD"));
        Pages(doomed, 4);
        int headers = 0;
        parent().onNotify(VXN_PRINTHEADER, [&](const kw::test::Recorded&) -> LRESULT {
            // At the second header one page has already been printed, so the window goes in the
            // middle of a started job and not before it.
            if (++headers == 2 && !c.fromAbortProc) DestroyWindow(doomed);
            return 0;
        });
        parent().onNotify(kDestroyNow, [&](const kw::test::Recorded&) -> LRESULT {
            DestroyWindow(doomed);
            return 0;
        });
        // Must be queued before Print, as the test gets no control back until the job is over.
        if (c.fromAbortProc) PostToParent(kDestroyNow);
        const size_t jobsBefore = win16::ext::PrintJobs().size();
        EXPECT_EQ(Print(doomed, c.sub, nullptr), 0);
        EXPECT_FALSE(IsWindow(doomed));
        // Exactly one more job: the cut-short one was started, and was not started again after the
        // window had gone.
        ASSERT_EQ(win16::ext::PrintJobs().size(), jobsBefore + 1);
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
        EXPECT_EQ(EngineModule().wPrintJobs, 0);
        EXPECT_EQ(EngineModule().wPrintAbort, 0);
        // Both handlers hold references to this round's variables, so they are taken off before
        // those go out of scope, and before the next job.
        parent().onNotify(VXN_PRINTHEADER, nullptr);
        parent().onNotify(kDestroyNow, nullptr);
        // Empties the queue, so that messages left over from the destroyed window and its dialog
        // do not run inside the next job.
        kw::test::pumpUntilIdle();

        EXPECT_EQ(Send(VXM_PRINT, PRINT_JOB, 0), 1) << "the next job runs";
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
        EXPECT_EQ(printer().lastJob()->pages.size(), 2u);
    }
}

// The same with the doomed window as the only engine: nothing else holds the module's marks,
// the page set-up entry or its printer DC, so whatever the job leaves behind shows.
class LastEnginePrintTest : public EngineDesk {};

TEST_F(LastEnginePrintTest, TheLastWindowDestroyedDuringItsJobLeavesNothingBehind) {
    constexpr WORD kDestroyNow = 997;
    // OwnerDisabled strikes earliest, while the dialog is being set up and before the printer has
    // been told of a job; the other two strike within a started one.
    enum class When { SecondHeader, AbortProcedure, OwnerDisabled };
    struct Case {
        const char* name;
        uint8_t sub;
        When when;
    };
    // Shared by the handlers, which are installed once, and the rounds of the loop, which reset
    // these before each job. A doomed of 0 disarms the handlers.
    HWND doomed = 0, dialog = 0, owner = 0;
    When when{};
    int headers = 0;
    const auto destroy = [&] {
        // Cleared before the window is destroyed: messages sent during the destruction can reach
        // these handlers again, and they must not destroy it a second time.
        const HWND going = std::exchange(doomed, 0);
        {
            // The dialog and its owner are noted while the block still exists. The inner braces
            // end the view before DestroyWindow, so that the test itself holds nothing on the
            // block as the window goes.
            const BlockView b(going);
            dialog = b.es().prPrint.hwndDialog;
            owner = b.es().prPrint.hwndOwner;
        }
        DestroyWindow(going);
    };
    parent().onNotify(VXN_PRINTHEADER, [&](const kw::test::Recorded&) -> LRESULT {
        if (++headers == 2 && when == When::SecondHeader && doomed) destroy();
        return 0;
    });
    parent().onNotify(kDestroyNow, [&](const kw::test::Recorded&) -> LRESULT {
        if (doomed) destroy();
        return 0;
    });
    parent().onMessage(WM_ENABLE, [&](const kw::test::Recorded& r) -> LRESULT {
        // WM_ENABLE comes with wParam 0 when the window is being disabled. The enabling that
        // follows later in the job has a nonzero wParam and is passed over.
        if (!r.wParam && when == When::OwnerDisabled && doomed) destroy();
        return 0;
    });
    for (const Case& c : {Case{"at a page header", PRINT_JOB, When::SecondHeader},
                          Case{"at a page header, with the dialog", PRINT_JOBDIALOG, When::SecondHeader},
                          Case{"from the abort procedure", PRINT_JOBDIALOG, When::AbortProcedure},
                          Case{"as the dialog disables its owner", PRINT_JOBDIALOG, When::OwnerDisabled}}) {
        SCOPED_TRACE(c.name);
        const HWND window = Create(VXS_HEADERFOOTER | VXS_NOTIFY);
        ASSERT_NE(window, 0);
        SendMessage(BlockView(window).es().hwndHeader, VXM_REPLACESELECTION, 4, Ptr("HEAD"));
        Pages(window, 4);
        // The path is copied while the window lives, as it can no longer be read from the block
        // afterwards. The file must exist now, or its absence after the job would prove nothing.
        const std::string swap = hostPath(BlockView(window)->heap.szSwapPath);
        ASSERT_TRUE(std::filesystem::exists(swap));
        // Arms the handlers. This comes after the document is complete, so nothing that happens
        // during the set-up can destroy the window.
        doomed = window;
        when = c.when;
        headers = 0;
        dialog = owner = 0;
        if (c.when == When::AbortProcedure) PostMessage(parent(), WM_COMMAND, 1, MAKELPARAM(0, kDestroyNow));
        const size_t jobsBefore = win16::ext::PrintJobs().size();
        const HCURSOR cursor = win16::ext::CurrentCursor();
        EXPECT_EQ(Print(window, c.sub, nullptr), 0);
        ASSERT_FALSE(IsWindow(window));
        EXPECT_EQ(win16::ext::CurrentCursor(), cursor) << "the wait cursor is taken back";
        // Here the window vanished before the document was started, so the printer must have no
        // new entry, not even an aborted one.
        if (c.when == When::OwnerDisabled) {
            EXPECT_EQ(win16::ext::PrintJobs().size(), jobsBefore) << "a window gone before its job starts none";
        } else {
            ASSERT_EQ(win16::ext::PrintJobs().size(), jobsBefore + 1);
            EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
        }
        // From here on the checks cover what the last engine has to give back: its locked blocks,
        // its swap file and the bitmaps and palette shared through the module.
        EXPECT_FALSE(HasHeldBlocks());
        EXPECT_FALSE(std::filesystem::exists(swap)) << swap;
        EXPECT_EQ(EngineModule().hbmTabMark, 0);
        EXPECT_EQ(EngineModule().hbmBreakMark, 0);
        EXPECT_EQ(EngineModule().hpalHalftone, 0);
        // A job without the dialog leaves both handles at 0, so there is nothing to check for it.
        if (c.sub == PRINT_JOBDIALOG) {
            ASSERT_NE(dialog, 0);
            EXPECT_FALSE(IsWindow(dialog));
            EXPECT_EQ(owner, static_cast<HWND>(parent())) << "no dialog of an earlier job is active";
            EXPECT_TRUE(IsWindowEnabled(parent()));
        }
        kw::test::pumpUntilIdle();

        // Counted again, because the aborted job may or may not have added an entry.
        const size_t jobs = win16::ext::PrintJobs().size();
        // A new engine has to build the module's shared objects again from nothing. The handlers
        // stay installed during its job but do nothing, since doomed is 0.
        const HWND next = Create();
        ASSERT_NE(next, 0);
        Pages(next, 2);
        EXPECT_EQ(Print(next, PRINT_JOBDIALOG, nullptr), 1) << "the next engine prints";
        ASSERT_EQ(win16::ext::PrintJobs().size(), jobs + 1);
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
        EXPECT_EQ(printer().lastJob()->pages.size(), 2u);
        // Without this the window of the next round would not be the only engine, and the checks
        // on the module would no longer hold.
        DestroyWindow(next);
    }
}

TEST_F(PrintDialogTest, ARangeWithoutTheDialogAsksNoAbortProcedure) {
    Pages(engine_, 6);
    // A probe: were any messages dispatched during the job, this one would be noted by the parent.
    PostToParent(kSeen);
    PageRangeRecord range{};
    range.first = 3;
    range.last = 4;
    range.shownPage = 1;
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    EXPECT_TRUE(parent().notifications(kSeen).empty()) << "nothing was dispatched during the job";
    kw::test::pumpUntilIdle();
    // Shows that the probe was still waiting in the queue, so the empty list above means a quiet
    // job and not a lost message.
    EXPECT_EQ(parent().notifications(kSeen).size(), 1u);
}

TEST_F(PrintDialogTest, ACallersDialogWithoutATextItemShowsThePageInItsItem301) {
    struct Case {
        const char* format;
        // Null stands for a text too long to spell out; its length is checked instead.
        const char* shown;
    };
    // Kept in a variable of its own, because the table stores a pointer into it that must last
    // through the loop.
    const std::string longFormat = std::string(200, 'x') + "%u";
    // The caller's format is used if its one placeholder is a single %u. No format, a %s, no
    // placeholder or two of them all fall back to the built-in text. The last format would give
    // 201 characters and is cut to 127.
    const Case cases[] = {
        {nullptr, "Print Page 4 of"},
        {"Seite %u von", "Seite 4 von"},
        {"%s on page %u", "Print Page 4 of"},
        {"no page", "Print Page 4 of"},
        {"%u of %u", "Print Page 4 of"},
        {longFormat.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        // The dialog procedure answers FALSE to everything, so the texts found below were put
        // there by the engine and not by the dialog.
        const HWND own = CreateDialogParam(EngineModule().hInstance, MAKEINTRESOURCE(201), parent(),
                                           [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }, 0);
        ASSERT_NE(own, 0);
        PrintDialogRecord rec{};
        rec.dialog = own;
        rec.owner = parent();
        rec.page = 4;
        rec.format = c.format;
        // With wParam 0 the message takes over the caller's dialog. The same message with wParam
        // 1, below, closes it: it destroys the caller's window and enables the owner again.
        Send(VXM_OPENPRINTDIALOG, 0, Ptr(&rec));
        char text[300] = {};
        GetDlgItemText(own, IDC_PRINTPAGE, text, sizeof text);
        if (c.shown)
            EXPECT_STREQ(text, c.shown);
        else
            EXPECT_EQ(std::strlen(text), 127u);
        Send(VXM_OPENPRINTDIALOG, 1, 0);
        EXPECT_FALSE(IsWindow(own));
        EXPECT_TRUE(IsWindowEnabled(parent()));
    }
}

TEST_F(PrintDialogTest, AMinimisedReferenceWindowCentresTheDialogOnTheScreen) {
    // Centred over this window's normal place, the other would land at 50, 25, which is (200 -
    // 100) / 2 and (100 - 50) / 2. That is well away from the middle of a screen, so the two
    // outcomes can be told apart.
    const HWND reference = CreateWindow("Static", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    const HWND placed = CreateWindow("Static", "", WS_POPUP, 0, 0, 100, 50, 0, 0, 0, nullptr);
    ShowWindow(reference, SW_MINIMIZE);
    CenterWindowOver(reference, placed);
    RECT r;
    GetWindowRect(placed, &r);
    const HDC screen = GetDC(0);
    // Half the screen less half the window, which is 100 by 50. On a screen of 640 by 480 this
    // gives 270, 215.
    EXPECT_EQ(r.left, GetDeviceCaps(screen, HORZRES) / 2 - 50);
    EXPECT_EQ(r.top, GetDeviceCaps(screen, VERTRES) / 2 - 25);
    ReleaseDC(0, screen);
    DestroyWindow(placed);
    DestroyWindow(reference);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;

// What the items of a document print as: a one-page job of the window's document.
class PrintItemTest : public PrintTest {
protected:
    // The reference points into the printer's record of the job, so callers copy what they need
    // through Of. A failure is noted with EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    const gdi::Journal& PrintOnePage() {
        PageRangeRecord range{};
        range.shownPage = 1;
        EXPECT_EQ(Print(engine_, PRINT_JOB, &range), 1);
        // The record goes in with an empty area, so what is kept here is what the job wrote into
        // it.
        area_ = range.area;
        const ext::PrintJob* job = printer().lastJob();
        // Static, so that the reference to an empty page is still valid after the return.
        static const gdi::Journal none;
        if (!job || job->pages.empty()) return none;
        return *job->pages.front();
    }
    std::vector<gdi::JournalEntry> Of(const gdi::Journal& page, gdi::JournalOp op) {
        std::vector<gdi::JournalEntry> out;
        for (const auto& e : page.entries)
            if (e.op == op) out.push_back(e);
        return out;
    }
    RECT area_{};
};

TEST_F(PrintItemTest, TheDocumentsFinalCharacterIsNeverPrinted) {
    Type("abc");
    // The pieces are joined before comparing, so the test does not depend on how many calls the
    // text is drawn in; one stray character at the end would fail it.
    std::string all;
    for (const auto& e : Of(PrintOnePage(), gdi::JournalOp::Text)) all += e.text;
    EXPECT_EQ(all, "abc");
}

TEST_F(PrintItemTest, AJustifiedLineFillsTheTextWidthWithTheLayoutsBlankWidths) {
    std::string words;
    // 300 characters, enough to wrap. The first line is the one to look at, as it is followed by
    // more of the same paragraph and so has to be stretched.
    for (int i = 0; i < 60; ++i) words += "word ";
    Type(words);
    Send(VXM_SETALIGNMENT, 3);
    const auto texts = Of(PrintOnePage(), gdi::JournalOp::Text);
    ASSERT_GE(texts.size(), 2u);
    const auto& first = texts.front();
    // The right end of the drawn text is its start plus the advance of each character.
    int64_t right = first.origin.x;
    for (int d : first.dx) right += d;
    int32_t natural = 0;
    {
        LockedFontEntry entry(FontTableOf(doc()), 0);
        // Read as unsigned char, so that a character above 127 does not index the width table with
        // a negative number.
        for (unsigned char ch : first.text) natural += entry->PrinterHalf.awWidths[ch];
    }
    EXPECT_GT(right - first.origin.x, natural) << "the blanks are stretched";
    // The stretched line ends at the text area's right edge, give or take its trailing blank.
    EXPECT_LE(std::abs(right - (area_.left + es()->wTextWidth)), 60) << right;
}

// A raised or lowered run is printed off the line's baseline by half its printer ascent less its
// internal leading, as the screen paints it, and the plain run beside it stands on the baseline.
TEST_F(PrintItemTest, AScriptRunPrintsRaisedOrLoweredFromThePlainBaseline) {
    struct Case {
        const char* name;
        uint8_t bit;
        int direction; // -1 raised, +1 lowered
    };
    Type("plain");
    const auto reference = Of(PrintOnePage(), gdi::JournalOp::Text);
    ASSERT_EQ(reference.size(), 1u);
    // Printed once as plain text to learn where the line starts on the page; the rounds below
    // replace this text with a line that starts at the same place.
    const int32_t top = reference[0].origin.y; // a plain line's top: its text stands on the baseline
    for (const Case& c : {Case{"superscript", FS_SUPERSCRIPT, -1}, Case{"subscript", FS_SUBSCRIPT, 1}}) {
        SCOPED_TRACE(c.name);
        // Selecting everything first removes the previous round's line, script run included. The
        // format is set after "plain" has been inserted, so it applies to the "x" typed next.
        Send(VXM_SELECTALL);
        ASSERT_EQ(Send(VXM_REPLACESELECTION, 5, Ptr("plain")), 1);
        ASSERT_EQ(Send(VXM_SETCHARFORMAT, c.bit, 0xFFFFFFFF), 1);
        Type("x");
        TEXTMETRIC tm{};
        {
            // With the caret behind the "x", its font is that of the script run. The metrics are
            // copied out, as the entry is locked only within these braces.
            LockedFontEntry entry(FontTableOf(doc()), es()->wCaretFont);
            ASSERT_TRUE(entry);
            tm = entry->PrinterHalf.tm;
        }
        // For example, an ascent of 40 with an internal leading of 8 gives 40 / 2 - 8 = 12 pixels.
        const int32_t shift = tm.tmAscent / 2 - tm.tmInternalLeading;
        ASSERT_GT(shift, 0) << "the printer font must move a script run to show it";
        const LineRecord line = Line(Walk().front());
        // The ascent of the whole line, which can exceed that of its font because of the raised
        // run.
        const int32_t ascent = GetLineMetrics(doc(), es(), heap(), nullptr, &line).ascent;
        const auto texts = Of(PrintOnePage(), gdi::JournalOp::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "plain");
        EXPECT_EQ(texts[1].text, "x");
        // The journal gives the top of a text, so the baseline at top + ascent less the font's own
        // ascent is expected. The check takes both runs to have the same printer ascent.
        EXPECT_EQ(texts[0].origin.y, top + ascent - tm.tmAscent);
        // y grows downwards, so a raised run has the smaller value and a direction of -1.
        EXPECT_EQ(texts[1].origin.y - texts[0].origin.y, c.direction * shift);
    }
}

TEST_F(PrintItemTest, ALineTallerThanTheTextAreaPrintsWithoutAPageEndBeforeIt) {
    Type("tall");
    // A text area of height 1 holds no line at all. Ending the page for want of room would then
    // give an empty page first, so the line has to go on the page it finds empty.
    Send(VXM_SETTEXTHEIGHT, 1);
    PageRangeRecord range{};
    range.shownPage = 1;
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    const ext::PrintJob* job = printer().lastJob();
    ASSERT_NE(job, nullptr);
    ASSERT_GE(job->pages.size(), 1u);
    EXPECT_TRUE(Has(Texts(*job->pages.front()), "tall"));
}

TEST_F(PrintItemTest, AnEmptyLastLineAfterAFullPageStartsNoPage) {
    // The 10 bytes make three lines, the last of them empty because the text ends with a line end.
    ASSERT_EQ(Send(VXM_REPLACESELECTION, 10, Ptr("one\r\ntwo\r\n")), 1);
    ASSERT_EQ(Walk().size(), 3u);
    LineRecord first = Line(Walk().front());
    const int32_t h = GetLineMetrics(doc(), es(), heap(), nullptr, &first).height;
    // Room for exactly two lines: with a line height of 50 the area is 100. The third line no
    // longer fits, yet it has nothing to print and must not start a page.
    es()->wTextHeight = static_cast<uint16_t>(2 * h);
    PageRangeRecord range{};
    range.shownPage = 1;
    ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
    EXPECT_EQ(printer().lastJob()->pages.size(), 1u);
}

TEST_F(PrintItemTest, ADibAtNaturalSizeIsScaledByPrinterOverScreenDpi) {
    ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 0, 0, 0), 1);
    const auto blits = Of(PrintOnePage(), gdi::JournalOp::DibBlt);
    ASSERT_EQ(blits.size(), 1u);
    const HDC screen = GetDC(0);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(0, screen);
    // The picture is two pixels wide and the printer has 300 dots to the inch. On a screen of 96
    // dpi this is 2 * 300 / 96 = 6, with the fraction dropped.
    EXPECT_EQ(blits[0].rect.right - blits[0].rect.left, 2 * 300 / dpi);
}

TEST_F(PrintItemTest, AKeepRatioPictureKeepsItsAspectInsideItsBox) {
    // The box is four times as wide as it is high, so a picture stretched to fill it could not
    // come out square.
    ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 2, 2000, 500), 1);
    const auto blits = Of(PrintOnePage(), gdi::JournalOp::DibBlt);
    ASSERT_EQ(blits.size(), 1u);
    const auto& r = blits[0].rect;
    EXPECT_EQ(r.right - r.left, r.bottom - r.top) << "a square source stays square";
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;

class PrintDrawTest : public PrintTest {
protected:
    // The page belongs to the printer's record of the job. Null means that nothing was printed,
    // and callers check for it.
    const gdi::Journal* Page() {
        PageRangeRecord range{};
        range.shownPage = 1;
        EXPECT_EQ(Print(engine_, PRINT_JOB, &range), 1);
        area_ = range.area;
        const ext::PrintJob* job = printer().lastJob();
        return job && !job->pages.empty() ? job->pages.front().get() : nullptr;
    }
    RECT area_{};
};

TEST_F(PrintDrawTest, ALineDrawingIsClippedToItsBox) {
    // The drawing takes one character in the text and "ab" two, so the lengths of the runs, 1 and
    // 2, must add up to the three characters of the line.
    const uint32_t pos = AppendLine(std::string(1, static_cast<char>(TC_LINE)) + "ab", {{RK_LINE, 1}, {RK_TEXT, 2}});
    // The drawing's record is filled in byte by byte: three words of size from offset 4 and the
    // handle of its segment at offset 12.
    auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 0)));
    const uint16_t size[3] = {30, 12, 4}; // width, ascent, descent
    std::memcpy(rec + 4, size, sizeof size);
    const MemHandle segment = AllocBlock(heap(), 14);
    auto* s = static_cast<uint8_t*>(LockBlock(heap(), segment));
    std::memset(s, 0, 14);
    // One line from 0, 0 to 3000, 3000, far outside a box 30 wide and 12 + 4 high. The four words
    // fill bytes 6 to 13, the end of the 14-byte segment.
    const int16_t coords[4] = {0, 0, 3000, 3000};
    std::memcpy(s + 6, coords, sizeof coords);
    UnlockBlock(heap(), segment);
    std::memcpy(rec + 12, &segment, 4);
    UnlockBlock(heap(), ObjectOf(pos, 0));
    // The line was laid out before its drawing had a size, so it is measured again before
    // printing.
    Measure();
    const gdi::Journal* page = Page();
    ASSERT_NE(page, nullptr);
    int lines = 0;
    for (const auto& e : page->entries) {
        if (e.op != gdi::JournalOp::Line) continue;
        ++lines;
        EXPECT_LT(e.clip.right - e.clip.left, 3000);
        EXPECT_LT(e.clip.bottom - e.clip.top, 3000);
        // An empty clip would pass the two checks above while hiding the drawing altogether.
        EXPECT_GT(e.clip.right - e.clip.left, 0);
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(PrintDrawTest, ARightAlignedMultiLineFieldWrapsAgainstItsRightEdge) {
    InsertFieldArgs args{10, FO_LINKED | FO_FIXEDWIDTH | FO_MULTILINE | 1, "Notes"};
    ASSERT_EQ(Send(VXM_INSERTFIELD, 0, Ptr(&args)), 1);
    ASSERT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr("alpha beta gamma delta epsilon zeta eta")), 1);
    // The width message names no field, so the caret is first put at the start, where the field
    // stands.
    Send(VXM_CARETTOSTART);
    // Half an inch, too narrow for the text, so that the field has to wrap.
    ASSERT_EQ(Send(VXM_SETFIELDWIDTH, es()->wUnit / 2), 1);
    const gdi::Journal* page = Page();
    ASSERT_NE(page, nullptr);
    std::vector<int64_t> rights;
    std::string shown;
    for (const auto& e : page->entries) {
        if (e.op != gdi::JournalOp::Text) continue;
        int64_t right = e.origin.x;
        for (int d : e.dx) right += d;
        // A piece's trailing blank stands past the edge it is aligned on.
        if (!e.text.empty() && e.text.back() == ' ') right -= e.dx.back();
        rights.push_back(right);
        shown += e.text + "|";
    }
    // With a single piece the comparison of the right edges below would hold trivially.
    ASSERT_GE(rights.size(), 2u) << shown;
    for (int64_t r : rights) EXPECT_EQ(r, rights.front()) << shown;
}

TEST_F(PrintDrawTest, WrappedTextBreaksAtBlanksAndAlignsRightAgainstTheWrapWidth) {
    const HDC dc = GetPrinterDC(es()->wPageSetupIndex);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "wrap", nullptr), 0);
    struct Case {
        int16_t alignment;
        const char* text;
        std::vector<std::pair<std::string, int>> lines; // text and x
    };
    // Each character is 10 wide, so the width of 90 holds nine, and the right edge is 100 + 90 =
    // 190. A trailing blank is left out when aligning: "aaaa " starts at 190 - 40 = 150 and "bbbb
    // cc" at 190 - 70 = 120. A hyphen also allows a break, a word too long is cut after nine
    // characters, and a line end is not drawn.
    const Case cases[] = {
        {1, "aaaa bbbb cc", {{"aaaa ", 100}, {"bbbb cc", 100}}},
        {2, "aaaa bbbb cc", {{"aaaa ", 150}, {"bbbb cc", 120}}},
        {2, "aa\r\nbb", {{"aa", 170}, {"bb", 170}}},
        {1, "aaa-bbbbbb", {{"aaa-", 100}, {"bbbbbb", 100}}},
        {1, "abcdefghijkl", {{"abcdefghi", 100}, {"jkl", 100}}},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const std::vector<int16_t> widths(text.size(), 10);
        // Every case draws on the same open page, so the drawing of the case before is cleared
        // first.
        printer().lastJob()->current->Clear();
        DrawWrappedText(c.alignment, 90, dc, 100, 50, text.data(), static_cast<uint16_t>(text.size()), 20,
                        widths.data());
        std::vector<std::pair<std::string, int>> drawn;
        int y = 0;
        for (const auto& e : printer().lastJob()->current->entries)
            if (e.op == gdi::JournalOp::Text) {
                drawn.push_back({e.text, e.origin.x});
                // Lines must come in order down the page.
                EXPECT_GE(e.rect.top, y);
                y = e.rect.top;
            }
        EXPECT_EQ(drawn, c.lines) << c.text;
    }
    // The document was a means to get a page to draw on, so it is dropped rather than printed.
    Escape(dc, ABORTDOC, 0, nullptr, nullptr);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;

// The parameter is the word wrap setting.
class PrintedPages : public PrintTest, public ::testing::WithParamInterface<bool> {};

// Random paragraphs, some ending their page by hand: every printed page holds, in order, the
// lines that fit on it by their printer heights (a line alone on a page always fits), with word
// wrap on and off.
TEST_P(PrintedPages, EachPageHoldsTheLinesThatFitOnIt) {
    SendMessage(engine_, VXM_SETWORDWRAP, GetParam() ? 1 : 0, 0);
    Send(VXM_SETTEXTHEIGHT, es()->wUnit); // a body of an inch, 300 printer pixels
    // The seed is fixed and the numbers are reduced with %, not with a distribution, whose results
    // may differ between standard libraries. A failing round can thus be repeated anywhere.
    std::mt19937 random(31);
    for (int round = 0; round < 12; ++round) {
        // Lets the insertion below replace the document of the round before.
        Send(VXM_SELECTALL);
        std::string text;
        const int paragraphs = 5 + static_cast<int>(random() % 40);
        for (int p = 0; p < paragraphs; ++p) {
            const int words = 1 + static_cast<int>(random() % 30);
            for (int w = 0; w < words; ++w) text += "w" + std::to_string(random() % 1000) + " ";
            // Each paragraph closes with its own number, which makes a line missing at a page
            // border easy to spot in the failure text.
            text += "p" + std::to_string(p) + (p + 1 < paragraphs ? "\r\n" : "");
        }
        ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), Ptr(text.c_str())), 1);
        const auto lines = Walk();
        // The last line is left out: a page end there would have nothing behind it.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (random() % 9 == 0) {
                LineRecord* at = LockLineRecord(doc(), heap(), PosBlock(lines[i]), PosOffset(lines[i]));
                at->fLineFlags |= LF_PAGEEND;
                UnlockLineRecord(doc(), heap(), PosBlock(lines[i]));
            }
        const int32_t body = es()->wTextHeight;
        std::vector<std::string> expected(1);
        int64_t used = 0;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            const int32_t h = GetLineMetrics(doc(), es(), heap(), nullptr, &line).height;
            // Page break before a line. With a body of 300 and lines of 50, six fit and the
            // seventh, at 350, opens a page. A page with nothing on it takes the line whatever its
            // height, and the last line, at position 0, opens none if it holds no more than the
            // final character.
            if (used > 0 && used + h > body && !(pos == 0 && line.UsedLen <= 1)) {
                expected.emplace_back();
                used = 0;
            }
            std::string bytes;
            // A line can be without a text block. TextEndOf gives the length to compare, so that
            // what is not drawn at the end of the line is not expected on the page.
            if (line.mhText && line.UsedLen) {
                bytes.assign(static_cast<const char*>(LockBlock(heap(), line.mhText)), TextEndOf(line, pos));
                UnlockBlock(heap(), line.mhText);
            }
            expected.back() += bytes;
            used += h;
            // Page break after a line: set by hand, or because a line higher than the body has
            // just been given a page to itself. The last line ends no page.
            if (pos != 0 && ((line.fLineFlags & LF_PAGEEND) || used > body)) {
                expected.emplace_back();
                used = 0;
            }
        }
        // A page end before a last line without text opens a page in this model that the job does
        // not print.
        if (expected.size() > 1 && expected.back().empty()) expected.pop_back();
        PageRangeRecord range{};
        range.shownPage = 1;
        ASSERT_EQ(Print(engine_, PRINT_JOB, &range), 1);
        const ext::PrintJob* job = printer().lastJob();
        ASSERT_NE(job, nullptr);
        std::vector<std::string> printed;
        for (const auto& page : job->pages) {
            printed.emplace_back();
            for (const auto& t : Texts(*page)) printed.back() += t;
        }
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(printed.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed[i], expected[i]) << "round " << round << " page " << i + 1;
        // Printing walks and locks the document's blocks; an empty answer means that the store's
        // check found nothing wrong after it.
        ASSERT_EQ(StoreFault(view_->get()), "") << "round " << round;
    }
}

// Bool gives false and true, so the whole test runs once without word wrap and once with it.
INSTANTIATE_TEST_SUITE_P(WordWrap, PrintedPages, ::testing::Bool());

} // namespace
} // namespace kw::rtc::test
