/*
 * Supplies the picture tests with content whose every byte is known: BMP and placeable files as
 * strings, a packed DIB whose colours encode the pixel position, and a memory bitmap to draw on.
 * Tests write the strings to disk and let the engine read them, or hand the DIB handle straight to
 * it. Canvas keeps its DC and bitmap for one scope, so pixels must be read before it ends. A
 * handle from Dib24 has no such owner: the test frees it unless a document has taken it.
 */
#pragma once
// BMP and placeable-metafile file images built field by field, so a test can spoil one field.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::rtc::test {

// The template argument sets how many bytes are written, so callers name it instead of letting a
// literal decide.
template <class T> void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The defaults agree with one another: a row of 4 pixels at 8 bits takes 4 bytes, so the 2 rows
// fit in the 16 image bytes.
struct BmpSpec {
    bool fileHeader = true;
    uint32_t headerSize = 40; // 12 writes a core header
    int32_t width = 4;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
    uint32_t tableEntries = 256; // entries written
    int64_t bitsOffsetDelta = 0; // added to the true bits offset
    uint32_t bitsBytes = 16;     // image bytes written
    uint8_t fill = 0x11;
};

inline std::string Bmp(const BmpSpec& s) {
    std::string info;
    if (s.headerSize == 12) {
        Put<uint32_t>(info, 12);
        Put<uint16_t>(info, static_cast<uint16_t>(s.width));
        Put<uint16_t>(info, static_cast<uint16_t>(s.height));
        Put<uint16_t>(info, s.planes);
        Put<uint16_t>(info, s.bits);
    } else {
        Put<uint32_t>(info, s.headerSize);
        Put<int32_t>(info, s.width);
        Put<int32_t>(info, s.height);
        Put<uint16_t>(info, s.planes);
        Put<uint16_t>(info, s.bits);
        Put<uint32_t>(info, s.compression);
        Put<uint32_t>(info, s.sizeImage);
        Put<int32_t>(info, 0);
        Put<int32_t>(info, 0);
        Put<uint32_t>(info, s.colorsUsed);
        Put<uint32_t>(info, 0);
        // A longer header gets its extra bytes as zeros, so the colour table still starts right at
        // headerSize.
        if (s.headerSize > 40) info.append(s.headerSize - 40, '\0');
    }
    const uint32_t entry = s.headerSize == 12 ? 3 : 4;
    for (uint32_t i = 0; i < s.tableEntries; ++i) {
        // Entry i: blue i, green 2i, red 3i.
        info.push_back(static_cast<char>(i));
        // The cast keeps the low byte: entry 100 has green 200 and red 300 - 256 = 44.
        info.push_back(static_cast<char>(2 * i));
        info.push_back(static_cast<char>(3 * i));
        if (entry == 4) info.push_back('\0');
    }
    std::string out;
    if (s.fileHeader) {
        Put<uint16_t>(out, 0x4D42);
        Put<uint32_t>(out, static_cast<uint32_t>(14 + info.size() + s.bitsBytes));
        Put<uint32_t>(out, 0);
        // The delta changes this field alone and leaves the layout as it is. By default the true
        // offset is 14 + 40 + 256 * 4 = 1078.
        Put<uint32_t>(out, static_cast<uint32_t>(14 + info.size() + s.bitsOffsetDelta));
    }
    out += info;
    out.append(s.bitsBytes, static_cast<char>(s.fill));
    return out;
}

// A placeable metafile file around recorded WMF bytes.
inline std::string Placeable(const std::vector<uint8_t>& wmf, int16_t right = 1440, int16_t bottom = 720,
                             uint16_t inch = 1440) {
    std::string out;
    Put<uint32_t>(out, win16::kPlaceableMetafileKey);
    Put<uint16_t>(out, 0);
    Put<int16_t>(out, 0);
    Put<int16_t>(out, 0);
    Put<int16_t>(out, right);
    Put<int16_t>(out, bottom);
    // The default bounds of 1440 by 720 units at 1440 to the inch make a picture of 1 by 0.5 inch.
    Put<uint16_t>(out, inch);
    Put<uint32_t>(out, 0);
    Put<uint16_t>(out, 0);
    out.append(reinterpret_cast<const char*>(wmf.data()), wmf.size());
    return out;
}

inline std::vector<uint8_t> BlockBytes(win16::HGLOBAL h) {
    std::vector<uint8_t> out(win16::GlobalSize(h));
    // If the lock fails, the result still has the block's size but holds zeros.
    if (const void* p = win16::GlobalLock(h)) {
        std::memcpy(out.data(), p, out.size());
        win16::GlobalUnlock(h);
    }
    return out;
}

using namespace win16;

// A memory DC on a white screen-compatible bitmap.
class Canvas {
public:
    Canvas(int w, int h) {
        HDC screen = GetDC(0);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would
        // yield another one.
        bitmap = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, bitmap);
        ReleaseDC(0, screen);
        RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = 0;
    HBITMAP bitmap = 0;

private:
    HGDIOBJ old = 0;
};

// A packed 24-bit DIB, bottom-up, pixel (x, y) from the top = RGB(scale x, scale y, 7).
inline HGLOBAL Dib24(int w, int h, int scale = 10) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    HGLOBAL dib = GlobalAlloc(GHND, 40 + stride * h);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER bih{40, w, h, 1, 24, 0, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
    std::memcpy(p, &bih, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top row lies last in memory: y = 0 goes to stored row h - 1. The three bytes of
            // a pixel are blue, green, red.
            uint8_t* px = p + 40 + (h - 1 - y) * stride + x * 3;
            px[0] = 7;
            px[1] = static_cast<uint8_t>(scale * y);
            px[2] = static_cast<uint8_t>(scale * x);
        }
    GlobalUnlock(dib);
    return dib;
}

} // namespace kw::rtc::test
