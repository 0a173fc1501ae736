// Text output on the synthetic "Test Mono" face: ppem 20 gives advances of 10, ascent 18,
// descent 6, a cell 24 high.
#include <gtest/gtest.h>

#include <cstring>

#include "testkit/desktop.h"
#include "testkit/journal_view.h"
#include "win16/win16.h"

using namespace win16;
using kw::test::dcJournal;
using kw::test::JournalOp;
using kw::test::only;

namespace {

// Draws into a memory bitmap and checks two things: the journal for where the text was placed, and
// the pixels for what it left behind. Each test starts with a white 200 x 100 bitmap and the 20
// ppem font selected.
class TextTest : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        // Must come before CreateFont and the selection below, so that "Test Mono" resolves to the
        // synthetic face and the expected widths hold.
        ext::UseTestFonts(true);
        dc = CreateCompatibleDC(0);
        // A new memory DC holds a 1 x 1 monochrome bitmap. At 24 bits a pixel, GetPixel gives back
        // the exact colours that the tests compare.
        bm = CreateBitmap(200, 100, 1, 24, nullptr);
        oldBm = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, 200, 100, WHITENESS);
        // A negative height asks for the em size, not the cell height: -20 gives 20 ppem in a 24
        // pixel cell.
        font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Test Mono");
        oldFont = SelectObject(dc, font);
    }
    void TearDown() override {
        // The original objects go back in first, because a font or bitmap should not be deleted
        // while it is selected into a DC.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBm);
        DeleteObject(font);
        DeleteObject(bm);
        DeleteDC(dc);
        Desktop::TearDown();
    }
    // Returns the newest text entry of this DC. If nothing was drawn it returns a default entry,
    // so a missing call fails the comparisons instead of reading an empty list.
    kw::test::JournalEntry LastText() {
        auto t = only(dcJournal(dc), JournalOp::Text);
        return t.empty() ? kw::test::JournalEntry{} : t.back();
    }

    HDC dc = 0;
    HBITMAP bm = 0;
    HFONT font = 0;
    HGDIOBJ oldBm = 0, oldFont = 0;
};

TEST_F(TextTest, AlignmentPlacesTheReferencePoint) {
    struct Case {
        UINT align;
        int left, baseline;
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 68},
        {TA_CENTER | TA_BASELINE, 80, 50},
        {TA_RIGHT | TA_BOTTOM, 60, 44},
    };
    // "abcd" is 4 * 10 = 40 wide. Left and top puts the baseline at 50 + 18 = 68. Centred, the
    // text starts at 100 - 20 = 80 with its baseline on 50. Right and bottom starts at 100 - 40 =
    // 60, with the baseline at 50 - 6 = 44.
    for (const Case& c : cases) {
        SetTextAlign(dc, c.align);
        TextOut(dc, 100, 50, "abcd", 4);
        const auto e = LastText();
        EXPECT_EQ(e.origin.x, c.left) << c.align;
        EXPECT_EQ(e.origin.y, c.baseline) << c.align;
        EXPECT_EQ(e.rect.right - e.rect.left, 40) << c.align;
        EXPECT_EQ(e.rect.bottom - e.rect.top, 24) << c.align;
        EXPECT_EQ(e.font.face, "Test Mono");
        EXPECT_EQ(e.dx, (std::vector<int>{10, 10, 10, 10}));
    }
}

TEST_F(TextTest, WidthArrayAndMappingDecidePlacement) {
    const int16_t widths[] = {5, 7, 9};
    ExtTextOut(dc, 0, 0, 0, nullptr, "abc", 3, widths);
    EXPECT_EQ(LastText().dx, (std::vector<int>{5, 7, 9}));

    // Two logical units a pixel: the font of height -40 realises at 20 pixels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 2, 2);
    SetViewportExt(dc, 1, 1);
    HFONT big =
        CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Test Mono");
    HGDIOBJ prev = SelectObject(dc, big);
    const int16_t logical[] = {20, 30};
    // Everything logical is halved on the way to the device: widths 20 and 30 become 10 and 15,
    // and (20, 40) becomes (10, 20). The baseline is then one ascent of 18 below that.
    ExtTextOut(dc, 20, 40, 0, nullptr, "ab", 2, logical);
    const auto e = LastText();
    EXPECT_EQ(e.font.ppem, 20);
    EXPECT_EQ(e.font.height, 24);
    EXPECT_EQ(e.dx, (std::vector<int>{10, 15}));
    EXPECT_EQ(e.origin.x, 10);
    EXPECT_EQ(e.origin.y, 20 + 18);
    SelectObject(dc, prev);
    DeleteObject(big);
}

// A width array that the mapping stretches past the 32-bit range: the text starts where it
// was asked to, its box does not wrap round, and the first glyph still shows.
TEST_F(TextTest, WidthsStretchedPastTheDeviceRangeStayInOrder) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // With the window extent at its default of 1, each logical x unit becomes 32767 pixels, while
    // y stays one to one.
    SetViewportExt(dc, 32767, 1);
    SetBkMode(dc, TRANSPARENT);
    const int16_t widths[] = {32767, 32767, 32767, 32767};
    ASSERT_TRUE(ExtTextOut(dc, 0, 10, 0, nullptr, "MMMM", 4, widths));
    const auto e = LastText();
    // One advance is 1,073,676,289. Two still fit in 32 bits, but the third takes the running sum
    // past 2,147,483,647, so the total must not be added up in a plain int.
    EXPECT_EQ(e.dx, std::vector<int>(4, 32767 * 32767));
    EXPECT_EQ(e.origin.x, 0);
    EXPECT_GT(e.rect.right, e.rect.left);
    // GetPixel takes logical coordinates, so the mapping has to be undone before single pixels can
    // be scanned. The first cell is columns 0..9 and rows 10..33.
    SetMapMode(dc, MM_TEXT);
    bool inked = false;
    for (int y = 10; y < 34; ++y)
        for (int x = 0; x < 10; ++x) inked |= GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(inked);
}

TEST_F(TextTest, OpaqueClippedAndTransparentBackgrounds) {
    SetBkColor(dc, RGB(0, 255, 0));
    SetTextColor(dc, RGB(0, 0, 0));
    const RECT r{10, 10, 30, 40};
    // Text running past the rectangle is cut at its edge; the rectangle takes the background.
    ExtTextOut(dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &r, "abcdef", 6, nullptr);
    // Row 36 is below the 24 high cell but still in the rectangle, so it shows pure background.
    // Column 35 would lie under the text, which is 60 wide, but is beyond the clip edge at 30.
    EXPECT_EQ(GetPixel(dc, 29, 36), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 35, 12), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0)); // the glyph cell's outline corner
    EXPECT_EQ(LastText().flags, ETO_OPAQUE | ETO_CLIPPED);

    // OPAQUE mode fills the text cells; TRANSPARENT leaves the background alone.
    SetBkMode(dc, OPAQUE);
    // A space has no ink, so whatever appears in its cell is the background fill.
    TextOut(dc, 100, 10, " ", 1);
    EXPECT_EQ(GetPixel(dc, 105, 20), RGB(0, 255, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 150, 10, " ", 1);
    EXPECT_EQ(GetPixel(dc, 155, 20), RGB(255, 255, 255));
}

TEST_F(TextTest, UpdateCpMovesTheCurrentPosition) {
    SetTextAlign(dc, TA_UPDATECP);
    MoveTo(dc, 7, 5);
    // With TA_UPDATECP the coordinates passed in are ignored. Text starts at the current position
    // and moves it by its width: 7 + 30 = 37, then 37 + 10 = 47, with y left at 5.
    TextOut(dc, 0, 0, "abc", 3);
    EXPECT_EQ(LastText().origin.x, 7);
    TextOut(dc, 0, 0, "d", 1);
    EXPECT_EQ(LastText().origin.x, 37);
    EXPECT_EQ(GetCurrentPosition(dc), MAKELONG(47, 5));
}

TEST_F(TextTest, DrawTextCentresMeasuresAndBreaks) {
    RECT r{0, 0, 200, 100};
    // Centred across, (200 - 40) / 2 = 80. Centred down, the cell top is (100 - 24) / 2 = 38. The
    // return value is the text height.
    EXPECT_EQ(DrawText(dc, "abcd", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER), 24);
    auto e = LastText();
    EXPECT_EQ(e.origin.x, 80);
    EXPECT_EQ(e.origin.y, 38 + 18);

    // DT_CALCRECT draws nothing and sets right and bottom from the text, so the values they start
    // with do not matter.
    RECT calc{5, 5, 0, 0};
    EXPECT_EQ(DrawText(dc, "ab&cd", -1, &calc, DT_SINGLELINE | DT_CALCRECT), 24);
    EXPECT_EQ(calc.right, 5 + 40); // the prefix character takes no room
    EXPECT_EQ(calc.bottom, 5 + 24);

    RECT narrow{0, 0, 60, 100};
    DrawText(dc, "aa bb cc", -1, &narrow, DT_WORDBREAK);
    // The journal still holds the earlier "abcd", so the lines are counted from its end. "aa bb"
    // takes 50 of the 60 pixels and "aa bb cc" would take 80, so the break falls before "cc" and
    // the space there is dropped.
    auto lines = only(dcJournal(dc), JournalOp::Text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, "aa bb");
    EXPECT_EQ(lines.back().text, "cc");
    EXPECT_EQ(lines.back().origin.y - lines[lines.size() - 2].origin.y, 24);
}

TEST_F(TextTest, DrawTextMeasuresWithTheCharacterExtraAsTextOutDraws) {
    SetTextCharacterExtra(dc, 3);
    // The extra is added after each character, the last one included: 3 * (10 + 3) = 39.
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "abc", 3)), 39);
    RECT calc{0, 0, 0, 0};
    DrawText(dc, "abc", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, 39);
    struct Case {
        UINT format;
        int16_t x;
    };
    for (const Case& c : {Case{DT_LEFT, 0}, Case{DT_RIGHT, 200 - 39}, Case{DT_CENTER, (200 - 39) / 2}}) {
        RECT r{0, 0, 200, 100};
        DrawText(dc, "abc", -1, &r, DT_SINGLELINE | c.format);
        EXPECT_EQ(LastText().origin.x, c.x) << c.format;
    }
    // "aa bb" is 50 wide without the extra and 65 with it.
    RECT narrow{0, 0, 60, 100};
    DrawText(dc, "aa bb", -1, &narrow, DT_WORDBREAK);
    // At 65 the text no longer fits in 60, so "bb" must be on a line of its own. Measuring without
    // the extra would have left it all on one line.
    EXPECT_EQ(LastText().text, "bb");
}

TEST_F(TextTest, GrayStringRefusesAHandleThatIsNoBrush) {
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    // One handle is a live object of the wrong type, the other belongs to no object here. Both
    // must be refused, count as one misuse each and leave no journal entry.
    for (HBRUSH bad : {HBRUSH{rgn}, HBRUSH{0x7FF0}}) {
        EXPECT_EQ(kw::test::MisuseIn([&] {
                      EXPECT_FALSE(
                          GrayString(dc, bad, nullptr, reinterpret_cast<LPARAM>("a"), 0, 0, 0, 0, 0));
                  }),
                  1u)
            << bad;
    }
    EXPECT_TRUE(only(dcJournal(dc), JournalOp::GrayString).empty());
    DeleteObject(rgn);
    EXPECT_TRUE(GrayString(dc, COLOR_WINDOWTEXT + 1, nullptr, reinterpret_cast<LPARAM>("a"), 0, 0, 0, 0, 0))
        << "a system colour brush";
}

TEST_F(TextTest, GrayStringLetsEveryOtherPixelThrough) {
    SetTextColor(dc, RGB(0, 0, 0));
    // With no output function, the data pointer is taken as the string itself. A count of 0 has
    // its length measured, and zero width and height are worked out from the text.
    ASSERT_TRUE(GrayString(dc, 0, nullptr, reinterpret_cast<LPARAM>("a"), 0, 0, 0, 0, 0));
    // The cell outline of 'a' has its top edge on row 0: alternate pixels along it.
    int dark = 0;
    // Nine pixels with every other one dark give 4 or 5, depending on which phase the pattern
    // starts in.
    for (int x = 0; x < 9; ++x) dark += GetPixel(dc, x, 0) == RGB(0, 0, 0);
    EXPECT_GE(dark, 4);
    EXPECT_LE(dark, 5);
    auto g = only(dcJournal(dc), JournalOp::GrayString);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].text, "a");
    EXPECT_EQ(g[0].rect.right, 10);
}

} // namespace
