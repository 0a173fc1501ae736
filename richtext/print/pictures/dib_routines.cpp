// Colour tables, palettes, conversions between DIBs and device bitmaps, and DIB drawing.
#include <cstring>
#include <vector>

#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;

// The first field of both header kinds is their own size, so four copied bytes tell a 12-byte core
// header from a 40-byte info header. The copy makes no demand on the pointer's alignment.
uint32_t HeaderSize(const void* header) {
    uint32_t size;
    std::memcpy(&size, header, sizeof size);
    return size;
}

// Deeper formats hold the colours in the pixels themselves, so they get 0, meaning no table.
uint16_t ColoursForBits(uint16_t bits) {
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// LOGPALETTE is a header followed by a run of entries, so the buffer is sized from the offset of
// the first entry plus the real count. CreatePalette copies from it, and the caller owns the
// palette that comes back.
HPALETTE PaletteOf(const std::vector<PALETTEENTRY>& entries) {
    std::vector<uint8_t> bytes(offsetof(LOGPALETTE, palPalEntry) + entries.size() * sizeof(PALETTEENTRY));
    auto* pal = reinterpret_cast<LOGPALETTE*>(bytes.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries.size());
    std::memcpy(bytes.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
                entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(pal);
}

// A locked packed DIB whose header, colour table and bits lie inside its block.
class LockedDib {
public:
    // Each early return leaves bitsOffset_ at 0, so ok() is false. The size test comes first
    // because the header may be read only once 40 bytes are known to exist. base_ is set before
    // the header is judged, so a rejected block is still unlocked by the destructor.
    explicit LockedDib(HGLOBAL dib) : dib_(dib) {
        if (!dib || GlobalSize(dib) < kInfoHeaderBytes) return;
        auto* p = static_cast<uint8_t*>(GlobalLock(dib));
        if (!p) return;
        base_ = p;
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        if (h->biSize != kInfoHeaderBytes || !DibHeaderSane(*h)) return;
        const uint64_t table = DibColorTableSize(h);
        // An 8-bit DIB with a full table has its bits at 40 + 256 * 4 = 1064, and the block must
        // reach at least that far. This covers header and table; GetDibBits is the one that
        // measures the bits.
        if (kInfoHeaderBytes + table <= GlobalSize(dib)) bitsOffset_ = kInfoHeaderBytes + table;
    }
    ~LockedDib() {
        if (base_) GlobalUnlock(dib_);
    }
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    bool ok() const { return bitsOffset_ != 0; }
    // Valid only after ok(), and only while this object lives, because the destructor gives up the
    // lock.
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(base_); }
    const BITMAPINFOHEADER& header() const { return info()->bmiHeader; }
    const uint8_t* bits() const { return base_ + bitsOffset_; }

private:
    HGLOBAL dib_;
    uint8_t* base_ = nullptr;
    uint64_t bitsOffset_ = 0;
};

} // namespace

uint16_t DibNumColors(const void* header) {
    if (!header) return 0;
    if (HeaderSize(header) == 12) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, header, sizeof core);
        return ColoursForBits(core.bcBitCount);
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, header, sizeof h);
    // A stated count wins over the bit depth: an 8-bit DIB with biClrUsed 20 has 20 entries, and
    // with 0 it has the full 256. Counts too big for the return type are held at 0xFFFF.
    if (h.biClrUsed != 0) return h.biClrUsed > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(h.biClrUsed);
    return ColoursForBits(h.biBitCount);
}

uint16_t DibColorTableSize(const void* header) {
    if (!header) return 0;
    // Core headers use 3-byte entries and info headers 4-byte ones, so 16 colours take 48 or 64
    // bytes. The product is formed in 32 bits and capped on return.
    const uint32_t bytes = uint32_t{DibNumColors(header)} * (HeaderSize(header) == 12 ? 3 : 4);
    return bytes > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(bytes);
}

int16_t GetDibInfo(HGLOBAL dib, BITMAPINFOHEADER* out) {
    LockedDib d(dib);
    if (!d.ok()) return 0;
    if (out) *out = d.header();
    return 1;
}

// Works from a copy of the header, since GetDibInfo has unlocked the block by the time it returns.
// The outputs are written only on success.
int16_t GetDibBits(HGLOBAL dib, BITMAPINFOHEADER* out, uint32_t* bitsOffset) {
    BITMAPINFOHEADER h{};
    if (!GetDibInfo(dib, &h)) return 0;
    const uint32_t offset = kInfoHeaderBytes + DibColorTableSize(&h);
    // Compressed bits say their own length; plain ones are whole rows.
    const uint64_t bits = h.biCompression == BI_RGB ? DibImageBytes(h) : h.biSizeImage;
    // The sum is made in 64 bits so that a huge stated size can't wrap. A 10 x 10 one-bit DIB has
    // 4-byte rows, so its bits start at 48 and the block needs 88 bytes.
    if (bits == 0 || offset + bits > GlobalSize(dib)) return 0;
    if (out) *out = h;
    if (bitsOffset) *bitsOffset = offset;
    return 1;
}

// The colour table must follow the header directly in memory, so a lone copy of a header won't do
// when it has colours. The caller owns the palette.
HPALETTE DibPalette(const BITMAPINFOHEADER* header) {
    if (!header || header->biSize != kInfoHeaderBytes) return 0;
    const uint16_t colours = DibNumColors(header);
    std::vector<PALETTEENTRY> entries;
    if (colours) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + 40);
        for (uint16_t i = 0; i < colours; ++i)
            entries.push_back(PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
    } else if (header->biBitCount == 24) {
        // 8 reds, 8 greens, 4 blues.
        BYTE r = 0, g = 0, b = 0;
        // The bytes wrap from 224 to 0, which carries red into green and green into blue. Entry 8
        // is (0, 32, 0), entry 64 is (0, 0, 64) and the last is (224, 224, 192), so 8 * 8 * 4
        // fills the 256 entries exactly.
        for (int i = 0; i < 256; ++i) {
            entries.push_back(PALETTEENTRY{r, g, b, 0});
            r = static_cast<BYTE>(r + 32);
            if (r == 0) {
                g = static_cast<BYTE>(g + 32);
                if (g == 0) b = static_cast<BYTE>(b + 64);
            }
        }
    } else {
        // Depths such as 16 and 32 bits without a table have no palette.
        return 0;
    }
    return PaletteOf(entries);
}

HPALETTE DibPaletteFromHandle(HGLOBAL dib) {
    LockedDib d(dib);
    // The palette is built while the block is locked, as DibPalette reads the table behind the
    // header.
    return d.ok() ? DibPalette(&d.header()) : 0;
}

// Asks GetDIBits twice: first for the header alone, to learn the size of the bits, then for the
// bits into the enlarged block. The caller owns the block; on failure it is freed here and 0 is
// returned.
HGLOBAL BitmapToDib(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return 0;
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderBytes;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    // Planes and bits per pixel are folded into one depth: 4 planes of 1 bit become a 4-bit DIB
    // with 16 colours.
    h.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    h.biCompression = BI_RGB;
    const DWORD headerBytes = kInfoHeaderBytes + DibColorTableSize(&h);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes);
    if (!block) return 0;
    HDC dc = GetDC(0);
    HPALETTE oldPalette =
        dc ? SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE) : 0;
    if (dc) RealizePalette(dc);
    bool ok = false;
    if (auto* p = static_cast<uint8_t*>(dc ? GlobalLock(block) : nullptr)) {
        std::memcpy(p, &h, sizeof h);
        auto* info = reinterpret_cast<BITMAPINFO*>(p);
        // With a null bits pointer GetDIBits only fills in the header, biSizeImage included when
        // the driver supplies it.
        ok = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), nullptr, info, DIB_RGB_COLORS) != 0;
        h = info->bmiHeader;
        GlobalUnlock(block);
    }
    if (ok && h.biSizeImage == 0) {
        h.biSizeImage = DibImageBytes(h);
        // Run-length coded bits can come out longer than plain rows, so half as much again is
        // reserved.
        if (h.biCompression != BI_RGB) h.biSizeImage = h.biSizeImage * 3 / 2;
    }
    if (ok && h.biSizeImage) {
        // The block was unlocked before this, since it may move as it grows. If growing fails the
        // old block is still valid, and the failure path below frees it.
        HGLOBAL grown = GlobalReAlloc(block, headerBytes + h.biSizeImage, GMEM_MOVEABLE);
        ok = grown != 0;
        if (grown) block = grown;
    } else {
        ok = false;
    }
    if (ok) {
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        ok = p && GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), p + headerBytes,
                            reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS) != 0;
        if (p) GlobalUnlock(block);
    }
    if (dc) {
        // The earlier palette goes back before the DC is released.
        SelectPalette(dc, oldPalette, FALSE);
        ReleaseDC(0, dc);
    }
    if (!ok) {
        GlobalFree(block);
        return 0;
    }
    return block;
}

// The palette, if given, is realized first so that the colours are matched against it while the
// bitmap is made. It stays the caller's, and so does the returned bitmap.
HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette) {
    LockedDib d(dib);
    if (!d.ok()) return 0;
    HDC dc = GetDC(0);
    if (!dc) return 0;
    HPALETTE oldPalette = 0;
    if (palette) {
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    HBITMAP bitmap = CreateDIBitmap(dc, &d.header(), CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
    if (palette) SelectPalette(dc, oldPalette, FALSE);
    ReleaseDC(0, dc);
    return bitmap;
}

// Without a DIB the area is filled with the current brush through rop. With one, the pixels are
// copied and rop plays no part. A result of 1 means the DIB was accepted; it doesn't report what
// the drawing call returned.
int16_t DrawDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY, DWORD rop) {
    if (!dib) {
        PatBlt(dc, x, y, width, height, rop);
        return 1;
    }
    LockedDib d(dib);
    if (!d.ok()) return 0;
    const int32_t dibHeight = d.header().biHeight < 0 ? -d.header().biHeight : d.header().biHeight;
    // The source y of SetDIBitsToDevice counts from the bottom line of a bottom-up DIB.
    const int bottomUpY = d.header().biHeight < 0 ? srcY : dibHeight - srcY - height;
    SetDIBitsToDevice(dc, x, y, width, height, srcX, bottomUpY, 0, static_cast<UINT>(dibHeight), d.bits(),
                      d.info(), DIB_RGB_COLORS);
    return 1;
}

// Unlike DrawDib this applies rop to the DIB as well, and it hands back the result of the GDI
// call. The source y is turned over using srcHeight, as the target height may differ.
int DrawDibStretched(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY,
                     int srcWidth, int srcHeight, DWORD rop) {
    if (!dib) return PatBlt(dc, x, y, width, height, rop);
    LockedDib d(dib);
    if (!d.ok()) return 0;
    const int32_t dibHeight = d.header().biHeight < 0 ? -d.header().biHeight : d.header().biHeight;
    const int bottomUpY = d.header().biHeight < 0 ? srcY : dibHeight - srcY - srcHeight;
    return StretchDIBits(dc, x, y, width, height, srcX, bottomUpY, srcWidth, srcHeight, d.bits(), d.info(),
                         DIB_RGB_COLORS, rop);
}

} // namespace kw::rtc
