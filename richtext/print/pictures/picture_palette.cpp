// The library's halftone palette and the copy of a device bitmap.
#include <cstring>
#include <vector>

#include "richtext/engine/services_print.h"

namespace kw::rtc {

using namespace win16;

// Builds a 256-colour palette from fixed levels, and duplicates a device bitmap by drawing it from
// one memory DC into another. The two functions share no state; both hand the caller a new GDI
// object to own, or 0 on failure.
HPALETTE CreateHalftonePalette() {
    static constexpr BYTE kBlue[4] = {0, 127, 192, 255};
    static constexpr BYTE kLevel[8] = {0, 38, 75, 127, 147, 192, 219, 255};
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 4 + 256 * sizeof(PALETTEENTRY));
    auto* pal = static_cast<LOGPALETTE*>(block ? LocalLock(block) : nullptr);
    if (!pal) {
        if (block) LocalFree(block);
        return 0;
    }
    pal->palVersion = 0x300;
    pal->palNumEntries = 256;
    auto* entries = reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<uint8_t*>(pal) + 4);
    // Eight reds, eight greens and four blues make the 256 entries, blue changing fastest: entry
    // 157 is red kLevel[4] = 147, green kLevel[39 % 8] = 255, blue kBlue[1] = 127.
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{kLevel[i / 32], kLevel[(i / 4) % 8], kBlue[i % 4], 0};
    HPALETTE palette = CreatePalette(pal);
    LocalUnlock(block);
    LocalFree(block);
    return palette;
}

HBITMAP CopyBitmapToBitmap(HWND hwnd, EditState* es, HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return 0;
    const bool foreign = es && es->hdcForeign;
    HDC dc = foreign ? es->hdcForeign : GetDC(hwnd);
    HDC source = CreateCompatibleDC(dc);
    HDC target = CreateCompatibleDC(dc);
    HBITMAP copy = 0;
    if (source && target) {
        bm.bmBits = nullptr;
        copy = CreateBitmapIndirect(&bm);
        if (copy) {
            HGDIOBJ oldSource = SelectObject(source, bitmap);
            HGDIOBJ oldTarget = SelectObject(target, copy);
            BitBlt(target, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
            // Both bitmaps leave their DCs before these are deleted, so the caller gets a copy
            // free to be selected elsewhere.
            SelectObject(source, oldSource);
            SelectObject(target, oldTarget);
        }
    }
    if (source) DeleteDC(source);
    if (target) DeleteDC(target);
    // A foreign DC is only borrowed and stays with its owner.
    if (dc && !foreign) ReleaseDC(hwnd, dc);
    return copy;
}

} // namespace kw::rtc
