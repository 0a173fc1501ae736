/*
 * Gives the view its drawing DC, clip region, erase brushes, grey or wrapped text, and simple
 * frames and inversions. DrawTextWithMarks cuts text into lines and sends each one either straight
 * to ExtTextOut or through DrawGrayText, whose record GrayString passes back to GRAYOUTPUTFUNC.
 * GetEraseBrush falls back on GetBackgroundBrush when field shading is off. The clip region and
 * the solid erase brush are made on first need and stay in EditState for later paints.
 */
#include "richtext/store/view_draw.h"

#include <vector>

#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint8_t kReturnMark = 182;

// A null brush leaves the record zeroed, so the answer is 0, black.
COLORREF BrushColour(HBRUSH brush) {
    LOGBRUSH lb{};
    if (brush) GetObject(brush, sizeof lb, &lb);
    return lb.lbColor;
}

} // namespace

DrawingDC::DrawingDC(HWND hwnd, const EditState* es) : hwnd_(hwnd) {
    if (es && es->hdcForeign) {
        dc_ = es->hdcForeign;
    } else {
        dc_ = GetDC(hwnd);
        // When GetDC fails, own_ stays false and the destructor releases nothing.
        own_ = dc_ != 0;
    }
}

DrawingDC::~DrawingDC() {
    if (own_) ReleaseDC(hwnd_, dc_);
}

BOOL GRAYOUTPUTFUNC(HDC hdc, LPARAM lpData, int cch) {
    const auto* data = reinterpret_cast<const GrayOutputData*>(lpData);
    if (!data) return FALSE;
    // GrayString passes a memory DC with its own settings, so the source alignment is copied for x
    // and y to keep their meaning.
    SetTextAlign(hdc, GetTextAlign(data->hdcSource));
    return ExtTextOut(hdc, data->x, data->y, data->wOptions, data->lpRect, data->lpText,
                      static_cast<UINT>(cch), data->lpWidths);
}

RECT ViewRect(const EditState* es) {
    return RECT{es->rcView.left, es->rcView.top, static_cast<int16_t>(es->rcView.left + es->rcView.right),
                static_cast<int16_t>(es->rcView.top + es->rcView.bottom)};
}

// Clip regions are in device units, hence LPtoDP first. SelectClipRgn takes a copy, so es keeps
// hrgnView and can reshape it on the next call. A null rect clips to the whole view.
void SetClipToRect(HDC hdc, EditState* es, const RECT* rect) {
    RECT r = rect ? *rect : ViewRect(es);
    LPtoDP(hdc, reinterpret_cast<POINT*>(&r), 2);
    if (es->hrgnView)
        SetRectRgn(es->hrgnView, r.left, r.top, r.right, r.bottom);
    else
        es->hrgnView = CreateRectRgnIndirect(&r);
    SelectClipRgn(hdc, es->hrgnView);
}

// The brush handed back belongs to the system, the window class, the parent or es, so the caller
// must not delete it.
void GetBackgroundBrush(HWND hwnd, HDC hdc, EditState* es, HBRUSH* brush, COLORREF* colour) {
    if (es->wViewFlags & VF_GRAY) {
        *brush = GetStockObject(LTGRAY_BRUSH);
        *colour = 0xC0C0C0;
        return;
    }
    const auto given = static_cast<HBRUSH>(
        SendMessage(GetParent(hwnd), WM_CTLCOLOR, hdc, MAKELPARAM(hwnd, CTLCOLOR_MSGBOX)));
    if (!given) {
        HBRUSH own = GetClassWord(hwnd, GCW_HBRBACKGROUND);
        if (!own) own = GetStockObject(WHITE_BRUSH);
        *brush = own;
        *colour = BrushColour(own);
        return;
    }
    const COLORREF asked = BrushColour(given);
    const COLORREF nearest = GetNearestColor(hdc, asked);
    *colour = nearest;
    // The parent's brush serves only if the device shows its colour exactly; otherwise a solid
    // brush of the nearest colour keeps brush and colour in agreement.
    if (nearest == asked) {
        *brush = given;
        return;
    }
    // One solid brush per window for the nearest colour, not one per paint.
    if (!es->hbrErase || es->rgbErase != nearest) {
        if (es->hbrErase) DeleteObject(es->hbrErase);
        es->hbrErase = CreateSolidBrush(nearest);
        es->rgbErase = nearest;
    }
    *brush = es->hbrErase;
}

// With shading on, VF_GRAY gives white, which stands out from the light grey GetBackgroundBrush
// chooses under that flag.
void GetEraseBrush(HWND hwnd, HDC hdc, EditState* es, HBRUSH* brush, COLORREF* colour) {
    if (!(es->wViewFlags & VF_SHADEFIELDS)) {
        GetBackgroundBrush(hwnd, hdc, es, brush, colour);
    } else if (es->wViewFlags & VF_GRAY) {
        *brush = GetStockObject(WHITE_BRUSH);
        *colour = 0xFFFFFF;
    } else if (es->hbrField) {
        *brush = es->hbrField;
        *colour = es->rgbField;
    } else {
        *brush = GetStockObject(LTGRAY_BRUSH);
        *colour = 0xC0C0C0;
    }
}

int16_t DrawGrayText(HDC hdc, int32_t x, int32_t y, uint16_t options, const RECT* rect, const char* text,
                     int16_t count, const int16_t* widths) {
    const FARPROC proc =
        MakeProcInstance(reinterpret_cast<FARPROC>(&GRAYOUTPUTFUNC), EngineModule().hInstance);
    if (!proc) return 0;
    const RECT local{0, 0, static_cast<int16_t>(rect->right - rect->left),
                     static_cast<int16_t>(rect->bottom - rect->top)};
    // The callback draws relative to the corner of rect: x 120 with left 100 becomes 20. The
    // record may live on the stack because GrayString runs the callback before it returns.
    const GrayOutputData data{hdc,
                              static_cast<int16_t>(x - rect->left),
                              static_cast<int16_t>(y - rect->top),
                              options,
                              &local,
                              text,
                              widths};
    const BOOL done =
        GrayString(hdc, GetStockObject(GRAY_BRUSH), reinterpret_cast<GRAYSTRINGPROC>(proc),
                   reinterpret_cast<LPARAM>(&data), count, rect->left, rect->top, local.right, local.bottom);
    FreeProcInstance(proc);
    return static_cast<int16_t>(done);
}

// Printer widths (l) decide where a line breaks, while screen widths (w) place right-aligned
// lines. With every width 10 and wrapWidth 40, "ab cd" overflows at d, goes back to index 3, and
// draws "ab " and then "cd".
void DrawTextWithMarks(EditState* es, const FontEntry* font, int32_t alignWidth, int32_t wrapWidth, HDC hdc,
                       int32_t x, int32_t y, uint16_t options, const RECT* rect, char* text, int16_t count,
                       int32_t lineHeight, int16_t fGray, int16_t fRightAlign) {
    const auto screen = [&](uint8_t ch) { return font ? int32_t{font->ScreenHalf.awWidths[ch]} : 0; };
    const auto layout = [&](uint8_t ch) { return font ? int32_t{font->PrinterHalf.awWidths[ch]} : 0; };
    int32_t w = 0, l = 0;
    int32_t breakAt = -1, breakW = 0;
    auto draw = [&](int32_t from, int32_t to, int32_t width) {
        if (to <= from) return;
        const int32_t at = fRightAlign ? x + alignWidth - width : x;
        if (fGray)
            DrawGrayText(hdc, at, y, options, rect, text + from, static_cast<int16_t>(to - from), nullptr);
        else
            ExtTextOut(hdc, at, y, options, rect, text + from, static_cast<UINT>(to - from), nullptr);
    };
    auto reset = [&] {
        w = l = 0;
        breakAt = -1;
        breakW = 0;
    };
    int32_t s = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto ch = static_cast<uint8_t>(text[i]);
        // A line feed adds no width but stays in the run being drawn.
        if (ch == 10) continue;
        if (ch == 13) {
            const bool mark = (es->wViewFlags & VF_SHOWRETURNS) != 0;
            int32_t end = i;
            if (mark) {
                text[i] = static_cast<char>(kReturnMark);
                w += screen(kReturnMark);
                end = i + 1;
            }
            draw(s, end, w);
            // Every line uses the same rect, so a second opaque fill would wipe out the lines
            // above.
            options &= static_cast<uint16_t>(~ETO_OPAQUE);
            if (mark) text[i] = 13;
            // CR is taken as half of a CR LF pair, so the byte after it is skipped too.
            s = i + 2;
            i += 1;
            y += lineHeight;
            reset();
            continue;
        }
        if (l + layout(ch) > wrapWidth) {
            // Without a break in this line, the word is cut before the character that overflows.
            if (breakAt > s) {
                i = breakAt;
                w = breakW;
            }
            draw(s, i, w);
            reset();
            options &= static_cast<uint16_t>(~ETO_OPAQUE);
            s = i;
            y += lineHeight;
        }
        // Read again, since i may have moved back to the break.
        const auto now = static_cast<uint8_t>(text[i]);
        if (now == ' ') {
            breakAt = i + 1;
            // Taken before the space is added, so a trailing space doesn't shift right-aligned
            // text; a hyphen is counted.
            breakW = w;
        }
        w += screen(now);
        l += layout(now);
        if (now == '-') {
            breakAt = i + 1;
            breakW = w;
        }
    }
    if (s < count) draw(s, count, w);
}

// Rectangles that don't meet give left > right or top > bottom, which InvertRectClamped leaves
// undrawn.
RECT* IntersectRect2(const RECT* a, RECT* b) {
    b->left = std::max(a->left, b->left);
    b->top = std::max(a->top, b->top);
    b->right = std::min(a->right, b->right);
    b->bottom = std::min(a->bottom, b->bottom);
    return b;
}

void InvertRectClamped(HDC hdc, RECT rect) {
    if (rect.left < 0) rect.left = 0;
    if (rect.top < 0) rect.top = 0;
    if (rect.left < rect.right && rect.top < rect.bottom) InvertRect(hdc, &rect);
}

void Draw3DFrame(HDC hdc, const RECT* rect, HPEN light, HPEN dark) {
    const HGDIOBJ old = SelectObject(hdc, light);
    MoveTo(hdc, rect->left, rect->bottom);
    LineTo(hdc, rect->left, rect->top);
    LineTo(hdc, rect->right, rect->top);
    // Changing pens keeps the current position, so the dark half continues from the top right
    // corner.
    SelectObject(hdc, dark);
    LineTo(hdc, rect->right, rect->bottom);
    LineTo(hdc, rect->left, rect->bottom);
    SelectObject(hdc, old);
}

void InvertGrayBar(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t height) {
    const HGDIOBJ old = SelectObject(hdc, GetStockObject(GRAY_BRUSH));
    // PATINVERT is an XOR, so repeating the same call restores the pixels.
    PatBlt(hdc, left, top, right - left + 1, height, PATINVERT);
    SelectObject(hdc, old);
}

} // namespace kw::rtc
