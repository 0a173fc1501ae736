// The picture messages of an engine window.
#include <gtest/gtest.h>

#include "../../engine/tests/engine_fixture.h"
#include "picture_bytes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/store_cursor.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Sends the picture messages to a real engine window and judges them by their results and by the
// runs of the caret line. BlockView opens the window's state where a test has to prepare or
// inspect something that no message reports.
class PictureMessages : public EngineDesk {
protected:
    // The runs of the caret line as "kind:length" items.
    static std::string CaretRuns(HWND hwnd) {
        BlockView b(hwnd);
        LineCursor lines(b.es().lpHeap, b->doc.hglbLineTable);
        const LineRecord* line = lines.At(b.es().wCaretLineBlock, b.es().wCaretLineOffset);
        RunCursor runs(b.es().lpHeap, b->doc.hglbRunTable);
        std::string out;
        // A run offset of 0 ends the chain. The block number cannot serve as the end mark, so the
        // loop tests the offset alone.
        for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro != 0;) {
            const TextRun* run = runs.At(rb, ro);
            out +=
                (out.empty() ? "" : " ") + std::to_string(run->wKind) + ":" + std::to_string(run->wStyleLen);
            rb = run->wNextBlock;
            ro = run->wNextOffset;
        }
        return out;
    }
};

TEST_F(PictureMessages, APictureFileIsInsertedOnlyWhenItIsABitmap) {
    const HWND engine = Create();
    writeFile("C:\\A.PCX", std::string("\x0A\x05\x01\x08", 4) + std::string(300, '\0'));
    // Eighteen bytes are the length of a bare WMF header, here filled with zeros.
    writeFile("C:\\A.WMF", Placeable(std::vector<uint8_t>(18, 0)));
    writeFile("C:\\A.BMP", Bmp(BmpSpec{}));
    const std::string before = CaretRuns(engine);
    // Two files of other formats and one that does not exist: each must answer 0, and the runs are
    // compared after all three.
    for (const char* name : {"C:\\A.PCX", "C:\\A.WMF", "C:\\MISSING.BMP"})
        EXPECT_EQ(SendMessage(engine, VXM_INSERTPICTUREFILE, 1, reinterpret_cast<LPARAM>(name)), 0) << name;
    EXPECT_EQ(CaretRuns(engine), before);
    EXPECT_EQ(SendMessage(engine, VXM_INSERTPICTUREFILE, 1, reinterpret_cast<LPARAM>("C:\\A.BMP")), 1);
    // The caret of the new window stands at the line start, so the picture run of kind 6 and
    // length 1 comes first and the earlier runs follow unchanged.
    EXPECT_EQ(CaretRuns(engine), "6:1 " + before);
}

// The file's DIB is the picture's only once it is in the document; the fixture fails on a block
// left behind.
TEST_F(PictureMessages, ABitmapFileWhoseInsertionFailsFreesItsDib) {
    const HWND engine = Create();
    writeFile("C:\\A.BMP", Bmp(BmpSpec{}));
    SendMessage(engine, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab"));
    const std::string before = CaretRuns(engine);
    {
        // The braces end this view before the message is sent, so the test does not hold the
        // window's state while the engine handles it.
        BlockView b(engine);
        LineRecord* line = LockLineRecord(&b->doc, b.es().lpHeap, 0, 0);
        line->fLineFlags |= LF_PROTECTED;
        UnlockLineRecord(&b->doc, b.es().lpHeap, 0);
        // With this flag and a selection, inserting means replacing the selected text, and the
        // protected line does not allow that. The insertion thus fails after the file has been
        // read into a DIB.
        b.es().wPaneFlags |= PF_TYPEREPLACES;
        b.es().wCaretLineBlock = b.es().wCaretLineOffset = 0;
        b.es().wCaretColumn = 1;
        // The selection record goes with the SF_SELECTION flag set below; the flag without a
        // record would refuse the insertion for a different reason.
        b->selection = Selection{0, 0, 1, 0, nullptr};
        b.es().wStateFlags |= SF_SELECTION;
    }
    EXPECT_EQ(SendMessage(engine, VXM_INSERTPICTUREFILE, 1, reinterpret_cast<LPARAM>("C:\\A.BMP")), 0)
        << "the protected selection cannot give way";
    EXPECT_EQ(CaretRuns(engine), before);
}

TEST_F(PictureMessages, AHeaderWithoutAPictureAtItsCaretFallsBackToTheBody) {
    const HWND body = Create(VXS_HEADERFOOTER);
    HBITMAP bitmap = CreateBitmap(40, 20, 1, 1, nullptr);
    ASSERT_EQ(SendMessage(body, VXM_INSERTBITMAP, bitmap, 0), 1);
    DeleteObject(bitmap); // the document keeps a DIB of its own
    const LRESULT size = SendMessage(body, VXM_GETPICTURESIZE, 0, 0);
    // 0x80008000 is the answer for no picture. The cast makes it negative, as the message result
    // is, so that the two can compare equal.
    ASSERT_NE(size, static_cast<int32_t>(0x80008000u));
    EXPECT_EQ(SendMessage(body, VXM_GETPICTURESIZING, 0, 0), 1);

    SendMessage(body, VXM_SETACTIVEPART, kPartHeader, 0);
    // The header is active but has no picture at its caret, so the answer must be the body's size.
    EXPECT_EQ(SendMessage(body, VXM_GETPICTURESIZE, 0, 0), size);
    // The setter falls back as well: this moves the body's picture, which the body confirms below
    // by reporting the same offset.
    EXPECT_EQ(SendMessage(body, VXM_SETPICTUREOFFSET, 0, MAKELPARAM(1000, 0)), 1);
    const LRESULT offset = SendMessage(body, VXM_GETPICTUREOFFSET, 0, 0);
    EXPECT_NE(LOWORD(offset), 0);
    EXPECT_NE(offset, static_cast<int32_t>(0x80008000u));
    // The size option follows the active part without falling back.
    EXPECT_EQ(SendMessage(body, VXM_GETPICTURESIZING, 0, 0), -1);
    SendMessage(body, VXM_SETACTIVEPART, kPartBody, 0);
    EXPECT_EQ(SendMessage(body, VXM_GETPICTUREOFFSET, 0, 0), offset);

    // A header with a picture at its caret answers for itself.
    SendMessage(body, VXM_SETACTIVEPART, kPartHeader, 0);
    // At 400 wide against the body's 40, the header's picture cannot be mistaken for the body's.
    HBITMAP small = CreateBitmap(400, 10, 1, 1, nullptr);
    ASSERT_EQ(SendMessage(body, VXM_INSERTBITMAP, small, 0), 1);
    DeleteObject(small);
    const LRESULT headerSize = SendMessage(body, VXM_GETPICTURESIZE, 0, 0);
    EXPECT_NE(headerSize, size);
    EXPECT_GT(LOWORD(headerSize), LOWORD(size));
    SendMessage(body, VXM_SETACTIVEPART, kPartBody, 0);
    // Back in the body the first size returns, so the insertion into the header left the body's
    // picture alone.
    EXPECT_EQ(SendMessage(body, VXM_GETPICTURESIZE, 0, 0), size);
}

TEST_F(PictureMessages, TheFrameTakesTheArrowCursorAndGivesTheClassCursorBack) {
    const HWND engine = Create();
    // Taken before the insertion: the caret landing on the picture may already frame it.
    const auto classCursor = static_cast<HCURSOR>(GetClassWord(engine, GCW_HCURSOR));
    HBITMAP bitmap = CreateBitmap(30, 12, 1, 1, nullptr);
    ASSERT_EQ(SendMessage(engine, VXM_INSERTBITMAP, bitmap, 0), 1);
    DeleteObject(bitmap);
    const auto arrow = LoadCursor(0, IDC_ARROW);
    // If the class cursor were the arrow already, neither the change nor its undoing could be
    // seen.
    ASSERT_NE(classCursor, arrow);
    BlockView b(engine);
    EditState& es = b.es();
    ASSERT_EQ(UpdatePictureFrame(engine, &b->doc, &es, es.lpHeap, nullptr), 1);
    EXPECT_TRUE(es.wMiscFlags & MF_OBJECTFRAME);
    EXPECT_EQ(es.wFrameHandles, 0);
    // The frame has the bitmap's own size of 30 by 12 pixels, so no scaling enters the check.
    EXPECT_EQ(es.rcObjectFrame.right - es.rcObjectFrame.left, 30);
    EXPECT_EQ(es.rcObjectFrame.bottom - es.rcObjectFrame.top, 12);
    // The cursor belongs to the window class and not to one window, so an arrow left there would
    // show in other windows of that class too.
    EXPECT_EQ(GetClassWord(engine, GCW_HCURSOR), arrow);
    // Drawn into a foreign DC, the frame's place is painted there again at once.
    HDC foreign = CreateCompatibleDC(0);
    es.hdcForeign = foreign;
    SetEngineCursor(engine, &es, 1);
    // Cleared before the DC is deleted below, since the window's state outlives it.
    es.hdcForeign = 0;
    EXPECT_FALSE(es.wMiscFlags & MF_OBJECTFRAME);
    EXPECT_EQ(GetClassWord(engine, GCW_HCURSOR), classCursor);
    EXPECT_FALSE(kw::test::dcJournal(foreign).empty());
    DeleteDC(foreign);
}

TEST_F(PictureMessages, TheBackgroundBitmapIsACopyThatTheWindowFrees) {
    const HWND engine = Create();
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(SendMessage(engine, VXM_SETBACKGROUNDBITMAP, bitmap, 0), 0);
    {
        BlockView b(engine);
        EXPECT_NE(b.es().hbmBackground, 0);
        // A different handle shows that the window holds a copy, so deleting the caller's bitmap
        // before the window goes is allowed.
        EXPECT_NE(b.es().hbmBackground, bitmap);
    }
    DeleteObject(bitmap);
    DestroyWindow(engine); // the fixture finds the copy if it were left behind
}

} // namespace
} // namespace kw::rtc::test
