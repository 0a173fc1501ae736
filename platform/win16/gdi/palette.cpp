// Palettes are bookkeeping on the true-colour display: nothing is mapped through them.
#include <algorithm>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_objects.h"

namespace win16 {
using namespace gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return 0;
    auto p = std::make_unique<PaletteObj>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return AddGdiObject(std::move(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    DC* dc = LookupDC(hdc);
    PaletteObj* p = Obj<PaletteObj>(palette);
    if (!dc || !p) return 0;
    const HPALETTE old = dc->s.palette;
    if (PaletteObj* o = Obj<PaletteObj>(old)) --o->selected;
    ++p->selected;
    dc->s.palette = palette;
    return old;
}

UINT RealizePalette(HDC hdc) {
    return LookupDC(hdc) ? 0 : static_cast<UINT>(0xFFFF);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObj* p = Obj<PaletteObj>(palette);
    if (!p) return 0;
    if (!out) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    PaletteObj* p = Obj<PaletteObj>(palette);
    if (!p || !entries || start >= p->entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    PaletteObj* p = Obj<PaletteObj>(palette);
    if (!p || p->entries.empty()) return 0;
    UINT best = 0;
    long bestD = -1;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        const long dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color),
                   db = e.peBlue - GetBValue(color);
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) best = i, bestD = d;
    }
    return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DC* dc = LookupDC(hdc);
    if (!dc) return CLR_INVALID;
    return ColorOf(DevicePixel(*dc, color));
}

} // namespace win16
