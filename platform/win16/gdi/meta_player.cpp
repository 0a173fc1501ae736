// PlayMetaFile: the records of our own recorder and the common ones of foreign files, each
// checked against its record. The whole metafile is checked before anything is drawn.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_internal.h"
#include "win16/gdi/gdi.h"
#include "win16/gdi/meta_records.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16::gdi {
namespace {

// State of one play, shared by both passes over the records. In the first pass `dry` is true and
// the object tables are empty; PlayMetaFileBits fills in the rest before the second.
struct Player {
    HDC hdc = 0;
    bool dry = true; // decode only
    // Objects the records made, by index; a slot that holds something we cannot make is
    // taken (`used`) with no object, so later indices stay right.
    std::vector<HGDIOBJ> objects;
    // Kept apart from `objects` because a 0 there can mean a free slot or a taken one without an
    // object.
    std::vector<bool> used;
    HGDIOBJ initial[4] = {}; // pen, brush, font, palette selected when play began
    // Pixels of compressed pictures decoded so far: a few bytes of RLE can stand for a whole
    // picture, so their sum is held to what one picture may have.
    uint64_t rlePixels = 0;
};

// The order must match `initial` and the `current` array in Deselect. Kinds that give -1 are never
// put back.
int InitialIndex(HandleKind k) {
    switch (k) {
    case HandleKind::Pen: return 0;
    case HandleKind::Brush: return 1;
    case HandleKind::Font: return 2;
    case HandleKind::Palette: return 3;
    default: return -1;
    }
}

// Takes the lowest free slot, as records name objects by that number. It must also be called with
// 0 when nothing could be made: after a pen in slot 0 and a failed brush in slot 1, the next font
// has to land in slot 2. From here on the table owns the object.
void AddObject(Player& p, HGDIOBJ obj) {
    if (p.dry) return;
    for (size_t i = 0; i < p.used.size(); ++i)
        if (!p.used[i]) {
            p.used[i] = true;
            p.objects[i] = obj;
            return;
        }
    if (obj) DeleteObject(obj); // no free slot: the object cannot be used
}

// Gives 0 for an index beyond the table, a free slot and a slot without an object alike; the
// caller then skips the record.
HGDIOBJ ObjectAt(const Player& p, uint16_t index) {
    return index < p.objects.size() && p.used[index] ? p.objects[index] : 0;
}

// Puts back the object of the kind selected when play began, so `obj` can be deleted.
void Deselect(Player& p, HGDIOBJ obj) {
    DC* dc = LookupDC(p.hdc);
    if (!dc) return;
    const int i = InitialIndex(GdiKindOf(obj));
    if (i < 0) return;
    // Read afresh from the DC, since earlier records may have changed the selection.
    const HGDIOBJ current[4] = {dc->s.pen, dc->s.brush, dc->s.font, dc->s.palette};
    if (current[i] != obj) return;
    // Palettes have a select call of their own, and a play that began without one falls back to
    // the stock palette.
    if (i == 3)
        SelectPalette(p.hdc, p.initial[3] ? p.initial[3] : GetStockObject(DEFAULT_PALETTE), FALSE);
    else
        SelectObject(p.hdc, p.initial[i]);
}

// A packed DIB at the end of a record.
bool RecordDib(Player& p, MetaParams& m, UINT colorUse, UINT startScan, UINT scanCount, DibSource& out,
               size_t* givenInfoBytes = nullptr) {
    // Takes everything left in the record, so the fixed parameters must have been read before.
    const size_t n = m.left();
    const uint8_t* dib = m.Bytes(n);
    if (!dib) return false;
    std::vector<uint8_t> rgbInfo;
    const void* info = nullptr;
    size_t infoBytes = 0, sourceInfo = 0;
    // Two sizes come back: `infoBytes` for the header and colours handed on as RGB, `sourceInfo`
    // for what they took up in the record. The pixels therefore start at dib + sourceInfo,
    // whatever the size of the converted header.
    if (!RgbColorInfo(p.hdc, dib, n, colorUse, rgbInfo, &info, &infoBytes, &sourceInfo) || sourceInfo > n)
        return false;
    if (givenInfoBytes) *givenInfoBytes = sourceInfo;
    DibLayout l;
    if (!ReadDibInfo(info, infoBytes, l)) return false;
    if (l.rle()) {
        // Added up in 64 bits over all pictures of a pass: two of 1000 x 1000 count as 2,000,000.
        // The check comes before LoadDib, so nothing is unpacked beyond the limit.
        p.rlePixels += uint64_t(l.width) * uint64_t(l.height);
        if (p.rlePixels > kMaxDibPixels) return false;
    }
    return LoadDib(info, infoBytes, DIB_RGB_COLORS, dib + sourceInfo, n - sourceInfo, startScan, scanCount,
                   out);
}

// A DIB blit record: its source rectangle counts from the top of the picture.
void BlitRecordDib(Player& p, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const DibSource& s,
                   DWORD rop) {
    DC* dc = LookupDC(p.hdc);
    if (!dc) return;
    if (dc->kind == DcKind::Metafile) {
        // Played into another metafile: it goes on as StretchDIBits of the same picture.
        std::vector<uint8_t> packed = PackDib(s.layout.width, s.layout.height, 24, [&] {
            // Rows are gathered from the top as 32-bit pixels; a row the source does not have
            // stays 0, which is black.
            std::vector<uint32_t> top(size_t(s.layout.width) * s.layout.height, 0);
            for (int32_t r = 0; r < s.layout.height; ++r)
                if (const uint32_t* row = s.TopRow(r))
                    std::copy_n(row, s.layout.width, top.begin() + size_t(r) * s.layout.width);
            return top;
        }());
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(packed.data());
        // The y is turned round because StretchDIBits counts from the bottom: height 100, sy 10
        // and sh 30 give 60. A 24-bit picture has no colour table, so its pixels follow the
        // 40-byte header directly.
        StretchDIBits(p.hdc, x, y, w, h, sx, s.layout.height - sy - sh, sw, sh, packed.data() + 40, bmi,
                      DIB_RGB_COLORS, rop);
        return;
    }
    const Point32 a = LpToDp(*dc, x, y);
    // The far corner is mapped as a point, not the size, so that a mapping with a reversed axis
    // shows up as b lying before a.
    const Point32 b = LpToDp(*dc, x + w, y + h);
    const Rect32 dst = DestinationRect(a, b);
    // Put in order for negative sizes: sx 50 with sw -20 becomes 30 to 50.
    const Rect32 src{std::min(sx, sx + sw), std::min(sy, sy + sh), std::max(sx, sx + sw),
                     std::max(sy, sy + sh)};
    // A picture is mirrored when just one of the two sides runs backwards; if both do, they cancel
    // out.
    DrawDib(*dc, dst, src, (b.x < a.x) != (sw < 0), (b.y < a.y) != (sh < 0), s, rop);
}

// Makes an empty bitmap and writes the pixels straight into its image. For a monochrome brush only
// exact white stays white and every other colour becomes 0.
HBRUSH PatternBrushFromDib(const DibSource& s, bool mono) {
    HBITMAP bm = CreateBitmap(s.layout.width, s.layout.height, 1, mono ? 1 : 24, nullptr);
    if (!bm) return 0;
    if (BitmapObj* b = Obj<BitmapObj>(bm)) {
        b->image.Flush();
        // Limited to the smaller of both sizes, as the bitmap made may not have the size of the
        // picture.
        for (int32_t y = 0; y < std::min(b->height, s.layout.height); ++y)
            if (const uint32_t* row = s.TopRow(y))
                for (int32_t x = 0; x < std::min(b->width, s.layout.width); ++x)
                    b->image.Row(y)[x] = mono ? (row[x] == kWhitePixel ? kWhitePixel : 0) : row[x];
        b->image.MarkDirty();
    }
    HBRUSH brush = CreatePatternBrush(bm);
    // Deleted whether or not the brush was made, so only the brush is left to the caller.
    DeleteObject(bm);
    return brush;
}

std::vector<POINT> ReadPoints(MetaParams& m, size_t count) {
    std::vector<POINT> pts;
    // Checked before the vector grows, so a count the record cannot hold costs no memory: 100
    // points need 400 bytes.
    if (count * 4 > m.left()) {
        m.Bytes(m.left() + 1); // fail the record
        return pts;
    }
    pts.resize(count);
    // Points are stored x first, unlike the separate coordinates of other records, which come y
    // first.
    for (auto& pt : pts) pt.x = m.I16(), pt.y = m.I16();
    return pts;
}

// False when the record is damaged; records we do not play are skipped.
bool PlayRecord(Player& p, const MetaRecordView& r) {
    // Both passes read the parameters in the same way, and only the calls depend on `go`; that is
    // how the dry pass finds damage before anything is drawn. Most records hold the arguments of
    // their call from last to first. The reads stand in separate declarators because these run
    // left to right, while the order of function arguments is not fixed.
    MetaParams m(r);
    const HDC hdc = p.hdc;
    const bool go = !p.dry;
    switch (r.function) {
    case META_SETBKCOLOR: {
        COLORREF c = m.U32();
        if (m.ok() && go) SetBkColor(hdc, c);
        break;
    }
    case META_SETTEXTCOLOR: {
        COLORREF c = m.U32();
        if (m.ok() && go) SetTextColor(hdc, c);
        break;
    }
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETPOLYFILLMODE:
    case META_SETSTRETCHBLTMODE:
    case META_SETTEXTALIGN:
    case META_SETTEXTCHAREXTRA: {
        // All of these carry one word, so they share the read and the inner switch picks the call.
        const int v = m.I16();
        if (!m.ok() || !go) break;
        switch (r.function) {
        case META_SETBKMODE: SetBkMode(hdc, v); break;
        case META_SETMAPMODE: SetMapMode(hdc, v); break;
        case META_SETROP2: SetROP2(hdc, v); break;
        case META_SETPOLYFILLMODE: SetPolyFillMode(hdc, v); break;
        case META_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, v); break;
        case META_SETTEXTALIGN: SetTextAlign(hdc, static_cast<UINT>(v)); break;
        default: SetTextCharacterExtra(hdc, v); break;
        }
        break;
    }
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG:
    case META_LINETO:
    case META_MOVETO:
    case META_OFFSETCLIPRGN: {
        const int y = m.I16(), x = m.I16();
        if (!m.ok() || !go) break;
        switch (r.function) {
        case META_SETWINDOWORG: SetWindowOrg(hdc, x, y); break;
        case META_SETWINDOWEXT: SetWindowExt(hdc, x, y); break;
        case META_SETVIEWPORTORG: SetViewportOrg(hdc, x, y); break;
        case META_SETVIEWPORTEXT: SetViewportExt(hdc, x, y); break;
        case META_OFFSETWINDOWORG: OffsetWindowOrg(hdc, x, y); break;
        case META_OFFSETVIEWPORTORG: OffsetViewportOrg(hdc, x, y); break;
        case META_LINETO: LineTo(hdc, x, y); break;
        case META_MOVETO: MoveTo(hdc, x, y); break;
        default: OffsetClipRgn(hdc, x, y); break;
        }
        break;
    }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        // Backwards from the call: the y denominator is first in the record and the x numerator
        // last.
        const int yd = m.I16(), yn = m.I16(), xd = m.I16(), xn = m.I16();
        if (!m.ok() || !go) break;
        if (r.function == META_SCALEWINDOWEXT)
            ScaleWindowExt(hdc, xn, xd, yn, yd);
        else
            ScaleViewportExt(hdc, xn, xd, yn, yd);
        break;
    }
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_RECTANGLE:
    case META_ELLIPSE: {
        // Stored as bottom, right, top, left.
        const int b = m.I16(), rt = m.I16(), t = m.I16(), l = m.I16();
        if (!m.ok() || !go) break;
        switch (r.function) {
        case META_EXCLUDECLIPRECT: ExcludeClipRect(hdc, l, t, rt, b); break;
        case META_INTERSECTCLIPRECT: IntersectClipRect(hdc, l, t, rt, b); break;
        case META_RECTANGLE: Rectangle(hdc, l, t, rt, b); break;
        default: Ellipse(hdc, l, t, rt, b); break;
        }
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point comes first, then the start point, then the box, each with y before x.
        const int ye = m.I16(), xe = m.I16(), ys = m.I16(), xs = m.I16();
        const int b = m.I16(), rt = m.I16(), t = m.I16(), l = m.I16();
        if (!m.ok() || !go) break;
        if (r.function == META_ARC)
            Arc(hdc, l, t, rt, b, xs, ys, xe, ye);
        else if (r.function == META_PIE)
            Pie(hdc, l, t, rt, b, xs, ys, xe, ye);
        else
            Chord(hdc, l, t, rt, b, xs, ys, xe, ye);
        break;
    }
    case META_ROUNDRECT: {
        const int h = m.I16(), w = m.I16(), b = m.I16(), rt = m.I16(), t = m.I16(), l = m.I16();
        if (m.ok() && go) RoundRect(hdc, l, t, rt, b, w, h);
        break;
    }
    case META_PATBLT: {
        // The operation is the last argument of PatBlt and so the first thing in the record.
        const DWORD rop = m.U32();
        const int h = m.I16(), w = m.I16(), y = m.I16(), x = m.I16();
        if (m.ok() && go) PatBlt(hdc, x, y, w, h, rop);
        break;
    }
    case META_SAVEDC:
        if (go) SaveDC(hdc);
        break;
    case META_RESTOREDC: {
        // Passed on as signed, since a negative number counts back from the newest saved state.
        const int n = m.I16();
        if (m.ok() && go) RestoreDC(hdc, n);
        break;
    }
    case META_SETPIXEL: {
        const COLORREF c = m.U32();
        const int y = m.I16(), x = m.I16();
        if (m.ok() && go) SetPixel(hdc, x, y, c);
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        // The count word is read before the points, as it is an argument of the call that reads
        // them.
        const auto pts = ReadPoints(m, m.U16());
        if (m.ok() && go) {
            if (r.function == META_POLYGON)
                Polygon(hdc, pts.data(), static_cast<int>(pts.size()));
            else
                Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
        }
        break;
    }
    case META_POLYPOLYGON: {
        const uint16_t n = m.U16();
        std::vector<uint16_t> counts(n);
        size_t total = 0;
        // Stores each count and sums them, because all counts stand before the first point: counts
        // 3 and 4 ask for 7 points, or 28 bytes.
        for (auto& c : counts) total += c = m.U16();
        const auto pts = ReadPoints(m, total);
        if (!m.ok() || !go) break;
        size_t at = 0;
        // Each polygon is a call of its own, starting where the last one ended: with counts 3 and
        // 4 at points 0 and 3.
        for (uint16_t c : counts) Polygon(hdc, pts.data() + at, c), at += c;
        break;
    }
    case META_TEXTOUT: {
        // Here the text stands before the position; in the extended record below it follows the
        // position and options.
        const uint16_t count = m.U16();
        const char* text = m.Text(count);
        const int y = m.I16(), x = m.I16();
        if (m.ok() && go) TextOut(hdc, x, y, text, count);
        break;
    }
    case META_EXTTEXTOUT: {
        const int y = m.I16(), x = m.I16();
        const uint16_t count = m.U16(), options = m.U16();
        RECT rc{};
        // The rectangle is in the record only with one of these options. Reading it without them
        // would take text bytes for coordinates.
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) rc.left = m.I16(), rc.top = m.I16(), rc.right = m.I16(), rc.bottom = m.I16();
        const char* text = m.Text(count);
        // The advances are optional: present when the record has room for them.
        std::vector<int16_t> dx;
        // Ten characters need 20 more bytes. With fewer the text is drawn with no advances given,
        // and the record still counts as good.
        if (m.ok() && m.left() >= size_t{count} * 2) {
            dx.resize(count);
            for (auto& d : dx) d = m.I16();
        }
        if (m.ok() && go)
            ExtTextOut(hdc, x, y, options, hasRect ? &rc : nullptr, text, count,
                       dx.empty() ? nullptr : dx.data());
        break;
    }
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT: {
        const uint16_t index = m.U16();
        // The dry pass stops here, as its object table is empty; a bad index is therefore no
        // damage and is skipped in the second pass.
        if (!m.ok() || !go) break;
        const HGDIOBJ obj = ObjectAt(p, index);
        if (!obj) break;
        if (r.function == META_SELECTOBJECT)
            SelectObject(hdc, obj);
        else if (r.function == META_SELECTPALETTE)
            SelectPalette(hdc, obj, FALSE);
        else {
            // An object must not be deleted while the DC has it selected, so the one from before
            // the play goes back first.
            Deselect(p, obj);
            DeleteObject(obj);
            // Frees the slot, so the next object made can take this index again.
            p.objects[index] = 0, p.used[index] = false;
        }
        break;
    }
    case META_REALIZEPALETTE:
        if (go) RealizePalette(hdc);
        break;
    case META_CREATEPENINDIRECT: {
        LOGPEN pen{};
        pen.lopnStyle = m.U16(), pen.lopnWidth.x = m.I16(), pen.lopnWidth.y = m.I16(),
        pen.lopnColor = m.U32();
        if (m.ok() && go) AddObject(p, CreatePenIndirect(&pen));
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        LOGBRUSH brush{};
        brush.lbStyle = m.U16(), brush.lbColor = m.U32(), brush.lbHatch = m.I16();
        // A pattern brush needs a bitmap handle, which a record cannot carry.
        if (brush.lbStyle == BS_PATTERN || brush.lbStyle == BS_DIBPATTERN) brush.lbStyle = BS_SOLID;
        if (m.ok() && go) AddObject(p, CreateBrushIndirect(&brush));
        break;
    }
    case META_CREATEFONTINDIRECT: {
        // Writers cut the face name short; what is missing is zero.
        LOGFONT font{};
        const size_t n = std::min(m.left(), sizeof font);
        const uint8_t* bytes = m.Bytes(n);
        // Everything before the face name is required; a shorter record is damaged.
        if (!bytes || n < offsetof(LOGFONT, lfFaceName)) return false;
        std::memcpy(&font, bytes, n);
        // Ends the name even when the record fills the whole field.
        font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
        if (go) AddObject(p, CreateFontIndirect(&font));
        break;
    }
    case META_CREATEPALETTE: {
        // The first word is skipped, and 0x0300 is written as the version below instead.
        m.U16();
        const uint16_t count = m.U16();
        const uint8_t* e = m.Bytes(size_t{count} * 4);
        if (!m.ok()) return false;
        if (!go) break;
        // Four bytes of header, four for each entry and four spare, so the buffer covers a whole
        // LOGPALETTE even with no entries. For 16 entries it is 4 + 64 + 4 = 72 bytes.
        std::vector<uint8_t> log(4 + size_t{count} * 4 + 4, 0);
        Put16(log.data(), 0x0300), Put16(log.data() + 2, count);
        std::memcpy(log.data() + 4, e, size_t{count} * 4);
        // An empty palette is not created but still takes its slot.
        AddObject(p, count ? CreatePalette(reinterpret_cast<const LOGPALETTE*>(log.data())) : 0);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        const uint16_t style = m.U16(), usage = m.U16();
        DibSource s;
        if (!m.ok()) return false;
        // Other colour uses are not damage: the picture is left unread and the slot is taken
        // without an object.
        const bool ok = usage == DIB_RGB_COLORS;
        if (ok && !RecordDib(p, m, usage, 0, 0x7FFF, s)) return false;
        if (go) AddObject(p, ok ? PatternBrushFromDib(s, style == BS_PATTERN) : 0);
        break;
    }
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
    case 0x00F8: // CreateBrush
    case 0x02FD: // CreateBitmapIndirect
    case 0x06FE: // CreateBitmap
        // Not made here, but each of these records uses up an index, which has to be counted.
        AddObject(p, 0);
        break;
    case META_SETDIBTODEV: {
        const uint16_t usage = m.U16(), scans = m.U16(), start = m.U16();
        const int ySrc = m.I16(), xSrc = m.I16(), h = m.I16(), w = m.I16(), y = m.I16(), x = m.I16();
        DibSource s;
        if (!m.ok()) return false;
        if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) break;
        // Found before RecordDib reads the rest away. Nine words have been read by now, so the
        // picture starts 18 bytes into the parameters.
        const uint8_t* dib = m.left() ? r.params + (r.paramBytes - m.left()) : nullptr;
        size_t infoBytes = 0;
        if (!RecordDib(p, m, usage, start, scans, s, &infoBytes)) return false;
        if (!go) break;
        DC* dc = LookupDC(hdc);
        if (!dc || w < 0 || h < 0) break;
        if (dc->kind == DcKind::Metafile) {
            // Into another metafile the record goes on as it came.
            SetDIBitsToDevice(hdc, x, y, w, h, xSrc, ySrc, start, scans, dib + infoBytes,
                              reinterpret_cast<const BITMAPINFO*>(dib), usage);
            break;
        }
        // Only the position goes through the mapping; width and height are used as device pixels.
        const Point32 at = LpToDp(*dc, x, y);
        // For a bottom-up picture the source y counts from the bottom: height 100, ySrc 10 and h
        // 30 give a top row of 60.
        const int32_t top = s.layout.topDown ? ySrc : s.layout.height - ySrc - h;
        DrawDib(*dc, Rect32{at.x, at.y, Clamp32(int64_t{at.x} + w), Clamp32(int64_t{at.y} + h)},
                Rect32{xSrc, top, xSrc + w, top + h}, false, false, s, SRCCOPY);
        break;
    }
    case META_STRETCHDIB: {
        const DWORD rop = m.U32();
        const uint16_t usage = m.U16();
        const int sh = m.I16(), sw = m.I16(), sy = m.I16(), sx = m.I16();
        const int h = m.I16(), w = m.I16(), y = m.I16(), x = m.I16();
        DibSource s;
        if (!m.ok()) return false;
        // An unknown colour use skips the record without failing the metafile.
        if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) break;
        if (!RecordDib(p, m, usage, 0, 0x7FFF, s)) return false;
        if (!go) break;
        // StretchDIBits counts the source y from the bottom of a bottom-up picture.
        const int top = s.layout.topDown ? sy : s.layout.height - sy - sh;
        BlitRecordDib(p, x, y, w, h, sx, top, sw, sh, s, rop);
        break;
    }
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT: {
        const bool stretch = r.function == META_DIBSTRETCHBLT;
        // Without a picture the record has one reserved word more and only a pattern to draw.
        const bool noSource = r.paramBytes == (stretch ? 22u : 18u);
        const DWORD rop = m.U32();
        int sh = 0, sw = 0;
        if (stretch) sh = m.I16(), sw = m.I16();
        const int sy = m.I16(), sx = m.I16();
        // With this word the stretching record has 2 + 4 + 1 + 4 = 11 words, or 22 bytes, and the
        // plain one 9 words, or 18 bytes. Leaving it unread would shift the destination by one
        // place.
        if (noSource) m.U16();
        const int h = m.I16(), w = m.I16(), y = m.I16(), x = m.I16();
        if (!m.ok()) return false;
        // The plain blit has no source size of its own and takes that of the destination.
        if (!stretch) sw = w, sh = h;
        if (noSource) {
            if (go) PatBlt(hdc, x, y, w, h, rop);
            break;
        }
        DibSource s;
        if (!RecordDib(p, m, DIB_RGB_COLORS, 0, 0x7FFF, s)) return false;
        if (!go) break;
        // The source y goes on unchanged, because these records already count from the top.
        BlitRecordDib(p, x, y, w, h, sx, sy, sw, sh, s, rop);
        break;
    }
    default:
        // Escapes, palette animation, regions, flood fills, arcs and anything unknown.
        break;
    }
    // Reports reads past the end of the record; words left over are accepted.
    return m.ok();
}

} // namespace

// Runs the records twice with the same PlayRecord. A damaged record ends the dry pass with false
// before the DC is touched. Colours, modes and mapping changed by the records stay changed
// afterwards; only selected objects are put back.
bool PlayMetaFileBits(HDC hdc, const uint8_t* bits, size_t size) {
    MetaFileView view;
    if (!ReadMetaFileBits(bits, size, view)) return false;
    Player p;
    p.hdc = hdc;
    for (const auto& r : view.records)
        if (!PlayRecord(p, r)) return false;
    DC* dc = LookupDC(hdc);
    if (!dc) return false;
    // One entry marks the play, ahead of those the drawing calls may add. A metafile DC gets none.
    if (dc->journal && dc->kind != DcKind::Metafile) dc->journal->Add(NewEntry(*dc, JournalOp::PlayMetaFile));
    p.dry = false;
    // The dry pass has already counted every compressed picture. Without the reset the second pass
    // would count them again, and pictures adding up to more than half the limit would fail.
    p.rlePixels = 0;
    // The header says how many slots there are; objects beyond that number are deleted by
    // AddObject at once.
    p.objects.assign(view.header.mtNoObjects, 0);
    p.used.assign(view.header.mtNoObjects, false);
    // Noted before the first record runs, since any record may select something else.
    p.initial[0] = dc->s.pen, p.initial[1] = dc->s.brush, p.initial[2] = dc->s.font,
    p.initial[3] = dc->s.palette;
    // The results can be ignored, as the same records have passed the dry run.
    for (const auto& r : view.records) PlayRecord(p, r);
    // What the records made goes away with the play; what is still selected is put back first.
    for (size_t i = 0; i < p.objects.size(); ++i)
        if (p.objects[i]) {
            Deselect(p, p.objects[i]);
            DeleteObject(p.objects[i]);
        }
    return true;
}

} // namespace win16::gdi

namespace win16 {

// A wrong handle or DC is reported as misuse, while a block that cannot be locked or a damaged
// metafile only answers FALSE.
BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
    if (!gdi::IsMetafile(hmf)) {
        ext::ReportMisuse("PlayMetaFile of a handle that is not a metafile");
        return FALSE;
    }
    if (!gdi::LookupDC(hdc)) {
        ext::ReportMisuse("PlayMetaFile on a bad DC");
        return FALSE;
    }
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(hmf));
    if (!bits) return FALSE;
    // The block stays locked through both passes, and the result is kept aside so that the unlock
    // happens on failure too.
    const bool ok = gdi::PlayMetaFileBits(hdc, bits, GlobalSize(hmf));
    GlobalUnlock(hmf);
    return ok ? TRUE : FALSE;
}

} // namespace win16
