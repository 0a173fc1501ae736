#pragma once
// Driving the queue from a test.
#include "win16/win16.h"

namespace kw::test {

// Retrieves, translates and dispatches until nothing is posted and no input, paint or due
// timer waits. Stops at WM_QUIT, which stays pending. Returns the messages dispatched.
int pumpUntilIdle();
// Sends the window its WM_PAINT now when it has anything to paint.
void paintNow(win16::HWND hwnd);
// Moves the virtual clock by `ms`, pumping at each timer as it falls due.
void advance(win16::DWORD ms);

} // namespace kw::test
