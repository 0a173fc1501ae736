#pragma once
// The scroll bars of the engine window: their positions, shown or reported to the parent, the
// horizontal offset and the caret moves of the vertical bar.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

KW_RTC_API void UpdateVScrollBar(win16::HWND hwnd, EditState* es);
KW_RTC_API void UpdateHScrollBar(win16::HWND hwnd, EditState* es);
// Offsets outside 0 to wHScrollRange are held to it.
KW_RTC_API void SetHScrollPos(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              PageSetup* ps, int32_t offset);
// WM_VSCROLL in the ordinary mode, where the bar moves the caret.
KW_RTC_API void VScrollCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             Selection* sel, PageSetup* ps, uint16_t code, uint16_t position);

win16::LRESULT SetHScrollPosMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                win16::LPARAM lParam);
win16::LRESULT SetVScrollNotifyMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                   win16::LPARAM lParam);
win16::LRESULT SetHScrollNotifyMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                   win16::LPARAM lParam);

} // namespace kw::rtc
