// The control's print job: ranges, parity and copies on the printer's page journals, the
// answers when there is no job to run, one job at a time, and the progress dialog's Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/print_document.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/field_messages.h"
#include "runtime/kwgfe60w/gfe.h"
#include "testkit/printer_view.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;
using win16::ext::JobEnd;
using win16::ext::PrintJob;

// Which "page n" each printed page of the newest job shows.
std::vector<int> PrintedPages() {
    // The result can be shorter than the job's page count. It takes the number from the first text
    // entry that starts with "page " and then leaves the page, so a page without such a text adds
    // nothing. No job at all gives an empty list.
    std::vector<int> out;
    const PrintJob* job = printer().lastJob();
    if (!job) return out;
    for (const auto& page : job->pages)
        for (const auto& e : page->entries)
            if (e.op == gdi::JournalOp::Text && e.text.rfind("page ", 0) == 0) {
                out.push_back(std::stoi(e.text.substr(5)));
                break;
            }
    return out;
}

// A control made after a job went wrong prints its one page as a whole job.
void ExpectItPrintsItsPage(HWND control, int16_t noDialog) {
    // An ASSERT here returns from this helper alone. The calling test goes on, with its failure
    // recorded.
    ASSERT_NE(control, 0);
    SendMessage(RtcGetControlRecord(control)->engineWindow, VXM_REPLACESELECTION, 0,
                reinterpret_cast<LPARAM>("page 1"));
    // The job gets a copy of the record's set-up, so nothing it does to the struct reaches the
    // control's own.
    RtcPrintSetup s = RtcGetControlRecord(control)->printSetup;
    const size_t before = printer().jobs().size();
    EXPECT_EQ(RtcPrintDocument(control, 0, &s, noDialog), 1);
    ASSERT_EQ(printer().jobs().size(), before + 1);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
    EXPECT_EQ(PrintedPages(), std::vector<int>{1});
}

// Tests on this fixture first call Pages, which measures where the page breaks fall, and then
// state their expectations as page numbers that Lines turns into the "page n" lines seen on paper.
// No test has to know how many lines fit on a page.
class ControlPrintTest : public ControlTest {
protected:
    // n paragraphs "page 1" to "page n", each ending its page.
    // Lines "page 1", "page 2", ... until a whole print fills n pages; firstLines_ then holds
    // the first line of each printed page.
    void Pages(int n) {
        Type("page 1");
        int line = 1;
        for (int round = 0; round < 40; ++round) {
            RtcPrintSetup s = rec_->printSetup;
            ASSERT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1);
            firstLines_ = PrintedPages();
            if (firstLines_.size() >= static_cast<size_t>(n)) break;
            std::string more;
            for (int k = 0; k < 20; ++k) more += "\r\npage " + std::to_string(++line);
            Type(more.c_str());
        }
        // The count has to match exactly, not just reach n. If twenty lines ever filled more than
        // a page, for instance with a larger font or smaller paper, a round could step past n and
        // would fail here. Running out of the forty rounds also ends here.
        ASSERT_EQ(firstLines_.size(), static_cast<size_t>(n));
    }
    // The first lines the given pages show.
    std::vector<int> Lines(const std::vector<int>& pages) const {
        // Page numbers are 1-based. If firstLines_ were {1, 30, 59}, Lines({2, 3}) would give {30,
        // 59}. A page beyond the measured ones makes at() throw instead of reading past the end.
        std::vector<int> out;
        for (int p : pages) out.push_back(firstLines_.at(p - 1));
        return out;
    }
    std::vector<int> firstLines_;
    // Starts from the control's own set-up, so that fields not named here keep their usual values.
    // The range text is borrowed, not copied, and must outlive the job. The tests pass literals,
    // so it may only be read through this pointer.
    RtcPrintSetup Setup(const char* ranges, int16_t parity = 0, int16_t copies = 1, int16_t collate = 1) {
        RtcPrintSetup s = rec_->printSetup;
        s.pageRanges = const_cast<char*>(ranges);
        s.parity = parity;
        s.copies = copies;
        s.collate = collate;
        return s;
    }
};

// A control bound to three data rows, on a document holding the field {ONE}: each printed page
// reads as (the "page n" line it starts with, the row its field shows or 0).
class BoundPrintTest : public ControlPrintTest {
protected:
    // reportMode: the control is the report's own body; otherwise it shares a report window's data.
    void Bind(bool reportMode, int pages = 2) {
        // The report's own body has to be created with the grid parameters, so the fixture's
        // control is replaced. rec_ and engine_ belonged to the old window and are fetched again
        // before anything else uses them.
        if (reportMode) {
            DestroyWindow(control_);
            params_ = PlainParams();
            params_.gridformMode = 1;
            params_.gridformObject = &object_;
            control_ = CreateControl(&params_);
            rec_ = RtcGetControlRecord(control_);
            ASSERT_NE(rec_, nullptr);
            engine_ = rec_->engineWindow;
        }
        // The 10 is the field's id, the one the tests later hand to DataOf.
        InsertFieldArgs args{10, 0x24, "{ONE}"};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1);
        Type("\r\n");
        ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
        // The pages are measured before any data is attached, so firstLines_ describes a single
        // pass over the document. Once rows are bound, the same print gives one such pass per row.
        Pages(pages);
        // A failed ASSERT inside Pages returns from Pages only, so this check stops Bind from
        // going on with unmeasured pages.
        if (HasFatalFailure()) return;
        std::vector<std::vector<std::string>> rows = {{"row1"}, {"row2"}, {"row3"}};
        // In report mode the control's own window carries the report and must answer with bound
        // columns. Otherwise a separate window carries it, and the control is joined to that
        // window's data.
        if (reportMode) {
            gfe::AddReport(control_, &object_, {{"one"}}, rows);
            ASSERT_GT(SendMessage(control_, kGfeBoundColumns, 0, 0), 0);
            ASSERT_EQ(rec_->gridformWindow, control_);
        } else {
            report_ = MakeReportWindow();
            gfe::AddReport(report_, &object_, {{"one"}}, rows);
            ASSERT_EQ(RtcShareDataWorker(control_, report_), 1);
        }
        pageLines_ = firstLines_;
        pagesPerRow_ = pages;
        // The field stands just before the line "page 1".
        fieldPage_ = -1;
        // Nothing has printed since Pages, so the newest job is still its last measuring print,
        // made without rows. The search compares the end of each text, because the field's text
        // may stand before "page 1" in the same entry. "page 11" does not match, as its last six
        // characters are "age 11".
        const PrintJob* unbound = printer().lastJob();
        for (size_t i = 0; i < unbound->pages.size(); ++i)
            for (const auto& e : unbound->pages[i]->entries)
                if (e.op == gdi::JournalOp::Text && e.text.size() >= 6 &&
                    e.text.compare(e.text.size() - 6, 6, "page 1") == 0)
                    fieldPage_ = static_cast<int>(i);
        // Without this, a field that was not found would leave -1, and OnePass would expect no row
        // number on any page.
        ASSERT_GE(fieldPage_, 0);
    }
    using Shown = std::pair<int, int>;
    // Unlike PrintedPages, this gives one entry for each page, {0, 0} when neither text is there,
    // so a missing or extra page shows in the comparison. The first match of each kind wins. The
    // row is the single digit after "row": "row2" gives '2' - '0' = 2, which is enough for the
    // three rows Bind makes.
    static std::vector<Shown> PrintedRows() {
        std::vector<Shown> out;
        const PrintJob* job = printer().lastJob();
        if (!job) return out;
        for (const auto& page : job->pages) {
            Shown shown{0, 0};
            for (const auto& e : page->entries) {
                if (e.op != gdi::JournalOp::Text) continue;
                if (!shown.first && e.text.rfind("page ", 0) == 0) shown.first = std::stoi(e.text.substr(5));
                const size_t at = e.text.find("row");
                if (!shown.second && at != std::string::npos && at + 3 < e.text.size())
                    shown.second = e.text[at + 3] - '0';
            }
            out.push_back(shown);
        }
        return out;
    }
    // The pages of one pass over the rows, as the document's first lines show them.
    std::vector<Shown> OnePass() const {
        // With two pages per row whose first lines are a and b, and the field on the first page,
        // this gives (a,1), (b,0), (a,2), (b,0), (a,3), (b,0). fieldPage_ counts from 0 within one
        // row's pages.
        std::vector<Shown> out;
        for (int row = 1; row <= 3; ++row)
            for (int p = 0; p < pagesPerRow_; ++p) out.push_back({pageLines_.at(p), p == fieldPage_ ? row : 0});
        return out;
    }
    // The text is copied into the string before the unlock, since the locked pointer should not be
    // read after it. A null answer becomes "(none)", which cannot be mistaken for an empty field.
    std::string DataOf(uint16_t id) {
        const auto* text = reinterpret_cast<const char*>(SendMessage(engine_, VXM_LOCKFIELDTEXT, id, 0));
        std::string data = text ? text : "(none)";
        SendMessage(engine_, VXM_UNLOCKFIELDTEXT, id, 0);
        return data;
    }
    // Pass the size of the event list taken before the job. Earlier events are then left out, and
    // other kinds raised in between are dropped while the order is kept.
    static std::vector<uint16_t> PrintEvents(size_t since) {
        std::vector<uint16_t> ids;
        for (size_t i = since; i < gfe::Events().size(); ++i) {
            const uint16_t id = gfe::Events()[i].id;
            if (id == RTCE_PRINTSTART || id == RTCE_PRINTPAGE || id == RTCE_PRINTEND) ids.push_back(id);
        }
        return ids;
    }
    // Its address serves as the object's identity: the control's parameters and the report must be
    // given the same one.
    int object_ = 0;
    HWND report_ = 0;
    int pagesPerRow_ = 0, fieldPage_ = 0;
    std::vector<int> pageLines_;
};

TEST_F(ControlPrintTest, RangesParityAndCopiesChooseThePages) {
    Pages(5);
    struct Case {
        const char* ranges;
        int16_t parity, copies, collate;
        std::vector<int> pages;
    };
    // Parity 1 keeps the even pages and 2 the odd ones. A backward range such as "3-2" still runs
    // a job that ends normally, with no pages in it, while text that cannot be read, such as
    // "x1-2", prints everything just as null does. Collated copies repeat the whole run (1, 2,
    // ..., 1, 2, ...), uncollated ones repeat each page in place (1, 1, 1, 2, ...).
    const Case cases[] = {
        {"2-3", 0, 1, 1, {2, 3}},
        {"3-2", 0, 1, 1, {}},
        {"1-3,5", 0, 1, 1, {1, 2, 3, 5}},
        {"2 4", 0, 1, 1, {2, 4}},
        {"x1-2", 0, 1, 1, {1, 2, 3, 4, 5}},
        {nullptr, 0, 1, 1, {1, 2, 3, 4, 5}},
        {"", 1, 1, 1, {2, 4}},
        {nullptr, 2, 1, 1, {1, 3, 5}},
        {nullptr, 0, 3, 1, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}},
        {nullptr, 0, 3, 0, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}},
        {"2-3", 0, 2, 0, {2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        RtcPrintSetup s = Setup(c.ranges, c.parity, c.copies, c.collate);
        const size_t before = printer().jobs().size();
        EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1) << (c.ranges ? c.ranges : "null");
        // This must hold before lastJob is read, or the checks below would look at the previous
        // case's job.
        ASSERT_EQ(printer().jobs().size(), before + 1);
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
        EXPECT_EQ(PrintedPages(), Lines(c.pages)) << (c.ranges ? c.ranges : "null") << " parity " << c.parity
                                           << " copies " << c.copies << " collate " << c.collate;
        EXPECT_EQ(rec_->printing, 0);
    }
}

// The first message carries a set-up and the second a null pointer, which prints with what the
// control kept from the first.
TEST_F(ControlPrintTest, ThePrintMessageKeepsACopyOfTheRequestedRanges) {
    Pages(3);
    RtcPrintSetup req{};
    std::string ranges = "2-3";
    req.pageRanges = ranges.data();
    req.copies = 1;
    req.noDialog = 1;
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), 1);
    EXPECT_EQ(PrintedPages(), Lines({2, 3}));
    ASSERT_NE(rec_->printSetup.pageRanges, nullptr);
    EXPECT_NE(rec_->printSetup.pageRanges, ranges.data());
    // The caller's text is overwritten between the two prints. Had the control kept the caller's
    // pointer, the second print would follow "1-1" and show page 1 instead of pages 2 and 3.
    ranges = "1-1";
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, 0), 1) << "the kept ranges, not the caller's text";
    EXPECT_EQ(PrintedPages(), Lines({2, 3}));
}

TEST_F(ControlPrintTest, ThePageRangeTextIsReadAsItemsOfNumbers) {
    struct Case {
        const char* text;
        int16_t answer;
        std::vector<std::pair<int, int>> ranges;
    };
    // Comma and space both separate items, and a single number becomes a range of itself: "2 4"
    // gives (2,2) and (4,4). Empty text is a valid list of no ranges, so answer 1 with a count of
    // 0 differs from a failure. A failure may still leave the items read before it, as "1,2-3x"
    // leaves (1,1).
    const Case cases[] = {
        {"1-3,5", 1, {{1, 3}, {5, 5}}},
        {"2 4", 1, {{2, 2}, {4, 4}}},
        {"7", 1, {{7, 7}}},
        {"3-", 0, {}},
        {"1,2-3x", 0, {{1, 1}}}, // the range not followed by a comma or the end is not counted
        {"abc", 0, {}},
        {"", 1, {}},
    };
    for (const Case& c : cases) {
        RtcPageRangeList list{};
        EXPECT_EQ(RtcParsePageRange(rec_, c.text, &list), c.answer) << c.text;
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < list.count; ++i) got.emplace_back(list.ranges[i].first, list.ranges[i].last);
        EXPECT_EQ(got, c.ranges) << c.text;
        // The array comes from the control's pool and is the caller's to free, whatever the answer
        // was, because a failed parse can also have filled part of it.
        RtcPoolFree(rec_, list.ranges);
    }
}

// The printer refuses to start the document. The attempt still appears in the printer's list,
// marked as failed and without pages, and the same set-up prints once the fault is gone.
TEST_F(ControlPrintTest, AFailingStartAnswersMinusOneAndPrintsNothing) {
    Pages(2);
    RtcPrintSetup s = Setup(nullptr);
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, ext::FaultSpec{});
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), -1);
    ext::DisarmFault(ext::FaultPoint::PrinterStartDoc);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Failed);
    EXPECT_TRUE(printer().lastJob()->pages.empty());
    // Two marks have to be cleared on this path: the control's own printing flag and the control
    // named in the shared job record.
    EXPECT_EQ(rec_->printing, 0);
    EXPECT_EQ(RtcPrintJob().control, 0) << "the next job may run";
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1);
}

// What a window posted to during a job does when the abort procedure dispatches it.
struct Intruder {
    // A window procedure has no object to work on, so its instructions are static and carry over
    // from one test to the next. Each test sets them before it posts WM_USER.
    static inline HWND target = 0;
    static inline std::vector<int> answers;
    static inline bool destroy = false;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_USER) {
            if (destroy) {
                DestroyWindow(target);
            } else {
                // The target's record is looked up when the message is dispatched, which is in the
                // middle of the other control's job.
                RtcPrintSetup s = RtcGetControlRecord(target)->printSetup;
                answers.push_back(RtcPrintDocument(target, 0, &s, 1));
            }
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    static HWND Make(HINSTANCE instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.lpszClassName = "KwTestIntruder";
        RegisterClass(&wc);
        // The window is created without WS_VISIBLE and stays hidden. It exists to receive the
        // posted message.
        return CreateWindow("KwTestIntruder", "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr);
    }
};

// A print started from the abort procedure's dispatch, by another control, is refused.
TEST_F(ControlPrintTest, APrintStartedInsideAJobIsRefused) {
    Pages(2);
    RtcCreateParams p2 = PlainParams();
    const HWND other = CreateControl(&p2);
    ASSERT_NE(other, 0);
    const HWND intruder = Intruder::Make(library_);
    Intruder::target = other;
    Intruder::answers.clear();
    Intruder::destroy = false;
    // Posted before the job starts, the message waits in the queue until something dispatches it,
    // and here that is the running job. Sending it would run the second print at once, before
    // there is a job to collide with.
    PostMessage(intruder, WM_USER, 0, 0);
    RtcPrintSetup s = Setup(nullptr);
    const size_t before = printer().jobs().size();
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1);
    // Exactly one answer shows that the message really was dispatched during the job. An empty
    // list would mean the refusal was never tried.
    EXPECT_EQ(Intruder::answers, std::vector<int>{-1});
    EXPECT_EQ(printer().jobs().size(), before + 1);
    EXPECT_EQ(PrintedPages(), Lines({1, 2}));
    RtcPrintSetup s2 = RtcGetControlRecord(other)->printSetup;
    EXPECT_EQ(RtcPrintDocument(other, 0, &s2, 1), 1) << "after the job a new one runs";
    DestroyWindow(intruder);
    DestroyWindow(other);
}

// The control destroyed from the abort procedure's dispatch: the job ends as cancelled.
TEST_F(ControlPrintTest, AControlDestroyedInsideItsJobEndsItAsACancel) {
    Pages(3);
    const HWND intruder = Intruder::Make(library_);
    Intruder::target = control_;
    Intruder::destroy = true;
    PostMessage(intruder, WM_USER, 0, 0);
    RtcPrintSetup s = Setup(nullptr);
    // The answer is 1 although the job was cut short: -1 is for a job that could not start, and
    // the cancel shows in the printer's end state instead.
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_LT(printer().lastJob()->pages.size(), 3u);
    EXPECT_EQ(RtcGetControlRecord(control_), nullptr);
    EXPECT_EQ(RtcPrintJob().control, 0);
    EXPECT_EQ(RtcPrintJob().dialog, 0);
    DestroyWindow(intruder);
    // The handle names a destroyed window, so it is cleared before the fixture can use it again.
    // The record went with the window, so rec_ must not be read after the job either.
    control_ = 0;
}

// The parent may end the control at a page's footer, inside the engine's print run: the run's
// print items go with the engine window (the desk fails the test on anything left).
TEST_F(ControlPrintTest, AControlDestroyedAtAPageFooterLeavesNothingBehind) {
    RtcCreateParams p = PlainParams();
    p.headerFooter = 1;
    // A second control is made for this, so the fixture's own control_ stays alive when this one
    // is destroyed.
    const HWND control = CreateControl(&p);
    ASSERT_NE(control, 0);
    SendMessage(RtcGetControlRecord(control)->engineWindow, VXM_REPLACESELECTION, 0,
                reinterpret_cast<LPARAM>("Dear reader"));
    int footers = 0;
    parent_->onNotify(RTCN_PRINTFOOTER, [&](const kw::test::Recorded&) -> LRESULT {
        ++footers;
        DestroyWindow(control);
        return 0;
    });
    RtcPrintSetup s = RtcGetControlRecord(control)->printSetup;
    RtcPrintDocument(control, 0, &s, 1);
    // One footer means that the engine asked for nothing more on behalf of the control after it
    // was gone.
    EXPECT_EQ(footers, 1);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(RtcPrintJob().control, 0);
}

// The parent ends the control at a page's header or footer, inside the engine's print run, with
// and without the progress dialog: the job ends as cancelled and the next job prints.
TEST_F(ControlPrintTest, AControlDestroyedAtAPageBandEndsTheJobAndTheNextOnePrints) {
    // These pages belong to the fixture's control, which outlives each doomed one and prints the
    // follow-up job.
    Pages(2);
    struct Case {
        UINT event;
        int16_t noDialog;
    } const cases[] = {
        {RTCN_PRINTHEADER, 1},
        {RTCN_PRINTHEADER, 0},
        {RTCN_PRINTFOOTER, 1},
        {RTCN_PRINTFOOTER, 0},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.event == RTCN_PRINTHEADER ? "header" : "footer") + (c.noDialog ? "" : ", dialog");
        RtcCreateParams p = PlainParams();
        p.headerFooter = 1;
        const HWND doomed = CreateControl(&p);
        ASSERT_NE(doomed, 0);
        SendMessage(RtcGetControlRecord(doomed)->engineWindow, VXM_REPLACESELECTION, 0,
                    reinterpret_cast<LPARAM>("Dear reader"));
        int heard = 0;
        parent_->onNotify(c.event, [&](const kw::test::Recorded&) -> LRESULT {
            // Only the first notification destroys the control. A second one would be counted but
            // do nothing, and the check on heard would then report it.
            if (++heard == 1) DestroyWindow(doomed);
            return 0;
        });
        RtcPrintSetup s = RtcGetControlRecord(doomed)->printSetup;
        const size_t before = printer().jobs().size();
        EXPECT_EQ(RtcPrintDocument(doomed, 0, &s, c.noDialog), 1) << what;
        EXPECT_EQ(heard, 1) << what;
        EXPECT_FALSE(IsWindow(doomed)) << what;
        ASSERT_EQ(printer().jobs().size(), before + 1) << what;
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted) << what;
        EXPECT_EQ(RtcPrintJob().control, 0) << what;
        EXPECT_EQ(RtcPrintJob().dialog, 0) << what;
        // The handler refers to heard and doomed, which end with this round of the loop, so it is
        // replaced before the next job can raise the same event.
        parent_->answer(c.event, 0);

        RtcPrintSetup next = Setup(nullptr);
        EXPECT_EQ(RtcPrintDocument(control_, 0, &next, c.noDialog), 1) << what;
        ASSERT_EQ(printer().jobs().size(), before + 2) << what;
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Done) << what;
        EXPECT_EQ(PrintedPages(), Lines({1, 2})) << what << ": the next job prints";
    }
}

// The same with the doomed control as the only one: no other engine holds the module's marks or
// the page set-up entry, so whatever its job leaves behind shows.
class LastControlPrintTest : public ControlDesk {};

TEST_F(LastControlPrintTest, TheLastControlDestroyedDuringItsJobLeavesNothingBehind) {
    // A notification code of the test's own. It reaches the parent as a posted WM_COMMAND, so it
    // is heard when the job's abort procedure dispatches messages and not from inside the engine's
    // print run.
    constexpr WORD kDestroyNow = 997;
    struct Case {
        const char* name;
        WORD when; // the notification that destroys the control
        int16_t noDialog;
    } const cases[] = {
        {"header", RTCN_PRINTHEADER, 1},
        {"header, dialog", RTCN_PRINTHEADER, 0},
        {"footer, dialog", RTCN_PRINTFOOTER, 0},
        {"abort procedure", kDestroyNow, 0},
    };
    HWND doomed = 0, dialog = 0;
    WORD when = 0;
    // The handlers are installed once and serve all the cases, so what they refer to is declared
    // outside the case loop. The code is captured by value because the loop variable changes.
    for (WORD code : {RTCN_PRINTHEADER, RTCN_PRINTFOOTER, kDestroyNow})
        parent_->onNotify(code, [&, code](const kw::test::Recorded&) -> LRESULT {
            if (code == when && doomed) {
                // The dialog's handle is noted while the job still has it. After the destruction
                // the shared record shows 0, and there would be no window left to ask about.
                dialog = RtcPrintJob().dialog;
                // The exchange clears doomed before DestroyWindow runs, so a notification raised
                // during the destruction finds nothing to destroy a second time.
                DestroyWindow(std::exchange(doomed, 0));
            }
            return 0;
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtcCreateParams p = PlainParams();
        p.headerFooter = 1;
        const HWND control = CreateControl(&p);
        ASSERT_NE(control, 0);
        const HWND engine = RtcGetControlRecord(control)->engineWindow;
        SendMessage(engine, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("Dear reader"));
        // The path is read from the engine's block now, as the block is gone after the job.
        // Checking that the file exists first gives the later check for its absence a meaning.
        const std::string swap = hostPath(BlockView(engine)->heap.szSwapPath);
        ASSERT_TRUE(std::filesystem::exists(swap));
        doomed = control;
        when = c.when;
        dialog = 0;
        // In the 16-bit WM_COMMAND the notification code travels in the high word of lParam and
        // the control's window in the low word, here 0.
        if (c.when == kDestroyNow) PostMessage(*parent_, WM_COMMAND, 1, MAKELPARAM(0, kDestroyNow));
        RtcPrintSetup s = RtcGetControlRecord(control)->printSetup;
        const size_t before = printer().jobs().size();
        EXPECT_EQ(RtcPrintDocument(control, 0, &s, c.noDialog), 1);
        ASSERT_FALSE(IsWindow(control));
        ASSERT_EQ(printer().jobs().size(), before + 1);
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
        EXPECT_EQ(RtcPrintJob().control, 0);
        EXPECT_EQ(RtcPrintJob().dialog, 0);
        if (!c.noDialog) {
            ASSERT_NE(dialog, 0);
            // The handle saved by the handler must have been a real dialog, and that window must
            // be gone too, not merely forgotten by the job record.
            EXPECT_FALSE(IsWindow(dialog));
        }
        EXPECT_FALSE(HasHeldBlocks());
        EXPECT_FALSE(std::filesystem::exists(swap)) << swap;
        EXPECT_EQ(EngineModule().hbmTabMark, 0);
        EXPECT_EQ(EngineModule().hbmBreakMark, 0);
        EXPECT_EQ(EngineModule().hpalHalftone, 0);
        // A parent left disabled would take no more input, so the way out through a destroyed
        // control has to enable it as well.
        EXPECT_TRUE(IsWindowEnabled(*parent_));

        RtcCreateParams q = PlainParams();
        const HWND next = CreateControl(&q);
        ExpectItPrintsItsPage(next, c.noDialog);
        DestroyWindow(next);
    }
}

// The third page the engine is asked for is the second copy's first: Cancel comes with it.
struct Clicker {
    static inline HWND self = 0;
    static inline int pages = 0;
    static inline WNDPROC engineProc = nullptr;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Cancel goes to the dialog by SendMessage, so it has taken effect when this returns.
        // Without a dialog the message is swallowed.
        if (msg == WM_USER && RtcPrintJob().dialog) SendMessage(RtcPrintJob().dialog, WM_COMMAND, IDCANCEL, 0);
        return msg == WM_USER ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
    }
    static LRESULT Engine(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // With two pages and collated copies, requests 1 and 2 are the first copy and request 3
        // opens the second. The click is posted, not sent, so it waits until the job next
        // dispatches messages, and the request itself still goes on to the engine.
        if (msg == VXM_PRINT && ++pages == 3) PostMessage(self, WM_USER, 0, 0);
        return CallWindowProc(engineProc, hwnd, msg, wParam, lParam);
    }
};

// Cancel on the progress dialog while the second copy prints.
TEST_F(ControlPrintTest, CancelInTheSecondCopyEndsWithAbortDoc) {
    Pages(2);
    WNDCLASS wc{};
    wc.lpfnWndProc = Clicker::Proc;
    wc.hInstance = library_;
    wc.lpszClassName = "KwTestClicker";
    RegisterClass(&wc);
    Clicker::self = CreateWindow("KwTestClicker", "", WS_POPUP, 0, 0, 10, 10, 0, 0, library_, nullptr);
    const HWND clicker = Clicker::self;
    Clicker::pages = 0;
    // The engine window is subclassed after Pages has run, so the measuring prints do not add to
    // the count. The previous procedure is kept because each message is passed on to it. The
    // subclass stays for the rest of the window's life, which works because Clicker's members are
    // static.
    Clicker::engineProc = reinterpret_cast<WNDPROC>(
        SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&Clicker::Engine)));
    RtcPrintSetup s = Setup(nullptr, 0, 3, 1);
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1) << "a cancelled job still ran";
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_EQ(PrintedPages(), Lines({1, 2})) << "the third page was still open at the Cancel";
    EXPECT_EQ(RtcPrintJob().dialog, 0);
    DestroyWindow(clicker);
}

// Every pass over the data starts at the first row with its fields refilled, and the row shown
// before the job is shown again after it.
TEST_F(BoundPrintTest, EachCollatedCopyStartsAgainAtTheFirstRow) {
    Bind(false);
    // Row 2 is chosen because it is neither the first nor the last. A job that left the control on
    // the row where printing began or ended would be noticed.
    rec_->currentRow = 2;
    RtcSyncRow(control_, 1);
    ASSERT_EQ(DataOf(10), "row2");
    struct Case {
        int16_t copies, collate;
    } const cases[] = {{1, 1}, {2, 1}, {3, 1}, {2, 0}};
    for (const Case& c : cases) {
        RtcPrintSetup s = Setup(nullptr, 0, c.copies, c.collate);
        EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1);
        // For two copies both orders give twelve pages. Collated, the six pages of a pass come
        // twice in a row, uncollated each page is doubled before the next one.
        std::vector<Shown> expected;
        if (c.collate) {
            for (int n = 0; n < c.copies; ++n)
                for (const Shown& page : OnePass()) expected.push_back(page);
        } else {
            for (const Shown& page : OnePass())
                for (int n = 0; n < c.copies; ++n) expected.push_back(page);
        }
        EXPECT_EQ(PrintedRows(), expected) << c.copies << " copies, collate " << c.collate;
        // Three rows of two pages. The total does not grow with the number of copies.
        EXPECT_EQ(rec_->printPageTotal, 6);
        EXPECT_EQ(rec_->currentRow, 2);
        EXPECT_EQ(DataOf(10), "row2");
    }
}

// In a report the job raises its events: a non-zero page answer skips the page, and the pages
// after it keep their numbers and rows.
TEST_F(BoundPrintTest, AReportHearsThePrintEventsAndCanSkipAPage) {
    Bind(true);
    // The event's first argument is the page number, counted from 1 over all rows. Page 3 is the
    // first page of row 2, the third entry of the expected pass, hence the erase at begin() + 2
    // below.
    gfe::AnswerEvent(RTCE_PRINTPAGE, [](const gfe::Event& e) { return e.args[0] == 3 ? 1 : 0; });
    const size_t before = gfe::Events().size(), printsDone = gfe::CallsOf("gfe_print_done").size();
    RtcPrintSetup s = Setup(nullptr);
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1);
    std::vector<Shown> expected = OnePass();
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(PrintedRows(), expected);

    std::vector<uint16_t> ids{RTCE_PRINTSTART};
    // Six page events for five printed pages: the skipped page is announced too, since it is the
    // answer to its event that skips it.
    for (int k = 1; k <= 6; ++k) ids.push_back(RTCE_PRINTPAGE);
    ids.push_back(RTCE_PRINTEND);
    EXPECT_EQ(PrintEvents(before), ids);
    std::vector<int32_t> pageArgs;
    for (size_t i = before; i < gfe::Events().size(); ++i) {
        const gfe::Event& e = gfe::Events()[i];
        if (e.id == RTCE_PRINTSTART) {
            EXPECT_EQ(e.args[0], 6) << "the total over all rows";
        }
        if (e.id == RTCE_PRINTPAGE) pageArgs.push_back(e.args[0]);
    }
    EXPECT_EQ(pageArgs, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // The report is told once for the whole job, however many pages or rows it had.
    EXPECT_EQ(gfe::CallsOf("gfe_print_done").size(), printsDone + 1);
}

// The report's script ends the control from a page's print event, with and without the progress
// dialog: the job ends as cancelled and another control's job prints.
class ReportDestroyedTest : public BoundPrintTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(ReportDestroyedTest, AReportDestroyedAtAPageEventEndsTheJob) {
    const int16_t noDialog = GetParam();
    Bind(true);
    // The handler captures its own copy of the handle, so it does not depend on control_, which is
    // cleared below.
    const HWND doomed = control_;
    gfe::AnswerEvent(RTCE_PRINTPAGE, [doomed](const gfe::Event& e) {
        if (e.args[0] == 2) DestroyWindow(doomed);
        return 0;
    });
    RtcPrintSetup s = Setup(nullptr);
    const size_t before = printer().jobs().size();
    EXPECT_EQ(RtcPrintDocument(doomed, 0, &s, noDialog), 1);
    EXPECT_FALSE(IsWindow(doomed));
    control_ = 0;
    rec_ = nullptr;
    ASSERT_EQ(printer().jobs().size(), before + 1);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    // The control goes at the event for page 2, before that page is printed, so page 1 is the only
    // one in the job.
    EXPECT_EQ(printer().lastJob()->pages.size(), 1u);
    EXPECT_EQ(RtcPrintJob().control, 0);
    EXPECT_EQ(RtcPrintJob().dialog, 0);

    RtcCreateParams p = PlainParams();
    ExpectItPrintsItsPage(CreateControl(&p), noDialog);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDialog, ReportDestroyedTest, ::testing::Values(int16_t{1}, int16_t{0}));

// The report's print message prints on the context the report hands out and tells the report
// when it is done with it (the fixture's leak check sees a context it never got back).
TEST_F(BoundPrintTest, TheReportPrintMessagePrintsOnTheReportsContext) {
    Bind(true);
    gfe::Report* report = gfe::FindReport(control_);
    ASSERT_NE(report, nullptr);
    // The set-up comes from the report here and not from the caller. Pages 3 and 4 count across
    // the rows, so with two pages per row they are both pages of row 2, entries 2 and 3 of
    // OnePass.
    report->printInfo.copies = 1;
    report->printInfo.collate = 1;
    report->printInfo.pageRanges = const_cast<char*>("3-4");
    const size_t before = printer().jobs().size();
    EXPECT_EQ(SendMessage(control_, kGfePrinterDC, 0, 1), 1);
    ASSERT_EQ(printer().jobs().size(), before + 1);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
    EXPECT_EQ(PrintedRows(), (std::vector<Shown>{OnePass()[2], OnePass()[3]}));
    const auto calls = gfe::Calls();
    // Each index ends as the position of the last call of that name, or stays -1 if it was never
    // made. As printInfo must be at least 0 and each later index larger than the one before, a
    // missing call fails as surely as a wrong order.
    int printInfo = -1, printed = -1, done = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "gfe_get_print_info") printInfo = static_cast<int>(i);
        if (calls[i].name == "gfe_print_done") printed = static_cast<int>(i);
        if (calls[i].name == "gfe_print_message_done") done = static_cast<int>(i);
    }
    EXPECT_GE(printInfo, 0);
    EXPECT_GT(printed, printInfo);
    EXPECT_GT(done, printed) << "the context goes back after the job";
    EXPECT_EQ(calls[static_cast<size_t>(done)].window, control_);
}

// The answers when no job can run, through the print message a caller sends.
TEST_F(ControlPrintTest, ThePrintMessageAnswersMinusOneWhenTheJobCannotStart) {
    Pages(2);
    // The zeroed request has no ranges and no parity, so it asks for every page. It is sent again
    // unchanged after the fault is lifted.
    RtcPrintSetup req{};
    req.copies = 1;
    req.noDialog = 1;
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, ext::FaultSpec{});
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), -1) << "STARTDOC fails";
    ext::DisarmFault(ext::FaultPoint::PrinterStartDoc);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Failed);

    EXPECT_EQ(rec_->printing, 0);
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), 1) << "the next one runs";
}

class NoPrinterTest : public ControlDesk {};

TEST_F(NoPrinterTest, ThePrintMessageAnswersMinusOneWithoutAPrinter) {
    // This empties the default printer entry of the Windows profile before the control is created,
    // so neither the control nor the job can find a device.
    WriteProfileString("windows", "device", "");
    RtcCreateParams params = PlainParams();
    const HWND control = CreateControl(&params);
    ASSERT_NE(control, 0);
    SendMessage(RtcGetControlRecord(control)->engineWindow, VXM_REPLACESELECTION, 0,
                reinterpret_cast<LPARAM>("text"));
    RtcPrintSetup req{};
    req.copies = 1;
    EXPECT_EQ(SendMessage(control, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), -1);
    // Unlike a failing start of the document, this case leaves no job at all in the printer's
    // list. The request also leaves noDialog at 0, so the check that no dialog remains means
    // something.
    EXPECT_TRUE(printer().jobs().empty());
    EXPECT_EQ(RtcGetControlRecord(control)->printing, 0);
    EXPECT_EQ(RtcPrintJob().control, 0);
    EXPECT_EQ(RtcPrintJob().dialog, 0);
}

// A WM_QUIT met by the abort procedure stops the job, and the application's own loop still gets it.
TEST_F(ControlPrintTest, AQuitDuringTheJobStopsItAndReachesTheApplication) {
    Pages(3);
    // The quit is posted after the measuring prints, so the job under test is the first to meet
    // it.
    PostQuitMessage(7);
    RtcPrintSetup s = Setup(nullptr);
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_LT(printer().lastJob()->pages.size(), 3u);
    EXPECT_EQ(RtcPrintJob().dialog, 0);
    MSG msg{};
    int seen = 0;
    while (GetMessage(&msg, 0, 0, 0)) {
        DispatchMessage(&msg);
        // GetMessage returns 0 on WM_QUIT and ends the loop. The limit turns an endless stream of
        // other messages into a failure.
        ASSERT_LT(++seen, 1000) << "no WM_QUIT came";
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code has to survive as well: the 7 given to PostQuitMessage comes back in wParam.
    EXPECT_EQ(msg.wParam, 7);
}

} // namespace
} // namespace kw::rtc::test
