/*
 * Turns mouse and keyboard actions into RawInput records, setting the key state before posting so
 * that flags and state agree. Public mouse and key actions end in settle(), which pumps when
 * allowed. The last mouse position is kept in screen coordinates and goes with later button and
 * key records too. The scroll methods bypass the queue and send their messages straight to the
 * window, and hold() changes key state alone.
 */
#include "testkit/input.h"

#include "testkit/pump.h"
#include "win16/user/keys.h"

namespace kw::test {
using namespace win16;

namespace {

// The high bit of a key's byte means down; the low bit is the toggle, read for Caps Lock in
// postKey.
bool Down(int vk) {
    return (ext::AsyncKeyState()[vk & 0xFF] & 0x80) != 0;
}

WPARAM MouseKeys() {
    WPARAM mk = 0;
    if (Down(VK_LBUTTON)) mk |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) mk |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) mk |= MK_MBUTTON;
    if (Down(VK_SHIFT)) mk |= MK_SHIFT;
    if (Down(VK_CONTROL)) mk |= MK_CONTROL;
    return mk;
}

UINT ButtonMessage(int button, bool down) {
    UINT base = button == VK_RBUTTON   ? WM_RBUTTONDOWN
                : button == VK_MBUTTON ? WM_MBUTTONDOWN
                                       : WM_LBUTTONDOWN;
    // Each up message follows its down message by one: WM_LBUTTONDOWN is 0x0201 and WM_LBUTTONUP
    // 0x0202.
    return down ? base : static_cast<UINT>(base + 1);
}

void SendScroll(HWND hwnd, int bar, WPARAM code, int pos) {
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(static_cast<WORD>(pos), 0));
}

} // namespace

void Input::settle() {
    if (autoPump_ && ext::MessageDepth() == 0) pumpUntilIdle();
}

// The flags are read at posting time, so press() sets the key first and its message carries the
// button's flag, while release() clears it first and its message does not.
void Input::postMouse(UINT msg) {
    ext::RawInput in;
    in.message = msg;
    in.wParam = MouseKeys();
    in.pt = pos_;
    ext::PostInput(in);
}

// The point is converted here once, so a later press() lands on the same screen point even if the
// window has moved.
void Input::moveTo(HWND hwnd, int x, int y) {
    POINT p{clamp16(x), clamp16(y)};
    ClientToScreen(hwnd, &p);
    pos_ = p;
    ext::SetCursorPosition(p);
    postMouse(WM_MOUSEMOVE);
    settle();
}

void Input::press(int button) {
    ext::SetAsyncKey(button, true);
    postMouse(ButtonMessage(button, true));
    settle();
}

void Input::release(int button) {
    ext::SetAsyncKey(button, false);
    postMouse(ButtonMessage(button, false));
    settle();
}

void Input::click(HWND hwnd, int x, int y, int button) {
    moveTo(hwnd, x, y);
    press(button);
    release(button);
}

// Posts two ordinary presses and no double-click message of its own. The second has no move before
// it.
void Input::doubleClick(HWND hwnd, int x, int y, int button) {
    click(hwnd, x, y, button);
    press(button);
    release(button);
}

void Input::drag(HWND hwnd, const std::vector<POINT>& path, int button) {
    if (path.empty()) return;
    moveTo(hwnd, path.front().x, path.front().y);
    press(button);
    for (size_t i = 1; i < path.size(); ++i) moveTo(hwnd, path[i].x, path[i].y);
    release(button);
}

void Input::postKey(int vk, bool down, int repeat) {
    // Read before the state changes, as it supplies the previous-state bit and lets the release of
    // Alt count as Alt.
    bool wasDown = Down(vk);
    ext::SetAsyncKey(vk, down);
    // Letting go of Alt is still a system key.
    bool alt = Down(VK_MENU) || (vk == VK_MENU && wasDown), ctrl = Down(VK_CONTROL);
    // Alt makes system keys, unless Ctrl is down too; F10 is always one.
    bool sys = (alt && !ctrl) || vk == VK_F10;
    ext::RawInput in;
    in.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    in.wParam = static_cast<WPARAM>(vk);
    // The low word is the repeat count and the next byte the scan code. For scan code 0x1E with no
    // other flags, a first press gives 0x001E0001 and its release 0xC01E0001.
    DWORD lp = static_cast<DWORD>(repeat & 0xFFFF) | (static_cast<DWORD>(ext::ScanCode(vk)) << 16);
    if (ext::IsExtendedKey(vk)) lp |= 1u << 24;
    if (alt) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    in.lParam = static_cast<int32_t>(lp);
    in.pt = pos_;
    char ch = 0;
    if (down) {
        bool caps = (ext::AsyncKeyState()[VK_CAPITAL] & 1) != 0;
        ch = ext::CharFromKey(vk, Down(VK_SHIFT), ctrl, caps);
        // Ctrl with Alt posts the key but no character.
        if (alt && ctrl) ch = 0;
    }
    // Marks a key whose character record is posted right behind it.
    in.paired = ch != 0;
    ext::PostInput(in);
    if (ch) {
        ext::RawInput c = in;
        c.message = sys ? WM_SYSCHAR : WM_CHAR;
        c.wParam = static_cast<unsigned char>(ch);
        c.paired = false;
        ext::PostInput(c);
    }
}

void Input::keyDown(int vk, int repeat) {
    postKey(vk, true, repeat);
    settle();
}

void Input::keyUp(int vk) {
    postKey(vk, false, 1);
    settle();
}

void Input::type(std::string_view text) {
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would otherwise widen to a negative number.
        auto ch = static_cast<unsigned char>(c);
        ext::KeyStroke k = ext::KeyFromChar(ch);
        if (!k.vk) {
            ext::RawInput in;
            in.message = WM_CHAR;
            in.wParam = ch;
            in.lParam = 1;
            in.pt = pos_;
            ext::PostInput(in);
            continue;
        }
        // Only modifiers not already held are added and released, so a Shift the caller holds
        // stays down. With none held, "A" goes as Shift down, A down, A up, Shift up.
        bool addShift = k.shift && !Down(VK_SHIFT), addCtrl = k.ctrl && !Down(VK_CONTROL);
        if (addCtrl) postKey(VK_CONTROL, true, 1);
        if (addShift) postKey(VK_SHIFT, true, 1);
        postKey(k.vk, true, 1);
        postKey(k.vk, false, 1);
        if (addShift) postKey(VK_SHIFT, false, 1);
        if (addCtrl) postKey(VK_CONTROL, false, 1);
    }
    settle();
}

void Input::chord(std::initializer_list<int> modifiers, int vk) {
    for (int m : modifiers) postKey(m, true, 1);
    postKey(vk, true, 1);
    postKey(vk, false, 1);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) postKey(*it, false, 1);
    settle();
}

// With no message to carry the change, the whole table is copied to the queue's key state. A key
// held here counts as already down in the next postKey.
void Input::hold(int vk, bool down) {
    ext::SetAsyncKey(vk, down);
    const uint8_t* keys = ext::AsyncKeyState();
    ext::SetQueueKeyState(keys);
}

void Input::scrollArrow(HWND hwnd, int bar, bool forward, int repeats) {
    // Holding an arrow repeats the line command; letting go ends the scroll.
    for (int i = 0; i < repeats; ++i) SendScroll(hwnd, bar, forward ? SB_LINEDOWN : SB_LINEUP, 0);
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    settle();
}

void Input::scrollPage(HWND hwnd, int bar, bool forward, int repeats) {
    for (int i = 0; i < repeats; ++i) SendScroll(hwnd, bar, forward ? SB_PAGEDOWN : SB_PAGEUP, 0);
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    settle();
}

// Positions 10 and 25 send track 10, track 25, position 25 and then the end of the scroll. Only
// the low 16 bits of a position are sent.
void Input::dragThumb(HWND hwnd, int bar, const std::vector<int>& positions) {
    if (positions.empty()) return;
    for (int p : positions) SendScroll(hwnd, bar, SB_THUMBTRACK, p);
    SendScroll(hwnd, bar, SB_THUMBPOSITION, positions.back());
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    settle();
}

} // namespace kw::test
