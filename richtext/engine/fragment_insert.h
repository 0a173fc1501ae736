#pragma once
// Inserting a checked fragment of the current layout with its character formats: each run's text
// goes in at the caret in the run's font, attribute and colour, mapped onto this document's tables.
#include <cstdint>

#include "richtext/store/line_fit.h"

namespace kw::rtc {

// The fragment must have passed CheckFragment. -1 when it holds what this path does not rebuild
// (objects, marks or another layout: the caller falls back to its text), 1 inserted, 0 failed.
KW_RTC_API int16_t InsertStyledFragment(const FitContext& w, const uint8_t* fragment, uint32_t fragSize,
                                        const uint8_t* text, uint32_t textSize, int16_t fUndo);

} // namespace kw::rtc
