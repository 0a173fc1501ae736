/*
 * Builds metafiles in memory and checks reading them from placeable files, walking their records
 * and wrapping them as METAFILEPICT blocks. Wmf records the bytes, which the tests then store in a
 * file, spoil, or turn back into a handle with MetafileOf. The recorded window extent is the value
 * most easily followed through these steps, as it sets a picture's size. A METAFILEPICT block and
 * the metafile it names are released separately.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "picture_bytes.h"
#include "richtext/print/pictures/metafile_routines.h"
#include "testkit/desktop.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Metafile : public kw::test::Desktop {};

// Recorded WMF bytes: the window extent, then `lines` LineTo records.
std::vector<uint8_t> Wmf(int lines, int extX = 200, int extY = 100) {
    HDC meta = CreateMetaFile(nullptr);
    SetWindowOrg(meta, 0, 0);
    SetWindowExt(meta, extX, extY);
    // Each call adds a ten-byte record after the 18-byte header, and closing adds a six-byte end
    // record. Wmf(3) is therefore 18 + 20 + 30 + 6 = 74 bytes.
    for (int i = 0; i < lines; ++i) LineTo(meta, i % 200, i % 100);
    HMETAFILE mf = CloseMetaFile(meta);
    // The metafile's memory is handed over as this block, so freeing the block is the whole
    // cleanup and mf must not be deleted too.
    HGLOBAL bits = GetMetaFileBits(mf);
    auto bytes = BlockBytes(bits);
    GlobalFree(bits);
    return bytes;
}

HMETAFILE MetafileOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The block itself becomes the metafile, so it is not freed here; the caller ends it with
    // DeleteMetaFile.
    return SetMetaFileBits(block);
}

TEST_F(Metafile, APlaceableFileLargerThan65000BytesIsReadInPiecesIntoOneBlock) {
    // 8000 lines make 80,044 bytes, which are read as 65,000 and 15,044.
    const auto wmf = Wmf(8000);
    ASSERT_GT(wmf.size(), 65000u);
    writeFile("C:\\BIG.WMF", Placeable(wmf));
    ext::TraceFiles(true);
    PLACEABLEMETAHEADER header{};
    HMETAFILE mf = ReadPlaceableMetafile("C:\\BIG.WMF", &header);
    const auto trace = ext::TakeFileTrace();
    ext::TraceFiles(false);
    ASSERT_NE(mf, 0);
    EXPECT_EQ(header.inch, 1440);
    EXPECT_EQ(header.bbox.right, 1440);
    // The placeable header is 22 bytes long, so only larger requests count as pieces of the
    // metafile.
    long pieces = 0, largest = 0;
    for (const auto& c : trace)
        if (c.call == "_lread" && c.requested > 22) ++pieces, largest = std::max(largest, c.requested);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(largest, 65000);
    EXPECT_EQ(BlockBytes(mf), wmf);
    DeleteMetaFile(mf);
}

struct PlaceableCase {
    const char* name;
    std::string bytes;
};

TEST_F(Metafile, DamagedPlaceableFilesAreRefused) {
    const auto wmf = Wmf(3);
    auto longer = wmf;
    // The header counts its size in words: 74 bytes are 37 words, so 38 claims one more than there
    // is.
    const uint32_t words = static_cast<uint32_t>(wmf.size() / 2 + 1);
    std::memcpy(longer.data() + 6, &words, 4); // METAHEADER size one word past the file
    std::string wrongKey = Placeable(wmf);
    wrongKey[0] = 'x';
    const PlaceableCase cases[] = {
        {"wrong key", wrongKey},
        {"zero units per inch", Placeable(wmf, 1440, 720, 0)},
        {"empty box", Placeable(wmf, 0, 720)},
        {"size past the file", Placeable(longer)},
        {"header cut short", Placeable(wmf).substr(0, 30)},
        {"a BMP", std::string("BM") + std::string(100, '\0')},
    };
    for (const auto& c : cases) {
        writeFile("C:\\BAD.WMF", c.bytes);
        EXPECT_EQ(ReadPlaceableMetafile("C:\\BAD.WMF", nullptr), 0) << c.name;
    }
    // The same bytes without damage do load, also with a null header pointer, so the refusals
    // above come from the damage alone.
    writeFile("C:\\GOOD.WMF", Placeable(wmf));
    HMETAFILE mf = ReadPlaceableMetafile("C:\\GOOD.WMF", nullptr);
    EXPECT_NE(mf, 0);
    DeleteMetaFile(mf);
}

TEST_F(Metafile, RecordWalksStopAtShortOrOverlongRecordsAndFillNoMoreThanTheBuffer) {
    auto wmf = Wmf(2, 321, 123);
    uint16_t ext[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    const uint32_t at =
        FindMetafileRecord(wmf.data(), static_cast<uint32_t>(wmf.size()), META_SETWINDOWEXT, ext, 4);
    ASSERT_GT(at, 0u);
    // The record stores the vertical extent before the horizontal one, so 123 comes first.
    EXPECT_EQ(ext[0], 123);
    EXPECT_EQ(ext[1], 321);
    EXPECT_EQ(ext[2], 0xEEEE); // two parameter words only
    // A buffer shorter than the parameters is filled as far as it goes, and the record is still
    // found at the same place.
    uint16_t one = 0;
    EXPECT_EQ(FindMetafileRecord(wmf.data(), static_cast<uint32_t>(wmf.size()), META_SETWINDOWEXT, &one, 1),
              at);
    EXPECT_EQ(one, 123);
    EXPECT_EQ(FindMetafileRecord(wmf.data(), static_cast<uint32_t>(wmf.size()), META_ELLIPSE, ext, 4), 0u);

    // The first record (SetWindowOrg) spoiled: shorter than three words, then longer than the bits.
    const size_t first = 18;
    // A record's size is in words and covers its own two words and the function word, so 2 is too
    // small, and 0x40000000 means 2^31 bytes. The walk has to give up there and not reach the
    // SetWindowExt record behind it.
    for (uint32_t size : {2u, 0x40000000u}) {
        auto bad = wmf;
        std::memcpy(bad.data() + first, &size, 4);
        EXPECT_EQ(
            FindMetafileRecord(bad.data(), static_cast<uint32_t>(bad.size()), META_SETWINDOWEXT, ext, 4), 0u)
            << size;
    }
    // The bits now end inside the wanted record, which must not count as found when it is
    // incomplete.
    EXPECT_EQ(FindMetafileRecord(wmf.data(), static_cast<uint32_t>(at + 4), META_SETWINDOWEXT, ext, 4), 0u);
}

TEST_F(Metafile, AMetafilePictureGetsItsNaturalSizeAndSizeOptionFromItsMappingMode) {
    HDC screen = GetDC(0);
    const int horzRes = GetDeviceCaps(screen, HORZRES), horzSize = GetDeviceCaps(screen, HORZSIZE);
    const int vertRes = GetDeviceCaps(screen, VERTRES), vertSize = GetDeviceCaps(screen, VERTSIZE);
    // A positive extent is in hundredths of a millimetre: on a screen 640 pixels and 208 mm wide,
    // 2540 gives 640 * 2540 / 20800 = 78 pixels. Negative extents carry only a 2:1 ratio here:
    // with the minus on x the width is 300 and the height 150, with it on y the height is 300 and
    // the width 600. Extent 0 gives 300 by 300.
    const struct {
        int16_t mm, x, y;
        uint16_t w, h, option;
    } cases[] = {
        {MM_ANISOTROPIC, 0, 500, 300, 300, 1},
        {MM_ANISOTROPIC, -2, 1, 300, 150, 1},
        {MM_ANISOTROPIC, 4, -2, 600, 300, 1},
        {MM_ISOTROPIC, 2540, 1270, static_cast<uint16_t>(horzRes * 2540 / (horzSize * 100)),
         static_cast<uint16_t>(vertRes * 1270 / (vertSize * 100)), 2},
        {MM_TEXT, 5000, 2500, static_cast<uint16_t>(horzRes * 5000 / (horzSize * 100)),
         static_cast<uint16_t>(vertRes * 2500 / (vertSize * 100)), 1},
    };
    for (const auto& c : cases) {
        uint16_t w = 0, h = 0;
        const METAFILEPICT pict{c.mm, c.x, c.y, 0};
        EXPECT_EQ(MetafilePictNaturalSize(screen, pict, &w, &h), c.option) << c.mm << " " << c.x;
        EXPECT_EQ(w, c.w) << c.mm << " " << c.x;
        EXPECT_EQ(h, c.h) << c.mm << " " << c.x;
    }
    ReleaseDC(0, screen);
}

TEST_F(Metafile, CopiesOfMetafilePicturesShareNoMetafileWithTheirSource) {
    HMETAFILE mf = MetafileOf(Wmf(2, 200, 100));
    // With extents of 0 the size comes from the recorded window. Its 200 units are taken as pixels
    // and turned into hundredths of a millimetre, 6500 on a screen 640 pixels and 208 mm wide.
    HGLOBAL pict = MakeMetafilePict(mf, 0, 0);
    ASSERT_NE(pict, 0);
    METAFILEPICT made;
    std::memcpy(&made, BlockBytes(pict).data(), sizeof made);
    EXPECT_EQ(made.mm, MM_ANISOTROPIC);
    EXPECT_NE(made.hMF, mf);
    HDC screen = GetDC(0);
    EXPECT_EQ(made.xExt, GetDeviceCaps(screen, HORZSIZE) * 200 * 100 / GetDeviceCaps(screen, HORZRES));
    ReleaseDC(0, screen);

    HGLOBAL copy = CopyMetafilePict(pict);
    ASSERT_NE(copy, 0);
    METAFILEPICT copied;
    std::memcpy(&copied, BlockBytes(copy).data(), sizeof copied);
    EXPECT_EQ(copied.xExt, made.xExt);
    EXPECT_NE(copied.hMF, made.hMF);
    EXPECT_EQ(BlockBytes(copied.hMF), BlockBytes(made.hMF));
    // Ending the source's metafile first shows that the copy does not depend on it; equal bytes
    // alone would not.
    DeleteMetaFile(made.hMF);
    EXPECT_NE(GlobalSize(copied.hMF), 0u); // the copy lives on

    // GlobalFree releases only the METAFILEPICT block, so the metafile it names has to be deleted
    // by the handle copied out earlier.
    DeleteMetaFile(copied.hMF);
    GlobalFree(copy);
    GlobalFree(pict);
    DeleteMetaFile(mf);
}

TEST_F(Metafile, ABitmapBecomesAMetafilePictureThatDrawsIt) {
    // No bits are passed, so the bitmap's contents are undefined and only its size, 8 by 4, can be
    // checked, through the recorded window extent.
    HBITMAP bitmap = CreateBitmap(8, 4, 1, 1, nullptr);
    HGLOBAL pict = BitmapToMetafile(bitmap);
    ASSERT_NE(pict, 0);
    METAFILEPICT mp;
    std::memcpy(&mp, BlockBytes(pict).data(), sizeof mp);
    EXPECT_EQ(mp.mm, MM_ANISOTROPIC);
    const auto bits = BlockBytes(mp.hMF);
    uint16_t ext[2] = {};
    EXPECT_GT(FindMetafileRecord(bits.data(), static_cast<uint32_t>(bits.size()), META_SETWINDOWEXT, ext, 2),
              0u);
    EXPECT_EQ(ext[1], 8);
    EXPECT_EQ(ext[0], 4);
    DeleteMetaFile(mp.hMF);
    GlobalFree(pict);
    DeleteObject(bitmap);
}

} // namespace
} // namespace kw::rtc::test
