/*
 * Turns placeable files, bitmaps and bare metafiles into metafile handles or METAFILEPICT blocks,
 * and converts between extents in 0.01 mm and device pixels. What a file claims about its size is
 * checked against its real length before memory is taken for it. Two of the block builders share
 * one helper that wraps a metafile with anisotropic extents, and the record walk supplies those
 * extents when the caller has none. A returned block holds a metafile of its own, so whoever frees
 * the block has to delete that metafile as well.
 */
#include "richtext/print/pictures/metafile_routines.h"

#include <cstdlib>
#include <cstring>

#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint32_t kPlaceableBytes = sizeof(PLACEABLEMETAHEADER);
constexpr uint32_t kMetaHeaderBytes = sizeof(METAHEADER);
// One read stays within what a 16-bit byte count can express.
constexpr uint32_t kFilePiece = 65000;
constexpr int kFallbackExtent = 300;

// The extents of a METAFILEPICT are signed 16-bit, so a larger result is held at the limit instead
// of wrapping to the other sign.
int16_t ClampExtent(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

uint16_t ClampPixels(int64_t v) {
    return static_cast<uint16_t>(v < 0 ? 0 : v > 32767 ? 32767 : v);
}

// Device capabilities and units per inch come from outside and may be 0; the result is then 0
// instead of a division fault.
int64_t Quotient(int64_t n, int64_t d) {
    return d == 0 ? 0 : n / d;
}

// Extents in 0.01 mm of a size in screen pixels.
void ScreenExtents(int32_t width, int32_t height, int16_t* xExt, int16_t* yExt) {
    // Millimetres times 100 over pixels: on a screen 320 mm and 1280 pixels wide, 96 pixels give
    // 320 * 96 * 100 / 1280 = 2400, which is 24 mm.
    HDC screen = GetDC(0);
    const int horzSize = GetDeviceCaps(screen, HORZSIZE), horzRes = GetDeviceCaps(screen, HORZRES);
    const int vertSize = GetDeviceCaps(screen, VERTSIZE), vertRes = GetDeviceCaps(screen, VERTRES);
    if (screen) ReleaseDC(0, screen);
    *xExt = ClampExtent(Quotient(int64_t{horzSize} * width * 100, horzRes));
    *yExt = ClampExtent(Quotient(int64_t{vertSize} * height * 100, vertRes));
}

// On success the block holds the metafile handle; on 0 the metafile is untouched and still the
// caller's to delete.
HGLOBAL NewMetafilePict(int16_t xExt, int16_t yExt, HMETAFILE metafile) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    auto* mp = static_cast<METAFILEPICT*>(block ? GlobalLock(block) : nullptr);
    if (!mp) {
        if (block) GlobalFree(block);
        return 0;
    }
    *mp = METAFILEPICT{static_cast<int16_t>(MM_ANISOTROPIC), xExt, yExt, metafile};
    GlobalUnlock(block);
    return block;
}

} // namespace

HMETAFILE ReadPlaceableMetafile(const char* fileName, PLACEABLEMETAHEADER* header) {
    if (!fileName) return 0;
    OFSTRUCT of{};
    const HFILE file = OpenFile(fileName, &of, OF_READ);
    if (file == HFILE_ERROR) return 0;
    HMETAFILE metafile = 0;
    const LONG fileBytes = _llseek(file, 0, 2);
    DWORD key = 0;
    PLACEABLEMETAHEADER ph{};
    METAHEADER mh{};
    // The conditions run in order and stop at the first failure. The key is read alone first, then
    // the file is rewound, because the key is also the first field of the placeable header.
    const bool headersOk = fileBytes >= static_cast<LONG>(kPlaceableBytes + kMetaHeaderBytes) &&
                           _llseek(file, 0, 0) == 0 && _lread(file, &key, 4) == 4 &&
                           key == kPlaceableMetafileKey && _llseek(file, 0, 0) == 0 &&
                           _lread(file, &ph, kPlaceableBytes) == kPlaceableBytes &&
                           _lread(file, &mh, kMetaHeaderBytes) == kMetaHeaderBytes;
    // mtSize counts 16-bit words. After a failed header read it may still be 0, which the fit test
    // below turns away.
    const uint64_t bytes = uint64_t{mh.mtSize} * 2;
    // headersOk has to come first: it proves the file is longer than the placeable header, so the
    // unsigned subtraction cannot wrap. A file of 1022 bytes leaves room for a metafile of at most
    // 1000.
    const bool fits = headersOk && ph.inch != 0 && ph.bbox.right > ph.bbox.left &&
                      ph.bbox.bottom > ph.bbox.top && bytes >= kMetaHeaderBytes &&
                      bytes <= static_cast<uint64_t>(fileBytes) - kPlaceableBytes;
    HGLOBAL block = fits ? GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes)) : 0;
    if (block) {
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        // Back to the byte after the placeable header, since the METAHEADER already read is part
        // of the bits the block must hold.
        bool read = p && _llseek(file, kPlaceableBytes, 0) == static_cast<LONG>(kPlaceableBytes);
        for (uint64_t done = 0; read && done < bytes;) {
            const auto piece = static_cast<UINT>(bytes - done < kFilePiece ? bytes - done : kFilePiece);
            read = _lread(file, p + done, piece) == piece;
            done += piece;
        }
        if (p) GlobalUnlock(block);
        // SetMetaFileBits takes the block over as the metafile, so the block is freed here just
        // when no metafile came of it.
        metafile = read ? SetMetaFileBits(block) : 0;
        if (!metafile) GlobalFree(block);
    }
    _lclose(file);
    if (metafile && header) *header = ph;
    return metafile;
}

// Pixels are dots per inch times box units over units per inch: a box 2880 wide at 1440 units per
// inch on a 96 dpi device gives 192. The result is held to 0-32767.
void PlaceableNaturalSize(HDC dc, const PLACEABLEMETAHEADER& header, uint16_t* width, uint16_t* height) {
    const int64_t inch = header.inch;
    const int64_t dx = int64_t{header.bbox.right} - header.bbox.left;
    const int64_t dy = int64_t{header.bbox.bottom} - header.bbox.top;
    *width = ClampPixels(Quotient(GetDeviceCaps(dc, LOGPIXELSX) * dx * 10 + 5, 10 * inch));
    *height = ClampPixels(Quotient(GetDeviceCaps(dc, LOGPIXELSY) * dy * 10 + 5, 10 * inch));
}

uint16_t MetafilePictNaturalSize(HDC dc, const METAFILEPICT& pict, uint16_t* width, uint16_t* height) {
    int64_t x = 0, y = 0;
    // Anisotropic extents of 0 carry neither size nor ratio, so the picture becomes a 300 by 300
    // square.
    if (pict.mm == MM_ANISOTROPIC && (pict.xExt == 0 || pict.yExt == 0)) {
        x = y = kFallbackExtent;
    } else if (pict.mm == MM_ANISOTROPIC && pict.xExt < 0) {
        x = kFallbackExtent;
        // A negative extent gives a ratio without a size: -200 by -100 becomes 300 wide and 300 *
        // 100 / 200 = 150 high.
        y = std::llabs(kFallbackExtent * int64_t{pict.yExt} / pict.xExt);
    } else if (pict.mm == MM_ANISOTROPIC && pict.yExt < 0) {
        y = kFallbackExtent;
        x = std::llabs(kFallbackExtent * int64_t{pict.xExt} / pict.yExt);
    } else {
        // The inverse of ScreenExtents: 2400 on a device of 1280 pixels over 320 mm gives 1280 *
        // 2400 / 32000 = 96 pixels.
        x = Quotient(int64_t{GetDeviceCaps(dc, HORZRES)} * pict.xExt,
                     int64_t{GetDeviceCaps(dc, HORZSIZE)} * 100);
        y = Quotient(int64_t{GetDeviceCaps(dc, VERTRES)} * pict.yExt,
                     int64_t{GetDeviceCaps(dc, VERTSIZE)} * 100);
    }
    *width = ClampPixels(x);
    *height = ClampPixels(y);
    return pict.mm == MM_ISOTROPIC ? 2 : 1;
}

uint32_t FindMetafileRecord(const void* bits, uint32_t byteCount, uint16_t function, uint16_t* buffer,
                            uint16_t bufferWords) {
    const auto* p = static_cast<const uint8_t*>(bits);
    if (!p || byteCount < kMetaHeaderBytes) return 0;
    uint16_t headerWords;
    std::memcpy(&headerWords, p + 2, 2);
    // The header gives its own length in words, and the first record follows it.
    uint64_t at = uint64_t{headerWords} * 2;
    // Six bytes are the head of a record: a 32-bit size in words, then the 16-bit function number.
    while (at + 6 <= byteCount) {
        uint32_t sizeWords;
        uint16_t fn;
        std::memcpy(&sizeWords, p + at, 4);
        std::memcpy(&fn, p + at + 4, 2);
        // The size includes the three head words. Without this test a size of 0 would keep the
        // walk on the same record for good.
        if (sizeWords < 3 || at + uint64_t{sizeWords} * 2 > byteCount) return 0;
        if (fn == function) {
            // A SetWindowExt record of 5 words leaves 2 parameter words, height first.
            const uint32_t params = sizeWords - 3;
            const uint32_t copy = params < bufferWords ? params : bufferWords;
            if (buffer && copy) std::memcpy(buffer, p + at + 6, copy * 2);
            return static_cast<uint32_t>(at);
        }
        if (fn == 0) return 0; // the end record
        at += uint64_t{sizeWords} * 2;
    }
    return 0;
}

HGLOBAL CopyMetafilePict(HGLOBAL metafilePict) {
    if (!metafilePict || GlobalSize(metafilePict) < sizeof(METAFILEPICT)) return 0;
    const auto* src = static_cast<const METAFILEPICT*>(GlobalLock(metafilePict));
    if (!src) return 0;
    // The local copy lets the source be unlocked before any GDI call is made.
    const METAFILEPICT pict = *src;
    GlobalUnlock(metafilePict);
    // The new block needs its own metafile; with a shared handle, deleting one picture would break
    // the other.
    HMETAFILE copy = CopyMetaFile(pict.hMF, nullptr);
    if (!copy) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    auto* dst = static_cast<METAFILEPICT*>(block ? GlobalLock(block) : nullptr);
    if (!dst) {
        if (block) GlobalFree(block);
        DeleteMetaFile(copy);
        return 0;
    }
    *dst = pict;
    dst->hMF = copy;
    GlobalUnlock(block);
    return block;
}

HGLOBAL BitmapToMetafile(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return 0;
    HDC meta = CreateMetaFile(nullptr);
    if (!meta) return 0;
    SetWindowOrg(meta, 0, 0);
    // The window is the bitmap's size in pixels, so whoever plays the metafile can scale it
    // through the viewport alone.
    SetWindowExt(meta, bm.bmWidth, bm.bmHeight);
    HDC screen = GetDC(0);
    HDC source = CreateCompatibleDC(screen);
    if (source) {
        HGDIOBJ old = SelectObject(source, bitmap);
        BitBlt(meta, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (screen) ReleaseDC(0, screen);
    // Closed even without a source DC, because closing is what ends the metafile DC; the empty
    // metafile is then deleted.
    HMETAFILE metafile = CloseMetaFile(meta);
    if (!metafile || !source) {
        if (metafile) DeleteMetaFile(metafile);
        return 0;
    }
    int16_t xExt, yExt;
    ScreenExtents(bm.bmWidth, bm.bmHeight, &xExt, &yExt);
    HGLOBAL block = NewMetafilePict(xExt, yExt, metafile);
    if (!block) DeleteMetaFile(metafile);
    return block;
}

HGLOBAL MakeMetafilePict(HMETAFILE metafile, int32_t width, int32_t height) {
    // Works on a copy, so the caller keeps its own metafile whatever happens here.
    HMETAFILE copy = metafile ? CopyMetaFile(metafile, nullptr) : 0;
    if (!copy) return 0;
    if (width == 0 && height == 0) {
        // The bits of the copy and back: a metafile handle is its block.
        HGLOBAL bits = GetMetaFileBits(copy);
        uint16_t ext[2] = {0, 0}; // y, x
        if (const void* p = bits ? GlobalLock(bits) : nullptr) {
            // Without such a record the extents stay 0, which MetafilePictNaturalSize later
            // answers with its 300 by 300 fallback.
            if (!FindMetafileRecord(p, GlobalSize(bits), META_SETWINDOWEXT, ext, 2)) ext[0] = ext[1] = 0;
            GlobalUnlock(bits);
        }
        copy = bits ? SetMetaFileBits(bits) : 0;
        if (!copy) {
            if (bits) GlobalFree(bits);
            return 0;
        }
        // The words are signed in the record: 0xFF9C is -100, not 65436.
        width = static_cast<int16_t>(ext[1]);
        height = static_cast<int16_t>(ext[0]);
    }
    int16_t xExt, yExt;
    ScreenExtents(width, height, &xExt, &yExt);
    HGLOBAL block = NewMetafilePict(xExt, yExt, copy);
    if (!block) DeleteMetaFile(copy);
    return block;
}

} // namespace kw::rtc
