// Dividing documents into pages, in the foreground and in background steps.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../engine/tests/edit_fixture.h"
#include "../../engine/tests/store_check.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pages/pagination.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class PaginationTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        Send(VXM_SETTEXTHEIGHT, es()->wUnit); // a body of an inch, 300 printer pixels
        Send(VXM_SETPAGINATIONHEIGHT);
    }
    // n paragraphs "line 0" to "line n-1", the caret back on the first line.
    void Lines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + (i + 1 < n ? "\r\n" : "");
        ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
        Send(VXM_CARETTOSTART);
    }
    int32_t Height(uint32_t pos) {
        const LineRecord line = Line(pos);
        return GetLineMetrics(doc(), es(), heap(), nullptr, &line).height;
    }
    int32_t Body() { return static_cast<int32_t>(es()->dwPageBodyHeight); }
    void Repaginate(uint16_t header = 0) { RepaginateCmd(engine_, doc(), es(), heap(), nullptr, header, 0); }
    LineRecord& Edit(uint32_t pos) { return *LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos)); }
    void Done(uint32_t pos) { UnlockLineRecord(doc(), heap(), PosBlock(pos)); }
    void MakeHeading(uint32_t pos, uint8_t level) {
        Edit(pos).bLineState = 1;
        Edit(pos).bLineMark = level;
        Done(pos);
        Done(pos);
    }
    // The numbers of the lines that start a page after the first.
    std::vector<uint32_t> PageStarts() {
        std::vector<uint32_t> starts;
        const auto lines = Walk();
        for (uint32_t i = 0; i + 1 < lines.size(); ++i)
            if (IsPageEnd(Line(lines[i]))) starts.push_back(i + 1);
        return starts;
    }
    // Every page is full (its next line would not fit) unless a hard break or the document ends it,
    // and holds no more than the body unless it is one line; no hard break carries a soft mark.
    std::string PageFault() {
        const auto lines = Walk();
        int64_t used = 0;
        int count = 0;
        for (uint32_t i = 0; i + 1 < lines.size(); ++i) {
            const LineRecord line = Line(lines[i]);
            const int32_t h = Height(lines[i]);
            used += h;
            ++count;
            if ((line.fLineFlags & LF_PAGEEND) && (line.fLineFlags & LF_FORCEDPAGEEND))
                return "line " + std::to_string(i) + " is a hard break with a soft mark";
            if (used > Body() && count > 1)
                return "the page ending at line " + std::to_string(i) + " overflows";
            if (line.fLineFlags & LF_FORCEDPAGEEND && i + 2 < lines.size() &&
                used + Height(lines[i + 1]) <= Body() && !headings_)
                return "the page ending at line " + std::to_string(i) + " had room for the next line";
            if (IsPageEnd(line)) used = count = 0;
        }
        return {};
    }
    // A page whose lines, the document's last line too, sum past the body, unless it is a single
    // line taller than the body.
    std::string OverfullPage() {
        const auto lines = Walk();
        int64_t used = 0;
        int count = 0;
        for (uint32_t i = 0; i < lines.size(); ++i) {
            used += Height(lines[i]);
            ++count;
            if (used > Body() && count > 1)
                return "the page holding line " + std::to_string(i) + " has " + std::to_string(count) +
                       " lines of " + std::to_string(used) + " pixels";
            if (IsPageEnd(Line(lines[i]))) used = count = 0;
        }
        return {};
    }
    // The engine's page words against the marks.
    std::string CountFault() {
        const auto lines = Walk();
        uint32_t ends = 0, before = 0;
        for (uint32_t i = 0; i < lines.size(); ++i) {
            if (i == es()->dwCaretLine) before = ends;
            if (IsPageEnd(Line(lines[i]))) ++ends;
        }
        if (es()->wPage != before || es()->wPageCount != ends + 1)
            return "wPage " + std::to_string(es()->wPage) + " wPageCount " +
                   std::to_string(es()->wPageCount) + " for " + std::to_string(before) +
                   " ends before the caret line and " + std::to_string(ends);
        return {};
    }
    // What waits in the queue is handled, as a program's message loop would.
    static void Drain() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    bool headings_ = false;
};

TEST_F(PaginationTest, ThirtyPagesFillEachPageAndCountEveryPageOnce) {
    Lines(1);
    Repaginate();
    const int perPage = Body() / Height(Walk()[0]);
    ASSERT_GT(perPage, 2);
    Send(VXM_SELECTALL);
    Send(WM_CLEAR);
    Lines(30 * perPage);
    Repaginate();
    EXPECT_EQ(es()->wPageCount, 30);
    EXPECT_EQ(PageFault(), "");
    EXPECT_EQ(CountFault(), "");
    EXPECT_EQ(parent().notifications(VXN_PAGECOUNT).size(), 29u);
    EXPECT_EQ(parent().notifications(VXN_PAGINATED).size(), 29u);
    EXPECT_EQ(es()->wPageCountArg, 29);
    parent().clear();
    Repaginate();
    EXPECT_EQ(es()->wPageCount, 30) << "a second run finds the same marks";
    EXPECT_EQ(parent().notifications(VXN_PAGECOUNT).size(), 29u);
}

TEST_F(PaginationTest, ALineTallerThanTheBodyStaysOnItsPage) {
    Lines(6);
    Send(VXM_SETCARETPOS, 0, 2);
    const HBITMAP tall = CreateBitmap(20, 200, 1, 1, nullptr);
    ASSERT_EQ(Send(VXM_INSERTBITMAP, tall, 0), 1);
    DeleteObject(tall);
    Repaginate();
    ASSERT_GT(Height(Walk()[2]), Body());
    EXPECT_EQ(PageStarts()[0], 3u) << "the tall line ends the page it started on";
    EXPECT_EQ(CountFault(), "");
}

TEST_F(PaginationTest, AHardBreakEndsItsPageAndNeverCarriesASoftMark) {
    Lines(40);
    Repaginate();
    const auto soft = PageStarts();
    ASSERT_GE(soft.size(), 2u);
    // The line that ended the first page by a soft mark, and one in the middle of the second.
    for (uint32_t line : {soft[0] - 1, soft[0] + 1}) {
        Send(VXM_SETCARETPOS, 0, line);
        Send(VXM_TOGGLEPARAFLAG20);
    }
    Repaginate();
    EXPECT_EQ(PageFault(), "");
    EXPECT_EQ(CountFault(), "");
    const auto starts = PageStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], soft[0]);
    EXPECT_EQ(starts[1], soft[0] + 2);
}

TEST_F(PaginationTest, AHeadingWhoseSectionDoesNotFitMovesWithIt) {
    Lines(40);
    Repaginate();
    const uint32_t firstEnd = PageStarts()[0];
    const auto lines = Walk();
    MakeHeading(lines[firstEnd - 2], 1); // heading and two lines of its section...
    MakeHeading(lines[firstEnd + 1], 1); // ...up to the next heading
    headings_ = true;
    Repaginate();
    EXPECT_EQ(PageStarts()[0], firstEnd - 2);
    EXPECT_EQ(PageFault(), "");
    EXPECT_EQ(CountFault(), "");
}

// The hard break has ended the page already: the heading's group, longer than a page, starts the
// next page without a page counted twice.
TEST_F(PaginationTest, AHeadingAfterAHardBreakMovesWithoutASecondPageEnd) {
    Lines(40);
    Repaginate();
    const uint32_t perPage = PageStarts()[0];
    Send(VXM_SETCARETPOS, 0, 2);
    Send(VXM_TOGGLEPARAFLAG20);
    MakeHeading(Walk()[3], 1);
    Send(VXM_SETCARETPOS, 0, 20);
    Repaginate();
    const auto starts = PageStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], 3u);
    EXPECT_EQ(starts[1], 3u + perPage);
    EXPECT_EQ(CountFault(), "");
    EXPECT_EQ(es()->wPageCountArg, es()->wPageCount - 1) << "the pages reported are the pages counted";
}

// The new page holds the heading and as many lines after it as any page holds.
TEST_F(PaginationTest, AParentForcingABreakPutsTheHeadingOnTopOfAFullPage) {
    Lines(40);
    Repaginate();
    const uint32_t perPage = PageStarts()[0];
    const auto lines = Walk();
    MakeHeading(lines[2], 1);
    MakeHeading(lines[5], 2); // deeper: part of the first heading's group
    parent().onNotify(VXN_PAGEITEMTEXT2,
                      [&](const kw::test::Recorded&) { return es()->dwEventLine == 5 ? 1 : 0; });
    Repaginate();
    const auto starts = PageStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], 5u);
    EXPECT_EQ(starts[1], 5u + perPage);
    EXPECT_EQ(CountFault(), "");
}

TEST_F(PaginationTest, RepaginatingAfterAnEditClearsStaleMarks) {
    Lines(40);
    Repaginate(150);
    const uint16_t tight = es()->wPageCount;
    Repaginate();
    EXPECT_LT(es()->wPageCount, tight);
    EXPECT_EQ(PageFault(), "");
    EXPECT_EQ(CountFault(), "");
    // Three lines taken out at the start leave the old marks three lines early.
    ASSERT_EQ(PageStarts(), (std::vector<uint32_t>{6, 12, 18, 24, 30, 36}));
    Send(VXM_CARETTOSTART);
    Send(VXM_SELECTRANGE, 0, 3);
    Send(WM_CLEAR);
    ASSERT_EQ(es()->dwLineCount, 37u);
    Repaginate();
    EXPECT_EQ(PageStarts(), (std::vector<uint32_t>{6, 12, 18, 24, 30, 36}));
    EXPECT_EQ(PageFault(), "");
    EXPECT_EQ(CountFault(), "");
}

TEST_F(PaginationTest, TheStatusTextCountsThePagesWhileTheyAreFound) {
    Lines(40);
    std::vector<std::string> texts;
    parent().onNotify(VXN_STATUSTEXT, [&](const kw::test::Recorded&) {
        texts.emplace_back(es()->szNotifyText);
        return 0;
    });
    Send(VXM_PAGINATE);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "Paginate: Page 0");
    EXPECT_EQ(texts[texts.size() - 2], "Paginate: Page 6");
    EXPECT_EQ(texts.back(), "") << "the status is cleared at the end";
}

TEST_F(PaginationTest, AWaitingKeyStopsABackgroundStepAndItsSuccessor) {
    Lines(40);
    Send(VXM_PAGINATE);
    Send(VXM_SETCARETPOS, 0, 3);
    Send(VXM_TOGGLEPARAFLAG20);
    ASSERT_TRUE(es()->bRelayoutFlags & RF_PENDING);
    const uint32_t line = es()->dwRelayoutLine;
    MSG msg;
    Drain();
    PostMessage(engine_, WM_KEYDOWN, 'A', 0);
    Send(VXM_PAGINATESTEP);
    EXPECT_EQ(es()->dwRelayoutLine, line);
    EXPECT_TRUE(es()->bRelayoutFlags & RF_PENDING);
    EXPECT_FALSE(PeekMessage(&msg, engine_, VXM_PAGINATESTEP, VXM_PAGINATESTEP, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, engine_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "the key still waits";
    PostMessage(engine_, WM_MOUSEMOVE, 0, 0);
    Send(VXM_PAGINATESTEP);
    EXPECT_FALSE(es()->bRelayoutFlags & RF_PENDING) << "a mouse move does not hold the step back";
    EXPECT_TRUE(PeekMessage(&msg, engine_, VXM_PAGINATESTEP, VXM_PAGINATESTEP, PM_NOREMOVE));
    Drain();
}

TEST_F(PaginationTest, GoingToAPageOutOfRangeStopsAtTheFirstOrLastPage) {
    Lines(40);
    Send(VXM_SETCARETPOS, 0, 20);
    Send(VXM_GOTOPAGE, 0);
    EXPECT_EQ(es()->wPage, 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    Send(VXM_GOTOPAGE, 999);
    EXPECT_EQ(es()->wPage, es()->wPageCount - 1);
    EXPECT_EQ(es()->dwCaretLine, PageStarts().back());
    Send(VXM_GOTOPAGE, 2);
    EXPECT_EQ(es()->wPage, 1);
    EXPECT_EQ(es()->dwCaretLine, PageStarts()[0]);
    EXPECT_EQ(CountFault(), "");
    Send(VXM_GOTOPAGE, 999);
    EXPECT_EQ(NextPage(engine_, doc(), es(), heap(), nullptr), 0) << "no page after the last";
    EXPECT_EQ(es()->dwCaretLine, PageStarts().back());
}

TEST_F(PaginationTest, DeletingPagedTextTakesItsPageEndsAway) {
    struct Case {
        const char* name;
        uint32_t from, lines;
        uint16_t column;
    };
    const Case cases[] = {
        {"everything", 0, 39, 7},
        {"from a page's middle into the next", 3, 6, 2},
        {"whole lines across two page ends", 4, 12, 0},
        {"up to the last line", 20, 19, 7},
        {"from inside a line that ends a page", 5, 3, 2},
        {"from the start of a line that ends a page", 5, 3, 0},
    };
    for (const Case& c : cases) {
        Send(VXM_SELECTALL);
        Send(WM_CLEAR);
        Lines(40);
        Repaginate();
        ASSERT_EQ(CountFault(), "") << c.name;
        Send(VXM_SETCARETPOS, 0, c.from);
        Send(VXM_SELECTRANGE, c.column, c.lines);
        Send(WM_CLEAR);
        EXPECT_EQ(CountFault(), "") << c.name;
    }
}

// A deletion at the start of a wrapped line lets its head, or all of it, move up behind a hard
// page break; the caret goes with it onto the page before.
TEST_F(PaginationTest, TheCaretPulledUpBehindAPageBreakMovesToThePageBefore) {
    es()->wViewFlags |= VF_WRAP;
    Send(VXM_SETTEXTWIDTHPIXELS, 140);
    struct Case {
        const char* text;
        uint32_t linesAfter;
    };
    for (const Case& c : {Case{"line 2me words some words ine 27", 3}, Case{"line 2me words some wor", 2}}) {
        Send(VXM_SELECTALL);
        Send(WM_CLEAR);
        Type(c.text);
        Key(VK_RETURN);
        Type("next");
        ASSERT_EQ(es()->dwLineCount, 3u) << c.text;
        Send(VXM_SETCARETPOS, 0, 0);
        Send(VXM_TOGGLEPARAFLAG20);
        Send(VXM_SETCARETPOS, 0, 1);
        ASSERT_EQ(es()->wPage, 1) << c.text;
        Key(VK_DELETE);
        ASSERT_EQ(es()->dwCaretLine, 0u) << c.text << ": the caret moved up";
        EXPECT_EQ(es()->dwLineCount, c.linesAfter) << c.text;
        EXPECT_EQ(CountFault(), "") << c.text;
    }
}

// A select-all replacement puts a new document where the paged one was: repaginating divides the
// new text afresh, whatever the old pages had reached.
TEST_F(PaginationTest, TheLastLineOfAReplacedDocumentStartsAPageWhenItDoesNotFit) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        Send(VXM_SELECTALL);
        Send(WM_CLEAR);
        if (wrap) {
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, 140);
        } else {
            es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        }
        Lines(40);
        Repaginate();
        ASSERT_EQ(PageFault(), "");
        Send(VXM_SETCARETPOS, 0, 20);
        Send(VXM_SELECTALL);
        Lines(37); // six full pages and a line that fits on none of them
        Repaginate();
        EXPECT_EQ(OverfullPage(), "");
        EXPECT_EQ(CountFault(), "");
        EXPECT_EQ(PageStarts(), (std::vector<uint32_t>{6, 12, 18, 24, 30, 36}));
    }
}

// An edit that adds or joins lines without rewrapping any still moves the page ends after it:
// the background steps find them again.
TEST_F(PaginationTest, AnEditThatAddsOrJoinsLinesRestartsTheBackgroundPages) {
    struct Case {
        const char* name;
        int key;
        uint16_t column;
        std::vector<uint32_t> starts;
    };
    const Case cases[] = {
        {"a paragraph break", VK_RETURN, 2, {6, 12}},
        {"a join by backspace", VK_BACK, 0, {6}},
        {"a join by delete", VK_DELETE, 6, {6}},
    };
    for (bool wrap : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wrap ? ", word wrap" : ", no wrap"));
            Send(VXM_SELECTALL);
            Send(WM_CLEAR);
            if (wrap) {
                es()->wViewFlags |= VF_WRAP;
                Send(VXM_SETTEXTWIDTHPIXELS, 140);
            } else {
                es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
            }
            Lines(12);
            Repaginate();
            ASSERT_EQ(PageStarts(), (std::vector<uint32_t>{6}));
            Send(VXM_SETCARETPOS, c.column, 2);
            Key(c.key);
            Drain();
            for (int i = 0; i < 100 && !(es()->bRelayoutFlags & RF_FORCE); ++i) Send(VXM_PAGINATESTEP);
            Drain();
            EXPECT_TRUE(es()->bRelayoutFlags & RF_FORCE);
            EXPECT_EQ(PageStarts(), c.starts);
            EXPECT_EQ(OverfullPage(), "");
            EXPECT_EQ(CountFault(), "");
        }
    }
}

// Random edits, each followed by a repagination or by background steps: the caret's page and the
// page count always agree with the marks, and the store stays whole.
TEST_F(PaginationTest, PageWordsFollowTheMarksThroughRandomEdits) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        Send(VXM_SELECTALL);
        Send(WM_CLEAR);
        if (wrap) {
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, 140);
        } else {
            es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        }
        ASSERT_EQ(CountFault(), "") << "after clearing";
        Lines(30);
        ASSERT_EQ(CountFault(), "") << "after the lines";
        std::mt19937 random(wrap ? 7 : 11);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 150; ++step) {
            std::string what;
            switch (pick(6)) {
            case 0:
                what = "type";
                Type("some words ");
                break;
            case 1:
                what = "enter";
                Key(VK_RETURN);
                break;
            case 2:
                what = "backspace";
                Key(VK_BACK);
                break;
            case 3:
                what = "delete";
                Key(VK_DELETE);
                break;
            case 4:
                what = "page break";
                Send(VXM_TOGGLEPARAFLAG20);
                break;
            default:
                what = "move";
                Send(VXM_SETCARETPOS, 0, static_cast<LPARAM>(pick(static_cast<int>(es()->dwLineCount))));
                break;
            }
            if (pick(2)) {
                what += ", repaginate";
                Send(VXM_PAGINATE);
            } else {
                what += ", background";
                Drain(); // what the edit posted would hold every step back
                for (int i = 0; i < 400 && !(es()->bRelayoutFlags & RF_FORCE); ++i) Send(VXM_PAGINATESTEP);
                Drain();
            }
            ASSERT_EQ(CountFault(), "") << "step " << step << ": " << what;
            ASSERT_TRUE(es()->bRelayoutFlags & RF_FORCE) << "step " << step << ": " << what;
            ASSERT_EQ(OverfullPage(), "") << "step " << step << ": " << what;
            ASSERT_EQ(StoreFault(view_->get()), "") << "step " << step << ": " << what;
        }
    }
}

} // namespace
} // namespace kw::rtc::test
