#pragma once
// Moving the caret with the cursor keys: by character and word, by line keeping the goal x, by
// page, to the line's and the document's ends; with Shift every move extends the selection.
#include <cstdint>

#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Shift counts only where the view may select.
KW_RTC_API bool ShiftHeld(const EditState* es);
KW_RTC_API CaretSnapshot TakeCaretSnapshot(const EditState* es);

KW_RTC_API int16_t CaretLeft(const FitContext& w, CaretSnapshot* snapshot);
KW_RTC_API int16_t CaretRight(const FitContext& w, CaretSnapshot* snapshot);
KW_RTC_API int16_t CaretUp(const FitContext& w, CaretSnapshot* snapshot);
KW_RTC_API int16_t CaretDown(const FitContext& w, CaretSnapshot* snapshot);
KW_RTC_API int16_t CaretPageUp(const FitContext& w, CaretSnapshot* snapshot);
KW_RTC_API int16_t CaretPageDown(const FitContext& w, CaretSnapshot* snapshot);
// Home and End, with Ctrl the document's start and end.
KW_RTC_API int16_t CaretHome(const FitContext& w, CaretSnapshot* snapshot, bool ctrl);
KW_RTC_API int16_t CaretEnd(const FitContext& w, CaretSnapshot* snapshot, bool ctrl);

// The highlight after the second end of the selection moved from the snapshot to the caret.
// Mode 5 (a plain move) and 6 (clamped to the line's end): the view stood still. Modes 0 to 3: the
// view scrolled a line down or up, or sideways, moving its pixels before the end moved. A view
// that does not match is repainted whole.
KW_RTC_API void InvertMovedBand(const FitContext& w, const CaretSnapshot* snapshot, uint8_t mode);

} // namespace kw::rtc
