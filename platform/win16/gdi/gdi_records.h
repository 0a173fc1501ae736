#pragma once
// GDI records in their Win16 layouts.
#include <cstdint>

#include "win16/types.h"

namespace win16 {

#pragma pack(push, 1)
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; // x is the width, y unused
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch; // hatch style, or the pattern bitmap's handle for BS_PATTERN
};
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
static_assert(sizeof(LOGPEN) == 10);
static_assert(sizeof(LOGBRUSH) == 8);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 8);

// In-memory record: bmBits is a host pointer.
struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};

} // namespace win16
