/*
 * Runs a splitter bar that the user drags up or down and that tells its parent when the drag ends.
 * The state lies in a movable local block whose handle is kept in window word 0 from WM_CREATE to
 * WM_DESTROY. Pressing the button captures the mouse and draws an inverted line, moving shifts the
 * line, and releasing removes it and sends WM_COMMAND. PANEM_GETPOSITION then gives the place
 * where it was dropped.
 */
#include <cstdint>

#include "richtext/control/library.h"
#include "richtext/control/pane_windows.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The position is a y in the parent's client area, stored as the mouse gives it; only the drawn
// line is clamped.
struct PaneState {
    int32_t position;
    uint8_t dragging;
};

// The grey drag line at the stored position; drawn twice it leaves the screen as it was.
void DrawDragLine(HWND pane, const PaneState& s) {
    const HWND parent = GetParent(pane);
    RECT own{}, outer{};
    GetWindowRect(pane, &own);
    GetWindowRect(parent, &outer);
    int y = outer.top + s.position;
    if (y < outer.top + 1) y = outer.top + 1;
    if (y > outer.bottom - 1) y = outer.bottom - 1;
    // The screen's own context lets the line run over the windows beneath it.
    const HDC dc = GetDC(0);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, own.left, y, own.right - own.left, 1, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
}

} // namespace

LRESULT PANEWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto h = static_cast<HLOCAL>(GetWindowWord(hwnd, 0));
    switch (msg) {
    case WM_CREATE: {
        const HLOCAL state = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(PaneState));
        if (!state) {
            DestroyWindow(hwnd);
            return -1;
        }
        SetWindowWord(hwnd, 0, static_cast<WORD>(state));
        return 0;
    }
    case WM_DESTROY:
        if (h) LocalFree(h);
        SetWindowWord(hwnd, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        r.left = r.right - RtcLibrary().vScrollWidth;
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case PANEM_GETPOSITION: {
        auto* s = h ? static_cast<PaneState*>(LocalLock(h)) : nullptr;
        if (!s) return 0;
        const auto r = static_cast<uint16_t>(s->position);
        LocalUnlock(h);
        return r;
    }
    case 0x0402: return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        auto* s = h ? static_cast<PaneState*>(LocalLock(h)) : nullptr;
        if (!s) return 0;
        // The casts keep the sign: with the mouse captured, a point above the bar has a negative
        // y.
        POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        bool notify = false;
        if (msg == WM_LBUTTONDOWN && !s->dragging) {
            SetCapture(hwnd);
            s->dragging = 1;
            DrawDragLine(hwnd, *s);
            // A press goes on as a move, which wipes the line just drawn and puts it under the
            // pointer.
            msg = WM_MOUSEMOVE;
        }
        if (msg == WM_MOUSEMOVE) {
            if (const HCURSOR c = RtcLibrary().splitV) SetCursor(c);
            if (s->dragging) {
                ClientToScreen(hwnd, &p);
                ScreenToClient(GetParent(hwnd), &p);
                // Must come before the position changes, since only a second draw at the same
                // place erases the line.
                DrawDragLine(hwnd, *s);
                s->position = p.y;
                DrawDragLine(hwnd, *s);
            }
        } else if (msg == WM_LBUTTONUP && s->dragging) {
            ReleaseCapture();
            DrawDragLine(hwnd, *s);
            s->dragging = 0;
            notify = true;
        }
        // Unlocked before the parent is told, because its handler may query the bar or destroy it.
        LocalUnlock(h);
        if (notify)
            SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID)),
                        MAKELPARAM(hwnd, 1));
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
