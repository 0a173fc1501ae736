#pragma once
// The engine's picture messages: insertion, the attribute getters and setters (tried first in an
// active header or footer part) and the background bitmap.
#include "richtext/store/engine_block.h"
#include "win16/win16.h"

namespace kw::rtc {

win16::LRESULT InsertBitmapMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT InsertPictureFileMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetPictureSizingMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetPictureSizingMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetPictureSizeMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetPictureOffsetMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetPictureSizeMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetPictureOffsetMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetBackgroundBitmapMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
