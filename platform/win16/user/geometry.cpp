// Showing, moving and sizing windows; rectangles and coordinates.
#include <algorithm>
#include <vector>

#include "win16/gdi/window_bridge.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Changes the visibility, size, position and stacking of windows, and answers coordinate and
// hit-test questions. A child's rectangle is kept in its parent's client coordinates and a
// top-level one in screen coordinates, so conversions go through ClientOrigin. Single and deferred
// moves meet in SetWindowPos, which reorders, stores the new rectangle, recalculates the client
// area and then leaves showing or hiding to ShowWindow. Messages sent on the way may destroy the
// window, so it is looked up again before further use. Child and top-level lists run from topmost
// to bottom, and both painting order and hit tests depend on that.
void InvalidateTree(Window* w) {
    AddUpdate(w,
              RECT{0, 0, static_cast<int16_t>(w->client.right - w->client.left),
                   static_cast<int16_t>(w->client.bottom - w->client.top)},
              true);
    for (Window* c : w->children)
        if (c->style & WS_VISIBLE) InvalidateTree(c);
}

// A top-level window has no parent to repaint. Callers that move a window must call this before
// storing the new rectangle, since it marks the area the window holds now.
void InvalidateParentArea(Window* w) {
    if (!w->parent) return;
    RECT r = w->rect; // in the parent's client coordinates
    InvalidateRect(w->parent->hwnd, &r, TRUE);
}

// The window is taken out first, so it is listed once. Otherwise it goes directly behind the given
// sibling: in A, B, C, putting A after C gives B, C, A. A sibling that is not in the list puts the
// window on top.
void ZOrder(Window* w, HWND after) {
    auto& list = w->parent ? w->parent->children : TopLevelWindows();
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (after == HWND_TOP) {
        list.insert(list.begin(), w);
    } else if (after == HWND_BOTTOM) {
        list.push_back(w);
    } else {
        auto it = std::find_if(list.begin(), list.end(), [&](Window* s) { return s->hwnd == after; });
        list.insert(it == list.end() ? list.begin() : it + 1, w);
    }
}

struct DeferredPos {
    HWND hwnd, after;
    int x, y, cx, cy;
    UINT flags;
};
// Open batches form a stack, and a batch's handle is its position plus one, which keeps 0 free to
// mean failure.
std::vector<std::vector<DeferredPos>> deferred;

} // namespace

// Batches still open are dropped without being applied.
void ResetGeometry() {
    deferred.clear();
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

// Returns whether the window's own visible bit was set before the call, whatever its ancestors'
// state.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = CheckWnd(hwnd, "ShowWindow");
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (cmd == SW_HIDE) {
        if (!was) return FALSE;
        Send(w, WM_SHOWWINDOW, FALSE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window.
        if (!FindWnd(hwnd)) return was;
        w->style &= ~WS_VISIBLE;
        InvalidateParentArea(w);
        // Does nothing unless this is the active top-level window.
        ActivateNextAfter(w);
        return was;
    }
    if (!was) {
        Send(w, WM_SHOWWINDOW, TRUE, 0);
        if (!FindWnd(hwnd)) return was;
        w->style |= WS_VISIBLE;
        // Under a hidden ancestor nothing can be seen, so nothing is marked for painting.
        if (IsVisibleChain(w)) InvalidateTree(w);
    }
    if (cmd == SW_SHOWMAXIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED ||
        cmd == SW_SHOWMINNOACTIVE || cmd == SW_RESTORE) {
        DWORD old = w->style;
        // Both bits are cleared first, so at most one is set afterwards; SW_RESTORE leaves
        // neither. WM_SIZE follows only if the style really changed.
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        if (cmd == SW_SHOWMAXIMIZED) w->style |= WS_MAXIMIZE;
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
            w->style |= WS_MINIMIZE;
        if (old != w->style) {
            int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
            WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                          : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                     : SIZE_RESTORED;
            Send(w, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(cw), static_cast<WORD>(ch)));
        }
    }
    bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE;
    // The lookup comes before the style is read because WM_SIZE may have destroyed the window.
    // Only a window that was hidden before the call is activated.
    if (activate && FindWnd(hwnd) && !(w->style & WS_CHILD) && !was) SetActiveWindow(hwnd);
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && IsVisibleChain(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns FALSE only for a bad handle; a window destroyed during the call still gives TRUE. With
// both move and size, the size counts from the new corner: (10, 10, 60, 40) moved to (100, 20) is
// first (100, 20, 150, 50), then a size of 80 by 25 makes it (100, 20, 180, 45).
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = CheckWnd(hwnd, "SetWindowPos");
    if (!w) return FALSE;
    RECT old = w->rect;
    RECT r = old;
    if (!(flags & SWP_NOMOVE)) {
        int wd = r.right - r.left, ht = r.bottom - r.top;
        r.left = clamp16(x), r.top = clamp16(y);
        // Added as long long, so the sum cannot overflow before it is clamped.
        r.right = clamp16(static_cast<long long>(r.left) + wd),
        r.bottom = clamp16(static_cast<long long>(r.top) + ht);
    }
    if (!(flags & SWP_NOSIZE)) {
        // A negative size counts as 0.
        r.right = clamp16(static_cast<long long>(r.left) + std::max(cx, 0));
        r.bottom = clamp16(static_cast<long long>(r.top) + std::max(cy, 0));
    }
    if (!(flags & SWP_NOZORDER)) ZOrder(w, after);
    bool changed = !EqualRect(&r, &old);
    // The window still has its old rectangle here, so the parent repaints the area being left.
    if (changed && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) InvalidateParentArea(w);
    w->rect = r;
    if (changed || (flags & SWP_FRAMECHANGED)) {
        RecalcClient(w);
        // Recalculating the client area may end with the window destroyed.
        if (!FindWnd(hwnd)) return TRUE;
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

HDWP BeginDeferWindowPos(int) {
    deferred.emplace_back();
    return static_cast<HDWP>(deferred.size());
}

// Handles are not checked here but when the batch is applied. Any batch still open can be added
// to, not just the newest.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    if (info == 0 || info > deferred.size()) return 0;
    deferred[info - 1].push_back(DeferredPos{hwnd, after, x, y, cx, cy, flags});
    return info;
}

// Batches must end in reverse order: with 1 and 2 open, ending 1 gives FALSE until 2 has ended.
BOOL EndDeferWindowPos(HDWP info) {
    if (info == 0 || info != deferred.size()) return FALSE;
    // The batch leaves the stack before it is applied, because the moves can run window procedures
    // that open batches of their own.
    std::vector<DeferredPos> list = std::move(deferred.back());
    deferred.pop_back();
    for (const DeferredPos& d : list) SetWindowPos(d.hwnd, d.after, d.x, d.y, d.cx, d.cy, d.flags);
    return TRUE;
}

// Only the stacking changes; the rectangle stays, so the client area is not recalculated.
BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = CheckWnd(hwnd, "GetClientRect");
    if (!rect) return;
    if (!w) {
        *rect = RECT{};
        return;
    }
    *rect = RECT{0, 0, static_cast<int16_t>(w->client.right - w->client.left),
                 static_cast<int16_t>(w->client.bottom - w->client.top)};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = CheckWnd(hwnd, "GetWindowRect");
    if (!rect) return;
    if (!w) {
        *rect = RECT{};
        return;
    }
    *rect = w->rect;
    // A child's rectangle is shifted to the screen: with the parent's client origin at (100, 50),
    // (5, 5, 25, 15) becomes (105, 55, 125, 65).
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(rect, o.x, o.y);
    }
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = FindWnd(hwnd);
    if (!w || !pt) return;
    POINT o = ClientOrigin(w);
    pt->x = clamp16(pt->x + o.x);
    pt->y = clamp16(pt->y + o.y);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = FindWnd(hwnd);
    if (!w || !pt) return;
    POINT o = ClientOrigin(w);
    pt->x = clamp16(pt->x - o.x);
    pt->y = clamp16(pt->y - o.y);
}

// Goes down from the topmost visible top-level window under the point to the deepest visible,
// enabled child there. Disabled children are passed over, so what lies behind them, or the parent,
// is hit instead.
HWND WindowFromPoint(POINT pt) {
    for (Window* t : TopLevelWindows()) {
        if (!(t->style & WS_VISIBLE) || !PtInRect(&t->rect, pt)) continue;
        Window* w = t;
        for (;;) {
            if (w->style & WS_DISABLED) return w->hwnd; // its children are disabled with it
            POINT o = ClientOrigin(w);
            // Child rectangles are relative to this window's client area, so the point is
            // converted again at each level.
            POINT local{clamp16(pt.x - o.x), clamp16(pt.y - o.y)};
            Window* hit = nullptr;
            for (Window* c : w->children) {
                if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && PtInRect(&c->rect, local)) {
                    hit = c;
                    break;
                }
            }
            if (!hit) return w->hwnd;
            w = hit;
        }
    }
    return 0;
}

// The point is in the parent's client coordinates, and only direct children are tried, hidden and
// disabled ones included. Outside the client area the result is 0; inside it but over no child,
// the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* w = FindWnd(parent);
    if (!w) return 0;
    RECT client{0, 0, static_cast<int16_t>(w->client.right - w->client.left),
                static_cast<int16_t>(w->client.bottom - w->client.top)};
    if (!PtInRect(&client, pt)) return 0;
    for (Window* c : w->children)
        if (PtInRect(&c->rect, pt)) return c->hwnd;
    return parent;
}

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r) *r = RECT{clamp16(left), clamp16(top), clamp16(right), clamp16(bottom)};
}
void SetRectEmpty(RECT* r) {
    if (r) *r = RECT{};
}
// A null or inverted rectangle counts as empty.
BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL PtInRect(const RECT* r, POINT pt) {
    // The right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10.
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not intersect: 0 to 10 and 10 to 20 give left 10 and right 10,
    // which is empty.
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
// An empty rectangle adds nothing, wherever it lies, so the result is then the other one.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (IsRectEmpty(a))
        *dst = IsRectEmpty(b) ? RECT{} : *b;
    else if (IsRectEmpty(b))
        *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(dst);
}
void OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return;
    *r = RECT{clamp16(r->left + dx), clamp16(r->top + dy), clamp16(r->right + dx), clamp16(r->bottom + dy)};
}
// Each side moves outwards, so the width grows by twice dx; negative amounts shrink. (10, 10, 20,
// 20) by 2 and 3 gives (8, 7, 22, 23).
void InflateRect(RECT* r, int dx, int dy) {
    if (!r) return;
    *r = RECT{clamp16(r->left - dx), clamp16(r->top - dy), clamp16(r->right + dx), clamp16(r->bottom + dy)};
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
void CopyRect(RECT* dst, const RECT* src) {
    if (dst && src) *dst = *src;
}

} // namespace win16
