#pragma once
// Delete and Backspace: one byte forward or backward, and the joining of two lines.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

// 1 when done, when there was nothing to do or when refused with a beep; 0 when memory or the
// reformat failed.
KW_RTC_API int16_t DeleteForward(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, int16_t fUndo);
KW_RTC_API int16_t DeleteBackward(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  Selection* sel, PageSetup* ps, int16_t fUndo);

// Removes the picture at the caret; with fUndo its undo step keeps a copy of the picture and
// fAdvanceCaret (whether undo leaves the caret after it). 1 done or refused, 0 failure.
KW_RTC_API int16_t DeleteObjectAtCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                       Selection* sel, PageSetup* ps, int16_t fUndo, int16_t fAdvanceCaret);

// Removes a selected range over several lines (the selection's ends on different lines). A protected
// first or last line refuses (*pfRefused 1) before anything changes; a protected line between them
// ends the deletion there.
KW_RTC_API int16_t DeleteSelectedLines(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                       Selection* sel, PageSetup* ps, int16_t fUndo, uint16_t* pfRefused);

// The caret's font, attributes and colour from before a selection goes; a removed range does not
// change what is typed next.
struct CaretStyle {
    uint16_t wCaretFont;
    uint8_t bCaretAttr;
    uint8_t bCaretColor;
};
KW_RTC_API CaretStyle CaretStyleOf(const EditState* es);

// The end of removing a selected range: the caret style put back, the re-layout, then one repaint
// of the view and the fit of a field editor (none when the re-layout repainted), the scroll bar
// and the status numbers.
KW_RTC_API int16_t FinishRangeRemoval(const FitContext& w, uint32_t oldCount, uint32_t oldLine,
                                      const CaretStyle& style);

// Makes the undo step of removing `range` (copied before it goes). Without memory for the copy the
// older steps are dropped, since they would land in the wrong place afterwards.
KW_RTC_API void RecordRangeRemoval(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   const PageSetup* ps, const Selection& range, int16_t fUndo);

} // namespace kw::rtc
