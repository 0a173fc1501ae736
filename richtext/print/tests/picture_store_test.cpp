// Pictures in a document store: the attribute operations, insertion and the frame commit.
#include <gtest/gtest.h>

#include "../../store/tests/store_fixture.h"
#include "picture_bytes.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/module_data.h"
#include "richtext/store/picture_lists.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Calls the picture operations on a document store directly and reads the stored records back. The
// fixture lends the module a page set-up table of its own, so that conversions between pixels,
// layout dots and document units use known numbers.
class PictureStore : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        PageSetupTableInit(&table_);
        uint16_t index = 0;
        ASSERT_GE(PageSetupAcquire(0x77, &index, &table_), 0);
        PageSetup ps{};
        // 300 dpi, 3125 per thousand (300 / 96): document units of 1/1000 inch.
        ps.wLayoutDpiX = ps.wLayoutDpiY = 300;
        ps.lLayoutScale = ps.lLayoutScaleY = 3125;
        WritePageSetup(index, &ps, &table_);
        es()->wPageSetupIndex = index;
        es()->wUnit = 1000;
        // The module's table pointer is global and outlives the fixture, so the earlier value is
        // kept for TearDown to put back.
        savedTable_ = EngineModule().lpPageSetupTable;
        EngineModule().lpPageSetupTable = &table_;
    }
    void TearDown() override {
        // The pointer goes back before the table is freed, so the module never points at a freed
        // table.
        EngineModule().lpPageSetupTable = savedTable_;
        PageSetupRelease(es()->wPageSetupIndex, &table_);
        PageSetupTableFree(&table_);
        for (GArray** list : {&doc()->lpDibList, &doc()->lpMetafileList})
            if (*list) {
                // The handles in the list are freed first and the array second, because the array
                // is what names them. Tests that insert a picture successfully leave their DIB or
                // metafile to this step.
                list == &doc()->lpDibList ? DibListFree(*list) : MetafileListFree(*list);
                FreeCHeap(0, *list);
                *list = nullptr;
            }
        // Comes last, as the steps above still use the document and state through doc() and es().
        StoreTest::TearDown();
    }

    // A line "a" picture "b" with the caret on the picture.
    uint32_t LineWithPicture(const PictureObject& p) {
        // The literal is split because a hex escape takes in every hex digit after it: written
        // together, "\x04b" would be one character. Character 4 holds the picture's place in the
        // text, and its data lives in the run's object block.
        const uint32_t pos = AppendLine("a\x04"
                                        "b",
                                        {{RK_TEXT, 1}, {RK_PICTURE, 1}, {RK_TEXT, 1}}, 20);
        std::memcpy(LockBlock(heap(), ObjectOf(pos, 1)), &p, sizeof p);
        UnlockBlock(heap(), ObjectOf(pos, 1));
        // Column 1 is the picture itself; the operations act on the object at the caret.
        PutCaret(pos, 1);
        return pos;
    }
    // Returns a copy, so the values stay usable after the block is unlocked. Runs count from 0,
    // which makes the default of 1 the picture in a line from LineWithPicture.
    PictureObject Picture(uint32_t pos, int run = 1) {
        PictureObject p;
        std::memcpy(&p, LockBlock(heap(), ObjectOf(pos, run)), sizeof p);
        UnlockBlock(heap(), ObjectOf(pos, run));
        return p;
    }
    std::string Text(uint32_t pos) {
        const LineRecord line = Line(pos);
        // The length comes from the line record and not from a terminator.
        std::string s(static_cast<const char*>(LockBlock(heap(), line.mhText)), line.UsedLen);
        UnlockBlock(heap(), line.mhText);
        return s;
    }
    // The caret's page set-up but with conversions that change nothing.
    void UnitScale() {
        // Rewrites the entry the state already refers to. At 1000 dpi with 1000 units to the inch
        // and a scale of 1000 per thousand, a size of 40 stays 40 in all units.
        PageSetup ps{};
        ps.wLayoutDpiX = ps.wLayoutDpiY = 1000;
        ps.lLayoutScale = ps.lLayoutScaleY = 1000;
        WritePageSetup(es()->wPageSetupIndex, &ps, &table_);
    }

    PageSetupTable table_{};
    PageSetupTable* savedTable_ = nullptr;
};

// Carries no DIB or metafile handle, which is enough for tests of sizes and offsets. The natural
// height is the sum of the parts above and below the baseline.
PictureObject APicture(uint16_t width, uint16_t ascent, uint16_t descent) {
    PictureObject p{};
    p.width = p.naturalWidth = width;
    p.ascent = ascent;
    p.descent = descent;
    p.naturalHeight = static_cast<uint16_t>(ascent + descent);
    p.sizeMode = kPictureResizable;
    return p;
}

TEST_F(PictureStore, SizeOptionDimensionAndOffsetRoundTripInDocumentUnits) {
    LineWithPicture(APicture(96, 48, 0));
    // 96 pixels at 3125 per thousand are 300 layout dots, one inch at 300 dpi, hence 1000 units;
    // 48 pixels give 500.
    EXPECT_EQ(GetPictureDimension(0, doc(), es(), heap()), MAKELONG(1000, 500));
    // These values convert without a remainder, so they must come back exactly: 2000 units are 600
    // dots or 192 pixels, and 250 units are 75 dots or 24 pixels.
    EXPECT_EQ(SetPictureDimension(0, doc(), es(), heap(), nullptr, nullptr, MAKELPARAM(2000, 250)), 1);
    EXPECT_EQ(GetPictureDimension(0, doc(), es(), heap()), MAKELONG(2000, 250));
    EXPECT_EQ(SetPictureOffset(0, doc(), es(), heap(), nullptr, nullptr, MAKELPARAM(-500, 250)), 1);
    // The cast cuts the negative offset to 16 bits, as it sits in the low half of the packed
    // result.
    EXPECT_EQ(GetPictureOffset(0, doc(), es(), heap()), MAKELONG(static_cast<uint16_t>(-500), 250));
    EXPECT_EQ(SetPictureSizeMode(0, doc(), es(), heap(), nullptr, nullptr, 2), 1);
    EXPECT_EQ(GetPictureSizeMode(0, doc(), es(), heap()), 2);
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(PictureStore, OffAPictureTheGettersAnswerNoneAndTheSettersChangeNothing) {
    const uint32_t pos = LineWithPicture(APicture(96, 48, 0));
    // Moves the caret from the picture to the "a" before it.
    PutCaret(pos, 0);
    EXPECT_EQ(GetPictureSizeMode(0, doc(), es(), heap()), -1);
    EXPECT_EQ(GetPictureDimension(0, doc(), es(), heap()), 0x80008000u);
    // An offset of 0 is a real answer, so having no picture is told by a value of its own.
    EXPECT_EQ(GetPictureOffset(0, doc(), es(), heap()), 0x80008000u);
    EXPECT_EQ(SetPictureSizeMode(0, doc(), es(), heap(), nullptr, nullptr, 2), 0);
    EXPECT_EQ(SetPictureDimension(0, doc(), es(), heap(), nullptr, nullptr, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(SetPictureOffset(0, doc(), es(), heap(), nullptr, nullptr, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(Picture(pos).sizeMode, kPictureResizable);
    // A setter that finds no picture must not mark the document as modified either.
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(PictureStore, ANewHeightKeepsTheSplitAtTheBaseline) {
    UnitScale();
    const struct {
        uint16_t ascent, descent, newAscent, newDescent;
    } cases[] = {{10, 30, 6, 14}, {30, 10, 20, 0}, {10, 0, 20, 0}, {0, 10, 0, 20}};
    for (const auto& c : cases) {
        const uint32_t pos = LineWithPicture(APicture(40, c.ascent, c.descent));
        // The requested height of 20 is the sum of the new ascent and descent in all four cases. A
        // picture with no descent gets none, and one with no ascent gets none.
        ASSERT_EQ(SetPictureDimension(0, doc(), es(), heap(), nullptr, nullptr, MAKELPARAM(40, 20)), 1);
        EXPECT_EQ(Picture(pos).ascent, c.newAscent) << c.ascent << "/" << c.descent;
        EXPECT_EQ(Picture(pos).descent, c.newDescent) << c.ascent << "/" << c.descent;
    }
}

TEST_F(PictureStore, InsertingBeyondTheLineEndPadsWithBlanksAndListsTheDib) {
    const uint32_t pos = AppendLine("ab", {{RK_TEXT, 2}});
    // The line ends at column 2, so two blanks must fill columns 2 and 3 before the picture can
    // stand at 4.
    PutCaret(pos, 4);
    es()->bCaretAttr = 3;
    HGLOBAL dib = Dib24(5, 3);
    ASSERT_EQ(InsertBitmapObject(0, doc(), es(), heap(), nullptr, nullptr, dib, 1, kPictureKeepRatio, 0, 0),
              1);
    EXPECT_EQ(Text(pos), "ab  \x04");
    // The blanks join the existing text run, which grows from 2 to 4, and the picture gets a run
    // of its own.
    EXPECT_EQ(Runs(pos), "0:4 6:1");
    const PictureObject p = Picture(pos);
    // The record keeps the very handle it was given, so the document now owns the DIB and the test
    // must not free it.
    EXPECT_EQ(p.dib, dib);
    EXPECT_EQ(p.metafile, 0);
    EXPECT_EQ(p.width, 5);
    EXPECT_EQ(p.ascent, 3);
    EXPECT_EQ(p.descent, 0);
    // The picture takes over the attribute set at the caret above.
    EXPECT_EQ(p.attributes, 3);
    EXPECT_EQ(p.sizeMode, kPictureKeepRatio);
    // The argument after the handle is 1 here and the caret ends behind the picture. The metafile
    // test below passes 0, and its caret stays where it was.
    EXPECT_EQ(es()->wCaretColumn, 5);
    ASSERT_NE(doc()->lpDibList, nullptr);
    EXPECT_EQ(doc()->lpDibList->wArrayCount, 1); // the list frees the DIB with the view
}

TEST_F(PictureStore, APictureInsertedInsideATextRunSplitsIt) {
    const uint32_t pos = AppendLine("abcd", {{RK_TEXT, 4}});
    PutCaret(pos, 2);
    HMETAFILE mf = CloseMetaFile(CreateMetaFile(nullptr));
    ASSERT_EQ(InsertMetafileObject(0, doc(), es(), heap(), nullptr, nullptr, mf, 0, 1, 0, 0, 30, 20, nullptr),
              1);
    EXPECT_EQ(Text(pos), "ab\x04"
                         "cd");
    // The run of 4 is cut at the caret into 2 and 2, with the picture between them.
    EXPECT_EQ(Runs(pos), "0:2 6:1 0:2");
    EXPECT_EQ(Picture(pos).metafile, mf);
    // An empty recording has no size of its own; the 30 is the one passed in the call.
    EXPECT_EQ(Picture(pos).naturalWidth, 30);
    EXPECT_EQ(es()->wCaretColumn, 2);
    ASSERT_NE(doc()->lpMetafileList, nullptr);
    EXPECT_EQ(doc()->lpMetafileList->wArrayCount, 1);
}

TEST_F(PictureStore, WithoutMemoryForTheRecordTheTextStaysAsItWas) {
    const uint32_t pos = AppendLine("ab", {{RK_TEXT, 2}});
    PutCaret(pos, 1);
    HGLOBAL dib = Dib24(2, 2);
    ext::FaultSpec spec;
    spec.andAfter = true;
    // Small requests still succeed; those above 4096 bytes fail, which keeps the heap from
    // growing.
    spec.predicate = [](const ext::FaultContext& c) { return c.size > 4096; }; // new heap segments
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    // Uses up the room left in the heap, or the insertion would still find space for its record.
    // The loop ends because the fault refuses a new segment, and the same fault must still hold
    // for the insertion after it.
    while (AllocBlock(heap(), 16)) {
    }
    EXPECT_EQ(InsertBitmapObject(0, doc(), es(), heap(), nullptr, nullptr, dib, 0, 1, 0, 0), 0);
    ext::DisarmAllFaults();
    EXPECT_EQ(Text(pos), "ab");
    EXPECT_EQ(Runs(pos), "0:2");
    // The DIB must not be listed after a failure: the list would free it a second time, after the
    // caller.
    EXPECT_EQ(doc()->lpDibList, nullptr);
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    GlobalFree(dib); // still the caller's
}

TEST_F(PictureStore, ADibHandleIsCheckedBeforeItBecomesAPicture) {
    const uint32_t pos = AppendLine("ab", {{RK_TEXT, 2}});
    PutCaret(pos, 1);
    // Starts from a valid DIB and changes one thing: a header field, or the length by cutting
    // bytes off the end. Resizing may return another handle, so the result is the one to use.
    auto spoiled = [](void (*spoil)(BITMAPINFOHEADER&), DWORD cut) {
        HGLOBAL dib = Dib24(4, 3);
        spoil(*static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)));
        GlobalUnlock(dib);
        return cut ? GlobalReAlloc(dib, GlobalSize(dib) - cut, GMEM_MOVEABLE) : dib;
    };
    const struct {
        const char* name;
        HGLOBAL dib;
    } refused[] = {
        {"bits cut short", spoiled([](BITMAPINFOHEADER&) {}, 1)},
        {"two planes", spoiled([](BITMAPINFOHEADER& h) { h.biPlanes = 2; }, 0)},
        {"bit count 5", spoiled([](BITMAPINFOHEADER& h) { h.biBitCount = 5; }, 0)},
        {"core header", spoiled([](BITMAPINFOHEADER& h) { h.biSize = 12; }, 0)},
    };
    // The handles were all made when the table was built. A refused DIB stays with the caller, so
    // each is freed here.
    for (const auto& c : refused) {
        EXPECT_EQ(InsertBitmapObject(0, doc(), es(), heap(), nullptr, nullptr, c.dib, 0, 1, 0, 0), 0)
            << c.name;
        GlobalFree(c.dib);
    }
    EXPECT_EQ(Text(pos), "ab");
    // A negative height marks rows stored from the top down. That is valid, and the picture's
    // height must be 3 and not -3. This DIB is not freed here, since the document has taken it.
    HGLOBAL topDown = spoiled([](BITMAPINFOHEADER& h) { h.biHeight = -h.biHeight; }, 0);
    ASSERT_EQ(InsertBitmapObject(0, doc(), es(), heap(), nullptr, nullptr, topDown, 0, 1, 0, 0), 1);
    EXPECT_EQ(Picture(pos).naturalHeight, 3);
    EXPECT_EQ(Picture(pos).ascent, 3);
}

TEST_F(PictureStore, APictureFileThatIsNoBitmapInsertsNothing) {
    const uint32_t pos = AppendLine("ab", {{RK_TEXT, 2}});
    PutCaret(pos, 1);
    writeFile("C:\\PIC.PCX", std::string("\x0A\x05\x01\x08", 4) + std::string(200, '\0'));
    // Both the content and the type name count: here the name says BMP but the bytes do not, and
    // next a true bitmap is refused under the name WMF.
    EXPECT_EQ(InsertPictureFile(0, doc(), es(), heap(), nullptr, nullptr, "C:\\PIC.PCX", "BMP", 1), 0);
    writeFile("C:\\PIC.BMP", Bmp(BmpSpec{}));
    EXPECT_EQ(InsertPictureFile(0, doc(), es(), heap(), nullptr, nullptr, "C:\\PIC.BMP", "WMF", 1), 0);
    EXPECT_EQ(Text(pos), "ab");
    EXPECT_EQ(InsertPictureFile(0, doc(), es(), heap(), nullptr, nullptr, "C:\\PIC.BMP", "BMP", 1), 1);
    // The refused files left the caret at column 1, so the picture now splits "ab" there.
    EXPECT_EQ(Runs(pos), "0:1 6:1 0:1");
    EXPECT_EQ(Picture(pos).naturalWidth, 4);
}

TEST_F(PictureStore, AMetafileMadeForAFailedInsertionIsFreed) {
    // A selection flag without a selection record refuses the insertion; the copy made of the
    // caller's metafile must not outlive it (the fixture finds any block left behind).
    AppendLine("ab", {{RK_TEXT, 2}});
    es()->wStateFlags |= SF_SELECTION;
    HMETAFILE mf = CloseMetaFile(CreateMetaFile(nullptr));
    HGLOBAL pict = GlobalAlloc(GHND, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT*>(GlobalLock(pict)) = METAFILEPICT{MM_ANISOTROPIC, 0, 500, mf};
    GlobalUnlock(pict);
    EXPECT_EQ(InsertMetafileHandle(0, doc(), es(), heap(), nullptr, nullptr, pict, 0), 0);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    // The bitmap path has to clean up in the same way, freeing what it made from the caller's
    // bitmap.
    EXPECT_EQ(InsertBitmapHandle(0, doc(), es(), heap(), nullptr, nullptr, bitmap, 0, 1, 0, 0), 0);
    DeleteObject(bitmap);
    // The caller's own metafile survives the failed call and is freed here, as are the bitmap and
    // the METAFILEPICT block.
    DeleteMetaFile(mf);
    GlobalFree(pict);
}

TEST_F(PictureStore, DraggingTheTopLeftHandleOfAnOriginalSizePictureCutsIt) {
    PictureObject p = APicture(20, 15, 0);
    p.sizeMode = kPictureOriginalSize;
    LineWithPicture(p);
    const uint32_t pos = PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset);
    // Stores the frame in rcObjectFrame, where ResizePictureByDrag reads it again. Changing its
    // edges between the two calls does what a mouse drag would, so the order matters.
    ASSERT_EQ(GetCaretObjectRect(doc(), es(), heap(), nullptr), 1);
    // The line is 15 above its baseline: the frame starts at the line top.
    EXPECT_EQ(es()->rcObjectFrame.bottom, 15);
    es()->rcObjectFrame.left = 4;
    es()->rcObjectFrame.top = 3;
    ASSERT_EQ(ResizePictureByDrag(0, doc(), es(), heap(), nullptr, nullptr), 1);
    const PictureObject after = Picture(pos);
    // The left edge moves in by 4 and the top by 3, leaving 20 - 4 = 16 by 15 - 3 = 12.
    EXPECT_EQ(after.width, 16);
    EXPECT_EQ(after.ascent, 12);
    // The negative offsets equal the distance dragged, so the rest of the image stays in place and
    // loses its left and top strips.
    EXPECT_EQ(after.offsetX, -4);
    EXPECT_EQ(after.offsetY, -3);
    EXPECT_EQ(after.naturalWidth, 20); // the scale stays
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(PictureStore, OnlyFixedWidthFieldsHaveAFrame) {
    const uint32_t pos = AppendLine("a\x01", {{RK_TEXT, 1}, {12, 1}});
    // Writes the width at byte 4 and the options at byte 8 of the field's record and leaves its
    // other bytes as they are.
    auto setOptions = [&](uint16_t width, uint16_t options) {
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 1)));
        std::memcpy(rec + 4, &width, 2);
        std::memcpy(rec + 8, &options, 2);
        UnlockBlock(heap(), ObjectOf(pos, 1));
    };
    PutCaret(pos, 1);
    setOptions(625, FO_FIXEDWIDTH | FO_LINKED);
    ASSERT_EQ(GetCaretObjectRect(doc(), es(), heap(), nullptr), 1);
    // With no page set-up passed, the caret's own scale applies: 625 * 1000 / 3125 = 200 pixels.
    EXPECT_EQ(es()->rcObjectFrame.right - es()->rcObjectFrame.left, 200); // 625 layout units at 3125
    // The width is still 625, but without FO_FIXEDWIDTH the field has no frame.
    setOptions(625, FO_LINKED);
    EXPECT_EQ(GetCaretObjectRect(doc(), es(), heap(), nullptr), 0);
    setOptions(625, 0);
    PageSetup noScale{};
    EXPECT_EQ(GetCaretObjectRect(doc(), es(), heap(), &noScale), 0); // no division by a zero scale
}

} // namespace
} // namespace kw::rtc::test
