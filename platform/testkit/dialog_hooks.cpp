/*
 * Keeps a list of test functions keyed by template id or caption, and runs the matching one when
 * the layer hands a dialog to Dispatch. The function works through a Dialog, which finds controls
 * by id, posts input and then serves the dialog's loop with pump(). The Input objects here are
 * made with pumping off, so that loop takes the messages and not pumpUntilIdle. gtest failures
 * raised here do not stop the test, so a method returns early when its control is missing.
 */
#include "testkit/dialog_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/input.h"
#include "win16/layer.h"

namespace kw::test {
using namespace win16;

namespace {

struct Answer {
    int templateId = -1; // -1: match by caption
    std::string caption;
    std::function<void(Dialog&)> fn;
};

// A function-local static is built on first use, so a registration made during static
// initialization finds it ready.
std::vector<Answer>& Answers() {
    static std::vector<Answer> answers;
    return answers;
}

ext::ResetHook reset(ext::ResetOrder::Testkit, [] { Answers().clear(); });

bool Dispatch(HWND hDlg, const char* templateName) {
    char caption[256] = "";
    GetWindowText(hDlg, caption, sizeof caption);
    auto& answers = Answers();
    // Newest first, so of two answers for template 100 the second runs. Id and caption answers
    // compete by age alone.
    for (auto it = answers.rbegin(); it != answers.rend(); ++it) {
        // A template named by a string has no id to compare, so only a caption answer can match
        // it.
        bool byId = it->templateId >= 0 && IS_INTRESOURCE(templateName) &&
                    INTRESOURCE_ID(templateName) == it->templateId;
        bool byCaption = it->templateId < 0 && it->caption == caption;
        if (!byId && !byCaption) continue;
        // Registering may reallocate the vector and destroy the function while it runs, so a copy
        // is called. State a lambda holds by value changes in that copy only.
        auto fn = it->fn; // the function may register others
        Dialog d(hDlg);
        fn(d);
        return true;
    }
    return false;
}

void Add(Answer a) {
    Answers().push_back(std::move(a));
    ext::SetDialogHook(Dispatch);
}

} // namespace

// The id must be 0 or more, since a negative one marks an answer matched by caption.
void onDialog(int templateId, std::function<void(Dialog&)> fn) {
    Add(Answer{templateId, {}, std::move(fn)});
}

// The caption must match exactly, case included, and within the 255 characters Dispatch reads.
void onDialog(const std::string& caption, std::function<void(Dialog&)> fn) {
    Add(Answer{-1, caption, std::move(fn)});
}

HWND Dialog::item(int id) const {
    HWND ctl = GetDlgItem(hDlg_, id);
    if (!ctl) ADD_FAILURE() << ext::DialogName(hDlg_) << " has no control " << id;
    return ctl;
}

std::string Dialog::caption() const {
    char text[256] = "";
    GetWindowText(hDlg_, text, sizeof text);
    return text;
}

bool Dialog::isOpen() const {
    return IsWindow(hDlg_) && ext::DialogOpen(hDlg_);
}

// The buffer has room for the terminator, which the resize drops: "abc" takes 4 bytes, and
// GetWindowText returns 3.
std::string Dialog::text(int id) const {
    HWND ctl = item(id);
    if (!ctl) return {};
    std::string s(static_cast<size_t>(GetWindowTextLength(ctl)) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowText(ctl, s.data(), static_cast<int>(s.size()))));
    return s;
}

bool Dialog::isEnabled(int id) const {
    HWND ctl = item(id);
    return ctl && IsWindowEnabled(ctl);
}

// Not zero also covers the indeterminate state (2) of a three-state box.
bool Dialog::isChecked(int id) const {
    return IsDlgButtonChecked(hDlg_, id) != 0;
}

// With no control the class name stays empty and null comes back. A combo without a child window
// is returned itself.
HWND Dialog::target(int id) const {
    HWND ctl = item(id);
    char cls[32] = "";
    if (ctl) GetClassName(ctl, cls, sizeof cls);
    if (lstrcmpi(cls, "ComboBox") == 0)
        if (HWND edit = GetWindow(ctl, GW_CHILD)) return edit;
    return ctl;
}

namespace {

bool IsCombo(HWND ctl) {
    char cls[32] = "";
    GetClassName(ctl, cls, sizeof cls);
    return lstrcmpi(cls, "ComboBox") == 0;
}

// The item's rectangle in the list, scrolled into view as the user would.
bool ClickItem(HWND list, int index) {
    LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    if (index < 0 || index >= count) return false;
    RECT client, rc;
    GetClientRect(list, &client);
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    // A click outside the client area would miss the item. In a list 60 high, an item at 64 to 80
    // is brought to the top and its rectangle read again, as the old one no longer holds.
    if (rc.top < 0 || rc.bottom > client.bottom) {
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    }
    Input in(false);
    in.click(list, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return true;
}

} // namespace

// The -1 starts the search at the first item, so the first of several equal texts is chosen. The
// index overload then does the clicking.
void Dialog::select(int id, std::string_view itemText) {
    HWND ctl = item(id);
    if (!ctl) return;
    std::string text(itemText);
    UINT find = IsCombo(ctl) ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    LRESULT index = SendMessage(ctl, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0) {
        ADD_FAILURE() << ext::DialogName(hDlg_) << ": control " << id << " has no item \"" << text << "\"";
        return;
    }
    select(id, static_cast<int>(index));
}

void Dialog::select(int id, int index) {
    HWND ctl = item(id);
    if (!ctl) return;
    if (!IsWindowEnabled(ctl)) {
        ADD_FAILURE() << ext::DialogName(hDlg_) << ": control " << id
                      << " is disabled; nobody can choose in it";
        return;
    }
    HWND list = ctl;
    if (IsCombo(ctl)) {
        // A list that is already down is left alone, because another click on the arrow would
        // close it.
        if (!SendMessage(ctl, CB_GETDROPPEDSTATE, 0, 0)) {
            RECT rc;
            GetClientRect(ctl, &rc);
            Input in(false);
            in.click(ctl, rc.right - 4, rc.bottom / 2);
            // The combo must handle the click before its list can be looked for.
            pump();
        }
        // The dropped list is not a child of the combo, so it is sought by class. That could find
        // another combo's list, hence the check that this one is dropped.
        list = FindWindow("ComboLBox", nullptr);
        if (!list || !SendMessage(ctl, CB_GETDROPPEDSTATE, 0, 0)) {
            ADD_FAILURE() << ext::DialogName(hDlg_) << ": combo " << id << " does not drop its list";
            return;
        }
    }
    if (!ClickItem(list, index))
        ADD_FAILURE() << ext::DialogName(hDlg_) << ": control " << id << " has no item " << index;
    pump();
}

std::string Dialog::selected(int id) const {
    HWND ctl = item(id);
    if (!ctl) return {};
    bool combo = IsCombo(ctl);
    LRESULT cur = SendMessage(ctl, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // A negative index means that nothing is selected.
    if (cur < 0) return {};
    LRESULT len = SendMessage(ctl, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(cur), 0);
    if (len < 0) return {};
    std::string s(static_cast<size_t>(len) + 1, '\0');
    SendMessage(ctl, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(cur),
                reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    return s;
}

void Dialog::setText(int id, std::string_view text) {
    HWND ctl = target(id);
    if (!ctl) return;
    if (!IsWindowEnabled(ctl)) {
        ADD_FAILURE() << ext::DialogName(hDlg_) << ": control " << id
                      << " is disabled; nobody can type into it";
        return;
    }
    // TRUE says that wParam is a window and not a direction. Sending moves the focus at once,
    // before any key is posted.
    SendMessage(hDlg_, WM_NEXTDLGCTL, ctl, TRUE);
    Input in(false);
    if (text.empty())
        in.tap(VK_BACK);
    else
        in.type(text);
    pump();
}

void Dialog::press(int id) {
    HWND ctl = item(id);
    if (!ctl) return;
    RECT rc;
    GetClientRect(ctl, &rc);
    Input in(false);
    in.click(ctl, rc.right / 2, rc.bottom / 2);
    pump();
}

// A box already in the wanted state gets no click, so the dialog sees no notification.
void Dialog::check(int id, bool on) {
    if (isChecked(id) != on) press(id);
}

void Dialog::key(int vk, bool shift) {
    Input in(false);
    if (shift)
        in.chord({VK_SHIFT}, vk);
    else
        in.tap(vk);
    pump();
}

// Input is only queued until this runs. Methods that post call it last, so the dialog has reacted,
// and may have closed, when they return.
void Dialog::pump() const {
    ext::ServeDialog(hDlg_);
}

} // namespace kw::test
