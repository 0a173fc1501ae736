// The icon bar's face: its embossed edges, the bitmaps its bars and its name list share, and the
// name list's items.
#include "richtext/control/iconbar/icon_bar_internal.h"
#include "richtext/store/module_data.h"

namespace kw::rtc::iconbar {

using namespace win16;

namespace {

// Bitmaps are resources 1 to 25. Numbers from kFirstFaceIcon to the end are the six icons
// DrawNameItem hands on, so both constants must change together.
constexpr int kBitmapCount = 25;
constexpr int kFirstFaceIcon = 20;

struct SharedBitmaps {
    int bars; // living icon bars
    HBITMAP bitmaps[kBitmapCount];
};

SharedBitmaps& Shared() {
    static SharedBitmaps shared{};
    return shared;
}

// LineTo leaves out its end point, so the line covers columns 0 to width - 1.
void Line(HDC dc, int y, int width) {
    MoveTo(dc, 0, y);
    LineTo(dc, width, y);
}

} // namespace

// A bitmap that fails to load stays 0, and Bitmap() passes that on.
void AcquireBitmaps() {
    SharedBitmaps& shared = Shared();
    if (shared.bars++ > 0) return;
    for (int i = 0; i < kBitmapCount; ++i)
        shared.bitmaps[i] = LoadBitmap(EngineModule().hInstance, MAKEINTRESOURCE(i + 1));
}

void ReleaseBitmaps() {
    SharedBitmaps& shared = Shared();
    // A call beyond the last living bar returns here without taking the count below zero.
    if (shared.bars <= 0 || --shared.bars > 0) return;
    for (HBITMAP& bitmap : shared.bitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = 0;
    }
}

HBITMAP Bitmap(int number) {
    return number >= 1 && number <= kBitmapCount ? Shared().bitmaps[number - 1] : 0;
}

// In a client area 40 high the lines fall on rows 0, 37, 38 and 39.
void PaintIconBar(HWND hwnd) {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(hwnd, &client);
        const int bottom = client.bottom, width = client.right;
        const HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
        Line(dc, 0, width);
        const HPEN grey = CreatePen(PS_SOLID, 1, RGB(127, 127, 127));
        // If the grey pen can't be made, this line is drawn with the white pen still selected.
        if (grey) SelectObject(dc, grey);
        Line(dc, bottom - 3, width);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        Line(dc, bottom - 2, width);
        SelectObject(dc, GetStockObject(WHITE_PEN));
        Line(dc, bottom - 1, width);
        // The grey pen must be out of the device context before it is deleted.
        SelectObject(dc, old);
        if (grey) DeleteObject(grey);
    }
    EndPaint(hwnd, &ps);
}

void MeasureNameItem(MEASUREITEMSTRUCT* item) {
    const int base = HIWORD(GetDialogBaseUnits());
    // An itemID of 0xFFFF is the box's own field rather than a list item. With a base height of 16
    // it gets 14 and list items 13.
    item->itemHeight = static_cast<UINT>(base - (item->itemID == 0xFFFF ? 2 : 3));
    item->itemWidth = 160;
}

void DrawNameItem(HWND hwnd, const DRAWITEMSTRUCT* item) {
    if (item->itemID == 0xFFFF) return;
    Locked s(hwnd);
    if (!s) return;
    ContextView ctx(s->enumContext);
    if (!ctx || static_cast<int>(item->itemID) >= ctx->faceCount) return;
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (!faces) return;
    const RtcFaceEntry& face = faces[item->itemID];
    // Drawing also changes state: the selected face's source becomes the answer to
    // ICBM_GETFONTSOURCE.
    if (item->itemState & ODS_SELECTED) s->fontSource = face.source;
    HBITMAP icons[6];
    for (int i = 0; i < 6; ++i) icons[i] = Bitmap(kFirstFaceIcon + i);
    RtcDrawFaceItem(item, face, icons);
    // face points into this block, so it is unlocked after the drawing.
    GlobalUnlock(ctx->faceList);
}

} // namespace kw::rtc::iconbar
