/*
 * Checks how a stored line is turned into pixels: the x of a column and the column at an x, the
 * shift from alignment, the stretching of blanks on a justified line, line heights, the widest
 * line and the unit conversions. Tests build a line in the document with Para or AppendLine and
 * then measure it by its position. X and Column are inverse views of one layout, so several tests
 * ask both. Measuring a justified line also fills the document's table of blanks, so the tests
 * that read this table call X first.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "richtext/store/layout_units.h"

namespace kw::rtc::test {
namespace {

// Font 0 on screen: 10 px a byte, 5 for ' ' and 'i'; the text area is 400 layout units, 200 px.
class LineMeasureTest : public LayoutTest {
protected:
    // Works on a copy of the line record, so nothing stays locked while the measuring code runs.
    int32_t X(uint32_t pos, uint16_t column) {
        const LineRecord l = Line(pos);
        return LineColumnToX(doc(), es(), heap(), &ps_, pos, &l, column);
    }
    // The four null arguments are results the tests do not ask for. fVirtual matters on the last
    // line of the document, where a nonzero value allows columns past the text.
    uint16_t Column(uint32_t pos, int32_t x, int16_t fVirtual = 0) {
        const LineRecord l = Line(pos);
        return LineXToColumn(doc(), es(), heap(), &ps_, pos, &l, x, nullptr, nullptr, nullptr, nullptr,
                             fVirtual);
    }
    // The alignment sits in the low bits of the line flags: 0 left, 1 right, 2 centred, 3
    // justified.
    uint32_t Aligned(const std::string& text, uint16_t align, int32_t leftIndent) {
        const uint32_t pos = Para(text, static_cast<uint16_t>(LF_VISIBLE | LF_HARDEND | align));
        // Both indents get the same value, so it makes no difference whether the line counts as
        // the first of its paragraph. Without an indent the line gets no ruler.
        if (leftIndent)
            GiveRuler(pos, {{leftIndent, 0, RULER_FIRSTINDENT, 0}, {leftIndent, 0, RULER_LEFTINDENT, 0}});
        return pos;
    }
};

TEST_F(LineMeasureTest, ClicksTakeTheNearerSideOfACharacterAndVirtualSpacePastTheEnd) {
    const uint32_t line = Para("abcd");
    // "abcd" ends at x 40. For x 100 the 60 pixels behind it hold 12 spaces of 5 pixels, so the
    // column is 4 + 12 = 16.
    struct Case {
        int32_t x;
        uint16_t column;
    } cases[] = {
        // The halves of each character decide, not those of the run: "a" at 0-9, "b" at 10-19 ...
        // and past the end one column per space width.
        {3, 0}, {7, 1}, {13, 1}, {17, 2}, {33, 3}, {37, 4}, {100, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(Column(line, c.x), c.column) << "x " << c.x;
    EXPECT_EQ(X(line, 2), 20);
    EXPECT_EQ(X(line, 6), 50) << "columns past the text are a space wide each";
    // The last line is the end of the walk and sits at position 0.
    EXPECT_EQ(X(Walk().back(), 0), 0);
    const uint16_t used = Line(0).UsedLen;
    EXPECT_EQ(Column(0, 500), used) << "the last line has no virtual space";
    EXPECT_GT(Column(0, 500, 1), used);
}

TEST_F(LineMeasureTest, ALineWhoseTextIsLostIsMeasuredWithoutReadingPastIt) {
    const uint32_t pos = Para("abcdefgh");
    // A copy is changed, so the line in the store keeps its text. The record still claims 8 bytes
    // while its text handle is 0.
    LineRecord lost = Line(pos);
    lost.mhText = 0;
    ASSERT_EQ(lost.UsedLen, 8);
    EXPECT_GE(LineColumnToX(doc(), es(), heap(), &ps_, pos, &lost, 8), 0);
    // The result does not matter here; the call just has to come back without touching the lost
    // text.
    LineXToColumn(doc(), es(), heap(), &ps_, pos, &lost, 500, nullptr, nullptr, nullptr, nullptr, 0);
}

TEST_F(LineMeasureTest, AlignedTextStandsBetweenTheIndents) {
    // Right-aligned text of 40 pixels ends at 199, and a left indent does not move it. "abcdi" is
    // 45 wide: of the 155 free pixels 77 go in front of it. With an indent of 100 units, 50
    // pixels, 105 are free and the text starts at 50 + 52 = 102.
    struct Case {
        const char* name;
        std::string text;
        uint16_t align;
        int32_t leftIndent; // layout units, 2 per pixel
        int32_t start, end; // pixels of the text's first and last edge
    } cases[] = {
        {"right", "abcd", 1, 0, 159, 199},
        {"right with a left indent", "abcd", 1, 100, 159, 199},
        {"centred, odd free width", "abcdi", 2, 0, 77, 122},
        {"centred with a left indent", "abcdi", 2, 100, 102, 147},
        {"left", "abcd", 0, 100, 50, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t pos = Aligned(c.text, c.align, c.leftIndent);
        EXPECT_EQ(X(pos, 0), c.start);
        EXPECT_EQ(X(pos, static_cast<uint16_t>(c.text.size())), c.end);
        // One pixel into the first character is still its left half, hence column 0.
        EXPECT_EQ(Column(pos, c.start + 1), 0) << "hit testing uses the same offset";
    }
}

TEST_F(LineMeasureTest, JustifiedSpacesShareTheExtraWidthExactly) {
    // Each blank grows from 5 to 53.3 pixels. The columns behind the blanks then start at 63.3,
    // 126.7 and 190, cut to whole pixels, and the line ends at 200.
    const uint32_t pos = Para("a b c d", LF_VISIBLE | LF_SOFTEND | 3);
    Para("x");
    // 55 px of text in 200: each space gets 145 / 3 more, the last the rest.
    EXPECT_EQ(X(pos, 2), 63);
    EXPECT_EQ(X(pos, 4), 126);
    EXPECT_EQ(X(pos, 6), 190);
    EXPECT_EQ(X(pos, 7), 200);
    // The table describes the justified line measured last, with one entry for each stretched
    // blank.
    const auto* head = static_cast<const JustifyHead*>(doc()->lpJustifyTable);
    ASSERT_EQ(head->wCount, 3);
    // In layout units: an area of 400 less the natural width of 55 pixels, which is 110 units.
    EXPECT_EQ(head->lLayoutAdd, 400 - 110);
    const uint32_t tabbed = Para("a b\tc d", LF_VISIBLE | LF_SOFTEND | 3);
    Para("x");
    // Called to fill the table again for this line; head is read afterwards without being fetched
    // anew.
    X(tabbed, 7);
    EXPECT_EQ(head->wCount, 1) << "only spaces after the last tab stretch";
    const uint32_t plain = Para("abcd", LF_VISIBLE | LF_SOFTEND | 3);
    Para("x");
    EXPECT_EQ(X(plain, 4), 40) << "without a space the natural widths stand";
}

// The rounding of each share must not pile up on one blank: however many blanks there are,
// their stretched widths differ by at most a pixel and still add up to the line's width.
TEST_F(LineMeasureTest, JustifiedSpacesDifferByAtMostOnePixelOnALineOfManyBlanks) {
    // In the second text 190 pixels are taken, which leaves 20 layout units for 7 blanks of 10
    // units. They become 12 or 13 units wide, and one of 12 with six of 13 gives 70 + 20 = 90.
    for (const char* text : {"i i i i i i i i i i i i i", "ab cd ef gh ij kl mn op", "a b c"}) {
        SCOPED_TRACE(text);
        const std::string s = text;
        const uint32_t pos = Para(s, LF_VISIBLE | LF_SOFTEND | 3);
        Para("x");
        int low = 1 << 20, high = 0;
        for (uint16_t c = 0; c < s.size(); ++c) {
            if (s[c] != ' ') continue;
            // The distance between the columns on both sides of a blank is its stretched width on
            // screen.
            const int gap = X(pos, static_cast<uint16_t>(c + 1)) - X(pos, c);
            low = std::min(low, gap);
            high = std::max(high, gap);
        }
        EXPECT_LE(high - low, 1);
        EXPECT_EQ(X(pos, static_cast<uint16_t>(s.size())), 200);
        const auto* head = static_cast<const JustifyHead*>(doc()->lpJustifyTable);
        // The entries lie directly behind the head in the same memory.
        const auto* entries = reinterpret_cast<const JustifyEntry*>(head + 1);
        // The same check in layout units, where the sum has to be exact: the natural width of the
        // blanks plus the width added to the line.
        int32_t layoutLow = 1 << 20, layoutHigh = 0, layoutSum = 0;
        for (uint16_t i = 0; i < head->wCount; ++i) {
            const int32_t stretched = entries[i].lLayoutStretched; // a packed field, copied out
            layoutLow = std::min(layoutLow, stretched);
            layoutHigh = std::max(layoutHigh, stretched);
            layoutSum += stretched;
        }
        const int32_t total = head->lLayoutTotal, add = head->lLayoutAdd;
        EXPECT_LE(layoutHigh - layoutLow, 1);
        EXPECT_EQ(layoutSum, total + add);
    }
}

TEST_F(LineMeasureTest, LineHeightsFollowScriptsSpacingPageEndsAndPictures) {
    struct Case {
        const char* name;
        std::string text;
        uint8_t attr;
        uint16_t flags;
        uint16_t pictureAscent, pictureDescent;
        uint16_t ascent, descent;
    } cases[] = {
        {"plain", "ab", 0, 0, 0, 0, 8, 2},
        {"superscript", "ab", FS_SUPERSCRIPT, 0, 0, 0, 11, 2},
        {"subscript", "ab", FS_SUBSCRIPT, 0, 0, 0, 8, 5},
        {"one and a half lines", "ab", 0, 0x0100, 0, 0, 22, 2},
        {"double spacing", "ab", 0, 0x0200, 0, 0, 30, 2},
        {"double spacing is a minimum", "\x04", 0, 0x0200, 30, 10, 30, 10},
        {"page end", "ab", 0, LF_PAGEEND, 0, 0, 8, 5},
        {"a picture taller than the text", "a\x04", 0, 0, 30, 10, 30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t pos = AppendLine(c.text, RunsFor(c.text, c.attr), 10,
                                        static_cast<uint16_t>(LF_VISIBLE | LF_HARDEND | c.flags));
        // The object is named by its run: run 0 when the picture stands alone, run 1 when the text
        // "a" comes first.
        if (c.pictureAscent)
            SetObject(pos, c.text.size() == 1 ? 0 : 1, 20, c.pictureAscent, c.pictureDescent);
        // The record itself is needed here, not a copy, because the new ascent and descent are
        // written into it.
        LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        const int32_t change = CALCLINEHEIGHT(doc(), es(), heap(), l, 1);
        EXPECT_EQ(l->wAscent, c.ascent);
        EXPECT_EQ(l->wDescent, c.descent);
        // The line was made 10 high and the call returns the change. Double spacing gives 30 + 2 -
        // 10 = 22.
        EXPECT_EQ(change, c.ascent + c.descent - 10);
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
}

TEST_F(LineMeasureTest, TheWidestLineLeavesOutTheEndMark) {
    Para("abc");
    Para("abcdefg");
    // The widest line counts, not the sum: 7 characters of 10 pixels.
    EXPECT_EQ(FieldLineMeasure(doc(), es(), heap(), &ps_), 70);
}

TEST_F(LineMeasureTest, ConversionsNeverDivideByZero) {
    EXPECT_EQ(LayoutToScreen(300, 0), 0);
    EXPECT_EQ(DocToLayout(1000, 300, 0), 0);
    EXPECT_EQ(LayoutToDoc(300, 0, 1000), 0);
    // At scale 2000 two layout units make a pixel, and 2.5 is cut towards zero on both sides.
    EXPECT_EQ(LayoutToScreen(-5, 2000), -2);
    EXPECT_EQ(LayoutToScreen(5, 2000), 2);
    // Set before the line is made and measured, so justifying runs with a scale of zero as well.
    ps_.lLayoutScale = 0;
    const uint32_t pos = Para("a b c", LF_VISIBLE | LF_SOFTEND | 3);
    Para("x");
    EXPECT_GE(X(pos, 5), 0);
}

} // namespace
} // namespace kw::rtc::test
