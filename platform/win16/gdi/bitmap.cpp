// Device-dependent bitmaps: stored as 32-bit pixels, read and written in the declared format.
#include <algorithm>
#include <array>
#include <map>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_objects.h"

namespace win16::gdi {
namespace {

// At four bytes a pixel this limits one bitmap to 256 MiB.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Palettes for 4-bit and 8-bit indices, with reverse maps from pixel to index. The tables are
// filled once in the constructor and reached only through colours(), which hands them out as
// const.
struct IndexedColours {
    std::array<uint32_t, 16> vga{};
    std::array<uint32_t, 256> byte{};
    std::map<uint32_t, int> vgaIndex, byteIndex;
    IndexedColours() {
        std::copy(std::begin(kVgaPixels), std::end(kVgaPixels), vga.begin());
        // 8-bit: the static colours at both ends, a colour cube and a grey ramp between,
        // all distinct so that every index reads back as itself.
        static constexpr uint8_t kLow[10][3] = {
            {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
        static constexpr uint8_t kHigh[10][3] = {
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
        // The four groups fill the table exactly: 10 + 216 + 20 + 10 = 256. Changing the size of
        // one group means changing another, or n runs past the array or leaves entries at zero.
        int n = 0;
        for (const auto& c : kLow) byte[n++] = PixelOf(RGB(c[0], c[1], c[2]));
        static constexpr uint8_t kLevels[6] = {16, 56, 96, 136, 176, 216};
        for (uint8_t r : kLevels)
            for (uint8_t g : kLevels)
                for (uint8_t b : kLevels) byte[n++] = PixelOf(RGB(r, g, b));
        // The ramp runs from 5 to 233 in steps of 12. Its values are all odd, while the cube
        // levels are even, so no ramp grey repeats a cube grey.
        for (int k = 0; k < 20; ++k) {
            const auto v = static_cast<uint8_t>(5 + 12 * k);
            byte[n++] = PixelOf(RGB(v, v, v));
        }
        for (const auto& c : kHigh) byte[n++] = PixelOf(RGB(c[0], c[1], c[2]));
        // Counting down lets the lowest index win if a colour occurs twice, because later
        // assignments overwrite earlier ones.
        for (int i = 15; i >= 0; --i) vgaIndex[vga[i]] = i;
        for (int i = 255; i >= 0; --i) byteIndex[byte[i]] = i;
    }
};

// Built on the first call, so that a program without indexed bitmaps does not pay for the tables.
const IndexedColours& colours() {
    static const IndexedColours c;
    return c;
}

// A depth other than 1 or 4 is taken as 8. The masks keep the table reads in range whatever index
// is passed.
uint32_t IndexToPixel(int bits, uint32_t index) {
    switch (bits) {
    case 1: return index ? kWhitePixel : 0;
    case 4: return colours().vga[index & 15];
    default: return colours().byte[index & 255];
    }
}

// An exact palette colour goes back to its own index through the map; other colours take the
// nearest entry by a linear search. For one bit there is no nearest match: only pure white becomes
// 1, so even a very light grey becomes 0. The top byte is cleared first because it would defeat
// the exact comparisons.
uint32_t PixelToIndex(int bits, uint32_t px) {
    px &= 0x00FFFFFF;
    const IndexedColours& c = colours();
    switch (bits) {
    case 1: return px == kWhitePixel ? 1 : 0;
    case 4: {
        auto it = c.vgaIndex.find(px);
        return it != c.vgaIndex.end() ? it->second
                                      : static_cast<int>(NearestPixelIndex(c.vga.data(), 16, px));
    }
    default: {
        auto it = c.byteIndex.find(px);
        return it != c.byteIndex.end() ? it->second
                                       : static_cast<int>(NearestPixelIndex(c.byte.data(), 256, px));
    }
    }
}

// Several planes are accepted only with one bit each, as ReadPixel and WritePixel build a palette
// index from one bit per plane and use the plane count as the index depth.
bool SupportedFormat(int planes, int bitsPixel) {
    if (planes == 1)
        return bitsPixel == 1 || bitsPixel == 4 || bitsPixel == 8 || bitsPixel == 16 || bitsPixel == 24 ||
               bitsPixel == 32;
    return bitsPixel == 1 && (planes == 4 || planes == 8);
}

// Reads pixel x of a scan line given as its planes' rows.
uint32_t ReadPixel(const BitmapObj& b, const uint8_t* const* planeRows, int x) {
    if (b.planes > 1) {
        uint32_t index = 0;
        // Plane p supplies bit p of the index, and the leftmost pixel sits in the highest bit of
        // its byte: x = 10 is byte 1, shifted right by 5.
        for (int p = 0; p < b.planes; ++p) index |= ((planeRows[p][x >> 3] >> (7 - (x & 7))) & 1u) << p;
        return IndexToPixel(b.planes, index);
    }
    const uint8_t* row = planeRows[0];
    switch (b.bitsPixel) {
    case 1: return IndexToPixel(1, (row[x >> 3] >> (7 - (x & 7))) & 1);
    // The even pixel of a pair is in the high half of the byte, the odd one in the low half.
    case 4: return IndexToPixel(4, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case 8: return IndexToPixel(8, row[x]);
    case 16: {
        const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        // Repeating the top bits in the low ones stretches 5 bits over the full range: 31 gives
        // 248 | 7 = 255, where a plain shift would stop at 248. The highest bit of the 16-bit
        // value is ignored.
        auto expand = [](uint32_t c) { return (c << 3) | (c >> 2); };
        return (expand((v >> 10) & 31) << 16) | (expand((v >> 5) & 31) << 8) | expand(v & 31);
    }
    case 24: return (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    default: return (row[4 * x + 2] << 16) | (row[4 * x + 1] << 8) | row[4 * x];
    }
}

// Counterpart of ReadPixel with the same layouts. Below 8 bits it changes only the bits of pixel x
// and keeps its neighbours in the shared byte, so a line can be built pixel by pixel.
void WritePixel(const BitmapObj& b, uint8_t* const* planeRows, int x, uint32_t px) {
    auto setBit = [](uint8_t* row, int x, bool on) {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(on ? row[x >> 3] | mask : row[x >> 3] & ~mask);
    };
    if (b.planes > 1) {
        const uint32_t index = PixelToIndex(b.planes, px);
        for (int p = 0; p < b.planes; ++p) setBit(planeRows[p], x, (index >> p) & 1);
        return;
    }
    uint8_t* row = planeRows[0];
    switch (b.bitsPixel) {
    case 1: setBit(row, x, PixelToIndex(1, px) != 0); break;
    case 4: {
        const auto v = static_cast<uint8_t>(PixelToIndex(4, px));
        row[x >> 1] =
            static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | (v << 4));
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(PixelToIndex(8, px)); break;
    case 16: {
        // Keeps the top five bits of each channel, which undoes the widening in ReadPixel: 16 is
        // read as 132, and 132 >> 3 is 16 again.
        const uint32_t v = (((px >> 19) & 31) << 10) | (((px >> 11) & 31) << 5) | ((px >> 3) & 31);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = static_cast<uint8_t>(px);
        row[3 * x + 1] = static_cast<uint8_t>(px >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(px >> 16);
        break;
    default:
        row[4 * x] = static_cast<uint8_t>(px);
        row[4 * x + 1] = static_cast<uint8_t>(px >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(px >> 16);
        row[4 * x + 3] = 0;
        break;
    }
}

// Copies between the declared format and the pixels, whole scan lines while `count` lasts.
template <bool kToPixels> long CopyBits(BitmapObj& b, uint8_t* bytes, long count) {
    // A scan line holds its planes one after another, WidthBytes each. Clamping `count` to the
    // size of the bitmap turns a negative count into 0 and keeps the loop inside the image.
    const long lineBytes = static_cast<long>(b.WidthBytes()) * b.planes;
    const long total = lineBytes * b.height;
    count = std::clamp(count, 0L, total);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    std::vector<uint8_t*> planeRows(static_cast<size_t>(b.planes));
    // Flush comes before the first direct access through Row and MarkDirty after the last direct
    // write. Copying out of the bitmap changes no pixel and needs no MarkDirty.
    b.image.Flush();
    for (int y = 0; y < b.height && y * lineBytes < count; ++y) {
        // The last line may be cut short by `count`. Working on a scratch line lets the pixel loop
        // run over the full width while no more than `have` bytes of the caller's buffer are
        // touched.
        const long have = std::min(lineBytes, count - y * lineBytes);
        uint8_t* src = bytes + y * lineBytes;
        for (int p = 0; p < b.planes; ++p) planeRows[p] = line.data() + p * b.WidthBytes();
        uint32_t* row = b.image.Row(y);
        if (kToPixels) {
            std::fill(line.begin(), line.end(), 0);
            std::copy(src, src + have, line.begin());
            for (int x = 0; x < b.width; ++x) row[x] = ReadPixel(b, planeRows.data(), x);
        } else {
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < b.width; ++x) WritePixel(b, planeRows.data(), x, row[x]);
            std::copy(line.begin(), line.begin() + have, src);
        }
    }
    if (kToPixels) b.image.MarkDirty();
    return count;
}

} // namespace

// Compares squared distances in red, green and blue, ignoring the top byte. The strict comparison
// lets the first of equally near entries win; a bestD of -1 means none has been measured yet. An
// empty table gives 0, so the caller must not index with the result then.
size_t NearestPixelIndex(const uint32_t* table, size_t count, uint32_t px) {
    size_t best = 0;
    long bestD = -1;
    for (size_t i = 0; i < count; ++i) {
        const long dr = static_cast<long>((table[i] >> 16) & 0xFF) - ((px >> 16) & 0xFF);
        const long dg = static_cast<long>((table[i] >> 8) & 0xFF) - ((px >> 8) & 0xFF);
        const long db = static_cast<long>(table[i] & 0xFF) - (px & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) best = i, bestD = d;
    }
    return best;
}

// Going to a 4-bit index and back leaves a palette colour unchanged and moves another to its
// nearest one.
uint32_t NearestVgaPixel(uint32_t px) {
    return IndexToPixel(4, PixelToIndex(4, px));
}

// Bytes in one plane's row, rounded up to whole 16-bit words: 10 pixels at 4 bits are 40 bits, so
// three words or 6 bytes.
int BitmapObj::WidthBytes() const {
    return ((width * bitsPixel + 15) / 16) * 2;
}

HBITMAP NewBitmap(int width, int height, int planes, int bitsPixel) {
    // A zero dimension turns the request into a 1 x 1 monochrome bitmap. This comes before the
    // other checks, so the format asked for no longer matters then.
    if (width == 0 || height == 0) width = height = 1, planes = bitsPixel = 1;
    // The product is formed in long long, since two large int dimensions could overflow before the
    // comparison.
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > kMaxPixels) return 0;
    if (!SupportedFormat(planes, bitsPixel)) return 0;
    auto b = std::make_unique<BitmapObj>();
    b->width = width;
    b->height = height;
    b->planes = planes;
    b->bitsPixel = bitsPixel;
    // On failure the unique_ptr frees the object; on success ownership moves to the object table
    // and the caller gets only a handle.
    if (!b->image.Create(width, height)) return 0;
    return AddGdiObject(std::move(b));
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
    HBITMAP h = NewBitmap(width, height, planes, bitsPixel);
    if (h && bits) {
        BitmapObj* b = Obj<BitmapObj>(h);
        // The caller passes no length, so `bits` must hold all scan lines of all planes, padded as
        // WidthBytes says.
        const long total = static_cast<long>(b->WidthBytes()) * b->planes * b->height;
        // The cast drops const only because CopyBits has one parameter type for both directions;
        // this one just reads the buffer.
        CopyBits<true>(*b, static_cast<uint8_t*>(const_cast<void*>(bits)), total);
    }
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return 0;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = CheckDC(hdc, "CreateCompatibleBitmap");
    if (!dc) return 0;
    if (dc->kind == DcKind::Memory) {
        // A memory DC takes after its selected bitmap: while that is monochrome, as in a newly
        // created memory DC, the result is monochrome too, whatever the device offers.
        const BitmapObj* sel = Obj<BitmapObj>(dc->s.bitmap);
        if (sel && sel->Mono()) return NewBitmap(width, height, 1, 1);
    }
    const int bits = dc->device.planes * dc->device.bitsPixel;
    if (dc->device.planes == 4 && dc->device.bitsPixel == 1) return NewBitmap(width, height, 4, 1);
    // Other layouts become a single plane with the total depth raised to a supported step: 2 to 8
    // bits give 8, 16 stays, and the remaining depths give 24.
    return NewBitmap(width, height, 1, bits == 1 ? 1 : (bits <= 8 ? 8 : (bits == 16 ? 16 : 24)));
}

// Discardable bitmaps get no special treatment and live until they are deleted like others.
HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) {
    return CreateCompatibleBitmap(hdc, width, height);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    BitmapObj* b = Obj<BitmapObj>(bitmap);
    if (!b || !bits) return 0;
    return CopyBits<true>(*b, static_cast<uint8_t*>(const_cast<void*>(bits)),
                          static_cast<long>(std::min<DWORD>(count, 0x7FFFFFFF)));
}

// Returns the number of bytes stored, which is less than `count` when the bitmap is smaller, and 0
// for a bad handle, a null buffer or a negative count.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
    BitmapObj* b = Obj<BitmapObj>(bitmap);
    if (!b || !bits) return 0;
    return CopyBits<false>(*b, static_cast<uint8_t*>(bits), count);
}

} // namespace win16
