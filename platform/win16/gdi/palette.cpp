// Palettes are bookkeeping on the true-colour display: nothing is mapped through them.
#include <algorithm>
#include <vector>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/wmf_functions.h"

namespace win16 {
using namespace gdi;

// Creates palettes, selects them into DCs and answers questions about their entries, without
// changing any pixel. Each call finds its records through Obj and LookupDC and gives a plain
// failure value when one is missing. Selecting keeps the counts that DeleteObject relies on,
// except on a metafile DC, which records the call and counts nothing.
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
    // A metafile DC only records the selection: the caller may delete the palette next.
    if (dc->meta) {
        dc->meta->SelectObject(palette);
    } else {
        // The old count goes down before the new one goes up, so selecting the same palette again
        // leaves its count as it was.
        if (PaletteObj* o = Obj<PaletteObj>(old)) --o->selected;
        ++p->selected;
    }
    dc->s.palette = palette;
    return old;
}

UINT RealizePalette(HDC hdc) {
    DC* dc = LookupDC(hdc);
    // 0xFFFF marks a bad DC, because 0 is the normal answer: no entries were remapped.
    if (!dc) return static_cast<UINT>(0xFFFF);
    if (dc->meta) dc->meta->Record(META_REALIZEPALETTE, {});
    return 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    PaletteObj* p = Obj<PaletteObj>(palette);
    if (!p) return 0;
    // Without a buffer the call returns the number of entries and ignores start and count.
    if (!out) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // Cut at the end of the palette: 16 entries with start 10 and count 10 give 6. The test above
    // keeps the subtraction from wrapping.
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
    std::vector<uint32_t> pixels;
    for (const PALETTEENTRY& e : p->entries) pixels.push_back(PixelOf(RGB(e.peRed, e.peGreen, e.peBlue)));
    // Entries were pushed in palette order, so the position found is the palette index.
    return static_cast<UINT>(NearestPixelIndex(pixels.data(), pixels.size(), PixelOf(color)));
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DC* dc = LookupDC(hdc);
    if (!dc) return CLR_INVALID;
    return ColorOf(DevicePixel(*dc, color));
}

} // namespace win16
