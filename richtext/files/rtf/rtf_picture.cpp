// Picture groups: hexadecimal data is decoded as soon as it is read (the work block holds the
// next token by the time the group closes), and the closing brace makes a bitmap or hands over
// the metafile bits.
#include <cstring>

#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_reader.h"
#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kPlaceableSize = 22;
constexpr uint32_t kMetaHeaderSize = 18;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
// The largest bitmap a picture may ask for (a 4096 x 4096 picture); beyond it the picture is
// left out.
constexpr int64_t kMaxBitmapPixels = 4096LL * 4096;
constexpr int64_t kMaxBitmapBytes = 32LL * 1024 * 1024;

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Dword(const uint8_t* p) {
    return Word(p) | (static_cast<uint32_t>(Word(p + 2)) << 16);
}

// The window extent of the first META_SETWINDOWEXT record; the walk stops at a record that is
// too short to be one or that reaches past the bits.
void FindWindowExtent(const uint8_t* bits, uint32_t size, RtfPictureRecord* p) {
    if (size < kMetaHeaderSize) return;
    uint32_t limit = size;
    const uint32_t declared = Dword(bits + 6);
    if (declared * 2ull >= kMetaHeaderSize && declared * 2ull < limit) limit = declared * 2;
    uint32_t pos = Word(bits + 2) * 2u;
    while (pos + 6 <= limit) {
        const uint32_t words = Word(bits + pos) & 0x7FFF;
        if (words < 3 || pos + words * 2 > limit) return;
        if (Word(bits + pos + 4) == kMetaSetWindowExt) {
            if (words < 5) return;
            p->extentHeight = static_cast<int16_t>(Word(bits + pos + 6));
            p->extentWidth = static_cast<int16_t>(Word(bits + pos + 8));
            return;
        }
        pos += words * 2;
    }
}

// The bytes a device-dependent bitmap of this header holds, or 0 when the header does not
// describe one that can be made.
int64_t BitmapBytes(const BITMAP& bm) {
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmPlanes == 0 || bm.bmBitsPixel == 0 ||
        bm.bmWidthBytes <= 0)
        return 0;
    const int64_t rowBits = static_cast<int64_t>(bm.bmWidth) * bm.bmBitsPixel;
    if (bm.bmWidthBytes != ((rowBits + 15) / 16) * 2) return 0;
    const int64_t bytes = static_cast<int64_t>(bm.bmWidthBytes) * bm.bmHeight * bm.bmPlanes;
    const int64_t pixels = static_cast<int64_t>(bm.bmWidth) * bm.bmHeight;
    return bytes <= kMaxBitmapBytes && pixels <= kMaxBitmapPixels ? bytes : 0;
}

void FinishBitmap(RtfFilterState* s) {
    BITMAP bm = s->bitmapHeader;
    const int64_t holds = BitmapBytes(bm);
    if (!holds) return;
    bm.bmBits = nullptr;
    const HBITMAP hbm = CreateBitmapIndirect(&bm);
    if (!hbm) return;
    RtfPictureRecord& p = s->picture;
    p.extentWidth = bm.bmWidth;
    p.extentHeight = bm.bmHeight;
    const uint32_t count = s->decodedBytes < holds ? s->decodedBytes : static_cast<uint32_t>(holds);
    if (count) {
        SetBitmapBits(hbm, count, GlobalLock(s->pictureData.handle));
        GlobalUnlock(s->pictureData.handle);
    }
    p.bitmap = hbm;
    RtfNotifyParent(s, RTFN_PICTBITMAP, reinterpret_cast<LPARAM>(&p));
    p.bitmap = 0;
    DeleteObject(hbm);
}

void FinishMetafile(RtfFilterState* s) {
    const uint32_t n = s->decodedBytes;
    if (!n) return;
    const auto* data = static_cast<const uint8_t*>(GlobalLock(s->pictureData.handle));
    RtfPictureRecord& p = s->picture;
    const bool placeable = n >= kPlaceableSize && Dword(data) == kPlaceableKey;
    const uint32_t skip = placeable ? kPlaceableSize : 0;
    const HGLOBAL bits = n > skip ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n - skip) : 0;
    if (!bits) {
        GlobalUnlock(s->pictureData.handle);
        return;
    }
    auto* out = static_cast<uint8_t*>(GlobalLock(bits));
    std::memset(p.placeableHeader, 0, sizeof p.placeableHeader);
    if (placeable) std::memcpy(p.placeableHeader, data, kPlaceableSize);
    std::memcpy(out, data + skip, n - skip);
    GlobalUnlock(s->pictureData.handle);
    FindWindowExtent(out, n - skip, &p);
    GlobalUnlock(bits);
    p.metafileBits = bits;
    RtfNotifyParent(s, RTFN_PICTMETAFILE, reinterpret_cast<LPARAM>(&p));
    p.metafileBits = 0;
}

// A device-independent bitmap: its header, colours and bits, each inside the data.
void FinishDib(RtfFilterState* s) {
    const uint32_t n = s->decodedBytes;
    if (!n) return;
    const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!dib) return;
    std::memcpy(GlobalLock(dib), GlobalLock(s->pictureData.handle), n);
    GlobalUnlock(s->pictureData.handle);
    GlobalUnlock(dib);
    BITMAPINFOHEADER h{};
    uint32_t bits = 0;
    const HBITMAP hbm = GetDibBits(dib, &h, &bits) ? DibToBitmap(dib, 0) : 0;
    GlobalFree(dib);
    if (!hbm) return;
    RtfPictureRecord& p = s->picture;
    p.extentWidth = static_cast<int16_t>(h.biWidth);
    p.extentHeight = static_cast<int16_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    p.bitmap = hbm;
    RtfNotifyParent(s, RTFN_PICTBITMAP, reinterpret_cast<LPARAM>(&p));
    p.bitmap = 0;
    DeleteObject(hbm);
}

} // namespace

void RtfDecodeHexData(RtfFilterState* s, const char* text, int32_t length) {
    RtfBuffer* b = &s->pictureData;
    b->used = 0;
    s->decodedBytes = 0;
    if (length <= 0) return;
    if (!RtfBufferReserve(b, static_cast<uint32_t>(length / 2 + 1))) {
        s->outOfMemory = 1;
        return;
    }
    auto* out = static_cast<uint8_t*>(GlobalLock(b->handle));
    uint32_t stored = 0;
    for (int32_t i = 0; i < length;) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= length || !RtfIsHexDigit(c) || !RtfIsHexDigit(static_cast<uint8_t>(text[i + 1]))) break;
        out[stored++] =
            static_cast<uint8_t>(RtfHexDigit(c) * 16 + RtfHexDigit(static_cast<uint8_t>(text[i + 1])));
        i += 2;
    }
    GlobalUnlock(b->handle);
    b->used = stored;
    s->decodedBytes = stored;
}

void RtfFinishPicture(RtfFilterState* s) {
    if (s->pictureKind == 1)
        FinishBitmap(s);
    else if (s->pictureKind == 2)
        FinishMetafile(s);
    else if (s->pictureKind == kRtfPictureDib)
        FinishDib(s);
}

} // namespace kw::rtc
