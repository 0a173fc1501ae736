/*
 * Runs a status line window that shows a left text and a row of fields at the right, or a single
 * message in place of both. Its state sits in a movable local block whose handle is kept in window
 * word 0; the window procedure locks the block for a message and must unlock it on every way out.
 * Text setters store a copy and show it at once, while Paint rebuilds the line from the same
 * state. The two span functions hold the geometry and have to agree on when the line is too
 * narrow.
 */
#include <algorithm>
#include <cstring>

#include "richtext/control/pane_windows.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr COLORREF kFace = 0xC0C0C0;

RECT Box(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
                static_cast<int16_t>(b)};
}

// The state owns the returned font, which is deleted on a font change and when the window goes
// away.
HFONT DefaultFont() {
    return vm_font_create(16, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, "MS Sans Serif");
}

// Has to run after each font change, since STBM_GETHEIGHT answers the stored value. A text height
// of 16 gives 22, or 24 with a border. Without a font of its own, the line is measured with the
// one already in the device context.
void MeasureLine(HWND hwnd, StatusBarState* s) {
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = s->font ? SelectObject(dc, s->font) : 0;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    s->lineHeight =
        static_cast<int16_t>(tm.tmHeight + 6 + ((GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER) ? 2 : 0));
}

// Draws one continuous path from the bottom left corner: dark up the left side and along the top,
// then white down the right side and back, which makes the box look pressed in.
void SunkenFrame(HDC dc, const RECT& r) {
    const HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    const HGDIOBJ old = SelectObject(dc, shadow);
    MoveTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    // The created pen must not be selected in the device context when it is deleted; the white pen
    // is a stock object and needs no deletion.
    SelectObject(dc, old);
    DeleteObject(shadow);
}

// Expects the state's font to be selected already and a field number no higher than lastField. The
// opaque rectangle wipes the previous text, and clipping cuts off text wider than the field.
void FieldText(HDC dc, const StatusBarState& s, int field, int height) {
    const StatusSpan span = StatusFieldSpan(s, s.clientWidth, field);
    const RECT clip = Box(span.left + 1, 3, span.right, height - 2);
    SetTextAlign(dc, TA_CENTER);
    SetBkColor(dc, kFace);
    const char* text = s.fields[field].text;
    ExtTextOut(dc, (span.left + span.right) / 2, 4, ETO_OPAQUE | ETO_CLIPPED, &clip, text,
               static_cast<UINT>(std::strlen(text)), nullptr);
    // Paint draws the left text on the same device context and counts on left alignment.
    SetTextAlign(dc, TA_LEFT);
}

void Paint(HWND hwnd, StatusBarState* s) {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    // FieldText takes its width from the state, so this has to be current before the fields are
    // drawn.
    s->clientWidth = static_cast<int16_t>(client.right);
    s->clientHeight = static_cast<int16_t>(client.bottom);
    const HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : 0;
    if (s->messageMode) {
        const RECT clip{0, 1, client.right, client.bottom};
        SetBkColor(dc, kFace);
        ExtTextOut(dc, 4, 4, ETO_OPAQUE | ETO_CLIPPED, &clip, s->message, static_cast<UINT>(s->messageLength),
                   nullptr);
    } else {
        const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        MoveTo(dc, ps.rcPaint.left, 0);
        LineTo(dc, ps.rcPaint.right, 0);
        SelectObject(dc, oldPen);
        const int h = client.bottom;
        for (int i = 0; i <= s->lastField; ++i) {
            const StatusSpan span = StatusFieldSpan(*s, client.right, i);
            if (s->fields[i].framed) SunkenFrame(dc, Box(span.left, 3, span.right, h - 2));
            FieldText(dc, *s, i, h);
        }
        const StatusSpan left = StatusLeftSpan(*s, client.right);
        SunkenFrame(dc, Box(left.left, 3, left.right, h - 2));
        RECT text = Box(11, 4, left.right, h - 2);
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, s->leftText, s->leftLength, &text, DT_VCENTER);
        SetBkMode(dc, OPAQUE);
    }
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Copies at most length characters, cut to room - 1 and to the end of the source, and adds the
// terminator: with a room of 10, a text of 20 gives 9. A null source gives an empty text. The
// source must end in a zero even when length is shorter, because strlen runs over all of it.
int16_t CopyText(char* to, size_t room, WPARAM length, LPARAM lParam) {
    const auto* from = reinterpret_cast<const char*>(lParam);
    if (!from) length = 0;
    const size_t n = std::min({static_cast<size_t>(length), room - 1, from ? std::strlen(from) : size_t{0}});
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
    return static_cast<int16_t>(n);
}

} // namespace

// Field 0 is the rightmost. With widths 50 and 60, a left width of 100 and w = 300, field 0 spans
// 250 to 298 and field 1 spans 190 to 248. At w = 200 the left part would get less than its 100,
// so the fields are laid out from 102 instead: field 1 spans 102 to 160, and field 0 spans 162 to
// 210, past the window's edge.
StatusSpan StatusFieldSpan(const StatusBarState& s, int w, int field) {
    const int total = s.fieldTotal, left = s.leftWidth;
    if (w - total - 2 >= left) {
        int end = w;
        for (int i = 0; i < field; ++i) end -= s.fields[i].width;
        const int start = end - s.fields[field].width;
        return {start, start + s.fields[field].width - 2};
    }
    int x = left + 2;
    for (int i = s.lastField; i > field; --i) x += s.fields[i].width;
    return {x, x + s.fields[field].width - 2};
}

// Uses the same test as StatusFieldSpan; if the two differed, the left box and the fields could
// overlap. In that example it ends at 187 in the wide case and at 101 in the narrow one.
StatusSpan StatusLeftSpan(const StatusBarState& s, int w) {
    if (w - s.fieldTotal - 2 >= s.leftWidth) return {2, w - s.fieldTotal - 3};
    return {2, s.leftWidth + 1};
}

LRESULT STATUSWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto h = static_cast<HLOCAL>(GetWindowWord(hwnd, 0));
    if (msg == WM_CREATE) {
        const HLOCAL state = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(StatusBarState));
        auto* s = state ? static_cast<StatusBarState*>(LocalLock(state)) : nullptr;
        if (!s) {
            if (state) LocalFree(state);
            DestroyWindow(hwnd);
            return -1;
        }
        RECT r{};
        GetClientRect(hwnd, &r);
        s->clientWidth = static_cast<int16_t>(r.right);
        // Means no fields yet; adding one increments first, so the first lands at index 0.
        s->lastField = -1;
        s->font = DefaultFont();
        MeasureLine(hwnd, s);
        LocalUnlock(state);
        SetWindowWord(hwnd, 0, static_cast<WORD>(state));
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        if (auto* s = h ? static_cast<StatusBarState*>(LocalLock(h)) : nullptr) {
            if (s->font) DeleteObject(s->font);
            LocalUnlock(h);
            LocalFree(h);
        }
        // Later messages then find no state and take the path for a missing block.
        SetWindowWord(hwnd, 0, 0);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    auto* s = h ? static_cast<StatusBarState*>(LocalLock(h)) : nullptr;
    // Reached by messages that arrive before WM_CREATE has stored the handle, or after the block
    // is freed.
    if (!s) return msg >= WM_USER ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    switch (msg) {
    case WM_PAINT: Paint(hwnd, s); break;
    case WM_SIZE:
        // The whole line is redrawn because the fields hang on the right edge and move with the
        // width.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        break;
    case WM_SETFONT: {
        LOGFONT lf{};
        // The line makes its own font from the description, so the caller keeps ownership of the
        // one passed in. A zero or unreadable handle brings the default font back.
        const bool own = wParam && GetObject(static_cast<HFONT>(wParam), sizeof lf, &lf);
        if (s->font) DeleteObject(s->font);
        s->font = own ? vm_font_create_indirect(&lf) : DefaultFont();
        MeasureLine(hwnd, s);
        InvalidateRect(hwnd, nullptr, FALSE);
        // UpdateWindow sends WM_PAINT straight into this procedure, which locks the block for
        // itself.
        LocalUnlock(h);
        UpdateWindow(hwnd);
        return 0;
    }
    case STBM_SETLEFTWIDTH: s->leftWidth = static_cast<int16_t>(wParam); break;
    case STBM_ADDFIELD:
        // The line holds ten fields; more are not taken.
        if (s->lastField + 1 < kStatusFields) {
            StatusField& f = s->fields[++s->lastField];
            f = StatusField{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(wParam), {}};
            // Both span functions compare this sum with the client width.
            s->fieldTotal = static_cast<int16_t>(s->fieldTotal + f.width);
        }
        break;
    case STBM_SETFIELDTEXT:
        if (static_cast<int>(wParam) <= s->lastField) {
            StatusField& f = s->fields[wParam];
            CopyText(f.text, sizeof f.text, sizeof f.text, lParam);
            const HDC dc = GetDC(hwnd);
            const HGDIOBJ old = s->font ? SelectObject(dc, s->font) : 0;
            RECT r{};
            GetClientRect(hwnd, &r);
            FieldText(dc, *s, static_cast<int>(wParam), r.bottom);
            if (old) SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
        }
        break;
    case STBM_SHOWMESSAGE:
        s->messageLength = CopyText(s->message, sizeof s->message, wParam, lParam);
        s->messageMode = 1;
        InvalidateRect(hwnd, nullptr, FALSE);
        LocalUnlock(h);
        UpdateWindow(hwnd);
        return 0;
    case STBM_ENDMESSAGE: {
        const HDC dc = GetDC(hwnd);
        RECT r{};
        GetClientRect(hwnd, &r);
        // Clears the message by hand, since the invalidation below doesn't erase and Paint in
        // field mode leaves gaps between its boxes.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        ReleaseDC(hwnd, dc);
        s->messageMode = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        LocalUnlock(h);
        UpdateWindow(hwnd);
        return 0;
    }
    case STBM_GETHEIGHT: result = s->lineHeight; break;
    case STBM_SETLEFTTEXT: {
        s->leftLength = CopyText(s->leftText, sizeof s->leftText, wParam, lParam);
        RECT r{};
        GetClientRect(hwnd, &r);
        // For a client width of 300, a field total of 110 and a left width of 100 this is 190 - 3
        // = 187, the same edge as in StatusLeftSpan.
        const int right = std::max<int>(s->leftWidth, r.right - s->fieldTotal) - 3;
        const RECT clip = Box(7, 4, right, r.bottom - 2);
        const HDC dc = GetDC(hwnd);
        const HGDIOBJ old = s->font ? SelectObject(dc, s->font) : 0;
        SetBkColor(dc, kFace);
        ExtTextOut(dc, 11, 4, ETO_OPAQUE | ETO_CLIPPED, &clip, s->leftText, static_cast<UINT>(s->leftLength),
                   nullptr);
        if (old) SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        break;
    }
    default: LocalUnlock(h); return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Cases that break end here; those that return have unlocked the block themselves.
    LocalUnlock(h);
    return result;
}

} // namespace kw::rtc
