/*
 * Passes a test's functions to the layer's hooks and reads back its counters. Message box and menu
 * functions are wrapped to fit the layer's argument lists, while poll and idle functions go
 * through as they are.
 */
#include "testkit/hooks.h"

namespace kw::test {
using namespace win16;

void onMessageBox(std::function<int(const MessageBoxCall&)> fn) {
    // Wrapping an empty function would give a hook that throws when called.
    if (!fn) return ext::SetMessageBoxHook(nullptr);
    ext::SetMessageBoxHook(
        [fn = std::move(fn)](HWND owner, const char* text, const char* caption, UINT type) {
            return fn(MessageBoxCall{owner, text, caption, type});
        });
}

void onPopupMenu(std::function<UINT(HMENU, HWND)> fn) {
    if (!fn) return ext::SetPopupMenuHook(nullptr);
    ext::SetPopupMenuHook([fn = std::move(fn)](HMENU menu, int, int, HWND owner) { return fn(menu, owner); });
}

void onPoll(std::function<void(int)> fn) {
    ext::SetPollHook(std::move(fn));
}
void onIdle(std::function<void()> fn) {
    ext::SetIdleHook(std::move(fn));
}

int beeps() {
    return ext::BeepCount();
}
int messageBoxes() {
    return ext::MessageBoxCount();
}

} // namespace kw::test
