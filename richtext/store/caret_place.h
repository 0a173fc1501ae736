#pragma once
// Putting the caret at the start or end of the document or of a line, moving it to a line and
// column, the selection flag and its extra ranges, and counting a text in the document.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The caret position that Shift moves keep for the highlight.
struct CaretSnapshot {
    uint16_t wColumn;
    int32_t lX;
    uint32_t dwLine;
    int16_t wLineTop;
    uint32_t dwScrollX;
};

KW_RTC_API void CaretToDocumentStart(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, int16_t fUpdateContext);
KW_RTC_API void PlaceCaretAtLineStart(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                      Selection* sel, PageSetup* ps, uint32_t linePos,
                                      const LineRecord* line);
KW_RTC_API void CaretToDocumentEnd(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps);
KW_RTC_API void CaretToLineEnd(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               Selection* sel, CaretSnapshot* snapshot, PageSetup* ps, uint32_t linePos,
                               const LineRecord* line, int16_t fShift);
KW_RTC_API int16_t SelectRange(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               Selection* sel, PageSetup* ps, uint16_t column, uint32_t lineNumber);
KW_RTC_API void SetSelectionActive(EditState* es, Selection* sel, int16_t fOn);
KW_RTC_API void AdjustRangesAfterDelete(Selection* sel);
KW_RTC_API void SortRangeChain(Selection* first);
KW_RTC_API uint16_t CountText(DocContext* doc, EditState* es, MemoryManager* heap, const char* text,
                              int16_t fFromCaret);
KW_RTC_API int16_t CountOccurrences(const uint8_t* text, uint16_t length, const uint8_t* pattern,
                                    uint16_t patternLength);
KW_RTC_API int16_t ConvertOldCode(uint8_t* byte);
// 1 when the line's first run is a field without FO_LINKED whose fixed width is 0.
KW_RTC_API int16_t IsLineObjectOnly(DocContext* doc, MemoryManager* heap, const LineRecord* line);

} // namespace kw::rtc
