/*
 * Drives the style dialog of the dialog editor interface through a scripted user and checks what
 * it writes into the style block. A test registers its script with onDialog before calling Run,
 * because Run comes back only when the dialog has ended. The script works the controls while the
 * dialog is open, and the test then reads the block and the returned handle. The two conversion
 * callbacks stand in for the dialog editor, and idTexts collects the texts they are asked to
 * convert, so SetUp empties it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/dialog_editor.h"
#include "testkit/dialog_hooks.h"
#include "testkit/hooks.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

// The dialog editor's side: its id conversions, and what they were asked.
std::vector<std::string> idTexts;
// The low word tells whether the text is accepted and the high word carries the id. The rejected
// answer has an id as well, so a dialog that ignored the low word would store 0x4321.
uint32_t StrToId(const char* text) {
    idTexts.push_back(text);
    if (std::strcmp(text, "IDC_NEW") == 0) return MAKELONG(1, 0x1234);
    if (std::strcmp(text, "77") == 0) return MAKELONG(1, 77);
    return MAKELONG(0, 0x4321); // rejected: only the low word counts
}
// Only 500 has a name, so "IDC_BODY" in the field shows that the dialog asked for the conversion.
uint16_t IdToStr(uint16_t id, char* buffer, uint16_t size) {
    std::string s = id == 500 ? "IDC_BODY" : std::to_string(id);
    std::strncpy(buffer, s.c_str(), size);
    return static_cast<uint16_t>(s.size());
}

// Owns one movable global block holding a CTLSTYLE for the length of a test. Edit and Read lock it
// just for the access, as the dialog works on the same handle.
class StyleDialog : public EngineDesk {
protected:
    void SetUp() override {
        EngineDesk::SetUp();
        idTexts.clear();
        style_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CTLSTYLE));
        Edit([](CTLSTYLE& s) {
            s.wId = 500;
            s.dwStyle = 0x52B00090;
            std::strcpy(s.szTitle, "Body");
            // Differs from the name the dialog sets, so that the change can be seen.
            std::strcpy(s.szClass, "Old");
        });
    }
    void TearDown() override {
        GlobalFree(style_);
        EngineDesk::TearDown();
    }
    template <class F> void Edit(F f) {
        f(*static_cast<CTLSTYLE*>(GlobalLock(style_)));
        GlobalUnlock(style_);
    }
    CTLSTYLE Read() {
        CTLSTYLE copy;
        // Copies the block while it is locked, since the pointer may not be used after the unlock.
        std::memcpy(&copy, GlobalLock(style_), sizeof copy);
        GlobalUnlock(style_);
        return copy;
    }
    // Gives back the style handle when the dialog ends with OK and 0 when it is cancelled.
    HGLOBAL Run(IdToStrProc idToStr = IdToStr) { return VELLUMIXSTYLE(parent(), style_, StrToId, idToStr); }
    // The dialog keeps the style handle as a window property under atom 1.
    static HANDLE StyleProp(const Dialog& d) { return GetProp(d.hwnd(), MAKEINTATOM(1)); }

    HGLOBAL style_ = 0;
};

TEST_F(StyleDialog, ShowsTheIdAndTitleAndKeepsOkDisabledWhileEitherIsEmpty) {
    onDialog(kStyleDialog, [&](Dialog& d) {
        EXPECT_EQ(d.text(IDC_STYLEID), "IDC_BODY");
        EXPECT_EQ(d.text(IDC_STYLETITLE), "Body");
        EXPECT_EQ(StyleProp(d), style_);
        EXPECT_TRUE(d.isEnabled(IDOK));
        struct Step {
            int id;
            const char* text;
            bool ok;
        } steps[] = {{IDC_STYLETITLE, "", false},
                     {IDC_STYLEID, "", false},
                     {IDC_STYLETITLE, "x", false},
                     {IDC_STYLEID, "77", true},
                     {IDC_STYLEID, "", false}};
        // The steps build on each other: after both fields are emptied, the title "x" alone is not
        // enough, and OK becomes enabled only when the id "77" joins it.
        for (const Step& s : steps) {
            d.setText(s.id, s.text);
            EXPECT_EQ(d.isEnabled(IDOK), s.ok) << s.id << " set to \"" << s.text << "\"";
        }
        d.key(VK_RETURN);
        EXPECT_TRUE(d.isOpen()) << "Enter does not pass a disabled OK";
        d.pressOk();
        EXPECT_TRUE(d.isOpen());
        d.pressCancel();
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(idTexts.empty()) << "OK was never pressed while enabled";
    EXPECT_STREQ(Read().szClass, "Vellumix") << "the class is set as the dialog opens";
}

TEST_F(StyleDialog, ARejectedIdKeepsTheDialogOpenAndAnAcceptedOneEndsItWithTheHandle) {
    onDialog(kStyleDialog, [&](Dialog& d) {
        d.setText(IDC_STYLEID, "bad id");
        d.pressOk();
        EXPECT_TRUE(d.isOpen());
        EXPECT_EQ(StyleProp(d), style_) << "the properties stay while the dialog is open";
        // Neither the rejected id nor a zero has reached the block.
        EXPECT_EQ(Read().wId, 500);
        d.setText(IDC_STYLEID, "IDC_NEW");
        d.setText(IDC_STYLETITLE, "New title");
        d.key(VK_RETURN); // OK is the default button
    });
    EXPECT_EQ(Run(), style_);
    // One conversion for each OK, in order, and none while the text is being typed.
    EXPECT_EQ(idTexts, (std::vector<std::string>{"bad id", "IDC_NEW"}));
    CTLSTYLE s = Read();
    // The high word of the accepted answer.
    EXPECT_EQ(s.wId, 0x1234);
    EXPECT_STREQ(s.szTitle, "New title");
    EXPECT_STREQ(s.szClass, "Vellumix");
    const uint32_t dwStyle = s.dwStyle; // packed: no reference to the field
    EXPECT_EQ(dwStyle, 0x52B00090u);
    // A property left on the dialog would fail the test as it is destroyed.
}

TEST_F(StyleDialog, ATitleLongerThanItsFieldIsCutToFitWithItsEnd) {
    const std::string longTitle(120, 'L');
    onDialog(kStyleDialog, [&](Dialog& d) {
        d.setText(IDC_STYLEID, "77");
        // The text is longer than szTitle, so the expected title is one byte shorter than the
        // field, which leaves room for the terminating zero.
        d.setText(IDC_STYLETITLE, longTitle);
        d.pressOk();
    });
    EXPECT_EQ(Run(), style_);
    const CTLSTYLE s = Read();
    EXPECT_EQ(std::string(s.szTitle), longTitle.substr(0, sizeof s.szTitle - 1));
    EXPECT_EQ(s.wId, 77);
}

// The changed title lives only in the control until OK, so both ways of cancelling must leave the
// block as it was.
TEST_F(StyleDialog, CancelGivesZeroAndLeavesTheIdAndTitle) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel button");
        onDialog(kStyleDialog, [&](Dialog& d) {
            d.setText(IDC_STYLETITLE, "Changed");
            if (byKey)
                d.key(VK_ESCAPE);
            else
                d.pressCancel();
        });
        EXPECT_EQ(Run(), 0);
        CTLSTYLE s = Read();
        EXPECT_EQ(s.wId, 500);
        EXPECT_STREQ(s.szTitle, "Body");
    }
}

TEST_F(StyleDialog, WithoutAStyleHandleTheDialogEndsAtOnce) {
    // No hook: the dialog must end before anybody would have to answer it.
    EXPECT_EQ(VELLUMIXSTYLE(parent(), 0, StrToId, IdToStr), 0);
    // A modal dialog disables its owner while it is up, so the early end must leave the owner
    // enabled.
    EXPECT_TRUE(IsWindowEnabled(parent()));
}

TEST_F(StyleDialog, WithoutAnIdToTextFunctionTheIdFieldIsDisabled) {
    // A title that fills its field without an end is shown whole, and read no further.
    Edit([](CTLSTYLE& s) { std::memset(s.szTitle, 'T', sizeof s.szTitle); });
    onDialog(kStyleDialog, [&](Dialog& d) {
        EXPECT_FALSE(d.isEnabled(IDC_STYLEID));
        // The array has no terminating zero here, so exactly as many characters as it holds may
        // appear.
        EXPECT_EQ(d.text(IDC_STYLETITLE), std::string(sizeof(CTLSTYLE::szTitle), 'T'));
        EXPECT_FALSE(d.isEnabled(IDOK)) << "the id field is empty";
        d.pressCancel();
    });
    EXPECT_EQ(Run(nullptr), 0);
}

} // namespace
} // namespace kw::rtc::test
