#pragma once
// The caret context: the caret style, the object at the caret and the paragraph state taken
// from the caret line, with a notification to the parent for every change.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Field record option bits read here.
constexpr uint16_t FO_LINKED = 0x0008;
constexpr uint16_t FO_VISIBLE = 0x0020;
constexpr uint16_t FO_FIXEDWIDTH = 0x0080;

// The caret line is the record passed, or, when it is null, the one EditState names.
KW_RTC_API void UpdateCaretContext(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, const LineRecord* caretLine,
                                   int16_t fNoLookBack1, int16_t fNoLookBack2, int16_t fObjectAtCaret,
                                   int16_t fKeepStyle);

} // namespace kw::rtc
