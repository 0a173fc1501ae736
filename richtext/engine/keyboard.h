#pragma once
// Keys and characters: the command keys through their table, typed characters, and
// Alt+Backspace as undo.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API void ProcessKeyDown(const FitContext& w, uint16_t vk);
// 0 not a command key, 1 handled, -1 an operation failed.
KW_RTC_API int16_t HandleCommandKey(const FitContext& w, uint16_t vk);
KW_RTC_API int16_t ProcessChar(const FitContext& w, uint16_t ch);
KW_RTC_API win16::LRESULT ProcessSysKeyDown(const FitContext& w, win16::WPARAM vk, win16::LPARAM data);
KW_RTC_API win16::LRESULT ProcessSysKeyUp(win16::HWND hwnd, win16::WPARAM wParam, win16::LPARAM lParam);
KW_RTC_API win16::LRESULT ProcessSysChar(win16::HWND hwnd, win16::WPARAM wParam, win16::LPARAM lParam);

// The engine messages that inject keys into the active part.
KW_RTC_API win16::LRESULT OnCharMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam, win16::LPARAM);
KW_RTC_API win16::LRESULT OnKeyDownMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSysCharMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                       win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnSysKeyDownMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                          win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnSysKeyUpMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                        win16::LPARAM lParam);

} // namespace kw::rtc
