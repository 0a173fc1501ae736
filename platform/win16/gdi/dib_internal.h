#pragma once
// DIBs between the callers' bytes and the devices, inside the layer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/dib_codec.h"

namespace win16::gdi {

// Bytes that may be read from p on: to the end of the global block that holds it, or SIZE_MAX
// for memory the layer does not know (the caller vouches for it, as on Windows).
size_t BytesAvailable(const void* p);

// Decoded scan lines of a DIB: the band of stored lines firstRow .. firstRow + rows - 1.
struct DibSource {
    DibLayout layout;
    std::vector<uint32_t> pixels; // stored order
    int32_t firstRow = 0;
    int32_t rows = 0;
    // Row counted from the top of the picture, or nullptr when the band does not hold it.
    const uint32_t* TopRow(int32_t top) const;
};

// Checks and decodes `info` (header and colours) and `bits`, each with the bytes available;
// for uncompressed DIBs only the band startScan .. startScan + scanCount - 1.
bool LoadDib(const void* info, size_t infoAvailable, UINT colorUse, const void* bits, size_t bitsAvailable,
             UINT startScan, UINT scanCount, DibSource& out);
// The info block (header and colours) with RGB colours: `info` itself for DIB_RGB_COLORS; for
// DIB_PAL_COLORS a copy in `store` whose 16-bit indices became the colours of the DC's palette.
// sourceInfoBytes: the bytes of header and colour table as given. False for a header or table
// that does not fit.
bool RgbColorInfo(HDC hdc, const void* info, size_t available, UINT colorUse, std::vector<uint8_t>& store,
                  const void** outInfo, size_t* outAvailable, size_t* sourceInfoBytes = nullptr);
// Bytes of bits a DIB call reads: the band, or the compressed size.
size_t DibBitsBytes(const DibLayout& l, UINT scanCount);

// The device rectangle between two mapped corners; a mirrored side still covers its start pixel.
Rect32 DestinationRect(Point32 a, Point32 b);

// Draws the source rectangle (top-based DIB coordinates, normalised) onto the device rectangle
// (normalised), stretching with the DC's stretch mode and mirroring as asked; journals it.
void DrawDib(DC& dc, const Rect32& dst, const Rect32& src, bool mirrorX, bool mirrorY, const DibSource& dib,
             DWORD rop);

} // namespace win16::gdi
