#pragma once
// The system classes behind the dialog manager, shared by the files of user/ only.
#include "win16/user/wnd_internal.h"

namespace win16::ext {

// "Edit", "Button", "Static", "ListBox", "ComboBox", "ComboLBox" and the dialog class, found after
// the local and global classes.
WndClass* FindSystemClass(const char* name);

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A combo's list tells its combo (wParam an LBN_ code); the number is private to the layer.
constexpr UINT kListToCombo = 0x03B0;

// A control tells its parent in the Win16 packing: wParam its id, lParam MAKELONG(hwnd, code).
void NotifyParent(HWND ctl, WORD code);
// WM_SETFONT, WM_GETFONT and WM_NCDESTROY for the font a control draws with; true (with the
// answer) for the first two.
bool ControlFont(HWND hwnd, UINT msg, WPARAM wParam, LRESULT* result);
// Paints a control simply, in its font: the background, a frame when asked, the text.
void PaintControl(HWND hwnd, const char* text, UINT drawTextFormat, int backgroundStock, bool frame);
// The brush the control's owner gives for its background (WM_CTLCOLOR), the stock brush when
// the owner answers none; the DC gets the window colours first.
HBRUSH ControlColour(HWND ctl, HWND to, HDC dc, WORD type, int fallbackStock);
// The text part of it, into a DC the caller has.
void PaintControlText(HDC dc, HWND hwnd, RECT rc, const char* text, UINT drawTextFormat);

} // namespace win16::ext
