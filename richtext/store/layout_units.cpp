/*
 * Converts lengths between layout, screen and document units in 64-bit arithmetic, so that
 * products such as layout × 10000 do not overflow, and picks the page set-up a layout call works
 * with.
 */
#include "richtext/store/layout_units.h"

#include <cstring>

#include "richtext/store/module_data.h"

namespace kw::rtc {

namespace {

// Rounds a product by ±5 before a truncating division by den (0 gives 0).
int32_t RoundedDiv(int64_t num, int64_t den) {
    if (den == 0) return 0;
    // With den positive, the sign of num is the sign of the result, so the 5 below pushes away
    // from zero.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    num += num >= 0 ? 5 : -5;
    return static_cast<int32_t>(num / den);
}

} // namespace

int32_t LayoutToScreen(int32_t layout, int32_t layoutScale) {
    return RoundedDiv(static_cast<int64_t>(layout) * 10000, static_cast<int64_t>(layoutScale) * 10);
}

int32_t ScreenToLayout(int32_t screen, int32_t layoutScale) {
    return RoundedDiv(static_cast<int64_t>(screen) * layoutScale * 10, 10000);
}

// Truncates toward zero: 7 at scale 1500 gives 10500 / 1000 = 10.
int32_t ObjectScreenToLayout(int32_t screen, int32_t layoutScale) {
    return static_cast<int32_t>(static_cast<int64_t>(screen) * layoutScale / 1000);
}

int32_t DocToLayout(int32_t doc, uint16_t dpi, uint16_t unit) {
    return RoundedDiv(static_cast<int64_t>(doc) * dpi * 10, static_cast<int64_t>(unit) * 10);
}

int32_t LayoutToDoc(int32_t layout, uint16_t dpi, uint16_t unit) {
    return RoundedDiv(static_cast<int64_t>(layout) * unit * 10, static_cast<int64_t>(dpi) * 10);
}

const PageSetup* LayoutPageSetup(const EditState* es, const PageSetup* given, PageSetup* copy) {
    if (given) return given;
    // A zeroed set-up has a layout scale of 0, which the conversions above turn into 0.
    std::memset(copy, 0, sizeof *copy);
    if (es && EngineModule().lpPageSetupTable)
        ReadPageSetup(es->wPageSetupIndex, copy, EngineModule().lpPageSetupTable);
    return copy;
}

} // namespace kw::rtc
