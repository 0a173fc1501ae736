/*
 * Checks the helpers that other tests build on: the recording parent window, typed text, the
 * message box and beep hooks, and the fixed system values. A child's notifications travel as
 * WM_COMMAND to a TestParent, which records each and answers it from a preset value or a callback.
 */
#include "recorder.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "testkit/pump.h"
#include "testkit/testparent.h"

namespace kw::test {
namespace {
using namespace win16;

using TestKitTest = RecordingTest;

// Packs a notification as a 16-bit control does, with the id in wParam, the child's handle in the
// low word of lParam and the code in the high word. It is sent, not posted, so the result is the
// parent's answer.
LRESULT Notify(HWND child, WORD code) {
    return SendMessage(GetParent(child), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(child)),
                       MAKELPARAM(child, code));
}

TEST_F(TestKitTest, TestParentRecordsAndAnswersNotifications) {
    TestParent parent;
    HWND engine = Child("engine", parent, 3232, 0, 0, 200, 100);
    // The three codes take different paths: 64 has a preset answer, 52 goes to a callback, and 5
    // has neither and gets 0. All three are recorded.
    parent.answer(64, 1);
    int seen = 0;
    parent.onNotify(52, [&](const Recorded& r) {
        ++seen;
        EXPECT_EQ(r.control(), engine);
        return LRESULT{0};
    });
    // Forgets what creating the child may have recorded but keeps the answers set above, as the
    // reply to code 64 shows.
    parent.clear();
    EXPECT_EQ(Notify(engine, 64), 1);
    EXPECT_EQ(Notify(engine, 52), 0);
    EXPECT_EQ(Notify(engine, 5), 0);
    EXPECT_EQ(seen, 1);
    auto all = parent.notifications();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id(), 3232);
    EXPECT_EQ(all[2].code(), 5);
    EXPECT_EQ(parent.notifications(64).size(), 1u);
    parent.answerMessage(WM_USER, 9);
    EXPECT_EQ(SendMessage(parent, WM_USER, 0, 0), 9);
}

// As engine tests hold it: a fixture member, built before the layer resets.
class ParentFixture : public RecordingTest {
protected:
    TestParent parent;
};

TEST_F(ParentFixture, TestParentIsActiveAndChildrenGetTypedText) {
    HWND p = parent.hwnd();
    ASSERT_TRUE(IsWindow(p));
    EXPECT_EQ(GetActiveWindow(), p);
    HWND field = Child("field", parent, 1);
    SetFocus(field);
    log.clear();
    Input input;
    input.type("Hi!");
    std::string chars;
    // Only the field's own characters are collected; together with the zero count for the parent,
    // this shows that the focus decides who gets the text.
    for (const Event& e : log)
        if (e.hwnd == field && e.msg == WM_CHAR) chars += static_cast<char>(e.wParam);
    EXPECT_EQ(chars, "Hi!");
    EXPECT_EQ(parent.count(WM_CHAR), 0);
}

TEST_F(TestKitTest, MessageBoxAndBeepAreCountedAndAnswered) {
    EXPECT_EQ(MessageBox(0, "Save?", "Doc", MB_YESNOCANCEL), IDYES); // no hook: the default button
    // The default is the third button of Yes, No, Cancel.
    EXPECT_EQ(MessageBox(0, "Save?", "Doc", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "Disk?", "Doc", MB_ABORTRETRYIGNORE), IDABORT);
    std::string text;
    // Once set, the hook's return value replaces the default button as the answer.
    onMessageBox([&](const MessageBoxCall& c) {
        text = c.caption + ": " + c.text;
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBox(0, "Save?", "Doc", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(text, "Doc: Save?");
    // Three boxes without a hook and one with it are all counted.
    EXPECT_EQ(messageBoxes(), 4);
    MessageBeep(0);
    EXPECT_EQ(beeps(), 1);
}

TEST_F(TestKitTest, SystemMetricsAndColoursComeFromFixedTables) {
    struct Case {
        int index, value;
    };
    // Client sizes expected by other tests rest on these values; a bar of 17 pixels turns a width
    // of 117 into 100, for example.
    for (Case c : {Case{SM_CXVSCROLL, 17}, Case{SM_CYHSCROLL, 17}, Case{SM_CYCAPTION, 20},
                   Case{SM_CXBORDER, 1}, Case{SM_SWAPBUTTON, 0}, Case{SM_CXDOUBLECLK, 4}})
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

} // namespace
} // namespace kw::test
