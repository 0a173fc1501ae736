// The highlight after a Shift move or a drag: only the band the second end crossed is inverted,
// and the window then shows what a full repaint shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The tests check two things after a step, and each needs the other. The journal without text
// output shows that the window was not simply repainted, and the pixels show that the inversion
// left the right picture.
class MovedBand : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        // The lines differ in length and one is empty, so moves up and down cross uneven line ends
        // and a line without text.
        for (const char* line : {"first line", "second line, longer", "", "fourth"}) {
            Type(line);
            Key(VK_RETURN);
        }
        Type("last");
        Send(VXM_CARETTOSTART);
        // Paints what is pending, so that drawing recorded later belongs to the move under test.
        UpdateWindow(engine_);
    }
    // Thirty more lines; the caret back at the start.
    void LongerThanTheWindow() {
        // Each round goes to the end with Ctrl+End and breaks the line before typing, so the five
        // lines become 35 with no empty one at the end.
        for (int i = 0; i < 30; ++i) {
            Key(VK_END, false, true);
            Key(VK_RETURN);
            Type("more text " + std::to_string(i));
        }
        Send(VXM_CARETTOSTART);
        UpdateWindow(engine_);
    }
    // Overwrites the window and adds text output to the journal. Callers therefore read the
    // journal and take their own pixels first, in separate statements, because the order in which
    // the arguments of one comparison are evaluated is not fixed.
    std::vector<COLORREF> Repainted() {
        InvalidateRect(engine_, nullptr, FALSE);
        UpdateWindow(engine_);
        return ViewPixels();
    }
};

TEST_F(MovedBand, AShiftMoveInvertsOnlyWhatItCrossed) {
    const struct {
        int vk;
        bool ctrl;
    } moves[] = {{VK_RIGHT, false}, {VK_RIGHT, true}, {VK_DOWN, false}, {VK_DOWN, false},
                 {VK_END, false},   {VK_DOWN, false}, {VK_LEFT, false}, {VK_UP, false},
                 {VK_UP, false},    {VK_HOME, false}, {VK_UP, false},   {VK_UP, false},
                 {VK_DOWN, false},  {VK_END, true},   {VK_UP, false},   {VK_HOME, true}};
    int step = 0;
    for (const auto& m : moves) {
        ++step;
        kw::test::clearJournal(engine_);
        Key(m.vk, true, m.ctrl);
        const auto drawn = kw::test::journal(engine_);
        EXPECT_TRUE(kw::test::only(drawn, kw::test::JournalOp::Text).empty())
            << "step " << step << ": the move repainted text\n"
            << kw::test::dump(drawn);
        const auto shown = ViewPixels();
        EXPECT_EQ(shown, Repainted()) << "step " << step;
    }
    // Holds although the last move, Shift+Ctrl+Home, returns to the document start from which the
    // first one set out.
    EXPECT_TRUE(es()->wStateFlags & SF_SELECTION);
}

TEST_F(MovedBand, ShiftCtrlEndAndHomeBeyondTheWindowRepaintWhatTheyShow) {
    LongerThanTheWindow();
    // Makes a small selection at the start first, so the jump to the end has to extend an existing
    // one. The journal is not checked here, since newly shown lines must be drawn as text.
    Key(VK_RIGHT, true);
    Key(VK_END, true, true);
    UpdateWindow(engine_);
    EXPECT_GT(Int64Value(es()->qwViewY), 0) << "the view moved to the end";
    const auto shown = ViewPixels();
    EXPECT_EQ(shown, Repainted());
    EXPECT_EQ(sel()->dwLineA, 0u);
    EXPECT_EQ(sel()->dwLineB, es()->dwCaretLine);
    Key(VK_HOME, true, true);
    UpdateWindow(engine_);
    EXPECT_EQ(Int64Value(es()->qwViewY), 0) << "the view moved back to the start";
    const auto back = ViewPixels();
    EXPECT_EQ(back, Repainted());
}

TEST_F(MovedBand, AShiftClickInvertsOnlyTheDifference) {
    kw::test::Input mouse;
    const int h = LineHeight(Line(Walk().front()));
    mouse.click(engine_, 20, h / 2);
    const int clicks[][2] = {{40, 3}, {10, 1}, {70, 1}, {5, 0}};
    for (const auto& c : clicks) {
        kw::test::clearJournal(engine_);
        mouse.hold(VK_SHIFT);
        mouse.click(engine_, c[0], c[1] * h + h / 2);
        mouse.hold(VK_SHIFT, false);
        const auto drawn = kw::test::journal(engine_);
        EXPECT_TRUE(kw::test::only(drawn, kw::test::JournalOp::Text).empty()) << kw::test::dump(drawn);
        const auto shown = ViewPixels();
        EXPECT_EQ(shown, Repainted()) << c[0] << "," << c[1];
    }
    EXPECT_TRUE(es()->wStateFlags & SF_SELECTION);
}

TEST_F(MovedBand, ADragInvertsOnlyWhatItCrossed) {
    kw::test::Input mouse;
    const int h = LineHeight(Line(Walk().front()));
    auto at = [h](int x, double line) {
        return POINT{static_cast<int16_t>(x), static_cast<int16_t>(h * line)};
    };
    // The second value counts line heights, so 0.5 is the middle of the first line and 3.5 the
    // middle of the fourth.
    const POINT path[] = {at(30, 0.5), at(60, 1.5), at(20, 0.5), at(5, 3.5), at(40, 0.5)};
    mouse.moveTo(engine_, 2, h / 2);
    mouse.press();
    int step = 0;
    win16::ext::SetPollHook([&](int count) {
        if (count % 2) return; // a pass with the last point, then the next point
        // Pass 2 gives 0 and sends the first point. Pass 4 gives 1, checks the result of point 0
        // and sends point 1. Pass 12 gives 5, checks the last point and releases the button.
        const size_t i = static_cast<size_t>(count / 2 - 1);
        if (i > 0) {
            ++step;
            EXPECT_TRUE(kw::test::only(kw::test::journal(engine_), kw::test::JournalOp::Text).empty())
                << "point " << i - 1 << " repainted text";
            const auto shown = ViewPixels();
            EXPECT_EQ(shown, Repainted()) << "after point " << i - 1;
        }
        // Drops the text that Repainted has just drawn, which would otherwise be counted against
        // the next point.
        kw::test::clearJournal(engine_);
        if (i < std::size(path))
            mouse.moveTo(engine_, path[i].x, path[i].y);
        else
            mouse.release();
    });
    mouse.moveTo(engine_, 4, h / 2);
    win16::ext::SetPollHook(nullptr);
    // All five points must have been checked; a drag that ended early would otherwise pass
    // unnoticed.
    EXPECT_EQ(step, static_cast<int>(std::size(path)));
    EXPECT_TRUE(es()->wStateFlags & SF_SELECTION);
}

TEST_F(MovedBand, ADragBelowTheWindowKeepsTheHighlightAsItScrolls) {
    LongerThanTheWindow();
    const int h = LineHeight(Line(Walk().front()));
    kw::test::Input mouse;
    mouse.moveTo(engine_, 30, h / 2);
    mouse.press();
    int checked = 0;
    win16::ext::SetPollHook([&](int count) {
        if (count == 1) mouse.moveTo(engine_, 25, es()->rcView.bottom + 10);
        // The first two passes are not checked: the mouse leaves the window only in pass 1, so the
        // scrolling gets a pass to start. Passes 3 to 7 are the five that count.
        if (count < 3) {
            kw::test::clearJournal(engine_);
            return;
        }
        EXPECT_TRUE(kw::test::only(kw::test::journal(engine_), kw::test::JournalOp::Text).size() <= 2)
            << "pass " << count << " repainted more than the line it brought in";
        const auto shown = ViewPixels();
        EXPECT_EQ(shown, Repainted()) << "pass " << count;
        kw::test::clearJournal(engine_);
        if (++checked == 5) mouse.release();
    });
    mouse.moveTo(engine_, 30, h + h / 2);
    win16::ext::SetPollHook(nullptr);
    EXPECT_EQ(checked, 5);
    EXPECT_GT(es()->dwCaretLine, 10u) << "the drag scrolled";
}

} // namespace
} // namespace kw::rtc::test
