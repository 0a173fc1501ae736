/*
 * Draws pictures, outlines and background bitmaps into a memory canvas and checks the result by
 * single pixels, or by the DC's journal where the kind of call matters. Picture records are built
 * in plain memory and passed straight to the drawing functions, so no document or window takes
 * part. Colours expected from a DIB follow Dib24's rule, which lets one pixel tell which source
 * column and row landed there. The tests own the handles they put in a record and free them after
 * the last drawing.
 */
#include <gtest/gtest.h>

#include "picture_bytes.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/picture_draw.h"
#include "richtext/store/engine_block.h"
#include "testkit/desktop.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::dcJournal;
using kw::test::only;
using win16::gdi::JournalOp;

class Drawing : public kw::test::Desktop {
protected:
    // Starts zeroed for each test, since the framework builds a new fixture every time; a flag or
    // background set in one test cannot reach the next.
    EditState es{};
};

// Shown size equals natural size and the descent stays 0, so the picture is unscaled and stands
// wholly above the baseline. The record borrows the handle; the caller still frees it.
PictureObject DibPicture(HGLOBAL dib, uint16_t w, uint16_t h, uint16_t mode) {
    PictureObject p{};
    p.dib = dib;
    p.naturalWidth = p.width = w;
    p.naturalHeight = p.ascent = h;
    p.sizeMode = mode;
    return p;
}

TEST_F(Drawing, ANegativeOffsetCutsTheLeftOfThePicture) {
    // Scale 1 keeps the red value equal to the column up to 99; the default of 10 would wrap past
    // column 25.
    HGLOBAL dib = Dib24(100, 4, 1); // red = the column
    const struct {
        int16_t offsetX;
        int shown;
    } cases[] = {{-20, 80}, {-99, 1}, {-100, 0}, {0, 100}};
    for (const auto& c : cases) {
        // The canvas is 20 columns wider than the picture, so that column 100 exists for the uncut
        // case.
        Canvas canvas(120, 4);
        PictureObject p = DibPicture(dib, 100, 4, kPictureOriginalSize);
        p.offsetX = c.offsetX;
        const RECT box{0, 0, 100, 4};
        DrawPicture(0, canvas.dc, &es, &box, &p, 0, 0);
        // With nothing shown there is no first or last column to compare; the white pixel below is
        // the whole check.
        if (c.shown) {
            // For offset -20, 80 columns remain: view column 0 shows source column 20 and view
            // column 79 shows source column 99.
            EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(100 - c.shown, 0, 7)) << c.offsetX;
            EXPECT_EQ(GetPixel(canvas.dc, c.shown - 1, 0), RGB(99, 0, 7)) << c.offsetX;
        }
        EXPECT_EQ(GetPixel(canvas.dc, c.shown, 1), RGB(255, 255, 255)) << c.offsetX;
    }
    GlobalFree(dib);
}

TEST_F(Drawing, TheVisibleRectangleFollowsTheOffsetsAndTheBox) {
    const struct {
        int16_t offsetX, offsetY;
        RECT expected;
    } cases[] = {
        {0, 0, {10, 20, 60, 50}},   // 50 x 30 at the picture's place
        {-20, 0, {10, 20, 40, 50}}, // natural 50 less 20
        {15, 5, {25, 25, 60, 50}},  // moved in, cut at the box
        {0, -40, {10, 20, 60, 20}}, // everything cut off
    };
    for (const auto& c : cases) {
        // No DIB is needed, as the rectangle follows from the sizes and offsets alone.
        PictureObject p = DibPicture(0, 50, 30, 0);
        p.offsetX = c.offsetX;
        p.offsetY = c.offsetY;
        const RECT box{10, 20, 60, 50};
        RECT r;
        // For an offset of (15, 5) the left edge is 10 + 15 = 25 and the right would be 75, but
        // the box ends at 60. For (0, -40) the bottom would be 20 + 30 - 40 = 10, above the top;
        // it must stop at 20, giving an empty rectangle and not an inverted one.
        PictureClipRect(&box, &p, 10, 20, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(r.top, c.expected.top) << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(r.right, c.expected.right) << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.offsetX << "," << c.offsetY;
    }
    // Starts with nonzero edges so the check can tell that a null picture clears the rectangle and
    // does not leave it untouched.
    RECT none{1, 1, 1, 1};
    const RECT box{0, 0, 10, 10};
    PictureClipRect(&box, nullptr, 0, 0, &none);
    EXPECT_EQ(none.right, 0);
}

TEST_F(Drawing, FramesOnlyDrawsTheBackgroundAndAnOutline) {
    HGLOBAL dib = Dib24(8, 8);
    es.wViewFlags = VF_PICTUREFRAME;
    for (uint16_t mode : {0, 1, 2}) {
        Canvas canvas(40, 20);
        dcJournal(canvas.dc); // the journal starts empty
        PictureObject p = DibPicture(dib, 8, 8, mode);
        // A box of 30 by 10 around a square DIB of 8 makes the three size modes differ in width.
        p.width = 30;
        p.ascent = 10;
        const RECT box{0, 0, 30, 10};
        DrawPicture(0, canvas.dc, &es, &box, &p, 0, 0);
        const auto drawn = dcJournal(canvas.dc);
        // The outline replaces the picture, so no DIB may reach the DC.
        EXPECT_TRUE(only(drawn, JournalOp::DibBlt).empty()) << mode;
        const auto outlines = only(drawn, JournalOp::Rectangle);
        ASSERT_EQ(outlines.size(), 1u) << mode;
        // Mode 0 keeps the natural 8, mode 2 scales the square to the box height of 10, and mode 1
        // stretches to the full 30.
        const int expectedRight = mode == 0 ? 8 : mode == 2 ? 10 : 30; // natural, kept ratio, box
        EXPECT_EQ(outlines[0].rect.right, expectedRight) << mode;
    }
    GlobalFree(dib);
}

TEST_F(Drawing, KeepRatioFitsTheDibIntoTheBoxAndFillsTheRest) {
    HGLOBAL dib = Dib24(4, 2, 50);
    Canvas canvas(40, 40);
    PictureObject p = DibPicture(dib, 4, 2, kPictureKeepRatio);
    const RECT box{0, 0, 20, 20};
    // The box is blackened first; otherwise a white pixel under the picture could be the canvas's
    // own and prove nothing.
    FillRect(canvas.dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawPicture(0, canvas.dc, &es, &box, &p, 0, 0);
    // The 4 by 2 DIB grows five times, so pixel (19, 9) comes from source pixel (3, 1): red 3 *
    // 50, green 1 * 50.
    EXPECT_EQ(GetPixel(canvas.dc, 19, 9), RGB(150, 50, 7)); // 20 x 10: the DIB's 2:1
    EXPECT_EQ(GetPixel(canvas.dc, 5, 10), RGB(255, 255, 255));

    RECT target{0, 0, 20, 20};
    // A zero source side or an empty target has no ratio to keep, so FitAspect must answer false.
    EXPECT_FALSE(FitAspect(0, 5, &target));
    RECT empty{0, 0, 0, 20};
    EXPECT_FALSE(FitAspect(4, 2, &empty));
    GlobalFree(dib);
}

TEST_F(Drawing, APlaceableMetafileIsStretchedFromItsBoundsIntoTheBox) {
    HDC meta = CreateMetaFile(nullptr);
    SelectObject(meta, GetStockObject(BLACK_BRUSH));
    // Without a pen, Rectangle leaves out its last column and row, which is why the recorded right
    // and bottom are one more than 200 and 100.
    SelectObject(meta, GetStockObject(NULL_PEN));
    Rectangle(meta, 100, 50, 201, 101); // the right half of bounds (0, 0, 200, 100)
    HMETAFILE mf = CloseMetaFile(meta);
    PictureObject p{};
    p.metafile = mf;
    p.naturalWidth = p.width = 20;
    p.naturalHeight = p.ascent = 10;
    p.sizeMode = kPictureResizable;
    // The recording sets no window of its own, so the placement has to come from these bounds;
    // left and top stay 0.
    p.bounds[2] = 200;
    p.bounds[3] = 100;
    Canvas canvas(40, 40);
    const RECT box{4, 4, 24, 14};
    DrawPicture(0, canvas.dc, &es, &box, &p, 4, 4);
    // The bounds shrink to a tenth and move to (4, 4), so black covers x 14 to 23 and y 9 to 13.
    // The second pixel lies outside that area, and the third is the first column past the box.
    EXPECT_EQ(GetPixel(canvas.dc, 20, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 24, 12), RGB(255, 255, 255));
    EXPECT_EQ(GetViewportOrg(canvas.dc), 0u); // the DC's state comes back
    DeleteMetaFile(mf);
}

TEST_F(Drawing, AnOriginalSizeMetafileIsCutByItsBox) {
    HDC meta = CreateMetaFile(nullptr);
    SetWindowOrg(meta, 0, 0);
    SetWindowExt(meta, 100, 100);
    SelectObject(meta, GetStockObject(BLACK_BRUSH));
    Rectangle(meta, 0, 0, 100, 100);
    HMETAFILE mf = CloseMetaFile(meta);
    PictureObject p{};
    p.metafile = mf;
    // At its natural 50 by 50 the metafile would reach from 10 to 60. The two white pixels at 35
    // lie inside that area but outside the box of 20, so they fail if the clipping is lost.
    p.naturalWidth = p.naturalHeight = 50;
    p.width = p.ascent = 20;
    Canvas canvas(60, 60);
    const RECT box{10, 10, 30, 30};
    DrawPicture(0, canvas.dc, &es, &box, &p, 10, 10);
    EXPECT_EQ(GetPixel(canvas.dc, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 35, 15), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 15, 35), RGB(255, 255, 255));
    DeleteMetaFile(mf);
}

TEST_F(Drawing, TheBoxAroundAnOffsetPictureShowsTheBackgroundBitmap) {
    HGLOBAL dib = Dib24(10, 10, 20);
    es.hbmBackground = CreateBitmap(40, 40, 1, 1, nullptr); // black
    Canvas canvas(40, 20);
    PictureObject p = DibPicture(dib, 10, 10, kPictureOriginalSize);
    // The box is 30 wide and the picture 10, moved in by 10: columns 0 to 9 and 20 to 29 show the
    // background, 10 to 19 the picture. Column 11 is therefore source column 1, with red 20.
    p.width = 30;
    p.offsetX = 10;
    const RECT box{0, 0, 30, 10};
    DrawPicture(0, canvas.dc, &es, &box, &p, 0, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 11, 0), RGB(20, 0, 7));
    EXPECT_EQ(GetPixel(canvas.dc, 25, 5), RGB(0, 0, 0));
    // No window owns this state, so the test frees the background itself.
    DeleteObject(es.hbmBackground);
    GlobalFree(dib);
}

TEST_F(Drawing, TheHalftonePaletteSpreadsEightRedsEightGreensAndFourBlues) {
    HPALETTE pal = CreateHalftonePalette();
    ASSERT_NE(pal, 0);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
    const struct {
        int i;
        BYTE r, g, b;
    } cases[] = {{255, 255, 255, 255}, {3, 0, 0, 255}, {0, 0, 0, 0}, {100, 127, 38, 0}, {33, 38, 0, 127}};
    // An index holds 3 bits of red, 3 of green and 2 of blue. 100 is 011 001 00: red step 3 is
    // 127, green step 1 is 38, blue is 0. 33 is 001 000 01: red step 1 is 38 and blue step 1 is
    // 127.
    for (const auto& c : cases) {
        EXPECT_EQ(e[c.i].peRed, c.r) << c.i;
        EXPECT_EQ(e[c.i].peGreen, c.g) << c.i;
        EXPECT_EQ(e[c.i].peBlue, c.b) << c.i;
    }
    DeleteObject(pal);
}

TEST_F(Drawing, TheBackgroundBitmapIsDrawnOnceFromTheDocumentOrigin) {
    HBITMAP bitmap = CreateBitmap(10, 10, 1, 1, nullptr); // all 0: black
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const struct {
        int32_t scrollX;
        int64_t viewY;
        POINT black, brush;
    } cases[] = {
        {0, 0, {9, 9}, {10, 5}},  {5, 0, {4, 5}, {5, 5}}, {0, 8, {3, 1}, {3, 2}},
        {-6, 0, {6, 0}, {5, 0}},  // the view left of the document: brush before the bitmap
        {0, 0, {0, 0}, {25, 25}}, // not repeated
    };
    for (const auto& c : cases) {
        Canvas canvas(40, 40);
        const RECT r{0, 0, 40, 40};
        const Int64 y = MakeInt64(c.viewY);
        // The bitmap's corner lands at (-scrollX, -viewY). Scrolled by 5, its last column is 4 and
        // the brush starts at 5; with viewY 8, rows 0 and 1 remain; with scrollX -6 it starts at
        // column 6.
        DrawBackgroundBitmap(canvas.dc, &r, c.scrollX, &y, bitmap, red);
        EXPECT_EQ(GetPixel(canvas.dc, c.black.x, c.black.y), RGB(0, 0, 0)) << c.scrollX << "," << c.viewY;
        EXPECT_EQ(GetPixel(canvas.dc, c.brush.x, c.brush.y), RGB(255, 0, 0)) << c.scrollX << "," << c.viewY;
    }
    DeleteObject(red);
    DeleteObject(bitmap);
}

} // namespace
} // namespace kw::rtc::test
