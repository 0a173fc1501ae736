/*
 * Checks the DIB header reader, row decoder, row encoder and colour table chooser on plain byte
 * vectors, without any DC or bitmap. Packed writes a DIB byte by byte, and Decode takes it through
 * ReadPackedDib and then DecodeDibRows, the same two steps for all the hand-written pictures.
 * Decoded pixels are 0xRRGGBB values in the order the lines are stored, so a bottom-up picture is
 * expected with its bottom line first. The round-trip test skips the header and feeds the
 * encoder's output straight to the decoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_codec.h"

using namespace win16;
using namespace win16::gdi;

namespace {

// A packed DIB: info header, `colors` RGBQUADs, then `bits`.
std::vector<uint8_t> Packed(int32_t w, int32_t h, uint16_t bpp, uint32_t comp, std::vector<uint32_t> colors,
                            std::vector<uint8_t> bits, uint32_t clrUsed = 0) {
    // Field offsets that the damage cases rely on: width 4, height 8, planes 12, bits a pixel 14,
    // compression 16, image size 20, colours used 32. The image size is 0 for BI_RGB, where it
    // follows from the dimensions, and the real byte count for RLE.
    std::vector<uint8_t> out;
    ByteWriter wr(out);
    wr.U32(40), wr.U32(static_cast<uint32_t>(w)), wr.U32(static_cast<uint32_t>(h));
    wr.U16(1), wr.U16(bpp), wr.U32(comp), wr.U32(comp == BI_RGB ? 0 : static_cast<uint32_t>(bits.size()));
    wr.U32(0), wr.U32(0), wr.U32(clrUsed), wr.U32(0);
    // Colours are given as 0xRRGGBB, but an RGBQUAD stores blue first, then green, red and a zero
    // byte.
    for (uint32_t c : colors) wr.U8(c & 255), wr.U8((c >> 8) & 255), wr.U8((c >> 16) & 255), wr.U8(0);
    wr.Bytes(bits.data(), bits.size());
    return out;
}

bool Decode(const std::vector<uint8_t>& dib, DibLayout& l, std::vector<uint32_t>& px) {
    const uint8_t* bits = nullptr;
    size_t n = 0;
    return ReadPackedDib(dib.data(), dib.size(), l, &bits, &n) && DecodeDibRows(l, bits, n, l.height, px);
}

} // namespace

TEST(DibCodec, DamagedHeadersAreRefused) {
    // Three 8-bit pixels pad to a 4-byte line, so two lines take 8 bytes after the 40-byte header
    // and 256 colours of 4 bytes each: 1072 bytes with nothing to spare. Dropping a single byte is
    // therefore enough for the "bits cut" case.
    const auto good = Packed(3, 2, 8, BI_RGB, std::vector<uint32_t>(256), std::vector<uint8_t>(8));
    // Each case changes a copy of the good DIB, mostly one header field, so a refusal can be put
    // down to that change. The cut table keeps 100 of 1024 bytes, and the RLE case claims 9 bytes
    // where 8 are left.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"header size 20", [](auto& d) { Put32(d.data(), 20); }},
        {"two planes", [](auto& d) { Put16(d.data() + 12, 2); }},
        {"3 bits a pixel", [](auto& d) { Put16(d.data() + 14, 3); }},
        {"width 0", [](auto& d) { Put32(d.data() + 4, 0); }},
        {"negative width", [](auto& d) { Put32(d.data() + 4, 0xFFFFFFFF); }},
        {"height 0", [](auto& d) { Put32(d.data() + 8, 0); }},
        {"unknown compression", [](auto& d) { Put32(d.data() + 16, 3); }},
        {"RLE4 on 8 bits", [](auto& d) { Put32(d.data() + 16, BI_RLE4); }},
        {"top-down RLE8", [](auto& d) { Put32(d.data() + 16, BI_RLE8), Put32(d.data() + 8, uint32_t(-2)); }},
        {"more colours than 8 bits hold", [](auto& d) { Put32(d.data() + 32, 257); }},
        {"side beyond 16 bits", [](auto& d) { Put32(d.data() + 4, 40000); }},
        {"huge height", [](auto& d) { Put32(d.data() + 8, 0x7FFFFFFF); }},
        {"colour table cut", [](auto& d) { d.resize(40 + 100); }},
        {"bits cut", [](auto& d) { d.pop_back(); }},
        {"RLE size past the block", [](auto& d) { Put32(d.data() + 16, BI_RLE8), Put32(d.data() + 20, 9); }},
    };
    DibLayout l;
    const uint8_t* bits;
    size_t n;
    // The untouched DIB must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(ReadPackedDib(good.data(), good.size(), l, &bits, &n));
    for (const auto& c : cases) {
        auto d = good;
        c.damage(d);
        EXPECT_FALSE(ReadPackedDib(d.data(), d.size(), l, &bits, &n)) << c.what;
    }
    // Any block shorter than the 40-byte header is refused, down to an empty one.
    for (size_t cut = 0; cut < 40; ++cut) EXPECT_FALSE(ReadDibInfo(good.data(), cut, l)) << cut;
}

TEST(DibCodec, CoreHeaderReadsTripletColours) {
    std::vector<uint8_t> d;
    ByteWriter w(d);
    // The 12-byte core header has 16-bit width and height and no colour count, so the table is
    // taken as full for the depth: 256 entries of three bytes.
    w.U32(12), w.U16(2), w.U16(1), w.U16(1), w.U16(8);
    for (int i = 0; i < 256; ++i) w.U8(static_cast<uint8_t>(i)), w.U8(0x11), w.U8(0xEE); // B G R
    // Two pixels, indices 7 and 255, and two bytes of padding. Entry i has blue = i, so they
    // decode to 0xEE1107 and 0xEE11FF.
    w.U8(7), w.U8(255), w.U16(0);
    DibLayout l;
    std::vector<uint32_t> px;
    ASSERT_TRUE(Decode(d, l, px));
    EXPECT_TRUE(l.core());
    EXPECT_EQ(l.colorCount, 256u);
    EXPECT_EQ(l.infoSize(), 12u + 256 * 3);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xEE1107, 0xEE11FF}));
}

TEST(DibCodec, UncompressedFormatsDecodeAsStored) {
    // Two scan lines, bottom line first, each padded to 4 bytes.
    struct Case {
        uint16_t bpp;
        // The leftmost pixel sits in the highest bits: at 1 bit 0x80 reads 1 0, at 4 bits 0x12 is
        // index 1 then 2. At 16 bits the bytes 0x00 0x7C form 0x7C00, five full red bits, which
        // must widen to 255 and not to 248.
        std::vector<uint8_t> bits;
        std::vector<uint32_t> expect;
    } cases[] = {
        {1, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
        {4, {0x12, 0, 0, 0, 0xF0, 0, 0, 0}, {0x800000, 0x008000, 0xFFFFFF, 0x000000}},
        {8, {9, 10, 0, 0, 12, 15, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {24,
         {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {32,
         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
    };
    const std::vector<uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (const auto& c : cases) {
        std::vector<uint32_t> colors;
        if (c.bpp == 1) colors = {0x000000, 0xFFFFFF};
        if (c.bpp == 4 || c.bpp == 8) colors = vga;
        // The 8-bit case stores 16 colours instead of 256, so the header has to say so. For the
        // other depths 0 stands for the full table, or for none.
        auto dib = Packed(2, 2, c.bpp, BI_RGB, colors, c.bits, c.bpp == 8 ? 16 : 0);
        if (c.bpp == 16 || c.bpp >= 24) dib.resize(40 + 2 * DibStride(2, c.bpp));
        DibLayout l;
        std::vector<uint32_t> px;
        ASSERT_TRUE(Decode(dib, l, px)) << c.bpp;
        EXPECT_EQ(px, c.expect) << c.bpp << " bits";
    }
}

TEST(DibCodec, RleDecodesRunsDeltasAndLiterals) {
    // 6x3, 8 bits: colour i is i.
    std::vector<uint32_t> colors(8);
    // Making each colour equal to its index lets the expected pixels be read directly as the
    // indices in the codes.
    for (uint32_t i = 0; i < 8; ++i) colors[i] = i;
    const std::vector<uint8_t> rle8 = {3, 1, 0, 3, 2, 3, 4, 0, // run of three 1s, literal 2 3 4 (padded)
                                       0, 0,                   // end of line
                                       0, 2, 2, 1,             // delta: two right, one up
                                       2, 5,                   // run of two 5s
                                       0, 1};                  // end of picture
    DibLayout l;
    std::vector<uint32_t> px;
    // The end of line moves to the start of the second stored line, and the delta goes from there
    // to column 2 of the third. Pixels that the codes jump over come out as 0.
    ASSERT_TRUE(Decode(Packed(6, 3, 8, BI_RLE8, colors, rle8, 8), l, px));
    EXPECT_EQ(px, (std::vector<uint32_t>{1, 1, 1, 2, 3, 4, //
                                         0, 0, 0, 0, 0, 0, //
                                         0, 0, 5, 5, 0, 0}));

    // The run of five alternates the two halves of 0x12 to give 1 2 1 2 1. The literal of three
    // takes 3, 4 and 5 from two bytes, whose last half is filler; two bytes are already an even
    // count, so no padding follows.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    ASSERT_TRUE(Decode(Packed(8, 1, 4, BI_RLE4, colors, rle4, 8), l, px));
    EXPECT_EQ(px, (std::vector<uint32_t>{1, 2, 1, 2, 1, 3, 4, 5}));

    // Runs past the right edge are cut, not wrapped; a literal run without its bytes is damage.
    ASSERT_TRUE(Decode(Packed(2, 2, 8, BI_RLE8, colors, {5, 7, 0, 1}, 8), l, px));
    EXPECT_EQ(px, (std::vector<uint32_t>{7, 7, 0, 0}));
    // Five literals are announced and two bytes follow.
    EXPECT_FALSE(Decode(Packed(6, 1, 8, BI_RLE8, colors, {0, 5, 1, 2}, 8), l, px));
    // The delta has its step to the right but not its step up.
    EXPECT_FALSE(Decode(Packed(6, 1, 8, BI_RLE8, colors, {0, 2, 1}, 8), l, px));
}

TEST(DibCodec, EncodingAndDecodingRoundTripInEveryFormat) {
    // The fixed seed gives the same pictures on every run.
    std::mt19937 rng(7);
    struct Format {
        uint16_t bpp;
        uint32_t compression;
    } formats[] = {{1, BI_RGB},  {4, BI_RGB},  {8, BI_RGB},  {16, BI_RGB},
                   {24, BI_RGB}, {32, BI_RGB}, {4, BI_RLE4}, {8, BI_RLE8}};
    for (const auto& f : formats) {
        // Widths 1, 3 and 17 need padding in most formats. A line of 300 is longer than one RLE
        // count byte can cover, so it takes several codes.
        for (int32_t w : {1, 3, 17, 300}) {
            const int32_t h = 5;
            // Pixels from a few colours that every format keeps exactly, in runs and noise.
            const uint32_t pool[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
            // At 1 bit only black and white, the first two of the pool, survive unchanged.
            const size_t kinds = f.bpp == 1 ? 2 : 4;
            std::vector<uint32_t> px(size_t(w) * h);
            // Blocks of seven pixels alternate between noise and one colour: pixels 0 to 6 are
            // random, 7 to 13 all white. Blocks ignore line ends, so runs also meet the edge of a
            // line.
            for (size_t i = 0; i < px.size(); ++i)
                px[i] = (i / 7) % 2 ? pool[(i / 7) % kinds] : pool[rng() % kinds];
            DibLayout l;
            l.headerSize = 40, l.width = w, l.height = h, l.bitCount = f.bpp, l.compression = f.compression;
            l.stride = DibStride(w, f.bpp);
            // Deeper formats store the colour in the pixel itself and leave the table empty.
            if (f.bpp <= 8) l.colors = ChooseDibColors(f.bpp, px);
            std::vector<uint8_t> bits;
            EncodeDibRows(l, px, h, bits);
            std::vector<uint32_t> back;
            ASSERT_TRUE(DecodeDibRows(l, bits.data(), bits.size(), h, back)) << f.bpp << " " << w;
            EXPECT_EQ(back, px) << f.bpp << "/" << f.compression << " width " << w;
        }
    }
}

TEST(DibCodec, ColourTableKeepsThePicturesOwnColours) {
    // Colours of the fixed table: the fixed table. Others that fit: their own, in order seen.
    EXPECT_EQ(ChooseDibColors(1, {0xFFFFFF, 0x000000}), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(ChooseDibColors(1, {0x123456, 0x000000}), (std::vector<uint32_t>{0x123456, 0x000000}));
    // One colour outside the fixed table is enough to switch to the picture's own colours; the
    // table is still filled up to the 16 entries of its depth.
    auto four = ChooseDibColors(4, {0x0000FF, 0x101010});
    ASSERT_EQ(four.size(), 16u);
    EXPECT_EQ(four[0], 0x0000FFu);
    EXPECT_EQ(four[1], 0x101010u);
    // Too many colours: the fixed 8-bit table, white at the end.
    std::vector<uint32_t> many;
    // The 300 values all differ, which is more than 256 entries can hold.
    for (uint32_t i = 0; i < 300; ++i) many.push_back(i * 0x010203);
    auto eight = ChooseDibColors(8, many);
    ASSERT_EQ(eight.size(), 256u);
    EXPECT_EQ(eight[255], 0xFFFFFFu);
}
