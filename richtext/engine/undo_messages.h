/*
 * Declares handlers of one common signature that run, query, bound and clear the window's undo
 * list.
 */
#pragma once
// The undo messages of the engine window.
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

namespace kw::rtc {

// wParam is the number of undos after the first, so 0 undoes one record.
win16::LRESULT UndoMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam, win16::LPARAM lParam);
win16::LRESULT CanUndoMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam, win16::LPARAM lParam);
// wParam counts back from the newest record, which is 0.
win16::LRESULT GetUndoKindMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                              win16::LPARAM lParam);
win16::LRESULT GetUndoDepthMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                               win16::LPARAM lParam);
win16::LRESULT SetUndoDepthMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                               win16::LPARAM lParam);
win16::LRESULT ClearUndoMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam, win16::LPARAM lParam);

} // namespace kw::rtc
