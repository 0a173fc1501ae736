#pragma once
// Input as a user makes it: the messages the system would queue, and the key state the
// calls report. Points are client coordinates of the window named. Unless made with
// autoPump false, every call pumps the queue until idle afterwards, except from inside a
// window procedure (a poll hook under the product's own loop), where that loop takes them.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "win16/win16.h"

namespace kw::test {

class Input {
public:
    explicit Input(bool autoPump = true) : autoPump_(autoPump) {}

    // Mouse.
    void moveTo(win16::HWND hwnd, int x, int y);
    void press(int button = win16::VK_LBUTTON);
    void release(int button = win16::VK_LBUTTON);
    void click(win16::HWND hwnd, int x, int y, int button = win16::VK_LBUTTON);
    void doubleClick(win16::HWND hwnd, int x, int y, int button = win16::VK_LBUTTON);
    // Moves to the first point, presses, moves through the rest and releases.
    void drag(win16::HWND hwnd, const std::vector<win16::POINT>& path, int button = win16::VK_LBUTTON);

    // Keyboard, to the focus window. A down of a held key repeats (previous-state bit set).
    void keyDown(int vk, int repeat = 1);
    void keyUp(int vk);
    void key(int vk, bool down) { down ? keyDown(vk) : keyUp(vk); }
    void tap(int vk) { keyDown(vk), keyUp(vk); }
    // Each character as its keys on the US layout (with Shift or Ctrl as needed); characters
    // no key gives arrive as WM_CHAR alone.
    void type(std::string_view text);
    // Holds the modifiers, taps the key, releases them in reverse order.
    void chord(std::initializer_list<int> modifiers, int vk);
    // Key state without messages (GetKeyState and GetAsyncKeyState both see it).
    void hold(int vk, bool down = true);

    // The window's own scroll bars, as the system's scroll loop sends it.
    void scrollArrow(win16::HWND hwnd, int bar, bool forward, int repeats = 1);
    void scrollPage(win16::HWND hwnd, int bar, bool forward, int repeats = 1);
    void dragThumb(win16::HWND hwnd, int bar, const std::vector<int>& positions);

private:
    void postMouse(win16::UINT msg);
    void postKey(int vk, bool down, int repeat);
    void settle();

    bool autoPump_;
    win16::POINT pos_{}; // screen
};

} // namespace kw::test
