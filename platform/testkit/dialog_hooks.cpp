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

std::vector<Answer>& Answers() {
    static std::vector<Answer> answers;
    return answers;
}

ext::ResetHook reset(ext::ResetOrder::Testkit, [] { Answers().clear(); });

bool Dispatch(HWND hDlg, const char* templateName) {
    char caption[256] = "";
    GetWindowText(hDlg, caption, sizeof caption);
    auto& answers = Answers();
    for (auto it = answers.rbegin(); it != answers.rend(); ++it) {
        bool byId = it->templateId >= 0 && IS_INTRESOURCE(templateName) &&
                    INTRESOURCE_ID(templateName) == it->templateId;
        bool byCaption = it->templateId < 0 && it->caption == caption;
        if (!byId && !byCaption) continue;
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

void onDialog(int templateId, std::function<void(Dialog&)> fn) {
    Add(Answer{templateId, {}, std::move(fn)});
}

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

bool Dialog::isChecked(int id) const {
    return IsDlgButtonChecked(hDlg_, id) != 0;
}

void Dialog::setText(int id, std::string_view text) {
    HWND ctl = item(id);
    if (!ctl) return;
    if (!IsWindowEnabled(ctl)) {
        ADD_FAILURE() << ext::DialogName(hDlg_) << ": control " << id
                      << " is disabled; nobody can type into it";
        return;
    }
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

void Dialog::pump() const {
    ext::ServeDialog(hDlg_);
}

} // namespace kw::test
