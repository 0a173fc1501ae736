#pragma once
// Hooks that answer the layer's modal and polling loops for a test. Every hook is cleared
// when the layer resets.
#include <functional>
#include <string>

#include "win16/win16.h"

namespace kw::test {

struct MessageBoxCall {
    win16::HWND owner = 0;
    std::string text;
    std::string caption;
    win16::UINT type = 0;
};
// The answer (IDOK, IDYES ...) for each MessageBox; without a hook a box answers its default.
void onMessageBox(std::function<int(const MessageBoxCall&)> fn);
// The command chosen from a popup menu, or 0 to dismiss it.
void onPopupMenu(std::function<win16::UINT(win16::HMENU menu, win16::HWND owner)> fn);
// Called by each empty PeekMessage with the number of empty polls of the loop polling.
void onPoll(std::function<void(int pollCount)> fn);
// Called when GetMessage or WaitMessage finds the queue empty.
void onIdle(std::function<void()> fn);

int beeps();
int messageBoxes();

} // namespace kw::test
