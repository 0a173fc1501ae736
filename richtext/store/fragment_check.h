#pragma once
// The structure check of a document fragment (the engine's clipboard and undo format, the
// current layout with marker 0x7FFF and the older one with marker 0) and its text block. The
// clipboard carries data any program may have put there, so an insertion reads a fragment only
// after this walk has found every count, length, index and chain inside the two blocks.
#include <cstdint>

#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint16_t kFragmentMarker = 0x7FFF;
constexpr uint32_t kCurrentFragmentVersion = 0x000400DF; // what VELLUMIXVERSION answers
// A line's text never reaches this many bytes; a fragment line that would is refused.
constexpr uint32_t kMaxFragmentLineBytes = 16384 - 16;

struct FragmentShape {
    uint32_t dwLines;
    uint32_t dwVersion; // 0 for the older layout
    uint16_t wFonts;
    uint16_t wColors;
    uint32_t dwTextUsed; // bytes of the text block the lines take, the final NUL not counted
};

// 1 when the fragment of fragSize bytes and its text block of textSize bytes (0 and null when
// there is none) can be read whole; shape (may be null) then describes it. 0 otherwise.
KW_RTC_API int16_t CheckFragment(const uint8_t* fragment, uint32_t fragSize, const uint8_t* text,
                                 uint32_t textSize, FragmentShape* shape);

} // namespace kw::rtc
