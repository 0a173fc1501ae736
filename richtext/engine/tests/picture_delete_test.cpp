// Delete and Backspace on a picture remove it, and undo puts the same picture back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/notify.h"
#include "win16/gdi/dib.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Each test starts from the single line a, picture, b, with the picture's code byte \x04 at column
// 1. before_ keeps that text, so a test can tell whether a removal was undone or refused.
class PictureDeleteTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        Type("ab");
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 1, 0, 0), 1);
        // Typing and inserting have filled the undo list. Emptying it means that a later VXM_UNDO
        // or VXM_CANUNDO can only concern the deletion under test.
        Send(VXM_CLEARUNDO);
        before_ = Text();
        // The literal is split because a hex escape takes every hex digit after it, and b is one:
        // "\x04b" would be the single character 0x4B.
        ASSERT_EQ(before_, "a\x04"
                           "b");
    }
    std::string before_;
};

TEST_F(PictureDeleteTest, DeleteAndBackspaceRemoveThePictureAndUndoBringsItBack) {
    using Edit = int16_t (*)(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, int16_t);
    struct Case {
        Edit edit;
        uint16_t column;
    };
    // The option makes the plain keys delete without cutting.
    es()->wOptionFlags |= OF_SHIFTDELETECUTS;
    // Delete takes the picture from column 1, in front of it, and Backspace from column 2, behind
    // it. Both must leave the caret at column 1.
    for (const Case c : {Case{&DeleteForward, 1}, Case{&DeleteBackward, 2}}) {
        PutCaret(Walk().front(), c.column, 0);
        EXPECT_EQ(c.edit(engine_, doc(), es(), heap(), sel(), nullptr, 1), 1);
        EXPECT_EQ(Text(), "ab") << c.column;
        EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
        EXPECT_EQ(es()->wCaretColumn, 1);
        ASSERT_EQ(Send(VXM_UNDO), 1) << c.column;
        EXPECT_EQ(Text(), before_) << c.column;
        // Each pair is a run's kind and length. The last run has length 2 for the single b because
        // the runs also cover one place past the text, so 1+1+2 makes 4 for three characters.
        EXPECT_EQ(Runs(Walk().front()), "0:1 6:1 0:2") << c.column;
        // One undo has used up the whole list, so the deletion was recorded as a single step.
        EXPECT_EQ(Send(VXM_CANUNDO), 0);
    }
}

TEST_F(PictureDeleteTest, TheBackspaceKeyRemovesAPictureBehindTheCaretAndBeepsOnOne) {
    struct Case {
        uint16_t column;
        bool shiftDeleteCuts;
        bool removed, onClipboard, beeps;
    } cases[] = {
        {2, false, true, true, false},  // behind the caret: the plain key cuts it
        {2, true, true, false, false},  // with the option the plain key only removes it
        {1, false, false, false, true}, // on the picture the key refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " option " << c.shiftDeleteCuts);
        // The clipboard is emptied for each row, so that formats found after the key press can
        // only come from that press and not from the row before.
        ASSERT_TRUE(OpenClipboard(engine_));
        EmptyClipboard();
        CloseClipboard();
        if (c.shiftDeleteCuts)
            es()->wOptionFlags |= OF_SHIFTDELETECUTS;
        else
            es()->wOptionFlags &= static_cast<uint16_t>(~OF_SHIFTDELETECUTS);
        PutCaret(Walk().front(), c.column, 0);
        UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
        ASSERT_EQ(es()->wCaretObject, c.column == 1 ? RK_PICTURE : 0);
        // The beep counter keeps running across rows, so only its growth is compared.
        const int beeps = kw::test::beeps();
        Key(VK_BACK);
        EXPECT_EQ(Text(), c.removed ? "ab" : before_);
        EXPECT_EQ(CountClipboardFormats() > 0, c.onClipboard);
        EXPECT_EQ(kw::test::beeps(), beeps + (c.beeps ? 1 : 0));
        // Undo puts the picture back for the next row. The row that beeps changed nothing and has
        // nothing to undo.
        if (c.removed) {
            EXPECT_EQ(es()->wCaretColumn, 1);
            ASSERT_EQ(Send(VXM_UNDO), 1);
            EXPECT_EQ(Text(), before_);
        }
    }
}

TEST_F(PictureDeleteTest, ClearAndCutRemoveThePictureAtTheCaretAsOneStep) {
    // No selection is set here, so both messages have to act on the object at the caret. The undo
    // after WM_CLEAR also restores the text that WM_CUT needs.
    for (UINT msg : {WM_CLEAR, WM_CUT}) {
        PutCaret(Walk().front(), 1, 0);
        ASSERT_EQ(es()->wCaretObject, RK_PICTURE);
        Send(msg);
        EXPECT_EQ(Text(), "ab") << msg;
        ASSERT_EQ(Send(VXM_UNDO), 1) << msg;
        EXPECT_EQ(Text(), before_) << msg;
    }
}

TEST_F(PictureDeleteTest, AnObjectSelectionAsksTheParentAndReportsItsDeletion) {
    // The refusing answer 1 comes first because it leaves the picture in place for the second
    // pass, where answer 0 lets it go.
    for (const LRESULT answer : {LRESULT{1}, LRESULT{0}}) {
        parent_->clear();
        parent_->answer(VXN_FIELDEVENT55, answer);
        PutCaret(Walk().front(), 1, 0);
        *sel() = Selection{1, 0, 2, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION | SF_OBJECTSELECTED;
        bool refused = false;
        // The call returns 1 whether or not the parent refuses, so only the refused flag tells the
        // two outcomes apart. VXN_FIELDEVENT55 is sent in both, VXN_FIELDEVENT53 only after a real
        // deletion.
        EXPECT_EQ(DeleteSelection({engine_, doc(), es(), heap(), sel(), nullptr}, 1, 1, &refused), 1);
        EXPECT_EQ(refused, answer == 1);
        EXPECT_EQ(Text(), answer == 1 ? before_ : "ab");
        EXPECT_EQ(parent_->notifications(VXN_FIELDEVENT55).size(), 1u);
        EXPECT_EQ(parent_->notifications(VXN_FIELDEVENT53).size(), answer == 1 ? 0u : 1u);
    }
}

TEST_F(PictureDeleteTest, ACutTheParentRefusesLeavesTheClipboardAlone) {
    ASSERT_TRUE(OpenClipboard(engine_));
    EmptyClipboard();
    CloseClipboard();
    parent_->answer(VXN_FIELDEVENT55, 1);
    PutCaret(Walk().front(), 1, 0);
    *sel() = Selection{0, 0, 2, 0, nullptr};
    // The selection covers the a as well as the picture, and the refusal must keep both.
    es()->wStateFlags |= SF_SELECTION | SF_OBJECTSELECTED;
    Send(WM_CUT);
    EXPECT_EQ(Text(), before_);
    EXPECT_EQ(CountClipboardFormats(), 0);
    // Drawing has to be on after the refused cut, since repaints draw nothing while this flag is
    // clear.
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);
}

// The runs of the line cover its text exactly after each way of deleting the picture.
TEST_F(PictureDeleteTest, APictureThatReplacedAFormattedSelectionGoesWithItsOwnRun) {
    enum Edit { kClear, kDeleteKey, kSelectionOverIt };
    for (const Edit edit : {kClear, kDeleteKey, kSelectionOverIt}) {
        SCOPED_TRACE(edit);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab"));
        es()->wPaneFlags |= PF_TYPEREPLACES;
        PutCaret(Walk().front(), 1, 0);
        *sel() = Selection{0, 0, 1, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        // Bold gives the selected a a run of its own. The picture then replaces that a, and the
        // run must go with it, leaving 6:1 for the picture and 0:2 for b.
        ASSERT_EQ(Send(VXM_SETCHARFORMAT, FS_BOLD, static_cast<LPARAM>(0xFFFFFFFF)), 1);
        ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 1, 0, 0), 1);
        ASSERT_EQ(Text(), "\x04"
                          "b");
        EXPECT_EQ(Runs(Walk().front()), "6:1 0:2") << "no empty run stands in front of the picture";
        PutCaret(Walk().front(), 0, 0);
        UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
        if (edit == kSelectionOverIt) {
            *sel() = Selection{0, 0, 2, 0, nullptr};
            es()->wStateFlags |= SF_SELECTION;
        }
        if (edit == kDeleteKey)
            Key(VK_DELETE);
        else
            Send(WM_CLEAR);
        EXPECT_EQ(Text(), edit == kSelectionOverIt ? "" : "b");
        // Removing the picture alone leaves b and its end place, 0:2. Removing columns 0 to 2
        // empties the line, which still keeps one run of length 1.
        EXPECT_EQ(Runs(Walk().front()), edit == kSelectionOverIt ? "0:1" : "0:2");
    }
}

TEST_F(PictureDeleteTest, ARemovedPictureWithoutUndoIsNotRecorded) {
    es()->wOptionFlags &= static_cast<uint16_t>(~OF_UNDO);
    PutCaret(Walk().front(), 1, 0);
    // With OF_UNDO off the deletion still succeeds. SetUp left the undo list empty, so the 0 from
    // VXM_CANUNDO shows that this call added nothing.
    EXPECT_EQ(DeleteObjectAtCaret(engine_, doc(), es(), heap(), sel(), nullptr, 1, 0), 1);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
}

} // namespace
} // namespace kw::rtc::test
