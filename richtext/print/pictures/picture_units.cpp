/*
 * Converts lengths between document and picture units by way of whole device pixels, in two
 * RoundedQuotient steps each way.
 */
#include "richtext/print/pictures/picture_object.h"

#include <algorithm>
#include <cstdint>

namespace kw::rtc {

int32_t RoundedQuotient(int64_t n, int32_t d) {
    // A zero unit, scale or resolution thus gives 0, not a division fault.
    if (d == 0) return 0;
    const int64_t q = (n * 10 + (n >= 0 ? 5 : -5)) / (int64_t{d} * 10);
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

PictureAxis HorizontalAxis(const PageSetup& ps, uint16_t unit) {
    return PictureAxis{ps.wLayoutDpiX, ps.lLayoutScale, unit};
}
PictureAxis VerticalAxis(const PageSetup& ps, uint16_t unit) {
    return PictureAxis{ps.wLayoutDpiY, ps.lLayoutScaleY, unit};
}

// With resolution 96, unit 1000 and scale 500, 2000 gives 192 pixels, then 384; PictureToDocument
// returns 2000.
int32_t DocumentToPicture(int32_t v, const PictureAxis& axis) {
    const int32_t px = RoundedQuotient(axis.resolution * v, axis.unit);
    return RoundedQuotient(px * 1000, axis.scale);
}

int32_t PictureToDocument(int32_t v, const PictureAxis& axis) {
    const int32_t px = RoundedQuotient(v * axis.scale, 1000);
    return RoundedQuotient(px * axis.unit, axis.resolution);
}

} // namespace kw::rtc
