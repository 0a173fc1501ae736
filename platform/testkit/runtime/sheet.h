#pragma once
// Answering the runtime's property sheets, its file dialog and its error prompts for a test.
// `onPropertySheet` runs its function inside the sheet's loop; `Sheet` selects pages and presses
// OK, Apply and Cancel as the user's clicks would, and gives a `Dialog` for a page to edit its
// controls. A sheet must be closed when the function returns; one without a hook fails the test.
#include <functional>
#include <optional>
#include <string>

#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/dialog_hooks.h"

namespace kw::test {

class Sheet {
public:
    explicit Sheet(win16::HWND sheet) : sheet_(sheet) {}
    win16::HWND hwnd() const { return sheet_; }
    std::string caption() const;
    int pageCount() const { return vm::SheetPageCount(sheet_); }
    int current() const { return vm::SheetCurrentPage(sheet_); }
    bool isOpen() const { return vm::SheetOpen(sheet_); }
    bool changed(int index) const { return vm::SheetPageChanged(sheet_, index); }
    // The page's window, 0 before it was first shown.
    win16::HWND pageWindow(int index) const { return vm::SheetPage(sheet_, index); }
    // Shows the page (a click on its tab); false when the current page keeps the focus.
    bool selectPage(int index);
    // The current page as a dialog to type into, click and select in.
    Dialog page() const { return Dialog(pageWindow(current())); }
    bool ok();
    bool apply();
    void cancel();
    void help();

private:
    win16::HWND sheet_;
};

void onPropertySheet(std::function<void(Sheet&)> fn);
// The file the user picks in vm_open_file_dialog, or nothing for Cancel.
void onOpenFile(std::function<std::optional<std::string>(const win16::OPENFILENAME&)> fn);

} // namespace kw::test
