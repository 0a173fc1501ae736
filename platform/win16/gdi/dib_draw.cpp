// DIBs drawn on devices: SetDIBitsToDevice and StretchDIBits, also as metafile records.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "win16/gdi/dib_internal.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/meta_recorder.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// Source range [first, last) of destination pixels from..to-1 of dstLen along one axis; valid
// ones lie inside [0, limit). Shrinking gives several source pixels to one destination pixel.
struct Axis {
    int32_t from = 0;
    std::vector<int32_t> first, last;
    int32_t lo = 0, hi = 0; // destination pixels [lo, hi) whose source is inside the picture
};

Axis MapAxis(int32_t dstLen, int32_t from, int32_t to, int32_t srcStart, int32_t srcLen, bool mirror,
             int32_t limit) {
    Axis a;
    a.from = from;
    a.lo = to, a.hi = from;
    for (int32_t i = from; i < to; ++i) {
        const int64_t t = mirror ? dstLen - 1 - i : i;
        const auto f = static_cast<int32_t>(t * srcLen / dstLen);
        auto l = static_cast<int32_t>((t + 1) * srcLen / dstLen);
        if (l <= f) l = f + 1;
        a.first.push_back(srcStart + f), a.last.push_back(srcStart + l);
        if (srcStart + f >= 0 && srcStart + l <= limit)
            a.lo = std::min(a.lo, i), a.hi = std::max(a.hi, i + 1);
    }
    return a;
}

} // namespace

Rect32 DestinationRect(Point32 a, Point32 b) {
    // A mirrored side still covers its start pixel: x + cx + 1 .. x for a negative cx.
    Rect32 r{a.x, a.y, b.x, b.y};
    if (b.x < a.x) r.left = b.x + 1, r.right = Clamp32(int64_t{a.x} + 1);
    if (b.y < a.y) r.top = b.y + 1, r.bottom = Clamp32(int64_t{a.y} + 1);
    return r;
}

const uint32_t* DibSource::TopRow(int32_t top) const {
    if (top < 0 || top >= layout.height) return nullptr;
    const int32_t stored = layout.topDown ? top : layout.height - 1 - top;
    if (stored < firstRow || stored >= firstRow + rows) return nullptr;
    return pixels.data() + size_t(stored - firstRow) * layout.width;
}

void DrawDib(DC& dc, const Rect32& dst, const Rect32& src, bool mirrorX, bool mirrorY, const DibSource& s,
             DWORD rop) {
    if (dc.journal) {
        JournalEntry e = NewEntry(dc, JournalOp::DibBlt);
        e.rect = dst;
        e.src = src;
        e.rop = rop;
        dc.journal->Add(std::move(e));
    }
    if (!dc.target || dst.Empty() || src.Empty()) return;
    // Only what the clip lets through is made: a stretched picture can be far larger than the device.
    const RegionData clip = EffectiveClip(dc);
    const Rect32 seen = Intersect(Intersect(clip.Box(), dc.target->Bounds()), dst);
    if (seen.Empty()) return;
    const Axis ax = MapAxis(dst.Width(), seen.left - dst.left, seen.right - dst.left, src.left, src.Width(),
                            mirrorX, s.layout.width);
    const Axis ay = MapAxis(dst.Height(), seen.top - dst.top, seen.bottom - dst.top, src.top, src.Height(),
                            mirrorY, s.layout.height);
    // Rows outside the band given are left alone; the band is one run of rows.
    int32_t rowLo = std::numeric_limits<int32_t>::max(), rowHi = std::numeric_limits<int32_t>::min();
    for (int32_t j = ay.lo; j < ay.hi; ++j)
        if (s.TopRow(ay.first[j - ay.from]) && s.TopRow(ay.last[j - ay.from] - 1))
            rowLo = std::min(rowLo, j), rowHi = j + 1;
    const int32_t colLo = ax.lo, colHi = ax.hi;
    if (colLo >= colHi || rowLo >= rowHi) return;

    const int mode = dc.s.stretchMode;
    const bool mono = dc.target->Mono();
    std::unordered_map<uint32_t, uint32_t> toDevice;
    const int32_t w = colHi - colLo, h = rowHi - rowLo;
    std::vector<uint32_t> out(size_t(w) * h);
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y0 = ay.first[rowLo - ay.from + j], y1 = ay.last[rowLo - ay.from + j];
        const uint32_t* row = s.TopRow(y0);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x0 = ax.first[colLo - ax.from + i], x1 = ax.last[colLo - ax.from + i];
            uint32_t p = row[x0];
            if (mode == BLACKONWHITE || mode == WHITEONBLACK)
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x) {
                        const uint32_t q = s.TopRow(y)[x];
                        p = mode == BLACKONWHITE ? (p & q) : (p | q);
                    }
            if (mono) {
                auto it = toDevice.find(p);
                if (it == toDevice.end()) it = toDevice.emplace(p, DevicePixel(dc, ColorOf(p))).first;
                p = it->second;
            }
            out[size_t(j) * w + i] = p;
        }
    }
    const Rect32 part{dst.left + colLo, dst.top + rowLo, dst.left + colHi, dst.top + rowHi};
    dc.target->Blt(part, clip, rop, out.data(), ResolveBrush(dc, dc.s.brush));
}

} // namespace win16::gdi

namespace win16 {
using namespace win16::gdi;

namespace {

uint16_t W(int v) {
    return static_cast<uint16_t>(clamp16(v));
}

// Whether the DC can take DIB output; a metafile DC records instead.
DC* DrawingDC(HDC hdc) {
    DC* dc = LookupDC(hdc);
    if (!dc) {
        ext::ReportMisuse("DIB output on a bad DC");
        return nullptr;
    }
    if (dc->kind == DcKind::Info) return nullptr;
    return dc;
}

} // namespace

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, int cx, int cy, int xSrc, int ySrc, UINT uStartScan,
                      UINT cScanLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT fuColorUse) {
    DC* dc = DrawingDC(hdc);
    if (!dc || !lpvBits || !lpbmi || cx < 0 || cy < 0) return 0;
    // A metafile keeps palette indices as they are, for the palette of the DC it is played on.
    std::vector<uint8_t> rgbInfo;
    const void* info = nullptr;
    size_t infoBytes = 0, givenInfoBytes = 0;
    if (!RgbColorInfo(hdc, lpbmi, BytesAvailable(lpbmi), fuColorUse, rgbInfo, &info, &infoBytes,
                      &givenInfoBytes))
        return 0;
    DibSource s;
    if (!LoadDib(info, infoBytes, DIB_RGB_COLORS, lpvBits, BytesAvailable(lpvBits), uStartScan, cScanLines,
                 s))
        return 0;
    if (MetafileRecorder* rec = RecorderOf(dc)) {
        rec->DibRecord(META_SETDIBTODEV,
                       {static_cast<uint16_t>(fuColorUse), static_cast<uint16_t>(cScanLines),
                        static_cast<uint16_t>(uStartScan), W(ySrc), W(xSrc), W(cy), W(cx), W(yDest),
                        W(xDest)},
                       reinterpret_cast<const uint8_t*>(lpbmi), givenInfoBytes,
                       static_cast<const uint8_t*>(lpvBits), DibBitsBytes(s.layout, cScanLines));
        return s.rows;
    }
    const Point32 p = LpToDp(*dc, xDest, yDest);
    // The source y counts from the bottom line of a bottom-up DIB.
    const int32_t top = s.layout.topDown ? ySrc : s.layout.height - ySrc - cy;
    DrawDib(*dc, Rect32{p.x, p.y, p.x + cx, p.y + cy}, Rect32{xSrc, top, xSrc + cx, top + cy}, false, false,
            s, SRCCOPY);
    return s.rows;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int cxDest, int cyDest, int xSrc, int ySrc, int cxSrc,
                  int cySrc, const void* lpvBits, const BITMAPINFO* lpbmi, UINT fuColorUse, DWORD dwRop) {
    DC* dc = DrawingDC(hdc);
    if (!dc || !lpvBits || !lpbmi) return 0;
    // A metafile keeps palette indices as they are, for the palette of the DC it is played on.
    std::vector<uint8_t> rgbInfo;
    const void* info = nullptr;
    size_t infoBytes = 0, givenInfoBytes = 0;
    if (!RgbColorInfo(hdc, lpbmi, BytesAvailable(lpbmi), fuColorUse, rgbInfo, &info, &infoBytes,
                      &givenInfoBytes))
        return 0;
    DibSource s;
    if (!LoadDib(info, infoBytes, DIB_RGB_COLORS, lpvBits, BytesAvailable(lpvBits), 0, 0x7FFF, s)) return 0;
    if (MetafileRecorder* rec = RecorderOf(dc)) {
        rec->DibRecord(META_STRETCHDIB,
                       {LOWORD(dwRop), HIWORD(dwRop), static_cast<uint16_t>(fuColorUse), W(cySrc), W(cxSrc),
                        W(ySrc), W(xSrc), W(cyDest), W(cxDest), W(yDest), W(xDest)},
                       reinterpret_cast<const uint8_t*>(lpbmi), givenInfoBytes,
                       static_cast<const uint8_t*>(lpvBits), DibBitsBytes(s.layout, s.layout.height));
        return s.layout.height;
    }
    const Point32 a = LpToDp(*dc, xDest, yDest);
    const Point32 b = LpToDp(*dc, xDest + cxDest, yDest + cyDest);
    const Rect32 dst = DestinationRect(a, b);
    const int32_t x0 = std::min(xSrc, xSrc + cxSrc), x1 = std::max(xSrc, xSrc + cxSrc);
    int32_t y0 = std::min(ySrc, ySrc + cySrc), y1 = std::max(ySrc, ySrc + cySrc);
    if (!s.layout.topDown) {
        const int32_t h = s.layout.height;
        std::tie(y0, y1) = std::pair(h - y1, h - y0);
    }
    DrawDib(*dc, dst, Rect32{x0, y0, x1, y1}, (b.x < a.x) != (cxSrc < 0), (b.y < a.y) != (cySrc < 0), s,
            dwRop);
    return std::abs(cySrc);
}

} // namespace win16
