#pragma once
// What the print stream, the page renderer and the print job share about a running print run.
#include <cstdint>

#include "richtext/engine/services_print.h"
#include "richtext/store/engine_block.h"

namespace kw::rtc {

// The range's last page; 0 stands for no limit and a last page below the first is the first.
inline uint16_t RangeLast(const PageRangeRecord* range) {
    if (!range || range->last == 0) return 0xFFFF;
    return range->last < range->first ? range->first : range->last;
}

inline bool OutsideRange(const EditState* es, const PageRangeRecord* range) {
    return range && (es->prPrint.wPage < range->first || es->prPrint.wPage > RangeLast(range));
}

// Draws text broken at blanks and hyphens to the wrap width, each line at x or, for alignment 2,
// against x + wrap.
KW_RTC_API void DrawWrappedText(int16_t alignment, int32_t wrap, win16::HDC dc, int32_t x, int32_t y,
                                const char* text, uint16_t length, int32_t lineHeight, const int16_t* widths);

// The abort procedure the progress dialog set up, or the engine's own.
inline win16::BOOL CallAbortProc(EditState* es, win16::HDC dc) {
    using Proc = win16::BOOL (*)(win16::HDC, int);
    const auto proc = es->prPrint.lpfnAbort ? reinterpret_cast<Proc>(es->prPrint.lpfnAbort) : &PRINTERABORTPROC;
    return proc(dc, 0);
}

// A text item's font goes once the item is done with, drawn or not.
void ReleasePrintItemFont(EditState* es);

// The header or footer engine printed into its band on the target DC.
void PrintHeaderBand(win16::HWND hwnd, EditState* es, PageRangeRecord* range);
void PrintFooterBand(win16::HWND hwnd, EditState* es, PageRangeRecord* range);
// VXN_PRINTHEADER / VXN_PRINTFOOTER asked, then the band printed; false when the window lost its block.
bool PageHeader(win16::HWND hwnd, EditState* es, PageRangeRecord* range);
bool PageFooter(win16::HWND hwnd, EditState* es, PageRangeRecord* range);

} // namespace kw::rtc
