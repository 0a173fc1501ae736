#pragma once
// Dividing the document into pages of the printer's page body. The result lives in the lines: a
// line that ends a page carries LF_FORCEDPAGEEND, set and cleared only here, while LF_PAGEEND
// lines end their page by themselves. Each mark set or cleared moves wPageCount (page ends + 1)
// and, for a mark above the caret line, wPage (page ends before the caret line) with it.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// A line and its number.
struct NumberedLine {
    uint32_t pos; // PackPos(block, offset)
    uint32_t number;
};

// The first line of the page that holds the given line.
KW_RTC_API NumberedLine FindPageStart(DocContext* doc, MemoryManager* heap, NumberedLine line);

// Moves the caret line to the first line of the next page, paginating as far as needed; 1 moved,
// 0 at the end of the document (the caret stays).
KW_RTC_API int16_t NextPage(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            const PageSetup* ps);

KW_RTC_API void BeginPaginationStatus(win16::HWND hwnd, EditState* es);
KW_RTC_API void ShowPageStatus(win16::HWND hwnd, EditState* es);
KW_RTC_API void EndPaginationStatus(win16::HWND hwnd, EditState* es);

// Whether pagination has reached the document's last line.
inline bool PaginationDone(const EditState* es) {
    return es->wRelayoutBlock == 0 && es->wRelayoutOffset == 0;
}

} // namespace kw::rtc
