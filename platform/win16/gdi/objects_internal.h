#pragma once
// GDI object records behind the handles, inside the layer only. Every record starts with
// GdiObject; look one up with Obj<T>(handle), which also answers for the stock objects.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "win16/fonts/font_records.h"
#include "win16/gdi/gdi_records.h"
#include "win16/gdi/geometry.h"
#include "win16/handles.h"
#include "win16/types.h"

namespace win16::gdi {

using ext::HandleKind;

// Pixels of surfaces and bitmaps are cairo RGB24 words, 0x00RRGGBB; COLORREF is 0x00BBGGRR.
constexpr uint32_t PixelOf(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorOf(uint32_t px) {
    return ((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16);
}
constexpr uint32_t kWhitePixel = 0x00FFFFFF;
// The sixteen VGA colours as pixels, in their palette order.
constexpr uint32_t kVgaPixels[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The entry of `table` whose colour is nearest to `px` (squared distance), the first of equals.
size_t NearestPixelIndex(const uint32_t* table, size_t count, uint32_t px);

// A cairo image surface we own, 32 bits a pixel whatever the bitmap declares.
class Image {
public:
    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Zero-filled. False when the surface cannot be made (size 0 is allowed and has no pixels).
    bool Create(int width, int height);
    // Keeps the content at the top left; new area zero.
    bool Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row y; call Flush before reading after cairo drew, MarkDirty after writing pixels.
    uint32_t* Row(int y);
    const uint32_t* Row(int y) const;
    uint32_t Pixel(int x, int y) const { return Row(y)[x] & 0x00FFFFFF; }
    void Flush();
    void MarkDirty();
    cairo_surface_t* Surface() const { return surface_; } // nullptr for size 0

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

struct GdiObject {
    HandleKind kind;
    bool stock = false;
    int selected = 0; // number of DCs it is selected into
    explicit GdiObject(HandleKind k) : kind(k) {}
    virtual ~GdiObject() = default;
};

struct PenObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Pen;
    LOGPEN log{};
    PenObj() : GdiObject(kKind) {}
};

struct BrushObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Brush;
    LOGBRUSH log{};
    // BS_PATTERN and BS_DIBPATTERN keep a copy of the pattern, at most 8x8 as GDI uses it.
    std::vector<uint32_t> pattern;
    int patternWidth = 0;
    int patternHeight = 0;
    bool patternMono = false; // 0 bits take the text colour, 1 bits the background colour
    BrushObj() : GdiObject(kKind) {}
};

struct FontObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Font;
    LOGFONT log{};
    FontObj() : GdiObject(kKind) {}
};

struct BitmapObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Bitmap;
    // The format the bitmap was declared in, which Get/SetBitmapBits and GetObject use.
    int width = 0;
    int height = 0;
    int planes = 1;
    int bitsPixel = 1;
    bool Mono() const { return planes * bitsPixel == 1; } // its pixels are black or white only
    int WidthBytes() const;                               // of one plane's scan line, word aligned
    Image image;
    HDC selectedInto = 0; // a bitmap is selected into one memory DC at most
    BitmapObj() : GdiObject(kKind) {}
};

// A region is a list of rectangles that do not overlap, banded top to bottom, left to right.
struct RegionData {
    std::vector<Rect32> rects;
    bool Empty() const { return rects.empty(); }
    Rect32 Box() const;
    int Complexity() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(int32_t x, int32_t y) const;
    void SetRect(const Rect32& r);
    void Offset(int32_t dx, int32_t dy);
    void IntersectRect(const Rect32& r);
    bool operator==(const RegionData&) const = default;
};
// mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY; `out` may alias an input.
void CombineRegionData(RegionData& out, const RegionData& a, const RegionData& b, int mode);
// NULLREGION, SIMPLEREGION or COMPLEXREGION for the intersection of `a` and `b`, without making it
// when one of them is a rectangle.
int IntersectionComplexity(const RegionData& a, const RegionData& b);

struct RegionObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Region;
    RegionData data;
    RegionObj() : GdiObject(kKind) {}
};

struct PaletteObj : GdiObject {
    static constexpr HandleKind kKind = HandleKind::Palette;
    std::vector<PALETTEENTRY> entries;
    PaletteObj() : GdiObject(kKind) {}
};

// The record of a live object handle of T's kind (stock handles included), else nullptr.
GdiObject* LookupGdiObject(HGDIOBJ h, HandleKind kind);
template <class T> T* Obj(HGDIOBJ h) {
    return static_cast<T*>(LookupGdiObject(h, T::kKind));
}
// The kind of a live GDI object handle, HandleKind::Free otherwise (stock handles included).
HandleKind GdiKindOf(HGDIOBJ h);

// Hands a new object to the handle table; 0 (and the object freed) when it is full.
HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> obj);

HGDIOBJ StockHandle(int index);    // the fixed handle of a stock object index, 0 for none
constexpr int kDefaultBitmap = 17; // StockHandle(kDefaultBitmap): the 1 x 1 mono bitmap of a new memory DC
// A zero-filled bitmap in a declared format; 0 for a format we do not keep or a full table.
HBITMAP NewBitmap(int width, int height, int planes, int bitsPixel);
// The VGA colour nearest to a pixel.
uint32_t NearestVgaPixel(uint32_t pixel);
// Frees every object but the stock ones; the DCs are gone already.
void ResetGdiObjects();

} // namespace win16::gdi
