#pragma once
// The defaults every new view starts from, and the rescaling of the page values when the
// document unit changes.
#include "richtext/store/layout_units.h"
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// fCreateOnly: window creation (view flags and unit only); otherwise the view build.
// 1 done, 0 when the default font could not be added.
KW_RTC_API int16_t ApplyViewDefaults(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     PageSetup* ps, int16_t fCreateOnly);
KW_RTC_API void RescalePageValues(EditState* es, uint16_t newUnit);

} // namespace kw::rtc
