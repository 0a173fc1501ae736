#pragma once
// An engine window can be destroyed from inside one of its own handlers, when its parent does
// it in a notification. Its block then outlives the window until the last call that holds a
// lock on it lets go.
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// For a window that is going: frees its block now when only the calling handler holds it, or
// keeps it for the outer calls that still do.
void FreeOrHoldEngineBlock(win16::HWND hwnd, win16::HGLOBAL h);
// Whether any block is kept so.
KW_RTC_API bool HasHeldBlocks();
// Lets go of one lock on an engine block; the last lock on a kept block frees it.
void UnlockEngineBlock(win16::HWND hwnd, win16::HGLOBAL h);
// Frees the block and everything it owns; hwnd is 0 once the window is gone.
void FreeEngineBlock(win16::HWND hwnd, win16::HGLOBAL h);

// The same for the block of another window of the engine's, which its handlers lock without
// holding one of their own when the window goes: `release` frees it now when nothing holds it,
// else at the last UnlockHeldBlock.
void FreeOrHoldBlock(win16::HGLOBAL h, void (*release)(win16::HGLOBAL));
void UnlockHeldBlock(win16::HGLOBAL h);

} // namespace kw::rtc
