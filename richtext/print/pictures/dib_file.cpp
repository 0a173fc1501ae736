// Reading BMP files. Every field is checked against the file before it is used: a header of
// 12 or 40 bytes, one plane, a known bit count, a colour table within 2^bits entries and
// inside the file, and bits that the file holds in full.
#include <cstring>

#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Loads a bitmap file into one movable global block holding a 40-byte info header, a table of
// 4-byte colours and the pixel bits. ReadDibFile opens the file and lets ReadDibHeader validate it
// and build the block's front part; it then grows the block and fills in the bits with
// ReadFileHuge. The file position ties the steps together: ReadDibHeader leaves it at the first
// byte of the bits, so the bits must be read next from the same handle. A failure frees the block
// and returns 0.
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

bool KnownBitCount(uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool ReadExactly(HFILE file, void* buffer, UINT count) {
    return _lread(file, buffer, count) == count;
}

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The core header's fields in an info header; the rest stays 0.
BITMAPINFOHEADER FromCore(const BITMAPCOREHEADER& core) {
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderBytes;
    h.biWidth = core.bcWidth;
    h.biHeight = core.bcHeight;
    h.biPlanes = core.bcPlanes;
    h.biBitCount = core.bcBitCount;
    return h;
}

} // namespace

// A negative height is allowed, as it marks rows stored from the top down; INT32_MIN is refused
// because it has no positive counterpart. Run-length compression has to match its bit count. The
// colour limit is 2 for 1 bit, 256 for 8 bits and 65535 from 16 bits up.
bool DibHeaderSane(const BITMAPINFOHEADER& h) {
    if (h.biPlanes != 1 || !KnownBitCount(h.biBitCount)) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    if (h.biCompression == BI_RLE8 && h.biBitCount != 8) return false;
    if (h.biCompression == BI_RLE4 && h.biBitCount != 4) return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) return false;
    const uint64_t limit = h.biBitCount >= 16 ? 0xFFFFu : (1u << h.biBitCount);
    return h.biClrUsed <= limit;
}

// Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 *
// 4 gives 32 bytes. The result 0 stands both for unusable dimensions and for an image above
// 0x7FFFFFFF bytes, so callers treat it as a refusal.
uint32_t DibImageBytes(const BITMAPINFOHEADER& h) {
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(h.biWidth)} * h.biBitCount + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
    const uint64_t bytes = stride * rows;
    return bytes > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

HGLOBAL ReadDibHeader(HFILE file) {
    // Positions are taken from where the handle stands now, so a bitmap that begins in the middle
    // of a file can be read. Origins 1 and 2 mean current position and end.
    const LONG start = _llseek(file, 0, 1);
    const LONG end = _llseek(file, 0, 2);
    if (start < 0 || end < start || _llseek(file, start, 0) != start) return 0;

    BITMAPFILEHEADER fh{};
    bool hasFileHeader = false;
    // The file header is optional. If it is not found, reading goes back to start and expects the
    // info header there.
    if (ReadExactly(file, &fh, sizeof fh) && fh.bfType == kBitmapFileType)
        hasFileHeader = true;
    else if (_llseek(file, start, 0) != start)
        return 0;
    const LONG infoPos = _llseek(file, 0, 1);

    uint8_t raw[kInfoHeaderBytes] = {};
    const UINT got = _lread(file, raw, sizeof raw);
    // At least the 4-byte size field is needed to tell the two header forms apart; 0xFFFF is the
    // error value of _lread.
    if (got == 0xFFFF || got < 4) return 0;
    const uint32_t headerBytes = LoadU32(raw);
    BITMAPINFOHEADER h{};
    if (headerBytes == kCoreHeaderBytes && got >= kCoreHeaderBytes) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, raw, sizeof core);
        h = FromCore(core);
        // Up to 40 bytes were read but a core header has only 12, so the position goes back to the
        // colour table right behind it.
        if (_llseek(file, infoPos + static_cast<LONG>(kCoreHeaderBytes), 0) < 0) return 0;
    } else if (headerBytes == kInfoHeaderBytes && got == kInfoHeaderBytes) {
        std::memcpy(&h, raw, sizeof h);
    } else {
        return 0;
    }
    if (!DibHeaderSane(h)) return 0;

    const uint32_t computed = DibImageBytes(h);
    if (computed == 0) return 0;
    // A run-length image keeps its stated size, since it cannot be computed from the dimensions.
    // An uncompressed one stating less than its rows need is raised to the computed size.
    if (h.biSizeImage == 0 || (h.biCompression == BI_RGB && h.biSizeImage < computed))
        h.biSizeImage = computed;
    if (h.biClrUsed == 0) h.biClrUsed = DibNumColors(&h);
    const uint32_t colours = h.biClrUsed;
    const uint32_t entryBytes = headerBytes == kCoreHeaderBytes ? 3 : 4;

    // Colour table and bits must lie inside the file.
    const int64_t tableEnd = int64_t{infoPos} + headerBytes + int64_t{colours} * entryBytes;
    // With a file header, bfOffBits counts from start and may leave a gap after the table; without
    // one, the bits follow the table directly. For a 14-byte file header, a 40-byte info header
    // and 256 colours, the table ends at 14 + 40 + 1024 = 1078.
    const int64_t bitsStart = hasFileHeader ? int64_t{start} + fh.bfOffBits : tableEnd;
    if (tableEnd > end || bitsStart < int64_t{start} || bitsStart + int64_t{h.biSizeImage} > end) return 0;

    const DWORD blockBytes = kInfoHeaderBytes + colours * 4;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockBytes);
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(p, &h, sizeof h);
    uint8_t* table = p + kInfoHeaderBytes;
    bool ok = colours == 0 || ReadExactly(file, table, static_cast<UINT>(colours * entryBytes));
    if (ok && entryBytes == 3) {
        // Widened in place from the last entry to the first.
        for (uint32_t i = colours; i-- > 0;) {
            const uint8_t b = table[i * 3], g = table[i * 3 + 1], r = table[i * 3 + 2];
            table[i * 4] = b;
            table[i * 4 + 1] = g;
            table[i * 4 + 2] = r;
            table[i * 4 + 3] = 0;
        }
    }
    GlobalUnlock(block);
    if (ok && hasFileHeader) ok = _llseek(file, static_cast<LONG>(bitsStart), 0) == bitsStart;
    if (!ok) {
        GlobalFree(block);
        return 0;
    }
    return block;
}

// Reads in pieces of at most 32768 bytes, which keeps each request within the 16-bit count of
// _lread: 70000 bytes come as 32768, 32768 and 4464. A short piece gives 0, whatever was read
// before it.
uint32_t ReadFileHuge(HFILE file, void* destination, uint32_t count) {
    constexpr uint32_t kPiece = 32768;
    auto* p = static_cast<uint8_t*>(destination);
    for (uint32_t done = 0; done < count;) {
        const auto piece = static_cast<UINT>(count - done < kPiece ? count - done : kPiece);
        if (_lread(file, p + done, piece) != piece) return 0;
        done += piece;
    }
    return count;
}

// The returned block belongs to the caller, who has to free it.
HGLOBAL ReadDibFile(const char* fileName) {
    if (!fileName) return 0;
    OFSTRUCT of{};
    const HFILE file = OpenFile(fileName, &of, OF_READ);
    if (file == HFILE_ERROR) return 0;
    HGLOBAL dib = ReadDibHeader(file);
    BITMAPINFOHEADER h{};
    if (dib && GetDibInfo(dib, &h)) {
        const DWORD headerBytes = kInfoHeaderBytes + DibColorTableSize(&h);
        HGLOBAL grown = GlobalReAlloc(dib, headerBytes + h.biSizeImage, GMEM_MOVEABLE);
        if (grown) {
            dib = grown;
            auto* p = static_cast<uint8_t*>(GlobalLock(dib));
            const bool read = p && ReadFileHuge(file, p + headerBytes, h.biSizeImage) == h.biSizeImage;
            if (p) GlobalUnlock(dib);
            if (!read) {
                GlobalFree(dib);
                dib = 0;
            }
        } else {
            // A failed GlobalReAlloc leaves the old block allocated, so it is freed here.
            GlobalFree(dib);
            dib = 0;
        }
    } else if (dib) {
        GlobalFree(dib);
        dib = 0;
    }
    _lclose(file);
    return dib;
}

} // namespace kw::rtc
