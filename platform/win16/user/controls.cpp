// The system classes: found after the local and global classes, never unregistered.
#include <vector>

#include "win16/kernel/strings.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/focus.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

WndClass MakeClass(const char* name, ATOM atom, UINT style, WNDPROC proc, int extra, const char* cursor,
                   HBRUSH background) {
    WndClass c;
    c.name = name;
    c.atom = atom;
    c.style = style | CS_GLOBALCLASS;
    c.proc = proc;
    c.cbWndExtra = extra;
    c.cursor = LoadCursor(0, cursor);
    c.background = background;
    return c;
}

std::vector<WndClass>& SystemClasses() {
    static std::vector<WndClass> classes = [] {
        std::vector<WndClass> v;
        v.push_back(MakeClass("Edit", 0, CS_DBLCLKS, EditProc, 0, IDC_IBEAM, 0));
        v.push_back(MakeClass("Button", 0, CS_DBLCLKS, ButtonProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("Static", 0, 0, StaticProc, 0, IDC_ARROW, 0));
        v.push_back(MakeClass("#32770", INTRESOURCE_ID(WC_DIALOG), 0, DialogClassProc, DLGWINDOWEXTRA,
                              IDC_ARROW, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
        return v;
    }();
    return classes;
}

} // namespace

WndClass* FindSystemClass(const char* name) {
    if (!name) return nullptr;
    for (WndClass& c : SystemClasses()) {
        if (IS_INTRESOURCE(name) ? c.atom && c.atom == INTRESOURCE_ID(name) : FoldEqual(c.name, name))
            return &c;
    }
    return nullptr;
}

void NotifyParent(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(ctl)), MAKELPARAM(ctl, code));
}

// Text drawn by nobody: the layer is headless, so painting only validates.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
