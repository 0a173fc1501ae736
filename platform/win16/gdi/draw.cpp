// Drawing calls: map, clip, record or draw, journal.
#include <algorithm>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/layer.h"
#include "win16/user/messages.h"
#include "win16/user/metrics.h"

namespace win16::gdi {

void PatDevice(DC& dc, const Rect32& r, HBRUSH brush, uint32_t rop, JournalOp op) {
    if (!dc.target || r.Empty()) return;
    const BrushSpec b = ResolveBrush(dc, brush);
    if (b.Null() && RopUsesPattern(rop)) return;
    JournalEntry e = NewEntry(dc, op);
    e.rect = r;
    e.rop = rop;
    e.brushColor = ColorOf(b.pixel);
    e.brushStyle = static_cast<int>(b.style);
    dc.target->Blt(r, EffectiveClip(dc), rop, nullptr, b);
    dc.journal->Add(std::move(e));
}

bool SourcePixels(const DC& dc, const DC& srcDc, const Rect32& src, const Rect32& dst,
                  std::vector<uint32_t>& out) {
    if (!srcDc.target || src.Empty() || dst.Empty()) return false;
    std::vector<uint32_t> raw(static_cast<size_t>(src.Width()) * src.Height());
    if (!srcDc.target->ReadPixels(src, raw.data()) && srcDc.kind != DcKind::Printer) return false;
    const bool srcMono = srcDc.target->Mono(), dstMono = dc.target && dc.target->Mono();
    const uint32_t srcBk = PixelOf(srcDc.s.bkColor & 0x00FFFFFF);
    const uint32_t dstText = DevicePixel(dc, dc.s.textColor), dstBk = DevicePixel(dc, dc.s.bkColor);
    auto convert = [&](uint32_t px) {
        if (srcMono && !dstMono) return px == kWhitePixel ? dstBk : dstText;
        if (!srcMono && dstMono) return px == srcBk ? kWhitePixel : 0u;
        return px;
    };
    const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
    out.assign(static_cast<size_t>(dw) * dh, 0);
    if (sw == dw && sh == dh) {
        for (size_t i = 0; i < raw.size(); ++i) out[i] = convert(raw[i]);
        return true;
    }
    const bool shrinkCombine = dc.s.stretchMode != COLORONCOLOR && (sw > dw || sh > dh);
    for (int y = 0; y < dh; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * sh / dh);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / dh));
        for (int x = 0; x < dw; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * sw / dw);
            uint32_t px = raw[static_cast<size_t>(y0) * sw + x0];
            if (shrinkCombine) {
                // Dropped rows and columns keep their black (BLACKONWHITE) or white pixels.
                const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * sw / dw));
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        const uint32_t q = raw[static_cast<size_t>(yy) * sw + xx];
                        px = dc.s.stretchMode == BLACKONWHITE ? (px & q) : (px | q);
                    }
            }
            out[static_cast<size_t>(y) * dw + x] = convert(px);
        }
    }
    return true;
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

namespace {

DC* Dc(HDC hdc, const char* call) {
    DC* dc = LookupDC(hdc);
    if (!dc) ext::ReportMisuse(std::string(call) + " on 0x" + std::to_string(hdc) + ", not a DC");
    return dc;
}

uint16_t W(int v) {
    return static_cast<uint16_t>(clamp16(v));
}

// Drawing needs a target; ICs refuse it.
DC* DrawDc(HDC hdc, const char* call) {
    DC* dc = Dc(hdc, call);
    if (dc && !dc->meta && !dc->target) return nullptr;
    return dc;
}

void Lines(DC& dc, const std::vector<Point32>& pts) {
    if (pts.size() < 2) return;
    const PenSpec pen = ResolvePen(dc, dc.s.pen);
    JournalEntry e = NewEntry(dc, JournalOp::Line);
    e.points = pts;
    Rect32 box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point32& p : pts)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
    e.rect = box;
    if (!pen.Null())
        dc.target->Polyline(pts.data(), static_cast<int>(pts.size()), pen, dc.s.rop2, EffectiveClip(dc));
    dc.journal->Add(std::move(e));
}

void FillShape(DC& dc, JournalOp op, ShapePath& path) {
    const BrushSpec brush = ResolveBrush(dc, dc.s.brush);
    const PenSpec pen = ResolvePen(dc, dc.s.pen);
    JournalEntry e = NewEntry(dc, op);
    e.rect = path.box;
    if (!path.figures.empty()) e.points = path.figures.front();
    dc.target->Shape(path, brush.Null() ? nullptr : &brush, pen.Null() ? nullptr : &pen, dc.s.rop2,
                     dc.s.polyFillMode, EffectiveClip(dc));
    dc.journal->Add(std::move(e));
}

std::vector<Point32> DevicePoints(const DC& dc, const POINT* pts, int count) {
    std::vector<Point32> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(LpToDp(dc, pts[i].x, pts[i].y));
    return out;
}

Rect32 LogicalRect(const DC& dc, const RECT& r) {
    return LpToDpRect(dc, r.left, r.top, r.right, r.bottom);
}

void FillRegionDevice(DC& dc, const RegionObj& rgn, HBRUSH brush, uint32_t rop) {
    for (const Rect32& part : rgn.data.rects)
        PatDevice(dc, LpToDpRect(dc, part.left, part.top, part.right, part.bottom), brush, rop);
}

// On a metafile DC the rectangle calls become what they are made of: the brush selected
// and PatBlt records, in logical units.
void MetaRects(HDC hdc, DC& dc, HBRUSH brush, const std::vector<RECT>& rects, DWORD rop) {
    HBRUSH temp = 0;
    if (brush >= 1 && brush <= COLOR_ENDCOLORS + 1 && !Obj<BrushObj>(brush))
        brush = temp = CreateSolidBrush(GetSysColor(brush - 1));
    const HGDIOBJ old = RopUsesPattern(rop) && brush ? SelectObject(hdc, brush) : 0;
    for (const RECT& r : rects)
        dc.meta->Record(META_PATBLT, {LOWORD(rop), HIWORD(rop), W(r.bottom - r.top), W(r.right - r.left),
                                      W(r.top), W(r.left)});
    if (old) SelectObject(hdc, old);
    if (temp) DeleteObject(temp);
}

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
        dc->meta->Record(META_PATBLT, {LOWORD(rop), HIWORD(rop), W(height), W(width), W(y), W(x)});
        return TRUE;
    }
    PatDevice(*dc, LpToDpRect(*dc, x, y, x + width, y + height), dc->s.brush, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    DC* dc = DrawDc(dest, "StretchBlt");
    if (!dc) return FALSE;
    if (!RopUsesSource(rop)) return PatBlt(dest, x, y, width, height, rop);
    DC* sdc = Dc(src, "StretchBlt");
    if (!sdc) return FALSE;
    if (dc->meta) {
        dc->meta->StretchBlt(x, y, width, height, sdc, xSrc, ySrc, wSrc, hSrc, rop);
        return TRUE;
    }
    const Rect32 d = LpToDpRect(*dc, x, y, x + width, y + height);
    const Rect32 s = LpToDpRect(*sdc, xSrc, ySrc, xSrc + wSrc, ySrc + hSrc);
    std::vector<uint32_t> pixels;
    if (d.Empty()) return TRUE;
    if (!SourcePixels(*dc, *sdc, s, d, pixels)) return FALSE;
    JournalEntry e =
        NewEntry(*dc, (s.Width() == d.Width() && s.Height() == d.Height()) ? JournalOp::BitBlt
                                                                           : JournalOp::StretchBlt);
    e.rect = d;
    e.src = s;
    e.rop = rop;
    const BrushSpec brush = ResolveBrush(*dc, dc->s.brush);
    e.brushColor = ColorOf(brush.pixel);
    dc->target->Blt(d, EffectiveClip(*dc), rop, pixels.data(), brush);
    dc->journal->Add(std::move(e));
    return TRUE;
}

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
    CombineRegionData(frame.data, r->data, inner, RGN_DIFF);
    FillRegionDevice(*dc, frame, brush, PATCOPY);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = DrawDc(hdc, "LineTo");
    if (!dc) return FALSE;
    if (dc->meta) dc->meta->Record(META_LINETO, {W(y), W(x)});
    const Point32 from = dc->s.pos;
    dc->s.pos = {clamp16(x), clamp16(y)};
    if (!dc->meta) Lines(*dc, {LpToDp(*dc, from.x, from.y), LpToDp(*dc, x, y)});
    return TRUE;
}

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
    Rect32 box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point32& p : path.figures[0])
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
    path.box = box;
    FillShape(*dc, JournalOp::Polygon, path);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DrawDc(hdc, "Rectangle");
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(META_RECTANGLE, {W(bottom), W(right), W(top), W(left)});
        return TRUE;
    }
    const Rect32 r = LpToDpRect(*dc, left, top, right, bottom);
    if (r.Empty()) return TRUE;
    const PenSpec pen = ResolvePen(*dc, dc->s.pen);
    const BrushSpec brush = ResolveBrush(*dc, dc->s.brush);
    const RegionData clip = EffectiveClip(*dc);
    const uint32_t rop = Rop3FromRop2(dc->s.rop2);
    JournalEntry e = NewEntry(*dc, JournalOp::Rectangle);
    e.rect = r;
    // Without a pen the interior loses its right and bottom pixel, as GDI draws it.
    const int w = pen.Null() ? 0 : std::min({pen.width, (r.Width() + 1) / 2, (r.Height() + 1) / 2});
    const Rect32 inner = pen.Null() ? Rect32{r.left, r.top, r.right - 1, r.bottom - 1}
                                    : Rect32{r.left + w, r.top + w, r.right - w, r.bottom - w};
    if (!brush.Null() && !inner.Empty()) dc->target->Blt(inner, clip, rop, nullptr, brush);
    if (!pen.Null()) {
        if (pen.style != PS_SOLID) {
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
        dc->meta->Record(META_ROUNDRECT, {W(height), W(width), W(bottom), W(right), W(top), W(left)});
        return TRUE;
    }
    ShapePath path;
    path.box = LpToDpRect(*dc, left, top, right, bottom);
    path.cornerW = std::abs(ScaleLengthX(*dc, width));
    path.cornerH = std::abs(ScaleLengthY(*dc, height));
    if (path.cornerW == 0 || path.cornerH == 0) return Rectangle(hdc, left, top, right, bottom);
    FillShape(*dc, JournalOp::RoundRect, path);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DrawDc(hdc, "Ellipse");
    if (!dc) return FALSE;
    if (dc->meta) {
        dc->meta->Record(META_ELLIPSE, {W(bottom), W(right), W(top), W(left)});
        return TRUE;
    }
    ShapePath path;
    path.ellipse = true;
    path.box = LpToDpRect(*dc, left, top, right, bottom);
    FillShape(*dc, JournalOp::Ellipse, path);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = DrawDc(hdc, "SetPixel");
    if (!dc) return CLR_INVALID;
    if (dc->meta) {
        dc->meta->Record(META_SETPIXEL, {LOWORD(color), HIWORD(color), W(y), W(x)});
        return color;
    }
    const Point32 p = LpToDp(*dc, x, y);
    const RegionData clip = EffectiveClip(*dc);
    if (!clip.Contains(p.x, p.y)) return CLR_INVALID;
    const uint32_t px = DevicePixel(*dc, color);
    dc->target->SetPixel(p.x, p.y, px, clip);
    JournalEntry e = NewEntry(*dc, JournalOp::SetPixel);
    e.rect = {p.x, p.y, p.x + 1, p.y + 1};
    e.penColor = color;
    dc->journal->Add(std::move(e));
    return ColorOf(px);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = Dc(hdc, "GetPixel");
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
    const Rect32 area = scroll ? LogicalRect(*dc, *scroll) : visible.Box();
    RegionData c = visible;
    c.IntersectRect(area);
    if (clip) c.IntersectRect(LogicalRect(*dc, *clip));
    const int32_t ddx = ScaleLengthX(*dc, dx), ddy = ScaleLengthY(*dc, dy);
    dc->target->Scroll(area, ddx, ddy, c);
    // Uncovered: what the clip shows that no visible source pixel moved into.
    RegionData moved = c, uncovered;
    moved.Offset(ddx, ddy);
    CombineRegionData(moved, moved, c, RGN_AND);
    CombineRegionData(uncovered, c, moved, RGN_DIFF);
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
