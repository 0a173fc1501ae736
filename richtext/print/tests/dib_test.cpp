/*
 * Writes small BMP files to the test desktop, reads them back as global memory blocks and checks
 * which are accepted and what an accepted block holds. A table of spoiled file descriptions drives
 * the reader, and later tests take DIBs on to a palette, a drawing on a canvas and a bitmap and
 * back. The blocks, palettes and bitmaps made on the way belong to the test, which releases them
 * itself.
 */
#include <gtest/gtest.h>

#include "picture_bytes.h"
#include "richtext/print/pictures/dib_routines.h"
#include "testkit/desktop.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Dib : public kw::test::Desktop {
protected:
    // Each call writes over the same file, so a test can read many variants in turn. The caller
    // frees the block; 0 means the file was refused.
    HGLOBAL Read(const std::string& bytes) {
        writeFile("C:\\PIC.BMP", bytes);
        return ReadDibFile("C:\\PIC.BMP");
    }
};

struct ReadCase {
    const char* name;
    void (*spoil)(BmpSpec&);
    bool accepted;
};

// The spec starts as a valid picture of two rows, 4 pixels wide with 8 bits, so its bits take 4 *
// 2 = 8 bytes and 7 are one too few. With 24 bits a row takes 12 bytes, hence the 24. The overflow
// case would need 0x7FFFFFFF * 4 bytes for a single row.
const ReadCase kReadCases[] = {
    {"info header", [](BmpSpec&) {}, true},
    {"no file header", [](BmpSpec& s) { s.fileHeader = false; }, true},
    {"core header", [](BmpSpec& s) { s.headerSize = 12; }, true},
    {"24 bits without table", [](BmpSpec& s) { s.bits = 24, s.tableEntries = 0, s.bitsBytes = 24; }, true},
    {"header size 64", [](BmpSpec& s) { s.headerSize = 64; }, false},
    {"two planes", [](BmpSpec& s) { s.planes = 2; }, false},
    {"bit count 3", [](BmpSpec& s) { s.bits = 3; }, false},
    {"257 colours of 8 bits", [](BmpSpec& s) { s.colorsUsed = 257, s.tableEntries = 257; }, false},
    {"colour table cut short", [](BmpSpec& s) { s.tableEntries = 10, s.bitsBytes = 0; }, false},
    {"bits offset past the file", [](BmpSpec& s) { s.bitsOffsetDelta = 4096; }, false},
    {"image size past the file", [](BmpSpec& s) { s.sizeImage = 1 << 20; }, false},
    {"bits cut short", [](BmpSpec& s) { s.bitsBytes = 7; }, false},
    {"rows that overflow 32 bits",
     [](BmpSpec& s) { s.width = 0x7FFFFFFF, s.height = 0x7FFFFFFF, s.bits = 32, s.tableEntries = 0; }, false},
    {"zero width", [](BmpSpec& s) { s.width = 0; }, false},
    {"RLE8 with 4 bits", [](BmpSpec& s) { s.bits = 4, s.compression = 1, s.tableEntries = 16; }, false},
};

TEST_F(Dib, EveryBmpFieldIsCheckedAgainstTheFile) {
    for (const ReadCase& c : kReadCases) {
        BmpSpec spec;
        c.spoil(spec);
        HGLOBAL dib = Read(Bmp(spec));
        EXPECT_EQ(dib != 0, c.accepted) << c.name;
        if (!dib) continue;
        BITMAPINFOHEADER h{};
        ASSERT_EQ(GetDibInfo(dib, &h), 1) << c.name;
        // The block is header, colour table and bits with nothing between or after, and the file
        // header is dropped. For the core header case that is 40 + 1024 + 8 = 1072 bytes.
        EXPECT_EQ(GlobalSize(dib), 40u + DibColorTableSize(&h) + h.biSizeImage) << c.name;
        // As the size is exact, the last byte of the block is the last byte of the bits; a shifted
        // or short copy would show here.
        EXPECT_EQ(BlockBytes(dib).back(), spec.fill) << c.name;
        GlobalFree(dib);
    }
}

TEST_F(Dib, OtherPictureFilesAreRefused) {
    // The zeros make the file 204 bytes long, more than a BMP's two headers of 14 and 40 bytes, so
    // the refusal does not come from a short file.
    EXPECT_EQ(Read(std::string("\x0A\x05\x01\x08", 4) + std::string(200, '\0')), 0); // PCX
    EXPECT_EQ(Read(Placeable(std::vector<uint8_t>(64, 0))), 0);
    EXPECT_EQ(ReadDibFile("C:\\MISSING.BMP"), 0);
}

TEST_F(Dib, ACoreHeaderWithEightBitsGivesA256EntryRgbquadTable) {
    BmpSpec spec;
    spec.headerSize = 12;
    HGLOBAL dib = Read(Bmp(spec));
    ASSERT_NE(dib, 0);
    const auto bytes = BlockBytes(dib);
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes.data(), 40);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biWidth, 4);
    EXPECT_EQ(h.biSizeImage, 8u);
    // The core header's three-byte entries come out as four bytes: blue, green, red and a zero.
    // Entry 85 gives 85, 170, 255, the last red before the byte wraps; entry 255 gives 255, 254,
    // 253.
    for (int i : {0, 1, 85, 255}) {
        const uint8_t* q = bytes.data() + 40 + 4 * i;
        EXPECT_EQ(q[0], static_cast<uint8_t>(i)) << i;
        EXPECT_EQ(q[1], static_cast<uint8_t>(2 * i)) << i;
        EXPECT_EQ(q[2], static_cast<uint8_t>(3 * i)) << i;
        EXPECT_EQ(q[3], 0) << i;
    }
    GlobalFree(dib);
}

TEST_F(Dib, ATrueColourDibGetsTheEightByEightByFourPalette) {
    HGLOBAL dib = Dib24(2, 2);
    HPALETTE pal = DibPaletteFromHandle(dib);
    ASSERT_NE(pal, 0);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
    const struct {
        int i;
        BYTE r, g, b;
    } cases[] = {{0, 0, 0, 0}, {1, 32, 0, 0}, {8, 0, 32, 0}, {64, 0, 0, 64}, {255, 224, 224, 192}};
    // The index is red + 8 * green + 64 * blue, with steps of 32, 32 and 64. So 255 is red 7,
    // green 7, blue 3: 224, 224, 192.
    for (const auto& c : cases) {
        EXPECT_EQ(e[c.i].peRed, c.r) << c.i;
        EXPECT_EQ(e[c.i].peGreen, c.g) << c.i;
        EXPECT_EQ(e[c.i].peBlue, c.b) << c.i;
    }
    DeleteObject(pal);
    GlobalFree(dib);
}

TEST_F(Dib, DrawDibShowsTheAreaFromTheCropCountedFromTheTop) {
    HGLOBAL dib = Dib24(4, 4);
    Canvas canvas(8, 8);
    // Two columns and three rows go to (2, 2), taken from column 1, row 1 of the picture. The
    // first pixel drawn is therefore 10, 10, 7.
    ASSERT_EQ(DrawDib(canvas.dc, 2, 2, 2, 3, dib, 1, 1, SRCCOPY), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(GetPixel(canvas.dc, 2 + x, 2 + y), RGB(10 * (x + 1), 10 * (y + 1), 7)) << x << "," << y;
    // One pixel left of the drawn area and one below it stay white, so nothing is drawn past the
    // given width and height.
    EXPECT_EQ(GetPixel(canvas.dc, 1, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 2, 5), RGB(255, 255, 255));
    GlobalFree(dib);
}

TEST_F(Dib, ABitmapMadeFromADibConvertsBackToTheSamePixels) {
    // Three pixels of 24 bits are 9 bytes, padded to 12 in a DIB row, so a slip in the padding
    // would move the second row's colours.
    HGLOBAL dib = Dib24(3, 2);
    HBITMAP bitmap = DibToBitmap(dib, 0);
    ASSERT_NE(bitmap, 0);
    HGLOBAL back = BitmapToDib(bitmap);
    ASSERT_NE(back, 0);
    Canvas canvas(3, 2);
    ASSERT_EQ(DrawDib(canvas.dc, 0, 0, 3, 2, back, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 1), RGB(20, 10, 7));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 7));
    DeleteObject(bitmap);
    GlobalFree(back);
    GlobalFree(dib);
}

} // namespace
} // namespace kw::rtc::test
