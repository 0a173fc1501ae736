// A DC's objects and colours as its target draws them, and the journal entries they make.
#include <algorithm>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/window_bridge.h"

namespace win16::gdi {

// Palette indexes become RGB first, because the later steps work on the colour itself. A
// monochrome target overrides the 16-colour match.
uint32_t DevicePixel(const DC& dc, COLORREF c) {
    if ((c >> 24) == 0x01) { // PALETTEINDEX
        const PaletteObj* pal = Obj<PaletteObj>(dc.s.palette);
        const size_t i = c & 0xFFFF;
        if (pal && i < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[i];
            c = RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
            // An index past the palette's end, or a missing palette, gives black.
            c = 0;
        }
    }
    uint32_t px = PixelOf(c & 0x00FFFFFF);
    if (dc.device.numColors == 16 && dc.device.technology == DT_RASDISPLAY) px = NearestVgaPixel(px);
    if (dc.target && dc.target->Mono()) {
        // The weights add up to 100: pure red gives 76 and turns black, pure green gives 150 and
        // turns white.
        const int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
        return lum >= 128 ? kWhitePixel : 0;
    }
    return px;
}

bool SysColorBrush(HBRUSH brush, COLORREF* color) {
    COLORREF c = 0;
    // A system colour brush is the colour's index plus one, so handle 1 means index 0. A real
    // brush object with the same handle value wins.
    if (brush < 1 || Obj<BrushObj>(brush) || !ext::SystemColor(brush - 1, &c)) return false;
    if (color) *color = c;
    return true;
}

BrushSpec ResolveBrush(const DC& dc, HBRUSH brush) {
    BrushSpec b;
    b.origin = dc.s.brushOrg;
    b.background = DevicePixel(dc, dc.s.bkColor);
    b.foreground = DevicePixel(dc, dc.s.textColor);
    if (COLORREF sys; SysColorBrush(brush, &sys)) {
        b.pixel = DevicePixel(dc, sys);
        return b;
    }
    const BrushObj* o = Obj<BrushObj>(brush);
    if (!o) {
        b.style = BS_NULL;
        return b;
    }
    b.style = o->log.lbStyle;
    b.pixel = DevicePixel(dc, o->log.lbColor);
    b.hatch = o->log.lbHatch;
    // The pattern is borrowed from the brush object, so the spec must not outlive it.
    if (b.style == BS_PATTERN || b.style == BS_DIBPATTERN) b.pattern = o;
    return b;
}

PenSpec ResolvePen(const DC& dc, HPEN pen) {
    PenSpec p;
    const PenObj* o = Obj<PenObj>(pen);
    if (!o) {
        p.style = PS_NULL;
        return p;
    }
    p.style = o->log.lopnStyle;
    p.pixel = DevicePixel(dc, o->log.lopnColor);
    // Scaling can give zero or a negative length, yet a pen is at least one pixel wide.
    p.width = std::max(1, std::abs(ScaleLengthX(dc, o->log.lopnWidth.x)));
    if (p.style == PS_INSIDEFRAME) {
        // Becoming solid here, before the styled-pen test, lets an inside-frame pen keep its
        // width.
        p.style = PS_SOLID;
        p.insideFrame = true;
    }
    // Styled pens are one pixel wide.
    if (p.style != PS_SOLID && p.style != PS_NULL) p.width = 1;
    // In OPAQUE mode the gaps of a styled pen take the background colour.
    if (p.style != PS_SOLID && p.style != PS_NULL && dc.s.bkMode == OPAQUE) {
        p.opaqueGaps = true;
        p.gapPixel = DevicePixel(dc, dc.s.bkColor);
    }
    return p;
}

// Spreads the pen and destination truth table over pattern, source and destination, ignoring the
// source bit. R2_XORPEN is 7, so r2 is 6 and bits 1, 3, 4 and 6 are set, giving 0x5A0000.
uint32_t Rop3FromRop2(int rop2) {
    const uint32_t r2 = static_cast<uint32_t>(rop2 - 1) & 15;
    uint32_t index = 0;
    for (uint32_t sel = 0; sel < 8; ++sel) {
        const uint32_t pd = ((sel >> 2) << 1) | (sel & 1);
        if ((r2 >> pd) & 1) index |= 1u << sel;
    }
    return index << 16;
}

JournalEntry NewEntry(const DC& dc, JournalOp op) {
    JournalEntry e;
    e.op = op;
    e.hdc = dc.handle;
    // Only the bounding box of the clip is recorded, so holes in it do not show.
    e.clip = EffectiveClip(dc).Box();
    e.textColor = dc.s.textColor;
    e.bkColor = dc.s.bkColor;
    e.bkMode = dc.s.bkMode;
    // Pen and brush values are logged as created, before scaling or colour matching; a handle
    // without an object leaves the entry's defaults.
    if (const PenObj* p = Obj<PenObj>(dc.s.pen)) {
        e.penColor = p->log.lopnColor;
        e.penStyle = p->log.lopnStyle;
        e.penWidth = p->log.lopnWidth.x;
    }
    if (const BrushObj* b = Obj<BrushObj>(dc.s.brush)) {
        e.brushColor = b->log.lbColor;
        e.brushStyle = b->log.lbStyle;
    }
    e.rop = static_cast<uint32_t>(dc.s.rop2);
    return e;
}

} // namespace win16::gdi
