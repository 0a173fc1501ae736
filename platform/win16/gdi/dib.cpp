// DIBs and device bitmaps: CreateDIBitmap, SetDIBits and GetDIBits.
#include <algorithm>
#include <cstring>
#include <limits>

#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_internal.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16::gdi {

// Tells how many bytes lie from p to the end of its global block: 40 bytes into a block of 100
// leaves 60. Null gives 0. The largest size_t means that no limit is known, not that so much
// memory exists.
size_t BytesAvailable(const void* p) {
    if (!p) return 0;
    const HGLOBAL h = GlobalHandle(p);
    if (!h) return std::numeric_limits<size_t>::max();
    const auto* base = static_cast<const uint8_t*>(GlobalLock(h));
    const size_t size = GlobalSize(h);
    // The lock is needed just to learn the base address; the rest is arithmetic on it.
    GlobalUnlock(h);
    const auto* q = static_cast<const uint8_t*>(p);
    if (!base || q < base || q >= base + size) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(base + size - q);
}

// For uncompressed bits this is the stride times the rows asked for, capped at the picture's
// height. RLE rows vary in length, so scanCount has no influence there and the size stated in the
// header is used.
size_t DibBitsBytes(const DibLayout& l, UINT scanCount) {
    if (l.rle()) return l.sizeImage;
    return size_t{l.stride} * std::min<size_t>(scanCount, static_cast<size_t>(l.height));
}

bool LoadDib(const void* info, size_t infoAvailable, UINT colorUse, const void* bits, size_t bitsAvailable,
             UINT startScan, UINT scanCount, DibSource& out) {
    // Tables of palette indices are turned into colours first (RgbColorInfo).
    if (colorUse != DIB_RGB_COLORS || !info || !bits) return false;
    // Built in a local and moved to out at the end, so a failed load leaves the caller's DibSource
    // as it was.
    DibSource s;
    if (!ReadDibInfo(info, infoAvailable, s.layout)) return false;
    const auto* b = static_cast<const uint8_t*>(bits);
    if (s.layout.rle()) {
        // Compressed bits always hold the whole picture, and only biSizeImage says how long they are.
        if (s.layout.sizeImage == 0 || s.layout.sizeImage > bitsAvailable) return false;
        // The start and count arguments are therefore ignored for RLE.
        s.firstRow = 0, s.rows = s.layout.height;
        if (!DecodeDibRows(s.layout, b, s.layout.sizeImage, s.rows, s.pixels)) return false;
    } else {
        // A start beyond the last row is not an error: it succeeds with no rows. The test also
        // keeps the unsigned subtraction below from wrapping.
        if (startScan >= static_cast<UINT>(s.layout.height)) {
            s.firstRow = startScan, s.rows = 0;
        } else {
            s.firstRow = startScan;
            // With a height of 100, a start of 90 and a count of 20, 10 rows remain. The bits
            // pointer addresses the first row of this band, not row 0 of the picture, so decoding
            // begins at b without an offset.
            s.rows = static_cast<int32_t>(
                std::min<UINT>(scanCount, static_cast<UINT>(s.layout.height) - startScan));
            if (!DecodeDibRows(s.layout, b, std::min(bitsAvailable, DibBitsBytes(s.layout, s.rows)), s.rows,
                               s.pixels))
                return false;
        }
    }
    out = std::move(s);
    return true;
}

namespace {

uint32_t ToMono(uint32_t p) {
    const int sum = static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255));
    // The three channels add up to at most 765, and half of that is 382.5. A sum of 382 becomes
    // black and 383 white.
    return sum > 382 ? kWhitePixel : 0; // the nearer of black and white
}

// Rounds the device's total depth up to one a DIB can have: 4 planes of 1 bit give 4, and 15 bits
// give 16.
uint16_t DibDepthOf(const BitmapObj& b) {
    const int bits = b.planes * b.bitsPixel;
    return static_cast<uint16_t>(bits <= 1    ? 1
                                 : bits <= 4  ? 4
                                 : bits <= 8  ? 8
                                 : bits <= 16 ? 16
                                 : bits <= 24 ? 24
                                              : 32);
}

// The bitmap's pixels in a layout's stored order.
std::vector<uint32_t> StoredPixels(BitmapObj& b, bool topDown) {
    b.image.Flush();
    std::vector<uint32_t> px(size_t(b.width) * b.height);
    for (int y = 0; y < b.height; ++y) {
        // For bottom-up order, output row 0 is the bitmap's last line, height - 1. The mask leaves
        // just the three colour bytes of each pixel.
        const uint32_t* row = b.image.Row(topDown ? y : b.height - 1 - y);
        for (int x = 0; x < b.width; ++x) px[size_t(y) * b.width + x] = row[x] & 0x00FFFFFF;
    }
    return px;
}

} // namespace
} // namespace win16::gdi

namespace win16 {
using namespace win16::gdi;

int SetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, const void* lpvBits,
              const BITMAPINFO* lpbmi, UINT fuColorUse) {
    BitmapObj* b = Obj<BitmapObj>(hbm);
    if (!b) {
        ext::ReportMisuse("SetDIBits on a handle that is not a bitmap");
        return 0;
    }
    std::vector<uint8_t> rgbInfo;
    const void* info = nullptr;
    size_t infoBytes = 0;
    // After this, info describes RGB colours whatever fuColorUse was, which is why LoadDib is then
    // called with DIB_RGB_COLORS. The vector rgbInfo must outlive that call, as info may point
    // into it.
    if (!RgbColorInfo(hdc, lpbmi, BytesAvailable(lpbmi), fuColorUse, rgbInfo, &info, &infoBytes)) return 0;
    DibSource s;
    if (!LoadDib(info, infoBytes, DIB_RGB_COLORS, lpvBits, BytesAvailable(lpvBits), uStartScan, cScanLines,
                 s))
        return 0;
    // Bottom-up DIBs meet the bitmap at its bottom line, top-down ones at its top.
    b->image.Flush();
    const bool mono = b->Mono();
    for (int32_t r = 0; r < s.rows; ++r) {
        const int32_t stored = s.firstRow + r;
        const int32_t y = s.layout.topDown ? stored : b->height - 1 - stored;
        if (y < 0 || y >= b->height) continue;
        const uint32_t* src = s.pixels.data() + size_t(r) * s.layout.width;
        uint32_t* dst = b->image.Row(y);
        // Copies the narrower of the two widths; bitmap columns beyond the DIB keep their pixels.
        for (int32_t x = 0; x < std::min(s.layout.width, b->width); ++x)
            dst[x] = mono ? ToMono(src[x]) : src[x];
    }
    b->image.MarkDirty();
    return s.rows;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* lpbmih, DWORD fdwInit, const void* lpbInit,
                       const BITMAPINFO* lpbmi, UINT fuColorUse) {
    // The header gives the size; the colours come with lpbmi.
    DibLayout l;
    if (!lpbmih || !ReadDibHeader(lpbmih, BytesAvailable(lpbmih), l)) return 0;
    HBITMAP hbm = CreateCompatibleBitmap(hdc, l.width, l.height);
    if (!hbm) return 0;
    // Without CBM_INIT the bitmap is returned with whatever CreateCompatibleBitmap put in it. With
    // it, zero rows set counts as failure, and the new bitmap is deleted because no caller will
    // receive its handle.
    if ((fdwInit & CBM_INIT) &&
        SetDIBits(hdc, hbm, 0, static_cast<UINT>(l.height), lpbInit, lpbmi, fuColorUse) == 0) {
        DeleteObject(hbm);
        return 0;
    }
    return hbm;
}

// The header is both input and output: its size, depth, compression and sign of height choose the
// format, then the size fields and colour table are filled in. Without lpvBits only this
// description is produced, and the full height is returned.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, void* lpvBits, BITMAPINFO* lpbmi,
              UINT fuColorUse) {
    BitmapObj* b = Obj<BitmapObj>(hbm);
    if (!b || !lpbmi) {
        if (!b) ext::ReportMisuse("GetDIBits on a handle that is not a bitmap");
        return 0;
    }
    if (fuColorUse != DIB_RGB_COLORS) return 0;
    const size_t room = BytesAvailable(lpbmi);
    auto* head = reinterpret_cast<uint8_t*>(lpbmi);
    // The size field itself must be readable before it can tell how long the header is.
    if (room < 4) return 0;
    const uint32_t headerSize = Get32(head);
    if ((headerSize != 40 && headerSize != 12) || room < headerSize) return 0;

    DibLayout l;
    l.headerSize = headerSize;
    l.width = b->width;
    l.height = b->height;
    if (headerSize == 40) {
        const auto height = static_cast<int32_t>(Get32(head + 8));
        l.bitCount = Get16(head + 14);
        l.compression = Get32(head + 16);
        l.topDown = height < 0;
        if (l.bitCount == 0) {
            // Only the format of the bitmap is asked for.
            l.bitCount = DibDepthOf(*b);
            l.compression = BI_RGB;
            l.stride = DibStride(l.width, l.bitCount);
            Put32(head + 4, static_cast<uint32_t>(l.width)), Put32(head + 8, static_cast<uint32_t>(l.height));
            Put16(head + 12, 1), Put16(head + 14, l.bitCount), Put32(head + 16, BI_RGB);
            Put32(head + 20, static_cast<uint32_t>(l.rgbImageSize()));
            Put32(head + 32, 0), Put32(head + 36, 0);
            return l.height;
        }
    } else {
        l.bitCount = Get16(head + 10);
        // The 12-byte header goes with colour entries of three bytes, without the fourth byte that
        // the 40-byte form has.
        l.colorEntrySize = 3;
    }
    const bool depthOk = l.bitCount == 1 || l.bitCount == 4 || l.bitCount == 8 ||
                         (headerSize == 40 && (l.bitCount == 16 || l.bitCount == 24 || l.bitCount == 32));
    const bool compressionOk = l.compression == BI_RGB || (l.compression == BI_RLE8 && l.bitCount == 8) ||
                               (l.compression == BI_RLE4 && l.bitCount == 4);
    if (!depthOk || !compressionOk || (l.rle() && l.topDown)) return 0;
    l.stride = DibStride(l.width, l.bitCount);

    const std::vector<uint32_t> px = StoredPixels(*b, l.topDown);
    // Colours are chosen from the whole bitmap, not just the requested band, so the choice does
    // not depend on which rows a call asks for.
    if (l.bitCount <= 8) l.colors = ChooseDibColors(l.bitCount, px);
    l.colorCount = static_cast<uint32_t>(l.colors.size());
    // This check has to wait until the number of colours is known, and it comes before anything is
    // written to the caller's header or table.
    if (room < l.infoSize()) return 0;

    std::vector<uint8_t> bits;
    int32_t first = 0, rows = l.height;
    if (!l.rle()) {
        // Capping the start at the height keeps rows from going negative: with a height of 100, a
        // start of 150 gives first = 100 and rows = 0.
        first = static_cast<int32_t>(std::min<UINT>(uStartScan, static_cast<UINT>(l.height)));
        rows = std::min<int32_t>(static_cast<int32_t>(std::min<UINT>(cScanLines, 0x7FFF)), l.height - first);
    }
    // The length of RLE data is known only after encoding, so it is encoded even when the caller
    // just wants the size.
    if (lpvBits || l.rle()) {
        const std::vector<uint32_t> band(px.begin() + size_t(first) * l.width,
                                         px.begin() + size_t(first + rows) * l.width);
        EncodeDibRows(l, band, rows, bits);
    }
    const size_t imageSize = l.rle() ? bits.size() : l.rgbImageSize();
    if (lpvBits) {
        size_t capacity = BytesAvailable(lpvBits);
        // When the buffer's block cannot be found, a nonzero image size in the caller's header
        // serves as the limit for RLE. It must be read here, before that field is overwritten
        // below.
        if (l.rle() && capacity == std::numeric_limits<size_t>::max() && headerSize == 40 && Get32(head + 20))
            capacity = Get32(head + 20);
        if (capacity < bits.size()) return 0;
        std::memcpy(lpvBits, bits.data(), bits.size());
    }
    if (headerSize == 40) {
        Put32(head + 4, static_cast<uint32_t>(l.width));
        // The sign is written back, so the header still describes the row order of the bits just
        // copied.
        Put32(head + 8, static_cast<uint32_t>(l.topDown ? -l.height : l.height));
        Put16(head + 12, 1);
        Put32(head + 20, static_cast<uint32_t>(imageSize));
        Put32(head + 32, 0), Put32(head + 36, 0);
    } else {
        Put16(head + 4, static_cast<uint16_t>(l.width)), Put16(head + 6, static_cast<uint16_t>(l.height));
        Put16(head + 8, 1);
    }
    uint8_t* table = head + headerSize;
    for (uint32_t c : l.colors) {
        // Table entries are stored blue, green, red, lowest byte of the colour first.
        table[0] = c & 255, table[1] = (c >> 8) & 255, table[2] = (c >> 16) & 255;
        if (l.colorEntrySize == 4) table[3] = 0;
        table += l.colorEntrySize;
    }
    return lpvBits ? rows : l.height;
}

} // namespace win16
