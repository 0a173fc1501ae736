/*
 * Keeps one child engine window alive inside the engine's own window and lends it the viewer's DC
 * whenever the clipboard contents must be drawn or scrolled. Sizing and painting both create the
 * child on demand, and an empty area destroys it again. The link between the calls is
 * hwndClipViewer in the edit state. While the child scrolls it sends notifications, which
 * ClipViewNotify turns into scroll bar calls on the viewer's window.
 */
#include "richtext/engine/clip_viewer.h"

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint32_t kClipViewStyle = WS_CHILD | WS_CLIPCHILDREN | VXS_STYLE80;

// Both handles are needed: the fragment is inserted together with its text, so one alone counts as
// no document.
bool HasClipboardDocument() {
    const ClipboardHandles h = RememberedClipboardData();
    return h.text && h.native;
}

// Only a window that is still there may be asked for its scroll bars.
HWND Viewer(const EditState* es) {
    return es->hwndCbViewer && IsWindow(es->hwndCbViewer) ? es->hwndCbViewer : 0;
}

int16_t LowAnswer(HWND child, UINT msg) {
    return static_cast<int16_t>(LOWORD(SendMessage(child, msg, 0, 0)));
}

} // namespace

int16_t CreateClipViewEngine(HWND hwnd, EditState* es, const RECT& rect) {
    if (es->hwndClipViewer) return 0;
    const auto instance = static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
    const HWND child =
        CreateWindow(kEngineClass, "", kClipViewStyle, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, hwnd, IDC_CLIPVIEWER, instance, nullptr);
    if (!child) return 0;
    es->hwndClipViewer = child;
    // The child gets the same viewport origin as its parent's DC; without a DC it stays at 0, 0.
    POINT origin{};
    if (HDC own = GetDC(hwnd)) {
        const DWORD org = GetViewportOrg(own);
        origin = POINT{static_cast<int16_t>(LOWORD(org)), static_cast<int16_t>(HIWORD(org))};
        ReleaseDC(hwnd, own);
    }
    SendMessage(child, VXM_SETVIEWORIGIN, 0,
                MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    SendMessage(child, VXM_SETVSCROLLNOTIFY, 1, 0);
    SendMessage(child, VXM_SETHSCROLLNOTIFY, 1, 0);
    SendMessage(child, VXM_SETMARGINS, 0, MAKELPARAM(es->wLeftMarginDoc, es->wTopMarginDoc));
    SendMessage(child, VXM_SETTEXTAREA, 0, MAKELPARAM(es->wTextWidthDoc, es->wTextHeightDoc));
    const ClipboardHandles h = RememberedClipboardData();
    if (h.text && h.native) {
        // The pair lives on the stack, which is enough because SendMessage returns only after the
        // child has handled it. The text comes first, the native fragment second.
        WORD pair[2] = {static_cast<WORD>(h.text), static_cast<WORD>(h.native)};
        SendMessage(child, VXM_INSERTNATIVEFRAGMENT, 0, reinterpret_cast<LPARAM>(pair));
    }
    return 1;
}

void DestroyClipViewEngine(EditState* es) {
    const HWND child = es->hwndClipViewer;
    if (!child) return;
    // The field is cleared before the window goes, so code run by the destruction finds no child
    // there.
    es->hwndClipViewer = 0;
    DestroyWindow(child);
}

void SizeClipViewEngine(HWND hwnd, EditState* es, HGLOBAL rectHandle) {
    if (!HasClipboardDocument()) return;
    const auto* p = rectHandle && GlobalSize(rectHandle) >= sizeof(RECT)
                        ? static_cast<const RECT*>(GlobalLock(rectHandle))
                        : nullptr;
    if (!p) return;
    // The rectangle is copied and the block unlocked before windows are created, moved or
    // destroyed.
    const RECT rect = *p;
    GlobalUnlock(rectHandle);
    // An empty area means the viewer has nothing to show: no child for it.
    if (IsRectEmpty(&rect)) {
        DestroyClipViewEngine(es);
        return;
    }
    if (!es->hwndClipViewer) CreateClipViewEngine(hwnd, es, rect);
    // The area is the viewer's client rectangle, so its right and bottom are its size.
    if (es->hwndClipViewer)
        MoveWindow(es->hwndClipViewer, rect.left, rect.top, rect.right, rect.bottom, FALSE);
}

void PaintClipViewEngine(HWND hwnd, EditState* es, HGLOBAL paint) {
    if (!es->hwndClipViewer) {
        // With no viewer window the child starts with an empty rectangle.
        RECT client{};
        if (const HWND viewer = Viewer(es)) GetClientRect(viewer, &client);
        CreateClipViewEngine(hwnd, es, client);
    }
    const HWND child = es->hwndClipViewer;
    const auto* p = child && paint && GlobalSize(paint) >= sizeof(PAINTSTRUCT)
                        ? static_cast<const PAINTSTRUCT*>(GlobalLock(paint))
                        : nullptr;
    if (!p) return;
    const PAINTSTRUCT ps = *p;
    GlobalUnlock(paint);
    // The DC is the viewer's and is lent for this one paint; the last message takes it away again.
    SendMessage(child, VXM_SETPAINTDC, ps.hdc, 0);
    SendMessage(child, VXM_PAINTRECT, 0, reinterpret_cast<LPARAM>(&ps.rcPaint));
    SendMessage(child, VXM_SETPAINTDC, 0, 0);
}

void ScrollClipViewEngine(EditState* es, UINT msg, LPARAM lParam) {
    const HWND child = es->hwndClipViewer;
    const HWND viewer = Viewer(es);
    if (!child || !viewer) return;
    SendMessage(child, VXM_SETPAINTDC, GetDC(viewer), 0);
    // The viewer packs the scroll code in the low word and the thumb position in the high word. A
    // scroll message wants the code in wParam and the position in the low word of lParam: code 4
    // with position 30 becomes wParam 4, lParam 30.
    SendMessage(child, msg == WM_HSCROLLCLIPBOARD ? WM_HSCROLL : WM_VSCROLL, LOWORD(lParam),
                MAKELPARAM(HIWORD(lParam), 0));
    const auto back = static_cast<HDC>(SendMessage(child, VXM_GETPAINTDC, 0, 0));
    if (back) ReleaseDC(viewer, back);
    SendMessage(child, VXM_SETPAINTDC, 0, 0);
}

LRESULT ClipViewNotify(EditState* es, uint16_t code, HWND child) {
    const HWND viewer = Viewer(es);
    if (!viewer || !child) return 0;
    // Ranges are set without a redraw, positions with one. The two query codes answer with the
    // viewer's own bar position, the others return 0.
    switch (code) {
    case VXN_QUERYHSCROLLPOS: return GetScrollPos(viewer, SB_HORZ);
    case VXN_QUERYVSCROLLPOS: return GetScrollPos(viewer, SB_VERT);
    case VXN_HSCROLLPOS: SetScrollPos(viewer, SB_HORZ, LowAnswer(child, VXM_GETNOTIFYARG180), TRUE); return 0;
    case VXN_HSCROLLRANGE:
        SetScrollRange(viewer, SB_HORZ, 0, LowAnswer(child, VXM_GETHSCROLLPOSARG), FALSE);
        return 0;
    case VXN_VSCROLLRANGE:
        SetScrollRange(viewer, SB_VERT, 0, LowAnswer(child, VXM_GETHSCROLLRANGEARG), FALSE);
        return 0;
    case VXN_VSCROLLPOS:
        SetScrollPos(viewer, SB_VERT, LowAnswer(child, VXM_GETVSCROLLRANGEARG), TRUE);
        return 0;
    default: return 0;
    }
}

} // namespace kw::rtc
