#pragma once
// Focus, activation, capture, the caret, cursors and key state.
#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// One caret per task. Created hidden; ShowCaret undoes one HideCaret.
void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
void DestroyCaret();
void SetCaretPos(int x, int y);
void GetCaretPos(POINT* pt);
void HideCaret(HWND hwnd);
void ShowCaret(HWND hwnd);
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// A cursor loaded from a module; the stock cursors stay (FALSE).
BOOL DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
void GetCursorPos(POINT* pt);
void SetCursorPos(int x, int y);

// High bit: down; low bit: toggled. GetKeyState follows the retrieved input,
// GetAsyncKeyState the keys as they are now.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);

} // namespace win16

namespace win16::ext {

struct CaretState {
    HWND owner = 0;
    HBITMAP bitmap = 0;
    int width = 0, height = 0;
    POINT pos{};
    int hideCount = 0; // shown when 0
};
CaretState Caret();
HCURSOR CurrentCursor();
// Stock cursors have fixed handles; this names one ("IDC_ARROW"), or "" for others.
const char* StockCursorName(HCURSOR cursor);

// Key state as input synthesis sets it: physical state now, and the state delivered with
// each input message.
void SetAsyncKey(int vk, bool down);
void SetQueueKeyState(const uint8_t* state256);
const uint8_t* AsyncKeyState(); // 256 bytes: 0x80 down, 0x01 toggled
void SetCursorPosition(POINT pt);

} // namespace win16::ext
