/*
 * Paints the tab-stop bar from the entry table that the caller has locked. The edge lines come
 * first, then the default tab marks, and last the shown markers, which therefore cover any mark
 * beneath them. Positions are kept in document pixels and pass through ClientX on their way to the
 * screen, while default tabs are stepped in document units.
 */
#include <algorithm>

#include "richtext/control/tools/tab_bar_internal.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc::tools {

using namespace win16;

namespace {

void Edges(HDC dc, const RECT& client) {
    const HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HPEN grey = CreatePen(PS_SOLID, 1, RGB(127, 127, 127));
    const HGDIOBJ old = SelectObject(dc, white);
    MoveTo(dc, 0, 0);
    LineTo(dc, client.right, 0);
    SelectObject(dc, grey);
    MoveTo(dc, 0, client.bottom - 1);
    LineTo(dc, client.right, client.bottom - 1);
    // The pens must be out of the device context before they can be deleted.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(grey);
}

// Light marks at the default tab positions after the last tab stop (or the start of the first
// line) up to the right indent, or the bar's end when none is shown.
void DefaultMarks(HWND hwnd, HDC dc, const TabLock& t, const RECT& client) {
    const int32_t every = t->defaultTab;
    // Spacings below 100 units get no marks; this also keeps 0 out of the division below.
    if (every <= 99) return;
    int32_t from = 0;
    if (t->tabCount > 0) {
        const TabBarEntry& last = t.entry(t.count() - 1);
        from = last.position + Anchor(t.get(), last.kind);
    } else {
        const TabBarEntry& left = t.entry(kTabSlotLeftIndent);
        const TabBarEntry& first = t.entry(kTabSlotFirstIndent);
        if (Shown(left) && Shown(first))
            from = std::min(left.position, first.position);
        else if (Shown(left) || Shown(first))
            from = Shown(left) ? left.position : first.position;
    }
    const TabBarEntry& right = t.entry(kTabSlotRightIndent);
    const int32_t endPixels =
        Shown(right) ? right.position + Anchor(t.get(), right.kind) : client.right + t->scroll - t->origin;
    const int32_t end = PixelsToUnits(hwnd, t.get(), endPixels);
    const HBITMAP mark = DefaultMarkBitmap();
    BITMAP info{};
    if (!mark || !GetObject(mark, sizeof info, &info)) return;
    // Starts at the first multiple strictly after `from`: with a spacing of 500, both 1000 and
    // 1200 lead to 1500.
    for (int32_t at = PixelsToUnits(hwnd, t.get(), from) / every * every + every; at <= end; at += every) {
        const int32_t x = ClientX(t.get(), UnitsToPixels(hwnd, t.get(), at)) - info.bmWidth / 2;
        // Later marks lie further right still, so the loop can end here.
        if (x > client.right) break;
        DrawMarker(dc, mark, x, 1);
    }
}

} // namespace

void PaintTabBar(HWND hwnd, const TabLock& t) {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(hwnd, &client);
        Edges(dc, client);
        DefaultMarks(hwnd, dc, t, client);
        for (int slot = 0; slot < t.count(); ++slot) {
            const TabBarEntry& e = t.entry(slot);
            if (Shown(e)) DrawMarker(dc, MarkerBitmap(e.kind), ClientX(t.get(), e.position), 1);
        }
    }
    // Called even without a device context, to match BeginPaint.
    EndPaint(hwnd, &ps);
}

} // namespace kw::rtc::tools
