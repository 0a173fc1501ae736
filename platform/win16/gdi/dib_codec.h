#pragma once
// Reading and writing DIB bytes without a device: headers and colour tables checked against
// the bytes there are, scan lines decoded to 0x00RRGGBB pixels and encoded back, RLE4/RLE8.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win16/gdi/dib.h"

namespace win16::gdi {

// Larger pictures are refused: device bitmaps have 16-bit sides, and a damaged header must not
// make a small block ask for gigabytes.
constexpr int32_t kMaxDibSide = 32767;
constexpr uint64_t kMaxDibPixels = uint64_t{1} << 26;

struct DibLayout {
    uint32_t headerSize = 0; // 12 (core) or 40
    int32_t width = 0;
    int32_t height = 0; // always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorCount = 0;      // entries in the colour table
    uint32_t colorEntrySize = 4;  // 3 for a core header
    uint32_t stride = 0;          // bytes per uncompressed scan line, a multiple of 4
    uint32_t sizeImage = 0;       // biSizeImage as given
    std::vector<uint32_t> colors; // 0x00RRGGBB, one per colour-table entry

    bool core() const { return headerSize == 12; }
    bool rle() const { return compression == BI_RLE4 || compression == BI_RLE8; }
    size_t infoSize() const { return headerSize + size_t{colorCount} * colorEntrySize; }
    size_t rgbImageSize() const { return size_t{stride} * static_cast<size_t>(height); }
};

// Stride of an uncompressed scan line.
constexpr uint32_t DibStride(int32_t width, uint16_t bitCount) {
    return static_cast<uint32_t>((static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4);
}
// Colour-table entries a header implies: biClrUsed when set, else 2, 16 or 256 by bit count.
uint32_t DibNumColors(uint16_t bitCount, uint32_t clrUsed);

// Header and colour table from `info`, of which `available` bytes may be read (SIZE_MAX when the
// caller's pointer carries no size). Refuses what no device can draw.
bool ReadDibInfo(const void* info, size_t available, DibLayout& out);
// The header alone, without reading the colour table (colours stays empty).
bool ReadDibHeader(const void* info, size_t available, DibLayout& out);
// A packed DIB: header, colour table and bits in one block of `size` bytes.
bool ReadPackedDib(const void* data, size_t size, DibLayout& out, const uint8_t** bits, size_t* bitsSize);

// Decodes `rows` stored scan lines (bottom-up DIBs store the bottom line first) into pixels in
// the same order. RLE data always holds the whole picture. False for data too short or damaged.
bool DecodeDibRows(const DibLayout& layout, const uint8_t* bits, size_t bitsSize, int32_t rows,
                   std::vector<uint32_t>& pixels);

// The colour table GetDIBits gives for pixels at 1, 4 or 8 bits: the picture's own colours when
// they fit, else a fixed table (black and white; the 16 VGA colours; an 8x8x4 cube).
std::vector<uint32_t> ChooseDibColors(uint16_t bitCount, const std::vector<uint32_t>& pixels);
// Encodes pixels (stored order) in the layout's format; `layout.colors` is the colour table for
// 1, 4 and 8 bits. RLE layouts give compressed data, others `rows` lines of `stride` bytes.
void EncodeDibRows(const DibLayout& layout, const std::vector<uint32_t>& pixels, int32_t rows,
                   std::vector<uint8_t>& bits);

// A bottom-up BI_RGB packed DIB (info header, colour table, bits) of `topDown` pixels (top row
// first); 1, 4 and 8 bits get the colour table ChooseDibColors gives.
std::vector<uint8_t> PackDib(int32_t width, int32_t height, uint16_t bitCount,
                             const std::vector<uint32_t>& topDown);
// Reverses the order of the scan lines: stored bottom-up order to top row first, and back.
void FlipRows(std::vector<uint32_t>& pixels, int32_t width, int32_t height);

} // namespace win16::gdi
