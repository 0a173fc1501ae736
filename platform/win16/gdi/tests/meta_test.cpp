/*
 * Records drawing into metafiles, plays them on a canvas and compares the journal, the pixels and
 * the number of live handles with what is expected. Pictures come from two sources: Record runs a
 * drawing function on a metafile DC, and Bits packs records written by hand into a global block,
 * which SetMetaFileBits turns into a metafile. GetMetaFileBits goes the other way. Both keep the
 * handle's value and change what it stands for, so a handle has to be released as what it is at
 * that moment: DeleteMetaFile for a metafile, GlobalFree for a block.
 */
#include <gtest/gtest.h>

#include <functional>

#include "meta_test_util.h"
#include "testkit/desktop.h"
#include "win16/gdi/meta_records.h"
#include "win16/handles.h"
#include "win16/layer.h"

using namespace win16;
using kw::test::BlockOf;
using kw::test::BytesOf;
using kw::test::Canvas;
using kw::test::Summaries;

namespace {

class Metafile : public kw::test::Desktop {};

// Drawing a metafile can hold, done the same way on any DC.
void DrawPicture(HDC dc) {
    // 200 x 100 logical units map to 100 x 50 pixels, so everything is drawn at half its size and
    // fits on the 120 x 80 canvas of the comparison.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, 200, 100);
    SetViewportExt(dc, 100, 50);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    LOGFONT lf{};
    lf.lfHeight = -24;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The clip is set between the save and the restore, so it cuts only the rectangle and the
    // ellipse and also puts both calls into the recording.
    SaveDC(dc);
    IntersectClipRect(dc, 10, 10, 190, 90);
    Rectangle(dc, 0, 0, 100, 60);
    Ellipse(dc, 20, 20, 80, 70);
    RestoreDC(dc, -1);
    MoveTo(dc, 0, 90);
    LineTo(dc, 190, 10);
    const POINT tri[] = {{100, 10}, {180, 80}, {120, 90}};
    Polygon(dc, tri, 3);
    Polyline(dc, tri, 3);
    SetTextColor(dc, RGB(0, 128, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    TextOut(dc, 10, 50, "Kestrel", 7);
    const RECT box{5, 60, 150, 95};
    // One advance for each of the three characters, so the spacing of the text is recorded as
    // well.
    const int16_t dx[] = {20, 22, 24};
    SetBkColor(dc, RGB(255, 255, 0));
    ExtTextOut(dc, 12, 80, ETO_OPAQUE | ETO_CLIPPED, &box, "abc", 3, dx);
    PatBlt(dc, 150, 0, 40, 20, PATINVERT);
    // The old objects are selected back before the deletes, so the DC holds none of the three when
    // they go.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
}

HMETAFILE Record(const std::function<void(HDC)>& draw) {
    HDC mdc = CreateMetaFile(nullptr);
    draw(mdc);
    // Closing uses up the metafile DC and answers the metafile, which the caller has to delete.
    return CloseMetaFile(mdc);
}

// Records are appended to a fresh writer by the caller; the bits come back as a global block.
HGLOBAL Bits(gdi::MetaWriter& w) {
    // Finish completes the bytes, so no record can be added after this call.
    return BlockOf(w.Finish());
}

} // namespace

TEST_F(Metafile, RecordedThroughBitsAndBackPlaysLikeTheDrawingItself) {
    // The same drawing straight on a canvas is the reference for the played one.
    Canvas direct(120, 80);
    DrawPicture(direct.dc);
    ASSERT_FALSE(direct.Journal().entries.empty());

    HMETAFILE hmf = Record(DrawPicture);
    ASSERT_NE(hmf, 0);
    HGLOBAL bits = GetMetaFileBits(hmf);
    EXPECT_EQ(bits, hmf); // the handle stays the same
    const auto bytes = BytesOf(bits);
    METAHEADER h;
    ASSERT_TRUE(gdi::ReadMetaHeader(bytes.data(), bytes.size(), h));
    // The header counts in 16-bit words, so its size is doubled to compare it with the bytes.
    EXPECT_EQ(size_t{h.mtSize} * 2, bytes.size());
    HMETAFILE again = SetMetaFileBits(bits);
    ASSERT_EQ(again, bits);

    Canvas played(120, 80);
    ASSERT_TRUE(PlayMetaFile(played.dc, again));
    EXPECT_EQ(Summaries(played.Journal()), Summaries(direct.Journal()));
    // Same pixels as well.
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 120; x += 3) ASSERT_EQ(played.Pixel(x, y), direct.Pixel(x, y)) << x << "," << y;
    // One delete is enough, because hmf, bits and again are the same handle.
    EXPECT_TRUE(DeleteMetaFile(again));
}

TEST_F(Metafile, PlayingLeavesTheDcsObjectsAndNoneOfItsOwn) {
    Canvas c(50, 50);
    HPEN mine = CreatePen(PS_SOLID, 3, RGB(9, 9, 9));
    HGDIOBJ original = SelectObject(c.dc, mine);
    // The picture leaves its pen and brush selected and never deletes them.
    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    HMETAFILE hmf = Record([&](HDC dc) {
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        Rectangle(dc, 1, 1, 40, 40);
    });
    // The originals are gone before the play, so the rectangle can only be drawn with objects made
    // from the recorded descriptions.
    DeleteObject(pen);
    DeleteObject(brush);

    // Counted after those deletes and before the play: a higher count afterwards would be an
    // object the play left behind.
    const auto before = ext::handleStats();
    ASSERT_TRUE(PlayMetaFile(c.dc, hmf));
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Pen), before.of(ext::HandleKind::Pen));
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Brush), before.of(ext::HandleKind::Brush));
    // The dotted style shows that the picture's own pen was used for the rectangle and not the
    // solid one selected in the DC.
    ASSERT_EQ(c.Journal().entries.back().op, gdi::JournalOp::Rectangle);
    EXPECT_EQ(c.Journal().entries.back().penStyle, static_cast<int>(PS_DOT));
    EXPECT_EQ(SelectObject(c.dc, original), mine); // put back before the picture's pen went
    DeleteObject(mine);
    DeleteMetaFile(hmf);
}

TEST_F(Metafile, ObjectsAreRecordedOnceAndTheirSlotsReused) {
    // The slots run like this: a takes 0, b takes 1 and the stock pen takes 2, as stock objects
    // are recorded like others. Deleting a frees 0, which the brush c takes, so the stock brush
    // gets 3.
    HMETAFILE hmf = Record([](HDC dc) {
        HPEN a = CreatePen(PS_SOLID, 1, RGB(1, 0, 0));
        HPEN b = CreatePen(PS_SOLID, 1, RGB(2, 0, 0));
        SelectObject(dc, a);
        SelectObject(dc, b);
        SelectObject(dc, a); // known: only a select
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(a); // frees slot 0 for the next object
        HBRUSH c = CreateSolidBrush(RGB(3, 0, 0));
        SelectObject(dc, c);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(b);
        DeleteObject(c);
    });
    HGLOBAL bits = GetMetaFileBits(hmf);
    const auto bytes = BytesOf(bits);
    gdi::MetaFileView view;
    ASSERT_TRUE(gdi::ReadMetaFileBits(bytes.data(), bytes.size(), view));
    // -1 stands for records whose parameters are not compared. For selects and deletes the first
    // word is the slot.
    std::vector<std::pair<uint16_t, int>> seen; // function, first parameter for selects and deletes
    for (const auto& r : view.records) {
        int param = -1;
        if (r.function == META_SELECTOBJECT || r.function == META_DELETEOBJECT) param = gdi::Get16(r.params);
        seen.emplace_back(r.function, param);
    }
    const std::vector<std::pair<uint16_t, int>> expect = {
        {META_CREATEPENINDIRECT, -1}, {META_SELECTOBJECT, 0},         {META_CREATEPENINDIRECT, -1},
        {META_SELECTOBJECT, 1},       {META_SELECTOBJECT, 0},         {META_CREATEPENINDIRECT, -1},
        {META_SELECTOBJECT, 2},       {META_DELETEOBJECT, 0},         {META_CREATEBRUSHINDIRECT, -1},
        {META_SELECTOBJECT, 0},       {META_CREATEBRUSHINDIRECT, -1}, {META_SELECTOBJECT, 3},
        {META_DELETEOBJECT, 1},       {META_DELETEOBJECT, 0}};
    EXPECT_EQ(seen, expect);
    // The header holds the highest number of slots in use at once, 4, and not the five objects
    // that were created.
    EXPECT_EQ(view.header.mtNoObjects, 4);
    // After GetMetaFileBits the handle is a plain block again, so it is freed and not deleted as a
    // metafile.
    GlobalFree(bits);
}

TEST_F(Metafile, PalettesAreRecordedSelectedAndRealized) {
    // The layout of a LOGPALETTE: two words for version and count, then four bytes for each of the
    // two entries.
    std::vector<uint8_t> log(4 + 2 * 4);
    gdi::Put16(log.data(), 0x300), gdi::Put16(log.data() + 2, 2);
    const uint8_t entries[] = {10, 20, 30, 0, 40, 50, 60, 0};
    std::memcpy(log.data() + 4, entries, sizeof entries);
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(log.data()));
    ASSERT_NE(pal, 0);
    HMETAFILE hmf = Record([&](HDC dc) {
        SelectPalette(dc, pal, FALSE);
        // On a metafile DC the call only adds a record. No colour is mapped, so the answer is 0.
        EXPECT_EQ(RealizePalette(dc), 0u);
    });
    // The bytes are read without GetMetaFileBits, so hmf stays a metafile and can still be played
    // below.
    const auto bytes = BytesOf(hmf);
    gdi::MetaFileView view;
    ASSERT_TRUE(gdi::ReadMetaFileBits(bytes.data(), bytes.size(), view));
    ASSERT_EQ(view.records.size(), 3u);
    EXPECT_EQ(view.records[0].function, META_CREATEPALETTE);
    // The record holds the whole palette as it was passed in, 4 + 8 = 12 bytes, and the select
    // that follows names it by slot 0.
    ASSERT_EQ(view.records[0].paramBytes, 4u + sizeof entries);
    EXPECT_EQ(gdi::Get16(view.records[0].params + 2), 2);
    EXPECT_EQ(std::memcmp(view.records[0].params + 4, entries, sizeof entries), 0);
    EXPECT_EQ(view.records[1].function, META_SELECTPALETTE);
    EXPECT_EQ(gdi::Get16(view.records[1].params), 0);
    EXPECT_EQ(view.records[2].function, META_REALIZEPALETTE);

    // Played, the picture's palette is made, selected and gone again.
    Canvas c(4, 4);
    const auto before = ext::handleStats().of(ext::HandleKind::Palette);
    ASSERT_TRUE(PlayMetaFile(c.dc, hmf));
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Palette), before);
    DeleteMetaFile(hmf);
    DeleteObject(pal);
}

TEST_F(Metafile, HandlesFollowTheConsumingRules) {
    HMETAFILE hmf = Record([](HDC dc) { Rectangle(dc, 0, 0, 10, 10); });
    // The copy has its own handle and the same bytes, so it outlives the original and is deleted
    // separately at the end.
    HMETAFILE copy = CopyMetaFile(hmf, nullptr);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, hmf);
    EXPECT_EQ(BytesOf(copy), BytesOf(hmf));
    EXPECT_EQ(CopyMetaFile(hmf, "C:\\PIC.WMF"), 0); // memory metafiles only

    HGLOBAL bits = GetMetaFileBits(hmf);
    ASSERT_EQ(bits, hmf);
    Canvas c(10, 10);
    // The two calls below are wrong on purpose. Misuse is announced as expected around them, and
    // the reports are taken away afterwards.
    ext::SetMisuseExpected(true);
    EXPECT_FALSE(PlayMetaFile(c.dc, bits)); // no longer a metafile
    EXPECT_FALSE(DeleteMetaFile(bits));
    ext::SetMisuseExpected(false);
    ext::TakeMisuseReports();
    EXPECT_EQ(GlobalFree(bits), 0);

    // A block that does not start with a metafile header stays a plain block.
    HGLOBAL text = BlockOf({'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(SetMetaFileBits(text), 0);
    EXPECT_EQ(GlobalFree(text), 0);
    EXPECT_TRUE(DeleteMetaFile(copy));
}

TEST_F(Metafile, AForeignFilePlaysItsCommonRecordsAndSkipsTheRest) {
    gdi::MetaWriter w;
    w.SetObjectCount(2);
    w.Record(META_SETMAPMODE, {MM_ANISOTROPIC});
    // Parameters are stored in the reverse order of the call's arguments. The window is 200 x 100
    // and the viewport 100 x 50, so the picture plays at half size.
    w.Record(META_SETWINDOWEXT, {100, 200}); // y then x
    w.Record(META_SETVIEWPORTEXT, {50, 100});
    w.Record(META_ESCAPE, {15, 4, 1, 2});                     // ignored
    w.Record(META_CREATEPALETTE, {0x300, 1, 0x00FF, 0x0000}); // slot 0
    w.Record(META_SELECTPALETTE, {0});
    w.Record(META_REALIZEPALETTE, {});
    w.Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0x0000, 0}); // slot 1: red
    w.Record(META_SELECTOBJECT, {1});
    w.Record(0x0999, {1, 2, 3});                   // unknown
    w.Record(META_SETTEXTALIGN, {TA_BASELINE, 0}); // two words, as some write
    w.Record(META_RECTANGLE, {60, 80, 20, 40});    // bottom, right, top, left
    w.Record(META_DELETEOBJECT, {1});
    w.Record(META_SELECTOBJECT, {1});                               // deleted: skipped
    w.Record(META_CREATEREGION, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // takes slot 1, not played
    // ExtTextOut without advances and without a rectangle.
    w.Record(META_EXTTEXTOUT, {40, 20, 2, 0, 'O' | ('K' << 8)});
    HGLOBAL block = Bits(w);
    HMETAFILE hmf = SetMetaFileBits(block);
    ASSERT_EQ(hmf, block);

    Canvas c(100, 100);
    ASSERT_TRUE(PlayMetaFile(c.dc, hmf));
    const auto& e = c.Journal().entries;
    // The play itself is the first entry, followed by the rectangle and the text. The ignored,
    // unknown and skipped records leave no trace.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].op, gdi::JournalOp::PlayMetaFile);
    EXPECT_EQ(e[1].op, gdi::JournalOp::Rectangle);
    // The recorded corners 40, 20, 80, 60 are halved by the mapping.
    EXPECT_EQ(e[1].rect, (gdi::Rect32{20, 10, 40, 30}));
    EXPECT_EQ(e[1].brushColor, RGB(255, 0, 0));
    EXPECT_EQ(e[2].op, gdi::JournalOp::Text);
    EXPECT_EQ(e[2].text, "OK");
    DeleteMetaFile(hmf);
}

TEST_F(Metafile, ForeignBlitRecordsDrawWhereTheirParametersSay) {
    // A 2 x 2 DIB: red and green on top, blue and white below.
    std::vector<uint8_t> dib;
    gdi::ByteWriter w(dib);
    // Each row has two pixels of three bytes and is padded from 6 to 8 bytes, which gives the
    // image size of 16.
    w.U32(40), w.U32(2), w.U32(2), w.U16(1), w.U16(24), w.U32(BI_RGB), w.U32(16), w.U32(0), w.U32(0);
    w.U32(0), w.U32(0);
    // Rows are stored bottom first and colours as blue, green, red. The first eight bytes are
    // therefore the blue and white row and the last eight the red and green one.
    for (uint8_t b : {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}) w.U8(b);
    const uint16_t lo = LOWORD(SRCCOPY), hi = HIWORD(SRCCOPY);
    // words holds the record's parameters as stored, with the low half of the raster operation
    // first. at55 is the colour expected at (5, 5), a pixel that lies inside all four target
    // rectangles.
    struct Case {
        const char* what;
        uint16_t function;
        std::vector<uint16_t> words;
        bool withDib;
        gdi::JournalOp op;
        gdi::Rect32 rect;
        COLORREF at55;
    } cases[] = {
        // rop, source y, source x, height, width, y, x: the bottom-left source pixel at (5, 5).
        {"DIBBITBLT",
         META_DIBBITBLT,
         {lo, hi, 1, 0, 1, 1, 5, 5},
         true,
         gdi::JournalOp::DibBlt,
         {5, 5, 6, 6},
         RGB(0, 0, 255)},
        // rop, source height, width, y, x, height, width, y, x: the whole picture doubled.
        {"DIBSTRETCHBLT",
         META_DIBSTRETCHBLT,
         {lo, hi, 2, 2, 0, 0, 4, 4, 4, 4},
         true,
         gdi::JournalOp::DibBlt,
         {4, 4, 8, 8},
         RGB(255, 0, 0)},
        // StretchDIB counts its source y from the bottom: (0, 1) is the top line.
        {"STRETCHDIB",
         META_STRETCHDIB,
         {lo, hi, DIB_RGB_COLORS, 1, 2, 1, 0, 1, 2, 5, 4},
         true,
         gdi::JournalOp::DibBlt,
         {4, 5, 6, 6},
         RGB(0, 255, 0)},
        // Without a picture: one reserved word more, and a pattern blit.
        {"DIBBITBLT without source",
         META_DIBBITBLT,
         {LOWORD(BLACKNESS), HIWORD(BLACKNESS), 0, 0, 0, 3, 3, 4, 4},
         false,
         gdi::JournalOp::PatBlt,
         {4, 4, 7, 7},
         RGB(0, 0, 0)},
    };
    for (const auto& k : cases) {
        gdi::MetaWriter mw;
        if (k.withDib)
            mw.Record(k.function, k.words, dib.data(), dib.size());
        else
            mw.Record(k.function, k.words);
        // The metafile takes over the block, so deleting the metafile at the end of the round is
        // the only release.
        HMETAFILE hmf = SetMetaFileBits(Bits(mw));
        Canvas c(10, 10);
        ASSERT_TRUE(PlayMetaFile(c.dc, hmf)) << k.what;
        // The last entry is the blit, as the play writes its own entry before those of its
        // records.
        const auto& e = c.Journal().entries.back();
        EXPECT_EQ(e.op, k.op) << k.what;
        EXPECT_EQ(e.rect, k.rect) << k.what;
        EXPECT_EQ(c.Pixel(5, 5), k.at55) << k.what;
        DeleteMetaFile(hmf);
    }
}

TEST_F(Metafile, DamagedBitsAreRefusedBeforeAnythingIsDrawn) {
    auto good = [] {
        gdi::MetaWriter w;
        w.Record(META_RECTANGLE, {60, 80, 20, 40});
        w.Record(META_POLYLINE, {2, 0, 0, 10, 10});
        return w.Finish();
    };
    // Byte offsets of the two records: the file header takes 18 bytes, and the rectangle 4 for its
    // size, 2 for its function and 4 * 2 for its corners, 14 in all.
    const size_t rect = 18, poly = 18 + 14;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"header size not 9 words", [](auto& b) { gdi::Put16(b.data() + 2, 8); }},
        {"unknown type", [](auto& b) { gdi::Put16(b.data(), 3); }},
        {"record past the block", [&](auto& b) { gdi::Put32(b.data() + poly, 400); }},
        {"record shorter than its head", [&](auto& b) { gdi::Put32(b.data() + rect, 2); }},
        {"point count past the record", [&](auto& b) { gdi::Put16(b.data() + poly + 6, 3); }},
        {"rectangle without its corners",
         [&](auto& b) {
             // The size is set to 5 words, the 6-byte head and two corners, and the other two
             // corners are removed. The next record then still starts where the size says, so only
             // the missing corners are wrong.
             gdi::Put32(b.data() + rect, 5);
             b.erase(b.begin() + rect + 10, b.begin() + rect + 14);
         }},
        {"cut in the middle", [](auto& b) { b.resize(b.size() - 9); }},
    };
    // All cases share this canvas, so it must stay empty from the first to the last.
    Canvas c(100, 100);
    for (const auto& k : cases) {
        auto bytes = good();
        k.damage(bytes);
        HGLOBAL block = BlockOf(bytes);
        HMETAFILE hmf = SetMetaFileBits(block);
        // Damage may be found when the bits are turned into a metafile or only when it is played;
        // both count as refused. They differ in ownership: after a failed SetMetaFileBits the
        // block still belongs to the test.
        if (hmf) {
            EXPECT_FALSE(PlayMetaFile(c.dc, hmf)) << k.what;
            DeleteMetaFile(hmf);
        } else {
            GlobalFree(block);
        }
        EXPECT_TRUE(c.Journal().entries.empty()) << k.what;
    }
}

// Two bytes of RLE can stand for a whole picture: a play decodes no more compressed pixels
// than one picture may hold, and refuses the metafile that asks for more.
TEST_F(Metafile, CompressedPicturesBeyondOnePicturesWorthAreRefused) {
    std::vector<uint8_t> dib;
    gdi::ByteWriter d(dib);
    // The header claims 8192 x 4097 pixels, 33562624 of them, with only two bytes of compressed
    // data behind it.
    d.U32(40), d.U32(8192), d.U32(4097), d.U16(1), d.U16(8), d.U32(BI_RLE8), d.U32(2), d.U32(0), d.U32(0);
    d.U32(1), d.U32(0);
    d.U32(0x00FF0000), d.U8(0), d.U8(1); // one colour; the end-of-picture mark
    gdi::MetaWriter w;
    // The source is the whole picture and the target only 8 x 8, so the small canvas does not
    // limit how much has to be decoded.
    const std::vector<uint16_t> words{
        LOWORD(SRCCOPY), HIWORD(SRCCOPY), DIB_RGB_COLORS, 4097, 8192, 0, 0, 8, 8, 0, 0};
    // Two copies of the record, so the sum over the metafile is twice the size of one picture.
    for (int i = 0; i < 2; ++i) w.Record(META_STRETCHDIB, words, dib.data(), dib.size());
    HMETAFILE hmf = SetMetaFileBits(Bits(w));
    // The bits are accepted as a metafile, since their structure is sound. The limit is applied
    // when it is played.
    ASSERT_NE(hmf, 0);
    Canvas c(8, 8);
    EXPECT_FALSE(PlayMetaFile(c.dc, hmf));
    // Even the first picture leaves no entry, so the refusal comes before any drawing.
    EXPECT_TRUE(c.Journal().entries.empty());
    DeleteMetaFile(hmf);
}
