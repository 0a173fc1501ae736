// A picture at the caret goes to the clipboard in the picture formats and comes back by paste.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../print/tests/picture_bytes.h"
#include "edit_fixture.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/print/pictures/picture_object.h"
#include "testkit/clipboard.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::clipboard;

// GetMetaFileBits turns a metafile into a memory block and makes the handle given to it invalid.
// It therefore gets a copy, and the document's own metafile stays usable. A failed step gives an
// empty vector, so callers check for that before comparing.
std::vector<uint8_t> MetafileBytes(HMETAFILE mf) {
    const HMETAFILE copy = CopyMetaFile(mf, nullptr);
    const HGLOBAL bits = copy ? GetMetaFileBits(copy) : 0;
    std::vector<uint8_t> out = bits ? BlockBytes(bits) : std::vector<uint8_t>{};
    if (bits) GlobalFree(bits);
    return out;
}

// The tests share one pattern: "ab" is typed, a picture goes in at column 1, and a message or
// deletion moves it to the clipboard or back. A picture counts as one character, "\x04" in the
// text, so the line is "a", picture, "b" and a paste at the end lands at column 3.
class ClipboardPictureTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        // Insert mode keeps a new picture from replacing the "b", and without wrapping everything
        // stays on the first line, where PictureAt looks.
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        Type("ab");
        clipboard().clear();
    }
    // A null name records the metafile in memory. Closing the context ends the recording and gives
    // the handle. The 30 by 20 rectangle matches the size passed on insertion.
    static HMETAFILE Metafile() {
        HDC meta = CreateMetaFile(nullptr);
        Rectangle(meta, 0, 0, 30, 20);
        return CloseMetaFile(meta);
    }
    void InsertDib() {
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, Dib24(2, 2), 0, 1, 0, 0),
                  1);
        // Puts the caret back on the picture just inserted. Copy, cut and delete without a
        // selection act on the object at the caret, so the check of wCaretObject guards what the
        // tests do next.
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(es()->wCaretObject, RK_PICTURE);
    }
    void InsertMetafile() {
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(InsertMetafileObject(engine_, doc(), es(), heap(), sel(), nullptr, Metafile(), 0, 1, 0, 0,
                                       30, 20, nullptr),
                  1);
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(es()->wCaretObject, RK_PICTURE);
    }
    // The record of the picture at the column of the first line.
    PictureObject PictureAt(uint16_t column) {
        // Stays zeroed when there is no picture at the column, so its handles read as 0. Otherwise
        // it is a copy of the record whose handles still belong to the document and must not be
        // freed.
        PictureObject p{};
        LineCursor lines(heap(), doc()->hglbLineTable);
        const LineRecord* line = lines.At(PosBlock(Walk().front()), PosOffset(Walk().front()));
        RunCursor runs(heap(), doc()->hglbRunTable);
        uint16_t at = 0;
        // Follows the chain of text runs until an offset of 0, adding up the run lengths to know
        // the column where a run starts. With "a", picture, "b", picture, the pictures start at 1
        // and 3.
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o != 0;) {
            const TextRun* run = runs.At(b, o);
            if (run->wKind == RK_PICTURE && at == column) {
                std::memcpy(&p, LockBlock(heap(), run->mhObject), sizeof p);
                UnlockBlock(heap(), run->mhObject);
            }
            at = static_cast<uint16_t>(at + run->wStyleLen);
            b = run->wNextBlock;
            o = run->wNextOffset;
        }
        return p;
    }
    // Lists the formats present in a fixed order, whatever the order they were offered in, so a
    // test can compare one string. The native format has no constant number and is looked up by
    // its registered name.
    std::string Formats() {
        std::string out;
        const UINT native = RegisterClipboardFormat(kNativeFormatName);
        for (const auto& [format, name] : {std::pair<UINT, const char*>{native, "native"},
                                           {CF_TEXT, "text"},
                                           {CF_METAFILEPICT, "metafile"},
                                           {CF_DIB, "dib"},
                                           {CF_BITMAP, "bitmap"}})
            if (clipboard().has(format)) out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }
    void PasteAtEnd() {
        // With the flag left on, the paste could replace a selection instead of inserting at
        // column 3, behind the "b".
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
        PutCaret(Walk().front(), 3, 0);
        EXPECT_EQ(Send(WM_PASTE), 0);
        EXPECT_TRUE(es()->wStateFlags & SF_READY);
    }
};

TEST_F(ClipboardPictureTest, ADibPictureIsCopiedAsDibBitmapAndMetafileAndPastedAsTheSameDib) {
    InsertDib();
    const std::vector<uint8_t> dib = BlockBytes(PictureAt(1).dib);
    Send(WM_COPY);
    EXPECT_EQ(Formats(), "metafile dib bitmap") << "no fragment and no text for a picture alone";
    const std::string onClipboard = clipboard().bytes(CF_DIB);
    EXPECT_EQ(std::vector<uint8_t>(onClipboard.begin(), onClipboard.end()), dib);
    PasteAtEnd();
    // The literal is split because a hex escape takes all the hex digits that follow: "\x04b"
    // would be one character, not two.
    EXPECT_EQ(Text(), "a\x04"
                      "b\x04");
    const PictureObject pasted = PictureAt(3);
    // Different handles with equal bytes show that the paste made its own block and did not share
    // the first picture's.
    EXPECT_NE(pasted.dib, PictureAt(1).dib);
    EXPECT_EQ(BlockBytes(pasted.dib), dib);
}

TEST_F(ClipboardPictureTest, AMetafilePictureIsCopiedAsAMetafileAloneAndPastedAsOne) {
    InsertMetafile();
    const std::vector<uint8_t> bits = MetafileBytes(PictureAt(1).metafile);
    // Two empty vectors would compare equal below, so the bytes must be there first.
    ASSERT_FALSE(bits.empty());
    Send(WM_COPY);
    EXPECT_EQ(Formats(), "metafile");
    PasteAtEnd();
    EXPECT_EQ(Text(), "a\x04"
                      "b\x04");
    const PictureObject pasted = PictureAt(3);
    ASSERT_NE(pasted.metafile, 0);
    EXPECT_NE(pasted.metafile, PictureAt(1).metafile);
    EXPECT_EQ(MetafileBytes(pasted.metafile), bits);
}

// The paste's own copy of the DIB is freed when the insertion refuses it: a DIB it cannot read,
// or a selection on a protected or field line that the picture cannot replace. The fixture
// fails on a block left behind.
TEST_F(ClipboardPictureTest, ARefusedDibPasteFreesItsCopy) {
    enum Refusal { kUnreadable, kProtectedLine, kFieldLine };
    // Makes the paste try to replace the selection, which is what the protected line and the field
    // line refuse.
    es()->wPaneFlags |= PF_TYPEREPLACES;
    for (const Refusal refusal : {kUnreadable, kProtectedLine, kFieldLine}) {
        SCOPED_TRACE(refusal);
        HGLOBAL dib = Dib24(2, 2);
        if (refusal == kUnreadable) {
            auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            // A DIB header cannot be 3 bytes long, so the reader has to reject the block.
            header->biSize = 3;
            GlobalUnlock(dib);
        }
        ASSERT_TRUE(OpenClipboard(engine_));
        EmptyClipboard();
        SetClipboardData(CF_DIB, dib);
        CloseClipboard();
        {
            // The inner block marks the line and unlocks it before the paste, which works on the
            // same record. In the unreadable case nothing is marked.
            LineRecord* line = LockLineRecord(doc(), heap(), 0, 0);
            if (refusal == kProtectedLine) line->fLineFlags |= LF_PROTECTED;
            if (refusal == kFieldLine) line->bLineState = 1;
            UnlockLineRecord(doc(), heap(), 0);
        }
        PutCaret(Walk().front(), 1, 0);
        *sel() = Selection{0, 0, 1, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        Send(WM_PASTE);
        EXPECT_EQ(Text(), "ab");
        LineRecord* line = LockLineRecord(doc(), heap(), 0, 0);
        // The rounds share one document, so both marks are taken off again. SF_READY is then set
        // by hand, so that the next round starts with it on whatever the refusal left.
        line->fLineFlags &= static_cast<uint16_t>(~LF_PROTECTED);
        line->bLineState = 0;
        UnlockLineRecord(doc(), heap(), 0);
        es()->wStateFlags |= SF_READY;
    }
}

TEST_F(ClipboardPictureTest, ThePictureFormatsOutliveTheOwner) {
    for (const bool metafile : {false, true}) {
        if (metafile)
            InsertMetafile();
        else
            InsertDib();
        Send(WM_COPY);
        const std::string before = Formats();
        // Windows sends this to a clipboard owner that is going away, so that formats promised but
        // not yet rendered are stored. The same formats must be present before and after, and the
        // paste below shows that their data can be used.
        Send(WM_RENDERALLFORMATS);
        EXPECT_EQ(Formats(), before) << metafile;
        SCOPED_TRACE(metafile);
        PasteAtEnd();
        EXPECT_EQ(PictureAt(3).metafile != 0, metafile);
        // Replaces the text and both pictures, so the next round again inserts at column 1 of
        // "ab".
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab"));
    }
}

// A plain Delete on a picture acts like a cut unless OF_SHIFTDELETECUTS is on; then the picture
// goes and the clipboard stays empty. Shift+Delete as a key does nothing here, so the picture
// remains in the text.
TEST_F(ClipboardPictureTest, CuttingOrDeletingAPictureAtTheCaretPutsItOnTheClipboard) {
    struct Case {
        const char* name;
        bool shiftDeleteCuts;
        int key; // 0: WM_CUT
        bool shift;
        const char* formats;
    };
    for (const Case c : {Case{"cut", false, 0, false, "metafile dib bitmap"},
                         Case{"delete", false, VK_DELETE, false, "metafile dib bitmap"},
                         Case{"delete with the option", true, VK_DELETE, false, ""},
                         Case{"shift+delete", false, VK_DELETE, true, ""}}) {
        SCOPED_TRACE(c.name);
        InsertDib();
        // The option is cleared or set anew in each round, because replacing the text does not
        // rebuild the fixture and the third case would otherwise pass it on to the fourth.
        es()->wOptionFlags = static_cast<uint16_t>((es()->wOptionFlags & ~OF_SHIFTDELETECUTS) |
                                                   (c.shiftDeleteCuts ? OF_SHIFTDELETECUTS : 0));
        clipboard().clear();
        if (c.key)
            Key(c.key, c.shift);
        else
            Send(WM_CUT);
        EXPECT_EQ(Text(), c.shift ? "a\x04"
                                    "b"
                                  : "ab")
            << "Shift+Delete acts only on a selection";
        EXPECT_EQ(Formats(), c.formats);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab"));
    }
}

// Calls the deletion directly, since the Shift+Delete key does not act on a picture without a
// selection. Shift is not an argument; it is held through the input helper around the call, and
// with the option on the removed picture reaches the clipboard.
TEST_F(ClipboardPictureTest, DeleteForwardWithShiftCutsThePictureWhenTheOptionSaysSo) {
    InsertDib();
    es()->wOptionFlags |= OF_SHIFTDELETECUTS;
    input_.hold(VK_SHIFT, true);
    EXPECT_EQ(DeleteForward(engine_, doc(), es(), heap(), sel(), nullptr, 1), 1);
    input_.hold(VK_SHIFT, false);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Formats(), "metafile dib bitmap");
}

TEST_F(ClipboardPictureTest, TheSelectionDataOfAPictureAtTheCaretIsThatPicture) {
    InsertDib();
    // What an earlier selection left in the record must not be copied.
    *sel() = Selection{0, 0, 3, 0, nullptr};
    // Receives two global handles, the first of them the text. The stale range set above covers
    // columns 0 to 3, so a text of just "\x04" proves that the picture at the caret was taken
    // instead. The test frees both blocks at the end.
    WORD record[2] = {};
    ASSERT_EQ(Send(VXM_GETSELECTIONDATA, 0, reinterpret_cast<LPARAM>(record)),
              reinterpret_cast<LRESULT>(record));
    ASSERT_NE(record[0], 0);
    ASSERT_NE(record[1], 0);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(record[0]))), "\x04");
    GlobalUnlock(record[0]);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    PutCaret(Walk().front(), 3, 0);
    // Passes a copy of the two handles, so the originals are still at hand for freeing whatever
    // the message does to the array.
    WORD pair[2] = {record[0], record[1]};
    ASSERT_EQ(Send(VXM_INSERTNATIVEFRAGMENT, 0, reinterpret_cast<LPARAM>(pair)), 1);
    EXPECT_EQ(Text(), "a\x04"
                      "b\x04");
    EXPECT_EQ(BlockBytes(PictureAt(3).dib), BlockBytes(PictureAt(1).dib));
    GlobalFree(record[0]);
    GlobalFree(record[1]);
}

// With the picture in, the lines are "a", picture, "b" and "cd". Deleting from column 1 to column
// 1 of the next line takes picture, "b", line break and "c", leaving "ad"; columns 1 to 2 take the
// picture alone.
TEST_F(ClipboardPictureTest, UndoingTheDeletionOfAnObjectSelectionSelectsTheObjectAgain) {
    struct Case {
        const char* name;
        Selection range;
        const char* after;
    } cases[] = {
        {"over two lines", Selection{1, 0, 1, 1, nullptr}, "ad"},
        {"the picture alone", Selection{1, 0, 2, 0, nullptr}, "ab\ncd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\r\ncd"));
        InsertDib();
        const std::string before = Text();
        // Forgets the insertion, so the one undo below can only bring back the deletion.
        Send(VXM_CLEARUNDO);
        *sel() = c.range;
        PutCaret(Walk()[0], 1, 0);
        // The object flag has to be on before the deletion, because that is the state the undo
        // must bring back. The deletion itself turns it off, as checked before the undo.
        es()->wStateFlags |= SF_SELECTION | SF_OBJECTSELECTED;
        bool refused = false;
        ASSERT_EQ(DeleteSelection({engine_, doc(), es(), heap(), sel(), nullptr}, 1, 1, &refused), 1);
        ASSERT_EQ(Text(), c.after);
        EXPECT_FALSE(es()->wStateFlags & SF_OBJECTSELECTED);
        ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Text(), before);
        EXPECT_TRUE(es()->wStateFlags & SF_OBJECTSELECTED) << "the undo record kept it";
    }
}

} // namespace
} // namespace kw::rtc::test
