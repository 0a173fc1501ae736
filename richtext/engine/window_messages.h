#pragma once
// The standard window messages that the engine window handles itself.
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

namespace kw::rtc {

// Every standard message of a window that has its EngineBlock, except creation and the
// final clean-up; unknown ones go to DefWindowProc.
win16::LRESULT HandleWindowMessage(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                   win16::LPARAM lParam, DocContext* doc, EditState* es, Selection* sel);

// The clipboard viewer's format name, copied within wParam bytes and always NUL-terminated.
KW_RTC_API void CopyFormatName(char* buffer, uint16_t size);

} // namespace kw::rtc
