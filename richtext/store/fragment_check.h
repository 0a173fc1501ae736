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

// A bounded forward cursor over one block: every take is checked against its end first.
struct FragmentCursor {
    const uint8_t* data;
    uint32_t size;
    uint32_t at = 0;
    const uint8_t* Take(uint64_t n) {
        if (!data || n > size - at) return nullptr;
        const uint8_t* p = data + at;
        at += static_cast<uint32_t>(n);
        return p;
    }
};

// The record sizes of a current-layout fragment by the writer's version (high word hi, low lo).
struct FragmentLayout {
    uint16_t hi, lo;
    bool V1(uint16_t below) const { return hi == 1 && lo < below; }
    uint32_t LineHeader() const { return V1(0x0E00) ? 8 : 10; }
    uint32_t RulerEntry() const { return V1(0x5B00) ? 4 : 10; }
    bool ParaData() const { return !(hi < 2 || (hi == 2 && lo < 0x0100)); }
    bool ShortRuns() const { return V1(0x0D00); }
    uint32_t PictureRecord() const { return ShortRuns() || V1(0x1C00) ? 22 : 36; }
    bool BitmapData() const { return ShortRuns() || V1(0x1500); }
    uint32_t FieldRecord() const {
        if (ShortRuns() || V1(0x0E00)) return 9;
        return V1(0x0F00) ? 11 : 12;
    }
};

struct FragmentShape {
    uint32_t dwLines;
    uint32_t dwVersion; // 0 for the older layout
    uint16_t wFonts;
    uint16_t wColors;
    uint32_t dwTextUsed;   // bytes of the text block the lines take, the final NUL not counted
    uint16_t wFirstLength; // the columns of the first and the last line record
    uint16_t wLastLength;
};

// The bytes of the packed DIB at head (header, colour table, image), 0 when it is not sound or
// does not fit in the available bytes.
KW_RTC_API uint32_t FragmentDibBytes(const uint8_t* head, uint32_t available);

// 1 when the fragment of fragSize bytes and its text block of textSize bytes (0 and null when
// there is none) can be read whole; shape (may be null) then describes it. 0 otherwise.
KW_RTC_API int16_t CheckFragment(const uint8_t* fragment, uint32_t fragSize, const uint8_t* text,
                                 uint32_t textSize, FragmentShape* shape);

} // namespace kw::rtc
