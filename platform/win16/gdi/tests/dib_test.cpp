/*
 * Exercises the DIB calls of the Win16 API from end to end: making bitmaps, reading them back,
 * drawing on a DC and recording into metafiles. Pictures start as top-down vectors of 0xRRGGBB
 * pixels, are packed into DIB bytes and then placed in a locked global block, since the calls take
 * pointers to header and bits. Results are read back through Canvas pixels or, for bitmaps,
 * through Read24, which itself depends on GetDIBits and the codec. The fixture keeps a display DC
 * open for the calls that need a reference device.
 */
#include <gtest/gtest.h>

#include <functional>

#include "meta_test_util.h"
#include "testkit/desktop.h"
#include "win16/gdi/dib_codec.h"
#include "win16/layer.h"

using namespace win16;
using kw::test::BlockOf;
using kw::test::Canvas;

namespace {

class Dib : public kw::test::Desktop {
protected:
    void SetUp() override {
        // The desktop has to be up before a DC can be asked for, and TearDown goes the other way:
        // the DC is deleted while the desktop still exists.
        Desktop::SetUp();
        screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        DeleteDC(screen);
        Desktop::TearDown();
    }
    HDC screen = 0;
};

// A packed DIB in a global block, locked while the test uses it.
struct PackedDib {
    HGLOBAL block = 0;
    uint8_t* p = nullptr;
    explicit PackedDib(const std::vector<uint8_t>& bytes) : block(BlockOf(bytes)) {
        p = static_cast<uint8_t*>(GlobalLock(block));
    }
    // The pointer is valid only while the block is locked, so nothing taken from header(), info()
    // or bits() may outlive this object.
    ~PackedDib() {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(p); }
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(p); }
    // The bits start behind the header and the colour table, so their place is worked out from the
    // header on each call: offset 40 for a 24-bit DIB, further on with a table. This needs a
    // header that ReadDibInfo accepts.
    uint8_t* bits() {
        gdi::DibLayout l;
        gdi::ReadDibInfo(p, GlobalSize(block), l);
        return p + l.infoSize();
    }
};

// A top-down picture of w x h with a different colour in each quarter.
std::vector<uint32_t> Quarters(int w, int h) {
    // Red and green above, blue and grey below, so a flip or mirror in either direction changes
    // the corners. With an odd width the right side is the larger: of 7 columns, 3 are left and 4
    // right.
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] =
                (y < h / 2 ? (x < w / 2 ? 0xFF0000 : 0x00FF00) : (x < w / 2 ? 0x0000FF : 0x808080));
    return px;
}

COLORREF ColourOf(uint32_t px) {
    // A COLORREF has red in its lowest byte, the reverse of the 0xRRGGBB pixels used here.
    return RGB(px >> 16, (px >> 8) & 255, px & 255);
}

// Pixels of a bitmap, top row first, through GetDIBits in 24 bits.
std::vector<uint32_t> Read24(HDC dc, HBITMAP bm, int w, int h) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    // The negative height asks for the top line first, so the decoded rows need no flipping.
    bi->biSize = 40, bi->biWidth = w, bi->biHeight = -h, bi->biPlanes = 1, bi->biBitCount = 24;
    std::vector<uint8_t> bits(gdi::DibStride(w, 24) * h);
    // EXPECT is used because ASSERT returns without a value and can't stand in a function that
    // returns a vector.
    EXPECT_EQ(
        GetDIBits(dc, bm, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS), h);
    gdi::DibLayout l;
    EXPECT_TRUE(gdi::ReadDibInfo(info.data(), info.size(), l));
    std::vector<uint32_t> px;
    EXPECT_TRUE(gdi::DecodeDibRows(l, bits.data(), bits.size(), h, px));
    return px;
}

} // namespace

TEST_F(Dib, TwentyFourBitDibRoundTripsThroughADeviceBitmap) {
    // Seven pixels take 21 bytes and are padded to 24, so the four lines make 96 bytes.
    const int w = 7, h = 4; // odd width: padded scan lines
    PackedDib dib(gdi::PackDib(w, h, 24, Quarters(w, h)));
    HBITMAP bm = CreateDIBitmap(screen, dib.header(), CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0);
    EXPECT_EQ(Read24(screen, bm, w, h), Quarters(w, h));

    // The same bytes come back in the bottom-up form, with the header's size filled in.
    std::vector<uint8_t> back(40 + gdi::DibStride(w, 24) * h);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(back.data());
    // With a bit count of 0 and no buffer, GetDIBits only describes the bitmap in the header. The
    // depth is then set to 24 for the call that fetches the pixels.
    bi->biSize = 40, bi->biPlanes = 1, bi->biBitCount = 0;
    ASSERT_EQ(
        GetDIBits(screen, bm, 0, h, nullptr, reinterpret_cast<BITMAPINFO*>(back.data()), DIB_RGB_COLORS), h);
    EXPECT_EQ(bi->biWidth, w);
    EXPECT_EQ(bi->biHeight, h);
    bi->biBitCount = 24;
    ASSERT_EQ(GetDIBits(screen, bm, 0, h, back.data() + 40, reinterpret_cast<BITMAPINFO*>(back.data()),
                        DIB_RGB_COLORS),
              h);
    EXPECT_EQ(bi->biSizeImage, gdi::DibStride(w, 24) * h);
    // The byte comparison includes the three padding bytes of each line, so these must match as
    // well.
    EXPECT_TRUE(std::equal(back.begin() + 40, back.end(), dib.bits()));
    DeleteObject(bm);

    // Top-down: the same scan lines in the other order, with a negative height.
    std::vector<uint8_t> flipped(dib.p, dib.p + 40 + gdi::DibStride(w, 24) * h);
    const uint32_t stride = gdi::DibStride(w, 24);
    for (int y = 0; y < h; ++y)
        std::memcpy(flipped.data() + 40 + y * stride, dib.bits() + (h - 1 - y) * stride, stride);
    reinterpret_cast<BITMAPINFOHEADER*>(flipped.data())->biHeight = -h;
    PackedDib topDown(flipped);
    bm = CreateDIBitmap(screen, topDown.header(), CBM_INIT, topDown.bits(), topDown.info(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0);
    EXPECT_EQ(Read24(screen, bm, w, h), Quarters(w, h));
    DeleteObject(bm);
}

TEST_F(Dib, RleDibRoundTripsThroughADeviceBitmap) {
    const int w = 9, h = 6;
    // 8-bit RLE with runs and literals, and 4-bit RLE, from the same picture.
    for (uint16_t bpp : {8, 4}) {
        gdi::DibLayout l;
        l.headerSize = 40, l.width = w, l.height = h, l.bitCount = bpp;
        l.compression = bpp == 8 ? BI_RLE8 : BI_RLE4;
        std::vector<uint32_t> stored = Quarters(w, h);
        // Turns the top line into red red red, white, black, white, green green green, so the
        // encoder meets single pixels between runs.
        stored[3] = 0xFFFFFF, stored[4] = 0x000000, stored[5] = 0xFFFFFF;
        // RLE pictures are stored bottom line first, so `stored` holds that order from here on,
        // and `top` below turns it back for Read24.
        gdi::FlipRows(stored, w, h);
        l.colors = gdi::ChooseDibColors(bpp, stored);
        std::vector<uint8_t> rle;
        gdi::EncodeDibRows(l, stored, h, rle);
        std::vector<uint8_t> bytes(40);
        auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
        *bi = {40, w, h, 1, bpp, l.compression, static_cast<DWORD>(rle.size()), 0, 0, 0, 0};
        for (uint32_t c : l.colors)
            bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
        bytes.insert(bytes.end(), rle.begin(), rle.end());
        PackedDib dib(bytes);

        HBITMAP bm = CreateDIBitmap(screen, dib.header(), CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
        ASSERT_NE(bm, 0) << bpp;
        std::vector<uint32_t> top = stored;
        gdi::FlipRows(top, w, h);
        EXPECT_EQ(Read24(screen, bm, w, h), top) << bpp;

        // Asked for the same compression, GetDIBits gives data that decodes to the same pixels.
        std::vector<uint8_t> info(40 + 256 * 4);
        auto* out = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *out = {40, w, h, 1, bpp, l.compression, 0, 0, 0, 0, 0};
        // The length of RLE data can't be worked out from the dimensions, so the first call passes
        // no buffer and leaves the size in biSizeImage for the second.
        ASSERT_EQ(
            GetDIBits(screen, bm, 0, h, nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
            h);
        std::vector<uint8_t> again(out->biSizeImage);
        ASSERT_GT(again.size(), 0u);
        ASSERT_EQ(GetDIBits(screen, bm, 0, h, again.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                            DIB_RGB_COLORS),
                  h);
        gdi::DibLayout back;
        // The layout comes from the header and colours GetDIBits wrote, not from the input. The
        // positive height means bottom line first, hence the comparison with `stored`.
        ASSERT_TRUE(gdi::ReadDibInfo(info.data(), info.size(), back));
        std::vector<uint32_t> px;
        ASSERT_TRUE(gdi::DecodeDibRows(back, again.data(), again.size(), h, px));
        EXPECT_EQ(px, stored) << bpp;
        DeleteObject(bm);
    }
}

TEST_F(Dib, DamagedDibsAreRefusedWithoutReadingPastTheirBlock) {
    const auto good = gdi::PackDib(4, 4, 8, Quarters(4, 4));
    gdi::DibLayout layout;
    // Checks that the undamaged DIB is readable, and keeps its layout for finding the bits in the
    // damaged copies.
    ASSERT_TRUE(gdi::ReadDibInfo(good.data(), good.size(), layout));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"header size 64", [](auto& d) { gdi::Put32(d.data(), 64); }},
        {"zero width", [](auto& d) { gdi::Put32(d.data() + 4, 0); }},
        {"bits cut short", [](auto& d) { d.resize(d.size() - 3); }},
        {"colour table cut", [](auto& d) { d.resize(40 + 20); }},
        {"RLE8 without a size",
         [](auto& d) { gdi::Put32(d.data() + 16, BI_RLE8), gdi::Put32(d.data() + 20, 0); }},
        {"RLE8 longer than its block",
         [](auto& d) { gdi::Put32(d.data() + 16, BI_RLE8), gdi::Put32(d.data() + 20, 999); }},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        PackedDib dib(bytes);
        // bits() can't be used on a damaged header, so the undamaged layout gives the offset. It
        // is held within the block: with the table cut to 20 bytes the block ends at 60, and the
        // pointer stops there.
        uint8_t* bits = dib.p + std::min(bytes.size(), layout.infoSize()); // where the bits would start
        EXPECT_EQ(CreateDIBitmap(screen, dib.header(), CBM_INIT, bits, dib.info(), DIB_RGB_COLORS), 0)
            << c.what;
        Canvas canvas(8, 8);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 4, 0, 0, 0, 4, bits, dib.info(), DIB_RGB_COLORS), 0)
            << c.what;
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 8, 8, 0, 0, 4, 4, bits, dib.info(), DIB_RGB_COLORS, SRCCOPY),
                  0)
            << c.what;
        // An empty journal shows that the calls gave up before drawing, not just that they
        // returned 0.
        EXPECT_TRUE(canvas.Journal().entries.empty()) << c.what;
    }
}

TEST_F(Dib, SetDIBitsToDeviceDrawsBandsFromTheBottom) {
    const int w = 4, h = 4;
    const auto pic = Quarters(w, h);
    PackedDib dib(gdi::PackDib(w, h, 24, pic));
    const uint32_t stride = gdi::DibStride(w, 24);
    Canvas c(10, 10);
    // Two bands of two scan lines each: the bottom half first.
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 3, 2, w, h, 0, 0, 0, 2, dib.bits(), dib.info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(c.Pixel(3, 2), RGB(255, 255, 255)); // top half not drawn yet
    EXPECT_EQ(c.Pixel(3, 4), ColourOf(pic[2 * w]));
    EXPECT_EQ(
        SetDIBitsToDevice(c.dc, 3, 2, w, h, 0, 0, 2, 2, dib.bits() + 2 * stride, dib.info(), DIB_RGB_COLORS),
        2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(c.Pixel(3 + x, 2 + y), ColourOf(pic[size_t(y) * w + x])) << x << "," << y;
    const auto& e = c.Journal().entries.back();
    EXPECT_EQ(e.op, gdi::JournalOp::DibBlt);
    // The journal gives the rectangle of the whole picture, 4 by 4 from (3, 2), even though this
    // call brought half of it.
    EXPECT_EQ(e.rect, (gdi::Rect32{3, 2, 7, 6}));

    // A source area: the 2 x 2 top-right quarter (y counted from the bottom line).
    Canvas part(4, 4);
    SetDIBitsToDevice(part.dc, 0, 0, 2, 2, 2, 2, 0, h, dib.bits(), dib.info(), DIB_RGB_COLORS);
    EXPECT_EQ(part.Pixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(part.Pixel(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(part.Pixel(2, 2), RGB(255, 255, 255));
}

TEST_F(Dib, StretchDIBitsScalesMirrorsAndAppliesTheRasterOperation) {
    const int w = 2, h = 2;
    PackedDib dib(gdi::PackDib(w, h, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    // A negative extent draws back from its start: x = 3 with width -4 covers columns 3 down to 0,
    // so the green right pixel ends up at the left. NOTSRCCOPY turns red into cyan, and SRCAND on
    // white paper leaves the source as it is.
    struct Case {
        int x, y, cx, cy;
        DWORD rop;
        COLORREF topLeft, bottomRight;
    } cases[] = {
        {0, 0, 4, 4, SRCCOPY, RGB(255, 0, 0), RGB(255, 255, 255)},
        {3, 0, -4, 4, SRCCOPY, RGB(0, 255, 0), RGB(0, 0, 255)}, // mirrored left to right
        {0, 3, 4, -4, SRCCOPY, RGB(0, 0, 255), RGB(0, 255, 0)}, // upside down
        {0, 0, 4, 4, NOTSRCCOPY, RGB(0, 255, 255), RGB(0, 0, 0)},
        {0, 0, 4, 4, SRCAND, RGB(255, 0, 0), RGB(255, 255, 255)}, // on white paper
    };
    for (const auto& k : cases) {
        Canvas c(4, 4);
        EXPECT_EQ(StretchDIBits(c.dc, k.x, k.y, k.cx, k.cy, 0, 0, w, h, dib.bits(), dib.info(),
                                DIB_RGB_COLORS, k.rop),
                  h);
        EXPECT_EQ(c.Pixel(0, 0), k.topLeft) << k.cx << " " << k.cy << " " << k.rop;
        EXPECT_EQ(c.Pixel(3, 3), k.bottomRight) << k.cx << " " << k.cy << " " << k.rop;
        // Each source pixel grows to a 2 by 2 block, so (1, 1) still belongs to the top left one.
        EXPECT_EQ(c.Pixel(1, 1), k.topLeft);
    }
    // Shrinking 2 x 2 to one pixel: BLACKONWHITE keeps what all pixels share, COLORONCOLOR one.
    Canvas c(1, 1);
    // BLACKONWHITE combines the merged pixels with AND, and red AND green is already black.
    // COLORONCOLOR drops the surplus pixels and here keeps the top left one, red.
    SetStretchBltMode(c.dc, BLACKONWHITE);
    StretchDIBits(c.dc, 0, 0, 1, 1, 0, 0, w, h, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.Pixel(0, 0), RGB(0, 0, 0));
    SetStretchBltMode(c.dc, COLORONCOLOR);
    StretchDIBits(c.dc, 0, 0, 1, 1, 0, 0, w, h, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.Pixel(0, 0), RGB(255, 0, 0));
}

TEST_F(Dib, ColourDibsOnMonoBitmapsTakeTheNearerOfBlackAndWhite) {
    PackedDib dib(gdi::PackDib(4, 1, 24, {0xFFFFFF, 0x000000, 0xC0C0C0, 0x404040}));
    HDC mem = CreateCompatibleDC(screen); // holds a mono bitmap: CreateDIBitmap makes mono ones
    HBITMAP bm = CreateDIBitmap(mem, dib.header(), CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel * info.bmPlanes, 1);
    // GetDIBits in 1 bit gives black and white as the colour table.
    std::vector<uint8_t> out(40 + 8 + 4);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
    *bi = {40, 4, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(
        GetDIBits(mem, bm, 0, 1, out.data() + 48, reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS),
        1);
    EXPECT_EQ(gdi::Get32(out.data() + 40), 0x000000u);
    EXPECT_EQ(gdi::Get32(out.data() + 44), 0xFFFFFFu);
    // White and light grey give 1, black and dark grey give 0, and the leftmost pixel is the
    // highest bit: 1010 0000.
    EXPECT_EQ(out[48], 0xA0); // 1 0 1 0
    DeleteObject(bm);
    DeleteDC(mem);
}

TEST_F(Dib, DibOutputOnAMetafileIsRecordedAndPlayedBack) {
    const auto pic = Quarters(4, 4);
    PackedDib dib(gdi::PackDib(4, 4, 24, pic));
    HDC mdc = CreateMetaFile(nullptr);
    // Recording returns the number of scan lines, just as drawing does.
    EXPECT_EQ(StretchDIBits(mdc, 0, 0, 8, 8, 0, 0, 4, 4, dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(SetDIBitsToDevice(mdc, 8, 0, 4, 4, 0, 0, 0, 4, dib.bits(), dib.info(), DIB_RGB_COLORS), 4);
    HMETAFILE hmf = CloseMetaFile(mdc);
    // The stretched picture fills columns 0 to 7 and the unscaled one columns 8 to 11 of the upper
    // half, so (7, 7) is the first one's grey corner and (11, 0) the second one's green corner.
    Canvas c(12, 8);
    ASSERT_TRUE(PlayMetaFile(c.dc, hmf));
    EXPECT_EQ(c.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(7, 7), RGB(128, 128, 128));
    EXPECT_EQ(c.Pixel(11, 0), RGB(0, 255, 0));
    // Played into another metafile, the pictures are recorded again and draw the same.
    HDC copyDc = CreateMetaFile(nullptr);
    ASSERT_TRUE(PlayMetaFile(copyDc, hmf));
    HMETAFILE copy = CloseMetaFile(copyDc);
    Canvas again(12, 8);
    ASSERT_TRUE(PlayMetaFile(again.dc, copy));
    // Compares every pixel, including the paper below the second picture, so stray drawing from
    // the second recording would show up too.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(again.Pixel(x, y), c.Pixel(x, y)) << x << "," << y;
    DeleteMetaFile(copy);
    DeleteMetaFile(hmf);

    // A bitmap blitted from a memory DC goes in as a DIB too.
    Canvas src(2, 2);
    // One blue pixel off the corner shows where the copy lands: source (1, 1) drawn at (5, 5) must
    // appear at (6, 6).
    SetPixel(src.dc, 1, 1, RGB(0, 0, 255));
    mdc = CreateMetaFile(nullptr);
    BitBlt(mdc, 5, 5, 2, 2, src.dc, 0, 0, SRCCOPY);
    hmf = CloseMetaFile(mdc);
    Canvas d(8, 8);
    ASSERT_TRUE(PlayMetaFile(d.dc, hmf));
    EXPECT_EQ(d.Pixel(6, 6), RGB(0, 0, 255));
    EXPECT_EQ(d.Pixel(5, 5), RGB(255, 255, 255));
    DeleteMetaFile(hmf);
}
