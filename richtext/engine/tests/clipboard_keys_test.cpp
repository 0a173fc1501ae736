// The clipboard keys: Shift+Insert pastes, Ctrl+Insert copies, Delete and Backspace on a selection
// cut or only remove it as OF_SHIFTDELETECUTS says, and a typed character replacing a selection
// cuts it under that option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "richtext/store/notify.h"
#include "testkit/input.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The clipboard starts out holding "clip". A cut replaces that text and a plain removal leaves it,
// so reading it afterwards tells the two apart even where the document ends up the same.
class ClipboardKeysTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (HasFatalFailure()) return;
        AppendLine("abcde", {{RK_TEXT, 5}}, 10, LF_VISIBLE | LF_HARDEND);
        AppendLine("line2", {{RK_TEXT, 5}}, 10, LF_VISIBLE | LF_HARDEND);
        // The lines are put in as records, not typed, so they are measured before a caret or a key
        // uses them.
        Measure();
        SetFocus(engine_);
        PutText("clip");
    }
    void TearDown() override {
        input_.hold(VK_SHIFT, false);
        input_.hold(VK_CONTROL, false);
        ViewTest::TearDown();
    }
    void Select(uint16_t columnA, uint16_t columnB) {
        sel()->dwLineA = sel()->dwLineB = 0;
        sel()->wColumnA = columnA;
        sel()->wColumnB = columnB;
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[0], columnB, 0);
    }
    // Both modifiers are set in each call, so false really means released. They are let go again
    // after the key so that they do not affect later messages.
    void Key(int vk, bool shift, bool ctrl) {
        input_.hold(VK_SHIFT, shift);
        input_.hold(VK_CONTROL, ctrl);
        Send(WM_KEYDOWN, static_cast<WPARAM>(vk));
        Send(WM_KEYUP, static_cast<WPARAM>(vk));
        input_.hold(VK_SHIFT, false);
        input_.hold(VK_CONTROL, false);
    }
    static void PutText(const char* s) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // One byte more than the length, because CF_TEXT ends with a zero byte. After
        // SetClipboardData the block belongs to the clipboard, so it is not freed here.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
        std::memcpy(GlobalLock(h), s, std::strlen(s) + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
    // The text is copied while the clipboard is open, since the block stays the clipboard's and is
    // only unlocked. An empty string means that there was no text or that the clipboard could not
    // be opened.
    static std::string Clip() {
        std::string out;
        if (!OpenClipboard(0)) return out;
        HGLOBAL h = GetClipboardData(CF_TEXT);
        if (const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
            out = p;
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    }
    // The line's text has its length in the record, so it is not read as a zero-terminated string.
    // A line without a text block gives an empty string. The tests compare just the leading
    // characters.
    std::string First() {
        const LineRecord line = Line(Walk()[0]);
        std::string out;
        if (line.mhText) {
            const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
            out.assign(t, line.UsedLen);
            UnlockBlock(heap(), line.mhText);
        }
        return out;
    }

    kw::test::Input input_{false};
};

// A cut happens when the Shift state and the option agree: neither, or both. Plain Delete puts
// "bcd" on the clipboard by default, and with the option Shift+Delete does. The document becomes
// "ae" in all eight cases.
TEST_F(ClipboardKeysTest, DeleteAndBackspaceCutOrRemoveASelectionByTheOption) {
    struct Case {
        int vk;
        bool shift;
        bool cuts; // OF_SHIFTDELETECUTS
        const char* clip;
    };
    const Case cases[] = {
        {VK_DELETE, false, false, "bcd"}, {VK_DELETE, true, false, "clip"}, {VK_BACK, false, false, "bcd"},
        {VK_BACK, true, false, "clip"},   {VK_DELETE, false, true, "clip"}, {VK_DELETE, true, true, "bcd"},
        {VK_BACK, false, true, "clip"},   {VK_BACK, true, true, "bcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vk) + (c.shift ? " shift" : "") + (c.cuts ? " cuts" : ""));
        // Rebuilding restores the text, the option flags and the "clip" on the clipboard, which
        // the previous case may have changed.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        if (c.cuts) es()->wOptionFlags |= OF_SHIFTDELETECUTS;
        Select(1, 4);
        Key(c.vk, c.shift, false);
        EXPECT_EQ(First().substr(0, 2), "ae");
        EXPECT_EQ(Clip(), c.clip);
    }
}

// The caret stands before "b". The two modified keys must leave it there, and the plain Delete at
// the end shows that the caret was in a place where deleting works.
TEST_F(ClipboardKeysTest, ShiftOrCtrlDeleteWithoutASelectionRemovesNothing) {
    PutCaret(Walk()[0], 1, 0);
    Key(VK_DELETE, true, false);
    Key(VK_DELETE, false, true);
    EXPECT_EQ(First().substr(0, 5), "abcde");
    Key(VK_DELETE, false, false);
    EXPECT_EQ(First().substr(0, 4), "acde");
}

TEST_F(ClipboardKeysTest, TypingOverASelectionCutsItOnlyUnderTheOption) {
    for (bool cuts : {false, true}) {
        SCOPED_TRACE(cuts);
        if (cuts) {
            TearDown();
            SetUp();
            es()->wOptionFlags |= OF_SHIFTDELETECUTS;
        }
        // Without this flag a typed character would not replace the selection. It is set after the
        // rebuild, which would otherwise undo it.
        es()->wPaneFlags |= PF_TYPEREPLACES;
        Select(1, 4);
        Send(WM_CHAR, 'x');
        EXPECT_EQ(First().substr(0, 3), "axe");
        EXPECT_EQ(Clip(), cuts ? "bcd" : "clip");
    }
}

// "clip" goes in at column 2 of "abcde", giving "abclipcde". The copy then takes columns 0 to 2 of
// that, so "abc" replaces "clip" on the clipboard.
TEST_F(ClipboardKeysTest, ShiftInsertPastesAndCtrlInsertCopies) {
    PutCaret(Walk()[0], 2, 0);
    Key(VK_INSERT, true, false);
    EXPECT_EQ(First().substr(0, 9), "abclipcde");

    Select(0, 3);
    Key(VK_INSERT, false, true);
    EXPECT_EQ(Clip(), "abc");
    EXPECT_EQ(First().substr(0, 9), "abclipcde") << "a copy changes nothing";
}

TEST_F(ClipboardKeysTest, InsertKeysThatCannotActReportOrDoNothing) {
    parent().clear();
    Key(VK_INSERT, false, true);
    EXPECT_EQ(parent().notifications(VXN_NOSELECTION).size(), 1u) << "Ctrl+Insert without a selection";
    EXPECT_EQ(Clip(), "clip");

    // In a display-only view both forms of Insert are silent: Shift+Insert does not paste and the
    // plain key sends no VXN_INSERTKEY.
    es()->wOptionFlags |= OF_DISPLAYONLY;
    parent().clear();
    Key(VK_INSERT, true, false);
    Key(VK_INSERT, false, false);
    EXPECT_EQ(First().substr(0, 5), "abcde") << "nothing is pasted into a display-only view";
    EXPECT_TRUE(parent().notifications(VXN_INSERTKEY).empty());
}

} // namespace
} // namespace kw::rtc::test
