#pragma once
// The window manager's records, shared by the files of user/ only.
#include <memory>
#include <string>
#include <vector>

#include "win16/user/window.h"

namespace win16::ext {

struct WndClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbWndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    std::vector<uint8_t> extra;
    int windows = 0; // live windows of the class
};

struct Prop {
    std::string name; // empty for an integer atom
    ATOM atom = 0;
    HANDLE value = 0;
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    int pos = 0;
};

struct Window {
    HWND hwnd = 0;
    WndClass* cls = nullptr;
    Window* parent = nullptr;
    HWND owner = 0;
    std::vector<Window*> children; // topmost first
    WORD id = 0;
    HINSTANCE instance = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};   // window rectangle, parent client coordinates (screen for top-level)
    RECT client{}; // client rectangle, same coordinates
    std::string text;
    std::vector<uint8_t> extra;
    std::vector<Prop> props;
    WNDPROC proc = nullptr;
    std::vector<RECT> update; // client coordinates, disjoint
    bool erasePending = false;
    bool painting = false;
    ScrollBarState scroll[2];
    void* gdiData = nullptr;
    int nesting = 0;         // procedures of this window on the stack
    bool destroying = false; // DestroyWindow of this window has begun
    bool dead = false;       // handle gone; the record waits for the outermost call
};

// Classes: the instance's local ones first, then the global ones.
WndClass* FindClass(const char* name, HINSTANCE instance);
void ResetClasses();
void CollectClassLeaks(std::vector<std::string>& leaks);

// Live windows only; nullptr (no report) for anything else.
Window* FindWnd(HWND hwnd);
// A live window, else nullptr with a misuse report naming the call.
Window* CheckWnd(HWND hwnd, const char* call);
// Calls the window's procedure, keeping the record alive across it.
LRESULT CallProc(Window* w, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);

std::vector<Window*>& TopLevelWindows(); // topmost first
bool IsVisibleChain(const Window* w);
Window* TopOf(Window* w);            // the top-level window of w
POINT ClientOrigin(const Window* w); // screen position of client (0, 0)
// The client rectangle for a window rectangle and style.
RECT ClientFromWindowRect(const RECT& rc, DWORD style);
// After the style's frame or scroll bars changed: new client rectangle, WM_SIZE when it changed.
void RecalcClient(Window* w);
// A press on the window's own scroll bar (screen point): one line or page, then SB_ENDSCROLL.
void ScrollBarPress(Window* w, int bar, POINT pt);

// Areas that hang state on windows, told when one goes.
void PaintWindowGone(Window* w);
void FocusWindowGone(Window* w);
void ActivateNextAfter(Window* w);
void QueueWindowGone(HWND hwnd);
// The procedures above `depth` returned: their poll loops are over.
void PollLoopsEndedAbove(int depth);
void ClipboardWindowGone(Window* w);
void ClipboardRenderAll(Window* w);

// Paint helpers.
void AddUpdate(Window* w, const RECT& r, bool erase);
void SubtractUpdate(Window* w, const RECT& r);
Window* NextWindowToPaint(HWND filter);

} // namespace win16::ext
