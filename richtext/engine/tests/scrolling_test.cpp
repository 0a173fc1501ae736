// The scroll bars in both modes, the reported positions, the horizontal offset and the percentage box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/scrolling.h"
#include "richtext/store/notify.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Drives an engine window through scroll messages or direct calls, then reads the edit state and
// the codes its parent received. Lines builds and measures the text, Send delivers a message, and
// Sent looks for one code among those recorded since the parent was last cleared, so a test clears
// the parent just before the step it judges. In the plain mode the thumb moves the caret's line;
// the free scroll tests switch modes first and expect the top line to move while the caret stays.
class ScrollingTest : public ViewTest {
protected:
    // Adds n four-character lines before the line the document already ends with, so the count
    // becomes n + 1 and the last index is n. Measuring comes after the appends so that it covers
    // the new lines.
    void Lines(int n) {
        for (int i = 0; i < n; ++i) AppendLine("line", {{RK_TEXT, 4}});
        Measure();
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(engine_, msg, wParam, lParam);
    }
    bool Sent(WORD code) {
        const std::vector<WORD> codes = Codes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

TEST_F(ScrollingTest, TheThumbPutsTheCaretOnItsShareOfTheLines) {
    Lines(199); // with the last line, 200
    struct Case {
        uint16_t position;
        uint32_t line;
    } cases[] = {{100, 199}, {0, 0}, {50, 99}, {1, 1}, {99, 197}};
    for (const Case& c : cases) {
        Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(c.position, 0));
        EXPECT_EQ(es()->dwCaretLine, c.line) << c.position;
        // The line number and the caret's block and offset are separate fields, so a move that
        // updates one without the other would pass the check above and fail here.
        const uint32_t pos = PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset);
        EXPECT_EQ(pos, Walk()[c.line]) << "the caret's record is the numbered line";
    }
    EXPECT_LE(es()->wCaretColumn, 4);
}

// With one line the last index is 0, so even the thumb's far end has no other line to reach.
TEST_F(ScrollingTest, AOneLineDocumentStaysOnLineZero) {
    Measure();
    Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(100, 0));
    EXPECT_EQ(es()->dwCaretLine, 0u);
}

TEST_F(ScrollingTest, ReportModeTellsTheParentOnlyWhenItsAnswerDiffers) {
    Lines(10);
    // Sets the number alone and leaves the caret's record where it was, which is enough for the
    // reported position: 11 lines make the last index 10, hence 50.
    es()->dwCaretLine = 5; // 5 * 100 / 10
    parent().clear();
    parent().answer(VXN_QUERYVSCROLLPOS, 50);
    Send(VXM_SETVSCROLLNOTIFY, 1);
    // The comparison is exact, so it fixes the order, range before query, and also shows that no
    // position follows when the parent already answers 50.
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_VSCROLLRANGE, VXN_QUERYVSCROLLPOS}));
    parent().clear();
    parent().answer(VXN_QUERYVSCROLLPOS, 20);
    UpdateVScrollBar(engine_, es());
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_QUERYVSCROLLPOS, VXN_VSCROLLPOS}));
}

// Offsets are clamped at both ends, then checked in report mode. The parent is asked for its
// position in the same units as the offset, not in percent: an answer of 80 matches offset 80 and
// ends the exchange, while 90 differs and is reported.
TEST_F(ScrollingTest, TheHorizontalOffsetIsHeldToItsRange) {
    Lines(2);
    struct Case {
        int32_t asked;
        uint32_t got;
    } cases[] = {
        {40, 40}, {-5, 0}, {0x7FFFFFFF, es()->wHScrollRange}, {es()->wHScrollRange + 1, es()->wHScrollRange}};
    for (const Case& c : cases) {
        Send(VXM_SETHSCROLLPOS, 0, c.asked);
        EXPECT_EQ(es()->dwScrollX, c.got) << c.asked;
    }
    Send(VXM_SETHSCROLLPOS, 0, 40);
    parent().clear();
    es()->fReportHScroll = 1;
    Send(VXM_SETHSCROLLPOS, 0, 40);
    EXPECT_TRUE(Codes().empty()) << "the same offset changes nothing";
    parent().answer(VXN_QUERYHSCROLLPOS, 80);
    Send(VXM_SETHSCROLLPOS, 0, 80);
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_QUERYHSCROLLPOS});
    parent().clear();
    Send(VXM_SETHSCROLLPOS, 0, 90);
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_QUERYHSCROLLPOS, VXN_HSCROLLPOS}));
}

TEST_F(ScrollingTest, AViewResetReportsBothPositions) {
    Lines(3);
    // The flags are set directly instead of by message, and the parent is cleared afterwards, so
    // the queries found below come from the reset.
    es()->fReportVScroll = 1;
    es()->fReportHScroll = 1;
    parent().clear();
    Send(VXM_RESETVIEW);
    EXPECT_TRUE(Sent(VXN_QUERYVSCROLLPOS));
    EXPECT_TRUE(Sent(VXN_QUERYHSCROLLPOS));
}

TEST_F(ScrollingTest, MovingTheContentsUpKeepsTheCaretLineInTheWindow) {
    Lines(5);
    const int16_t H = es()->rcView.bottom;
    const int16_t L = static_cast<int16_t>(LineHeight(Line(Walk()[0])));
    ASSERT_TRUE(es()->wStateFlags & SF_DRAWING);
    // The window must hold more than two lines, or a caret line at the top would have no room to
    // step down by L and the first case would turn into the second.
    ASSERT_LT(2 * L, H);
    struct Case {
        int16_t top;
        int16_t distance;
        int32_t moved;
        int16_t topAfter;
    } cases[] = {
        {0, L, L, 0}, // room below: the line steps up by its height
        {static_cast<int16_t>(H - L), L, L, static_cast<int16_t>(H - L)},       // at the bottom: held there
        {0, static_cast<int16_t>(H + 10), L + 10, static_cast<int16_t>(H - L)}, // a jump past the window
    };
    // In each case the starting top plus the distance equals the view's movement plus the final
    // top. For the jump, 0 + (H + 10) = (L + 10) + (H - L): the line takes up what fits in the
    // window and the view moves by the rest. The view position carries over between cases, so
    // differences are compared.
    for (const Case& c : cases) {
        es()->wCaretLineTop = c.top;
        const int64_t y = Int64Value(es()->qwViewY), origin = Int64Value(es()->qwViewOrigin);
        parent().clear();
        ScrollViewBy(engine_, nullptr, doc(), es(), heap(), c.top, 4, 0, c.distance);
        EXPECT_EQ(Int64Value(es()->qwViewY) - y, c.moved) << c.top << "/" << c.distance;
        EXPECT_EQ(es()->wCaretLineTop, c.topAfter) << c.top << "/" << c.distance;
        EXPECT_EQ(Int64Value(es()->qwViewOrigin) - origin, -(c.topAfter - c.top));
        EXPECT_TRUE(Sent(VXN_REGIONSCROLLED));
    }
    // A starting value other than zero makes the final check meaningful: the call itself has to
    // bring the view position to 0.
    es()->qwViewY = MakeInt64(100);
    es()->wCaretLineTop = L; // only line 0 above
    PutCaret(Walk()[1], 0, 1);
    ScrollViewBy(engine_, nullptr, doc(), es(), heap(), L, 5, 0, 0);
    EXPECT_EQ(es()->wCaretLineTop, 0) << "the document's start stops the move down";
    EXPECT_EQ(Int64Value(es()->qwViewY), 0);
}

class FreeScrollTest : public ScrollingTest {
protected:
    void SetUp() override {
        ScrollingTest::SetUp();
        if (HasFatalFailure()) return;
        Lines(3);
        SetHeight(1, 100);
        Send(VXM_SETFREESCROLL, 1);
    }
    void SetHeight(int n, uint16_t h) {
        const uint32_t pos = Walk()[n];
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        // Height is ascent plus descent, so the ascent takes what the descent leaves; h must not
        // be less than the descent or the unsigned result wraps. The lock taken above is released
        // on the same block.
        line->wAscent = static_cast<uint16_t>(h - line->wDescent);
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    // The block, offset and line number must name the same line, and a hidden part of 0 puts that
    // line's start at the window top. The view position is not adjusted, which is why LineStep
    // reports a difference.
    void TopAt(int n) {
        const uint32_t pos = Walk()[n];
        es()->wViewTopBlock = PosBlock(pos);
        es()->wViewTopOffset = PosOffset(pos);
        es()->dwViewTopLine = static_cast<uint32_t>(n);
        es()->wViewTopY = 0;
    }
    // The pixels each step moved the view, with the top line and hidden part after it.
    struct Step {
        int64_t moved;
        uint32_t top;
        int16_t hidden;
    };
    Step LineStep(WPARAM code) {
        const int64_t before = Int64Value(es()->qwViewY);
        Send(WM_VSCROLL, code);
        return {Int64Value(es()->qwViewY) - before, es()->dwViewTopLine, es()->wViewTopY};
    }
};

TEST_F(FreeScrollTest, SwitchingOnAnchorsTheTopLineAtTheWindowTop) {
    EXPECT_TRUE(es()->wOptionFlags & OF_FREESCROLL);
    EXPECT_EQ(es()->dwViewTopLine, 0u);
    EXPECT_EQ(PackPos(es()->wViewTopBlock, es()->wViewTopOffset), Walk()[0]);
    EXPECT_EQ(Send(VXM_GETFREESCROLL), 1);
    Send(VXM_SETFREESCROLL, 0);
    EXPECT_FALSE(es()->wOptionFlags & OF_FREESCROLL);
}

TEST_F(FreeScrollTest, ATallLineIsRevealedInStepsOfAtMost32Pixels) {
    TopAt(2);
    const uint16_t h0 = Line(Walk()[0]).wAscent + Line(Walk()[0]).wDescent;
    struct Case {
        int64_t moved;
        uint32_t top;
        int16_t hidden;
    } up[] = {{-32, 1, 68}, {-32, 1, 36}, {-32, 1, 4}, {-4, 1, 0}, {-h0, 0, 0}};
    const uint32_t caret = es()->dwCaretLine;
    for (const Case& c : up) {
        const Step s = LineStep(SB_LINEUP);
        EXPECT_EQ(s.moved, c.moved);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.hidden, c.hidden);
    }
    EXPECT_EQ(es()->dwCaretLine, caret) << "the caret stays on its line";
    parent().clear();
    const Step none = LineStep(SB_LINEUP);
    EXPECT_EQ(none.moved, 0);
    EXPECT_FALSE(Sent(VXN_REGIONSCROLLED)) << "nothing above the first line";

    TopAt(1);
    Case down[] = {{32, 1, 32}, {32, 1, 64}, {32, 1, 96}, {4, 2, 0}};
    for (const Case& c : down) {
        const Step s = LineStep(SB_LINEDOWN);
        EXPECT_EQ(s.moved, c.moved);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.hidden, c.hidden);
    }
    TopAt(3);
    EXPECT_EQ(LineStep(SB_LINEDOWN).moved, 0) << "the last line stays at the top";
}

TEST_F(FreeScrollTest, TheThumbMovesOnlyTheTopLine) {
    Send(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(50, 0));
    EXPECT_NE(es()->hbmTrackBox, 0) << "the free scroller always shows the box";
    Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(100, 0));
    EXPECT_EQ(es()->dwViewTopLine, 3u);
    EXPECT_EQ(PackPos(es()->wViewTopBlock, es()->wViewTopOffset), Walk()[3]);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(es()->hbmTrackBox, 0);
    EXPECT_EQ(es()->hbmTrackStrip, 0);
}

// The first track message creates the bitmaps and sets the deferral flag; the final position
// clears all three. The caret moves during tracking as well, to 199 * 50 / 100 = 99 at the halfway
// point.
TEST_F(ScrollingTest, ThePercentageBoxLivesFromTheFirstTrackToThePosition) {
    Lines(199);
    ASSERT_TRUE(es()->wPaneFlags & PF_TRACKPERCENT);
    Send(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(0, 0));
    EXPECT_NE(es()->hbmTrackBox, 0);
    EXPECT_NE(es()->hbmTrackStrip, 0);
    EXPECT_TRUE(es()->wStateFlags & SF_DEFERNOTIFY);
    Send(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(50, 0));
    EXPECT_EQ(es()->dwCaretLine, 99u) << "the caret follows the thumb";
    Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(100, 0));
    EXPECT_EQ(es()->dwCaretLine, 199u);
    EXPECT_EQ(es()->hbmTrackBox, 0);
    EXPECT_EQ(es()->hbmTrackStrip, 0);
    EXPECT_FALSE(es()->wStateFlags & SF_DEFERNOTIFY);

    es()->wPaneFlags &= ~PF_TRACKPERCENT;
    Send(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(0, 0));
    EXPECT_EQ(es()->hbmTrackBox, 0) << "no box without the option";
    EXPECT_EQ(es()->dwCaretLine, 0u);
}

TEST_F(ScrollingTest, HorizontalStepsStayWithinTheRange) {
    Lines(2);
    const uint32_t width = static_cast<uint32_t>(es()->rcView.right);
    const uint32_t range = es()->wHScrollRange;
    parent().clear();
    // The vertical and horizontal scroll codes share their values, so SB_LINEUP here means one
    // step to the left.
    Send(WM_HSCROLL, SB_LINEUP);
    EXPECT_EQ(es()->dwScrollX, 0u);
    EXPECT_FALSE(Sent(VXN_HSCROLLED)) << "a line step at 0 does nothing";
    struct Case {
        WPARAM code;
        uint16_t position;
        uint32_t from;
        uint32_t got;
    } cases[] = {
        {SB_PAGEUP, 0, width / 2, 0},
        {SB_PAGEUP, 0, width + 5, 5},
        {SB_PAGEDOWN, 0, 0, width},
        {SB_PAGEDOWN, 0, range - 1, range},
        {SB_THUMBPOSITION, static_cast<uint16_t>(range + 50), 0, range},
        {SB_THUMBTRACK, 30, 0, 30},
    };
    // Each case sets its own starting offset, so none depends on the one before. A page is the
    // view's width: from width + 5 a page up leaves 5, while from width / 2 it stops at 0.
    for (const Case& c : cases) {
        es()->dwScrollX = c.from;
        Send(WM_HSCROLL, c.code, MAKELONG(c.position, 0));
        EXPECT_EQ(es()->dwScrollX, c.got) << c.code << " from " << c.from;
    }
}

// The tool windows above the text scroll by the reported distance, whatever step moved the view.
TEST_F(ScrollingTest, EveryHorizontalStepReportsTheDistanceMoved) {
    Lines(2);
    ASSERT_GT(es()->wHScrollRange, 0);
    for (WPARAM code : {SB_LINEDOWN, SB_LINEDOWN, SB_THUMBPOSITION, SB_PAGEUP}) {
        const auto before = static_cast<int32_t>(es()->dwScrollX);
        parent().clear();
        Send(WM_HSCROLL, code, MAKELONG(code == SB_THUMBPOSITION ? 10 : 0, 0));
        // Old offset minus new gives the distance the contents moved: negative when the offset
        // grows, positive when it shrinks. The last page up, from offset 10 to 0, gives 10. The
        // message result is narrowed to 16 bits below so that its sign survives the comparison.
        const auto moved = static_cast<int16_t>(before - static_cast<int32_t>(es()->dwScrollX));
        ASSERT_NE(moved, 0) << "step " << code;
        EXPECT_TRUE(Sent(VXN_HSCROLLED)) << "step " << code;
        EXPECT_EQ(static_cast<int16_t>(Send(VXM_GETHSCROLLDELTA)), moved) << "step " << code;
    }
}

} // namespace
} // namespace kw::rtc::test
