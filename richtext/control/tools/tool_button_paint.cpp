/*
 * Paints the whole button bar in answer to a paint request. PaintToolButtons opens the paint DC,
 * makes one face brush for the whole pass, draws the parts that meet the update rectangle and then
 * puts the focus marks on top. Text and bitmap positions are worked out afresh from the part's
 * rectangle each time, in the up position, and a pressed part's contents are shifted afterwards.
 * Part painting and focus marks share the same placement helpers, so the dotted rectangle follows
 * what was drawn.
 */
#include <cstring>

#include "richtext/control/tools/tool_button_internal.h"

namespace kw::rtc::tools {

using namespace win16;

namespace {

// The black frame and two edge rings take 3 pixels, so an item at this inset starts just inside
// even a double edge.
constexpr int kInset = 3;
constexpr int kDownShift = 2;
constexpr COLORREF kDefaultFace = RGB(192, 192, 192);
constexpr COLORREF kDarkGrey = RGB(128, 128, 128);

// The class brush's colour, read afresh so that a changed class background shows at once.
COLORREF FaceColour(HWND hwnd) {
    const auto brush = static_cast<HBRUSH>(GetClassWord(hwnd, GCW_HBRBACKGROUND));
    LOGBRUSH lb{};
    if (!brush || GetObject(brush, sizeof(lb), &lb) != sizeof(lb)) return kDefaultFace;
    return lb.lbColor;
}

// Top-left corner of a w x h item in the part by its placement flags; later flags win.
POINT Place(const RECT& r, int w, int h, uint16_t flags, bool isText) {
    // Without placement flags text goes to the bottom right and a bitmap to the top left. Centring
    // example: in a part from 10 to 50, an item 16 wide starts at 10 + (40 - 16) / 2 = 22.
    int x = isText ? r.right - kInset - w : r.left + kInset;
    int y = isText ? r.bottom - kInset - h : r.top + kInset;
    if (flags & kButtonPlaceLeft) x = r.left + kInset;
    if (flags & kButtonPlaceRight) x = r.right - kInset - w;
    if (flags & kButtonPlaceHCenter) x = r.left + (r.right - r.left - w) / 2;
    if (flags & kButtonPlaceTop) y = r.top + kInset;
    if (flags & kButtonPlaceBottom) y = r.bottom - kInset - h;
    if (flags & kButtonPlaceVCenter) y = r.top + (r.bottom - r.top - h) / 2;
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

UINT TextFormat(const ToolButtonPart& p) {
    return (p.textPlacement & kButtonPlaceSingleLine) ? DT_SINGLELINE : DT_WORDBREAK;
}

// Where the text goes, in the part's up position; empty at its place when there is none.
RECT TextRect(HDC dc, const ToolButtonPart& p, const char* text) {
    int w = 0, h = 0;
    if (text && *text) {
        RECT calc{};
        // Wrapped text is measured against half the part's width; DT_CALCRECT then sets the
        // height. A single line instead widens the rectangle to its full length, which may pass
        // the part's border.
        SetRect(&calc, 0, 0, (p.rect.right - p.rect.left) / 2, 0);
        DrawText(dc, text, -1, &calc, DT_CALCRECT | TextFormat(p));
        w = calc.right - calc.left;
        h = calc.bottom - calc.top;
    }
    const POINT at = Place(p.rect, w, h, p.textPlacement, true);
    RECT r{};
    SetRect(&r, at.x, at.y, at.x + w, at.y + h);
    // Only a real text is clipped to the part. Intersecting an empty rectangle would zero it and
    // lose the position that Place found.
    if (w > 0 && h > 0) {
        RECT clipped{};
        IntersectRect(&clipped, &r, &p.rect);
        r = clipped;
    }
    return r;
}

// Unlike the text, the bitmap is not clipped to the part. On false, out is left untouched.
bool BitmapRect(const ToolButtonPart& p, HBITMAP bmp, RECT* out) {
    BITMAP bm{};
    if (!bmp || !GetObject(bmp, sizeof(bm), &bm)) return false;
    const POINT at = Place(p.rect, bm.bmWidth, bm.bmHeight, p.bitmapPlacement, false);
    SetRect(out, at.x, at.y, at.x + bm.bmWidth, at.y + bm.bmHeight);
    return true;
}

HBITMAP ShownBitmap(const ToolButtonPart& p) {
    return (p.flags & kButtonPartEnabled) ? p.enabledBitmap : p.disabledBitmap;
}

void Line(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
    RECT line{};
    SetRect(&line, l, t, r, b);
    FillRect(dc, &line, brush);
}

void Edge(HDC dc, const RECT& r, bool down, bool doubleEdge, HBRUSH face) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const HBRUSH grey = CreateSolidBrush(kDarkGrey);
    const int rings = doubleEdge ? 2 : 1;
    for (int k = 1; k <= rings; ++k) {
        const int l = r.left + k, t = r.top + k, rt = r.right - k, b = r.bottom - k;
        // Stops when the part is too small for another ring: at a width of 4, ring 1 spans 1 to 3,
        // but ring 2 would span 2 to 2.
        if (rt <= l || b <= t) break;
        if (down) {
            Line(dc, l, t, rt, t + 1, grey);
            Line(dc, l, t, l + 1, b, grey);
            Line(dc, l, b - 1, rt, b, face);
            Line(dc, rt - 1, t, rt, b, face);
        } else {
            Line(dc, l, t, rt, t + 1, white);
            Line(dc, l, t, l + 1, b, white);
            Line(dc, l, b - 1, rt, b, grey);
            // Starts one pixel lower so that the top right corner stays white.
            Line(dc, rt - 1, t + 1, rt, b, grey);
        }
    }
    DeleteObject(grey);
}

void PaintPart(HDC dc, const ToolButtonState& s, const ToolButtonPart& p, COLORREF faceColour, HBRUSH face) {
    const int shift = (p.flags & kButtonPartDown) ? kDownShift : 0;
    RECT inner = p.rect;
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, face);
    if (const auto* text = p.text ? static_cast<const char*>(LocalLock(p.text)) : nullptr) {
        RECT r = TextRect(dc, p, text);
        OffsetRect(&r, shift, shift);
        SetTextColor(dc, (p.flags & kButtonPartEnabled) ? RGB(0, 0, 0) : kDarkGrey);
        SetBkColor(dc, faceColour);
        DrawText(dc, text, -1, &r, DT_CENTER | DT_NOCLIP | TextFormat(p));
        LocalUnlock(p.text);
    }
    RECT b{};
    const HBITMAP bmp = ShownBitmap(p);
    if (BitmapRect(p, bmp, &b)) {
        const HDC mem = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, b.left + shift, b.top + shift, b.right - b.left, b.bottom - b.top, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    // Drawn last, so it covers contents that reach into the border, as a right-aligned item does
    // when shifted by 2.
    Edge(dc, p.rect, (p.flags & kButtonPartDown) != 0, (s.style & kButtonDoubleEdge) != 0, face);
}

void PaintFocusMarks(HDC dc, const ToolButtonState& s, const ToolButtonPart& p) {
    if (s.style & kButtonFocusFrame) {
        RECT frame = p.rect;
        InflateRect(&frame, 1, 1);
        FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (s.style & kButtonNoFocusRect) return;
    RECT around{};
    bool have = false;
    // Text takes precedence over the bitmap for the focus rectangle; a part with neither gets
    // none.
    if (const auto* text = p.text ? static_cast<const char*>(LocalLock(p.text)) : nullptr) {
        around = TextRect(dc, p, text);
        have = true;
        LocalUnlock(p.text);
    }
    if (!have && !BitmapRect(p, ShownBitmap(p), &around)) return;
    InflateRect(&around, 1, 1);
    if (p.flags & kButtonPartDown) OffsetRect(&around, kDownShift, kDownShift);
    DrawFocusRect(dc, &around);
}

} // namespace

RECT MarksArea(const ToolButtonPart& part) {
    RECT r = part.rect;
    InflateRect(&r, 1, 1);
    return r;
}

void PaintToolButtons(HWND hwnd, ToolButtonState* s) {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    const COLORREF faceColour = FaceColour(hwnd);
    const HBRUSH face = CreateSolidBrush(faceColour);
    const HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : 0;
    const ToolButtonPart* parts = ToolButtonParts(s);
    for (int i = 0; i < s->count; ++i) {
        RECT meet{};
        if (!IsRectEmpty(&parts[i].rect) && IntersectRect(&meet, &parts[i].rect, &ps.rcPaint))
            PaintPart(dc, *s, parts[i], faceColour, face);
    }
    // DrawFocusRect inverts pixels, so it must follow the repainting of the part. The paint DC
    // clips it to the update region, which keeps marks outside that region from being inverted a
    // second time.
    if (s->focus >= 0 && s->focus < s->count && !IsRectEmpty(&parts[s->focus].rect))
        PaintFocusMarks(dc, *s, parts[s->focus]);
    if (oldFont) SelectObject(dc, oldFont);
    DeleteObject(face);
    EndPaint(hwnd, &ps);
}

} // namespace kw::rtc::tools
