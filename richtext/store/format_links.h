#pragma once
// The steps of layout and view that applying a format calls when it has changed lines: the
// line measuring and reformatting of the store's layout and the engine's view refresh. Each is
// filled by the part that owns it; an empty one is skipped.
#include <cstdint>

#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct FormatLinks {
    // Ascent and descent of a line from its runs (CALCLINEHEIGHT); answers the change of height.
    int32_t (*calcLineHeight)(win16::HWND, DocContext*, EditState*, MemoryManager*, LineRecord*);
    // Re-fits the lines of the selection (ReformatRange).
    void (*reformatRange)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*);
    // Screen x of a column of a line (LineColumnToX).
    uint32_t (*lineColumnToX)(DocContext*, EditState*, MemoryManager*, const LineRecord*, uint16_t column);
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
