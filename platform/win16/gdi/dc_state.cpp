// DC attributes and the mapping between logical and device units.
#include <cstdlib>
#include <string>

#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/wmf_functions.h"
#include "win16/layer.h"

namespace win16::gdi {

// Works in 64 bits and rounds to the nearest integer, with halves going away from zero: 5 * 1 / 2
// gives (10 + 2) / 4 = 3, and -5 * 1 / 2 gives -3. A zero divisor or a quotient outside 32 bits
// gives -1, which callers cannot tell from a genuine result of -1.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const long long n = static_cast<long long>(a) * b;
    const long long an = std::llabs(n), ac = std::llabs(static_cast<long long>(c));
    const long long q = (2 * an + ac) / (2 * ac);
    const long long r = ((n < 0) != (c < 0)) ? -q : q;
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<int32_t>(r);
}

namespace {

// One axis of the mapping: (v - fromOrg) * toExt / fromExt + toOrg, kept in 32 bits.
int32_t MapAxis(int32_t v, int32_t fromOrg, int32_t fromExt, int32_t toOrg, int32_t toExt) {
    // The subtraction and the final addition are done in 64 bits, so extreme coordinates do not
    // wrap before Clamp32 sees them. With both origins 0, fromExt 254 and toExt 96, v = 100 gives
    // 9600 / 254 = 37.8, rounded to 38.
    return Clamp32(int64_t{MulDiv32(Clamp32(int64_t{v} - fromOrg), toExt, fromExt)} + toOrg);
}

} // namespace

Point32 LpToDp(const DC& dc, int32_t x, int32_t y) {
    const DcState& s = dc.s;
    return {MapAxis(x, s.windowOrg.x, s.windowExt.x, s.viewportOrg.x, s.viewportExt.x),
            MapAxis(y, s.windowOrg.y, s.windowExt.y, s.viewportOrg.y, s.viewportExt.y)};
}

// Same formula as LpToDp with the window and viewport roles exchanged. Rounding means a round trip
// need not return the starting value: with extents 254 and 96, logical 100 becomes device 38, and
// 38 comes back as 101.
Point32 DpToLp(const DC& dc, int32_t x, int32_t y) {
    const DcState& s = dc.s;
    return {MapAxis(x, s.viewportOrg.x, s.viewportExt.x, s.windowOrg.x, s.windowExt.x),
            MapAxis(y, s.viewportOrg.y, s.viewportExt.y, s.windowOrg.y, s.windowExt.y)};
}

Rect32 LpToDpRect(const DC& dc, int32_t l, int32_t t, int32_t r, int32_t b) {
    const Point32 a = LpToDp(dc, l, t), z = LpToDp(dc, r, b);
    // Extents of opposite sign flip an axis, as the metric modes do for y, so the mapped corners
    // are sorted again to keep left <= right and top <= bottom.
    return {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}

// Lengths ignore both origins and the signs of the extents, so a mirrored axis does not turn a
// width negative. Only the sign of v survives: with extents 254 and 96, -100 becomes -38.
int32_t ScaleLengthX(const DC& dc, int32_t v) {
    const int32_t m =
        std::abs(MulDiv32(std::abs(v), std::abs(dc.s.viewportExt.x), std::abs(dc.s.windowExt.x)));
    return v < 0 ? -m : m;
}

int32_t ScaleLengthY(const DC& dc, int32_t v) {
    const int32_t m =
        std::abs(MulDiv32(std::abs(v), std::abs(dc.s.viewportExt.y), std::abs(dc.s.windowExt.y)));
    return v < 0 ? -m : m;
}

// Inverse of ScaleLengthX, from device to logical units: with extents 254 and 96, a device length
// of 38 gives 101.
int32_t UnscaleLengthX(const DC& dc, int32_t v) {
    const int32_t m =
        std::abs(MulDiv32(std::abs(v), std::abs(dc.s.windowExt.x), std::abs(dc.s.viewportExt.x)));
    return v < 0 ? -m : m;
}

int32_t UnscaleLengthY(const DC& dc, int32_t v) {
    const int32_t m =
        std::abs(MulDiv32(std::abs(v), std::abs(dc.s.windowExt.y), std::abs(dc.s.viewportExt.y)));
    return v < 0 ? -m : m;
}

} // namespace win16::gdi

namespace win16 {
using namespace gdi;

namespace {

uint16_t Lo(DWORD v) {
    return LOWORD(v);
}
uint16_t Hi(DWORD v) {
    return HIWORD(v);
}
// Packs x in the low word and y in the high word, the form in which the 16-bit API returns a pair.
// Each half keeps its two's complement bits, so (5, -1) becomes 0xFFFF0005.
DWORD Pack(Point32 p) {
    return MAKELONG(static_cast<WORD>(clamp16(p.x)), static_cast<WORD>(clamp16(p.y)));
}

// Shared body of the plain attribute setters. Range checks belong in the callers and must come
// first, because a value that reaches this point is recorded in the metafile, if there is one, and
// stored as it is. The metafile receives just the low 16 bits of the value.
template <class T> T SetInt(HDC hdc, const char* call, T DcState::*field, T value, uint16_t metaFn) {
    DC* dc = CheckDC(hdc, call);
    if (!dc) return 0;
    if (dc->meta) dc->meta->Record(metaFn, {static_cast<uint16_t>(value)});
    const T old = dc->s.*field;
    dc->s.*field = value;
    return old;
}

template <class T> T GetInt(HDC hdc, const char* call, T DcState::*field) {
    DC* dc = CheckDC(hdc, call);
    return dc ? dc->s.*field : 0;
}

COLORREF SetColor(HDC hdc, const char* call, COLORREF DcState::*field, COLORREF value, uint16_t metaFn) {
    DC* dc = CheckDC(hdc, call);
    // Failure is CLR_INVALID rather than 0, since 0 is the valid colour black.
    if (!dc) return CLR_INVALID;
    // A colour takes two 16-bit parameters in the record, low word first.
    if (dc->meta) dc->meta->Record(metaFn, {Lo(value), Hi(value)});
    const COLORREF old = dc->s.*field;
    dc->s.*field = value;
    return old;
}

bool FixedScale(int mode) {
    return mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC;
}

// Isotropic mapping keeps one unit the same size on both axes by shrinking the viewport
// extent of the axis that would stretch more.
void AdjustIsotropic(DcState& s) {
    if (s.mapMode != MM_ISOTROPIC) return;
    const long long wx = std::llabs(s.windowExt.x), wy = std::llabs(s.windowExt.y);
    const long long vx = std::llabs(s.viewportExt.x), vy = std::llabs(s.viewportExt.y);
    // A zero window extent gives no ratio to compare, and MulDiv32 would answer -1 for it.
    if (wx == 0 || wy == 0) return;
    // Cross-multiplying compares vx / wx with vy / wy without losing fractions. For a 100 x 100
    // window and a 200 x 100 viewport, 20000 > 10000, so the viewport's x extent shrinks to 100 *
    // 100 / 100 = 100.
    if (vx * wy > vy * wx) {
        const auto nx = static_cast<int32_t>(
            MulDiv32(static_cast<int32_t>(vy), static_cast<int32_t>(wx), static_cast<int32_t>(wy)));
        // Just the magnitude changes; the sign carries the direction of the axis and has to be
        // kept.
        s.viewportExt.x = s.viewportExt.x < 0 ? -nx : nx;
    } else if (vx * wy < vy * wx) {
        const auto ny = static_cast<int32_t>(
            MulDiv32(static_cast<int32_t>(vx), static_cast<int32_t>(wy), static_cast<int32_t>(wx)));
        s.viewportExt.y = s.viewportExt.y < 0 ? -ny : ny;
    }
}

// Sets the extents that belong to a mode and leaves both origins alone. Choosing a fixed mode
// again also puts its standard extents back.
void ApplyMapMode(DC& dc, int mode) {
    DcState& s = dc.s;
    s.mapMode = mode;
    const int px = dc.device.logPixelsX, py = dc.device.logPixelsY;
    // Here w is the number of logical units in one inch, which is set against the device's pixels
    // per inch. At 96 pixels per inch MM_LOMETRIC maps 254 units to 96 pixels. The negative y
    // extent makes logical y grow upwards.
    auto set = [&](int32_t w) {
        s.windowExt = {w, w};
        s.viewportExt = {px, -py};
    };
    switch (mode) {
    case MM_TEXT:
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
        break;
    case MM_LOMETRIC: set(254); break;
    case MM_HIMETRIC: set(2540); break;
    case MM_LOENGLISH: set(100); break;
    case MM_HIENGLISH: set(1000); break;
    case MM_TWIPS: set(1440); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Keeps the extents the previous mode had, as Windows does.
        AdjustIsotropic(s);
        break;
    }
    // What is held in realized was made under the previous mapping, so it is dropped here and
    // after each later change of an origin or extent.
    dc.realized.reset();
}

// The enumerator order is the index into kSet in SetPair, so the two must be changed together.
enum class Which { WindowOrg, WindowExt, ViewportOrg, ViewportExt };

// Common path of the origin and extent setters. The offset flag is meant for origins alone,
// because the choice of offset record knows no extent. The return value is the packed pair from
// before the call, or 0 on failure.
DWORD SetPair(HDC hdc, const char* call, Which which, int x, int y, bool offset) {
    DC* dc = CheckDC(hdc, call);
    if (!dc) return 0;
    DcState& s = dc->s;
    Point32* field = which == Which::WindowOrg     ? &s.windowOrg
                     : which == Which::WindowExt   ? &s.windowExt
                     : which == Which::ViewportOrg ? &s.viewportOrg
                                                   : &s.viewportExt;
    const Point32 old = *field;
    // Recording comes before the checks below, so a metafile also receives extent calls that then
    // leave the state unchanged. Parameters are stored last first, hence y before x.
    if (dc->meta) {
        static constexpr uint16_t kSet[] = {META_SETWINDOWORG, META_SETWINDOWEXT, META_SETVIEWPORTORG,
                                            META_SETVIEWPORTEXT};
        const uint16_t fn = offset
                                ? (which == Which::WindowOrg ? META_OFFSETWINDOWORG : META_OFFSETVIEWPORTORG)
                                : kSet[static_cast<int>(which)];
        dc->meta->Record(fn, {MetaWord(y), MetaWord(x)});
    }
    const bool ext = which == Which::WindowExt || which == Which::ViewportExt;
    if (ext) {
        // In a fixed mode the extents belong to the mode, so the call changes nothing and still
        // returns the current pair. A metafile DC goes on and stores them.
        if (FixedScale(s.mapMode) && !dc->meta) return Pack(old);
        // Extents serve as divisors in MapAxis and the length functions, so a zero on either axis
        // is refused and the old pair stays.
        if (x == 0 || y == 0) return 0;
    }
    *field = offset ? Point32{old.x + x, old.y + y} : Point32{x, y};
    // Either extent can upset the equal scale of isotropic mode, so the viewport is refitted after
    // the new value is stored. The extent read back may therefore be smaller than the one passed
    // in.
    if (ext) AdjustIsotropic(s);
    dc->realized.reset();
    return Pack(old);
}

DWORD GetPair(HDC hdc, const char* call, Point32 DcState::*field) {
    DC* dc = CheckDC(hdc, call);
    return dc ? Pack(dc->s.*field) : 0;
}

// Multiplies each extent by its own fraction: an x extent of 100 with 3 / 2 becomes 150. It
// follows the same order as SetPair: record, refuse fixed modes outside a metafile, check, store,
// refit.
DWORD ScaleExt(HDC hdc, const char* call, bool window, int xNum, int xDenom, int yNum, int yDenom) {
    DC* dc = CheckDC(hdc, call);
    if (!dc) return 0;
    Point32& e = window ? dc->s.windowExt : dc->s.viewportExt;
    const Point32 old = e;
    if (dc->meta)
        dc->meta->Record(window ? META_SCALEWINDOWEXT : META_SCALEVIEWPORTEXT,
                         {MetaWord(yDenom), MetaWord(yNum), MetaWord(xDenom), MetaWord(xNum)});
    if (FixedScale(dc->s.mapMode) && !dc->meta) return Pack(old);
    if (xDenom == 0 || yDenom == 0) return 0;
    const Point32 next{MulDiv32(e.x, xNum, xDenom), MulDiv32(e.y, yNum, yDenom)};
    // Rounding can bring a small extent to zero, as 1 * 1 / 3 does. Both axes are checked before
    // either is stored, so a refused call leaves the pair whole.
    if (next.x == 0 || next.y == 0) return 0;
    e = next;
    AdjustIsotropic(dc->s);
    dc->realized.reset();
    return Pack(old);
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    return SetColor(hdc, "SetTextColor", &DcState::textColor, c, META_SETTEXTCOLOR);
}
COLORREF GetTextColor(HDC hdc) {
    return GetInt(hdc, "GetTextColor", &DcState::textColor);
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    return SetColor(hdc, "SetBkColor", &DcState::bkColor, c, META_SETBKCOLOR);
}
COLORREF GetBkColor(HDC hdc) {
    return GetInt(hdc, "GetBkColor", &DcState::bkColor);
}

int SetBkMode(HDC hdc, int mode) {
    // Rejected before SetInt, so a bad mode reaches neither the DC nor the metafile.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return SetInt(hdc, "SetBkMode", &DcState::bkMode, mode, META_SETBKMODE);
}
int GetBkMode(HDC hdc) {
    return GetInt(hdc, "GetBkMode", &DcState::bkMode);
}

int SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return SetInt(hdc, "SetROP2", &DcState::rop2, rop2, META_SETROP2);
}
int GetROP2(HDC hdc) {
    return GetInt(hdc, "GetROP2", &DcState::rop2);
}

int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    return SetInt(hdc, "SetStretchBltMode", &DcState::stretchMode, mode, META_SETSTRETCHBLTMODE);
}
int GetStretchBltMode(HDC hdc) {
    return GetInt(hdc, "GetStretchBltMode", &DcState::stretchMode);
}

int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return SetInt(hdc, "SetPolyFillMode", &DcState::polyFillMode, mode, META_SETPOLYFILLMODE);
}
int GetPolyFillMode(HDC hdc) {
    return GetInt(hdc, "GetPolyFillMode", &DcState::polyFillMode);
}

// The flags are passed on without a range check. A result of 0 is ambiguous, as it is both the
// failure value and the previous alignment TA_LEFT | TA_TOP.
UINT SetTextAlign(HDC hdc, UINT align) {
    return SetInt(hdc, "SetTextAlign", &DcState::textAlign, align, META_SETTEXTALIGN);
}
UINT GetTextAlign(HDC hdc) {
    return GetInt(hdc, "GetTextAlign", &DcState::textAlign);
}

int SetTextCharacterExtra(HDC hdc, int extra) {
    // Narrowing first keeps the stored spacing equal to the 16-bit word that is recorded. The cast
    // lets T deduce as int from both the field and the value.
    return SetInt(hdc, "SetTextCharacterExtra", &DcState::textCharExtra, static_cast<int>(clamp16(extra)),
                  META_SETTEXTCHAREXTRA);
}
int GetTextCharacterExtra(HDC hdc) {
    return GetInt(hdc, "GetTextCharacterExtra", &DcState::textCharExtra);
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
    DC* dc = CheckDC(hdc, "SetBrushOrg");
    if (!dc) return 0;
    const Point32 old = dc->s.brushOrg;
    // Brush patterns repeat every 8 pixels, so just the offset within one pattern matters: 13
    // becomes 5, and -3 also becomes 5. Unlike most setters here, this one writes no metafile
    // record.
    dc->s.brushOrg = {x & 7, y & 7};
    return Pack(old);
}
DWORD GetBrushOrg(HDC hdc) {
    return GetPair(hdc, "GetBrushOrg", &DcState::brushOrg);
}

int SetMapMode(HDC hdc, int mode) {
    DC* dc = CheckDC(hdc, "SetMapMode");
    // The mode constants are consecutive, so two comparisons cover them. A mode outside the range
    // is neither recorded nor applied.
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    if (dc->meta) dc->meta->Record(META_SETMAPMODE, {static_cast<uint16_t>(mode)});
    const int old = dc->s.mapMode;
    ApplyMapMode(*dc, mode);
    return old;
}
int GetMapMode(HDC hdc) {
    return GetInt(hdc, "GetMapMode", &DcState::mapMode);
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, "SetWindowOrg", Which::WindowOrg, x, y, false);
}
DWORD SetWindowExt(HDC hdc, int x, int y) {
    return SetPair(hdc, "SetWindowExt", Which::WindowExt, x, y, false);
}
DWORD SetViewportOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, "SetViewportOrg", Which::ViewportOrg, x, y, false);
}
DWORD SetViewportExt(HDC hdc, int x, int y) {
    return SetPair(hdc, "SetViewportExt", Which::ViewportExt, x, y, false);
}
DWORD OffsetWindowOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, "OffsetWindowOrg", Which::WindowOrg, x, y, true);
}
DWORD OffsetViewportOrg(HDC hdc, int x, int y) {
    return SetPair(hdc, "OffsetViewportOrg", Which::ViewportOrg, x, y, true);
}
DWORD GetWindowOrg(HDC hdc) {
    return GetPair(hdc, "GetWindowOrg", &DcState::windowOrg);
}
DWORD GetWindowExt(HDC hdc) {
    return GetPair(hdc, "GetWindowExt", &DcState::windowExt);
}
DWORD GetViewportOrg(HDC hdc) {
    return GetPair(hdc, "GetViewportOrg", &DcState::viewportOrg);
}
DWORD GetViewportExt(HDC hdc) {
    return GetPair(hdc, "GetViewportExt", &DcState::viewportExt);
}
DWORD ScaleWindowExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom) {
    return ScaleExt(hdc, "ScaleWindowExt", true, xNum, xDenom, yNum, yDenom);
}
DWORD ScaleViewportExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom) {
    return ScaleExt(hdc, "ScaleViewportExt", false, xNum, xDenom, yNum, yDenom);
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    DC* dc = CheckDC(hdc, "LPtoDP");
    // A null array is accepted when count is zero or negative; the loop then does not run and the
    // call succeeds.
    if (!dc || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) {
        const Point32 p = LpToDp(*dc, points[i].x, points[i].y);
        // Points are converted in place. They hold 16-bit coordinates while the mapping yields
        // 32-bit ones: 30000 at a scale of 2 gives 60000, which would not fit, so each result goes
        // through clamp16.
        points[i] = {clamp16(p.x), clamp16(p.y)};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    DC* dc = CheckDC(hdc, "DPtoLP");
    if (!dc || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) {
        const Point32 p = DpToLp(*dc, points[i].x, points[i].y);
        points[i] = {clamp16(p.x), clamp16(p.y)};
    }
    return TRUE;
}

// The position is kept in logical units as given, so a later change of mapping moves the device
// point it stands for.
DWORD MoveTo(HDC hdc, int x, int y) {
    DC* dc = CheckDC(hdc, "MoveTo");
    if (!dc) return 0;
    if (dc->meta) dc->meta->Record(META_MOVETO, {MetaWord(y), MetaWord(x)});
    const Point32 old = dc->s.pos;
    dc->s.pos = {clamp16(x), clamp16(y)};
    return Pack(old);
}

DWORD GetCurrentPosition(HDC hdc) {
    return GetPair(hdc, "GetCurrentPosition", &DcState::pos);
}

} // namespace win16
