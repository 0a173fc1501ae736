#pragma once
// The steps of the engine that applying a format calls: the view refresh, and the format of the
// object or input field at the caret. Each is filled by the part that owns it; an empty one is
// skipped.
#include <cstdint>

#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct FormatLinks {
    // Redraws what changed (RefreshView).
    void (*refreshView)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*);
    // The object at the caret, or the input field at the caret, takes the format: 1 done, 0 failed.
    int16_t (*formatCaretObject)(win16::HWND, DocContext*, EditState*, MemoryManager*, uint8_t mask,
                                 const void* fontRecord);
    int16_t (*formatCaretField)(win16::HWND, DocContext*, EditState*, MemoryManager*, uint8_t mask,
                                const void* fontRecord);
};

// Sets the links that are not null, keeping the others.
KW_RTC_API void SetFormatLinks(const FormatLinks& links);
KW_RTC_API const FormatLinks& Links();

} // namespace kw::rtc
