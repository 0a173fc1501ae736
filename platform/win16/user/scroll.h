#pragma once
// The scroll bars of windows with WS_HSCROLL or WS_VSCROLL.
#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

// An empty range (min == max) hides the bar, which resizes the client area.
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); // the old position
int GetScrollPos(HWND hwnd, int bar);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);

} // namespace win16
