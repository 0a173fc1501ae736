#pragma once
// Lines measured in printer pixels for pagination and printing: heights with spacing, the x of a
// column, the print cursor's line values, and a line's item reported to the parent.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct LineMetrics {
    int32_t height; // spacing included: what the line takes on a page
    int32_t extra;  // what the spacing adds above the line's own height
    int32_t ascent;
};

// A copy of the line at a position (PackPos), so that nothing stays locked across a notification.
KW_RTC_API bool ReadLineRecord(DocContext* doc, MemoryManager* heap, uint32_t pos, LineRecord* out);

// Whether the line takes height on a printed page; pagination, the print items and the print
// cursor all ask this one question.
KW_RTC_API bool TakesPrinterHeight(const EditState* es, const LineRecord& line);

// Values that do not fit in 32 bits are held at INT32_MAX, so that a sum of them overflows.
KW_RTC_API LineMetrics GetLineMetrics(DocContext* doc, EditState* es, MemoryManager* heap,
                                      const PageSetup* ps, const LineRecord* line);

// The x of a column in printer pixels from the text area's left edge, the offset of a right-aligned
// or centred line included; *alignOffset (may be null) receives that offset.
KW_RTC_API int32_t GetColumnX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                              uint32_t linePos, const LineRecord* line, uint16_t column,
                              int32_t* alignOffset);

// The print cursor's indents, first run, metrics and x start for the line it stands on.
KW_RTC_API void PrepareLineMetrics(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                   PrintCursor* cursor);

// Sends the line's item text, type, level and number: VXN_PAGEITEMTEXT2 with its answer when
// consulted, else VXN_PAGEITEMTEXT. The answer, or 0.
KW_RTC_API win16::LRESULT ReportLineItem(win16::HWND hwnd, DocContext* doc, EditState* es,
                                         MemoryManager* heap, const LineRecord* line, uint32_t lineNumber,
                                         bool consult);

// The heights of the lines from `from` up to, not including, `to`, or with `throughEnd` to the end:
// the document's last line then counts only when it holds more than the final character. -1 when
// the sum passes the signed 32-bit range.
KW_RTC_API int32_t SumLineHeights(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                  uint32_t from, uint32_t to, bool throughEnd);

} // namespace kw::rtc
