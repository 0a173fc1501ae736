#pragma once
// The task's message queue: sending, posting, retrieving, timers.
#include <functional>
#include <string>

#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
};

using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void WaitMessage();
BOOL InSendMessage();
DWORD GetMessagePos();
LONG GetMessageTime();
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

} // namespace win16

namespace win16::ext {

// Raw input as the system receives it. Mouse events carry a screen point and are aimed at
// the window under it (or the capture window) when retrieved; key events go to the focus.
struct RawInput {
    UINT message = 0;    // WM_MOUSEMOVE, WM_LBUTTONDOWN ..., WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN ...
    WPARAM wParam = 0;   // mouse: MK_* state; keys: the virtual key or character
    LPARAM lParam = 0;   // keys: repeat count, scan code and flags
    POINT pt{};          // screen
    bool paired = false; // a key-down whose WM_CHAR is queued after it
};
void PostInput(const RawInput& in);
bool InputPending();
bool PostedPending();
// Anything that GetMessage would return now, timers not due excluded.
bool QueueHasWork();
// The earliest due time still ahead of the clock; false when no timer is pending.
bool NextTimerDue(DWORD* due);

// Window procedures on the stack now; 0 when the test itself is running.
int MessageDepth();

// Called by GetMessage and WaitMessage on an empty queue, before the clock jumps to the
// next timer. The hook may post, press keys or end the loop.
void SetIdleHook(std::function<void()> hook);
// Called by PeekMessage each time it finds nothing, with the number of empty polls of the loop
// polling (1, 2, ...), so a hook can act step by step on the product's polling loop. A loop is
// the polling of one window procedure on the stack (or of the test itself); its count starts
// again when that procedure returns or the hook is set.
void SetPollHook(std::function<void(int count)> hook);
constexpr int kPollWatchdog = 100000;
// Set when a loop would block or polls without end; the loop is then given WM_QUIT.
const std::string& QueueFailure();

} // namespace win16::ext
