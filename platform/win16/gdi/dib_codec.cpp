/*
 * Converts DIB bytes to 0x00RRGGBB pixels and back. Reading starts in ReadHeader, which checks
 * format and size before memory is allocated from them; the colour table, the offset of the bits
 * and the decoding rely on its limits. Writing picks a colour table where one is needed, maps
 * pixels to their nearest entries, then packs the rows or run-length codes them. Decoder and
 * encoder both keep the stored row order, so top-row-first pixels must go through FlipRows for a
 * bottom-up DIB, as PackDib does.
 */
#include "win16/gdi/dib_codec.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/objects_internal.h"

namespace win16::gdi {
namespace {

bool ValidBitCount(uint16_t n) {
    return n == 1 || n == 4 || n == 8 || n == 16 || n == 24 || n == 32;
}

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Pixel source of an RLE picture: stored order, x and y clipped to the picture.
struct RleCanvas {
    const DibLayout& l;
    std::vector<uint32_t>& px;
    int32_t x = 0, y = 0;
    void Put(uint32_t index) {
        // Pixels past the right edge are dropped, not wrapped to the next row, while x still
        // advances. An index beyond the colour table gives black.
        if (x < l.width && y < l.height)
            px[static_cast<size_t>(y) * l.width + x] = index < l.colors.size() ? l.colors[index] : 0;
        ++x;
    }
};

bool DecodeRle(const DibLayout& l, const uint8_t* bits, size_t bitsSize, std::vector<uint32_t>& px) {
    const bool four = l.compression == BI_RLE4;
    RleCanvas c{l, px};
    ByteReader r(bits, bitsSize);
    // Leaving the last row ends the loop too, so bytes after a complete picture are ignored.
    while (r.left() > 0 && c.y < l.height) {
        uint8_t n = r.U8();
        uint8_t v = r.U8();
        if (!r.ok()) return false;
        if (n > 0) {
            // An RLE4 run alternates the two halves of v, high one first: n = 5 with v = 0x1A
            // gives 1, A, 1, A, 1.
            for (int i = 0; i < n; ++i) c.Put(four ? ((i & 1) ? (v & 15) : (v >> 4)) : v);
            continue;
        }
        switch (v) {
        case 0: c.x = 0, ++c.y; break;
        case 1: return true;
        case 2: {
            uint8_t dx = r.U8();
            uint8_t dy = r.U8();
            if (!r.ok()) return false;
            // The pixels jumped over are not written; they keep the colour DecodeDibRows filled in
            // beforehand.
            c.x += dx, c.y += dy;
            break;
        }
        default: {
            // Literal data is padded to an even number of bytes. Five pixels take 3 bytes in RLE4,
            // padded to (5 + 3) / 4 * 2 = 4, and 5 bytes in RLE8, padded to 6.
            size_t bytes = four ? (v + 3u) / 4 * 2 : (v + 1u) / 2 * 2;
            const uint8_t* lit = r.Bytes(bytes);
            if (!lit) return false;
            for (int i = 0; i < v; ++i)
                c.Put(four ? ((i & 1) ? (lit[i / 2] & 15) : (lit[i / 2] >> 4)) : lit[i]);
        }
        }
    }
    return true; // a missing end-of-picture mark ends the data as well
}

uint32_t Index(const std::vector<uint32_t>& colors, std::unordered_map<uint32_t, uint32_t>& cache,
               uint32_t p) {
    // The cache holds for one colour table only, so EncodeDibRows starts each call with an empty
    // one.
    auto it = cache.find(p);
    if (it != cache.end()) return it->second;
    const auto best = static_cast<uint32_t>(NearestPixelIndex(colors.data(), colors.size(), p));
    cache.emplace(p, best);
    return best;
}

void EncodeRle8Row(const uint32_t* idx, int32_t w, ByteWriter& out) {
    int32_t x = 0;
    while (x < w) {
        // A count is one byte, so longer runs are split at 255. The row 7 7 7 5 becomes 03 07,
        // then 01 05.
        int32_t run = 1;
        while (x + run < w && run < 255 && idx[x + run] == idx[x]) ++run;
        if (run >= 2) {
            out.U8(static_cast<uint8_t>(run)), out.U8(static_cast<uint8_t>(idx[x]));
            x += run;
            continue;
        }
        // A literal stretch lasts until two equal pixels start a run.
        int32_t n = 1;
        while (x + n < w && n < 255 && !(x + n + 1 < w && idx[x + n] == idx[x + n + 1])) ++n;
        // After a zero byte the values 0, 1 and 2 mean end of line, end of picture and delta, so a
        // literal stretch needs at least 3 pixels. Shorter ones go out as runs of one.
        if (n < 3) {
            for (int32_t i = 0; i < n; ++i) out.U8(1), out.U8(static_cast<uint8_t>(idx[x + i]));
        } else {
            out.U8(0), out.U8(static_cast<uint8_t>(n));
            for (int32_t i = 0; i < n; ++i) out.U8(static_cast<uint8_t>(idx[x + i]));
            if (n & 1) out.U8(0);
        }
        x += n;
    }
}

void EncodeRle4Row(const uint32_t* idx, int32_t w, ByteWriter& out) {
    int32_t x = 0;
    while (x < w) {
        int32_t run = 1;
        while (x + run < w && run < 255 && idx[x + run] == idx[x]) ++run;
        // Two equal pixels count as a run only when they end the row; elsewhere they join a
        // literal stretch or a two-pixel record.
        if (run >= 3 || x + run == w) {
            out.U8(static_cast<uint8_t>(run)), out.U8(static_cast<uint8_t>(idx[x] << 4 | idx[x]));
            x += run;
            continue;
        }
        int32_t n = 1;
        while (x + n < w && n < 255 &&
               !(x + n + 2 < w && idx[x + n] == idx[x + n + 1] && idx[x + n] == idx[x + n + 2]))
            ++n;
        // A run record alternates two indices, so it can hold two different pixels: 3 9 before 5 5
        // 5 becomes 02 39. The indices must be below 16 to fit their halves.
        if (n < 3) {
            out.U8(static_cast<uint8_t>(n));
            out.U8(static_cast<uint8_t>(idx[x] << 4 | (n > 1 ? idx[x + 1] : 0)));
        } else {
            out.U8(0), out.U8(static_cast<uint8_t>(n));
            // Whole 16-bit units again: n = 5 writes 4 bytes, and the three half-bytes past the
            // stretch are 0.
            size_t bytes = (n + 3u) / 4 * 2;
            for (size_t b = 0; b < bytes; ++b) {
                int32_t i = static_cast<int32_t>(b * 2);
                uint32_t hi = i < n ? idx[x + i] : 0, lo = i + 1 < n ? idx[x + i + 1] : 0;
                out.U8(static_cast<uint8_t>(hi << 4 | lo));
            }
        }
        x += n;
    }
}

} // namespace

uint32_t DibNumColors(uint16_t bitCount, uint32_t clrUsed) {
    // A given count wins at any depth. With 16 bits or more it still matters, because the table
    // stands between header and pixels and moves the bits.
    if (clrUsed) return clrUsed;
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

namespace {

// Works on a local layout, so out stays as it was when the header is refused.
bool ReadHeader(ByteReader& r, DibLayout& out) {
    DibLayout l;
    l.headerSize = r.U32();
    if (!r.ok()) return false;
    uint32_t clrUsed = 0;
    if (l.headerSize == 12) {
        l.width = r.U16();
        int32_t h = r.U16();
        uint16_t planes = r.U16();
        l.bitCount = r.U16();
        if (!r.ok() || planes != 1 || l.bitCount > 8) return false;
        l.height = h;
        l.colorEntrySize = 3;
    } else if (l.headerSize == 40) {
        int32_t w = static_cast<int32_t>(r.U32());
        int32_t h = static_cast<int32_t>(r.U32());
        uint16_t planes = r.U16();
        l.bitCount = r.U16();
        l.compression = r.U32();
        l.sizeImage = r.U32();
        r.Skip(8);
        clrUsed = r.U32();
        r.Skip(4);
        // One test covers all the fields above, since the reader stays failed after the first
        // short read.
        if (!r.ok() || planes != 1) return false;
        // The lowest 32-bit value has no positive counterpart, so it must be refused before the
        // negation below.
        if (h == std::numeric_limits<int32_t>::min()) return false;
        l.width = w;
        l.topDown = h < 0;
        l.height = h < 0 ? -h : h;
    } else {
        return false;
    }
    if (!ValidBitCount(l.bitCount)) return false;
    if (l.width <= 0 || l.height <= 0 || l.width > kMaxDibSide || l.height > kMaxDibSide) return false;
    // The side limit alone is not enough: 10000 x 10000 passes it but has 100,000,000 pixels,
    // above the 67,108,864 allowed. The product is taken in 64 bits.
    if (uint64_t(l.width) * uint64_t(l.height) > kMaxDibPixels) return false;
    switch (l.compression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (l.bitCount != 8 || l.topDown) return false;
        break;
    case BI_RLE4:
        if (l.bitCount != 4 || l.topDown) return false;
        break;
    default: return false;
    }
    l.colorCount = DibNumColors(l.bitCount, clrUsed);
    // The depth is tested first to keep the shift small. Deeper formats get the 256 limit below,
    // which bounds the table ReadDibInfo allocates.
    if (l.bitCount <= 8 && l.colorCount > (1u << l.bitCount)) return false;
    if (l.colorCount > 256) return false;
    l.stride = DibStride(l.width, l.bitCount);
    out = std::move(l);
    return true;
}

} // namespace

bool ReadDibHeader(const void* info, size_t available, DibLayout& out) {
    ByteReader r(static_cast<const uint8_t*>(info), available);
    return ReadHeader(r, out);
}

bool ReadDibInfo(const void* info, size_t available, DibLayout& out) {
    ByteReader r(static_cast<const uint8_t*>(info), available);
    DibLayout l;
    if (!ReadHeader(r, l)) return false;
    l.colors.resize(l.colorCount);
    for (uint32_t i = 0; i < l.colorCount; ++i) {
        const uint8_t* e = r.Bytes(l.colorEntrySize);
        if (!e) return false;
        // Entries are stored blue, green, red in both sizes; the fourth byte of a 4-byte entry is
        // ignored.
        l.colors[i] = Rgb(e[2], e[1], e[0]);
    }
    out = std::move(l);
    return true;
}

bool ReadPackedDib(const void* data, size_t size, DibLayout& out, const uint8_t** bits, size_t* bitsSize) {
    DibLayout l;
    if (!ReadDibInfo(data, size, l)) return false;
    size_t off = l.infoSize();
    // Cannot go below zero: ReadDibInfo has already read the header and the whole table from these
    // bytes.
    size_t have = size - off;
    // The length of RLE data does not follow from width and height, so the header's size is used,
    // or all remaining bytes when it is 0. The returned pointer leads into data, which must stay
    // alive while it is used.
    size_t need = l.rle() ? (l.sizeImage ? l.sizeImage : have) : l.rgbImageSize();
    if (need > have) return false;
    *bits = static_cast<const uint8_t*>(data) + off;
    *bitsSize = need;
    out = std::move(l);
    return true;
}

bool DecodeDibRows(const DibLayout& l, const uint8_t* bits, size_t bitsSize, int32_t rows,
                   std::vector<uint32_t>& px) {
    if (rows < 0 || rows > l.height) return false;
    if (l.rle() && rows != l.height) return false;
    // RLE data may skip pixels or end early, so each one starts with the first table colour.
    px.assign(static_cast<size_t>(l.width) * rows, l.colors.empty() ? 0 : l.colors[0]);
    if (l.rle()) return DecodeRle(l, bits, bitsSize, px);
    // This one check covers the unchecked pointer reads below, as no row reads beyond its stride.
    if (size_t{l.stride} * rows > bitsSize) return false;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = bits + size_t{l.stride} * y;
        uint32_t* d = px.data() + size_t(l.width) * y;
        for (int32_t x = 0; x < l.width; ++x) {
            uint32_t index = 0;
            switch (l.bitCount) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
            case 1: index = (s[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 4: index = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
            case 8: index = s[x]; break;
            case 16: {
                uint16_t v = Get16(s + 2 * x);
                // Repeats the top bits in the low ones to span the full range: 31 becomes 255 and
                // 16 becomes 132.
                auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
                d[x] = Rgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
                continue;
            }
            case 24: d[x] = Rgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); continue;
            case 32: d[x] = Rgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]); continue;
            }
            d[x] = index < l.colors.size() ? l.colors[index] : 0;
        }
    }
    return true;
}

std::vector<uint32_t> ChooseDibColors(uint16_t bitCount, const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> fixed;
    if (bitCount == 1) {
        fixed = {0x000000, 0xFFFFFF};
    } else if (bitCount == 4) {
        fixed.assign(std::begin(kVgaPixels), std::end(kVgaPixels));
    } else {
        // Three bits of red, three of green, two of blue: i = 45 gives 36, 109, 85.
        for (uint32_t i = 0; i < 256; ++i)
            fixed.push_back(Rgb(static_cast<uint8_t>((i >> 5) * 255 / 7),
                                static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                static_cast<uint8_t>((i & 3) * 85)));
    }
    const size_t room = size_t{1} << bitCount;
    std::vector<uint32_t> own;
    std::unordered_map<uint32_t, bool> seen;
    bool allFixed = true;
    for (uint32_t p : pixels) {
        if (seen.emplace(p, true).second) {
            if (std::find(fixed.begin(), fixed.end(), p) == fixed.end()) allFixed = false;
            // Lets the list grow to one more than fits, which is enough to detect the overflow
            // below without collecting every colour.
            if (own.size() <= room) own.push_back(p);
        }
    }
    // The fixed table wins whenever it holds every colour, even if the picture's own would fit: an
    // all-black picture at 1 bit still gets black and white.
    if (allFixed || own.size() > room) return fixed;
    // Padded with black so that the table always has its full number of entries.
    own.resize(room, 0);
    return own;
}

void EncodeDibRows(const DibLayout& l, const std::vector<uint32_t>& px, int32_t rows,
                   std::vector<uint8_t>& bits) {
    bits.clear();
    std::unordered_map<uint32_t, uint32_t> cache;
    std::vector<uint32_t> idx(static_cast<size_t>(l.width));
    ByteWriter out(bits);
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* s = px.data() + size_t(l.width) * y;
        if (l.bitCount <= 8)
            for (int32_t x = 0; x < l.width; ++x) idx[x] = Index(l.colors, cache, s[x]);
        if (l.rle()) {
            if (l.compression == BI_RLE8)
                EncodeRle8Row(idx.data(), l.width, out);
            else
                EncodeRle4Row(idx.data(), l.width, out);
            // Each row ends with 00 00, the last with 00 01, which closes the picture as well.
            out.U8(0), out.U8(y + 1 == rows ? 1 : 0);
            continue;
        }
        size_t start = bits.size();
        // The new bytes must be zero because 1- and 4-bit pixels are ORed in, and the row padding
        // stays zero. The pointer is taken afterwards, as growing the vector may move it.
        bits.resize(start + l.stride, 0);
        uint8_t* d = bits.data() + start;
        for (int32_t x = 0; x < l.width; ++x) {
            uint32_t p = s[x];
            switch (l.bitCount) {
            case 1: d[x >> 3] |= static_cast<uint8_t>((idx[x] & 1) << (7 - (x & 7))); break;
            case 4: d[x >> 1] |= static_cast<uint8_t>((idx[x] & 15) << ((x & 1) ? 0 : 4)); break;
            case 8: d[x] = static_cast<uint8_t>(idx[x]); break;
            case 16:
                // Keeps the top five bits of each channel, undoing the widening in DecodeDibRows:
                // 132 goes back to 16.
                Put16(d + 2 * x, static_cast<uint16_t>((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) |
                                                       ((p >> 3) & 31)));
                break;
            case 24: d[3 * x] = p & 255, d[3 * x + 1] = (p >> 8) & 255, d[3 * x + 2] = (p >> 16) & 255; break;
            case 32: Put32(d + 4 * x, p & 0xFFFFFF); break;
            }
        }
    }
    // With no rows the loop writes nothing, so the end-of-picture mark is added here.
    if (l.rle() && rows == 0) out.U8(0), out.U8(1);
}

std::vector<uint8_t> PackDib(int32_t width, int32_t height, uint16_t bitCount,
                             const std::vector<uint32_t>& topDown) {
    DibLayout l;
    l.headerSize = 40, l.width = width, l.height = height, l.bitCount = bitCount;
    // EncodeDibRows sizes each row by the stride, so it must be set first. Three pixels at 24 bits
    // need 9 bytes and get 12.
    l.stride = DibStride(width, bitCount);
    std::vector<uint32_t> stored = topDown;
    FlipRows(stored, width, height);
    if (bitCount <= 8) l.colors = ChooseDibColors(bitCount, stored);
    std::vector<uint8_t> bits;
    EncodeDibRows(l, stored, height, bits);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    // The positive height marks the rows as bottom-up, which is why they were flipped before
    // encoding.
    w.U32(40), w.U32(static_cast<uint32_t>(width)), w.U32(static_cast<uint32_t>(height)), w.U16(1),
        w.U16(bitCount);
    w.U32(BI_RGB), w.U32(static_cast<uint32_t>(bits.size())), w.U32(0), w.U32(0);
    w.U32(static_cast<uint32_t>(l.colors.size())), w.U32(0);
    for (uint32_t c : l.colors) w.U8(c & 255), w.U8((c >> 8) & 255), w.U8((c >> 16) & 255), w.U8(0);
    w.Bytes(bits.data(), bits.size());
    return out;
}

void FlipRows(std::vector<uint32_t>& px, int32_t width, int32_t height) {
    // The middle row of an odd height stays in place: 5 rows swap 0 with 4 and 1 with 3. A height
    // of 0 or 1 does nothing.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(px.begin() + size_t(width) * top, px.begin() + size_t(width) * (top + 1),
                         px.begin() + size_t(width) * bottom);
}

} // namespace win16::gdi
