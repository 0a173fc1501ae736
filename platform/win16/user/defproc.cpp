// What a window does with the messages its procedure leaves alone.
#include "win16/gdi/window_bridge.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Gives the default answers to window messages, turning raw input into commands that are sent back
// to a window, so its own procedure can step in at each stage. A press on a scroll bar goes from
// the hit code through WM_NCLBUTTONDOWN and WM_SYSCOMMAND to ScrollBarPress. Alt+F4 goes from
// WM_SYSKEYDOWN through SC_CLOSE and WM_CLOSE to DestroyWindow. Mouse activation and the cursor
// are first offered to the parent.
LRESULT HitTest(Window* w, POINT pt) {
    RECT wr;
    GetWindowRect(w->hwnd, &wr);
    if (!PtInRect(&wr, pt)) return HTNOWHERE;
    POINT o = ClientOrigin(w);
    int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
    // The client area in screen coordinates: an origin of (100, 120) and a size of 200 by 150 give
    // right 300 and bottom 270. PtInRect leaves out those two edges, so x = 300 is already the
    // first column of a vertical bar.
    RECT client{o.x, o.y, clamp16(o.x + cw), clamp16(o.y + ch)};
    if (PtInRect(&client, pt)) return HTCLIENT;
    if ((w->style & WS_VSCROLL) && pt.x >= client.right &&
        pt.x < client.right + GetSystemMetrics(SM_CXVSCROLL) && pt.y >= client.top && pt.y < client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && pt.y >= client.bottom &&
        pt.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL) && pt.x >= client.left && pt.x < client.right)
        return HTHSCROLL;
    // WS_CAPTION is two bits, one of them WS_BORDER, so a plain non-zero test would give every
    // bordered window a caption. The frame above the client area counts as caption too.
    if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < client.top) return HTCAPTION;
    return HTBORDER;
}

} // namespace
} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWnd(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // A resource number in place of a name is not a pointer to text and must not be read as
        // one.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        if (lParam) {
            // The rectangle comes in as the window's and goes back as the client area's.
            RECT* rc = reinterpret_cast<RECT*>(lParam);
            *rc = ClientFromWindowRect(*rc, w->style);
        }
        return 0;
    case WM_NCHITTEST:
        // Signed halves, since screen coordinates can be negative: 0xFFF6 is -10, not 65526.
        return HitTest(w, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
    case WM_SETTEXT: w->text = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: return CopyBounded(w->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // 0 reports the background as not erased. With a brush but no DC or no drawing hook the
        // answer is 1, though nothing was drawn.
        if (!brush) return 0;
        if (Gdi().eraseBackground && wParam) return Gdi().eraseBackground(hwnd, wParam, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair validates the window; without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        if (wParam != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE:
        // A parent that passes the message on here asks its own parent in turn, so the outermost
        // window can decide first.
        if (w->parent) {
            LRESULT r = SendMessage(w->parent->hwnd, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if (w->parent && SendMessage(w->parent->hwnd, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // Signed because HTERROR is negative and would not match an unsigned word.
        int16_t hit = static_cast<int16_t>(LOWORD(lParam));
        if (hit == HTERROR) {
            UINT mouse = HIWORD(lParam);
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
            return FALSE;
        }
        if (hit == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        SetCursor(LoadCursor(0, IDC_ARROW));
        return FALSE;
    }
    case WM_NCLBUTTONDOWN:
        // The hit code rides in the low bits of the command, as in 0xF070 | 7 = 0xF077.
        // WM_SYSCOMMAND masks with 0xFFF0 to get 0xF070 back.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            SendMessage(hwnd, WM_SYSCOMMAND, (wParam == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) | wParam,
                        lParam);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SYSCHAR: {
        // Bit 29 is set when Alt was down.
        if (!(lParam & (1 << 29))) {
            // A character typed with nothing focused.
            if (wParam != VK_ESCAPE) MessageBeep(0);
            return 0;
        }
        if (wParam == VK_TAB || wParam == VK_ESCAPE) return 0; // the task switch keys
        // Alt and a character look for a menu mnemonic in the top-level window.
        SendMessage(TopOf(w)->hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        // Sent as WM_CLOSE and not destroyed here, so the window's procedure can refuse.
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_KEYMENU:
            // No menu bar has mnemonics here; Alt+Space would open the system menu.
            if (LOWORD(lParam) != ' ') MessageBeep(0);
            return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_VSCROLL:
        case SC_HSCROLL:
            ScrollBarPress(w, (wParam & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ,
                           POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
            return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            SendMessage(TopOf(w)->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP: return 0;
    default: return 0;
    }
}

} // namespace win16
