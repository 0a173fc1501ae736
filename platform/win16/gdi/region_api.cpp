/*
 * Serves the 16-bit region calls on top of banded rectangle lists. A call that takes a region
 * handle looks it up first, and a handle that is not a region is reported and ends in ERROR, FALSE
 * or no change. Rectangles from callers are ordered and clamped on the way in, and boxes are
 * clamped again on the way out, since offsets work in 32 bits.
 */
#include <algorithm>

#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/objects_internal.h"
#include "win16/layer.h"

namespace win16 {
using namespace gdi;

namespace {

// Corners may come in any order: (10, 20, 5, 8) becomes (5, 8, 10, 20).
Rect32 Normalised(int l, int t, int r, int b) {
    return {clamp16(std::min(l, r)), clamp16(std::min(t, b)), clamp16(std::max(l, r)),
            clamp16(std::max(t, b))};
}

RegionObj* Region(HRGN h, const char* call) {
    RegionObj* r = Obj<RegionObj>(h);
    if (!r) ext::ReportMisuse(std::string(call) + " of 0x" + std::to_string(h) + ", not a region");
    return r;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<RegionObj>();
    r->data.SetRect(Normalised(left, top, right, bottom));
    return AddGdiObject(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    if (RegionObj* r = Region(rgn, "SetRectRgn")) r->data.SetRect(Normalised(left, top, right, bottom));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    RegionObj* d = Region(dest, "CombineRgn");
    RegionObj* a = Region(src1, "CombineRgn");
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    RegionObj* b = nullptr;
    if (mode != RGN_COPY && !(b = Region(src2, "CombineRgn"))) return ERROR;
    // RGN_COPY never reads the second source, so the first fills its place. The destination may
    // also be a source.
    CombineRegionData(d->data, a->data, b ? b->data : a->data, mode);
    return d->data.Complexity();
}

int OffsetRgn(HRGN rgn, int x, int y) {
    RegionObj* r = Region(rgn, "OffsetRgn");
    if (!r) return ERROR;
    r->data.Offset(x, y);
    return r->data.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    RegionObj* r = Region(rgn, "PtInRegion");
    return r && r->data.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    RegionObj* r = Region(rgn, "RectInRegion");
    if (!r || !rect) return FALSE;
    const Rect32 q = Normalised(rect->left, rect->top, rect->right, rect->bottom);
    // Right and bottom edges are exclusive, so rectangles that merely touch do not count.
    for (const Rect32& part : r->data.rects)
        if (!Intersect(part, q).Empty()) return TRUE;
    return FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObj* ra = Region(a, "EqualRgn");
    RegionObj* rb = Region(b, "EqualRgn");
    // Comparing lists is enough because equal areas have equal banded lists.
    return ra && rb && ra->data == rb->data ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, RECT* rect) {
    RegionObj* r = Region(rgn, "GetRgnBox");
    if (!r || !rect) return ERROR;
    *rect = ToRECT(r->data.Box());
    return r->data.Complexity();
}

} // namespace win16
