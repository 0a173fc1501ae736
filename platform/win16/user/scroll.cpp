// Window scroll bars: a range and a position each; no bar is drawn.
#include <algorithm>

#include "win16/layer.h"
#include "win16/user/metrics.h"
#include "win16/user/scroll.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Keeps a range and a position for a window's two scroll bars, and turns a press on a bar into
// scroll messages. Setters and getters reach the state through BarOf, which gives null for a dead
// window or a bar other than SB_HORZ and SB_VERT. Showing or hiding a bar flips a style bit and
// recalculates the client area, which can run window procedures.
DWORD StyleBit(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

ScrollBarState* BarOf(HWND hwnd, int bar, const char* call) {
    Window* w = CheckWnd(hwnd, call);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return &w->scroll[bar];
}

void ShowBar(Window* w, int bar, bool show) {
    DWORD bit = StyleBit(bar);
    // Without a change there is no recalculation, and so no needless WM_SIZE.
    if (((w->style & bit) != 0) == show) return;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    RecalcClient(w); // a re-entry point: WM_SIZE goes out now
}

} // namespace

void ScrollBarPress(Window* w, int bar, POINT pt) {
    bool vert = bar == SB_VERT;
    POINT o = ClientOrigin(w);
    int length = vert ? w->client.bottom - w->client.top : w->client.right - w->client.left;
    int at = vert ? pt.y - o.y : pt.x - o.x;
    int arrow = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
    int thumb = GetSystemMetrics(vert ? SM_CYVTHUMB : SM_CXHTHUMB);
    const ScrollBarState& s = w->scroll[bar];
    int track = std::max(length - 2 * arrow - thumb, 0);
    // With length 200, arrows and thumb of 16, the track is 152; position 50 in 0 to 100 puts the
    // thumb at 16 + 76 = 92. A press at 60 pages up, at 92 to 107 does nothing, from 108 pages
    // down, and from 184 is the lower arrow.
    int thumbStart = arrow + (s.max > s.min ? (s.pos - s.min) * track / (s.max - s.min) : 0);
    WPARAM code;
    if (at < arrow)
        code = SB_LINEUP;
    else if (at >= length - arrow)
        code = SB_LINEDOWN;
    else if (at < thumbStart)
        code = SB_PAGEUP;
    else if (at >= thumbStart + thumb)
        code = SB_PAGEDOWN;
    else
        return; // the thumb moves only by dragging
    UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
    HWND hwnd = w->hwnd;
    // The position is not moved here; that is left to the window procedure.
    Send(w, msg, code, 0);
    if (Window* still = FindWnd(hwnd)) Send(still, msg, SB_ENDSCROLL, 0);
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL) {
    if (bar == SB_BOTH) {
        SetScrollRange(hwnd, SB_HORZ, min, max, FALSE);
        SetScrollRange(hwnd, SB_VERT, min, max, FALSE);
        return;
    }
    ScrollBarState* s = BarOf(hwnd, bar, "SetScrollRange");
    if (!s) return;
    if (max < min) std::swap(min, max);
    // The span is capped at 0x7FFF: 0 to 40000 becomes 0 to 32767.
    if (max - min > 0x7FFF) max = min + 0x7FFF;
    s->min = min;
    s->max = max;
    s->pos = std::clamp(s->pos, min, max);
    // Comes last because it can run handlers, after range and position agree. Equal limits hide
    // the bar.
    ShowBar(FindWnd(hwnd), bar, min != max);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    ScrollBarState* s = BarOf(hwnd, bar, "GetScrollRange");
    Window* w = FindWnd(hwnd);
    bool shown = w && (w->style & StyleBit(bar));
    // A hidden bar reports 0 and 0, though its stored range is kept.
    if (min) *min = s && shown ? s->min : 0;
    if (max) *max = s && shown ? s->max : 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
    ScrollBarState* s = BarOf(hwnd, bar, "SetScrollPos");
    if (!s) return 0;
    int old = s->pos;
    s->pos = std::clamp(pos, s->min, s->max);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    ScrollBarState* s = BarOf(hwnd, bar, "GetScrollPos");
    return s ? s->pos : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = CheckWnd(hwnd, "ShowScrollBar");
    if (!w) return;
    if (bar == SB_BOTH || bar == SB_HORZ) ShowBar(w, SB_HORZ, show);
    // Changing the first bar may have destroyed the window.
    if ((bar == SB_BOTH || bar == SB_VERT) && FindWnd(hwnd)) ShowBar(w, SB_VERT, show);
}

} // namespace win16
