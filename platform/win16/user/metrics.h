#pragma once
// System metrics and colours from fixed tables, the beep counter and message boxes.
#include <functional>

#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
void SetSysColors(int count, const int* indexes, const COLORREF* colors);
UINT GetDoubleClickTime();
void MessageBeep(UINT type);
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

} // namespace win16

namespace win16::ext {

// Per test; the reset restores the tables.
void SetSystemMetric(int index, int value);
// The screen a host shows its windows on, in pixels: the metrics and the display's resolution
// follow (1024 x 768 until then; the reset restores it).
void SetScreenSize(int cx, int cy);
int BeepCount();

// Answers MessageBox; without one a box answers IDOK (IDYES for MB_YESNO kinds) and is
// counted, so tests can see it.
using MessageBoxHook = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);
int MessageBoxCount();

} // namespace win16::ext
