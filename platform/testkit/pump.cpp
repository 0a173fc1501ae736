/*
 * Empties the queue one message at a time, and steps the clock from timer to timer so that each is
 * handled at its due time.
 */
#include "testkit/pump.h"

#include <gtest/gtest.h>

#include "win16/kernel/clock.h"

namespace kw::test {
using namespace win16;

namespace {
constexpr int kPumpLimit = 100000;
}

int pumpUntilIdle() {
    int n = 0;
    MSG msg;
    while (ext::QueueHasWork() && ext::QueueFailure().empty()) {
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            // PeekMessage has removed the quit, so it is posted again for the loop outside.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (++n >= kPumpLimit) {
            ADD_FAILURE() << "pumpUntilIdle: the queue never empties (last message 0x" << std::hex
                          << msg.message << " to window " << std::dec << msg.hwnd << ")";
            break;
        }
    }
    return n;
}

void paintNow(HWND hwnd) {
    UpdateWindow(hwnd);
}

void advance(DWORD ms) {
    DWORD target = GetTickCount() + ms;
    pumpUntilIdle();
    DWORD due;
    // The signed difference survives the tick count wrapping: target 0x10 less due 0xFFFFFFF0 is
    // 32, so that timer is due.
    while (ext::NextTimerDue(&due) && static_cast<int32_t>(target - due) >= 0) {
        ext::SetClock(due);
        pumpUntilIdle();
    }
    ext::SetClock(target);
    pumpUntilIdle();
}

} // namespace kw::test
