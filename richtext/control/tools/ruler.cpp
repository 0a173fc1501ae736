/*
 * Paints a scale of ticks and numbers along one edge of a window and lets the parent scroll,
 * rescale and renumber it through messages. The state is a local memory block made in WM_CREATE,
 * locked for each message that needs it and freed in WM_DESTROY. Handlers that repaint close their
 * lock first, because UpdateWindow runs WM_PAINT at once and that locks the state again. WM_SIZE
 * makes the label font, and Paint works out the visible divisions from the offset, the unit and
 * the update rectangle. Double clicks go to the parent as WM_COMMAND.
 */
#include "richtext/control/tools/ruler.h"

#include <cstdio>
#include <cstring>

#include "richtext/control/tools/window_state.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kDarkGrey = RGB(128, 128, 128), kWhite = RGB(255, 255, 255);
constexpr COLORREF kLabelGround = RGB(192, 192, 192);

using Locked = tools::LockedState<RulerState>;

struct Scale {
    int32_t ppu; // thousandths of a pixel per major division
    // How much the label grows from one major division to the next.
    int32_t step;
    int32_t subdivisions;
};

Scale ScaleOf(uint16_t unit, int pixelsPerInch) {
    switch (unit) {
    case kRulerInchesUnit: return {pixelsPerInch * 1000, 1, 10};
    case kRulerPointsUnit: return {pixelsPerInch * 100000 / 72, 100, 10};
    default: return {pixelsPerInch * 100000 / 254, 1, 4};
    }
}

bool Horizontal(const RulerState* s) {
    return s->orientation == kRulerHorizontalOrientation;
}

void Line(HDC dc, bool horizontal, int along0, int across0, int along1, int across1) {
    if (horizontal) {
        MoveTo(dc, along0, across0);
        LineTo(dc, along1, across1);
    } else {
        MoveTo(dc, across0, along0);
        LineTo(dc, across1, along1);
    }
}

// A tick at `at` from the far edge to `end` (measured from the opposite edge), embossed.
void Tick(HDC dc, const RulerState* s, HPEN pens[3], int at, int thickness, int end) {
    // A smaller end makes a longer tick. With thickness 20, an end of 18 draws from 0 to 2 for
    // direction 1 and from 20 to 18 otherwise, while an end of 4 draws 16 pixels.
    const bool fromNear = s->direction == 1;
    const int from = fromNear ? 0 : thickness;
    const int to = fromNear ? thickness - end : end;
    // Dark grey, black and white lines lie side by side at at-1, at and at+1, which gives the
    // raised look.
    for (int k = 0; k < 3; ++k) {
        const HGDIOBJ old = SelectObject(dc, pens[k]);
        Line(dc, Horizontal(s), at - 1 + k, from, at - 1 + k, to);
        SelectObject(dc, old);
    }
}

void Label(HDC dc, const RulerState* s, int at, int thickness, int width, int32_t value) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    RECT box{};
    const int ascent = s->metrics.tmAscent;
    if (Horizontal(s)) {
        box.left = at + 2;
        box.right = at + s->labelWidth + 2;
        if (s->direction == 1) {
            // Puts the text near the tip of the long tick. With thickness 20 that tick ends at 16
            // and the box at 18, reaching up by the ascent; the other direction mirrors this with
            // a top of 2.
            box.bottom = thickness - 2 * thickness / 10 + 2;
            box.top = box.bottom - ascent;
        } else {
            box.top = 2 * thickness / 10 - 2;
            box.bottom = box.top + ascent;
        }
    } else {
        box.top = at + 2;
        box.bottom = at + s->labelHeight + 2;
        box.left = s->direction == 1 ? 3 : 0;
        box.right = s->direction == 1 ? width - 1 : width - 3;
    }
    // The box is filled with the background colour set in Paint, so it covers ticks already drawn
    // beneath it. Text that does not fit the box is clipped.
    ExtTextOut(dc, box.left, box.top, ETO_OPAQUE | ETO_CLIPPED, &box, text, static_cast<UINT>(n), nullptr);
}

void Paint(HWND hwnd, const RulerState* s, HDC dc, const RECT& update) {
    RECT client{};
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    const bool horizontal = Horizontal(s);
    const int thickness = (horizontal ? client.bottom : client.right) - 1;
    // Only the stretch of the ruler inside the update rectangle is drawn, so a scroll costs no
    // more than the strip it uncovers.
    const int start = horizontal ? update.left : update.top, end = horizontal ? update.right : update.bottom;
    const Scale scale = ScaleOf(s->unit, GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY));
    if (scale.ppu <= 0) return;

    HPEN pens[3] = {CreatePen(PS_SOLID, 1, kDarkGrey), CreatePen(PS_SOLID, 1, kBlack),
                    CreatePen(PS_SOLID, 1, kWhite)};
    const int far = s->direction == 1 ? 0 : thickness;
    const int inside = s->direction == 1 ? 1 : thickness - 1;
    HGDIOBJ old = SelectObject(dc, pens[1]);
    Line(dc, horizontal, start, far, end, far);
    SelectObject(dc, pens[0]);
    Line(dc, horizontal, start, inside, end, inside);
    SelectObject(dc, old);

    const int32_t offset = s->offset;
    // The offset is split into whole divisions (base) and leftover pixels (frac). With offset 100
    // and 96000 per division, base is 1 and frac is 4. Division 0 then falls at pixel -4 with
    // label 1, and division 1 at pixel 92 with label 2.
    const int32_t frac = ((offset * 1000) % scale.ppu) / 1000;
    const int32_t first = ((frac + start) * 1000) / scale.ppu;
    // One division further than the strip reaches, because the small ticks of a division are drawn
    // to the left of its long tick.
    const int32_t last = ((frac + end) * 1000) / scale.ppu + 1;
    const int32_t base = offset * 1000 / scale.ppu;
    const HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : 0;
    SetBkColor(dc, kLabelGround);
    for (int32_t i = first; i <= last; ++i) {
        const int32_t p = scale.ppu * i / 1000 - frac;
        for (int32_t j = 0; j < scale.subdivisions; ++j)
            Tick(dc, s, pens, p - (scale.ppu * j / scale.subdivisions) / 1000, thickness, 9 * thickness / 10);
        Tick(dc, s, pens, p, thickness, 2 * thickness / 10);
        // Half a division back from the long tick: 96000 / 2000 is 48 pixels.
        Tick(dc, s, pens, p - scale.ppu / 2000, thickness, 6 * thickness / 10);
        // With a range the labels run up to it and start again at 0. Range 10 and step 1 count
        // modulo 11, so 0 follows 10; in points, range 1000 and step 100 count modulo 1100.
        const int32_t value =
            s->range ? ((base + i) * scale.step) % (s->range + scale.step) : (i + base) * scale.step;
        Label(dc, s, p, thickness, client.right, value);
    }
    // The font leaves the device context here because OnSize may delete it later. The pens can be
    // deleted since Tick and the edge lines above put the old pen back.
    if (oldFont) SelectObject(dc, oldFont);
    for (HPEN pen : pens) DeleteObject(pen);
}

void OnPaint(HWND hwnd) {
    Locked s(hwnd);
    // With redraw off or no state the area is still validated; otherwise Windows would go on
    // sending WM_PAINT for it.
    if (!s || !s->redraw) {
        ValidateRect(hwnd, nullptr);
        return;
    }
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    if (dc) Paint(hwnd, s.get(), dc, ps.rcPaint);
    EndPaint(hwnd, &ps);
}

// The label font and what is measured with it, made again for the new size.
void OnSize(HWND hwnd, WPARAM kind, int width, int height) {
    // Being minimised, or shrunk to nothing, keeps the present font and measurements.
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    if (width <= 0 || height <= 0) return;
    Locked s(hwnd);
    if (!s) return;
    const HFONT font =
        CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    if (!font) return;
    // Every resize of the control resizes the ruler: the font it replaces goes.
    if (s->font) DeleteObject(s->font);
    s->font = font;
    const HDC dc = GetDC(hwnd);
    if (!dc) return;
    const char* sample = Horizontal(s.get()) ? "0000" : "00";
    const DWORD extent = GetTextExtent(dc, sample, static_cast<int>(std::strlen(sample)));
    s->labelWidth = static_cast<int16_t>(LOWORD(extent));
    s->labelHeight = static_cast<int16_t>(HIWORD(extent));
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextMetrics(dc, &s->metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

void Refresh(HWND hwnd, bool erase = true) {
    InvalidateRect(hwnd, nullptr, erase);
    UpdateWindow(hwnd);
}

void OnScroll(HWND hwnd, int16_t by) {
    if (by == 0) return;
    bool horizontal = true;
    {
        Locked s(hwnd);
        if (!s) return;
        // The offset moves against the scroll. From offset 100, scrolling by 10 gives 90, so the
        // mark at document pixel 96 goes from -4 to 6, just as ScrollWindow shifts the pixels
        // already drawn.
        s->offset = static_cast<int16_t>(s->offset - by);
        horizontal = Horizontal(s.get());
    }
    ScrollWindow(hwnd, horizontal ? by : 0, horizontal ? 0 : by, nullptr, nullptr);
    UpdateWindow(hwnd);
}

// Accepts 72, 1000 or 2540 and ignores other values without a repaint. The range is kept in label
// terms, so it changes only on the way into or out of points: 10 becomes 1000 in points and 10
// again in inches or centimetres.
void OnSetUnit(HWND hwnd, WPARAM value) {
    {
        Locked s(hwnd);
        if (!s) return;
        const bool wasPoints = s->unit == kRulerPointsUnit;
        if (value == 72) {
            if (!wasPoints) s->range = static_cast<uint16_t>(s->range * 100);
            s->unit = kRulerPointsUnit;
        } else if (value == 1000 || value == 2540) {
            if (wasPoints) s->range = static_cast<uint16_t>(s->range / 100);
            s->unit = value == 1000 ? kRulerInchesUnit : kRulerCentimetresUnit;
        } else {
            return;
        }
    }
    Refresh(hwnd);
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCT* cs) {
    RulerState* s = tools::NewState<RulerState>(hwnd);
    if (!s) {
        DestroyWindow(hwnd);
        return -1;
    }
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    s->unit = (style & kRulerCentimetres) ? kRulerCentimetresUnit
              : (style & kRulerInches)    ? kRulerInchesUnit
              : (style & kRulerPoints)    ? kRulerPointsUnit
                                          : kRulerCentimetresUnit;
    s->orientation = (style & kRulerHorizontal) ? kRulerHorizontalOrientation : kRulerVerticalOrientation;
    s->redraw = 1;
    // NewState hands the block over locked; this is the matching unlock.
    LocalUnlock(tools::StateHandle(hwnd));
    return 0;
}

// The font goes before the block, which holds its handle. Clearing the window word keeps later
// messages from finding the freed block. After a failed creation there is no block and nothing to
// do.
void OnDestroy(HWND hwnd) {
    const HLOCAL h = tools::StateHandle(hwnd);
    if (!h) return;
    if (auto* s = static_cast<RulerState*>(LocalLock(h))) {
        if (s->font) DeleteObject(s->font);
        LocalUnlock(h);
    }
    LocalFree(h);
    SetWindowWord(hwnd, 0, 0);
}

void NotifyDoubleClick(HWND hwnd, WORD code) {
    // Win16 layout: the control id in wParam, the window in the low word of lParam and the code in
    // the high word, where RtcToolWindowCommand reads it.
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID)),
                MAKELPARAM(hwnd, code));
}

} // namespace

LRESULT RULERWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_SIZE:
        OnSize(hwnd, wParam, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_SETREDRAW: {
        Locked s(hwnd);
        // Only stores the flag. Turning redraw on paints nothing by itself; the next invalidation
        // does.
        if (s) s->redraw = wParam;
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_LBUTTONDBLCLK: NotifyDoubleClick(hwnd, kRulerLeftDoubleClick); return 0;
    case WM_RBUTTONDBLCLK: NotifyDoubleClick(hwnd, kRulerRightDoubleClick); return 0;
    case RULM_SCROLL:
    case RULM_SCROLL2: OnScroll(hwnd, static_cast<int16_t>(wParam)); return 0;
    case RULM_SETOFFSET: {
        {
            Locked s(hwnd);
            if (!s) return 0;
            s->offset = static_cast<int16_t>(LOWORD(lParam));
        }
        if (wParam) Refresh(hwnd);
        return 0;
    }
    case RULM_SETUNIT: OnSetUnit(hwnd, wParam); return 0;
    case RULM_SETRANGE:
    case RULM_SETDIRECTION: {
        {
            Locked s(hwnd);
            if (!s) return 0;
            (msg == RULM_SETRANGE ? s->range : s->direction) = wParam;
        }
        Refresh(hwnd);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
