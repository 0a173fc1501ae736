// DIBs whose colour table holds 16-bit indices into the DC's logical palette (DIB_PAL_COLORS):
// the indices become the palette's colours before the DIB is read.
#include <cstring>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/dib_codec.h"
#include "win16/gdi/dib_internal.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/objects_internal.h"

namespace win16::gdi {

bool RgbColorInfo(HDC hdc, const void* info, size_t available, UINT colorUse, std::vector<uint8_t>& store,
                  const void** outInfo, size_t* outAvailable, size_t* sourceInfoBytes) {
    if (colorUse != DIB_PAL_COLORS) {
        *outInfo = info;
        *outAvailable = available;
        if (sourceInfoBytes) {
            DibLayout l;
            *sourceInfoBytes = ReadDibHeader(info, available, l) ? l.infoSize() : 0;
        }
        return info != nullptr;
    }
    DibLayout l;
    if (!info || !ReadDibHeader(info, available, l) || l.headerSize != sizeof(BITMAPINFOHEADER)) return false;
    const size_t indexBytes = size_t{l.colorCount} * 2;
    if (available < l.headerSize + indexBytes) return false;
    const DC* dc = LookupDC(hdc);
    const HPALETTE selected =
        dc && dc->s.palette ? dc->s.palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const PaletteObj* pal = Obj<PaletteObj>(selected);
    store.assign(l.headerSize + size_t{l.colorCount} * 4, 0);
    std::memcpy(store.data(), info, l.headerSize);
    const auto* indices = static_cast<const uint8_t*>(info) + l.headerSize;
    for (uint32_t i = 0; i < l.colorCount; ++i) {
        const uint16_t index = static_cast<uint16_t>(indices[2 * i] | (indices[2 * i + 1] << 8));
        // An index past the palette reads as its first entry, as the display driver maps it.
        PALETTEENTRY e{};
        if (pal && !pal->entries.empty()) e = pal->entries[index < pal->entries.size() ? index : 0];
        uint8_t* q = store.data() + l.headerSize + 4 * i;
        q[0] = e.peBlue;
        q[1] = e.peGreen;
        q[2] = e.peRed;
    }
    *outInfo = store.data();
    *outAvailable = store.size();
    if (sourceInfoBytes) *sourceInfoBytes = l.headerSize + indexBytes;
    return true;
}

} // namespace win16::gdi
