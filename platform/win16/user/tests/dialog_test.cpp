/*
 * Checks modal and modeless dialogs: owner handling, results, keys, button states, edit limits and
 * dialog units. A test registers a hook with onDialog and then calls Run, which blocks in
 * DialogBoxParam while the hook works the dialog as a user would, and returns the dialog's result.
 * FindProc takes its instructions from a Seen record, stores the commands it receives there, and
 * ends the dialog when a push button is clicked. Hooks and settings must therefore be in place
 * before Run, and checks on the open dialog belong inside the hook.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "testkit/dialog_hooks.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "testkit/testparent.h"
#include "win16/kernel/modules.h"
#include "win16/win16.h"

namespace kw::test {
namespace {
using namespace win16;

constexpr WORD kEdit = 10, kMore = 3, kCheck = 11;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

// The edit is the first tab stop and gets the initial focus. The check box has no WS_TABSTOP, so
// "More" is the last stop. No button is a default one here; tests choose it through defId.
const ext::DialogItemTemplate kItems[] = {
    {"Static", "&Name:", 0xFFFF, 4, 8, 30, 8, WS_VISIBLE | SS_LEFT},
    {"Edit", "", kEdit, 36, 6, 100, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
    {"Button", "OK", IDOK, 8, 30, 40, 14, kTab | BS_PUSHBUTTON},
    {"Button", "Cancel", IDCANCEL, 56, 30, 40, 14, kTab | BS_PUSHBUTTON},
    {"Button", "More", kMore, 104, 30, 40, 14, kTab | BS_PUSHBUTTON},
    {"Button", "Whole words", kCheck, 8, 50, 80, 12, WS_VISIBLE | BS_AUTOCHECKBOX},
};
const ext::DialogTemplate kFind = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                                   20,
                                   20,
                                   160,
                                   70,
                                   "Find",
                                   {},
                                   kItems,
                                   sizeof kItems / sizeof kItems[0]};
// DS_SETFONT makes the font in this template count. Without WS_VISIBLE the dialog stays hidden
// after it is created.
const ext::DialogTemplate kFindInFont = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 20, 20, 160, 70, "Find", {8, "MS Sans Serif"}, kItems,
    sizeof kItems / sizeof kItems[0]};
// One dialog is found by number and the other by name; a test asks for the name in lower case.
const ext::ResourceRecord kResources[] = {{RT_DIALOG, MAKEINTRESOURCE(100), nullptr, 0, &kFind},
                                          {RT_DIALOG, "FINDFONT", nullptr, 0, &kFindInFont}};
const KwModuleDescriptor kModule = {kKwModuleAbi, "DLGTEST", nullptr, 0,       nullptr, 0,
                                    kResources,   2,         nullptr, nullptr, 0};

// What the dialog procedure saw; WM_INITDIALOG can set a default button and disable one.
struct Seen {
    WORD defId = 0;
    // Zero in this field or its neighbours means "do nothing", so a fresh record gives a plain
    // dialog.
    WORD disable = 0;
    int endAtInit = 0; // EndDialog with this inside WM_INITDIALOG
    LPARAM initParam = 0;
    std::vector<Recorded> commands;
};
Seen* seen = nullptr;

// Relies on seen being set, as it is used without a check.
BOOL FindProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        seen->initParam = lParam;
        if (seen->defId) SendMessage(hDlg, DM_SETDEFID, seen->defId, 0);
        if (seen->disable) EnableWindow(GetDlgItem(hDlg, seen->disable), FALSE);
        if (seen->endAtInit) EndDialog(hDlg, seen->endAtInit);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    seen->commands.push_back(Recorded{hDlg, msg, wParam, lParam});
    // Ends the dialog with the id of the clicked control. BN_CLICKED is 0, so commands from Enter
    // or Esc with a zero lParam count as well. The edit and the check box are excluded, because
    // using them must leave the dialog open.
    if (wParam != kEdit && wParam != kCheck && HIWORD(lParam) == BN_CLICKED) EndDialog(hDlg, wParam);
    return TRUE;
}

class DialogTest : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        module = ext::NewAppInstance("DLGTEST", &kModule);
        seen = &state;
    }
    // By now the dialogs have to be gone, since the module holds their templates and FindProc
    // needs seen.
    void TearDown() override {
        FreeLibrary(module);
        seen = nullptr;
        Desktop::TearDown();
    }
    // Returns after the dialog has ended, with the value given to EndDialog or with -1 if the
    // dialog was destroyed without it.
    int Run(LPARAM param = 0) {
        return DialogBoxParam(module, MAKEINTRESOURCE(100), parent, FindProc, param);
    }
    // Returns copies, so a result is a snapshot and does not grow with later commands.
    std::vector<Recorded> Notifications(WORD id, WORD code) const {
        std::vector<Recorded> out;
        for (const Recorded& r : state.commands)
            if (r.id() == id && r.code() == code) out.push_back(r);
        return out;
    }

    HINSTANCE module = 0;
    Seen state;
    TestParent parent;
};

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndActiveAgainAfter) {
    HWND dlg = 0;
    onDialog(100, [&](Dialog& d) {
        dlg = d.hwnd();
        EXPECT_EQ(d.caption(), "Find");
        EXPECT_FALSE(IsWindowEnabled(parent));
        EXPECT_EQ(GetActiveWindow(), dlg);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit)) << "focus goes to the first tab stop";
        EXPECT_EQ(GetWindow(dlg, GW_OWNER), parent.hwnd());
        d.pressOk();
    });
    // The hook above runs inside this call. The parameter comes back as the lParam of
    // WM_INITDIALOG.
    EXPECT_EQ(Run(0x1234), IDOK);
    EXPECT_EQ(state.initParam, 0x1234);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(GetActiveWindow(), parent.hwnd());
}

TEST_F(DialogTest, EndDialogInInitDialogEndsTheLoopBeforeItShows) {
    state.endAtInit = 42; // no hook: a dialog that came up would fail the test
    EXPECT_EQ(Run(), 42);
    EXPECT_EQ(parent.count(WM_ENABLE), 0) << "the owner was never disabled";
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, ADialogGoneWithItsOwnerEndsTheLoopWithMinusOne) {
    HWND dlg = 0;
    onDialog(100, [&](Dialog& d) {
        dlg = d.hwnd();
        // Destroying the owner also destroys the dialog it owns, so EndDialog is never called and
        // the modal loop has to notice that its window is gone.
        DestroyWindow(parent);
    });
    EXPECT_EQ(Run(), -1);
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(DialogTest, ANestedDialogDisablesOnlyItsOwnDialogAndGivesItBack) {
    // Both dialogs use template 100 and so run the same hook; depth tells the outer call from the
    // inner one.
    int depth = 0;
    onDialog(100, [&](Dialog& d) {
        if (++depth == 1) {
            HWND outer = d.hwnd();
            // A second modal loop inside the hook of the first. It returns when the inner hook
            // presses "More".
            EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(100), outer, FindProc, 0), kMore);
            EXPECT_TRUE(IsWindowEnabled(outer));
            EXPECT_FALSE(IsWindowEnabled(parent)) << "the outer dialog still holds its owner";
            EXPECT_EQ(GetActiveWindow(), outer);
            d.pressOk();
            return;
        }
        // This dialog's owner is the outer dialog, disabled in its turn.
        EXPECT_FALSE(IsWindowEnabled(GetWindow(d.hwnd(), GW_OWNER)));
        d.press(kMore);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(depth, 2);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, EnterAndEscapeGiveTheDefaultsAndTabMovesBetweenStops) {
    struct Case {
        const char* name;
        WORD defId;
        std::vector<std::pair<int, bool>> keys; // virtual key, with Shift
        int result;
    };
    // Tab visits edit, OK, Cancel and More. Two Tabs thus focus Cancel, and Enter presses it
    // although "More" is the default. Shift+Tab from the edit goes backwards to "More".
    const Case cases[] = {
        {"Enter without a default button", 0, {{VK_RETURN, false}}, IDOK},
        {"Enter with a default button", kMore, {{VK_RETURN, false}}, kMore},
        {"Esc", kMore, {{VK_ESCAPE, false}}, IDCANCEL},
        {"Enter on a focused push button",
         kMore,
         {{VK_TAB, false}, {VK_TAB, false}, {VK_RETURN, false}},
         IDCANCEL},
        {"Shift+Tab wraps to the last stop", 0, {{VK_TAB, true}, {VK_RETURN, false}}, kMore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the default button and the commands of the previous case, since all the cases
        // share one fixture.
        state = Seen{};
        state.defId = c.defId;
        onDialog(100, [&](Dialog& d) {
            for (auto [vk, shift] : c.keys) d.key(vk, shift);
        });
        EXPECT_EQ(Run(), c.result);
        EXPECT_TRUE(Notifications(kEdit, EN_CHANGE).empty()) << "the keys' characters never reach the edit";
    }
}

TEST_F(DialogTest, ADisabledButtonTakesNoClickAndNoEnter) {
    // The template has no default button, so Enter goes to OK. As OK is disabled, it beeps and the
    // dialog stays open.
    state.disable = IDOK;
    onDialog(100, [&](Dialog& d) {
        int beeps0 = beeps();
        d.key(VK_RETURN);
        EXPECT_TRUE(d.isOpen());
        EXPECT_EQ(beeps(), beeps0 + 1);
        HWND cancel = GetDlgItem(d.hwnd(), IDCANCEL);
        EnableWindow(cancel, FALSE);
        // WM_CLOSE acts as a click on Cancel, so disabling that button blocks closing too and
        // gives the second beep.
        SendMessage(d.hwnd(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(d.isOpen()) << "closing goes through the Cancel button";
        EXPECT_EQ(beeps(), beeps0 + 2);
        EnableWindow(cancel, TRUE);
        // Neither a mouse press nor a BM_CLICK may get through to a disabled button.
        d.press(IDOK);
        SendDlgItemMessage(d.hwnd(), IDOK, BM_CLICK, 0, 0);
        EXPECT_TRUE(d.isOpen());
        EXPECT_TRUE(Notifications(IDOK, BN_CLICKED).empty());
        d.check(kCheck, true);
        EXPECT_TRUE(d.isChecked(kCheck));
        HWND ok = GetDlgItem(d.hwnd(), IDOK);
        EnableWindow(ok, TRUE);
        // A press cut off by disabling the button is not finished by a later release.
        RECT rc;
        GetClientRect(ok, &rc);
        // Input is pumped by hand here, so that the disabling falls between the press and the
        // release.
        Input in(false);
        in.moveTo(ok, rc.right / 2, rc.bottom / 2);
        in.press();
        d.pump();
        EnableWindow(ok, FALSE);
        EnableWindow(ok, TRUE);
        in.release();
        d.pump();
        EXPECT_TRUE(Notifications(IDOK, BN_CLICKED).empty());
        d.pressOk();
    });
    EXPECT_EQ(Run(), IDOK);
    // The one click is the final pressOk; the earlier attempts left none.
    ASSERT_EQ(Notifications(IDOK, BN_CLICKED).size(), 1u);
    EXPECT_EQ(Notifications(kCheck, BN_CLICKED).size(), 1u);
}

TEST_F(DialogTest, TypingChangesTheEditAndTellsTheDialog) {
    onDialog(100, [&](Dialog& d) {
        HWND edit = GetDlgItem(d.hwnd(), kEdit);
        d.setText(kEdit, "abc");
        EXPECT_EQ(d.text(kEdit), "abc");
        auto changes = Notifications(kEdit, EN_CHANGE);
        ASSERT_EQ(changes.size(), 3u) << "one EN_CHANGE per character";
        EXPECT_EQ(changes[0].control(), edit);
        // The caret stands behind the third character, which reads back as an empty selection from
        // 3 to 3.
        EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(3, 3));

        d.key(VK_BACK);
        EXPECT_EQ(d.text(kEdit), "ab");
        // Selects the "b" of "ab", so the replacement gives "a" + "XYZ".
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 2));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));
        EXPECT_EQ(d.text(kEdit), "aXYZ");

        // Typing over the selection, up to the limit.
        SendMessage(edit, EM_LIMITTEXT, 5, 0);
        // Replaces "aXYZ" with six typed characters; the first five fit the limit and the sixth
        // causes the single EN_MAXTEXT.
        d.setText(kEdit, "123456");
        EXPECT_EQ(d.text(kEdit), "12345");
        EXPECT_EQ(Notifications(kEdit, EN_MAXTEXT).size(), 1u);
        d.setText(kEdit, "");
        EXPECT_EQ(d.text(kEdit), "");

        size_t before = state.commands.size();
        // The press moves the focus away from the edit first, so EN_KILLFOCUS is recorded before
        // the click ends the dialog.
        d.press(kMore);
        EXPECT_EQ(Notifications(kEdit, EN_KILLFOCUS).size(), 1u);
        EXPECT_GT(state.commands.size(), before);
    });
    EXPECT_EQ(Run(), kMore);
    EXPECT_EQ(Notifications(kEdit, EN_SETFOCUS).size(), 1u);
}

TEST_F(DialogTest, EditTextAndSelectionStayInsideTheirBounds) {
    onDialog(100, [&](Dialog& d) {
        HWND edit = GetDlgItem(d.hwnd(), kEdit);
        SetWindowText(edit, "hello");
        // Every buffer ends with its NUL inside it, and nothing past it is touched.
        for (int size : {1, 2, 5, 6, 40}) {
            SCOPED_TRACE(size);
            char buffer[48];
            // The filler shows any byte written too far. The largest size, 40, still leaves
            // buffer[size] inside the 48 bytes.
            std::memset(buffer, '#', sizeof buffer);
            int n = GetWindowText(edit, buffer, size);
            // One byte goes to the NUL: size 5 yields "hell", while 6 and 40 both yield all five
            // characters.
            EXPECT_EQ(n, std::min(size - 1, 5));
            EXPECT_EQ(std::string(buffer), std::string("hello").substr(0, n));
            EXPECT_EQ(buffer[size], '#');
        }
        // Swapped ends are put in order and ends past the text are cut to its length of 5, so
        // 900..901 becomes an empty selection at 5.
        struct Sel {
            WORD from, to;
            LRESULT expected;
        } sels[] = {
            {1, 3, MAKELONG(1, 3)},   {3, 1, MAKELONG(1, 3)},      {2, 900, MAKELONG(2, 5)},
            {900, 0, MAKELONG(0, 5)}, {0, 0xFFFF, MAKELONG(0, 5)}, {900, 901, MAKELONG(5, 5)},
        };
        for (const Sel& c : sels) {
            SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
            SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(c.from, c.to));
            EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), c.expected);
        }
        // Given backwards, this still selects "el", so "hello" becomes "h-lo".
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(3, 1));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("-"));
        EXPECT_EQ(d.text(kEdit), "h-lo");
        // A limit below the text keeps it and refuses more.
        SendMessage(edit, EM_LIMITTEXT, 2, 0);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(4, 4));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
        EXPECT_EQ(d.text(kEdit), "h-lo");
        // Three of the four characters are selected, which leaves "o". With a limit of 2 there is
        // room for one more, so just the "a" of "abc" goes in.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 3));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("abc"));
        EXPECT_EQ(d.text(kEdit), "ao") << "the replacement is cut to the room left";
        d.pressCancel();
    });
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(DialogTest, ADialogWithoutAHookFailsTheTestNamingItAndIsCancelled) {
    for (bool otherHook : {false, true}) {
        SCOPED_TRACE(otherHook ? "a hook for another dialog" : "no hook");
        // A hook registered for another caption must not answer for this dialog.
        if (otherHook) onDialog("Replace", [](Dialog& d) { d.pressOk(); });
        EXPECT_EQ(Run(), IDCANCEL);
        // Taking the reports also clears them, so each pass can expect exactly one and none is
        // left over to fail the fixture.
        auto reports = ext::TakeMisuseReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("dialog 100 \"Find\""), std::string::npos) << reports[0];
    }
    onDialog(100, [](Dialog&) {}); // returns with the dialog still open
    EXPECT_EQ(Run(), IDCANCEL);
    auto reports = ext::TakeMisuseReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("still open"), std::string::npos) << reports[0];
}

TEST_F(DialogTest, DialogUnitsFollowTheTemplateFontOrTheSystemFont) {
    // The system font's units for a template without a font, inside a modal dialog.
    onDialog(100, [&](Dialog& d) {
        RECT client, edit;
        GetClientRect(d.hwnd(), &client);
        EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
        // Horizontal units are quarters of the base width and vertical ones eighths of the base
        // height: 160 * 8 / 4 = 320 and 70 * 16 / 8 = 140 pixels.
        EXPECT_EQ(client.right, 160 * 8 / 4);
        EXPECT_EQ(client.bottom, 70 * 16 / 8);
        GetWindowRect(GetDlgItem(d.hwnd(), kEdit), &edit);
        // GetWindowRect gives screen coordinates, so the client area's origin is subtracted: 36
        // units across make 72 pixels, and the bottom edge at 6 + 12 units makes 36.
        POINT origin{0, 0};
        ClientToScreen(d.hwnd(), &origin);
        EXPECT_EQ(edit.left - origin.x, 36 * 8 / 4);
        EXPECT_EQ(edit.bottom - origin.y, (6 + 12) * 16 / 8);
        EXPECT_EQ(SendMessage(d.hwnd(), WM_GETFONT, 0, 0), 0);
        d.pressCancel();
    });
    EXPECT_EQ(Run(), IDCANCEL);

    // A modeless dialog in its own font: the controls draw with it, and it goes with the dialog.
    HWND dlg = CreateDialogParam(module, "findfont", parent, FindProc, 7);
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(state.initParam, 7);
    auto font = static_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(font, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDOK, WM_GETFONT, 0, 0), font);
    HDC dc = GetDC(0);
    // The font is measured in a screen DC. The old font is selected back before the DC is
    // released, so the dialog's font is no longer in use there.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    ASSERT_NE(static_cast<DWORD>(MAKELONG(tm.tmAveCharWidth, tm.tmHeight)), GetDialogBaseUnits())
        << "the template font must differ from the system font to tell them apart";
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 160 * tm.tmAveCharWidth / 4);
    EXPECT_EQ(client.bottom, 70 * tm.tmHeight / 8);
    // A rectangle of 4 by 8 units is exactly one average character, so mapping it gives the font's
    // own width and height.
    RECT units{0, 0, 4, 8};
    MapDialogRect(dlg, &units);
    EXPECT_EQ(units.right, tm.tmAveCharWidth);
    EXPECT_EQ(units.bottom, tm.tmHeight);
    EXPECT_TRUE(IsWindowEnabled(parent)) << "a modeless dialog leaves its owner alone";
    DestroyWindow(dlg); // the fixture fails the test if the font outlives it
}

TEST_F(DialogTest, DlgItemIntReadsOnlyWholeNumbersInRange) {
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        int value;
    };
    // Outer spaces are allowed, but trailing letters and an empty text are not. The range is 16
    // bits: 70000 exceeds 65535, and 40000 exceeds the signed maximum of 32767. A minus sign needs
    // the signed mode.
    const Case cases[] = {
        {"12", FALSE, TRUE, 12},       {" -5 ", TRUE, TRUE, -5},   {"-5", FALSE, FALSE, 0},
        {"65535", FALSE, TRUE, 65535}, {"70000", FALSE, FALSE, 0}, {"40000", TRUE, FALSE, 0},
        {"1x", FALSE, FALSE, 0},       {"", FALSE, FALSE, 0},
    };
    onDialog(100, [&](Dialog& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            SetDlgItemText(d.hwnd(), kEdit, c.text);
            // Starts as neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the
            // check.
            BOOL ok = 2;
            UINT v = GetDlgItemInt(d.hwnd(), kEdit, &ok, c.isSigned);
            EXPECT_EQ(ok, c.translated);
            // A negative result comes back in an unsigned type; the cast to int16_t restores its
            // sign, so -5 compares as -5.
            EXPECT_EQ(c.isSigned ? static_cast<int16_t>(v) : static_cast<int>(v), c.value);
        }
        SetDlgItemInt(d.hwnd(), kEdit, static_cast<UINT>(-7), TRUE);
        EXPECT_EQ(d.text(kEdit), "-7");
        d.pressCancel();
    });
    EXPECT_EQ(Run(), IDCANCEL);
}

} // namespace
} // namespace kw::test
