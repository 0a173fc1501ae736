// The control's print job: ranges, parity and copies on the printer's page journals, the
// answers when there is no job to run, one job at a time, and the progress dialog's Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/print_document.h"
#include "richtext/control/tests/control_fixture.h"
#include "testkit/printer_view.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::printer;
using win16::ext::JobEnd;
using win16::ext::PrintJob;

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
        ASSERT_EQ(firstLines_.size(), static_cast<size_t>(n));
    }
    // The first lines the given pages show.
    std::vector<int> Lines(const std::vector<int>& pages) const {
        std::vector<int> out;
        for (int p : pages) out.push_back(firstLines_.at(p - 1));
        return out;
    }
    std::vector<int> firstLines_;
    // Which "page n" each printed page of the newest job shows.
    static std::vector<int> PrintedPages() {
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
    RtcPrintSetup Setup(const char* ranges, int16_t parity = 0, int16_t copies = 1, int16_t collate = 1) {
        RtcPrintSetup s = rec_->printSetup;
        s.pageRanges = const_cast<char*>(ranges);
        s.parity = parity;
        s.copies = copies;
        s.collate = collate;
        return s;
    }
};

TEST_F(ControlPrintTest, RangesParityAndCopiesChooseThePages) {
    Pages(5);
    struct Case {
        const char* ranges;
        int16_t parity, copies, collate;
        std::vector<int> pages;
    };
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
        ASSERT_EQ(printer().jobs().size(), before + 1);
        EXPECT_EQ(printer().lastJob()->end, JobEnd::Done);
        EXPECT_EQ(PrintedPages(), Lines(c.pages)) << (c.ranges ? c.ranges : "null") << " parity " << c.parity
                                           << " copies " << c.copies << " collate " << c.collate;
        EXPECT_EQ(rec_->printing, 0);
    }
}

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
        RtcPoolFree(rec_, list.ranges);
    }
}

TEST_F(ControlPrintTest, AFailingStartAnswersMinusOneAndPrintsNothing) {
    Pages(2);
    RtcPrintSetup s = Setup(nullptr);
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, ext::FaultSpec{});
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), -1);
    ext::DisarmFault(ext::FaultPoint::PrinterStartDoc);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Failed);
    EXPECT_TRUE(printer().lastJob()->pages.empty());
    EXPECT_EQ(rec_->printing, 0);
    EXPECT_EQ(RtcPrintJob().control, 0) << "the next job may run";
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 1), 1);
}

// What a window posted to during a job does when the abort procedure dispatches it.
struct Intruder {
    static inline HWND target = 0;
    static inline std::vector<int> answers;
    static inline bool destroy = false;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_USER) {
            if (destroy) {
                DestroyWindow(target);
            } else {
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
    PostMessage(intruder, WM_USER, 0, 0);
    RtcPrintSetup s = Setup(nullptr);
    const size_t before = printer().jobs().size();
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1);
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
    EXPECT_EQ(RtcPrintDocument(control_, 0, &s, 0), 1);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_LT(printer().lastJob()->pages.size(), 3u);
    EXPECT_EQ(RtcGetControlRecord(control_), nullptr);
    EXPECT_EQ(RtcPrintJob().control, 0);
    EXPECT_EQ(RtcPrintJob().dialog, 0);
    DestroyWindow(intruder);
    control_ = 0;
}

// The parent may end the control at a page's footer, inside the engine's print run: the run's
// print items go with the engine window (the desk fails the test on anything left).
TEST_F(ControlPrintTest, AControlDestroyedAtAPageFooterLeavesNothingBehind) {
    RtcCreateParams p = PlainParams();
    p.headerFooter = 1;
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
    EXPECT_EQ(footers, 1);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(RtcPrintJob().control, 0);
}

// The third page the engine is asked for is the second copy's first: Cancel comes with it.
struct Clicker {
    static inline HWND self = 0;
    static inline int pages = 0;
    static inline WNDPROC engineProc = nullptr;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_USER && RtcPrintJob().dialog) SendMessage(RtcPrintJob().dialog, WM_COMMAND, IDCANCEL, 0);
        return msg == WM_USER ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
    }
    static LRESULT Engine(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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

} // namespace
} // namespace kw::rtc::test
