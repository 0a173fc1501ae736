// Drawing calls: map, clip, record or draw, journal.
#include <algorithm>
#include <cmath>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/layer.h"

namespace win16::gdi {

// Carries out the GDI drawing calls on a DC. A call finds its DC first; a metafile DC then gets a
// record in logical units or a refusal, while a device DC has its coordinates mapped to device
// pixels, its pen and brush resolved and the result drawn on the target within the effective clip.
// Rectangle and region fills meet in PatDevice, blits pass through StretchBlt and SourcePixels,
// and outlines and filled shapes through Lines and FillShape. What is drawn also goes into the
// DC's journal, with the mapped geometry before clipping.
void PatDevice(DC& dc, const Rect32& r, HBRUSH brush, uint32_t rop, JournalOp op) {
    if (!dc.target || r.Empty()) return;
    const BrushSpec b = ResolveBrush(dc, brush);
    // A null brush under a pattern rop draws nothing and leaves no journal entry. Other rops go
    // on, which is why InvertRect and InvertRgn can pass 0 as the brush.
    if (b.Null() && RopUsesPattern(rop)) return;
    JournalEntry e = NewEntry(dc, op);
    e.rect = r;
    e.rop = rop;
    e.brushColor = ColorOf(b.pixel);
    e.brushStyle = static_cast<int>(b.style);
    dc.target->Blt(r, EffectiveClip(dc), rop, nullptr, b);
    dc.journal->Add(std::move(e));
}

// Fills `out` with the pixels of `part`, row by row and part.Width() to a row, already converted
// for the destination. `part` is in device coordinates and has to lie within `dst`. A failed read
// gives false, except for a printer source, whose pixels then count as 0.
bool SourcePixels(const DC& dc, const DC& srcDc, const Rect32& src, const Rect32& dst, const Rect32& part,
                  std::vector<uint32_t>& out, bool flipX, bool flipY) {
    if (!srcDc.target || src.Empty() || dst.Empty() || part.Empty()) return false;
    // Far-flung mapped rectangles can be wider than 32 bits can say.
    const int64_t sw = int64_t{src.right} - src.left, sh = int64_t{src.bottom} - src.top;
    const int64_t dw = int64_t{dst.right} - dst.left, dh = int64_t{dst.bottom} - dst.top;
    // Source row or column of destination offset i, and the end of the ones it stands for.
    auto first = [](int64_t i, int64_t s, int64_t d) { return static_cast<int64_t>(__int128{i} * s / d); };
    // Shrinking 10 source columns to 4, offset 1 starts at 1 * 10 / 4 = 2 and ends before 2 * 10 /
    // 4 = 5, so it stands for columns 2 to 4. When stretching, neighbouring offsets can start at
    // the same column; the + 1 keeps the range from being empty.
    auto end = [&](int64_t i, int64_t s, int64_t d) {
        return std::max(first(i, s, d) + 1, first(i + 1, s, d));
    };
    // A mirrored blit reads destination offset i from the other end.
    auto mx = [&](int64_t i) { return flipX ? dw - 1 - i : i; };
    auto my = [&](int64_t i) { return flipY ? dh - 1 - i : i; };
    const bool srcMono = srcDc.target->Mono(), dstMono = dc.target && dc.target->Mono();
    const int64_t shiftX = int64_t{src.left} - dst.left, shiftY = int64_t{src.top} - dst.top;
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // The short cut does no scaling, mirroring or colour conversion, so it is open only when none
    // is needed. The shifted corners must also fit the 32-bit rectangle handed to ReadPixels.
    if (sw == dw && sh == dh && !flipX && !flipY && srcMono == dstMono && fits(part.left + shiftX) &&
        fits(part.right + shiftX) && fits(part.top + shiftY) && fits(part.bottom + shiftY)) {
        // Pixel for pixel: the source is read straight into place.
        out.resize(static_cast<size_t>(part.Width()) * part.Height());
        const Rect32 read{static_cast<int32_t>(part.left + shiftX), static_cast<int32_t>(part.top + shiftY),
                          static_cast<int32_t>(part.right + shiftX),
                          static_cast<int32_t>(part.bottom + shiftY)};
        if (srcDc.target->ReadPixels(read, out.data())) return true;
        std::fill(out.begin(), out.end(), 0u);
        return srcDc.kind == DcKind::Printer;
    }
    // From here `part` is counted in offsets from the corner of `dst`, the unit that first, end,
    // mx and my work in.
    const int64_t px0 = part.left - int64_t{dst.left}, px1 = part.right - int64_t{dst.left};
    const int64_t py0 = part.top - int64_t{dst.top}, py1 = part.bottom - int64_t{dst.top};
    // Only what lies on the source's surface is read; the rest reads as 0.
    const Rect32 sb = srcDc.target->Bounds();
    // Mirroring swaps the ends, so the lowest source column comes from the smaller of the two.
    // With dw = 10 and offsets 0 to 2 mirrored, mx gives 9 and 7, and 7 is the one to start from.
    // The second operand is the surface's left edge counted from src.left.
    const int64_t cx0 = std::max(first(std::min(mx(px0), mx(px1 - 1)), sw, dw), int64_t{sb.left} - src.left);
    const int64_t cx1 =
        std::min({sw, end(std::max(mx(px0), mx(px1 - 1)), sw, dw), int64_t{sb.right} - src.left});
    const int64_t cy0 = std::max(first(std::min(my(py0), my(py1 - 1)), sh, dh), int64_t{sb.top} - src.top);
    const int64_t cy1 =
        std::min({sh, end(std::max(my(py0), my(py1 - 1)), sh, dh), int64_t{sb.bottom} - src.top});
    // A source rectangle wholly off the surface makes the differences negative; 0 leaves `raw`
    // empty, the read is skipped and every lookup gives 0.
    const int64_t rw = std::max<int64_t>(0, cx1 - cx0), rh = std::max<int64_t>(0, cy1 - cy0);
    std::vector<uint32_t> raw(static_cast<size_t>(rw * rh));
    const Rect32 read{static_cast<int32_t>(src.left + cx0), static_cast<int32_t>(src.top + cy0),
                      static_cast<int32_t>(src.left + cx0 + rw), static_cast<int32_t>(src.top + cy0 + rh)};
    if (!raw.empty() && !srcDc.target->ReadPixels(read, raw.data()) && srcDc.kind != DcKind::Printer)
        return false;
    // Coordinates here are relative to the block that was read, so they can be negative or past
    // its end where the source rectangle leaves the surface.
    auto at = [&](int64_t xx, int64_t yy) {
        return (xx >= 0 && xx < rw && yy >= 0 && yy < rh) ? raw[static_cast<size_t>(yy * rw + xx)] : 0u;
    };

    const uint32_t srcBk = PixelOf(srcDc.s.bkColor & 0x00FFFFFF);
    const uint32_t dstText = DevicePixel(dc, dc.s.textColor), dstBk = DevicePixel(dc, dc.s.bkColor);
    // From monochrome to colour, white takes the destination's background colour and the rest its
    // text colour. From colour to monochrome, only pixels equal to the source DC's background
    // become white. Surfaces of the same sort keep the pixel as it is.
    auto convert = [&](uint32_t px) {
        if (srcMono && !dstMono) return px == kWhitePixel ? dstBk : dstText;
        if (!srcMono && dstMono) return px == srcBk ? kWhitePixel : 0u;
        return px;
    };
    const int64_t ow = part.Width();
    out.assign(static_cast<size_t>(ow) * part.Height(), 0);
    // One shrinking axis is enough to turn combining on. Along an axis that does not shrink, each
    // offset covers a single source pixel, so combining changes nothing there.
    const bool shrinkCombine = dc.s.stretchMode != COLORONCOLOR && (sw > dw || sh > dh);
    const bool andCombine = dc.s.stretchMode == BLACKONWHITE;
    for (int64_t y = py0; y < py1; ++y) {
        // Subtracting cy0 turns source rows into rows of `raw`. The end is held to sh so that the
        // last offset does not reach past the source rectangle.
        const int64_t y0 = first(my(y), sh, dh) - cy0, y1 = std::min(end(my(y), sh, dh), sh) - cy0;
        for (int64_t x = px0; x < px1; ++x) {
            const int64_t x0 = first(mx(x), sw, dw) - cx0;
            uint32_t px = at(x0, y0);
            if (shrinkCombine) {
                // Dropped rows and columns keep their black (BLACKONWHITE) or white pixels;
                // the part off the source's surface counts as black.
                const int64_t x1 = std::min(end(mx(x), sw, dw), sw) - cx0;
                const bool off = x0 < 0 || y0 < 0 || x1 > rw || y1 > rh;
                // A single 0 settles an AND, so it can be set up front. For OR the missing pixels
                // would add nothing, and the loop below simply passes over them.
                if (off && andCombine) px = 0;
                for (int64_t yy = std::max<int64_t>(y0, 0); yy < std::min(y1, rh); ++yy)
                    for (int64_t xx = std::max<int64_t>(x0, 0); xx < std::min(x1, rw); ++xx) {
                        const uint32_t q = raw[static_cast<size_t>(yy * rw + xx)];
                        px = andCombine ? (px & q) : (px | q);
                    }
            }
            // Conversion comes after combining, so the AND or OR works on the source's own pixels
            // and not on the text and background colours they turn into.
            out[static_cast<size_t>((y - py0) * ow + (x - px0))] = convert(px);
        }
    }
    return true;
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

namespace {

// Drawing needs a target; ICs refuse it.
DC* DrawDc(HDC hdc, const char* call) {
    DC* dc = CheckDC(hdc, call);
    // A metafile DC passes even without a target, so callers have to branch on dc->meta before
    // they use dc->target.
    if (dc && !dc->meta && !dc->target) return nullptr;
    return dc;
}

// Takes device points. Fewer than two draw nothing and are not journaled, while a null pen skips
// the drawing but still leaves an entry.
void Lines(DC& dc, const std::vector<Point32>& pts) {
    if (pts.size() < 2) return;
    const PenSpec pen = ResolvePen(dc, dc.s.pen);
    JournalEntry e = NewEntry(dc, JournalOp::Line);
    e.points = pts;
    // The box is half-open: the loop visits the first point too and adds 1 to the right and
    // bottom. The sum is made in 64 bits and clamped, so a point at INT32_MAX does not overflow.
    Rect32 box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point32& p : pts)
        box = {std::min(box.left, p.x), std::min(box.top, p.y),
               std::max(box.right, Clamp32(int64_t{p.x} + 1)),
               std::max(box.bottom, Clamp32(int64_t{p.y} + 1))};
    e.rect = box;
    if (!pen.Null())
        dc.target->Polyline(pts.data(), static_cast<int>(pts.size()), pen, dc.s.rop2, EffectiveClip(dc));
    dc.journal->Add(std::move(e));
}

// The caller must have set path.box, in device units. A null brush or pen reaches the target as
// nullptr, so a shape can go there with only its outline or only its interior.
void FillShape(DC& dc, JournalOp op, ShapePath& path) {
    const BrushSpec brush = ResolveBrush(dc, dc.s.brush);
    const PenSpec pen = ResolvePen(dc, dc.s.pen);
    JournalEntry e = NewEntry(dc, op);
    e.rect = path.box;
    // Only the first figure is journaled. Ellipses and rounded rectangles carry no figures, so
    // their entries have just the box.
    if (!path.figures.empty()) e.points = path.figures.front();
    dc.target->Shape(path, brush.Null() ? nullptr : &brush, pen.Null() ? nullptr : &pen, dc.s.rop2,
                     dc.s.polyFillMode, EffectiveClip(dc));
    dc.journal->Add(std::move(e));
}

// `count` must not be negative, as the cast would turn it into a huge reservation; Polyline and
// Polygon refuse counts below 2 beforehand.
std::vector<Point32> DevicePoints(const DC& dc, const POINT* pts, int count) {
    std::vector<Point32> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(LpToDp(dc, pts[i].x, pts[i].y));
    return out;
}

Rect32 LogicalRect(const DC& dc, const RECT& r) {
    return LpToDpRect(dc, r.left, r.top, r.right, r.bottom);
}

// Region rectangles are taken as logical units and mapped one at a time. Each goes through
// PatDevice by itself, so a region of several rectangles can leave several journal entries.
void FillRegionDevice(DC& dc, const RegionObj& rgn, HBRUSH brush, uint32_t rop) {
    for (const Rect32& part : rgn.data.rects)
        PatDevice(dc, LpToDpRect(dc, part.left, part.top, part.right, part.bottom), brush, rop);
}

// On a metafile DC the rectangle calls become what they are made of: the brush selected
// and PatBlt records, in logical units.
void MetaRects(HDC hdc, DC& dc, HBRUSH brush, const std::vector<RECT>& rects, DWORD rop) {
    HBRUSH temp = 0;
    // A brush that stands for a system colour is replaced by a solid one of that colour for the
    // length of the call, and `temp` remembers that it has to be deleted here.
    if (COLORREF sys; SysColorBrush(brush, &sys)) brush = temp = CreateSolidBrush(sys);
    // With DSTINVERT or a zero brush nothing is selected, `old` stays 0 and the DC's brush is left
    // alone.
    const HGDIOBJ old = RopUsesPattern(rop) && brush ? SelectObject(hdc, brush) : 0;
    for (const RECT& r : rects)
        dc.meta->Record(META_PATBLT, {LOWORD(rop), HIWORD(rop), MetaWord(r.bottom - r.top),
                                      MetaWord(r.right - r.left), MetaWord(r.top), MetaWord(r.left)});
    // The old brush goes back before the temporary one is deleted, because a GDI object must not
    // be deleted while it is selected into a DC.
    if (old) SelectObject(hdc, old);
    if (temp) DeleteObject(temp);
}

// The top and bottom strips take the corners and the side strips fill the rows between. For {0, 0,
// 10, 5} the top is row 0, the bottom row 4 and the sides rows 1 to 3. clamp16 holds the moved
// edges to the 16 bits of a RECT.
std::vector<RECT> FrameSides(const RECT& r) {
    const auto i = [](int v) { return clamp16(v); };
    return {{r.left, r.top, r.right, i(r.top + 1)},
            {r.left, i(r.bottom - 1), r.right, r.bottom},
            {r.left, i(r.top + 1), i(r.left + 1), i(r.bottom - 1)},
            {i(r.right - 1), i(r.top + 1), r.right, i(r.bottom - 1)}};
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DC* dc = DrawDc(hdc, "PatBlt");
    if (!dc) return FALSE;
    if (dc->meta) {
        // Metafile records hold their parameters in the reverse order of the call, with the rop
        // first as low word and high word.
        dc->meta->Record(META_PATBLT, {LOWORD(rop), HIWORD(rop), MetaWord(height), MetaWord(width),
                                       MetaWord(y), MetaWord(x)});
        return TRUE;
    }
    PatDevice(*dc, LpToDpRect(*dc, x, y, x + width, y + height), dc->s.brush, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    DC* dc = DrawDc(dest, "StretchBlt");
    if (!dc) return FALSE;
    // The source DC is not looked up for such a rop, so `src` may be 0, as in a BitBlt with
    // PATCOPY.
    if (!RopUsesSource(rop)) return PatBlt(dest, x, y, width, height, rop);
    DC* sdc = CheckDC(src, "StretchBlt");
    if (!sdc) return FALSE;
    if (dc->meta) {
        dc->meta->StretchBlt(x, y, width, height, sdc, xSrc, ySrc, wSrc, hSrc, rop);
        return TRUE;
    }
    const Rect32 d = LpToDpRect(*dc, x, y, x + width, y + height);
    const Rect32 s = LpToDpRect(*sdc, xSrc, ySrc, xSrc + wSrc, ySrc + hSrc);
    // Extents of different signs in device units mirror the picture.
    const Point32 d0 = LpToDp(*dc, x, y), d1 = LpToDp(*dc, x + width, y + height);
    const Point32 s0 = LpToDp(*sdc, xSrc, ySrc), s1 = LpToDp(*sdc, xSrc + wSrc, ySrc + hSrc);
    // In MM_TEXT a width of -10 with a source width of 10 mirrors the picture; if both are
    // negative the two reversals cancel. Comparing mapped corners also takes in axes that the
    // mapping mode turns round.
    const bool flipX = (d1.x < d0.x) != (s1.x < s0.x), flipY = (d1.y < d0.y) != (s1.y < s0.y);
    // An empty rectangle on either side counts as success, and this is decided before the source
    // is asked for a surface.
    if (d.Empty() || s.Empty()) return TRUE;
    if (!sdc->target) return FALSE;
    // Only the part that can show is taken from the source.
    const RegionData clip = EffectiveClip(*dc);
    // This cuts only to the bounding box of the clip, to save reading. The exact clip shape is
    // still applied by Blt below.
    const Rect32 part = Intersect(Intersect(d, clip.Box()), dc->target->Bounds());
    std::vector<uint32_t> pixels;
    if (!part.Empty() && !SourcePixels(*dc, *sdc, s, d, part, pixels, flipX, flipY)) return FALSE;
    // Sizes are compared in device pixels and 64 bits. The result only chooses the journal's
    // operation, so a mirrored blit of equal size is entered as BitBlt.
    const bool sameSize = int64_t{s.right} - s.left == int64_t{d.right} - d.left &&
                          int64_t{s.bottom} - s.top == int64_t{d.bottom} - d.top;
    JournalEntry e = NewEntry(*dc, sameSize ? JournalOp::BitBlt : JournalOp::StretchBlt);
    e.rect = d;
    e.src = s;
    e.rop = rop;
    const BrushSpec brush = ResolveBrush(*dc, dc->s.brush);
    e.brushColor = ColorOf(brush.pixel);
    // Blt gets `part` and not `d`, because `pixels` holds exactly the rows and columns of `part`.
    // With nothing visible the drawing is skipped, yet the call is journaled and succeeds.
    if (!part.Empty()) dc->target->Blt(part, clip, rop, pixels.data(), brush);
    dc->journal->Add(std::move(e));
    return TRUE;
}

// The width and height are equal in logical units only. If the two DCs map them to different
// device sizes, the picture is stretched.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

void InvertRect(HDC hdc, const RECT* rect) {
    DC* dc = DrawDc(hdc, "InvertRect");
    if (!dc || !rect) return;
    if (dc->meta) return MetaRects(hdc, *dc, 0, {*rect}, DSTINVERT);
    PatDevice(*dc, LogicalRect(*dc, *rect), 0, DSTINVERT);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = DrawDc(hdc, "FillRect");
    if (!dc || !rect) return 0;
    // Emptiness is judged on the logical rectangle, before mapping, and covers reversed edges too.
    // It returns 1 on metafile and device DCs alike and draws nothing.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    if (dc->meta) {
        MetaRects(hdc, *dc, brush, {*rect}, PATCOPY);
        return 1;
    }
    PatDevice(*dc, LogicalRect(*dc, *rect), brush, PATCOPY);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = DrawDc(hdc, "FrameRect");
    if (!dc || !rect) return 0;
    if (dc->meta) {
        if (rect->right > rect->left && rect->bottom > rect->top)
            MetaRects(hdc, *dc, brush, FrameSides(*rect), PATCOPY);
        return 1;
    }
    // On a device the frame is one pixel thick whatever the mapping mode, since the strips are cut
    // after mapping. On a metafile DC FrameSides makes it one logical unit.
    const Rect32 r = LogicalRect(*dc, *rect);
    if (r.Empty()) return 1;
    PatDevice(*dc, {r.left, r.top, r.right, r.top + 1}, brush, PATCOPY);
    PatDevice(*dc, {r.left, r.bottom - 1, r.right, r.bottom}, brush, PATCOPY);
    PatDevice(*dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush, PATCOPY);
    PatDevice(*dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush, PATCOPY);
    return 1;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    DC* dc = DrawDc(hdc, "FillRgn");
    RegionObj* r = Obj<RegionObj>(rgn);
    if (!dc || !r || dc->meta) return FALSE;
    FillRegionDevice(*dc, *r, brush, PATCOPY);
    return TRUE;
}

// The region handle is checked in FillRgn, which also refuses metafile DCs.
BOOL PaintRgn(HDC hdc, HRGN rgn) {
    DC* dc = DrawDc(hdc, "PaintRgn");
    return dc ? FillRgn(hdc, rgn, dc->s.brush) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    DC* dc = DrawDc(hdc, "InvertRgn");
    RegionObj* r = Obj<RegionObj>(rgn);
    if (!dc || !r || dc->meta) return FALSE;
    FillRegionDevice(*dc, *r, 0, DSTINVERT);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    DC* dc = DrawDc(hdc, "FrameRgn");
    RegionObj* r = Obj<RegionObj>(rgn);
    if (!dc || !r || dc->meta || width < 0 || height < 0) return FALSE;
    // The frame is the region less itself shrunk by the frame's width and height.
    RegionData inner = r->data, shifted;
    // Shifting both ways and intersecting trims both sides: columns 0 to 10 with width 2 become -2
    // to 8 and 2 to 12, which share 2 to 8. Each shift starts from the original region, so the
    // steps do not add up. The widths are in the region's own logical units.
    for (int dx : {-width, width}) {
        shifted = r->data;
        shifted.Offset(dx, 0);
        CombineRegionData(inner, inner, shifted, RGN_AND);
    }
    for (int dy : {-height, height}) {
        shifted = r->data;
        shifted.Offset(0, dy);
        CombineRegionData(inner, inner, shifted, RGN_AND);
    }
    RegionObj frame;
    // With width and height both 0, `inner` equals the region, the frame is empty and the call
    // succeeds without painting.
    CombineRegionData(frame.data, r->data, inner, RGN_DIFF);
    FillRegionDevice(*dc, frame, brush, PATCOPY);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = DrawDc(hdc, "LineTo");
    if (!dc) return FALSE;
    // There is no return here, because the current position has to move on a metafile DC as well.
    if (dc->meta) dc->meta->Record(META_LINETO, {MetaWord(y), MetaWord(x)});
    // The start has to be taken before the position is overwritten. The position is kept in
    // logical units and mapped only when a line is drawn, so a mapping change in between affects
    // it.
    const Point32 from = dc->s.pos;
    dc->s.pos = {clamp16(x), clamp16(y)};
    if (!dc->meta) Lines(*dc, {LpToDp(*dc, from.x, from.y), LpToDp(*dc, x, y)});
    return TRUE;
}

// The current position is neither used nor moved, unlike in LineTo.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
    DC* dc = DrawDc(hdc, "Polyline");
    if (!dc || !points || count < 2) return FALSE;
    if (dc->meta) {
        dc->meta->Poly(META_POLYLINE, points, count);
        return TRUE;
    }
    Lines(*dc, DevicePoints(*dc, points, count));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DC* dc = DrawDc(hdc, "Polygon");
    if (!dc || !points || count < 2) return FALSE;
    if (dc->meta) {
        dc->meta->Poly(META_POLYGON, points, count);
        return TRUE;
    }
    ShapePath path;
    path.figures.push_back(DevicePoints(*dc, points, count));
    // The box starts inside out, so the first point replaces all four edges.
    Rect32 box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point32& p : path.figures[0])
        box = {std::min(box.left, p.x), std::min(box.top, p.y),
               std::max(box.right, Clamp32(int64_t{p.x} + 1)),
               std::max(box.bottom, Clamp32(int64_t{p.y} + 1))};
    path.box = box;
    FillShape(*dc, JournalOp::Polygon, path);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DrawDc(hdc, "Rectangle");
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(META_RECTANGLE, {MetaWord(bottom), MetaWord(right), MetaWord(top), MetaWord(left)});
        return TRUE;
    }
    const Rect32 r = LpToDpRect(*dc, left, top, right, bottom);
    if (r.Empty()) return TRUE;
    const PenSpec pen = ResolvePen(*dc, dc->s.pen);
    const BrushSpec brush = ResolveBrush(*dc, dc->s.brush);
    const RegionData clip = EffectiveClip(*dc);
    // Blt takes a ternary rop and Polyline a binary one; deriving the first from the DC's rop2
    // keeps interior and outline in the same drawing mode.
    const uint32_t rop = Rop3FromRop2(dc->s.rop2);
    JournalEntry e = NewEntry(*dc, JournalOp::Rectangle);
    e.rect = r;
    // Without a pen the interior loses its right and bottom pixel, as GDI draws it. A wide pen
    // is centred on the outline, as lines are, unless it is PS_INSIDEFRAME.
    const bool framed = !pen.Null() && (pen.width == 1 || pen.insideFrame);
    // The thickness is held to half of each side, rounded up. A pen 5 wide on a 7 by 4 rectangle
    // gives min(5, 4, 2) = 2, and the bands fill it without leaving it. An unframed wide pen uses
    // 1, so the interior reaches to just inside the outline.
    const int w = framed ? static_cast<int>(std::min<int64_t>(
                               {pen.width, (int64_t{r.Width()} + 1) / 2, (int64_t{r.Height()} + 1) / 2}))
                         : 1;
    const Rect32 inner = pen.Null() ? Rect32{r.left, r.top, r.right - 1, r.bottom - 1}
                                    : Rect32{r.left + w, r.top + w, r.right - w, r.bottom - w};
    // The interior goes first, since a wide centred pen also covers part of it and has to end up
    // on top.
    if (!brush.Null() && !inner.Empty()) dc->target->Blt(inner, clip, rop, nullptr, brush);
    if (!pen.Null()) {
        // Styled pens and centred wide ones need real line drawing. The corners lie on the last
        // pixel inside, right - 1 and bottom - 1, and the fifth point closes the outline.
        if (!framed || pen.style != PS_SOLID) {
            const Point32 pts[] = {{r.left, r.top},
                                   {r.right - 1, r.top},
                                   {r.right - 1, r.bottom - 1},
                                   {r.left, r.bottom - 1},
                                   {r.left, r.top}};
            dc->target->Polyline(pts, 5, pen, dc->s.rop2, clip);
        } else {
            BrushSpec penBrush;
            penBrush.pixel = pen.pixel;
            const Rect32 bands[] = {{r.left, r.top, r.right, r.top + w},
                                    {r.left, r.bottom - w, r.right, r.bottom},
                                    {r.left, r.top + w, r.left + w, r.bottom - w},
                                    {r.right - w, r.top + w, r.right, r.bottom - w}};
            for (const Rect32& b : bands)
                if (!b.Empty()) dc->target->Blt(b, clip, rop, nullptr, penBrush);
        }
    }
    dc->journal->Add(std::move(e));
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    DC* dc = DrawDc(hdc, "RoundRect");
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(META_ROUNDRECT, {MetaWord(height), MetaWord(width), MetaWord(bottom),
                                          MetaWord(right), MetaWord(top), MetaWord(left)});
        return TRUE;
    }
    ShapePath path;
    path.box = LpToDpRect(*dc, left, top, right, bottom);
    // Mapping can reverse an axis and make a scaled length negative; only its size matters for a
    // corner.
    path.cornerW = std::abs(ScaleLengthX(*dc, width));
    path.cornerH = std::abs(ScaleLengthY(*dc, height));
    // A corner that scales to nothing in either direction leaves a plain rectangle, which is then
    // drawn and journaled as one.
    if (path.cornerW == 0 || path.cornerH == 0) return Rectangle(hdc, left, top, right, bottom);
    FillShape(*dc, JournalOp::RoundRect, path);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DrawDc(hdc, "Ellipse");
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(META_ELLIPSE, {MetaWord(bottom), MetaWord(right), MetaWord(top), MetaWord(left)});
        return TRUE;
    }
    ShapePath path;
    path.ellipse = true;
    path.box = LpToDpRect(*dc, left, top, right, bottom);
    FillShape(*dc, JournalOp::Ellipse, path);
    return TRUE;
}

namespace {

// The values index kCalls and kFunctions in ArcShape, so the three lists must keep the same order.
enum class ArcKind { Open, Pie, Chord };

// Device points along the ellipse of the box, counter-clockwise on the screen from the start
// radial to the end radial; equal radials make the whole ellipse. Far-off boxes cost only their
// point count, which is bounded.
std::vector<Point32> ArcPoints(const Rect32& box, Point32 start, Point32 end) {
    // Right and bottom are exclusive, hence the - 1: a box from 0 to 11 has its centre at 5 and a
    // half-axis of 5. Doubles keep the sums of far-off edges from overflowing.
    const double cx = (double(box.left) + box.right - 1) / 2, cy = (double(box.top) + box.bottom - 1) / 2;
    const double a = std::max(0.0, (double(box.right) - box.left - 1) / 2);
    const double b = std::max(0.0, (double(box.bottom) - box.top - 1) / 2);
    // The parameter of the ellipse point on the ray from the centre through p.
    auto param = [&](Point32 p) {
        const double dx = p.x - cx, dy = cy - p.y;
        // Dividing each offset by its half-axis turns the direction of the ray into the ellipse's
        // parameter. With a = 10 and b = 5, a point 10 right and 5 up gives atan2(1, 1), 45
        // degrees, although the ray itself is flatter. The 1e-9 guards the division for a flat
        // box.
        return std::atan2(a > 0 ? dy / std::max(b, 1e-9) : dy, b > 0 ? dx / std::max(a, 1e-9) : dx);
    };
    const double t0 = param(start);
    double t1 = param(end);
    constexpr double kTwoPi = 6.283185307179586;
    while (t1 <= t0) t1 += kTwoPi;
    const double sweep = t1 - t0;
    // The step count grows with the length of the arc: a full circle with a = b = 50 gets 100 *
    // 6.283 / 4 = 157 steps. Small arcs still get 8, and 720 is the ceiling.
    const int steps = static_cast<int>(std::clamp((a + b) * sweep / 4, 8.0, 720.0));
    std::vector<Point32> pts;
    pts.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + sweep * i / steps;
        // The sine is subtracted because device y grows downwards, the same turn that `param`
        // makes with cy - p.y.
        pts.push_back({Clamp32(static_cast<int64_t>(std::lround(cx + a * std::cos(t)))),
                       Clamp32(static_cast<int64_t>(std::lround(cy - b * std::sin(t))))});
    }
    return pts;
}

BOOL ArcShape(HDC hdc, ArcKind kind, int left, int top, int right, int bottom, int xStart, int yStart,
              int xEnd, int yEnd) {
    static constexpr const char* kCalls[] = {"Arc", "Pie", "Chord"};
    static constexpr uint16_t kFunctions[] = {META_ARC, META_PIE, META_CHORD};
    DC* dc = DrawDc(hdc, kCalls[static_cast<int>(kind)]);
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(kFunctions[static_cast<int>(kind)],
                         {MetaWord(yEnd), MetaWord(xEnd), MetaWord(yStart), MetaWord(xStart),
                          MetaWord(bottom), MetaWord(right), MetaWord(top), MetaWord(left)});
        return TRUE;
    }
    const Rect32 box = LpToDpRect(*dc, left, top, right, bottom);
    if (box.Empty()) return TRUE;
    std::vector<Point32> pts = ArcPoints(box, LpToDp(*dc, xStart, yStart), LpToDp(*dc, xEnd, yEnd));
    // An open arc uses the pen alone and is journaled as a line; the other two go on as filled
    // polygons.
    if (kind == ArcKind::Open) {
        Lines(*dc, pts);
        return TRUE;
    }
    // The centre becomes the last point, so closing the figure draws the two radials. A chord adds
    // nothing and closes straight from its end to its start.
    if (kind == ArcKind::Pie)
        pts.push_back({Clamp32((int64_t{box.left} + box.right - 1) / 2),
                       Clamp32((int64_t{box.top} + box.bottom - 1) / 2)});
    ShapePath path;
    path.figures.push_back(std::move(pts));
    path.box = box;
    FillShape(*dc, JournalOp::Polygon, path);
    return TRUE;
}

} // namespace

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return ArcShape(hdc, ArcKind::Open, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return ArcShape(hdc, ArcKind::Pie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return ArcShape(hdc, ArcKind::Chord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = DrawDc(hdc, "SetPixel");
    if (!dc) return CLR_INVALID;
    if (dc->meta) {
        dc->meta->Record(META_SETPIXEL, {LOWORD(color), HIWORD(color), MetaWord(y), MetaWord(x)});
        // No device has mapped the colour here, so the one asked for is returned.
        return color;
    }
    const Point32 p = LpToDp(*dc, x, y);
    const RegionData clip = EffectiveClip(*dc);
    // A pixel outside the clip is neither set nor journaled, and the caller sees CLR_INVALID.
    if (!clip.Contains(p.x, p.y)) return CLR_INVALID;
    const uint32_t px = DevicePixel(*dc, color);
    dc->target->SetPixel(p.x, p.y, px, clip);
    JournalEntry e = NewEntry(*dc, JournalOp::SetPixel);
    e.rect = {p.x, p.y, p.x + 1, p.y + 1};
    e.penColor = color;
    dc->journal->Add(std::move(e));
    // The result is the colour the device really uses, which can differ from the request. The
    // journal keeps the requested one.
    return ColorOf(px);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = CheckDC(hdc, "GetPixel");
    // Having a target is enough for reading, so the check is made here without DrawDc, and nothing
    // is journaled.
    if (!dc || !dc->target) return CLR_INVALID;
    const Point32 p = LpToDp(*dc, x, y);
    if (!EffectiveClip(*dc).Contains(p.x, p.y)) return CLR_INVALID;
    uint32_t px = 0;
    if (!dc->target->ReadPixels({p.x, p.y, p.x + 1, p.y + 1}, &px)) return CLR_INVALID;
    return ColorOf(px);
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
    DC* dc = DrawDc(hdc, "ScrollDC");
    if (!dc || dc->meta) return FALSE;
    const RegionData visible = EffectiveClip(*dc);
    // Without a scroll rectangle, the bounding box of the visible region is scrolled.
    const Rect32 area = scroll ? LogicalRect(*dc, *scroll) : visible.Box();
    RegionData c = visible;
    c.IntersectRect(area);
    if (clip) c.IntersectRect(LogicalRect(*dc, *clip));
    // The distances are scaled as lengths, so the DC's origins do not enter into them.
    const int32_t ddx = ScaleLengthX(*dc, dx), ddy = ScaleLengthY(*dc, dy);
    dc->target->Scroll(area, ddx, ddy, c);
    // Uncovered: what the clip shows that no visible source pixel moved into.
    RegionData moved = c, uncovered;
    // With rows 0 to 100 visible and ddy = -10, the moved region is -10 to 90. Cut to the clip it
    // is 0 to 90, which leaves rows 90 to 100 uncovered.
    moved.Offset(ddx, ddy);
    CombineRegionData(moved, moved, c, RGN_AND);
    CombineRegionData(uncovered, c, moved, RGN_DIFF);
    // The region's old contents are replaced, in device units. An update handle that is not a
    // region is passed over without failing the call.
    if (RegionObj* r = Obj<RegionObj>(update)) r->data = uncovered;
    if (updateRect) *updateRect = ToRECT(uncovered.Box());
    JournalEntry e = NewEntry(*dc, JournalOp::ScrollDC);
    e.rect = area;
    e.value = ddx;
    e.value2 = ddy;
    dc->journal->Add(std::move(e));
    return TRUE;
}

} // namespace win16
