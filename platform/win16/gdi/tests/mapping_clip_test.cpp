// Mapping modes, clipping, regions and SaveDC/RestoreDC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "testkit/desktop.h"
#include "win16/win16.h"

using namespace win16;

namespace {

using MappingTest = kw::test::Desktop;

// A memory DC with a white 24-bit bitmap of its own. A new memory DC holds only a one-pixel
// bitmap, so without this there would be nothing to draw on, and the bitmap's size is also what
// bounds the clip box.
struct MemDC {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bm;
    HGDIOBJ old;
    MemDC(int w = 32, int h = 32) : bm(CreateBitmap(w, h, 1, 24, nullptr)) {
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~MemDC() {
        // The bitmap has to leave the DC before it can be deleted, so the old one is selected back
        // first and the DC goes last.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

TEST_F(MappingTest, LogicalToDeviceRoundsHalvesAwayFromZero) {
    MemDC m;
    SetMapMode(m.dc, MM_ANISOTROPIC);
    // A device point is the logical one times viewport extent over window extent: x is scaled by
    // 1/2 and y by 2/3. Only x can land on an exact half.
    SetWindowExt(m.dc, 2, 3);
    SetViewportExt(m.dc, 1, 2);
    struct Case {
        int16_t x, y, dx, dy;
    } cases[] = {
        {1, 1, 1, 1},     // 0.5 -> 1, 0.667 -> 1
        {-1, -1, -1, -1}, // -0.5 -> -1
        {3, 3, 2, 2},     // 1.5 -> 2, 2
        {-3, -2, -2, -1}, // -1.5 -> -2, -1.333 -> -1
        {4, 6, 2, 4},
    };
    for (const Case& c : cases) {
        POINT p{c.x, c.y};
        LPtoDP(m.dc, &p, 1);
        EXPECT_EQ(p.x, c.dx) << c.x;
        EXPECT_EQ(p.y, c.dy) << c.y;
    }
    // The way back divides by the same scales: 2 * 2 / 1 = 4 and 4 * 3 / 2 = 6.
    POINT back{2, 4};
    DPtoLP(m.dc, &back, 1);
    EXPECT_EQ(back.x, 4);
    EXPECT_EQ(back.y, 6);
}

// Origins moved past 16 bits and a large scale put points beyond 32 bits: they saturate
// at the edge they went towards instead of wrapping round.
TEST_F(MappingTest, FarMappedPointsSaturateInsteadOfWrapping) {
    MemDC m;
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowOrg(m.dc, -32768, 32767);
    SetViewportExt(m.dc, 32767, 32767);
    // The window extent is still 1, so x maps to (32767 + 32768) * 32767 = 2147385345, which just
    // fits in 32 bits. Four offsets add 131068 and take it past 2147483647; after three it would
    // still fit. y goes past the other end in the same way.
    for (int i = 0; i < 4; ++i) OffsetViewportOrg(m.dc, 32767, -32768);
    POINT p{32767, -32768};
    ASSERT_TRUE(LPtoDP(m.dc, &p, 1));
    EXPECT_EQ(p.x, 32767);
    EXPECT_EQ(p.y, -32768);
}

TEST_F(MappingTest, FixedModesUseTheDeviceResolution) {
    MemDC m;
    // lx and ly are logical, dx and dy the device point expected at 96 pixels per inch. One inch
    // is 1440 twips, 254 tenths of a millimetre or 1000 thousandths of an inch, so 500 in
    // MM_HIENGLISH is half an inch, 48 pixels. In all of these modes but MM_TEXT y grows upwards,
    // which turns its sign.
    struct Case {
        int mode;
        int16_t lx, ly;
        int16_t dx, dy;
    } cases[] = {
        {MM_TEXT, 10, 10, 10, 10},
        {MM_LOENGLISH, 100, 100, 96, -96}, // an inch at 96 pixels per
                                           // inch, y up
        {MM_TWIPS, 1440, -720, 96, 48},
        {MM_LOMETRIC, 254, 254, 96, -96},
        {MM_HIMETRIC, 2540, 0, 96, 0},
        {MM_HIENGLISH, 500, 500, 48, -48},
    };
    for (const Case& c : cases) {
        SetMapMode(m.dc, c.mode);
        POINT p{c.lx, c.ly};
        LPtoDP(m.dc, &p, 1);
        EXPECT_EQ(p.x, c.dx) << "mode " << c.mode;
        EXPECT_EQ(p.y, c.dy) << "mode " << c.mode;
    }
    // Extents cannot be changed in a fixed mode.
    SetMapMode(m.dc, MM_TWIPS);
    // The call is ignored, and the extent read back is still the number of twips in an inch.
    SetWindowExt(m.dc, 1, 1);
    EXPECT_EQ(GetWindowExt(m.dc), MAKELONG(1440, 1440));
}

TEST_F(MappingTest, SettersAnswerTheOldValuePacked) {
    MemDC m;
    SetMapMode(m.dc, MM_ANISOTROPIC);
    EXPECT_EQ(SetWindowOrg(m.dc, 5, -7), MAKELONG(0, 0));
    // x is in the low word and y in the high one. The cast keeps -7 to its own 16 bits, so its
    // sign does not spill over.
    EXPECT_EQ(SetWindowOrg(m.dc, 1, 2), MAKELONG(5, static_cast<WORD>(-7)));
    EXPECT_EQ(SetViewportOrg(m.dc, 10, 20), 0u);
    EXPECT_EQ(OffsetViewportOrg(m.dc, 1, 1), MAKELONG(10, 20));
    EXPECT_EQ(GetViewportOrg(m.dc), MAKELONG(11, 21));
    // In MM_ANISOTROPIC the extents start as 1 by 1, which is the old value answered here.
    EXPECT_EQ(SetWindowExt(m.dc, 100, 200), MAKELONG(1, 1));
    // One zero is enough to refuse the whole call: the valid 5 is not taken over either, as the
    // next line shows.
    EXPECT_EQ(SetViewportExt(m.dc, 0, 5), 0u); // a zero extent is refused
    EXPECT_EQ(GetViewportExt(m.dc), MAKELONG(1, 1));
    EXPECT_EQ(MoveTo(m.dc, 3, 4), 0u);
    EXPECT_EQ(GetCurrentPosition(m.dc), MAKELONG(3, 4));
}

TEST_F(MappingTest, IsotropicKeepsUnitsSquare) {
    MemDC m;
    SetMapMode(m.dc, MM_ISOTROPIC);
    SetWindowExt(m.dc, 100, 100);
    // The window extent is set first because the viewport is fitted to it. The request scales x by
    // 50/100 and y by 200/100; the smaller scale wins, so y shrinks to 50 and keeps its minus
    // sign.
    SetViewportExt(m.dc, 50, -200);
    EXPECT_EQ(GetViewportExt(m.dc), MAKELONG(50, static_cast<WORD>(-50)));
    POINT p{100, 100};
    LPtoDP(m.dc, &p, 1);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, -50);
}

TEST_F(MappingTest, ClipRectanglesCutDrawing) {
    MemDC m(10, 10);
    // Each clip call answers the kind of region that remains: one rectangle is simple, and the
    // hole cut next makes it complex.
    EXPECT_EQ(IntersectClipRect(m.dc, 2, 2, 8, 8), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(m.dc, 4, 4, 6, 6), COMPLEXREGION);
    PatBlt(m.dc, 0, 0, 10, 10, BLACKNESS);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Right and bottom edges are exclusive, which leaves 6 * 6 - 2 * 2 = 32 black pixels.
            // The test asks only for black, since the clip is still set and reading outside it
            // does not answer white.
            const bool in = x >= 2 && x < 8 && y >= 2 && y < 8 && !(x >= 4 && x < 6 && y >= 4 && y < 6);
            EXPECT_EQ(GetPixel(m.dc, x, y) == RGB(0, 0, 0), in) << x << "," << y;
        }
    RECT box;
    // The box is the smallest rectangle around the visible part, so the hole in the middle does
    // not change it.
    EXPECT_EQ(GetClipBox(m.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_TRUE(PtVisible(m.dc, 3, 3));
    EXPECT_FALSE(PtVisible(m.dc, 5, 5));
}

TEST_F(MappingTest, ClipCallsAnswerTheKindOfWhatIsLeftOnTheBitmap) {
    // The kind is that of the region cut to the 10 x 10 bitmap, not of the region as it was built.
    // An L whose long arm reaches out to x = 20 is complex by itself, but on the bitmap it is one
    // full square.
    struct Case {
        const char* what;
        std::vector<RECT> region; // united into the clip region
        int kind;
    };
    const Case cases[] = {
        {"inside", {{2, 2, 8, 8}}, SIMPLEREGION},
        {"past the bitmap", {{-5, -5, 50, 50}}, SIMPLEREGION},
        {"off the bitmap", {{20, 20, 30, 30}}, NULLREGION},
        {"two pieces the bitmap cuts to one", {{0, 0, 10, 10}, {0, 0, 20, 3}}, SIMPLEREGION},
        {"two pieces side by side on the bitmap",
         {{0, 0, 5, 10}, {5, 0, 20, 10}, {0, 10, 3, 20}},
         SIMPLEREGION},
        {"an L on the bitmap", {{0, 0, 10, 3}, {0, 3, 3, 10}}, COMPLEXREGION},
    };
    for (const Case& c : cases) {
        MemDC m(10, 10);
        // An empty region is the start value: each rectangle is then joined to it with RGN_OR.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : c.region) {
            HRGN part = CreateRectRgnIndirect(&r);
            CombineRgn(rgn, rgn, part, RGN_OR);
            DeleteObject(part);
        }
        EXPECT_EQ(SelectClipRgn(m.dc, rgn), c.kind) << c.what;
        RECT box;
        EXPECT_EQ(GetClipBox(m.dc, &box), c.kind) << c.what;
        // The rectangle is the whole bitmap, so intersecting with it takes nothing away and the
        // kind must stay the same.
        EXPECT_EQ(IntersectClipRect(m.dc, 0, 0, 10, 10), c.kind) << c.what;
        DeleteObject(rgn);
    }
    MemDC m(10, 10);
    // The rows 5 to 10 remain, then their right half, then nothing. Each cut takes off a full
    // side, so the rest is a single rectangle until it is empty.
    EXPECT_EQ(ExcludeClipRect(m.dc, 0, 0, 10, 5), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(m.dc, 0, 5, 5, 10), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(m.dc, 5, 5, 10, 10), NULLREGION);
}

TEST_F(MappingTest, ClipRectanglesAreLogicalAndTheBoxReadsBackLogical) {
    MemDC m(40, 40);
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExt(m.dc, 2, 2);
    SetViewportExt(m.dc, 1, 1);
    // With this origin and scale device x is (x - 10) / 2, so the logical 30 becomes 10, and y is
    // halved.
    SetWindowOrg(m.dc, 10, 0);
    IntersectClipRect(m.dc, 10, 0, 30, 20); // device 0,0 .. 10,10
    RECT box;
    // The box is converted back through the same mapping, so it gives the logical corners that
    // were passed in.
    GetClipBox(m.dc, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    // Back to plain pixels for the reads below. The clip is kept in device units, so a change of
    // mapping does not move it.
    SetMapMode(m.dc, MM_TEXT);
    SetWindowOrg(m.dc, 0, 0);
    EXPECT_EQ(GetPixel(m.dc, 9, 9), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 10, 10), CLR_INVALID); // outside the clip
}

TEST_F(MappingTest, SelectClipRgnTakesACopy) {
    MemDC m(10, 10);
    HRGN rgn = CreateRectRgn(0, 0, 3, 3);
    EXPECT_EQ(SelectClipRgn(m.dc, rgn), SIMPLEREGION);
    // The region is enlarged and then deleted while the DC is clipped by it. If the DC used the
    // handle itself, the fill would reach (5, 5) or meet a dead region.
    SetRectRgn(rgn, 0, 0, 10, 10);
    DeleteObject(rgn);
    PatBlt(m.dc, 0, 0, 10, 10, BLACKNESS);
    EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(0, 0, 0));
    // A null region takes the clip off. This has to come before the read at (5, 5), which would
    // otherwise lie outside the clip.
    SelectClipRgn(m.dc, 0);
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(255, 255, 255));
}

TEST_F(MappingTest, RestoreDCBringsBackStateAndRelativeLevels) {
    MemDC m(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const int level1 = SaveDC(m.dc);
    SetTextColor(m.dc, RGB(9, 9, 9));
    SetMapMode(m.dc, MM_TWIPS);
    HGDIOBJ before = SelectObject(m.dc, pen);
    // One twip is 96 / 1440 of a pixel, about 0.07, and rounds to 0, so this clip leaves nothing
    // visible. The box checked at the end is ten wide only if the restore brings the old clip
    // back.
    IntersectClipRect(m.dc, 0, 0, 1, -1);
    const int level2 = SaveDC(m.dc);
    EXPECT_EQ(level1, 1);
    EXPECT_EQ(level2, 2);
    SetBkMode(m.dc, TRANSPARENT);
    // -1 means the latest saved level. Only the background mode changed since then, so the twips
    // mode set before that save must survive.
    EXPECT_TRUE(RestoreDC(m.dc, -1));
    EXPECT_EQ(GetBkMode(m.dc), OPAQUE);
    EXPECT_EQ(GetMapMode(m.dc), MM_TWIPS);
    // A positive number names a level, here the first one, which undoes everything set since the
    // start.
    EXPECT_TRUE(RestoreDC(m.dc, level1));
    EXPECT_EQ(GetTextColor(m.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetMapMode(m.dc), MM_TEXT);
    RECT box;
    EXPECT_EQ(GetClipBox(m.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_FALSE(RestoreDC(m.dc, 1)); // nothing saved any more
    // The pen is no longer selected anywhere, so it can go.
    EXPECT_EQ(SelectObject(m.dc, before), before);
    EXPECT_TRUE(DeleteObject(pen));
}

using RegionTest = kw::test::Desktop;

TEST_F(RegionTest, CombineRgnModes) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that must already exist, so an empty one is made to take the
    // results.
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    // Each mode has one point that must be inside and one that must not. For RGN_OR (12, 2) lies
    // in the bounding box but in neither square, and for RGN_COPY (10, 10) is on the exclusive
    // corner of a.
    struct Case {
        int mode, result;
        RECT box;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 7}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << c.mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_EQ(box.left, c.box.left) << c.mode;
        EXPECT_EQ(box.top, c.box.top) << c.mode;
        EXPECT_EQ(box.right, c.box.right) << c.mode;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
        EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
    }
    // Disjoint AND is empty; the same area built two ways compares equal.
    HRGN far = CreateRectRgn(20, 20, 30, 30);
    EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
    HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
    // Two halves that share an edge must merge into one rectangle. Only then is the result simple
    // and equal to a, which was made in one piece.
    EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(d, a));
    EXPECT_EQ(OffsetRgn(d, 1, 1), SIMPLEREGION);
    EXPECT_FALSE(EqualRgn(d, a));
    for (HRGN r : {a, b, d, far, left, right}) DeleteObject(r);
}

// Regions of random overlapping rectangles, combined every way, against a grid of pixels.
TEST_F(RegionTest, CombiningMatchesAPixelModel) {
    constexpr int kSide = 24;
    using Grid = std::array<std::array<bool, kSide>, kSide>;
    // The seed is fixed, so each run tries the same rectangles and a failing round can be
    // repeated.
    std::mt19937 rng(7);
    // Builds one region and its grid from the same five rectangles. The caller owns the region
    // that is returned.
    auto random = [&](Grid& g) {
        g = {};
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        for (int n = 0; n < 5; ++n) {
            const int l = rng() % kSide, t = rng() % kSide;
            // The right edge lies between l + 1 and kSide, so a piece is never empty and never
            // leaves the grid: l = 23 can only give 24.
            const int rt = l + 1 + rng() % (kSide - l), b = t + 1 + rng() % (kSide - t);
            HRGN piece = CreateRectRgn(l, t, rt, b);
            CombineRgn(r, r, piece, RGN_OR);
            DeleteObject(piece);
            for (int y = t; y < b; ++y)
                for (int x = l; x < rt; ++x) g[y][x] = true;
        }
        return r;
    };
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    for (int round = 0; round < 40; ++round) {
        Grid ga, gb;
        HRGN a = random(ga), b = random(gb);
        // The same destination is used for all modes and rounds, so each combination must replace
        // what was there before.
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            CombineRgn(out, a, b, mode);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const bool inA = ga[y][x], inB = gb[y][x];
                    const bool want = mode == RGN_AND   ? inA && inB
                                      : mode == RGN_OR  ? inA || inB
                                      : mode == RGN_XOR ? inA != inB
                                                        : inA && !inB;
                    // An assertion stops at the first wrong pixel; with 576 pixels, 4 modes and 40
                    // rounds a mistake could otherwise report thousands.
                    ASSERT_EQ(PtInRegion(out, x, y) != FALSE, want)
                        << "round " << round << " mode " << mode << " at " << x << "," << y;
                }
        }
        DeleteObject(a);
        DeleteObject(b);
    }
    DeleteObject(out);
}

// A region grown, cut and toggled one small rectangle at a time stays equal to the pixels it
// was given and to the same area combined as a whole.
TEST_F(RegionTest, OneRectangleAtATimeMatchesAPixelModel) {
    constexpr int kSide = 32;
    std::array<std::array<bool, kSide>, kSide> grid{};
    std::mt19937 rng(11);
    HRGN acc = CreateRectRgn(0, 0, 0, 0), piece = CreateRectRgn(0, 0, 0, 0);
    HRGN empty = CreateRectRgn(0, 0, 0, 0), whole = CreateRectRgn(0, 0, 0, 0);
    // RGN_OR is listed twice, so on average half of the steps add area and the region does not
    // stay nearly empty.
    const int modes[] = {RGN_OR, RGN_OR, RGN_XOR, RGN_DIFF};
    for (int step = 0; step < 400; ++step) {
        const int mode = modes[rng() % 4];
        const int l = rng() % kSide, t = rng() % kSide;
        // A side is one to four long and cut at the edge of the grid: from l = 30 a length of 4
        // would reach 34 and becomes 32.
        const int r = std::min(kSide, l + 1 + static_cast<int>(rng() % 4));
        const int b = std::min(kSide, t + 1 + static_cast<int>(rng() % 4));
        SetRectRgn(piece, l, t, r, b);
        CombineRgn(acc, acc, piece, mode);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                grid[y][x] = mode == RGN_OR ? true : mode == RGN_XOR ? !grid[y][x] : false;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(PtInRegion(acc, x, y) != FALSE, grid[y][x])
                    << "step " << step << " at " << x << "," << y;
        // Joining with an empty region builds the same area again by way of a full combination.
        // EqualRgn must then find both alike, so a result with the right pixels but a different
        // split into rectangles fails too.
        CombineRgn(whole, acc, empty, RGN_OR);
        ASSERT_TRUE(EqualRgn(acc, whole)) << "step " << step << ": the bands are not the canonical ones";
    }
    // The other way round: a rectangle as the first operand.
    SetRectRgn(piece, 0, 0, kSide, 1);
    CombineRgn(whole, piece, acc, RGN_OR);
    for (int x = 0; x < kSide; ++x) EXPECT_TRUE(PtInRegion(whole, x, 0));
    for (HRGN h : {acc, piece, empty, whole}) DeleteObject(h);
}

TEST_F(RegionTest, CombiningIntoAnInputAndBadHandles) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(0, 0, 5, 5);
    // The destination is also the first operand, so the source must be read before it is
    // overwritten. What is left is an L: the square without its top-left quarter.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(a, 1, 1));
    EXPECT_TRUE(PtInRegion(a, 7, 1));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // A pen handle where a region belongs must fail with ERROR and be reported once as misuse.
    EXPECT_EQ(kw::test::MisuseIn([&] { EXPECT_EQ(CombineRgn(a, pen, b, RGN_OR), ERROR); }), 1u);
    EXPECT_EQ(CombineRgn(a, b, b, 99), ERROR);
    DeleteObject(pen);
    DeleteObject(a);
    DeleteObject(b);
}

} // namespace
