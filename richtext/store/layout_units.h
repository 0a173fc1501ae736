#pragma once
// The unit conversions of layout: layout units (the formatting printer's device units), screen
// pixels and document units (wUnit per inch). Each rounds half away from zero where the engine
// does and truncates otherwise; a scale, resolution or unit of 0 converts to 0 instead of
// dividing by zero.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// (l × 10000 ± 5) / (scale × 10)
KW_RTC_API int32_t LayoutToScreen(int32_t layout, int32_t layoutScale);
// (s × scale × 10 ± 5) / 10000, for ruler positions
KW_RTC_API int32_t ScreenToLayout(int32_t screen, int32_t layoutScale);
// s × scale / 1000, for object widths
KW_RTC_API int32_t ObjectScreenToLayout(int32_t screen, int32_t layoutScale);
// (d × dpi × 10 ± 5) / (unit × 10) and back
KW_RTC_API int32_t DocToLayout(int32_t doc, uint16_t dpi, uint16_t unit);
KW_RTC_API int32_t LayoutToDoc(int32_t layout, uint16_t dpi, uint16_t unit);

// The page set-up a layout call works with: the one given, or the window's own copied into
// *copy (zeroed when the window has none).
KW_RTC_API const PageSetup* LayoutPageSetup(const EditState* es, const PageSetup* given, PageSetup* copy);

} // namespace kw::rtc
