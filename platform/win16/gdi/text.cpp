// Text output: glyphs at integer advances (ours or the caller's), backgrounds and
// decorations from the realised font, all through the DC's target.
#include <algorithm>
#include <cstring>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/layer.h"

namespace win16::gdi {

// The font is realised again only when the LOGFONT, after scaling to device units, differs from
// the cached one, so a changed mapping mode is noticed here without any explicit reset. The
// reference points into the DC's cache and is good only until a call that realises another font.
const fonts::RealizedFont& CurrentFont(DC& dc) {
    const FontObj* f = Obj<FontObj>(dc.s.font);
    if (!f) f = Obj<FontObj>(StockHandle(SYSTEM_FONT));
    LOGFONT lf = f->log;
    lf.lfHeight = clamp16(ScaleLengthY(dc, lf.lfHeight));
    lf.lfWidth = clamp16(ScaleLengthX(dc, lf.lfWidth));
    // The comparison is bytewise, so differing bytes after the face name's terminator count as
    // another font; that costs one more realisation and nothing else.
    if (!dc.realized || std::memcmp(&dc.realizedFor, &lf, sizeof lf) != 0) {
        dc.realized = fonts::RealizeFont(lf, dc.device.fontDevice);
        dc.realizedFor = lf;
    }
    return *dc.realized;
}

void FillSolid(DC& dc, const Rect32& r, COLORREF color, const RegionData& clip) {
    if (r.Empty()) return;
    BrushSpec b;
    b.pixel = DevicePixel(dc, color);
    dc.target->Blt(r, clip, PATCOPY, nullptr, b);
}

JournalFont Describe(const fonts::RealizedFont& f) {
    return {f.face,
            f.tm.tmHeight,
            f.ppem,
            f.tm.tmWeight,
            f.tm.tmItalic != 0,
            f.tm.tmUnderlined != 0,
            f.tm.tmStruckOut != 0};
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

namespace {

// Device advances of each byte: the caller's widths or the font's, plus the extra spacing.
std::vector<int> Advances(DC& dc, const fonts::RealizedFont& font, const uint8_t* bytes, int count,
                          const int16_t* dx) {
    std::vector<int> adv(static_cast<size_t>(count));
    const int extra = ScaleLengthX(dc, dc.s.textCharExtra);
    // Extra spacing joins the font's own widths only; the caller's widths replace both. With an
    // advance of 7 and an extra of 2 the step is 9, while a caller's 12 at 1:1 stays 12.
    for (int i = 0; i < count; ++i) adv[i] = dx ? ScaleLengthX(dc, dx[i]) : font.advance[bytes[i]] + extra;
    return adv;
}

// Where a run of text goes for the DC's alignment, in device units.
struct Placed {
    Rect32 box;
    int32_t left = 0;
    int32_t baseline = 0;
    int32_t width = 0;
};

Placed PlaceText(DC& dc, const fonts::RealizedFont& font, Point32 ref, int32_t width) {
    Placed p;
    p.width = width;
    // Far-off text can land past the 32-bit range; it is kept at its edge.
    const UINT h = dc.s.textAlign & (TA_CENTER | TA_RIGHT);
    // Widened to 64 bits so that the sums below cannot overflow before Clamp32 sees them.
    const int64_t x = ref.x, y = ref.y;
    // For x = 100 and width 41: centred text starts at 80, right-aligned at 59, left-aligned at
    // 100.
    p.left = Clamp32(h == TA_CENTER ? x - width / 2 : (h == TA_RIGHT ? x - width : x));
    const UINT v = dc.s.textAlign & TA_BASELINE;
    // For y = 100, ascent 12 and descent 3, the baseline falls at 100 for TA_BASELINE, 97 for
    // TA_BOTTOM and 112 for top alignment.
    p.baseline =
        Clamp32(v == TA_BASELINE ? y : (v == TA_BOTTOM ? y - font.tm.tmDescent : y + font.tm.tmAscent));
    // The overhang widens the background box but not the width, so it moves neither the alignment
    // nor the current position.
    p.box = {p.left, Clamp32(int64_t{p.baseline} - font.tm.tmAscent),
             Clamp32(int64_t{p.left} + width + font.tm.tmOverhang),
             Clamp32(int64_t{p.baseline} + font.tm.tmDescent)};
    return p;
}

} // namespace

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx) {
    DC* dc = CheckDC(hdc, "ExtTextOut");
    // A null text with count 0 passes, which lets a caller use ETO_OPAQUE just to fill a
    // rectangle.
    if (!dc || (count > 0 && !text)) return FALSE;
    if (dc->meta) {
        dc->meta->ExtTextOut(x, y, options, rect, text, count, dx);
        return TRUE;
    }
    if (!dc->target) return FALSE;
    const fonts::RealizedFont& font = CurrentFont(*dc);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const int n = static_cast<int>(count);
    std::vector<int> adv = Advances(*dc, font, bytes, n, dx);
    int64_t sum = 0;
    for (int a : adv) sum += a;
    const int32_t width = Clamp32(sum);
    const bool updateCp = (dc->s.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the x and y arguments are ignored in favour of the current position.
    const Point32 ref = updateCp ? LpToDp(*dc, dc->s.pos.x, dc->s.pos.y) : LpToDp(*dc, x, y);
    const Placed at = PlaceText(*dc, font, ref, width);

    RegionData clip = EffectiveClip(*dc);
    Rect32 optRect;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        optRect = LpToDpRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    if (rect && (options & ETO_OPAQUE)) FillSolid(*dc, optRect, dc->s.bkColor, clip);
    // Narrowed for the character box, the glyphs and the journal's clip alike; both backgrounds
    // must be down before the glyphs.
    if (rect && (options & ETO_CLIPPED)) clip.IntersectRect(optRect);
    if (dc->s.bkMode == OPAQUE && n > 0) FillSolid(*dc, at.box, dc->s.bkColor, clip);

    std::vector<int> xs(static_cast<size_t>(n));
    int64_t pos = at.left;
    // Left 10 with advances 7, 5 and 9 gives 10, 17 and 22. The running sum stays in 64 bits and
    // each stored position is clamped by itself.
    for (int i = 0; i < n; ++i) xs[i] = Clamp32(pos), pos += adv[i];
    TextRun run;
    // The run only borrows the font, bytes and positions, which live until this function returns.
    run.font = &font;
    run.bytes = bytes;
    run.count = n;
    run.x = xs.data();
    run.baseline = at.baseline;
    run.pixel = DevicePixel(*dc, dc->s.textColor);
    run.underline = font.asked.lfUnderline != 0;
    run.strikeOut = font.asked.lfStrikeOut != 0;
    run.lineLeft = at.left;
    run.lineRight = Clamp32(int64_t{at.left} + width);
    if (n > 0) dc->target->Text(run, clip);

    // Journalled even for an empty string; dx holds the device advances actually used, not the
    // caller's logical ones.
    JournalEntry e = NewEntry(*dc, JournalOp::Text);
    e.clip = clip.Box();
    e.rect = (rect && (options & ETO_OPAQUE)) ? optRect : at.box;
    e.origin = {at.left, at.baseline};
    e.text.assign(text ? text : "", n);
    e.dx = adv;
    e.font = Describe(font);
    e.flags = options;
    dc->journal->Add(std::move(e));

    // TA_CENTER contains the TA_RIGHT bit, so centring is ruled out first; centred text leaves the
    // position alone. From 100 with width 40, left-aligned text moves it to 140 and right-aligned
    // text to 60.
    if (updateCp && (dc->s.textAlign & (TA_CENTER | TA_RIGHT)) != TA_CENTER) {
        const int32_t end =
            Clamp32((dc->s.textAlign & TA_RIGHT) ? int64_t{ref.x} - width : int64_t{ref.x} + width);
        dc->s.pos.x = clamp16(DpToLp(*dc, end, ref.y).x);
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    DC* dc = CheckDC(hdc, "TextOut");
    // A negative count must be refused here, since the cast to UINT below would make it a huge
    // length.
    if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
    if (dc->meta) {
        dc->meta->TextOut(x, y, text, count);
        return TRUE;
    }
    return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

} // namespace win16
