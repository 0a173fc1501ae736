#pragma once
// Answering modal dialogs as a user would. `onDialog` runs its function inside the dialog's
// own loop, once the dialog is up; `Dialog` types, clicks and presses keys through the input
// queue, so the dialog procedure sees the messages a user causes (EN_CHANGE while typing,
// BN_CLICKED only from an enabled button). A dialog must be closed when the function returns;
// one without a hook fails the test naming its template and caption, and is cancelled.
#include <functional>
#include <string>
#include <string_view>

#include "win16/win16.h"

namespace kw::test {

class Dialog {
public:
    explicit Dialog(win16::HWND hDlg) : hDlg_(hDlg) {}

    win16::HWND hwnd() const { return hDlg_; }
    win16::HWND item(int id) const; // fails the test when the dialog has no such control
    std::string caption() const;
    bool isOpen() const;

    std::string text(int id) const;
    bool isEnabled(int id) const;
    bool isChecked(int id) const;

    // Focuses the control as Tab would (its text selected), then types `text` over it; an
    // empty text is a Backspace over the selection.
    void setText(int id, std::string_view text);
    // A mouse click in the middle of the control.
    void press(int id);
    // Chooses the item of a list box or combo box with the mouse: a click on the list box item,
    // or the combo's arrow and then the item in its dropped list. Fails the test when no item
    // has that text (compared without regard to case) or index.
    void select(int id, std::string_view itemText);
    void select(int id, int index);
    // The list box's or combo's current item text ("" when none).
    std::string selected(int id) const;
    // A check box brought to the state by clicking it.
    void check(int id, bool on);
    // A key to the focus (VK_RETURN, VK_ESCAPE, VK_TAB ...), with Shift held when asked.
    void key(int vk, bool shift = false);
    void pressOk() { press(win16::IDOK); }
    void pressCancel() { press(win16::IDCANCEL); }
    // Serves what the dialog's loop has waiting.
    void pump() const;

private:
    win16::HWND target(int id) const; // a combo's edit field, else the control
    win16::HWND hDlg_;
};

// The function that answers a dialog made from that template id, or with that caption. A later
// registration for the same dialog takes over; all end with the layer's reset.
void onDialog(int templateId, std::function<void(Dialog&)> fn);
void onDialog(const std::string& caption, std::function<void(Dialog&)> fn);

} // namespace kw::test
