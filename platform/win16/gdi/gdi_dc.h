#pragma once
// Device contexts: creating them, their state, mapping and clipping.
#include "win16/types.h"

namespace win16 {

HDC GetDC(HWND hwnd); // hwnd 0: the screen
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc); // hdc 0: the display
// "DISPLAY" makes a screen DC or IC; other drivers are the printer's.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData);
HDC CreateIC(const char* driver, const char* device, const char* output, const void* initData);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int Escape(HDC hdc, int escape, int count, const void* in, void* out);

int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved); // negative: relative to the newest

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj); // a region is copied as the clip: answers its complexity

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
DWORD SetBrushOrg(HDC hdc, int x, int y);
DWORD GetBrushOrg(HDC hdc);
DWORD GetDCOrg(HDC hdc); // screen position of device (0, 0)

// Mapping. Set... answer the old value packed in a DWORD (x low word), 0 on failure.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD GetWindowOrg(HDC hdc);
DWORD SetWindowExt(HDC hdc, int x, int y);
DWORD GetWindowExt(HDC hdc);
DWORD SetViewportOrg(HDC hdc, int x, int y);
DWORD GetViewportOrg(HDC hdc);
DWORD SetViewportExt(HDC hdc, int x, int y);
DWORD GetViewportExt(HDC hdc);
DWORD OffsetWindowOrg(HDC hdc, int x, int y);
DWORD OffsetViewportOrg(HDC hdc, int x, int y);
DWORD ScaleWindowExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom);
DWORD ScaleViewportExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

DWORD MoveTo(HDC hdc, int x, int y); // old position
DWORD GetCurrentPosition(HDC hdc);

// Clipping; results are region complexities (ERROR, NULLREGION, SIMPLEREGION, COMPLEXREGION).
int SelectClipRgn(HDC hdc, HRGN rgn); // 0 removes the clip region
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
int GetClipBox(HDC hdc, RECT* rect); // logical units
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

} // namespace win16
