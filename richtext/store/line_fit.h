#pragma once
// Line fitting: breaking a line at the width its paragraph allows, moving text between
// neighbouring lines, and the walks that re-break the lines after a change.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

class HeldFonts;

// bFitFlags
constexpr uint8_t BF_FORCED = 0x01;
constexpr uint8_t BF_PARTWORD = 0x02;
constexpr uint8_t BF_CONTINUATION = 0x04;
constexpr uint8_t BF_LONGTAIL = 0x08;
constexpr uint8_t BF_CHANGED = 0x10;
constexpr uint8_t BF_CARETBELOW = 0x20;
constexpr uint8_t BF_OBJECTSTOP40 = 0x40;
constexpr uint8_t BF_OBJECTSTOP = 0x80;

// bRelayoutFlags: a page count to send with VXN_PAGECOUNT, restart at the pagination line's
// page, pagination finished.
constexpr uint8_t RF_REPORT = 0x01;
constexpr uint8_t RF_PENDING = 0x02;
constexpr uint8_t RF_FORCE = 0x04;

struct BreakParam {
    uint32_t dwLine;
    uint16_t Offset;
    int32_t lSpare;
    int32_t lLeftIndent;
    int32_t lRightIndent;
    int32_t lFirstIndent;
    int32_t lLimit;
    uint8_t bFitFlags;
};

// The arguments every step of a walk shares.
struct FitContext {
    win16::HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    Selection* sel;
    const PageSetup* ps;
};

// A line that lost bytes gives back what its text block holds beyond them (kept to 16-byte steps),
// so that a paragraph broken line by line or a cut range leaves no unused room behind.
KW_RTC_API void FitTextBlock(MemoryManager* heap, LineRecord* line);

KW_RTC_API int16_t TEXTLINEFIT(const FitContext& fc, BreakParam* bp, uint32_t linePos,
                               const LineRecord* line);
// A line to fit: its record (for its length and ends), its bytes, and a run standing for the
// first one of the record when the line starts inside that run, as a paragraph's later lines do
// before they have records of their own.
struct FitSource {
    const LineRecord* line;
    uint32_t linePos;
    const uint8_t* measured; // the bytes the measurer reads: zeros when the text is gone
    const uint8_t* text;     // the line's own bytes, or null when they are gone
    const uint8_t* ruler;
    const PageSetup* ps;
    const TextRun* head;
    bool startsParagraph;
    HeldFonts* fonts = nullptr; // of the runs, when the caller holds them
    // The runs after the head, in order, when they are not in the run table yet: the last one's
    // wNextOffset is 0, the others' anything else.
    const TextRun* after = nullptr;
};
// TEXTLINEFIT of a line given by its source.
int16_t FitLineSource(const FitContext& fc, BreakParam* bp, const FitSource& src);
KW_RTC_API int16_t FitLineHead(const FitContext& fc, BreakParam* bp, uint32_t lowerPos,
                               const LineRecord* lower);
// *lowerPos names the line after the join (the upper one when the lower line was removed).
KW_RTC_API int16_t PullLineHeadUp(const FitContext& fc, BreakParam* bp, uint32_t* upperPos,
                                  uint32_t* lowerPos);
KW_RTC_API int16_t TextWordDown(const FitContext& fc, BreakParam* bp, uint32_t linePos, uint32_t nextPos);
// The new line's address in *newPos; *linePos changes when the line was the document's last.
KW_RTC_API int16_t InsertContinuationLine(const FitContext& fc, BreakParam* bp, uint32_t* linePos,
                                          uint32_t* newPos);

KW_RTC_API int16_t ReformatFrom(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                Selection* sel, const PageSetup* ps, int16_t fWholeParagraph);
KW_RTC_API int16_t ReformatDocument(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    Selection* sel, const PageSetup* ps, int16_t fFromCaret);
KW_RTC_API int16_t ReformatRange(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, const PageSetup* ps);

KW_RTC_API void MarkRelayoutFrom(EditState* es, uint32_t line, uint16_t page, uint16_t block,
                                 uint16_t offset);
// An edit at the caret line may move every page end after it, whether or not lines rewrapped.
KW_RTC_API void MarkRelayoutFromCaret(EditState* es);
// A fresh view: pagination starts at the first line.
KW_RTC_API void ClearRelayoutMark(EditState* es);
KW_RTC_API void SetPaginationHeight(EditState* es, uint16_t headerHeight, uint16_t footerHeight);

// Empty: the layout's trace point.
KW_RTC_API void TraceLayout(const char* format, ...);

} // namespace kw::rtc
