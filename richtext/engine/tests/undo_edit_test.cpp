// Undo of real edits: typing, overwrite typing, breaks, Delete, Backspace and selection deletes put the
// document back exactly, and a long random run of them undoes to the original byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/undo_list.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Each test records StoreDump() before its edits, sends keys through the window messages, undoes
// until VXM_CANUNDO answers 0, and expects an identical dump. The fixture turns undo on and
// wrapping off. Start() must come first, because it builds the text and then empties the undo
// list, so that only the test's own edits count as steps.
class UndoEditTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the lines below would run on a half-built view.
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        ASSERT_TRUE(doc()->lpUndoList);
        // The depth is far above the 3000 edits of the random run, which has to undo back to its
        // first one.
        Send(VXM_SETUNDODEPTH, 30000);
    }
    void Start(const std::string& text) {
        for (char c : text) {
            if (c == '\n')
                Key(VK_RETURN);
            else
                Type(std::string(1, c));
        }
        Send(VXM_CLEARUNDO);
        ASSERT_EQ(Send(VXM_CANUNDO), 0);
        es()->dwCaretLine = 0;
        PutCaret(Walk().front(), 0, 0);
    }
    void Overwrite(bool on) {
        if (on)
            es()->wViewFlags &= ~VF_INSERT;
        else
            es()->wViewFlags |= VF_INSERT;
    }
    // Asks for the kind at index 0, 1, 2 and so on until the answer is negative as a signed 16-bit
    // number. Kind 0 is a valid step: with two steps, indexes 0 and 1 answer and index 2 ends the
    // count at 2.
    int Steps() {
        int n = 0;
        while (static_cast<int16_t>(Send(VXM_GETUNDOKIND, static_cast<WPARAM>(n))) >= 0) ++n;
        return n;
    }
};

TEST_F(UndoEditTest, ThreeTypedLettersAreOneStep) {
    Start("one\ntwo");
    const std::string before = StoreDump();
    Key(VK_END);
    Type("abc");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Send(VXM_GETUNDOKIND, 0), 0);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), before);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
}

TEST_F(UndoEditTest, AltBackspaceUndoesOneStepAndBeepsWithNothingLeft) {
    Start("one");
    const std::string before = StoreDump();
    Key(VK_END);
    Type("ab");
    Key(VK_RETURN);
    // Bit 29 of lParam says that Alt is down. The first press takes back the Enter, the second the
    // merged run "ab".
    Send(WM_SYSKEYDOWN, VK_BACK, 0x20000000);
    Send(WM_SYSKEYDOWN, VK_BACK, 0x20000000);
    EXPECT_EQ(StoreDump(), before);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
    Send(WM_SYSKEYDOWN, VK_BACK, 0x20000000);
    EXPECT_EQ(StoreDump(), before);
}

TEST_F(UndoEditTest, AnEnterThatSplitsNothingRecordsNoStep) {
    Start("one\ntwo");
    Key(VK_RIGHT);
    Overwrite(true);
    const std::string before = StoreDump();
    Key(VK_RETURN);
    EXPECT_EQ(Caret(), "1:0") << "overwrite mode only moves to the next line";
    EXPECT_EQ(StoreDump(), before);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
    // On the last line the same key splits it, and that is a step.
    Key(VK_RETURN);
    // The caret stood at 1:0, yet the break lands behind "two", not in front of it.
    EXPECT_EQ(Text(), "one\ntwo\n") << "before the end mark";
    EXPECT_EQ(Steps(), 1);
    ASSERT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), before);
}

TEST_F(UndoEditTest, UndoPutsBackWhatEachEditChanged) {
    struct Case {
        const char* name;
        bool overwrite;
        // In "hello", 3 leaves two letters to overwrite, so "XYZW" runs past the end; 5 is the end
        // of the line, where Delete joins.
        int right; // caret steps right from the start of line 0
        int down;
        const char* typed;
        int deletes, backspaces;
    } cases[] = {
        {"overwrite inside", true, 1, 0, "XYZ", 0, 0},
        {"overwrite past the end", true, 3, 0, "XYZW", 0, 0},
        {"delete a byte", false, 1, 0, "", 1, 0},
        {"delete joins", false, 5, 0, "", 1, 0},
        {"backspace joins", false, 0, 1, "", 0, 1},
        {"backspace a byte", false, 2, 1, "", 0, 1},
        {"enter", false, 2, 0, "\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("hello\nworld");
        for (int i = 0; i < c.down; ++i) Key(VK_DOWN);
        for (int i = 0; i < c.right; ++i) Key(VK_RIGHT);
        const std::string before = StoreDump();
        Overwrite(c.overwrite);
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '\n')
                Key(VK_RETURN);
            else
                Type(std::string(1, *p));
        }
        for (int i = 0; i < c.deletes; ++i) Key(VK_DELETE);
        for (int i = 0; i < c.backspaces; ++i) Key(VK_BACK);
        ASSERT_NE(StoreDump(), before);
        Overwrite(!c.overwrite); // undo does not depend on the mode of the moment
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(StoreDump(), before);
        // Start() types into whatever is there, so each case needs a new, empty document. The
        // final SetUp is matched by the TearDown the framework runs.
        TearDown();
        SetUp();
    }
}

TEST_F(UndoEditTest, ARandomRunOfEditsUndoesToTheOriginal) {
    Start("The quick brown fox\njumps over\n\nthe lazy dog");
    const std::string before = StoreDump();
    // The fixed seed gives the same edits on every run, so a failure can be repeated.
    std::mt19937 rng(1403);
    const int kEdits = 3000;
    for (int i = 0; i < kEdits; ++i) {
        const int op = static_cast<int>(rng() % 100);
        if (op < 40) {
            Overwrite(rng() % 4 == 0);
            Type(std::string(1, static_cast<char>("abcdefgh xyz"[rng() % 12])));
            // Back to insert mode, or a later Enter could just move the caret instead of
            // splitting.
            Overwrite(false);
        } else if (op < 48) {
            Key(VK_RETURN);
        } else if (op < 60) {
            Key(VK_DELETE);
        } else if (op < 72) {
            Key(VK_BACK);
        } else if (op < 80) {
            // A selection, on one line or over several, deleted.
            const int extend = rng() % 3 == 0 ? VK_DOWN : VK_RIGHT;
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) Key(extend, true);
            Key(VK_DELETE);
        } else {
            static const int moves[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END};
            Key(moves[rng() % 6]);
        }
    }
    ASSERT_NE(StoreDump(), before);
    int undone = 0;
    while (Send(VXM_CANUNDO)) {
        ASSERT_EQ(Send(VXM_UNDO), 1) << "step " << undone;
        ++undone;
    }
    // Far fewer steps than edits are expected, since typed letters merge and moves record nothing.
    EXPECT_GT(undone, 100);
    EXPECT_EQ(StoreDump(), before);
}

} // namespace
} // namespace kw::rtc::test
