/*
 * Drives a property sheet through the runtime's calls and hands the test's functions to its hooks.
 * Selecting a page, OK, Apply and Help serve the sheet's loop before returning, so the test sees
 * their effects.
 */
#include "testkit/runtime/sheet.h"

#include <gtest/gtest.h>

namespace kw::test {
using namespace win16;

std::string Sheet::caption() const {
    char text[128] = "";
    GetWindowText(sheet_, text, sizeof text);
    return text;
}

bool Sheet::selectPage(int index) {
    bool ok = vm::SheetSelectPage(sheet_, index);
    vm::ServeSheet(sheet_);
    return ok;
}

bool Sheet::ok() {
    bool done = vm::SheetOk(sheet_);
    vm::ServeSheet(sheet_);
    return done;
}

bool Sheet::apply() {
    bool done = vm::SheetApply(sheet_);
    vm::ServeSheet(sheet_);
    return done;
}

void Sheet::cancel() {
    vm::SheetCancel(sheet_);
}

void Sheet::help() {
    vm::SheetHelp(sheet_);
    vm::ServeSheet(sheet_);
}

void onPropertySheet(std::function<void(Sheet&)> fn) {
    vm::SetSheetHook([fn = std::move(fn)](HWND hwnd) {
        // This Sheet lives only while the function runs, so the function must not keep a reference
        // to it.
        Sheet s(hwnd);
        fn(s);
        return true;
    });
}

void onOpenFile(std::function<std::optional<std::string>(const OPENFILENAME&)> fn) {
    vm::SetOpenFileHook(std::move(fn));
}

} // namespace kw::test
