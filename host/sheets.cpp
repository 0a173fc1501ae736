/*
 * Works the control's property sheet from inside the very call that opens it. RunControlSheet
 * installs a hook and sends the message that opens the sheet; the hook runs Answer, which changes
 * a setting, pictures two pages and presses OK. Answer records each outcome in one SheetAnswers,
 * and RunControlSheet turns these into a line of the log and an error once the message has
 * returned.
 */
#include <string>

#include "control.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "win16/gdi/gdi_ext.h"
#include "win16/win16.h"

namespace kw::host {

using namespace win16;

namespace {

constexpr UINT kControlProperties = 3065;
constexpr int kGeneralPage = 0, kPrintSpecPage = 2;
constexpr int kTabsVisible = 2033;

struct SheetAnswers {
    std::string folder;
    bool generalPictured = false, printSpecPictured = false, tabsChecked = false, closed = false;
};

// "Tabs Visible" is clicked as the user would, so the page knows it changed, then each page is
// pictured as it stands, and OK applies.
bool Answer(SheetAnswers& a, HWND sheet) {
    // Serving the sheet after each step lets it handle what that step caused before the next one
    // reads or pictures it.
    vm::ServeSheet(sheet);
    const HWND general = vm::SheetPage(sheet, kGeneralPage);
    if (!general) return false;
    SendDlgItemMessage(general, kTabsVisible, BM_CLICK, 0, 0);
    vm::ServeSheet(sheet);
    a.tabsChecked = IsDlgButtonChecked(general, kTabsVisible) != 0;
    a.generalPictured = ext::SnapshotWindow(sheet, (a.folder + "/general.png").c_str());
    if (vm::SheetSelectPage(sheet, kPrintSpecPage)) {
        vm::ServeSheet(sheet);
        a.printSpecPictured = ext::SnapshotWindow(sheet, (a.folder + "/printspec.png").c_str());
    }
    a.closed = vm::SheetOk(sheet);
    vm::ServeSheet(sheet);
    return true;
}

} // namespace

bool RunControlSheet(HWND control, const std::string& folder, std::vector<std::string>* lines,
                     std::string* error) {
    SheetAnswers answers;
    answers.folder = folder;
    // The hook holds a reference to the local answers, so it has to be taken out before this
    // function returns.
    vm::SetSheetHook([&answers](HWND sheet) { return Answer(answers, sheet); });
    const LRESULT result = SendMessage(control, kControlProperties, 0, 0);
    vm::SetSheetHook(nullptr);
    lines->push_back("RTCM_CONTROLPROPERTIES = " + std::to_string(result) + " (Tabs Visible " +
                     (answers.tabsChecked ? "checked" : "not checked") + ", OK)");
    if (!answers.generalPictured)
        *error = "cannot write " + folder + "/general.png";
    else if (!answers.printSpecPictured)
        *error = "cannot write " + folder + "/printspec.png";
    else if (!answers.closed)
        *error = "the control's property sheet did not close on OK";
    // Success is read from the error text itself, so the caller must pass it in empty.
    return error->empty();
}

} // namespace kw::host
