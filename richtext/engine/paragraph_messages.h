#pragma once
// Handlers of the paragraph attribute messages: alignment, spacing, protection and no-print.
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

namespace kw::rtc {

win16::LRESULT SetAlignmentMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetSpacingMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetSelectionEditableMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetSelectionNoPrintMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
