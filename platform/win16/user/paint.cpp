// Update regions and the paint protocol.
#include <algorithm>
#include <vector>

#include "win16/gdi/window_bridge.h"
#include "win16/layer.h"
#include "win16/user/metrics.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {

// Keeps each window's pending repaint area as a list of client rectangles plus an erase flag, and
// runs the paint calls on top of it. InvalidateRect adds to the list through AddUpdate and
// ValidateRect takes away from it. NextWindowToPaint picks the window that gets WM_PAINT, and
// keeps picking it until its list is empty. BeginPaint hands out the DC and empties the list;
// EndPaint must follow on the same window. A static initialiser fills the table through which GDI
// asks about windows by handle.
void CaretPaintBegin(HWND hwnd);
void CaretPaintEnd(HWND hwnd);

namespace {

RECT ClientBox(const Window* w) {
    return RECT{0, 0, static_cast<int16_t>(w->client.right - w->client.left),
                static_cast<int16_t>(w->client.bottom - w->client.top)};
}

// r minus cut, as up to four disjoint pieces.
void Subtract(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    RECT i;
    if (!IntersectRect(&i, &r, &cut)) {
        out.push_back(r);
        return;
    }
    // The bands above and below take the full width, the side pieces only the height of the
    // overlap, so no pixel is listed twice: (0,0,10,10) minus (2,2,5,5) gives (0,0,10,2),
    // (0,5,10,10), (0,2,2,5) and (5,2,10,5).
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
}

RECT Bounds(const std::vector<RECT>& rects) {
    // UnionRect ignores an empty rectangle, so starting from zeros does not pull the origin into
    // the result; an empty list gives all zeros.
    RECT b{};
    for (const RECT& r : rects) UnionRect(&b, &b, &r);
    return b;
}

// Depth first, a parent before its children. A hidden window cuts off its whole subtree, whatever
// its children have pending.
Window* FindPaintable(Window* w) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (!w->update.empty()) return w;
    for (Window* c : w->children)
        if (Window* p = FindPaintable(c)) return p;
    return nullptr;
}

} // namespace

void AddUpdate(Window* w, const RECT& r, bool erase) {
    RECT box = ClientBox(w), clipped;
    if (!IntersectRect(&clipped, &r, &box)) return;
    // Taking the area out before adding it keeps the rectangles disjoint; invalidating the same
    // area twice leaves one entry.
    SubtractUpdate(w, clipped);
    w->update.push_back(clipped);
    if (erase) w->erasePending = true;
}

void SubtractUpdate(Window* w, const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& u : w->update) Subtract(u, r, out);
    w->update = std::move(out);
    // The erase request belongs to the pending area as a whole and ends when nothing of it is
    // left.
    if (w->update.empty()) w->erasePending = false;
}

Window* NextWindowToPaint(HWND filter) {
    if (filter) {
        Window* w = FindWnd(filter);
        // A filter looks at that window alone, not at its children. The walk from the top is
        // skipped here, so visibility is asked for separately.
        return w && IsVisibleChain(w) && !w->update.empty() ? w : nullptr;
    }
    for (Window* t : TopLevelWindows())
        if (Window* p = FindPaintable(t)) return p;
    return nullptr;
}

// Also serves ValidateRect without a rectangle, which drops everything pending.
void PaintWindowGone(Window* w) {
    w->update.clear();
    w->erasePending = false;
}

namespace {

bool LiveWindow(HWND hwnd) {
    return FindWnd(hwnd) != nullptr;
}

SIZE ClientSizeOf(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    if (!w) return SIZE{};
    return SIZE{static_cast<int16_t>(w->client.right - w->client.left),
                static_cast<int16_t>(w->client.bottom - w->client.top)};
}

POINT ClientScreenOrigin(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w ? ClientOrigin(w) : POINT{};
}

RECT ScreenRect(HWND hwnd) {
    RECT r{};
    if (FindWnd(hwnd)) GetWindowRect(hwnd, &r);
    return r;
}

bool HasOwnDC(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && (w->cls->style & CS_OWNDC);
}

bool ShownOnScreen(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && IsVisibleChain(w);
}

std::vector<HWND> ChildrenTopFirst(HWND hwnd) {
    std::vector<HWND> out;
    // Handle 0 stands for the screen, whose children are the top-level windows.
    if (hwnd == 0) {
        for (Window* t : TopLevelWindows()) out.push_back(t->hwnd);
    } else if (Window* w = FindWnd(hwnd)) {
        for (Window* c : w->children) out.push_back(c->hwnd);
    }
    return out;
}

std::vector<RECT> UpdateRegionOf(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w ? w->update : std::vector<RECT>{};
}

void* GdiDataOf(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w ? w->gdiData : nullptr;
}

void SetGdiDataOf(HWND hwnd, void* data) {
    if (Window* w = FindWnd(hwnd)) w->gdiData = data;
}

bool SysColorOf(int index, COLORREF* color) {
    // COLOR_ENDCOLORS is itself a valid index, so both ends are included.
    if (index < 0 || index > COLOR_ENDCOLORS) return false;
    *color = GetSysColor(index);
    return true;
}

// Nothing reads the value; the initialiser exists to fill the table during static initialisation.
const bool kQueriesFilled = [] {
    WindowQueries& q = Windows();
    q.isLive = LiveWindow;
    q.clientSize = ClientSizeOf;
    q.clientScreenOrigin = ClientScreenOrigin;
    q.screenRect = ScreenRect;
    q.hasOwnDC = HasOwnDC;
    q.shownOnScreen = ShownOnScreen;
    q.childrenTopFirst = ChildrenTopFirst;
    q.updateRegion = UpdateRegionOf;
    q.gdiData = GdiDataOf;
    q.setGdiData = SetGdiDataOf;
    q.sysColor = SysColorOf;
    return true;
}();

} // namespace

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        // Without a window each top-level window is invalidated whole: rect is not used, and
        // children are not touched.
        for (Window* t : TopLevelWindows()) InvalidateRect(t->hwnd, nullptr, erase);
        return;
    }
    Window* w = CheckWnd(hwnd, "InvalidateRect");
    if (!w) return;
    AddUpdate(w, rect ? *rect : ClientBox(w), erase != FALSE);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = CheckWnd(hwnd, "ValidateRect");
    if (!w) return;
    if (rect)
        SubtractUpdate(w, *rect);
    else
        PaintWindowGone(w);
}

void UpdateWindow(HWND hwnd) {
    Window* w = CheckWnd(hwnd, "UpdateWindow");
    // Goes straight to the window procedure, past the queue and anything posted earlier.
    if (w && IsVisibleChain(w) && !w->update.empty()) Send(w, WM_PAINT, 0, 0);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = CheckWnd(hwnd, "GetUpdateRect");
    if (!w) return FALSE;
    // Taken before the erase message, so the caller gets the area as it was before a handler could
    // change it.
    RECT b = Bounds(w->update);
    if (rect) *rect = b;
    if (erase && w->erasePending && !w->update.empty()) {
        // Erasing now, as BeginPaint would.
        w->erasePending = false;
        if (Gdi().beginPaintDC) {
            HDC dc = Gdi().beginPaintDC(hwnd, b);
            Send(w, WM_ERASEBKGND, dc, 0);
            if (dc && Gdi().endPaintDC) Gdi().endPaintDC(hwnd, dc);
        }
        // The WM_ERASEBKGND handler may have destroyed the window, so the old pointer cannot be
        // used.
        if (!(w = FindWnd(hwnd))) return FALSE;
    }
    return w->update.empty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = CheckWnd(hwnd, "BeginPaint");
    if (!w || !ps) return 0;
    *ps = PAINTSTRUCT{};
    ps->rcPaint = Bounds(w->update);
    bool erase = w->erasePending;
    w->erasePending = false;
    // EndPaint checks this mark; a call refused above does not set it.
    w->painting = true;
    CaretPaintBegin(hwnd);
    // GDI clips the paint DC to the update region, so it is cleared after.
    HDC dc = Gdi().beginPaintDC ? Gdi().beginPaintDC(hwnd, ps->rcPaint) : 0;
    w->update.clear();
    ps->hdc = dc;
    ps->fErase = erase ? TRUE : FALSE;
    // This comes last because the handler may destroy the window: w is not used after the send.
    if (erase) {
        // fErase tells the caller whether it still has to erase.
        LRESULT erased = Send(w, WM_ERASEBKGND, dc, 0);
        ps->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    // A plain lookup, since a window destroyed during its own painting is not misuse.
    Window* w = FindWnd(hwnd);
    if (!w) {
        // The window went while painting: the DC still has to go back.
        if (ps && ps->hdc && Gdi().endPaintDC) Gdi().endPaintDC(hwnd, ps->hdc);
        return;
    }
    if (!w->painting) {
        ReportMisuse("EndPaint without BeginPaint");
        return;
    }
    w->painting = false;
    if (ps && ps->hdc && Gdi().endPaintDC) Gdi().endPaintDC(hwnd, ps->hdc);
    CaretPaintEnd(hwnd);
}

} // namespace win16
