/*
 * Shows a box with a percentage at the right edge of an edit window and takes it away again
 * without repainting the text. PlaceTrackBox works out its size and place, CreateTrackingBox saves
 * the strip of screen along its path and draws the frame, DrawPercentBox moves it and writes the
 * number, and RemoveTrackingBox copies the strip back. The calls need that order, as each relies
 * on the geometry in the TrackBox and the bitmaps on the EditState left by those before.
 */
#include <cstdio>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/scrolling.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

int16_t ViewportY(HDC hdc) {
    return static_cast<int16_t>(HIWORD(GetViewportOrg(hdc)));
}

// Planes and colour depth come from the target device, so that the bitmap fits a DC compatible
// with it. An empty size answers 0.
HBITMAP DeviceBitmap(HDC hdc, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(hdc, PLANES)),
                        static_cast<UINT>(GetDeviceCaps(hdc, BITSPIXEL)), nullptr);
}

} // namespace

TrackBox& CaretTrackBox() {
    static TrackBox box{};
    return box;
}

TrackBox& FreeTrackBox() {
    static TrackBox box{};
    return box;
}

void PlaceTrackBox(HWND hwnd, EditState* es, TrackBox* box, uint16_t position) {
    int16_t y0 = 0;
    {
        DrawingDC dc(hwnd, es);
        y0 = ViewportY(dc);
    }
    // The box may travel the view's height less its own. With a height of 400, arrows and thumb of
    // 16 and no viewport offset, travel is 352, and position 50 puts the box at 176.
    const int32_t travel =
        es->rcView.bottom + y0 - 2 * GetSystemMetrics(SM_CYVSCROLL) - GetSystemMetrics(SM_CYVTHUMB);
    box->yBox = static_cast<int16_t>(travel * position / 100 - y0);
    // While the box bitmap exists its size stays as drawn, and yBoxPrev must keep the last painted
    // place for DrawPercentBox.
    if (es->hbmTrackBox) return;
    box->wBoxHeight =
        static_cast<int16_t>(GetSystemMetrics(SM_CYVTHUMB) + 2 * GetSystemMetrics(SM_CYVSCROLL));
    box->wBoxWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXHTHUMB) + 2 * GetSystemMetrics(SM_CXHSCROLL));
    box->xBox = static_cast<int16_t>(es->rcView.right - box->wBoxWidth);
    box->yBoxPrev = box->yBox;
}

void CreateTrackingBox(HWND hwnd, EditState* es, TrackBox* box) {
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HPEN shadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    DrawingDC dc(hwnd, es);
    HDC mem = CreateCompatibleDC(dc);
    const int16_t y0 = ViewportY(dc);
    es->hbmTrackBox = DeviceBitmap(dc, box->wBoxWidth, box->wBoxHeight);
    es->hbmTrackStrip = DeviceBitmap(dc, box->wBoxWidth, es->rcView.bottom + y0);
    HGDIOBJ original = 0;
    if (es->hbmTrackStrip) {
        original = SelectObject(mem, es->hbmTrackStrip);
        // Logical -y0 is device row 0. The strip is taken before the box is painted, so it holds
        // what lay underneath.
        BitBlt(mem, 0, 0, box->wBoxWidth, es->rcView.bottom + y0, dc, box->xBox, -y0, SRCCOPY);
    }
    if (es->hbmTrackBox) {
        const HGDIOBJ before = SelectObject(mem, es->hbmTrackBox);
        if (!original) original = before;
        const HGDIOBJ oldPen = SelectObject(mem, GetStockObject(BLACK_PEN));
        const HGDIOBJ oldBrush = SelectObject(mem, face);
        Rectangle(mem, 0, 0, box->wBoxWidth, box->wBoxHeight);
        const HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
        const RECT outer{1, 1, static_cast<int16_t>(box->wBoxWidth - 2),
                         static_cast<int16_t>(box->wBoxHeight - 2)};
        const RECT inner{2, 2, static_cast<int16_t>(box->wBoxWidth - 3),
                         static_cast<int16_t>(box->wBoxHeight - 3)};
        Draw3DFrame(mem, &outer, white, shadow);
        Draw3DFrame(mem, &inner, white, shadow);
        SelectObject(mem, oldBrush);
        SelectObject(mem, oldPen);
    }
    // A bitmap still selected in a DC cannot be deleted, so mem gets back the one it came with.
    if (original) SelectObject(mem, original);
    DeleteDC(mem);
    DeleteObject(face);
    DeleteObject(shadow);
}

void DrawPercentBox(HWND hwnd, EditState* es, TrackBox* box, uint16_t percent) {
    if (!es->hbmTrackBox || !es->hbmTrackStrip) return;
    DrawingDC dc(hwnd, es);
    const int16_t y0 = ViewportY(dc);
    HDC mem = CreateCompatibleDC(dc);
    const HGDIOBJ oldBitmap = SelectObject(mem, es->hbmTrackStrip);
    // Only the rows the box has left are restored. Going from 100 to 130 puts back rows 100 to
    // 129; going from 130 to 100 with a height of 48 puts back 148 to 177.
    if (box->yBoxPrev < box->yBox)
        BitBlt(dc, box->xBox, box->yBoxPrev, box->wBoxWidth, box->yBox - box->yBoxPrev, mem, 0,
               box->yBoxPrev + y0, SRCCOPY);
    else if (box->yBox < box->yBoxPrev)
        BitBlt(dc, box->xBox, box->yBox + box->wBoxHeight, box->wBoxWidth, box->yBoxPrev - box->yBox, mem, 0,
               box->yBox + box->wBoxHeight + y0, SRCCOPY);
    box->yBoxPrev = box->yBox;
    SelectObject(mem, es->hbmTrackBox);
    // The face lies inside the two frames that CreateTrackingBox drew, so only the old number is
    // wiped.
    const RECT face{3, 3, static_cast<int16_t>(box->wBoxWidth - 3),
                    static_cast<int16_t>(box->wBoxHeight - 3)};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(mem, &face, brush);
    DeleteObject(brush);
    SetBkColor(mem, GetSysColor(COLOR_BTNFACE));
    SetTextAlign(mem, TA_CENTER);
    char text[16];
    std::snprintf(text, sizeof text, "%u %%", static_cast<unsigned>(percent));
    const int16_t digitHeight = static_cast<int16_t>(HIWORD(GetTextExtent(mem, "0", 1)));
    ExtTextOut(mem, box->wBoxWidth / 2, box->wBoxHeight / 2 - digitHeight / 2, ETO_CLIPPED, &face, text,
               static_cast<UINT>(std::strlen(text)), nullptr);
    BitBlt(dc, box->xBox, box->yBox, box->wBoxWidth, box->wBoxHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
}

void RemoveTrackingBox(HWND hwnd, EditState* es, TrackBox* box) {
    // Zeroing the handle lets the next PlaceTrackBox measure the box anew.
    if (es->hbmTrackBox) {
        DeleteObject(es->hbmTrackBox);
        es->hbmTrackBox = 0;
    }
    if (!es->hbmTrackStrip) return;
    {
        DrawingDC dc(hwnd, es);
        const int16_t y0 = ViewportY(dc);
        HDC mem = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(mem, es->hbmTrackStrip);
        BitBlt(dc, box->xBox, -y0, box->wBoxWidth, es->rcView.bottom + y0, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(es->hbmTrackStrip);
    es->hbmTrackStrip = 0;
}

void RepaintWholeView(HWND hwnd, EditState* es) {
    if (es->hdcForeign) {
        SendMessage(hwnd, VXM_PAINTRECT, 0, 0);
        return;
    }
    // Paint already pending goes out first, then the whole client area is repainted at once
    // without erasing its background.
    UpdateWindow(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

} // namespace kw::rtc
