// Window calls the dialogs and tool windows use beside the core window manager: frame sizes,
// scrolling a client area, the focus rectangle and radio groups.
#include "win16/gdi/gdi.h"
#include "win16/layer.h"
#include "win16/user/dialog.h"
#include "win16/user/metrics.h"
#include "win16/user/wnd_internal.h"

namespace win16 {
using namespace win16::ext;

namespace {
constexpr int kMenuHeight = 18;
} // namespace

void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    AdjustWindowRectEx(rect, style, menu, 0);
}

void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return;
    if (exStyle & WS_EX_DLGMODALFRAME) style |= WS_DLGFRAME;
    // The frame is what the window manager takes off a window of that style, scroll bars excepted.
    RECT probe{0, 0, 1000, 1000};
    RECT inner = ClientFromWindowRect(probe, style & ~(WS_HSCROLL | WS_VSCROLL));
    rect->left = static_cast<int16_t>(rect->left - inner.left);
    rect->top = static_cast<int16_t>(rect->top - inner.top - (menu ? kMenuHeight : 0));
    rect->right = static_cast<int16_t>(rect->right + (probe.right - inner.right));
    rect->bottom = static_cast<int16_t>(rect->bottom + (probe.bottom - inner.bottom));
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Window* w = CheckWnd(hwnd, "ScrollWindow");
    if (!w || (dx == 0 && dy == 0)) return;
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = scroll ? *scroll : client;
    RECT update{};
    if (HDC dc = GetDC(hwnd)) {
        ScrollDC(dc, dx, dy, &area, clip ? clip : &client, 0, &update);
        ReleaseDC(hwnd, dc);
    }
    // Without a rectangle the children move with the contents.
    if (!scroll) {
        std::vector<HWND> children;
        for (Window* c : w->children) children.push_back(c->hwnd);
        for (HWND c : children) {
            Window* cw = FindWnd(c);
            if (!cw) continue;
            SetWindowPos(c, 0, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (IsWindow(hwnd) && !IsRectEmpty(&update)) InvalidateRect(hwnd, &update, TRUE);
}

// An inverted frame one pixel wide: drawn twice, it is gone.
void DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    PatBlt(hdc, rect->left, rect->top, w, 1, DSTINVERT);
    if (h > 1) PatBlt(hdc, rect->left, rect->bottom - 1, w, 1, DSTINVERT);
    if (h > 2) {
        PatBlt(hdc, rect->left, rect->top + 1, 1, h - 2, DSTINVERT);
        if (w > 1) PatBlt(hdc, rect->right - 1, rect->top + 1, 1, h - 2, DSTINVERT);
    }
}

void CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
    if (!CheckWnd(hDlg, "CheckRadioButton")) return;
    for (int id = firstId; id <= lastId; ++id)
        if (HWND ctl = GetDlgItem(hDlg, id)) SendMessage(ctl, BM_SETCHECK, id == checkId ? 1 : 0, 0);
}

} // namespace win16
