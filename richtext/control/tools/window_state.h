#pragma once
// The state block a tool window keeps in a local block whose handle is window word 0.
#include "win16/win16.h"

namespace kw::rtc::tools {

inline win16::HLOCAL StateHandle(win16::HWND hwnd) {
    return static_cast<win16::HLOCAL>(win16::GetWindowWord(hwnd, 0));
}

// The state of a live window, locked until release(). Anything that may send to another window
// releases it first: the parent may destroy the window, which frees the state.
template <class T> class LockedState {
public:
    explicit LockedState(win16::HWND hwnd) : h_(win16::IsWindow(hwnd) ? StateHandle(hwnd) : 0) {
        if (h_) s_ = static_cast<T*>(win16::LocalLock(h_));
    }
    ~LockedState() { release(); }
    LockedState(const LockedState&) = delete;
    LockedState& operator=(const LockedState&) = delete;
    void release() {
        if (s_) win16::LocalUnlock(h_);
        s_ = nullptr;
    }
    explicit operator bool() const { return s_ != nullptr; }
    T* operator->() const { return s_; }
    T* get() const { return s_; }

private:
    win16::HLOCAL h_ = 0;
    T* s_ = nullptr;
};

// A new zero-filled state block on window word 0, locked for the caller to fill and unlock;
// nullptr when it cannot be had.
template <class T> T* NewState(win16::HWND hwnd) {
    const win16::HLOCAL h = win16::LocalAlloc(win16::LMEM_MOVEABLE | win16::LMEM_ZEROINIT, sizeof(T));
    auto* s = h ? static_cast<T*>(win16::LocalLock(h)) : nullptr;
    if (!s) {
        if (h) win16::LocalFree(h);
        return nullptr;
    }
    win16::SetWindowWord(hwnd, 0, h);
    return s;
}

} // namespace kw::rtc::tools
