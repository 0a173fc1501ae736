// Clip regions, kept in device units and combined with the DC's visible area at use.
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/layer.h"

namespace win16 {
using namespace gdi;

namespace {

// Starting region for a DC without a clip region, so that intersecting or excluding has something
// to cut from.
constexpr Rect32 kEverywhere{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// The complexity code the clip calls return, measured after the DC's visible area is applied. A
// metafile DC has no surface to measure against and reports SIMPLEREGION.
int Result(const DC& dc) {
    if (dc.meta) return SIMPLEREGION;
    return dc.s.hasClip ? IntersectionComplexity(dc.vis, dc.s.clip) : dc.vis.Complexity();
}

int CombineClipRect(HDC hdc, const char* call, int l, int t, int r, int b, int mode, uint16_t metaFn) {
    DC* dc = CheckDC(hdc, call);
    if (!dc) return ERROR;
    if (dc->meta) {
        // Metafile parameters go in reverse argument order and stay logical, since mapping happens
        // at playback.
        dc->meta->Record(metaFn, {MetaWord(b), MetaWord(r), MetaWord(t), MetaWord(l)});
        return SIMPLEREGION;
    }
    RegionData rect;
    rect.SetRect(LpToDpRect(*dc, l, t, r, b));
    // An absent clip region means unrestricted, not empty. Without this step, excluding a
    // rectangle from the empty region would leave nothing drawable.
    if (!dc->s.hasClip) {
        dc->s.clip.SetRect(kEverywhere);
        dc->s.hasClip = true;
    }
    CombineRegionData(dc->s.clip, dc->s.clip, rect, mode);
    return Result(*dc);
}

} // namespace

int SelectClipRgn(HDC hdc, HRGN rgn) {
    DC* dc = CheckDC(hdc, "SelectClipRgn");
    if (!dc) return ERROR;
    if (dc->meta) return SIMPLEREGION;
    // A null region removes the restriction, leaving only the visible area in force.
    if (!rgn) {
        dc->s.hasClip = false;
        dc->s.clip = {};
        return Result(*dc);
    }
    RegionObj* r = Obj<RegionObj>(rgn);
    if (!r) {
        ext::ReportMisuse("SelectClipRgn of 0x" + std::to_string(rgn) + ", not a region");
        return ERROR;
    }
    // Region coordinates are taken as device units, so no mapping is applied here.
    dc->s.clip = r->data; // a copy: the caller keeps and may delete the region
    dc->s.hasClip = true;
    return Result(*dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return CombineClipRect(hdc, "IntersectClipRect", left, top, right, bottom, RGN_AND,
                           META_INTERSECTCLIPRECT);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return CombineClipRect(hdc, "ExcludeClipRect", left, top, right, bottom, RGN_DIFF, META_EXCLUDECLIPRECT);
}

int OffsetClipRgn(HDC hdc, int x, int y) {
    DC* dc = CheckDC(hdc, "OffsetClipRgn");
    if (!dc) return ERROR;
    if (dc->meta) {
        dc->meta->Record(META_OFFSETCLIPRGN, {MetaWord(y), MetaWord(x)});
        return SIMPLEREGION;
    }
    // The offsets are scaled as lengths rather than mapped as points, so window and viewport
    // origins do not shift them. Without a clip region there is nothing to move.
    if (dc->s.hasClip) dc->s.clip.Offset(ScaleLengthX(*dc, x), ScaleLengthY(*dc, y));
    return Result(*dc);
}

int GetClipBox(HDC hdc, RECT* rect) {
    DC* dc = CheckDC(hdc, "GetClipBox");
    if (!dc || !rect) return ERROR;
    const RegionData clip = EffectiveClip(*dc);
    const Rect32 box = clip.Box();
    // Negative extents flip an axis, so the mapped corners can swap sides; the minimum and maximum
    // below put them back in order.
    const Point32 a = DpToLp(*dc, box.left, box.top), z = DpToLp(*dc, box.right, box.bottom);
    *rect = ToRECT({std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)});
    return clip.Complexity();
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC* dc = CheckDC(hdc, "PtVisible");
    if (!dc) return FALSE;
    const Point32 p = LpToDp(*dc, x, y);
    return EffectiveClip(*dc).Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    DC* dc = CheckDC(hdc, "RectVisible");
    if (!dc || !rect) return FALSE;
    const Rect32 r = LpToDpRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // Each rectangle is tested rather than the bounding box, so a rectangle lying wholly in a gap
    // of the clip counts as invisible.
    for (const Rect32& part : EffectiveClip(*dc).rects)
        if (!Intersect(part, r).Empty()) return TRUE;
    return FALSE;
}

} // namespace win16
