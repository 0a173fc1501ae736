// GDI objects: stock objects, GetObject, bitmap bits in their declared formats, deletion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "testkit/desktop.h"
#include "win16/win16.h"

using namespace win16;

namespace {

using ObjectsTest = kw::test::Desktop;

TEST_F(ObjectsTest, StockObjectsHaveFixedHandlesAndSurviveDeleteObject) {
    for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_PALETTE}) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, 0) << i;
        EXPECT_LT(h, 0x20) << i;
        // Deleting a stock object reports success but must leave it in place, which the lookup on
        // the next line confirms.
        EXPECT_TRUE(DeleteObject(h)) << i;
        EXPECT_EQ(GetStockObject(i), h) << i;
    }
    // Brushes never take the values a class background reads as a system colour.
    for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i) EXPECT_GT(GetStockObject(i), COLOR_ENDCOLORS + 1);
    // Neither 9 nor 17 names a stock object here, so both give the null handle.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(17), 0);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(GetStockObject(GRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(COLORREF{lb.lbColor}, RGB(128, 128, 128)); // a copy: the field is packed
}

TEST_F(ObjectsTest, GetObjectCopiesTheLogicalRecords) {
    HPEN pen = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    // The 16-bit record is a 2-byte style, a 4-byte POINT and a 4-byte colour, 10 bytes in all.
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 10);
    EXPECT_EQ(UINT{lp.lopnStyle}, PS_DOT);
    EXPECT_EQ(int16_t{lp.lopnWidth.x}, 3);
    EXPECT_EQ(COLORREF{lp.lopnColor}, RGB(1, 2, 3));

    LOGFONT in{};
    in.lfHeight = -13;
    std::strcpy(in.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&in);
    LOGFONT out{};
    // With no buffer the call returns the size needed: five 2-byte numbers, eight single bytes and
    // a 32-byte face name make 50.
    EXPECT_EQ(GetObject(font, 0, nullptr), 50);
    EXPECT_EQ(GetObject(font, 4, &out), 4); // a short buffer gets what fits
    EXPECT_EQ(int16_t{out.lfHeight}, -13);
    // Four bytes cover just the height and width, so the face name further on keeps the zero it
    // was initialised with.
    EXPECT_EQ(out.lfFaceName[0], 0);

    HBITMAP bm = CreateBitmap(17, 3, 1, 1, nullptr);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 17);
    EXPECT_EQ(info.bmHeight, 3);
    // 17 pixels of one bit need 3 bytes, rounded up to the even count of 4.
    EXPECT_EQ(info.bmWidthBytes, 4); // scan lines are word aligned
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(font), HGDIOBJ(bm)}) EXPECT_TRUE(DeleteObject(h));
}

// Bits written in a declared format read back byte for byte.
TEST_F(ObjectsTest, BitmapBitsRoundTripInEveryDeclaredFormat) {
    struct Case {
        int planes, bits, widthBytes;
    } cases[] = {{1, 1, 2}, {1, 4, 4}, {1, 8, 6}, {1, 16, 10}, {1, 24, 16}, {1, 32, 20}, {4, 1, 2}};
    // Five pixels make most rows end off a word boundary, so padding is exercised: at 24 bits a
    // row holds 15 bytes and takes 16, at 4 bits it holds 2.5 and takes 4.
    const int w = 5, h = 3;
    for (const Case& c : cases) {
        // The planes each have their own scan lines, so the four-plane case needs 2 * 4 * 3 = 24
        // bytes.
        const size_t size = static_cast<size_t>(c.widthBytes) * c.planes * h;
        std::vector<uint8_t> in(size);
        // The step of 37 is odd, so no value repeats within 256 bytes; a swapped or shifted byte
        // therefore shows up in the comparison.
        for (size_t i = 0; i < size; ++i) in[i] = static_cast<uint8_t>(i * 37 + 11);
        // Padding and the unused byte of 32-bit pixels do not survive; clear them in the input.
        HBITMAP bm = CreateBitmap(w, h, c.planes, c.bits, nullptr);
        ASSERT_NE(bm, 0) << c.bits;
        BITMAP info{};
        GetObject(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidthBytes, c.widthBytes) << c.bits;
        EXPECT_EQ(SetBitmapBits(bm, size, in.data()), static_cast<LONG>(size));
        // The first read may differ from the input in bits that hold no pixel, so it becomes the
        // reference for the exact second round.
        std::vector<uint8_t> canonical(size);
        GetBitmapBits(bm, size, canonical.data());
        // A second round from what came back must be exact.
        SetBitmapBits(bm, size, canonical.data());
        std::vector<uint8_t> out(size);
        EXPECT_EQ(GetBitmapBits(bm, size, out.data()), static_cast<LONG>(size));
        EXPECT_EQ(out, canonical) << c.planes << "x" << c.bits;
        // Every pixel bit of a used byte survives the first round too.
        const int usedBits = w * c.bits;
        // Planes multiply the number of scan lines, not their width. The inner loop stops at the
        // last whole byte of pixel data: at 24 bits, 120 / 8 = 15, which leaves out the padding
        // byte.
        for (int y = 0; y < h * c.planes; ++y)
            for (int b = 0; b < usedBits / 8; ++b) {
                const size_t i = static_cast<size_t>(y) * c.widthBytes + b;
                // The fourth byte of a 32-bit pixel carries no colour and may come back changed.
                if (c.bits == 32 && b % 4 == 3) continue;
                if (c.bits == 16 && b % 2 == 1) {
                    // A 16-bit pixel holds five bits per channel, so the top bit of its high byte
                    // carries no colour and is masked off on both sides.
                    EXPECT_EQ(out[i] & 0x7F, in[i] & 0x7F) << c.bits;
                    continue;
                }
                EXPECT_EQ(out[i], in[i]) << c.planes << "x" << c.bits << " byte " << i;
            }
        DeleteObject(bm);
    }
}

TEST_F(ObjectsTest, UnsupportedFormatsAndZeroSizes) {
    EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), 0);
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), 0);
    HBITMAP zero = CreateBitmap(0, 0, 1, 24, nullptr);
    BITMAP info{};
    GetObject(zero, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 1); // 1 x 1 monochrome, as GDI gives
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(zero);
    // A short buffer reads and writes only what it holds.
    HBITMAP bm = CreateBitmap(16, 2, 1, 1, nullptr);
    uint8_t big[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Each row is 2 bytes, so 3 bytes fill row 0 and the first half of row 1. The read below
    // offers 8 bytes but gets the 4 the bitmap has, the last of them still zero.
    EXPECT_EQ(SetBitmapBits(bm, 3, big), 3);
    uint8_t back[8] = {};
    EXPECT_EQ(GetBitmapBits(bm, 8, back), 4);
    EXPECT_EQ(back[2], 0xFF);
    EXPECT_EQ(back[3], 0x00);
    DeleteObject(bm);
}

TEST_F(ObjectsTest, PatternBrushKeepsItsOwnCopy) {
    // Each row takes two bytes, the pattern and one of padding. 0xAA is 10101010 and 0x55 is
    // 01010101, which makes a checkerboard.
    const uint8_t rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    ASSERT_NE(brush, 0);
    // The pattern bitmap goes before the brush is used, so the fill below can succeed only from
    // the brush's own copy.
    EXPECT_TRUE(DeleteObject(pattern));

    HDC dc = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(8, 2, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    SetTextColor(dc, RGB(255, 0, 0)); // 0 bits
    SetBkColor(dc, RGB(0, 0, 255));   // 1 bits
    RECT r{0, 0, 8, 2};
    FillRect(dc, &r, brush);
    // Row 0 starts with bits 1 and 0, giving the background colour and then the text colour; row 1
    // starts with 0, giving the text colour.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteObject(brush);
}

TEST_F(ObjectsTest, SelectedObjectsAndWrongHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(0);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    // MisuseIn returns how many misuse reports the callback raised, so both the refusal and its
    // single report are checked.
    EXPECT_EQ(kw::test::MisuseIn([&] { EXPECT_FALSE(DeleteObject(pen)); }), 1u);
    // Selecting the old pen back releases the new one, and the same DeleteObject call now
    // succeeds.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(kw::test::MisuseIn([&] { EXPECT_FALSE(DeleteObject(pen)); }), 1u); // already gone

    // A bitmap lives in one memory DC at a time.
    HBITMAP bm = CreateBitmap(2, 2, 1, 1, nullptr);
    HDC other = CreateCompatibleDC(0);
    HGDIOBJ oldBm = SelectObject(dc, bm);
    EXPECT_NE(oldBm, 0);
    // The refusal shows as a null result, and the bitmap stays in the first DC until it is
    // replaced there.
    EXPECT_EQ(SelectObject(other, bm), 0);
    SelectObject(dc, oldBm);
    EXPECT_NE(SelectObject(other, bm), 0);
    DeleteDC(other); // deleting the DC lets the bitmap go
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(dc);
}

TEST_F(ObjectsTest, ANewMemoryDCHoldsAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(0);
    RECT box{};
    // The clip box of a DC without a clip region is its whole surface, so it reveals the size of
    // the initial bitmap.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.bottom, 1);
    EXPECT_NE(SetPixel(dc, 0, 0, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // Column 1 is already outside the surface, and reading there gives CLR_INVALID instead of a
    // colour.
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
    HBITMAP mine = CreateBitmap(4, 4, 1, 1, nullptr);
    const HGDIOBJ initial = SelectObject(dc, mine);
    BITMAP bm{};
    // Once displaced, the initial bitmap is an ordinary handle that GetObject can describe.
    ASSERT_EQ(GetObject(initial, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmPlanes * bm.bmBitsPixel, 1);
    SelectObject(dc, initial);
    DeleteObject(mine);
    DeleteDC(dc);
}

TEST_F(ObjectsTest, CallsOnTheWrongKindOfHandleAreMisuse) {
    HDC dc = CreateCompatibleDC(0);
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    HPEN gone = CreatePen(PS_SOLID, 1, 0);
    // No object is created between this deletion and the check on the old handle, so the handle
    // cannot have passed to a live object by then.
    DeleteObject(gone);
    char buf[64];
    // Each lambda returns true when its call gave the zero result; the loop also demands exactly
    // one misuse report for it.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"GetObject of a DC", [&] { return GetObject(dc, sizeof buf, buf) == 0; }},
        {"GetObject of a region", [&] { return GetObject(rgn, sizeof buf, buf) == 0; }},
        {"GetObject of a deleted pen", [&] { return GetObject(gone, sizeof buf, buf) == 0; }},
        {"CreateCompatibleBitmap on a region", [&] { return CreateCompatibleBitmap(rgn, 4, 4) == 0; }},
        {"CreateCompatibleBitmap on no handle", [&] { return CreateCompatibleBitmap(0x7FF0, 4, 4) == 0; }},
    };
    for (const auto& [what, call] : calls) {
        bool refused = false;
        EXPECT_EQ(kw::test::MisuseIn([&] { refused = call(); }), 1u) << what;
        EXPECT_TRUE(refused) << what;
    }
    DeleteObject(rgn);
    DeleteDC(dc);
}

TEST_F(ObjectsTest, LeftoverObjectsAndDCsAreReportedAsLeaks) {
    HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
    HDC dc = CreateCompatibleDC(0);
    const std::vector<std::string> leaks = ext::CollectLeaks();
    // Exactly two, the brush and the DC: neither stock objects nor the DC's own initial bitmap
    // count as leaks.
    EXPECT_EQ(leaks.size(), 2u);
    DeleteDC(dc);
    DeleteObject(b);
    EXPECT_TRUE(ext::CollectLeaks().empty());
}

TEST_F(ObjectsTest, NearestColorAndPalettesOnTheTrueColourDisplay) {
    HDC dc = GetDC(0);
    EXPECT_EQ(GetNearestColor(dc, RGB(12, 34, 56)), RGB(12, 34, 56));
    // LOGPALETTE declares room for one entry, so the array right behind it supplies the second of
    // the two entries the header announces.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } lp{{0x300, 2, {{255, 0, 0, 0}}}, {{0, 0, 255, 0}}};
    HPALETTE pal = CreatePalette(&lp.head);
    ASSERT_NE(pal, 0);
    // Blue differs by 10 in red and 55 in blue, while the red entry differs by 245 and 200, so
    // index 1 wins.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 0, 200)), 1u);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    RealizePalette(dc);
    // The high byte of 1 makes the low part an index into the palette selected in this DC, not a
    // red value.
    EXPECT_EQ(GetNearestColor(dc, 0x01000001), RGB(0, 0, 255)); // PALETTEINDEX(1)
    // Indexes at the table's size and past it name no entry.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateBitmap(1, 1, 1, 24, nullptr);
    HGDIOBJ oldBm = SelectObject(mem, bm);
    SelectPalette(mem, pal, FALSE);
    for (const auto& [index, want] : {std::pair{0u, RGB(255, 0, 0)}, std::pair{1u, RGB(0, 0, 255)},
                                      std::pair{2u, RGB(0, 0, 0)}, std::pair{3u, RGB(0, 0, 0)}}) {
        // Grey goes down first, so a black result must come from the indexed write and not from
        // the bitmap's earlier contents.
        SetPixel(mem, 0, 0, RGB(7, 7, 7));
        SetPixel(mem, 0, 0, 0x01000000 | index);
        EXPECT_EQ(GetPixel(mem, 0, 0), want) << "PALETTEINDEX(" << index << ")";
    }
    // The palette must leave this DC and the screen DC before DeleteObject can succeed on it
    // below.
    SelectPalette(mem, GetStockObject(DEFAULT_PALETTE), FALSE);
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    SelectPalette(dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    ReleaseDC(0, dc);
}

} // namespace

namespace {

TEST_F(ObjectsTest, SixteenColourDisplaySnapsToTheVgaColours) {
    // The setting reaches beyond this test's own objects, so it is put back at the end, where 0
    // brings back true colour.
    ext::SetDisplayColors(16);
    HDC screen = GetDC(0);
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 16);
    EXPECT_EQ(GetNearestColor(screen, RGB(250, 10, 5)), RGB(255, 0, 0));
    // Grey 100 is 28 away from 128 but 100 away from black and 92 from 192.
    EXPECT_EQ(GetNearestColor(screen, RGB(100, 100, 100)), RGB(128, 128, 128));
    HBITMAP bm = CreateCompatibleBitmap(screen, 2, 2);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    // Sixteen colours are stored as four planes of one bit each.
    EXPECT_EQ(info.bmPlanes, 4);
    HDC dc = CreateCompatibleDC(screen);
    // A memory DC holds its 1 x 1 monochrome bitmap until one is selected.
    EXPECT_EQ(GetNearestColor(dc, RGB(250, 10, 5)), RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 120));
    RECT r{0, 0, 2, 2};
    FillRect(dc, &r, b);
    // The brush's blue of 120 lands on the nearest display colour, 128.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 128));
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteObject(bm);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    ext::SetDisplayColors(0);
    HDC tc = GetDC(0);
    EXPECT_EQ(GetNearestColor(tc, RGB(250, 10, 5)), RGB(250, 10, 5));
    ReleaseDC(0, tc);
}

// USER's rectangle calls on a metafile DC record brush selections and PatBlt records.
TEST_F(ObjectsTest, RectangleCallsOnAMetafileReplayAsDrawn) {
    HDC mf = CreateMetaFile(nullptr);
    ASSERT_NE(mf, 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The three rectangles do not overlap, so each pixel read after playback depends on a single
    // call.
    const RECT fill{0, 0, 4, 4}, frame{4, 0, 8, 4}, inv{0, 4, 8, 8};
    FillRect(mf, &fill, red);
    FrameRect(mf, &frame, red);
    InvertRect(mf, &inv);
    // The brush is gone before playback, so the metafile has to recreate it from its own record.
    DeleteObject(red);
    HMETAFILE h = CloseMetaFile(mf);
    ASSERT_NE(h, 0);

    HDC dc = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(8, 8, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    // The white ground gives InvertRect a known input: its area must turn black.
    PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    EXPECT_TRUE(PlayMetaFile(dc, h));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    // Column 4 is the frame's left edge and is red, while column 5 lies inside the one-pixel frame
    // and stays white.
    EXPECT_EQ(GetPixel(dc, 4, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 6), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteMetaFile(h);
}

} // namespace
