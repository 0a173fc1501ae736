// The engine window's background bitmap: drawn once with its top-left corner at the document
// origin, the rest of the rectangle filled with the brush.
#include <algorithm>

#include "richtext/engine/services_print.h"

namespace kw::rtc {

using namespace win16;

// Blits the part of the bitmap that meets the rectangle, then brushes the strips around it, so the
// brush does not paint over the bitmap.
void DrawBackgroundBitmap(HDC dc, const RECT* rect, int32_t scrollX, const Int64* viewY, HBITMAP bitmap,
                          HBRUSH brush) {
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    BITMAP bm{};
    const bool haveBitmap = bitmap && GetObject(bitmap, sizeof bm, &bm) != 0;
    // The bitmap's place in window coordinates; far-off views leave it outside every rectangle.
    const int64_t originX = -int64_t{scrollX};
    // Scrolling moves the origin the other way: with scrollX at 100 the bitmap's left edge lies at
    // -100. The 64-bit sums keep a far-scrolled view from wrapping back into sight.
    const int64_t originY = viewY ? -Int64Value(*viewY) : 0;
    const int64_t left = std::max<int64_t>(rect->left, originX);
    const int64_t top = std::max<int64_t>(rect->top, originY);
    // Without a bitmap the right edge equals the left, so nothing counts as shown and the brush
    // fills everything.
    const int64_t right = std::min<int64_t>(rect->right, haveBitmap ? originX + bm.bmWidth : left);
    const int64_t bottom = std::min<int64_t>(rect->bottom, haveBitmap ? originY + bm.bmHeight : top);
    const bool shown = right > left && bottom > top;
    if (shown) {
        HDC source = CreateCompatibleDC(dc);
        if (source) {
            HGDIOBJ old = SelectObject(source, bitmap);
            // The source point is the distance from the bitmap's origin: left 0 with origin -100
            // starts at column 100.
            BitBlt(dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top), source, static_cast<int>(left - originX),
                   static_cast<int>(top - originY), SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
        }
    }
    // With nothing shown the inner rectangle collapses to the top-left corner, and the last strip
    // alone covers the whole area.
    const RECT inner = shown ? RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                                    static_cast<int16_t>(right), static_cast<int16_t>(bottom)}
                             : RECT{rect->left, rect->top, rect->left, rect->top};
    const RECT strips[] = {{rect->left, rect->top, rect->right, inner.top},
                           {rect->left, inner.top, inner.left, inner.bottom},
                           {inner.right, inner.top, rect->right, inner.bottom},
                           {rect->left, inner.bottom, rect->right, rect->bottom}};
    for (const RECT& s : strips)
        if (s.right > s.left && s.bottom > s.top) FillRect(dc, &s, brush);
}

} // namespace kw::rtc
