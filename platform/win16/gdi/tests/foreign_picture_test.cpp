// What pictures from other programs use: arcs, pies and chords, styled pens over an opaque
// background and DIBs whose colours are palette indices.
#include <gtest/gtest.h>

#include "meta_test_util.h"
#include "testkit/desktop.h"

namespace kw::test {
namespace {

using namespace win16;

class ForeignPicture : public Desktop {};

constexpr uint32_t kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

// A quarter of the 40 x 40 circle: from the east radial counter-clockwise to the north one.
void Quarter(HDC dc, int kind) {
    // With the null pen no outline is drawn, so a black pixel can only come from the fill of the
    // shape.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Both shapes take the same box and radials: the centre is (20, 20), the start radial points
    // at (40, 20) and the end radial at (20, 0). A pie is closed through the centre, a chord by
    // the straight line between the two ends of the arc.
    if (kind == 0) Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0);
    if (kind == 1) Chord(dc, 0, 0, 40, 40, 40, 20, 20, 0);
}

TEST_F(ForeignPicture, PiesAndChordsFillTheirPartOfTheEllipseDrawnOrPlayed) {
    const struct {
        int kind;
        // For the pie the white points lie in the three other quarters. For the chord (22, 16) is
        // inside the quarter but on the centre's side of the closing line: x - y is 6 there and 20
        // on the line, while (33, 7) gives 26 and is filled.
        POINT black[2], white[3];
    } cases[] = {
        {0, {{28, 12}, {22, 16}}, {{12, 28}, {12, 12}, {28, 28}}},
        {1, {{33, 7}, {30, 9}}, {{22, 16}, {12, 28}, {28, 28}}},
    };
    for (const auto& c : cases)
        for (bool played : {false, true}) {
            // Each combination gets a fresh canvas, so a shape left by the direct drawing cannot
            // pass for the played one.
            Canvas canvas(40, 40);
            if (played) {
                HDC meta = CreateMetaFile(nullptr);
                Quarter(meta, c.kind);
                HMETAFILE mf = CloseMetaFile(meta);
                ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
                DeleteMetaFile(mf);
            } else {
                Quarter(canvas.dc, c.kind);
            }
            for (POINT p : c.black)
                EXPECT_EQ(canvas.Pixel(p.x, p.y), kBlack) << c.kind << played << p.x << "," << p.y;
            for (POINT p : c.white)
                EXPECT_EQ(canvas.Pixel(p.x, p.y), kWhite) << c.kind << played << p.x << "," << p.y;
        }
}

TEST_F(ForeignPicture, AnArcRunsCounterClockwiseFromTheStartRadial) {
    Canvas canvas(40, 40);
    Arc(canvas.dc, 0, 0, 40, 40, 20, 0, 40, 20); // north to east: three quarters round
    ASSERT_EQ(canvas.Journal().entries.size(), 1u);
    // The journal keeps the arc as a list of points in drawing order, which lets the test check
    // its direction and not just its pixels.
    const auto& pts = canvas.Journal().entries[0].points;
    ASSERT_GT(pts.size(), 8u);
    EXPECT_NEAR(pts.front().x, 20, 1);
    EXPECT_NEAR(pts.front().y, 0, 1);
    // The right edge of the box is exclusive, so the easternmost column is 39 and not 40.
    EXPECT_NEAR(pts.back().x, 39, 1);
    EXPECT_NEAR(pts.back().y, 20, 1);
    // The same two radials also bound the short quarter through the north-east. An arc run
    // clockwise would pass there and never touch the west edge, so the two flags tell the
    // directions apart.
    bool west = false, northEast = false;
    for (const auto& p : pts) {
        west = west || p.x <= 1;
        northEast = northEast || (p.x > 30 && p.y < 10);
    }
    EXPECT_TRUE(west);
    EXPECT_FALSE(northEast);
}

TEST_F(ForeignPicture, TheGapsOfAStyledPenTakeTheBackgroundColourWhenOpaque) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas canvas(40, 4);
        HPEN pen = CreatePen(PS_DOT, 1, kBlack);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        SetBkMode(canvas.dc, mode);
        SetBkColor(canvas.dc, RGB(255, 0, 0));
        MoveTo(canvas.dc, 0, 1);
        LineTo(canvas.dc, 36, 1);
        // The line covers x = 0 to 35, 36 pixels. Only totals are compared, 18 for the dots and 18
        // for the gaps, so the test does not fix where the pattern starts.
        int black = 0, red = 0, white = 0;
        for (int x = 0; x < 36; ++x) {
            const uint32_t px = canvas.Pixel(x, 1);
            black += px == kBlack, red += px == RGB(255, 0, 0), white += px == kWhite;
        }
        EXPECT_EQ(black, 18) << mode;
        EXPECT_EQ(red, mode == OPAQUE ? 18 : 0) << mode;
        EXPECT_EQ(white, mode == OPAQUE ? 0 : 18) << mode;
        EXPECT_EQ(canvas.Pixel(36, 1), kWhite) << "the end point stays out";
        // The pen leaves the DC before it is deleted, since GDI objects are not to be deleted
        // while selected.
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST_F(ForeignPicture, ADibOfPaletteIndicesTakesTheColoursOfTheSelectedPalette) {
    // With DIB_PAL_COLORS the header is followed by 16-bit palette indices instead of RGB entries.
    // A pixel is looked up twice: pixel value 0 picks indices[0] = 1, which picks palette entry 1,
    // blue.
    struct {
        BITMAPINFOHEADER h;
        uint16_t indices[3];
    } info{{40, 3, 1, 1, 8, 0, 4, 0, 0, 3, 0}, {1, 0, 9}};
    // Three 8-bit pixels and one byte of padding, since DIB rows are padded to four bytes.
    const uint8_t bits[4] = {0, 1, 2, 0};
    // Four bytes for the version and the count, then four for each of the two entries.
    std::vector<uint8_t> palBytes(4 + 2 * 4);
    auto* lp = reinterpret_cast<LOGPALETTE*>(palBytes.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    const PALETTEENTRY entries[2] = {{255, 0, 0, 0}, {0, 0, 255, 0}};
    std::memcpy(palBytes.data() + 4, entries, sizeof entries);
    HPALETTE pal = CreatePalette(lp);
    for (bool played : {false, true}) {
        Canvas canvas(4, 1);
        // The palette is selected into the target DC and not recorded, so a played picture must
        // take its colours from the DC it is played on.
        HPALETTE old = SelectPalette(canvas.dc, pal, FALSE);
        RealizePalette(canvas.dc);
        if (played) {
            HDC meta = CreateMetaFile(nullptr);
            SetDIBitsToDevice(meta, 0, 0, 3, 1, 0, 0, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_PAL_COLORS);
            HMETAFILE mf = CloseMetaFile(meta);
            ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
            DeleteMetaFile(mf);
        } else {
            ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 3, 1, 0, 0, 0, 1, bits,
                                        reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS),
                      1);
        }
        EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 0, 255)) << played; // index 1
        EXPECT_EQ(canvas.Pixel(1, 0), RGB(255, 0, 0)) << played; // index 0
        EXPECT_EQ(canvas.Pixel(2, 0), RGB(255, 0, 0)) << played; // index 9, past the palette
        // The old palette goes back before the canvas ends, so pal is selected nowhere when it is
        // deleted after the loop.
        SelectPalette(canvas.dc, old, FALSE);
    }
    DeleteObject(pal);
    // A table of indices longer than the header's block is refused.
    Canvas canvas(4, 1);
    BITMAPINFOHEADER alone{40, 3, 1, 1, 8, 0, 4, 0, 0, 3, 0};
    // The header announces three indices, 40 + 3 * 2 = 46 bytes, but the block has room for just
    // one of them.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 42);
    std::memcpy(GlobalLock(block), &alone, 40);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 3, 1, 0, 0, 0, 1, bits,
                                static_cast<BITMAPINFO*>(GlobalLock(block)), DIB_PAL_COLORS),
              0);
    // Two unlocks for two locks: one was taken for the copy and one for the call.
    GlobalUnlock(block);
    GlobalUnlock(block);
    GlobalFree(block);
}

} // namespace
} // namespace kw::test
