#pragma once
// Puts the previous cursor back on every way out of a long operation.
#include "win16/win16.h"

namespace kw::rtc {

class WaitCursor {
public:
    WaitCursor() : old_(win16::SetCursor(win16::LoadCursor(0, win16::IDC_WAIT))) {}
    ~WaitCursor() { win16::SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    win16::HCURSOR old_;
};

} // namespace kw::rtc
