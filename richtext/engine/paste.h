#pragma once
// Paste: the clipboard's contents at the caret, replacing a selection.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "win16/win16.h"

namespace kw::rtc {

// 1 when done or refused, 0 after a failure (the engine is then no longer ready).
KW_RTC_API int16_t PasteFromClipboard(const FitContext& w);
// A fragment with its text block: 1 inserted or refused, 0 on failure (a damaged fragment
// included, which changes nothing).
KW_RTC_API int16_t InsertNativeFragment(const FitContext& w, win16::HGLOBAL text, win16::HGLOBAL fragment,
                                        int16_t fNotify, int16_t fUndo);

win16::LRESULT GetSelectionTextMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetSelectionDataMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// VXM_GETRTF: the selection as RTF in a block the caller owns, 0 when refused or failed.
win16::LRESULT GetSelectionRtfMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT PasteMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT InsertNativeFragmentMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
