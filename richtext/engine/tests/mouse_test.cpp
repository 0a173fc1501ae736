// The left button: clicks place the caret, Shift+click and drags select, a drag below the window
// scrolls, and a drag ends when the button is up or the capture is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/store/notify.h"
#include "testkit/input.h"
#include "view_fixture.h"
#include "win16/user/queue.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class MouseTest : public ViewTest {
protected:
    // Appends to whatever pos_ already holds, so a test can put a line of its own first, as the
    // wide-line test does. It has to run before At, which needs both pos_ and height_.
    void Lines(int n) {
        for (int i = 0; i < n; ++i) pos_.push_back(AppendLine("abcdef", {{RK_TEXT, 6}}));
        Measure();
        es()->wViewFlags &= ~VF_WRAP;
        height_ = LineHeight(Line(pos_[0]));
        // At multiplies by this height; with 0 every point would fall on the top row.
        ASSERT_GT(height_, 0);
    }
    // A point on the left edge of the character at (line, column), the view's top being line 0.
    POINT At(int line, uint16_t column) {
        return POINT{static_cast<int16_t>(XOf(pos_[line], column)),
                     static_cast<int16_t>(line * height_ + height_ / 2)};
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT skips its own reset, and the hook would then refer
        // to locals that are gone.
        win16::ext::SetPollHook(nullptr);
        ViewTest::TearDown();
    }

    // The packed store position of each appended line, indexed by its line number.
    std::vector<uint32_t> pos_;
    int height_ = 0;
    kw::test::Input input_;
};

TEST_F(MouseTest, AClickPlacesTheCaretOnTheClickedCharacter) {
    Lines(5);
    struct Case {
        int line;
        uint16_t column;
    } cases[] = {{1, 3}, {3, 0}, {0, 5}, {4, 2}};
    for (const Case& c : cases) {
        const POINT p = At(c.line, c.column);
        input_.click(engine_, p.x, p.y);
        EXPECT_EQ(es()->dwCaretLine, static_cast<uint32_t>(c.line));
        EXPECT_EQ(es()->wCaretColumn, c.column) << c.line;
        // The caret keeps its line both as a number and as a store position, and the two must name
        // the same line.
        EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), pos_[c.line]);
        EXPECT_FALSE(es()->wStateFlags & SF_SELECTION) << "a click selects nothing";
        EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    }
}

TEST_F(MouseTest, ShiftClickAndADragSelect) {
    Lines(4);
    POINT p = At(0, 1);
    // This plain click sets the fixed end of the selection that the Shift+click below extends.
    input_.click(engine_, p.x, p.y);
    input_.hold(VK_SHIFT);
    p = At(2, 4);
    input_.click(engine_, p.x, p.y);
    input_.hold(VK_SHIFT, false);
    ASSERT_TRUE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(sel()->dwLineA, 0u);
    EXPECT_EQ(sel()->wColumnA, 1);
    EXPECT_EQ(sel()->dwLineB, 2u);
    EXPECT_EQ(sel()->wColumnB, 4);

    // The drag loop polls without waiting: the rest of the path comes from inside it.
    const POINT start = At(1, 1), middle = At(1, 2), end = At(3, 3);
    input_.moveTo(engine_, start.x, start.y);
    input_.press();
    win16::ext::SetPollHook([&](int count) {
        if (count == 1) input_.moveTo(engine_, end.x, end.y);
        if (count == 2) input_.release();
    });
    // This move starts the drag loop, and the hook feeds it from there: the first pass moves to
    // the end point, the second releases the button. Without the release the loop would have no
    // reason to end.
    input_.moveTo(engine_, middle.x, middle.y);
    win16::ext::SetPollHook(nullptr);
    ASSERT_TRUE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(sel()->dwLineA, 1u);
    EXPECT_EQ(sel()->wColumnA, 1);
    EXPECT_EQ(sel()->dwLineB, 3u);
    EXPECT_EQ(sel()->wColumnB, 3);
    EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    // The drag must give the capture back when it ends.
    EXPECT_EQ(GetCapture(), HWND{0});
}

TEST_F(MouseTest, ADragFromBeyondALinesTextStartsAtItsEnd) {
    Lines(3);
    // Column 6 is the end of the six-character line, and the point lies 40 pixels to the right of
    // it.
    const POINT beyond{static_cast<int16_t>(XOf(pos_[1], 6) + 40), At(1, 0).y};
    const POINT to = At(1, 2);
    UpdateWindow(engine_);
    input_.moveTo(engine_, beyond.x, beyond.y);
    input_.press();
    ASSERT_GT(es()->wCaretColumn, 6) << "the press past the text puts the caret there";
    win16::ext::SetPollHook([&](int count) {
        if (count == 1) input_.release();
    });
    input_.moveTo(engine_, to.x, to.y);
    win16::ext::SetPollHook(nullptr);
    ASSERT_TRUE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(sel()->dwLineA, 1u);
    // End A is where the drag began and not the smaller column: it is pulled back from the press
    // position to the text end at 6, while B follows the mouse to 2.
    EXPECT_EQ(sel()->wColumnA, 6);
    EXPECT_EQ(sel()->wColumnB, 2);
    // Taken before the forced repaint, so that what the drag drew is compared with what a full
    // paint draws.
    const auto shown = ViewPixels();
    InvalidateRect(engine_, nullptr, FALSE);
    UpdateWindow(engine_);
    EXPECT_EQ(shown, ViewPixels()) << "no highlight beyond the text";
}

// Holds the mouse below the window and lets the drag loop run until `stop` ends it.
class MouseDragEnd : public MouseTest, public testing::WithParamInterface<int> {};

TEST_P(MouseDragEnd, ADragBelowTheWindowScrollsALinePerPassUntilItEnds) {
    Lines(60);
    const POINT p = At(1, 1);
    input_.moveTo(engine_, p.x, p.y);
    input_.press();
    std::vector<uint32_t> lines;
    const int how = GetParam();
    // A second window is needed to take the capture away in the variant with parameter 1.
    HWND other = NewEngine();
    win16::ext::SetPollHook([&](int count) {
        lines.push_back(es()->dwCaretLine);
        // The first five passes only record the caret line; from the sixth on the drag is told to
        // end, which leaves enough entries to compare.
        if (count < 6) return;
        if (how == 0) win16::ext::SetAsyncKey(VK_LBUTTON, false); // released, no message queued
        if (how == 1) SetCapture(other);                          // capture taken away
    });
    input_.moveTo(engine_, p.x, es()->rcView.bottom + 30);
    win16::ext::SetPollHook(nullptr);
    ASSERT_GE(lines.size(), 6u);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], lines[i - 1] + 1) << i;
    EXPECT_EQ(sel()->dwLineB, es()->dwCaretLine);
    EXPECT_FALSE(es()->wOptionFlags & OF_BUTTONDOWN);
    const LineRecord caret = Line(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset));
    EXPECT_EQ(es()->wCaretLineTop + LineHeight(caret), es()->rcView.bottom) << "the caret line is brought in";
    EXPECT_EQ(win16::ext::QueueFailure(), "");
    // The hook changed only the key state or the capture, so input_ still has its own press to
    // undo.
    input_.release();
}

// 0 ends the drag by a button that is up without a message, 1 by the loss of the capture.
INSTANTIATE_TEST_SUITE_P(ReleasedOrCaptureLost, MouseDragEnd, testing::Values(0, 1));

TEST_F(MouseTest, ADragAboveTheWindowMovesThePixelsDownALinePerPass) {
    Lines(60);
    PutCaret(pos_[30], 1, 30);
    es()->wCaretLineTop = 0;
    es()->qwViewY = MakeInt64(30 * height_);
    const POINT p = At(0, 1);
    input_.moveTo(engine_, p.x, p.y);
    input_.press();
    std::vector<uint32_t> lines;
    std::vector<int> moved;
    win16::ext::SetPollHook([&](int count) {
        lines.push_back(es()->dwCaretLine);
        moved.push_back(es()->nBandDelta);
        if (count >= 5) win16::ext::SetAsyncKey(VK_LBUTTON, false);
    });
    input_.moveTo(engine_, p.x, -10);
    win16::ext::SetPollHook(nullptr);
    ASSERT_GE(lines.size(), 5u);
    for (size_t i = 1; i < lines.size(); ++i) {
        // The 1 is added on the left because the line numbers are unsigned.
        EXPECT_EQ(lines[i] + 1, lines[i - 1]) << i;
        EXPECT_EQ(moved[i], height_) << "the contents move down by the line brought in";
    }
    EXPECT_EQ(es()->wCaretLineTop, 0);
    EXPECT_EQ(Int64Value(es()->qwViewY), static_cast<int64_t>(es()->dwCaretLine) * height_);
    input_.release();
}

TEST_F(MouseTest, ADragRightOfTheWindowMovesTheViewAStepPerPassWhileTextLiesBeyond) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "abcdef";
    pos_.push_back(AppendLine(text, {{RK_TEXT, static_cast<uint16_t>(text.size())}}));
    Lines(1);
    const POINT p = At(0, 1);
    input_.moveTo(engine_, p.x, p.y);
    input_.press();
    std::vector<uint32_t> offsets;
    win16::ext::SetPollHook([&](int count) {
        offsets.push_back(es()->dwScrollX);
        if (count >= 4) win16::ext::SetAsyncKey(VK_LBUTTON, false);
    });
    // Cleared after the press, so the scroll notification looked for below must come from the
    // drag.
    parent().clear();
    input_.moveTo(engine_, es()->rcView.right + 20, p.y);
    win16::ext::SetPollHook(nullptr);
    ASSERT_GE(offsets.size(), 4u);
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_GT(offsets[i], offsets[i - 1]) << i;
    EXPECT_EQ(sel()->dwLineB, 0u);
    EXPECT_EQ(sel()->wColumnB, es()->wCaretColumn);
    EXPECT_LE(static_cast<int32_t>(es()->dwCaretX), es()->rcView.right) << "the caret stays in the window";
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VXN_HSCROLLED), codes.end());
    input_.release();
}

TEST_F(MouseTest, ADoubleClickReportsAndLeavesSelectingToTheParent) {
    Lines(2);
    const POINT p = At(1, 2);
    parent().clear();
    input_.doubleClick(engine_, p.x, p.y);
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VXN_DOUBLECLICK), codes.end());
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(MouseTest, AClickOntoAnObjectHandsItToTheObjectInsteadOfPlacingTheCaret) {
    // Builds its lines without Lines, so the measuring, the switch to no wrap and the height that
    // At relies on are done here.
    pos_.push_back(AppendLine("abcdef", {{RK_TEXT, 6}}));
    // The literal is split after \x06 because c and d are hex digits and would be read as part of
    // the escape. The object is the single character at column 2.
    pos_.push_back(AppendLine("ab\x06"
                              "cd",
                              {{RK_TEXT, 2}, {RK_OBJECT, 1}, {RK_TEXT, 2}}));
    Measure();
    es()->wViewFlags &= ~VF_WRAP;
    height_ = LineHeight(Line(pos_[0]));
    POINT p = At(0, 4);
    input_.click(engine_, p.x, p.y);
    POINT before{};
    GetCaretPos(&before);
    p = At(1, 2);
    input_.click(engine_, p.x, p.y);
    // The caret's line in the engine state does move to the object, while the caret on the screen
    // stays where the first click put it.
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->wCaretObject, RK_OBJECT);
    POINT after{};
    GetCaretPos(&after);
    EXPECT_EQ(after.x, before.x) << "the caret is not moved onto the object";
    EXPECT_EQ(after.y, before.y);
}

} // namespace
} // namespace kw::rtc::test
