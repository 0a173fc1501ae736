/*
 * Declares two layers for selecting and replacing text. The functions with the On prefix share one
 * handler shape of window, EngineBlock, wParam and lParam and answer with an LRESULT, so a message
 * table can hold them. The functions above them take a FitContext, or just the state they read,
 * and can be called directly without a message being sent.
 */
#pragma once
// The selection messages: select a range from the caret, the word at the caret or everything,
// the selection's extent, the caret's x in document units and replacing the selection.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API int16_t SetSelection(const FitContext& w, int16_t a, int32_t b);
KW_RTC_API int16_t SelectWord(const FitContext& w);
KW_RTC_API int16_t SelectAllHandler(const FitContext& w);
// Both inputs are const, so asking for the extent cannot alter the selection through them; the
// caller supplies the ResultPos to fill.
KW_RTC_API ResultPos* GetSelectionLength(const EditState* es, const Selection* sel, ResultPos* out);
KW_RTC_API int32_t GetCaretXPos(const EditState* es, const PageSetup* ps);
// The length travels beside the pointer as a full 32-bit count, so it is not limited to 65535.
KW_RTC_API int16_t InsertTextMsg(const FitContext& w, uint32_t length, const char* text);

KW_RTC_API win16::LRESULT OnSelectRange(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                        win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnSelectWord(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSelectAll(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetSelExtent(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetCaretXPos(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnReplaceSelection(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                             win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnInsertBreakMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnInsertTabMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnOverwriteText(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                          win16::LPARAM lParam);

} // namespace kw::rtc
