/*
 * Sends the engine's document messages to a live edit window and reads the effect back from the
 * edit state, the line records or a query message. Lengths exist twice there: in the document's
 * unit, which the caller chooses as parts of an inch, and in layout units, which the lines are
 * broken by. The tests check that the two stay in step, that display and hiding modes move or hide
 * the caret, and that a new width breaks the text again.
 */
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/document_commands.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/module_data.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Adds access to the page setup, whose resolution and scale the expected layout values are
// computed from.
class DocumentCommandsTest : public EditTest {
protected:
    PageSetup OwnSetup() {
        // Zeroed first, then filled from the table entry that the edit state names by index.
        PageSetup ps{};
        ReadPageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
        return ps;
    }
};

// With 1000 units to the inch, a margin of 1000 is one inch, so its layout value equals the
// horizontal resolution. At 2540 units the same inch reads 2540, and a margin of 1 becomes 2.54,
// stored as 2. The layout values must not move, or changing the unit would shift the text.
TEST_F(DocumentCommandsTest, AUnitChangeRescalesTheDocumentValuesAndKeepsTheLayoutOnes) {
    Send(VXM_SETUNIT, 1000);
    ASSERT_EQ(es()->wUnit, 1000);
    Send(VXM_SETLEFTMARGIN, 1000);
    Send(VXM_SETTOPMARGIN, 1);
    const uint16_t left = es()->wLeftMargin, top = es()->wTopMargin, width = es()->wTextWidth;
    EXPECT_EQ(left, static_cast<uint16_t>(OwnSetup().wLayoutDpiX)) << "an inch";
    Send(VXM_SETUNIT, 2540);
    EXPECT_EQ(es()->wUnit, 2540);
    EXPECT_EQ(es()->wLeftMarginDoc, 2540);
    EXPECT_EQ(es()->wTopMarginDoc, 2) << "2.54 rounds down";
    EXPECT_EQ(es()->wLeftMargin, left);
    EXPECT_EQ(es()->wTopMargin, top);
    EXPECT_EQ(es()->wTextWidth, width);
    // The left margin survives the way back exactly. A value cut by rounding, such as the top
    // margin's 2, need not.
    Send(VXM_SETUNIT, 1000);
    EXPECT_EQ(es()->wLeftMarginDoc, 1000);
    const uint16_t before = es()->wLeftMarginDoc;
    Send(VXM_SETUNIT, 1000);
    EXPECT_EQ(es()->wLeftMarginDoc, before) << "the unit in force changes nothing";
}

TEST_F(DocumentCommandsTest, ATextAreaOfWidthZeroFollowsTheWindowAndHeightZeroKeepsTheHeight) {
    const PageSetup ps = OwnSetup();
    const uint16_t height = es()->wTextHeight;
    Send(VXM_SETTEXTAREA, 0, MAKELONG(0, 0));
    // Width 0 takes the view's right edge, converted from screen to layout units.
    EXPECT_EQ(es()->wTextWidth, static_cast<uint16_t>(ScreenToLayout(es()->rcView.right, ps.lLayoutScale)));
    EXPECT_EQ(es()->wTextHeight, height);
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    Send(VXM_SETTEXTWIDTH, 2540);
    EXPECT_EQ(es()->wTextWidthDoc, 2540);
    EXPECT_EQ(es()->wTextWidth, static_cast<uint16_t>(DocToLayout(2540, ps.wLayoutDpiX, es()->wUnit)));
    // Zero means the window's width in the pixel variant too, replacing the fixed width set just
    // before.
    Send(VXM_SETTEXTWIDTHPIXELS, 0);
    EXPECT_EQ(es()->wTextWidth, static_cast<uint16_t>(ScreenToLayout(es()->rcView.right, ps.lLayoutScale)));
    EXPECT_EQ(Send(VXM_PING), 1);
}

// Display-only mode drops the selection and hides the caret, so a following clear leaves the text
// alone. The caret can be allowed separately within that mode, and it comes back by itself when
// the mode ends, even with that permission withdrawn.
TEST_F(DocumentCommandsTest, DisplayOnlyModeRefusesClearingAndHidesTheCaret) {
    Type("keep me");
    Key(VK_HOME, true);
    ASSERT_TRUE(es()->wStateFlags & SF_SELECTION);
    Send(VXM_SETDISPLAYONLY, 1);
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    EXPECT_FALSE(es()->wStateFlags & SF_CARET);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), "keep me");
    Send(VXM_SETCARETINDISPLAYONLY, 1);
    EXPECT_TRUE(es()->wStateFlags & SF_CARET);
    Send(VXM_SETCARETINDISPLAYONLY, 0);
    EXPECT_FALSE(es()->wStateFlags & SF_CARET);
    Send(VXM_SETDISPLAYONLY, 0);
    EXPECT_TRUE(es()->wStateFlags & SF_CARET);
}

TEST_F(DocumentCommandsTest, ColourEntriesAndTheFieldColour) {
    const auto* table = static_cast<const uint32_t*>(doc()->lpColorTable);
    ASSERT_NE(table, nullptr);
    // The count is one past the last valid index, and such an index answers with all bits set.
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, es()->wColorCount)), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, 1)), table[1]);
    // Index 0xFFFF asks for the caret's current colour instead of a table entry.
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, 0xFFFF)), table[es()->bCaretColor]);
    const uint32_t pending[2] = {RGB(1, 2, 3), 7};
    // While OF_NOEDITS is set, the first value of this array answers in place of the table, even
    // for an index past its end.
    es()->lpPendingRange = pending;
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, 1)), table[1])
        << "only while edits are held";
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, 1)), RGB(1, 2, 3));
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETCOLORTABLEENTRY, es()->wColorCount)), RGB(1, 2, 3));
    es()->wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
    // The array is local to the test, so the edit state must not keep pointing to it.
    es()->lpPendingRange = nullptr;
    Send(VXM_SETFIELDBACKCOLOR, 0, RGB(255, 255, 0));
    EXPECT_EQ(es()->rgbField, RGB(255, 255, 0));
    // The brush has to be made along with the colour.
    EXPECT_NE(es()->hbrField, 0);
}

TEST_F(DocumentCommandsTest, HidingHiddenLinesMovesTheCaretOffAHiddenLine) {
    Type("hidden");
    Key(VK_RETURN);
    Type("shown");
    Key(VK_UP);
    Send(VXM_SETSHOWHIDDEN, 1);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    {
        LineRecord* line = LockLineRecord(doc(), heap(), es()->wCaretLineBlock, es()->wCaretLineOffset);
        line->fLineFlags |= LF_HIDDEN;
        UnlockLineRecord(doc(), heap(), es()->wCaretLineBlock);
    }
    Send(VXM_SETSHOWHIDDEN, 0);
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_FALSE(es()->wViewFlags & VF_SHOWHIDDEN);
}

// The line above the caret disappears, so the caret's line moves to the top of the view and the
// origin grows by the same distance. If the first line were 20 high, the caret line's top would go
// from 20 to 0 and the origin up by 20.
TEST_F(DocumentCommandsTest, HidingTheLinesAboveTheCaretLeavesNoGapAboveTheFirstLine) {
    Type("above");
    Key(VK_RETURN);
    Type("caret");
    const int16_t top = es()->wCaretLineTop;
    ASSERT_GT(top, 0);
    const int64_t origin = Int64Value(es()->qwViewOrigin);
    const uint32_t first = Walk()[0];
    {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(first), PosOffset(first));
        line->fLineFlags |= LF_HIDDEN;
        UnlockLineRecord(doc(), heap(), PosBlock(first));
    }
    Send(VXM_SETSHOWHIDDEN, 0);
    EXPECT_EQ(es()->dwCaretLine, 1u) << "the caret's own line is still shown";
    EXPECT_EQ(es()->wCaretLineTop, 0);
    EXPECT_EQ(Int64Value(es()->qwViewOrigin), origin + top);
}

TEST_F(DocumentCommandsTest, TheRightAndBottomMarginsReadBackAsTheyWereSet) {
    ASSERT_NE(QueryPrinterPageSize(es(), nullptr), 0u) << "the margins are measured on the paper";
    Send(VXM_SETMARGINS, 0, MAKELONG(1000, 800));
    // The two words differ from each other and from the margins set before, so a swap or a mix-up
    // would show.
    Send(VXM_SETRIGHTBOTTOMMARGINS, 0, MAKELONG(500, 700));
    EXPECT_EQ(static_cast<uint32_t>(Send(VXM_GETRIGHTBOTTOMMARGINS)), MAKELONG(500, 700));
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// Every paragraph is broken again for the new width, wherever the caret stands: the lines are
// those of the same text typed in at that width.
TEST_F(DocumentCommandsTest, ANewTextWidthRewrapsEveryLine) {
    // Wrapping must be on, otherwise a new width would not change the line breaks.
    es()->wViewFlags |= VF_WRAP;
    const std::string paragraph = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu";
    const std::string text = paragraph + "\r\n" + paragraph + "\r\n" + paragraph;
    Send(VXM_SETTEXTWIDTH, 6000);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    for (const uint16_t width : {2000, 4000, 1500, 9000}) {
        SCOPED_TRACE(width);
        // Puts the caret in the last paragraph, so the ones above it are rewrapped without the
        // caret in them.
        Key(VK_END, false, true); // the paragraphs above the caret's as well
        const std::string before = Text();
        Send(VXM_SETTEXTWIDTH, width);
        const std::string rewrapped = Text();
        // Makes sure that the new width really breaks the text differently, as otherwise the
        // comparison below would prove nothing.
        EXPECT_NE(rewrapped, before);
        // Loading the same text at the new width gives the reference that the rewrapped lines must
        // equal.
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        EXPECT_EQ(rewrapped, Text());
        const size_t first = rewrapped.find('\n');
        // The paragraphs have the same words, so the part up to the first line feed must match the
        // part behind the last one. The added line feed makes up for the one the last paragraph
        // lacks.
        EXPECT_EQ(rewrapped.substr(0, first + 1), rewrapped.substr(rewrapped.rfind('\n') + 1) + "\n")
            << "the last paragraph wraps as the first";
    }
}

} // namespace
} // namespace kw::rtc::test
