/*
 * Moves the viewport origin of the drawing DC and fits the visible size to it. Both messages end
 * in SetViewOrigin; SetPaintDCMsg stores the new DC first, so that the origin lands on that one.
 * The window's own DC has to keep its origin after ReleaseDC, because it is read back later
 * through GetDC.
 */
#include "richtext/engine/view_origin.h"

#include "richtext/engine/engine_window.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"

namespace kw::rtc {

using namespace win16;

void SetViewOrigin(HWND hwnd, EditState* es, int16_t fRedraw, int16_t x, int16_t y) {
    if (!EditingGuardPasses(es)) return;
    HDC hdc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    SetViewportOrg(hdc, x, y);
    // A client width of 640 with x at 40 leaves 600; with x at 700 it gives 0, not a negative
    // width.
    es->rcView.right = client.right - x > 0 ? static_cast<int16_t>(client.right - x) : 0;
    es->rcView.bottom = client.bottom - y > 0 ? static_cast<int16_t>(client.bottom - y) : 0;
    if (!es->hdcForeign) ReleaseDC(hwnd, hdc);
    // The caret is placed even when no redraw is asked for.
    PlaceCaret(hwnd, &reinterpret_cast<EngineBlock*>(es)->doc, es, es->lpHeap);
    if (!fRedraw || !StillHasBlock(hwnd)) return;
    RefreshView(hwnd, es, 1);
    NoOpHook3(0, 0, 0);
}

LRESULT SetViewOriginMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    SetViewOrigin(hwnd, &block->edit, static_cast<int16_t>(wParam), static_cast<int16_t>(LOWORD(lParam)),
                  static_cast<int16_t>(HIWORD(lParam)));
    return 0;
}

// The new DC takes the origin that the window's own DC has.
LRESULT SetPaintDCMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    POINT origin{};
    if (HDC own = GetDC(hwnd)) {
        const DWORD org = GetViewportOrg(own);
        origin = POINT{static_cast<int16_t>(LOWORD(org)), static_cast<int16_t>(HIWORD(org))};
        ReleaseDC(hwnd, own);
    }
    block->edit.hdcForeign = wParam;
    SetViewOrigin(hwnd, &block->edit, 1, static_cast<int16_t>(origin.x), static_cast<int16_t>(origin.y));
    return 0;
}

} // namespace kw::rtc
