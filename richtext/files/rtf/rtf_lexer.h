#pragma once
// The two lexers: over the file stream and over NUL-terminated text in memory. Each reads the
// next token into the work block and fills the token.
#include "richtext/files/rtf/rtf_state.h"

namespace kw::rtc {

constexpr uint32_t kRtfWorkBlock = 1024;

// Allocates and locks the work block; false when it cannot be had.
KW_RTC_API bool RtfWorkBlockOpen(RtfFilterState* s);
KW_RTC_API void RtfWorkBlockClose(RtfFilterState* s);

KW_RTC_API void RtfNextTokenFromFile(RtfFilterState* s, RtfToken* token);
KW_RTC_API void RtfNextTokenFromMemory(RtfFilterState* s, RtfToken* token);

} // namespace kw::rtc
