// The vertical thumb, the reported scroll positions and the horizontal offset.
#include <gtest/gtest.h>

#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/scrolling.h"
#include "richtext/store/notify.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class ScrollingTest : public ViewTest {
protected:
    void Lines(int n) {
        for (int i = 0; i < n; ++i) AppendLine("line", {{RK_TEXT, 4}});
        Measure();
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(engine_, msg, wParam, lParam);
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
        const uint32_t pos = PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset);
        EXPECT_EQ(pos, Walk()[c.line]) << "the caret's record is the numbered line";
    }
    EXPECT_LE(es()->wCaretColumn, 4);
}

TEST_F(ScrollingTest, AOneLineDocumentStaysOnLineZero) {
    Measure();
    Send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(100, 0));
    EXPECT_EQ(es()->dwCaretLine, 0u);
}

TEST_F(ScrollingTest, ReportModeTellsTheParentOnlyWhenItsAnswerDiffers) {
    Lines(10);
    es()->dwCaretLine = 5; // 5 * 100 / 10
    parent().clear();
    parent().answer(VXN_QUERYVSCROLLPOS, 50);
    Send(VXM_SETVSCROLLNOTIFY, 1);
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_VSCROLLRANGE, VXN_QUERYVSCROLLPOS}));
    parent().clear();
    parent().answer(VXN_QUERYVSCROLLPOS, 20);
    UpdateVScrollBar(engine_, es());
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_QUERYVSCROLLPOS, VXN_VSCROLLPOS}));
}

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

} // namespace
} // namespace kw::rtc::test
