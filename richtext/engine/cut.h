#pragma once
// Cut: the selection's copies go to the clipboard and the selection is removed, as one undo step.
#include <cstdint>

#include "richtext/store/line_fit.h"

namespace kw::rtc {

// 1 done (a refused deletion included, which leaves the clipboard alone); 0 when the copy or the
// deletion failed.
KW_RTC_API int16_t CutSelection(const FitContext& w, int16_t fUndo);

} // namespace kw::rtc
