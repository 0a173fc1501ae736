#pragma once
// Inserting a checked fragment at the caret: its lines with their runs, fonts and colours mapped
// onto this document's tables, rulers, line flags and states, paragraph data, objects, pictures
// and input fields, in the current layout of any version or the older one.
#include <cstdint>

#include "richtext/store/line_fit.h"

namespace kw::rtc {

// The fragment must have passed CheckFragment; the text block (null for none) is read up to its
// NUL. The caret ends where the inserted text begins and the Selection holds the inserted range.
// With fTakesDeletion the undo step also takes the newest undo record, the deletion of the
// selection the fragment replaces. 1 inserted, 0 failed (what went in so far stays).
KW_RTC_API int16_t InsertFragment(const FitContext& w, const uint8_t* fragment, uint32_t fragSize,
                                  const uint8_t* text, uint32_t textSize, int16_t fUndo,
                                  int16_t fTakesDeletion = 0);

} // namespace kw::rtc
