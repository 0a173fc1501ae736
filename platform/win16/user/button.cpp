// The "Button" control: push buttons, check boxes and radio buttons. A click is a press and a
// release inside the button (mouse or space bar); a disabled button gets no input and ignores
// BM_CLICK.
#include <map>
#include <string>

#include "win16/gdi/gdi_constants.h"
#include "win16/layer.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/focus.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

// Keeps the check mark, press and focus of each button window in a map, from WM_NCCREATE until
// WM_NCDESTROY, and turns mouse and keyboard input into clicks. ButtonProc follows a press through
// the entry's flags; a release inside, a released space bar and BM_CLICK all end in Click, which
// changes the mark of the automatic kinds and then tells the parent. The kind is read from the
// window style on each message, so a style change takes effect with the next one.
struct ButtonState {
    WORD check = 0;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
};

std::map<HWND, ButtonState> buttons;

ResetHook reset(ResetOrder::Windows, [] { buttons.clear(); });

// The low four style bits hold one kind number, not separate flags: 0x50010009 gives 9.
DWORD Kind(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F;
}

bool IsRadio(DWORD kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Unchecks the other automatic radio buttons of the group: the siblings between WS_GROUP marks.
void UncheckGroup(HWND hwnd) {
    HWND first = hwnd;
    // Walks back to the window that carries WS_GROUP, the clicked one included; without a mark it
    // ends at the first sibling.
    for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (GetWindowLong(h, GWL_STYLE) & WS_GROUP) break;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The starting window may bear the mark itself, so only a later mark ends the group. With
        // A(group) B C D(group) and C clicked, A and B are looked at, C is skipped and D stops the
        // walk.
        if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        if (h == hwnd || Kind(h) != BS_AUTORADIOBUTTON) continue;
        Window* w = FindWnd(h);
        // The low style bits mean other things in other classes, so the class procedure must
        // confirm that this is a button.
        if (w && w->cls->proc == ButtonProc) SendMessage(h, BM_SETCHECK, 0, 0);
    }
}

void Click(HWND hwnd) {
    auto it = buttons.find(hwnd);
    if (it == buttons.end()) return;
    DWORD kind = Kind(hwnd);
    if (kind == BS_AUTOCHECKBOX) it->second.check = it->second.check ? 0 : 1;
    // Cycles 0, 1, 2 and back to 0. The non-automatic kinds keep their mark here, and the program
    // sets it with BM_SETCHECK.
    if (kind == BS_AUTO3STATE) it->second.check = static_cast<WORD>((it->second.check + 1) % 3);
    if (kind == BS_AUTORADIOBUTTON) {
        it->second.check = 1;
        UncheckGroup(hwnd);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    // Comes last because the parent's handler may destroy the button; no state is touched
    // afterwards.
    NotifyParent(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The signed casts matter while the mouse is captured: 0xFFFE is -2, left of or above the
    // button, not 65534.
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    return PtInRect(&rc, pt) != FALSE;
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r; ControlFont(hwnd, msg, wParam, &r)) return r;
    if (msg == WM_NCCREATE) {
        buttons[hwnd] = ButtonState{};
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    auto it = buttons.find(hwnd);
    if (it == buttons.end()) return DefWindowProc(hwnd, msg, wParam, lParam);
    ButtonState& s = it->second;
    DWORD kind = Kind(hwnd);
    switch (msg) {
    case WM_NCDESTROY: buttons.erase(it); return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX) return 0;
        // The flags are set before SetCapture and SetFocus, which can send messages that come back
        // to this procedure.
        s.tracking = true;
        s.pushed = true;
        SetCapture(hwnd);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking) s.pushed = Inside(hwnd, lParam);
        return 0;
    case WM_LBUTTONUP: {
        if (!s.tracking) return 0;
        bool inside = Inside(hwnd, lParam);
        // The press is ended before the capture is released and before Click runs the parent's
        // code, so a nested message finds no press under way.
        s.tracking = false;
        s.pushed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (inside) Click(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && kind != BS_GROUPBOX) s.pushed = true;
        return 0;
    case WM_KEYUP:
        // Losing the focus clears pushed, so a space bar released after that makes no click.
        if (wParam == VK_SPACE && s.pushed) {
            s.pushed = false;
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS: s.focused = true; return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        s.pushed = false;
        if (s.tracking) {
            s.tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Click(hwnd);
        return 0;
    case BM_GETCHECK: return s.check;
    case BM_SETCHECK:
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || IsRadio(kind) || kind == BS_3STATE ||
            kind == BS_AUTO3STATE)
            s.check = static_cast<WORD>(wParam > 2 ? 1 : wParam);
        return 0;
    case BM_GETSTATE: return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE: s.pushed = wParam != 0; return 0;
    case BM_SETSTYLE: {
        LRESULT style = GetWindowLong(hwnd, GWL_STYLE);
        // Replaces the kind bits and keeps the rest: 0x50010000 with wParam 1 becomes 0x50010001.
        SetWindowLong(hwnd, GWL_STYLE, (style & ~LRESULT{0x0F}) | (wParam & 0x0F));
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: {
        char text[256] = "";
        GetWindowText(hwnd, text, sizeof text);
        bool push = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
        std::string shown = text;
        if (!push && kind != BS_GROUPBOX)
            shown =
                std::string(IsRadio(kind) ? (s.check ? "(o) " : "( ) ") : (s.check ? "[x] " : "[ ] ")) + text;
        PaintControl(hwnd, shown.c_str(),
                     push ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_VCENTER | DT_SINGLELINE, LTGRAY_BRUSH,
                     push);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
