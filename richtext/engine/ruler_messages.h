/*
 * The handlers take the same four arguments, with pointers carried in lParam. Those that take a
 * block, pair or change through a pointer need it to stay valid until they return.
 */
#pragma once
// The message handlers of rulers, tab stops, indents and the pagination height.
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

namespace kw::rtc {

win16::LRESULT SetRulerMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// lParam is the address that receives a global handle; null answers 0.
win16::LRESULT GetRulerBlockMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT AddTabStopMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT DeleteTabStopMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT MoveTabStopMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// A null lParam answers 0 and changes nothing.
win16::LRESULT SetIndentMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetDefaultTabMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetPaginationHeightMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
