// The partial repaints after edits: which lines each mode paints, how a split line at the
// window's bottom moves the window, and the caret moves that scroll a line in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::JournalOp;
using kw::test::only;

struct Drawn {
    std::string text;
    int y;
};

class RepaintTest : public EditTest {
protected:
    // Lines "l00", "l01", ... of the given height (0: measured with their font), the caret on
    // line 0 at the window top.
    void Lines(int n, uint16_t height = 0) {
        for (int i = 0; i < n; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "l%02d", i);
            pos_.push_back(AppendLine(text, {{RK_TEXT, 3}}, height ? height : 10));
        }
        if (!height) Measure();
        PutCaret(pos_[0], 0, 0);
        es()->wCaretLineTop = 0;
        es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    }
    int HeightOf(int n) { return LineHeight(Line(pos_[n])); }
    void SetHeight(int n, uint16_t h) {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos_[n]), PosOffset(pos_[n]));
        line->wAscent = static_cast<uint16_t>(h - line->wDescent);
        UnlockLineRecord(doc(), heap(), PosBlock(pos_[n]));
    }
    // The caret on line n (made as line `made`, when lines before it were joined), whose top is
    // at `top`.
    void CaretOn(int n, int16_t top, uint16_t column = 0, int made = -1) {
        const uint32_t pos = pos_[made < 0 ? n : made];
        PutCaret(pos, column, static_cast<uint32_t>(n));
        es()->wCaretLineTop = top;
        es()->dwCaretX = static_cast<uint32_t>(XOf(pos, column));
    }
    // The texts drawn since the journal was cleared, with their top y.
    std::vector<Drawn> Texts() {
        std::vector<Drawn> out;
        for (const auto& e : only(kw::test::journal(engine_), JournalOp::Text))
            if (!e.text.empty() && e.text != "\xA4") out.push_back({e.text, e.rect.top}); // not the end mark
        return out;
    }
    std::string Names() {
        std::string out;
        for (const Drawn& d : Texts()) out += (out.empty() ? "" : " ") + d.text;
        return out;
    }
    std::vector<int> ScrolledBy() {
        std::vector<int> out;
        for (const auto& e : only(kw::test::journal(engine_), JournalOp::ScrollDC)) out.push_back(e.value2);
        return out;
    }
    void Repaint(int line, int32_t y, int16_t mode, int32_t bound = 0) {
        UpdateWindow(engine_);
        kw::test::clearJournal(engine_);
        parent().clear();
        ScrollAndRepaint(engine_, nullptr, doc(), es(), heap(), sel(), nullptr, pos_[line], y, bound,
                         static_cast<uint32_t>(line), mode);
    }
    int16_t H() { return es()->rcView.bottom; }
    // The window's pixels, with the caret hidden.
    std::vector<COLORREF> Pixels() {
        HideCaret(engine_);
        std::vector<COLORREF> out;
        for (int y = 0; y < H(); ++y) {
            const std::vector<COLORREF> row = Row(y, 0, es()->rcView.right);
            out.insert(out.end(), row.begin(), row.end());
        }
        ShowCaret(engine_);
        return out;
    }
    // After a partial repaint the window shows what a whole repaint of the view shows.
    bool ShowsTheWholeView() {
        const std::vector<COLORREF> partial = Pixels();
        Paint();
        return partial == Pixels();
    }

    std::vector<uint32_t> pos_;
};

std::string Range(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "l%02d", i);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out;
}

TEST_F(RepaintTest, EachModePaintsItsLinesAndNothingElse) {
    Lines(30, 10);
    ASSERT_EQ(H(), 200);
    struct Case {
        int16_t mode;
        int line;
        int32_t bound;
        std::string drawn;
    } cases[] = {
        {kRepaintLine, 5, 0, "l05"},
        {kRepaintFrom, 5, 0, Range(5, 19)}, // to the window's bottom
        {kRepaintFromHooked, 5, 0, Range(5, 19)},
        {kRepaintFrom, 5, 301, ""}, // the first-line bound lies right of the view
        {0, 5, 0, ""},
        {-6, 5, 0, ""},
        {kRepaintFrom, 27, 0, "l27 l28 l29"},
    };
    for (const Case& c : cases) {
        Repaint(c.line, 50, c.mode, c.bound);
        EXPECT_EQ(Names(), c.drawn) << c.mode << " from " << c.line;
        for (const Drawn& d : Texts())
            EXPECT_EQ(d.y, 50 + 10 * (std::stoi(d.text.substr(1)) - c.line)) << d.text;
        EXPECT_TRUE(ScrolledBy().empty());
    }
    // Below the document's end the rest of the window is cleared.
    Repaint(27, 50, kRepaintFrom);
    const int end = 50 + 3 * HeightOf(27) + LineHeight(Line(0));
    bool cleared = false;
    for (const auto& e : only(kw::test::journal(engine_), JournalOp::PatBlt))
        cleared |= e.rect.top == end && e.rect.bottom == H();
    EXPECT_TRUE(cleared) << kw::test::dump(kw::test::journal(engine_));

    es()->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    Repaint(5, 50, kRepaintFrom);
    EXPECT_TRUE(kw::test::journal(engine_).empty()) << "nothing is drawn while drawing is off";
    es()->wStateFlags |= SF_DRAWING;
}

TEST_F(RepaintTest, ALineInsertedAboveTheCaretPaintsTheTwoAboveAndMovesTheRestDown) {
    Lines(30, 10);
    CaretOn(5, 50);
    Repaint(5, 50, kRepaintInserted);
    EXPECT_EQ(Names(), "l04 l03 l05") << "the caret line in the band the move uncovered";
    EXPECT_EQ(ScrolledBy(), std::vector<int>{10});
    EXPECT_EQ(es()->wScrollArgA, 50) << "only the part from the caret line down moves";
    EXPECT_EQ(es()->nBandDelta, 10);
    EXPECT_EQ(es()->wCaretLineTop, 50);
}

TEST_F(RepaintTest, ASplitLineThatNoLongerFitsMovesTheWindowUp) {
    Lines(30, 10);
    // P is line 4, split off the caret line A (line 5) at P's top T.
    struct Case {
        uint16_t h, a;
        int16_t top;
        int moved;
        int16_t topAfter;
    } cases[] = {
        {10, 10, 185, 10, 185}, // P still fits: the window moves by A's height
        {10, 10, 195, 15, 190}, // P reaches past the bottom: A's bottom meets the window's
        {10, 30, 180, 30, 160}, // A taller than P: A goes where the move put it
        {30, 10, 175, 15, 190},
    };
    for (const Case& c : cases) {
        SetHeight(4, c.h);
        SetHeight(5, c.a);
        CaretOn(5, c.top);
        const int64_t y = Int64Value(es()->qwViewY), origin = Int64Value(es()->qwViewOrigin);
        Repaint(5, c.top, kRepaintSplit);
        EXPECT_EQ(ScrolledBy(), std::vector<int>{-c.moved}) << c.h << "/" << c.a << "/" << c.top;
        EXPECT_EQ(es()->wCaretLineTop, c.topAfter) << c.h << "/" << c.a << "/" << c.top;
        EXPECT_EQ(es()->nBandDelta, -c.moved);
        EXPECT_EQ(es()->wScrollArgB, c.top);
        EXPECT_EQ(Int64Value(es()->qwViewY) - y, c.moved);
        EXPECT_EQ(Int64Value(es()->qwViewOrigin) - origin, -(c.topAfter - c.top));
        // P in place, the uncovered band, then A where it now lies.
        const std::vector<Drawn> drawn = Texts();
        ASSERT_GE(drawn.size(), 2u) << Names();
        EXPECT_EQ(drawn.front().text, "l04");
        EXPECT_EQ(drawn.front().y, c.top);
        EXPECT_EQ(drawn.back().text, "l05");
        EXPECT_EQ(drawn.back().y, c.topAfter);
        for (const Drawn& d : Texts())
            EXPECT_GE(d.y + c.a, H() - c.moved) << d.text << " lies above the band";
    }
}

TEST_F(RepaintTest, ThePaintRectMessagePutsEveryLineWhereTheWindowPaintDoes) {
    Lines(30);
    const int h = HeightOf(0);
    // Line 0 lies partly above the window top.
    CaretOn(3, static_cast<int16_t>(3 * h - 4));
    const auto paint = only(Paint(), JournalOp::Text);
    kw::test::clearJournal(engine_);
    Send(VXM_PAINTRECT);
    const auto rect = only(kw::test::journal(engine_), JournalOp::Text);
    ASSERT_EQ(rect.size(), paint.size());
    for (size_t i = 0; i < rect.size(); ++i) {
        EXPECT_EQ(rect[i].text, paint[i].text) << i;
        EXPECT_EQ(rect[i].origin.y, paint[i].origin.y) << rect[i].text;
    }
    ASSERT_FALSE(rect.empty());
    EXPECT_EQ(rect[0].origin.y, -4 + Line(pos_[0]).wAscent);
}

TEST_F(RepaintTest, EditsRepaintOnlyTheLinesTheyChange) {
    Lines(30);
    const int h = HeightOf(0);
    const std::string below = Range(5, H() / h + 1);
    // One document through all the rows.
    struct Case {
        const char* what;
        int line, made;
        uint16_t column;
        int key; // 0: type 'x'
        std::string drawn;
        bool scrolls;
    } cases[] = {
        {"typing", 3, 3, 1, 0, "lx03", false},
        {"Delete", 3, 3, 0, VK_DELETE, "x03", false},
        {"Backspace joining", 4, 4, 0, VK_BACK, "x03l04 " + below, false}, // the lines below move up
        {"Enter", 3, 4, 1, VK_RETURN, "x x l02 03l04", true}, // the head, the two above, the band
    };
    for (const Case& c : cases) {
        CaretOn(c.line, static_cast<int16_t>(c.line * h), c.column, c.made);
        Paint(); // the window shows the view the caret now fixes
        kw::test::clearJournal(engine_);
        if (c.key)
            Key(c.key);
        else
            Type("x");
        EXPECT_EQ(Names(), c.drawn) << c.what;
        EXPECT_EQ(!ScrolledBy().empty(), c.scrolls) << c.what;
        EXPECT_TRUE(ShowsTheWholeView()) << c.what;
    }
    EXPECT_EQ(Text().substr(0, 20), "l00\nl01\nl02\nx\n03l04\n");
}

TEST_F(RepaintTest, DeletingASelectionRepaintsTheViewOnce) {
    // Each line drawn once, the joined line where the first line of the range stood.
    const std::string joined = "l00 l4 " + Range(5, 22), cut = "l00 l1 " + Range(2, 19);
    struct Case {
        const char* what;
        bool wrap;
        uint32_t lineA, lineB;
        std::string drawn;
    } cases[] = {
        {"over four lines", false, 1, 4, joined},
        {"over four wrapped lines", true, 1, 4, joined},
        {"in one line", false, 1, 1, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines(40, 10);
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        if (c.wrap) es()->wViewFlags |= VF_WRAP;
        CaretOn(static_cast<int>(c.lineB), static_cast<int16_t>(c.lineB * 10), 2);
        *sel() = Selection{1, c.lineA, 2, c.lineB, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        Paint();
        kw::test::clearJournal(engine_);
        Send(WM_CLEAR);
        EXPECT_EQ(Names(), c.drawn);
        EXPECT_TRUE(ShowsTheWholeView());
        TearDown();
        SetUp();
        pos_.clear();
    }
}

TEST_F(RepaintTest, ACharacterThatFirstBreaksAFullLineRepaintsTheView) {
    Lines(3);
    CaretOn(1, static_cast<int16_t>(HeightOf(0)), 3);
    const std::string full(kMaxTypedLine - 20, 'a');
    ASSERT_EQ(Send(VXM_REPLACESELECTION, full.size(), reinterpret_cast<LPARAM>(full.c_str())), 1);
    const uint32_t count = es()->dwLineCount;
    Type("b");
    Paint();
    Type("x");
    EXPECT_EQ(es()->dwLineCount, count + 1) << "the line was broken first";
    EXPECT_TRUE(ShowsTheWholeView());
}

// A paragraph longer than a line may hold goes in as several stretches; the window shows a
// window's worth of its wrapped lines at its end and a page above it.
TEST_F(RepaintTest, ALongWrappedParagraphFillsTheWindowAtItsEndAndAPageUp) {
    es()->wViewFlags |= VF_WRAP;
    Send(VXM_SETTEXTWIDTHPIXELS, static_cast<WPARAM>(es()->rcView.right - 20));
    std::string text;
    while (text.size() < 17000) text += "word ";
    ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
    Paint();
    const int rows = H() / es()->wCaretLineHeight;
    for (const auto& [vk, ctrl] : {std::pair{VK_END, true}, std::pair{VK_PRIOR, false}}) {
        kw::test::clearJournal(engine_);
        Key(vk, false, ctrl);
        UpdateWindow(engine_);
        EXPECT_TRUE(ShowsTheWholeView()) << vk;
        EXPECT_EQ(es()->dwScrollX, 0u) << vk << ": every line fits the text width";
        const std::vector<Drawn> drawn = Texts();
        EXPECT_GE(static_cast<int>(drawn.size()), rows - 1) << vk << ": " << Names().substr(0, 200);
        for (const Drawn& d : drawn) EXPECT_EQ(d.text.substr(0, 4), "word") << vk;
    }
}

TEST_F(RepaintTest, ATabPastTheRightEdgeMovesTheViewRight) {
    const std::string text(80, 'a');
    pos_.push_back(AppendLine(text, {{RK_TEXT, static_cast<uint16_t>(text.size())}}));
    Lines(1);
    const int width = es()->rcView.right;
    uint16_t column = 0;
    while (column < text.size() && XOf(pos_[0], static_cast<uint16_t>(column + 1)) <= width) ++column;
    ASSERT_LT(column, text.size()) << "the line reaches past the window";
    CaretOn(0, 0, column);
    Paint();
    parent().clear();
    Key(VK_TAB);
    EXPECT_EQ(es()->wCaretColumn, column + 1);
    EXPECT_GT(es()->dwScrollX, 0u);
    EXPECT_LE(static_cast<int32_t>(es()->dwCaretX), width);
    EXPECT_EQ(static_cast<int32_t>(es()->dwCaretX), XOf(pos_[0], static_cast<uint16_t>(column + 1)))
        << "the caret keeps its place in the line";
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VXN_HSCROLLED), codes.end());
    EXPECT_TRUE(ShowsTheWholeView());
}

TEST_F(RepaintTest, EnterOnTheBottomLineMovesTheWindowUpToShowTheNewLine) {
    Lines(30);
    const int h = HeightOf(0);
    struct Case {
        int16_t top; // of the caret line, at the bottom of the window
        int16_t topAfter;
    } cases[] = {
        {static_cast<int16_t>(H() - h), static_cast<int16_t>(H() - h)},
        {static_cast<int16_t>(H() - h / 2), static_cast<int16_t>(H() - h)}, // partly below the window
    };
    int line = 10;
    for (const Case& c : cases) {
        CaretOn(line, c.top, 1);
        const int64_t y = Int64Value(es()->qwViewY);
        Paint(); // the window shows the view the caret now fixes
        kw::test::clearJournal(engine_);
        parent().clear();
        Key(VK_RETURN);
        const int moved = c.top + 2 * h - H();
        EXPECT_EQ(ScrolledBy(), std::vector<int>{-moved}) << c.top;
        EXPECT_EQ(es()->nBandDelta, -moved);
        EXPECT_EQ(es()->wCaretLineTop, c.topAfter) << c.top;
        EXPECT_EQ(Int64Value(es()->qwViewY) - y, moved);
        EXPECT_EQ(es()->dwCaretLine, static_cast<uint32_t>(line + 1));
        EXPECT_TRUE(ShowsTheWholeView()) << c.top;
        line += 2;
    }
}

TEST_F(RepaintTest, AParentClosingTheWindowWhenTheRegionScrollsEndsTheRepaint) {
    const HWND other = NewEngine();
    SetFocus(other);
    const auto press = [&](WPARAM vk) {
        SendMessage(other, WM_KEYDOWN, vk, 0);
        if (IsWindow(other)) SendMessage(other, WM_KEYUP, vk, 0);
    };
    // Lines up to the window's bottom; the next Enter splits a line that no longer fits.
    for (int i = 0; i < 40 && IsWindow(other); ++i) {
        SendMessage(other, WM_CHAR, 'a', 0);
        SendMessage(other, WM_CHAR, 'b', 0);
        press(VK_LEFT);
        BlockView b(other);
        if (b.es().wCaretLineTop + 2 * static_cast<int>(b.es().wCaretLineHeight) > b.es().rcView.bottom)
            break;
        press(VK_END);
        press(VK_RETURN);
    }
    int regions = 0;
    parent().onNotify(VXN_REGIONSCROLLED, [&](const kw::test::Recorded& r) {
        if (r.control() == other) {
            ++regions;
            DestroyWindow(other);
        }
        return LRESULT{0};
    });
    press(VK_RETURN);
    EXPECT_EQ(regions, 1);
    EXPECT_FALSE(IsWindow(other));
}

// The caret moves below or above the window: the window's pixels move by the line.
TEST_F(RepaintTest, ACaretStepPastTheWindowEdgeMovesThePixels) {
    Lines(30);
    const int h = HeightOf(0);
    const int last = H() / h - 1; // the last line wholly in the window
    const int down = -(last * h + 2 * h - H());
    const auto bottom = static_cast<int16_t>(H() - h);
    struct Case {
        int line;
        int16_t top;
        uint16_t column;
        int key;
        bool shift;
        int moved;
        int16_t topAfter;
    } cases[] = {
        {last, static_cast<int16_t>(last * h), 1, VK_DOWN, false, down, bottom},
        {last, static_cast<int16_t>(last * h), 1, VK_DOWN, true, down, bottom},
        {last, static_cast<int16_t>(last * h), 3, VK_RIGHT, true, down, bottom}, // over the line end
        {5, 0, 1, VK_UP, false, h, 0},
        {5, 0, 1, VK_UP, true, h, 0},
        {5, 0, 0, VK_LEFT, false, h, 0}, // back over the line start
    };
    for (const Case& c : cases) {
        Key(VK_HOME); // drops a selection of the row before
        CaretOn(c.line, c.top, c.column);
        Paint(); // the window shows the view the caret now fixes
        kw::test::clearJournal(engine_);
        Key(c.key, c.shift);
        const bool forward = c.key == VK_DOWN || c.key == VK_RIGHT;
        const uint32_t reached = static_cast<uint32_t>(forward ? c.line + 1 : c.line - 1);
        EXPECT_EQ(es()->dwCaretLine, reached);
        EXPECT_EQ(ScrolledBy(), std::vector<int>{c.moved}) << c.key << (c.shift ? " with Shift" : "");
        EXPECT_EQ(es()->wCaretLineTop, c.topAfter);
        EXPECT_EQ(es()->nBandDelta, c.moved);
        EXPECT_EQ((es()->wStateFlags & SF_SELECTION) != 0, c.shift);
        EXPECT_TRUE(ShowsTheWholeView()) << c.key;
        if (c.shift) {
            EXPECT_EQ(sel()->dwLineB, reached);
        }
    }
}

class FreeViewTest : public RepaintTest {
protected:
    void SetUp() override {
        RepaintTest::SetUp();
        if (HasFatalFailure()) return;
        Lines(40, 10);
        Send(VXM_SETFREESCROLL, 1);
    }
    uint32_t TopPos() { return PackPos(es()->wViewTopBlock, es()->wViewTopOffset); }
};

TEST_F(FreeViewTest, TypingWithTheCaretOutsideTheWindowBringsTheViewBack) {
    Send(WM_VSCROLL, SB_PAGEDOWN);
    Send(WM_VSCROLL, SB_PAGEDOWN);
    ASSERT_GT(Int64Value(es()->qwViewOrigin), 0) << "the caret line lies above the window";
    Type("x");
    EXPECT_EQ(es()->dwViewTopLine, 0u);
    EXPECT_EQ(TopPos(), pos_[0]);
    EXPECT_EQ(Int64Value(es()->qwViewOrigin), -es()->wCaretLineTop);
    EXPECT_EQ(Text().substr(0, 4), "xl00");
}

TEST_F(FreeViewTest, TypingPaintsTheCaretLineWhereTheMovedViewShowsIt) {
    CaretOn(5, 50);
    Send(VXM_SETFREESCROLL, 1);
    Send(WM_VSCROLL, SB_LINEDOWN);
    ASSERT_EQ(Int64Value(es()->qwViewOrigin), -40);
    Paint(); // the window shows the view the caret now fixes
    kw::test::clearJournal(engine_);
    Type("x");
    const std::vector<Drawn> drawn = Texts();
    ASSERT_EQ(drawn.size(), 1u) << Names();
    EXPECT_EQ(drawn[0].text, "xl05");
    EXPECT_EQ(drawn[0].y, 40);
    EXPECT_TRUE(ShowsTheWholeView());
}

TEST_F(FreeViewTest, PageDownMovesTheViewsTopLineWithTheCaret) {
    CaretOn(2, 20);
    Key(VK_NEXT);
    EXPECT_EQ(es()->dwCaretLine - es()->dwViewTopLine, 2u) << "the caret keeps its row";
    EXPECT_EQ(es()->wCaretLineTop, 20);
    EXPECT_EQ(es()->dwViewTopLine, static_cast<uint32_t>(H() / 10 - 1)) << "a page less one line, as without";
    EXPECT_EQ(TopPos(), pos_[es()->dwViewTopLine]);
    Key(VK_PRIOR);
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->dwViewTopLine, 0u);
    EXPECT_EQ(es()->wCaretLineTop, 10) << "the row of line 1 with the document's start at the top";
}

TEST_F(FreeViewTest, CtrlHomeOnAHiddenFirstLineMakesTheFirstShownLineTheTop) {
    LineRecord* first = LockLineRecord(doc(), heap(), PosBlock(pos_[0]), PosOffset(pos_[0]));
    first->fLineFlags &= static_cast<uint16_t>(~LF_VISIBLE);
    UnlockLineRecord(doc(), heap(), PosBlock(pos_[0]));
    Send(WM_VSCROLL, SB_PAGEDOWN);
    CaretOn(30, 0);
    Key(VK_HOME, false, true);
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->dwViewTopLine, 1u);
    EXPECT_EQ(TopPos(), pos_[1]);
}

} // namespace
} // namespace kw::rtc::test
