#pragma once
// A paragraph's line broken into all the lines it needs in one pass.
#include <cstdint>

#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Called when the line at *pos, which ends its paragraph and is not the document's last, did not
// fit (bp as TEXTLINEFIT left it). Breaks the rest of the paragraph into new lines in front of
// the next line as the walk would one line at a time, leaving the store, the caret, selection,
// undo list and bp as that walk leaves them after fitting the paragraph's last line, which
// *pos then names. 0 when the paragraph holds what the one pass does not take (the walk goes on
// line by line), -1 when the store could not grow.
int16_t BreakParagraphInOnePass(const FitContext& fc, BreakParam* bp, uint32_t* pos);

// For tests comparing both ways: with false every paragraph is broken one line at a time.
KW_RTC_API void SetOnePassParagraphBreak(bool on);

} // namespace kw::rtc
