/*
 * Declares the calls and structures through which programs create windows and work with them by
 * handle. A registered class supplies the procedure and the extra bytes for windows made from it;
 * creation then passes a CREATESTRUCT to that procedure, and later calls name the window by its
 * HWND. For painting, invalid areas build up until BeginPaint describes them in a PAINTSTRUCT,
 * which EndPaint takes back. CloseDesktop stands apart in the ext namespace, as a step for ending
 * a test and not a call for programs.
 */
#pragma once
// Window classes, windows, their words and properties, geometry and painting.
#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

// All fields start at zero or null, so a caller fills in only those it needs.
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // Size of the zeroed byte block each window gets, addressed by byte offset through the window
    // word and long calls. With 4 bytes, a word fits at offsets 0 to 2 and a long only at 0.
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// Passed by pointer in lParam with WM_NCCREATE and WM_CREATE. Height precedes width and y precedes
// x, the reverse of the CreateWindow arguments, so assign the fields by name.
struct CREATESTRUCT {
    // The last argument of the creation call, handed through unchanged.
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = 0;
    // For a WS_CHILD window this carries the control id instead of a menu.
    HMENU hMenu = 0;
    // The handle exactly as the caller gave it. For a window without WS_CHILD it may be a child,
    // although the stored owner is that child's top-level window.
    HWND hwndParent = 0;
    int16_t cy = 0;
    int16_t cx = 0;
    int16_t y = 0;
    int16_t x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

#pragma pack(push, 1)
// Packed to one byte so that no padding enters the layout: the reserved bytes take 16 of the 32
// and the other fields share the rest.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};
#pragma pack(pop)
// Stops the build if a handle, BOOL or RECT changes width.
static_assert(sizeof(PAINTSTRUCT) == 32);

// Passed by pointer in lParam with WM_GETMINMAXINFO. On creation the maximum sizes start as the
// full screen and the minimum as the system tracking size; the position is not preset.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Classes.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, const char* className, WNDCLASS* wc);
int GetClassName(HWND hwnd, char* buffer, int cchMax);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG GetClassLong(HWND hwnd, int index);
LONG SetClassLong(HWND hwnd, int index, LONG value);

// Creation and destruction.
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Takes children and owned windows along. FALSE means the handle is unknown or the window is
// already being destroyed.
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Relations and lookup.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND FindWindow(const char* className, const char* windowName);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);

// Words, text and properties.
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
// GWL_WNDPROC travels pointer-wide.
LRESULT GetWindowLong(HWND hwnd, int index);
LRESULT SetWindowLong(HWND hwnd, int index, LRESULT value);
void SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int cchMax);
int GetWindowTextLength(HWND hwnd);
BOOL SetProp(HWND hwnd, const char* name, HANDLE data);
HANDLE GetProp(HWND hwnd, const char* name);
HANDLE RemoveProp(HWND hwnd, const char* name);

// Visibility, state and geometry.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
using HDWP = HANDLE;
HDWP BeginDeferWindowPos(int count);
// Returns the handle to use for the next call and finally for EndDeferWindowPos.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
BOOL BringWindowToTop(HWND hwnd);
// The window rectangle for a client rectangle of that style.
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Scroll bars in the style are not counted. With a border of 1 and a caption height of 20, a
// WS_CAPTION client of (0,0)-(100,100) gives (-1,-20)-(101,101); a menu lowers the top by another
// 18.
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Moves the client contents (and, without `scroll`, the children); what comes free is invalid.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
void DrawFocusRect(HDC hdc, const RECT* rect);

// Painting.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Must be paired with EndPaint on the same structure.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Rectangles.
void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT pt);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
BOOL EqualRect(const RECT* a, const RECT* b);
void CopyRect(RECT* dst, const RECT* src);

} // namespace win16

namespace win16::ext {

// The end of a test: every window destroyed (owners render their delayed clipboard formats)
// and the clipboard emptied, so what they held is freed before leaks are counted.
void CloseDesktop();

} // namespace win16::ext
