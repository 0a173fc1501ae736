/*
 * Drives the standard controls through messages and simulated input, and checks both their state
 * and what they tell their dialog. ControlsTest creates one modeless dialog from kForm; FormProc
 * stores the notifications, colour requests and owner-draw calls it gets in a Seen record that the
 * tests read back. Most behaviour is a table of named cases, each run by ControlCases on a fresh
 * dialog. The tests after the table use the fixture directly, and ComboTest builds combo boxes
 * without a dialog. Expected counts add up over a case unless it clears the record.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testkit/clipboard.h"
#include "testkit/desktop.h"
#include "testkit/dialog_hooks.h"
#include "testkit/input.h"
#include "testkit/testparent.h"
#include "win16/kernel/modules.h"
#include "win16/win16.h"

namespace kw::test {
namespace {
using namespace win16;

constexpr WORD kEdit = 10, kList = 11, kDraw = 12, kCombo = 13, kCheck = 14, kRadio1 = 15, kRadio2 = 16,
               kRadio3 = 17, kDirs = 18, kPath = 19, kDropList = 20;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

// The order of the items is the Tab order, and a test relies on the list following the edit.
// WS_GROUP on the first radio button opens their group, and the next WS_GROUP, on the directory
// list, closes it. Positions and sizes are in dialog units, not pixels.
const ext::DialogItemTemplate kItems[] = {
    {"Edit", "", kEdit, 4, 4, 100, 12, kTab | WS_BORDER | ES_AUTOHSCROLL},
    {"ListBox", "", kList, 4, 20, 60, 40, kTab | LBS_SORT | LBS_NOTIFY | WS_VSCROLL},
    {"ListBox", "", kDraw, 70, 20, 60, 40, kTab | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY},
    {"ComboBox", "", kCombo, 4, 64, 60, 60, kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
    {"ComboBox", "", kDropList, 70, 64, 60, 60, kTab | CBS_DROPDOWNLIST},
    {"Button", "Check", kCheck, 4, 80, 50, 10, kTab | BS_AUTOCHECKBOX},
    {"Button", "One", kRadio1, 4, 92, 50, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON},
    {"Button", "Two", kRadio2, 4, 104, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"Button", "Three", kRadio3, 4, 116, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"ListBox", "", kDirs, 140, 4, 60, 100, kTab | LBS_NOTIFY | WS_GROUP},
    {"Static", "", kPath, 140, 110, 60, 8, WS_VISIBLE},
    {"Button", "OK", IDOK, 140, 120, 40, 14, kTab | BS_DEFPUSHBUTTON},
};
const ext::DialogTemplate kForm = {
    WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 210, 140, "Controls", {}, kItems,
    sizeof kItems / sizeof kItems[0]};
// The number 300 must match the one SetUp passes to CreateDialog.
const ext::ResourceRecord kResources[] = {{RT_DIALOG, MAKEINTRESOURCE(300), nullptr, 0, &kForm}};
// The 1 after kResources is its number of entries and has to grow with the array.
const KwModuleDescriptor kModule = {kKwModuleAbi, "CTLTEST", nullptr, 0,       nullptr, 0,
                                    kResources,   1,         nullptr, nullptr, 0};

// The fields of one WM_DRAWITEM, copied out so that a test can compare them after the message has
// ended.
struct Drawn {
    UINT id, item, action, state;
};
struct Seen {
    std::vector<Recorded> commands;
    std::vector<WORD> colours; // WM_CTLCOLOR kinds asked
    std::vector<Drawn> drawn;
    int measured = 0;
};
// FormProc is a plain function without access to the fixture, so it reaches the running test's
// record through this pointer.
Seen* seen = nullptr;

// Uses seen without a null check, so the pointer must be set for as long as the dialog can receive
// messages.
BOOL FormProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: seen->commands.push_back(Recorded{hDlg, msg, wParam, lParam}); return TRUE;
    // The high word tells which kind of control asks. FALSE leaves the choice of brush to the
    // dialog's default handling.
    case WM_CTLCOLOR: seen->colours.push_back(HIWORD(lParam)); return FALSE;
    case WM_MEASUREITEM:
        // This height is what LB_GETITEMHEIGHT later reports for the owner-drawn list.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        ++seen->measured;
        return TRUE;
    case WM_COMPAREITEM: {
        auto* ci = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        // For this message the dialog manager passes the return value on as the result, so -1, 0
        // and 1 are an ordering and not a "handled" flag.
        return ci->itemData1 < ci->itemData2 ? -1 : ci->itemData1 > ci->itemData2 ? 1 : 0;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        seen->drawn.push_back(Drawn{di->CtlID, di->itemID, di->itemAction, di->itemState});
        return TRUE;
    }
    default: return FALSE;
    }
}

class ControlsTest : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        module = ext::NewAppInstance("CTLTEST", &kModule);
        // Must come before CreateDialog, because controls already send messages to FormProc while
        // they are being created, such as WM_MEASUREITEM.
        seen = &state;
        dlg = CreateDialog(module, MAKEINTRESOURCE(300), parent, FormProc);
        ASSERT_NE(dlg, 0);
    }
    void TearDown() override {
        // A test may have destroyed the dialog already. It has to go before seen is cleared, since
        // its controls can still notify FormProc on the way out.
        if (IsWindow(dlg)) DestroyWindow(dlg);
        FreeLibrary(module);
        seen = nullptr;
        Desktop::TearDown();
    }
    int Count(WORD id, WORD code) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Recorded& r : state.commands) n += r.id() == id && r.code() == code;
        return n;
    }
    LRESULT Send(WORD id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessage(dlg, id, msg, wParam, lParam);
    }
    // Overload for messages whose lParam points to a string; it spares the callers the cast.
    LRESULT Send(WORD id, UINT msg, WPARAM wParam, const char* text) {
        return Send(id, msg, wParam, reinterpret_cast<LPARAM>(text));
    }
    std::string Text(WORD id) {
        char buf[128] = "";
        GetDlgItemText(dlg, id, buf, sizeof buf);
        return buf;
    }
    // The modeless dialog's own loop: IsDialogMessage first.
    void Serve() {
        MSG msg;
        // Returns once the queue is empty, where a GetMessage loop would wait. A message that
        // IsDialogMessage has handled must not be dispatched again.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    }

    HINSTANCE module = 0;
    HWND dlg = 0;
    Seen state;
    TestParent parent;
};

struct ControlCase {
    const char* name;
    // Takes the base fixture because ControlCases is declared further down. The cases cast back to
    // ControlCases to reach its public names, which is valid because Behaves passes one.
    std::function<void(ControlsTest&, Dialog&)> run;
};

// Each case starts on a fresh dialog; `d` drives it as a user would.
class ControlCases : public ControlsTest, public ::testing::WithParamInterface<ControlCase> {
public:
    using ControlsTest::Count;
    using ControlsTest::dlg;
    using ControlsTest::Send;
    using ControlsTest::state;
    using ControlsTest::Text;
};

const ControlCase kCases[] = {
    {"EditLimitSelectionAndTyping",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         c.Send(kEdit, EM_LIMITTEXT, 5);
         // Seven characters are typed against a limit of 5, so "f" and "g" are refused and
         // EN_CHANGE counts five, not seven.
         d.setText(kEdit, "abcdefg");
         EXPECT_EQ(c.Text(kEdit), "abcde");
         EXPECT_EQ(c.Count(kEdit, EN_CHANGE), 5);
         EXPECT_GE(c.Count(kEdit, EN_MAXTEXT), 1);
         // Here lParam carries both ends of the selection: start 1 in the low word, end 3 in the
         // high word. That selects "bc", which the "X" replaces.
         c.Send(kEdit, EM_SETSEL, 0, MAKELPARAM(1, 3));
         EXPECT_EQ(c.Send(kEdit, EM_GETSEL), MAKELONG(1, 3));
         c.Send(kEdit, EM_REPLACESEL, 0, "X");
         EXPECT_EQ(c.Text(kEdit), "aXde");
         SetDlgItemText(c.dlg, kEdit, "set");
         // Five typed characters, one replacement and one text set from outside make 7.
         EXPECT_EQ(c.Count(kEdit, EN_CHANGE), 7) << "WM_SETTEXT changes the text too";
     }},
    {"EditClipboardKeys",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         d.setText(kEdit, "hello");
         // Selects "hell", so the cut leaves "o" with the caret in front of it. Two pastes there
         // give "hell" + "hell" + "o".
         c.Send(kEdit, EM_SETSEL, 0, MAKELPARAM(0, 4));
         Input in;
         in.chord({VK_SHIFT}, VK_DELETE); // cut
         EXPECT_EQ(c.Text(kEdit), "o");
         in.chord({VK_SHIFT}, VK_INSERT); // paste
         in.chord({VK_SHIFT}, VK_INSERT);
         EXPECT_EQ(c.Text(kEdit), "hellhello");
         c.Send(kEdit, EM_SETSEL, 0, MAKELPARAM(0, 1));
         in.chord({VK_CONTROL}, VK_INSERT); // copy
         EXPECT_EQ(clipboard().text(), "h");
     }},
    {"MultiLineEditLinesAndUndo",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         // The memo gets id 40, by which Text(40) reads it below.
         HWND memo = CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 0, 0, 100,
                                  60, c.dlg, 40, 0, nullptr);
         EXPECT_TRUE(SendMessage(memo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) << "Enter is the memo's";
         // With TRUE in lParam, wParam is the window to focus rather than a direction. Without the
         // focus the typed keys would not reach the memo.
         SendMessage(c.dlg, WM_NEXTDLGCTL, memo, TRUE);
         Input in;
         in.type("ab");
         in.tap(VK_RETURN);
         in.type("cde");
         EXPECT_EQ(c.Text(40), "ab\r\ncde");
         EXPECT_EQ(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 2);
         // Enter stores two characters, CR and LF, so the second line starts at 2 + 2 = 4.
         EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 1, 0), 4);
         // Index 5 is the "d" of "cde". EM_LINELENGTH also takes a character index, not a line
         // number, and gives the length of the line containing it.
         EXPECT_EQ(SendMessage(memo, EM_LINEFROMCHAR, 5, 0), 1);
         EXPECT_EQ(SendMessage(memo, EM_LINELENGTH, 5, 0), 3);
         // EM_GETLINE reads the buffer's size from its first word, here 4. The copied line need
         // not end in a NUL, so the text is built from the returned length.
         char line[8] = {4, 0};
         EXPECT_EQ(SendMessage(memo, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
         EXPECT_EQ(std::string(line, 3), "cde");
         EXPECT_TRUE(SendMessage(memo, EM_CANUNDO, 0, 0));
         SendMessage(memo, EM_UNDO, 0, 0);
         EXPECT_EQ(c.Text(40), "") << "one typing run is one change";
         SendMessage(memo, EM_UNDO, 0, 0);
         EXPECT_EQ(c.Text(40), "ab\r\ncde") << "and undo undoes itself";
         // Moving the caret ends the run of typing, so the undo below takes back the "x" alone.
         in.tap(VK_HOME);
         in.type("x");
         SendMessage(memo, EM_UNDO, 0, 0);
         EXPECT_EQ(c.Text(40), "ab\r\ncde") << "a caret move begins a new change";
         // Replacing the whole text from outside also drops the undo state.
         SetWindowText(memo, "x");
         EXPECT_FALSE(SendMessage(memo, EM_CANUNDO, 0, 0));
         (void)d;
     }},
    {"ListBoxSortsFindsAndKeepsData",
     [](ControlsTest& t, Dialog&) {
         ControlCases& c = static_cast<ControlCases&>(t);
         // Added out of order and in mixed case. The sort ignores case: "Apple" precedes "apricot"
         // because "p" comes before "r" in the third place.
         for (const char* s : {"pear", "Apple", "banana", "apricot"}) c.Send(kList, LB_ADDSTRING, 0, s);
         char buf[32];
         std::string order;
         for (int i = 0; i < 4; ++i) {
             c.Send(kList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
             order += std::string(buf) + " ";
         }
         EXPECT_EQ(order, "Apple apricot banana pear ");
         // Index -1 starts the search at the first item. A prefix is enough here, while
         // LB_FINDSTRINGEXACT needs the whole text; both ignore case.
         EXPECT_EQ(c.Send(kList, LB_FINDSTRING, -1, "AP"), 0);
         EXPECT_EQ(c.Send(kList, LB_FINDSTRING, 0, "ap"), 1) << "the search starts after the index";
         EXPECT_EQ(c.Send(kList, LB_FINDSTRING, 1, "ap"), 0) << "and wraps round";
         EXPECT_EQ(c.Send(kList, LB_FINDSTRINGEXACT, -1, "APRICOT"), 1);
         EXPECT_EQ(c.Send(kList, LB_FINDSTRINGEXACT, -1, "apri"), LB_ERR);
         // Item 2 is "banana". Deleting item 0 moves it to index 1, and its value has to move
         // along.
         c.Send(kList, LB_SETITEMDATA, 2, 0x12345678);
         EXPECT_EQ(c.Send(kList, LB_GETITEMDATA, 2), 0x12345678);
         // Index 9 lies beyond the four items, so nothing is inserted and the later count of 3
         // still holds.
         EXPECT_EQ(c.Send(kList, LB_INSERTSTRING, 9, "x"), LB_ERR);
         // The result is the number of items left.
         EXPECT_EQ(c.Send(kList, LB_DELETESTRING, 0), 3);
         EXPECT_EQ(c.Send(kList, LB_GETITEMDATA, 1), 0x12345678) << "data moves with its item";
     }},
    {"ListBoxClickAndKeysNotify",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         for (const char* s : {"one", "two", "three"}) c.Send(kList, LB_ADDSTRING, 0, s);
         d.select(kList, "three");
         EXPECT_EQ(d.selected(kList), "three");
         EXPECT_EQ(c.Count(kList, LBN_SELCHANGE), 1);
         Input in;
         // The list sorts to "one", "three", "two", so Down from "three" lands on "two".
         in.tap(VK_DOWN);
         EXPECT_EQ(d.selected(kList), "two");
         // The count stays at 2, one for the mouse selection and one for the Down key.
         c.Send(kList, LB_SETCURSEL, 0);
         EXPECT_EQ(c.Count(kList, LBN_SELCHANGE), 2) << "a program's LB_SETCURSEL does not notify";
     }},
    {"OwnerDrawnListDrawsEverySelectionChange",
     [](ControlsTest& t, Dialog&) {
         ControlCases& c = static_cast<ControlCases&>(t);
         // A list with fixed-height owner drawing asks for its item height once, at creation, so
         // the request is already recorded here.
         EXPECT_EQ(c.state.measured, 1);
         EXPECT_EQ(c.Send(kDraw, LB_GETITEMHEIGHT), 20);
         for (const char* s : {"red", "green", "blue"}) c.Send(kDraw, LB_ADDSTRING, 0, s);
         // Drops earlier drawing, so the record holds just what the two selection changes cause.
         c.state.drawn.clear();
         c.Send(kDraw, LB_SETCURSEL, 1);
         c.Send(kDraw, LB_SETCURSEL, 2);
         std::vector<std::string> got;
         for (const Drawn& dr : c.state.drawn)
             got.push_back(std::to_string(dr.item) + (dr.action == ODA_SELECT ? "/select" : "/entire") +
                           ((dr.state & ODS_SELECTED) ? "+" : "-"));
         // The first selection has no predecessor to redraw. The second first draws item 1
         // unselected, then item 2 selected.
         EXPECT_EQ(got, (std::vector<std::string>{"1/select+", "1/select-", "2/select+"}));
         c.state.drawn.clear();
         // The selection changes drew at once, outside painting. UpdateWindow now runs the paint
         // still pending from the added strings, which draws all three items entirely.
         UpdateWindow(GetDlgItem(c.dlg, kDraw));
         ASSERT_EQ(c.state.drawn.size(), 3u);
         EXPECT_EQ(c.state.drawn[0].action, ODA_DRAWENTIRE);

         // Sorted without texts: the owner compares.
         HWND sorted = CreateWindow("ListBox", "", WS_CHILD | LBS_SORT | LBS_OWNERDRAWFIXED, 0, 0, 50, 50,
                                    c.dlg, 41, 0, nullptr);
         // Without LBS_HASSTRINGS, lParam is the item's data itself and not a pointer to text.
         // Sorting then asks the parent through WM_COMPAREITEM, and both tens have to survive.
         for (LPARAM v : {30, 10, 20, 10}) SendMessage(sorted, LB_ADDSTRING, 0, v);
         std::vector<LPARAM> order;
         for (WPARAM i = 0; i < 4; ++i) order.push_back(SendMessage(sorted, LB_GETITEMDATA, i, 0));
         EXPECT_EQ(order, (std::vector<LPARAM>{10, 10, 20, 30}));
     }},
    {"ComboDropsItsListAndOnlyTypingIsAnEditChange",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         HWND combo = GetDlgItem(c.dlg, kCombo);
         // The combo's edit field is its child window; the drop-down list is found through
         // FindWindow instead.
         HWND edit = GetWindow(combo, GW_CHILD);
         char cls[16];
         GetClassName(edit, cls, sizeof cls);
         EXPECT_STREQ(cls, "Edit");
         RECT client, frame;
         GetClientRect(combo, &client);
         GetWindowRect(combo, &frame);
         // The template gives this combo WS_VSCROLL. A bar on the combo itself would make its
         // client area narrower than the window.
         EXPECT_EQ(client.right, frame.right - frame.left) << "the scroll bar is the list's";
         for (const char* s : {"Times", "Arial", "Courier"}) c.Send(kCombo, CB_ADDSTRING, 0, s);
         // The sorted order is Arial, Courier, Times, so index 1 is "Courier".
         c.Send(kCombo, CB_SETCURSEL, 1);
         EXPECT_EQ(c.Text(kCombo), "Courier");
         // Selecting as a user drops the list, picks the item and closes the list, hence one
         // notification of each kind.
         d.select(kCombo, "Times");
         EXPECT_EQ(c.Text(kCombo), "Times");
         EXPECT_EQ(c.Count(kCombo, CBN_SELCHANGE), 1);
         EXPECT_EQ(c.Count(kCombo, CBN_DROPDOWN), 1);
         EXPECT_EQ(c.Count(kCombo, CBN_CLOSEUP), 1);
         EXPECT_EQ(c.Count(kCombo, CBN_EDITCHANGE), 0) << "texts the combo sets are no edit change";
         d.setText(kCombo, "Ari");
         EXPECT_EQ(c.Count(kCombo, CBN_EDITCHANGE), 3);
         EXPECT_EQ(c.Send(kCombo, CB_FINDSTRING, -1, c.Text(kCombo).c_str()), 0);
         char buf[4];
         // Four bytes hold "Ari" and its NUL exactly; a size of 2 leaves room for one character.
         EXPECT_EQ(GetDlgItemText(c.dlg, kCombo, buf, sizeof buf), 3);
         EXPECT_STREQ(buf, "Ari");
         EXPECT_EQ(GetDlgItemText(c.dlg, kCombo, buf, 2), 1) << "bounded by the buffer";
         EXPECT_STREQ(buf, "A");

         // The list of the combo dropped last is the one FindWindow finds.
         HWND other = GetDlgItem(c.dlg, kDropList);
         SendMessage(other, CB_SHOWDROPDOWN, TRUE, 0);
         HWND otherList = FindWindow("ComboLBox", nullptr);
         SendMessage(other, CB_SHOWDROPDOWN, FALSE, 0);
         SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
         HWND comboList = FindWindow("ComboLBox", nullptr);
         SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
         EXPECT_NE(otherList, comboList);
         // The item counts tell the two lists apart: three strings went into this combo and none
         // into the other.
         EXPECT_EQ(SendMessage(comboList, LB_GETCOUNT, 0, 0), 3);
         EXPECT_EQ(SendMessage(otherList, LB_GETCOUNT, 0, 0), 0);
         EXPECT_EQ(FindWindow("ComboLBox", nullptr), comboList);
         // From here on the list must stay 160 wide when it is dropped, with just its position
         // following the combo.
         MoveWindow(comboList, 0, 0, 160, 100, TRUE); // as an owner does on CBN_DROPDOWN
         SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
         RECT listRect, comboRect;
         GetWindowRect(comboList, &listRect);
         GetWindowRect(combo, &comboRect);
         EXPECT_EQ(listRect.right - listRect.left, 160) << "the owner's size stays";
         EXPECT_EQ(listRect.top, comboRect.bottom) << "below the combo";
         SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);

         // The combo reads its items through its list's messages, so a subclass answers them.
         static WNDPROC old = nullptr;
         // The old procedure is kept in a static because the replacement cannot capture: the unary
         // plus turns the lambda into a plain function pointer.
         old = reinterpret_cast<WNDPROC>(
             SetWindowLong(comboList, GWL_WNDPROC,
                           reinterpret_cast<LRESULT>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == LB_GETTEXT && l)
                                   return std::strcpy(reinterpret_cast<char*>(l), "Subclassed"), 10;
                               // Must agree with the 10 characters that LB_GETTEXT copies and
                               // returns, since a caller may size its buffer from this answer.
                               if (m == LB_GETTEXTLEN) return 10;
                               return CallWindowProc(old, h, m, w, l);
                           })));
         // Index 2 is really "Times", so seeing "Subclassed" proves that the combo asked its list
         // through messages.
         c.Send(kCombo, CB_SETCURSEL, 2);
         EXPECT_EQ(c.Text(kCombo), "Subclassed");
         SetWindowLong(comboList, GWL_WNDPROC, reinterpret_cast<LRESULT>(old));
     }},
    {"ControlsAskTheirDialogForColours",
     [](ControlsTest& t, Dialog&) {
         ControlCases& c = static_cast<ControlCases&>(t);
         for (WORD id : {kEdit, kList, kCheck}) {
             // Cleared for each control, so one forced repaint has to produce exactly one colour
             // request of the control's own kind.
             c.state.colours.clear();
             HWND ctl = GetDlgItem(c.dlg, id);
             InvalidateRect(ctl, nullptr, TRUE);
             UpdateWindow(ctl);
             WORD want = id == kEdit ? CTLCOLOR_EDIT : id == kList ? CTLCOLOR_LISTBOX : CTLCOLOR_BTN;
             EXPECT_EQ(c.state.colours, std::vector<WORD>{want}) << id;
         }
         HDC dc = GetDC(c.dlg);
         // Sent straight to the dialog. FormProc answers FALSE, so the white brush comes from the
         // default handling.
         EXPECT_EQ(SendMessage(c.dlg, WM_CTLCOLOR, dc, MAKELPARAM(GetDlgItem(c.dlg, kEdit), CTLCOLOR_EDIT)),
                   GetStockObject(WHITE_BRUSH))
             << "the dialog's default";
         ReleaseDC(c.dlg, dc);
     }},
    {"ButtonsCheckGroupAndClick",
     [](ControlsTest& t, Dialog& d) {
         ControlCases& c = static_cast<ControlCases&>(t);
         d.press(kCheck);
         EXPECT_TRUE(d.isChecked(kCheck));
         // Pressing the second and then the third radio button leaves just the third checked,
         // because both belong to one group.
         d.press(kRadio2);
         d.press(kRadio3);
         EXPECT_FALSE(d.isChecked(kRadio2));
         EXPECT_TRUE(d.isChecked(kRadio3));
         CheckRadioButton(c.dlg, kRadio1, kRadio3, kRadio1);
         EXPECT_TRUE(d.isChecked(kRadio1));
         EXPECT_FALSE(d.isChecked(kRadio3));
         c.Send(kCheck, BM_CLICK);
         EXPECT_FALSE(d.isChecked(kCheck));
         // One click from the press and one from BM_CLICK. The second toggles the box off again.
         EXPECT_EQ(c.Count(kCheck, BN_CLICKED), 2);
         EXPECT_EQ(c.Count(kRadio3, BN_CLICKED), 1);
     }},
};

// The fixture is set up anew for each case, so no case sees another's text, items or counts.
TEST_P(ControlCases, Behaves) {
    Dialog d(dlg);
    GetParam().run(*this, d);
}

// Uses the case's name as the test name suffix, so the names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Controls, ControlCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, DirectoryListShowsFilesFoldersAndDrivesSorted) {
    writeFile("C:\\DOCS\\B.RTF", "x");
    writeFile("C:\\DOCS\\a.rtf", "x");
    writeFile("C:\\DOCS\\NOTE.TXT", "x");
    writeFile("C:\\DOCS\\ZED\\Y.RTF", "x");
    writeFile("C:\\DOCS\\OLD\\Y.RTF", "x");
    // A writable array, because DlgDirList cuts the folder off and leaves the bare pattern in it.
    char spec[64] = "C:\\DOCS\\*.RTF";
    ASSERT_EQ(DlgDirList(dlg, spec, kDirs, kPath, DDL_DIRECTORY | DDL_DRIVES), 1);
    EXPECT_STREQ(spec, "*.RTF");
    EXPECT_EQ(Text(kPath), "c:\\docs");
    std::vector<std::string> items;
    for (LRESULT i = 0, n = Send(kDirs, LB_GETCOUNT); i < n; ++i) {
        char buf[32];
        Send(kDirs, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        items.push_back(buf);
    }
    // NOTE.TXT does not match the pattern. Files come first, then folders in brackets, then
    // drives; the selections below depend on these indices.
    EXPECT_EQ(items, (std::vector<std::string>{"A.RTF", "B.RTF", "[..]", "[OLD]", "[ZED]", "[-c-]"}));

    // Item 3 is "[OLD]". The brackets are dropped and a backslash is added, so a file name or
    // pattern can be appended directly.
    Send(kDirs, LB_SETCURSEL, 3);
    char pick[128];
    EXPECT_TRUE(DlgDirSelect(dlg, pick, kDirs));
    EXPECT_STREQ(pick, "OLD\\");
    // Item 5 is "[-c-]", which becomes "c:". The result is TRUE for a folder or drive and FALSE
    // for a file such as "B.RTF".
    Send(kDirs, LB_SETCURSEL, 5);
    EXPECT_TRUE(DlgDirSelectEx(dlg, pick, sizeof pick, kDirs));
    EXPECT_STREQ(pick, "c:");
    Send(kDirs, LB_SETCURSEL, 1);
    char small[4];
    EXPECT_FALSE(DlgDirSelectEx(dlg, small, sizeof small, kDirs));
    EXPECT_STREQ(small, "B.R") << "bounded by the buffer";

    // The folder became the current one; only folders with DDL_EXCLUSIVE.
    char all[16] = "*.*";
    ASSERT_EQ(DlgDirList(dlg, all, kDirs, 0, DDL_DIRECTORY | DDL_EXCLUSIVE), 1);
    // The three entries are "[..]", "[OLD]" and "[ZED]"; files and drives are left out.
    EXPECT_EQ(Send(kDirs, LB_GETCOUNT), 3);
    char missing[32] = "C:\\NOWHERE\\*.*";
    EXPECT_EQ(DlgDirList(dlg, missing, kDirs, 0, 0), 0);
}

TEST_F(ControlsTest, AModelessDialogTakesTabAndEnterThroughIsDialogMessage) {
    SetActiveWindow(dlg);
    SendMessage(dlg, WM_NEXTDLGCTL, GetDlgItem(dlg, kEdit), TRUE);
    // With false the keys are left for Serve, so they pass through IsDialogMessage as in a
    // program's own loop.
    Input in(false);
    in.tap(VK_TAB);
    Serve();
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kList));
    in.chord({VK_SHIFT}, VK_TAB);
    Serve();
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));
    in.tap(VK_RETURN);
    Serve();
    EXPECT_EQ(Count(IDOK, BN_CLICKED), 1) << "Enter presses the default button";
}

TEST_F(ControlsTest, FrameScrollAndFocusHelpers) {
    RECT rc{10, 10, 110, 60};
    // Grows the rectangle by the frame and caption, so a window of that size has the original 100
    // by 50 as its client area.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND w = CreateWindow(TestParent::kClassName, "", WS_OVERLAPPEDWINDOW, rc.left, rc.top,
                          rc.right - rc.left, rc.bottom - rc.top, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 50);
    DestroyWindow(w);

    HWND edit = GetDlgItem(dlg, kEdit);
    HDC dc = GetDC(dlg);
    RECT focus{2, 2, 12, 8};
    COLORREF was = GetPixel(dc, 2, 2);
    DrawFocusRect(dc, &focus);
    EXPECT_NE(GetPixel(dc, 2, 2), was);
    EXPECT_EQ(GetPixel(dc, 5, 5), GetPixel(dc, 6, 5)) << "only the frame";
    DrawFocusRect(dc, &focus);
    EXPECT_EQ(GetPixel(dc, 2, 2), was) << "drawn twice, it is gone";
    ReleaseDC(dlg, dc);

    RECT before;
    GetWindowRect(edit, &before);
    // With both rectangles null the whole client area moves, here 5 pixels down.
    ScrollWindow(dlg, 0, 5, nullptr, nullptr);
    RECT after;
    GetWindowRect(edit, &after);
    EXPECT_EQ(after.top, before.top + 5) << "children move with the contents";
}

} // namespace
} // namespace kw::test

namespace kw::test {
namespace {

using namespace win16;

class ComboTest : public Desktop {};

TEST_F(ComboTest, AnOpenFocusedDropDownGoesWithItsWindowWithoutTouchingItsListAgain) {
    TestParent parent;
    const HWND combo = CreateWindow("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 4, 4, 80, 100, parent,
                                    7, 0, nullptr);
    ASSERT_NE(combo, 0);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    // The combo needs both the focus and an open list, since its destruction then has to deal with
    // losing the focus after the list is gone.
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = FindWindow("ComboLBox", nullptr);
    ASSERT_TRUE(IsWindowVisible(list));
    // The owned list goes first, then the focus leaves the combo's field.
    EXPECT_EQ(MisuseIn([&] { DestroyWindow(parent); }), 0u);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(combo));
}

TEST_F(ComboTest, ResizingTheComboResizesItsFieldAndItsListsWidth) {
    TestParent parent;
    const HWND combo = CreateWindow("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 4, 4, 0, 100, parent, 7, 0,
                                    nullptr);
    ASSERT_NE(combo, 0);
    // Dropping the list once makes it the one FindWindow returns. It is closed again before the
    // resize.
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = FindWindow("ComboLBox", nullptr);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    RECT before{};
    GetWindowRect(list, &before);
    // The height of 20 applies to the combo alone. Its width of 120 leaves 103 for the field
    // beside the 17 pixel button, and the whole 120 goes to the list.
    MoveWindow(combo, 4, 4, 120, 20, TRUE);
    RECT field{}, after{};
    GetWindowRect(GetWindow(combo, GW_CHILD), &field);
    GetWindowRect(list, &after);
    EXPECT_EQ(field.right - field.left, 120 - 17) << "all but the arrow button";
    EXPECT_EQ(after.right - after.left, 120);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "the list keeps its height";
}

} // namespace
} // namespace kw::test
