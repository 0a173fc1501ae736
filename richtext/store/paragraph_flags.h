#pragma once
// The paragraph attributes kept in the line flags: alignment, spacing, protection and the
// no-print mark, changed by a 32-bit change code (operation in the high word, values in their
// flag positions in the low word).
#include <cstdint>

#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint16_t kParagraphFlagBits = 0x3303;

constexpr uint32_t PC_SETALL = 0x00000;
constexpr uint32_t PC_SET = 0x10000;
constexpr uint32_t PC_CLEAR = 0x20000;
constexpr uint32_t PC_ALIGNMENT = 0x30000;
constexpr uint32_t PC_SPACING = 0x40000;

KW_RTC_API void PackParagraphCode(uint16_t* flags, uint32_t code);

// Changes the selected lines (or the caret line), widened to whole paragraphs with
// fWholeParagraphs; with fHeights the line heights and the document height follow. Returns the
// number of lines whose flags changed.
KW_RTC_API int32_t ApplyParagraphFlags(const FitContext& fc, uint32_t code, int16_t fHeights,
                                       int16_t fWholeParagraphs);

KW_RTC_API int32_t SetAlignment(const FitContext& fc, uint16_t alignment);
KW_RTC_API int32_t SetSpacing(const FitContext& fc, uint16_t spacing);
// Both answer -1 without a selection, else the number of lines changed.
KW_RTC_API int32_t ParagraphChangeA(const FitContext& fc, int16_t fEditable);
KW_RTC_API int32_t ParagraphChangeB(const FitContext& fc, int16_t fSet);

} // namespace kw::rtc
