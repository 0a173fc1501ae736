#pragma once
// The document text as a whole: WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Bytes written + 1; never more than `size` bytes, the last of them a NUL.
KW_RTC_API uint32_t GetDocumentText(DocContext* doc, EditState* es, MemoryManager* heap, char* buffer,
                                    uint32_t size);
// The text's length + 1; a line that wraps inside a paragraph counts 2 that the text lacks.
KW_RTC_API uint32_t GetDocumentTextLength(DocContext* doc, EditState* es, MemoryManager* heap);
// Replaces the whole document, the new text taking the caret style that was in force.
KW_RTC_API win16::LRESULT SetDocumentText(win16::HWND hwnd, EngineBlock* b, const char* text);

} // namespace kw::rtc
