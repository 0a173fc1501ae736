/*
 * Runs a row of button parts inside a single window, with mouse, keyboard and focus handling of
 * its own. The state is one local memory block, its handle kept in window word 0, with the part
 * records behind the header. Handlers lock it through Locked, let go before notifying the parent
 * or moving the focus to another window, and lock again afterwards, because the bar may be gone by
 * then. Press applies the style's rules and records the current and previous part; the parent then
 * hears through WM_COMMAND and can ask which part was clicked.
 */
#include "richtext/control/tools/tool_button.h"

#include <cstring>
#include <utility>
#include <vector>

#include "richtext/control/tools/tool_button_internal.h"
#include "richtext/control/tools/window_state.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Limits how much of a setup record's text is read, so that a full field without a terminator is
// not overrun.
constexpr size_t kSetupTextMax = kToolButtonTextSize - 1;
// The styles under which a press changes how parts look. With none of them set, dragging off a
// part and back redraws nothing.
constexpr uint16_t kBehaviours = kButtonRadio | kButtonToggle | kButtonRadioRelease | kButtonPush;

using tools::StateHandle;

// Locks the bar's state for the length of a scope. part() does not check its index, so test
// valid() first; valid() also answers false when there is no state, so it can be called straight
// after locking.
class Locked : public tools::LockedState<ToolButtonState> {
public:
    using LockedState::LockedState;
    ToolButtonPart& part(int i) const { return ToolButtonParts(get())[i]; }
    bool valid(int i) const { return get() && i >= 0 && i < get()->count; }
};

// A local copy of the first `length` bytes of text, terminated; false when it cannot be made.
bool CopyText(const char* text, size_t length, HLOCAL* copy) {
    *copy = 0;
    // No text is a success with handle 0, which the rest of the code takes as a part without a
    // label.
    if (!text || length == 0) return true;
    const HLOCAL h = LocalAlloc(LMEM_MOVEABLE, static_cast<DWORD>(length + 1));
    auto* bytes = h ? static_cast<char*>(LocalLock(h)) : nullptr;
    if (!bytes) {
        if (h) LocalFree(h);
        return false;
    }
    std::memcpy(bytes, text, length);
    bytes[length] = '\0';
    LocalUnlock(h);
    *copy = h;
    return true;
}

// Frees the texts of the counted parts, the font and the block itself. The part bitmaps are not
// deleted here.
void FreeState(HLOCAL h) {
    if (!h) return;
    if (auto* s = static_cast<ToolButtonState*>(LocalLock(h))) {
        ToolButtonPart* parts = ToolButtonParts(s);
        for (int i = 0; i < s->count; ++i)
            if (parts[i].text) LocalFree(parts[i].text);
        if (s->font) DeleteObject(s->font);
        LocalUnlock(h);
    }
    LocalFree(h);
}

HFONT PartFont() {
    return vm_font_create(11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

// A new state with the parts of `setup` (none when it is null), laid out in the client; 0 when
// it cannot be made, with nothing left behind.
HLOCAL BuildState(HWND hwnd, const ToolButtonSetup* setup) {
    const int n = setup ? setup->count : 0;
    // Zero-filled, so the part count starts at 0 and FreeState can be called on a half-built
    // block.
    const HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT,
                                static_cast<DWORD>(sizeof(ToolButtonState) + n * sizeof(ToolButtonPart)));
    auto* s = h ? static_cast<ToolButtonState*>(LocalLock(h)) : nullptr;
    if (!s) {
        if (h) LocalFree(h);
        return 0;
    }
    // -1 stands for no part in all of these fields.
    s->focus = s->savedFocus = s->older = s->previous = s->current = -1;
    if (setup) {
        s->style = setup->style;
        s->partWidth = setup->partWidth;
        s->partHeight = setup->partHeight;
        const ToolButtonPartSetup* from = ToolButtonSetupParts(setup);
        ToolButtonPart* parts = ToolButtonParts(s);
        for (int i = 0; i < n; ++i) {
            HLOCAL text = 0;
            if (!CopyText(from[i].text, strnlen(from[i].text, kSetupTextMax), &text)) {
                LocalUnlock(h);
                FreeState(h);
                return 0;
            }
            // Counted as it goes, so that a failure frees exactly the texts made.
            s->count = static_cast<uint16_t>(i + 1);
            // Only the down and enabled flags are taken from the setup; other bits are dropped.
            parts[i].flags = from[i].flags & (kButtonPartDown | kButtonPartEnabled);
            parts[i].enabledBitmap = from[i].enabledBitmap;
            parts[i].disabledBitmap = from[i].disabledBitmap;
            parts[i].text = text;
            parts[i].bitmapPlacement = from[i].bitmapPlacement;
            parts[i].textPlacement = from[i].textPlacement;
            // If several parts start down, the last one becomes current.
            if (parts[i].flags & kButtonPartDown) s->current = static_cast<int16_t>(i);
        }
    }
    s->font = PartFont();
    RECT client{};
    GetClientRect(hwnd, &client);
    LayOutToolButtons(s, client.right, client.bottom);
    LocalUnlock(h);
    return h;
}

bool IsDown(const ToolButtonPart& p) {
    return (p.flags & kButtonPartDown) != 0;
}
bool IsEnabled(const ToolButtonPart& p) {
    return (p.flags & kButtonPartEnabled) != 0;
}

void Redraw(HWND hwnd, const ToolButtonPart& p) {
    InvalidateRect(hwnd, &p.rect, FALSE);
    UpdateWindow(hwnd);
}

// Repaints at once, but only on a real change, so calling it for a part already in that state
// costs nothing.
void ShowDown(HWND hwnd, const Locked& s, int i, bool down) {
    ToolButtonPart& p = s.part(i);
    if (IsDown(p) == down) return;
    p.flags = static_cast<uint16_t>(down ? p.flags | kButtonPartDown : p.flags & ~kButtonPartDown);
    Redraw(hwnd, p);
}

// An index that is not valid takes the focus mark away and stores -1. Both the old and the new
// mark areas are repainted later, through WM_PAINT.
void MoveFocus(HWND hwnd, const Locked& s, int to) {
    if (s.valid(s->focus)) {
        const RECT old = tools::MarksArea(s.part(s->focus));
        InvalidateRect(hwnd, &old, TRUE);
    }
    s->focus = static_cast<int16_t>(s.valid(to) ? to : -1);
    if (s.valid(s->focus)) {
        const RECT now = tools::MarksArea(s.part(s->focus));
        InvalidateRect(hwnd, &now, TRUE);
    }
}

// The next enabled part after `from` (before it when backward); -1 when there is none.
int NextEnabled(const Locked& s, int from, bool backward) {
    const int n = s->count;
    // The search leaves out `from` itself and does not wrap round at either end.
    for (int i = from + (backward ? -1 : 1); i >= 0 && i < n; i += backward ? -1 : 1)
        if (IsEnabled(s.part(i))) return i;
    return -1;
}
int FirstEnabled(const Locked& s) {
    // Starting at -1 makes part 0 the first one looked at; LastEnabled starts at the count for the
    // same reason.
    return NextEnabled(s, -1, false);
}
int LastEnabled(const Locked& s) {
    return NextEnabled(s, s->count, true);
}

// Presses part i as a click does; false when it is refused and nothing changed.
bool Press(HWND hwnd, const Locked& s, int i) {
    if (!s.valid(i) || !IsEnabled(s.part(i))) return false;
    // The current part of a radio bar cannot be pressed again, so a click never leaves the bar
    // with that part raised.
    if ((s->style & kButtonRadio) && i == s->current) return false;
    const int before = s->current;
    // The history moves back one step: with current 2 and previous 0, pressing 3 leaves older 0,
    // previous 2 and current 3.
    s->older = s->previous;
    s->previous = s->current;
    s->current = static_cast<int16_t>(i);
    // Saved before the loop below raises that part, so that ShowPressUndone can put it back as it
    // was.
    if ((s->style & kButtonRadioRelease) && s.valid(before)) s->savedFlags = s.part(before).flags;
    if (s->style & (kButtonRadio | kButtonRadioRelease)) {
        // Disabled parts are passed over, so one that is down stays down.
        for (int j = 0; j < s->count; ++j)
            if (j != i && IsEnabled(s.part(j))) ShowDown(hwnd, s, j, false);
        // Turned over rather than set down: in a radio-release bar, pressing the part that is
        // already down raises it and leaves no part chosen among the enabled ones.
        ShowDown(hwnd, s, i, !IsDown(s.part(i)));
    } else if (s->style & (kButtonPush | kButtonToggle)) {
        ShowDown(hwnd, s, i, !IsDown(s.part(i)));
    }
    return true;
}

// Leaving the pressed part shows the bar as it was before the press; coming back shows the
// press again. They alternate, so each turns the current part over.
void ShowPressUndone(HWND hwnd, const Locked& s) {
    const int cur = s->current, prev = s->previous;
    if (!(s->style & kBehaviours) || !s.valid(cur)) return;
    // In a radio bar where the press went from part 0 to part 2, leaving raises 2 and puts 0 down
    // again; coming back raises 0 and puts 2 down.
    ShowDown(hwnd, s, cur, !IsDown(s.part(cur)));
    if (!s.valid(prev) || prev == cur) return;
    if (s->style & kButtonRadio)
        ShowDown(hwnd, s, prev, true);
    else if (s->style & kButtonRadioRelease)
        ShowDown(hwnd, s, prev, (s->savedFlags & kButtonPartDown) != 0);
}

void ShowPressRedone(HWND hwnd, const Locked& s) {
    const int cur = s->current, prev = s->previous;
    if (!(s->style & kBehaviours) || !s.valid(cur)) return;
    if ((s->style & (kButtonRadio | kButtonRadioRelease)) && s.valid(prev) && prev != cur)
        ShowDown(hwnd, s, prev, false);
    ShowDown(hwnd, s, cur, !IsDown(s.part(cur)));
}

// WM_COMMAND to the parent; false when the bar did not survive it.
bool Notify(HWND hwnd) {
    // wParam carries the control's id; lParam carries the window handle in its low word and
    // notification code 1 in its high word. SendMessage returns only when the parent has finished,
    // and the parent may have destroyed the bar by then.
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID)),
                MAKELPARAM(hwnd, 1));
    return IsWindow(hwnd) != 0;
}

// Ends a press made from the keyboard: a push part comes up, then the parent hears of it.
void ReleaseAndNotify(HWND hwnd) {
    {
        Locked s(hwnd);
        if (!s) return;
        if ((s->style & kButtonPush) && s.valid(s->current)) ShowDown(hwnd, s, s->current, false);
    }
    if (!Notify(hwnd)) return;
    Locked s(hwnd);
    // The current part is forgotten only after the parent has been told, so that BTM_GETCLICKED
    // still answers it during the notification.
    if (s && (s->style & kButtonPush)) s->current = -1;
}

// The signed casts keep points left of or above the window negative while the mouse is captured.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

int PartAt(const Locked& s, POINT pt) {
    for (int i = 0; i < s->count; ++i)
        if (PtInRect(&s.part(i).rect, pt)) return i;
    return -1;
}

void OnButtonDown(HWND hwnd, POINT pt) {
    Locked s(hwnd);
    if (!s) return;
    const int i = PartAt(s, pt);
    if (i < 0 || !IsEnabled(s.part(i))) return;
    // Set before SetFocus, because OnSetFocus takes the part to focus from here.
    s->savedFocus = static_cast<int16_t>(i);
    s->pressedOutside = 0;
    s->pressTaken = 0;
    const bool focused = GetFocus() == hwnd;
    // SetFocus runs the handlers of this window and of the one losing the focus, so the state is
    // let go first and checked afresh.
    s.release();
    if (!focused) SetFocus(hwnd);
    Locked again(hwnd);
    if (!again.valid(i)) return;
    SetCapture(hwnd);
    MoveFocus(hwnd, again, i);
    // Remembers whether the press was accepted; a refused one must not be undone or redone when
    // the mouse moves.
    again->pressTaken = Press(hwnd, again, i) ? 1 : 0;
}

// Follows a captured press. Only crossing the current part's edge has an effect, and
// pressedOutside makes leaving and returning alternate, as the undo and redo steps require.
void OnMouseMove(HWND hwnd, WPARAM keys, POINT pt) {
    if (!(keys & MK_LBUTTON) || GetCapture() != hwnd) return;
    Locked s(hwnd);
    if (!s || !s.valid(s->current)) return;
    const bool inside = PtInRect(&s.part(s->current).rect, pt) != 0;
    if (!inside && !s->pressedOutside) {
        if (s->pressTaken) ShowPressUndone(hwnd, s);
        s->pressedOutside = 1;
    } else if (inside && s->pressedOutside) {
        if (s->pressTaken) ShowPressRedone(hwnd, s);
        s->pressedOutside = 0;
    }
}

void OnButtonUp(HWND hwnd, POINT pt) {
    // Only a press that began on one of our parts ends here.
    if (GetCapture() != hwnd) return;
    int hits = 0;
    {
        Locked s(hwnd);
        if (!s) {
            ReleaseCapture();
            return;
        }
        const bool push = (s->style & kButtonPush) != 0;
        // A push part comes up before the parent is told. If the mouse is outside, it was raised
        // already on the way out.
        if (push && s->pressTaken && !s->pressedOutside && s.valid(s->current))
            ShowDown(hwnd, s, s->current, false);
        ReleaseCapture();
        // Releasing outside abandons the press: current goes back to the part before it, and the
        // parent hears nothing.
        if (s->pressedOutside) {
            if (s->pressTaken) std::swap(s->current, s->previous);
            s->pressedOutside = 0;
            s->pressTaken = 0;
            return;
        }
        s->pressTaken = 0;
        // Counted while locked and sent afterwards without the lock, once for each part whose
        // rectangle holds the point.
        for (int i = 0; i < s->count; ++i)
            if (PtInRect(&s.part(i).rect, pt)) ++hits;
    }
    for (int k = 0; k < hits; ++k)
        if (!Notify(hwnd)) return;
    Locked s(hwnd);
    if (s && (s->style & kButtonPush)) s->current = -1;
}

bool Held(int vk) {
    return GetKeyState(vk) < 0;
}

// Picks the part to focus from the key that is held as the focus arrives: Tab enters at the first
// enabled part and Shift+Tab at the last, with the arrow keys handled alike. With none of these
// held, the remembered part is used.
void OnSetFocus(HWND hwnd) {
    Locked s(hwnd);
    if (!s) return;
    int chosen = s->savedFocus;
    if (Held(VK_LEFT) || Held(VK_DOWN))
        chosen = FirstEnabled(s);
    else if (Held(VK_RIGHT) || Held(VK_UP))
        chosen = LastEnabled(s);
    else if (Held(VK_TAB))
        chosen = Held(VK_SHIFT) ? LastEnabled(s) : FirstEnabled(s);
    // A disabled part does not take the focus; the first enabled one stands in, or none if all are
    // disabled.
    if (s.valid(chosen) && !IsEnabled(s.part(chosen))) chosen = FirstEnabled(s);
    if (s->savedFocus == -1) s->savedFocus = static_cast<int16_t>(chosen);
    MoveFocus(hwnd, s, chosen);
}

void OnKillFocus(HWND hwnd) {
    Locked s(hwnd);
    if (!s) return;
    // Saved before MoveFocus clears it, so that the focus can return to the same part.
    s->savedFocus = s->focus;
    MoveFocus(hwnd, s, -1);
}

// The bar asks for all keys through WM_GETDLGCODE, so it must do the dialog's Tab handling itself:
// first from part to part, then on to the next control.
void OnTab(HWND hwnd) {
    const bool backward = Held(VK_SHIFT);
    Locked s(hwnd);
    if (!s) return;
    // Without a focused part the search starts just beyond the end it comes from, so the first or
    // last part is included.
    const int next = NextEnabled(s, s.valid(s->focus) ? s->focus : (backward ? s->count : -1), backward);
    if (next >= 0) return MoveFocus(hwnd, s, next);
    s.release();
    const HWND to = GetNextDlgTabItem(GetParent(hwnd), hwnd, backward);
    if (to && to != hwnd) {
        SetFocus(to);
        return;
    }
    // The only tab stop: round again inside the bar.
    Locked again(hwnd);
    if (again) MoveFocus(hwnd, again, backward ? LastEnabled(again) : FirstEnabled(again));
}

void OnSpaceDown(HWND hwnd) {
    {
        Locked s(hwnd);
        if (!s || !s.valid(s->focus) || !IsEnabled(s.part(s->focus))) return;
        Press(hwnd, s, s->focus);
        // A push part stays down until the key comes up, and OnSpaceUp notifies then; the other
        // styles notify right away.
        if (s->style & kButtonPush) return;
    }
    Notify(hwnd);
}

void OnSpaceUp(HWND hwnd) {
    {
        Locked s(hwnd);
        if (!s || !(s->style & kButtonPush) || !s.valid(s->current)) return;
    }
    ReleaseAndNotify(hwnd);
}

// The first part whose '&' mnemonic is this letter, or -1.
int MnemonicPart(const Locked& s, char letter) {
    const char wanted = AnsiUpper(letter);
    for (int i = 0; i < s->count; ++i) {
        const HLOCAL h = s.part(i).text;
        const auto* text = h ? static_cast<const char*>(LocalLock(h)) : nullptr;
        if (!text) continue;
        bool found = false;
        for (const char* c = text; *c && !found; ++c) {
            // In "R&&D &Go" the doubled '&' is passed over as a literal one, and 'G' is the
            // mnemonic.
            if (*c != '&') continue;
            ++c;
            found = *c != '&' && AnsiUpper(*c) == wanted;
            // A lone '&' at the end leaves c on the terminator; without this break the loop would
            // step past it.
            if (!*c) break;
        }
        LocalUnlock(h);
        if (found) return i;
    }
    return -1;
}

void OnMnemonic(HWND hwnd, WPARAM vk) {
    if (vk < 'A' || vk > 'Z') return;
    {
        Locked s(hwnd);
        if (!s) return;
        const int i = MnemonicPart(s, static_cast<char>(vk));
        // Only the first part with the letter is considered; if it is disabled, the key does
        // nothing, even when a later part has the same letter.
        if (i < 0 || !IsEnabled(s.part(i))) return;
        MoveFocus(hwnd, s, i);
        Press(hwnd, s, i);
    }
    ReleaseAndNotify(hwnd);
}

LRESULT OnSetText(HWND hwnd, WPARAM index, const char* text) {
    Locked s(hwnd);
    if (!s || (index != kEveryPart && !s.valid(index))) return 0;
    const int first = index == kEveryPart ? 0 : index, last = index == kEveryPart ? s->count - 1 : index;
    // All copies are made before any old text is freed, so a failed allocation leaves every label
    // as it was.
    std::vector<HLOCAL> copies;
    for (int i = first; i <= last; ++i) {
        HLOCAL copy = 0;
        if (!CopyText(text, text ? std::strlen(text) : 0, &copy)) {
            for (HLOCAL c : copies)
                if (c) LocalFree(c);
            return 0;
        }
        copies.push_back(copy);
    }
    for (int i = first; i <= last; ++i) {
        ToolButtonPart& p = s.part(i);
        if (p.text) LocalFree(p.text);
        // The part now owns the copy. A null or empty text gives handle 0, which clears the label.
        p.text = copies[static_cast<size_t>(i - first)];
        InvalidateRect(hwnd, &p.rect, TRUE);
    }
    return 1;
}

LRESULT OnSetBitmap(HWND hwnd, WPARAM index, HBITMAP bitmap) {
    Locked s(hwnd);
    if (!s || (index != kEveryPart && !s.valid(index))) return 0;
    for (int i = 0; i < s->count; ++i)
        if (index == kEveryPart || i == index) s.part(i).enabledBitmap = bitmap;
    return 1;
}

LRESULT OnEnable(HWND hwnd, bool enable, int index) {
    Locked s(hwnd);
    if (!s.valid(index)) return 0;
    ToolButtonPart& p = s.part(index);
    // Changed before the searches below, so that a part just disabled cannot be picked as its own
    // replacement.
    p.flags = static_cast<uint16_t>(enable ? p.flags | kButtonPartEnabled : p.flags & ~kButtonPartEnabled);
    if (!enable && index == s->focus) MoveFocus(hwnd, s, FirstEnabled(s));
    if (!enable && index == s->savedFocus) s->savedFocus = static_cast<int16_t>(FirstEnabled(s));
    Redraw(hwnd, p);
    return 1;
}

LRESULT OnSetup(HWND hwnd, const ToolButtonSetup* setup) {
    if (!setup) return 0;
    // The new state is complete before the old one is touched; if it cannot be made, the bar goes
    // on with its present parts.
    const HLOCAL fresh = BuildState(hwnd, setup);
    if (!fresh) return 0;
    const HLOCAL old = StateHandle(hwnd);
    // The window is pointed at the new block before the old one is freed.
    SetWindowWord(hwnd, 0, fresh);
    FreeState(old);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

} // namespace

LRESULT BUTTON3WNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // With this style the creation parameter is not read, and the bar stays without parts
        // until BTM_SETUP arrives.
        const bool later = !cs || (cs->style & kButtonSetupLater);
        const HLOCAL h =
            BuildState(hwnd, later ? nullptr : static_cast<const ToolButtonSetup*>(cs->lpCreateParams));
        if (!h) {
            DestroyWindow(hwnd);
            return -1;
        }
        SetWindowWord(hwnd, 0, h);
        return 0;
    }
    case WM_NCDESTROY: {
        const HLOCAL h = StateHandle(hwnd);
        // Cleared first, so that a message arriving later finds no state instead of a freed
        // handle.
        SetWindowWord(hwnd, 0, 0);
        FreeState(h);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE: {
        Locked s(hwnd);
        if (s && !(s->style & kButtonKeepLayout)) {
            LayOutToolButtons(s.get(), static_cast<int16_t>(LOWORD(lParam)),
                              static_cast<int16_t>(HIWORD(lParam)));
            if (s->count) InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_PAINT: {
        Locked s(hwnd);
        if (s) {
            tools::PaintToolButtons(hwnd, s.get());
        } else {
            // The empty pair marks the window as painted; otherwise Windows would keep sending
            // WM_PAINT.
            PAINTSTRUCT ps{};
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_SETFOCUS: OnSetFocus(hwnd); return 0;
    case WM_KILLFOCUS: OnKillFocus(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so holding Space does not press again and
        // again.
        if (wParam == VK_SPACE && !(static_cast<DWORD>(lParam) & (1u << 30)))
            OnSpaceDown(hwnd);
        else if (wParam == VK_TAB)
            OnTab(hwnd);
        else if (wParam == VK_ESCAPE)
            SendMessage(GetParent(hwnd), WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) OnSpaceUp(hwnd);
        return 0;
    case WM_SYSKEYUP:
        OnMnemonic(hwnd, wParam);
        // The parent may have destroyed the bar while handling the mnemonic.
        if (!IsWindow(hwnd)) return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_MOUSEMOVE: OnMouseMove(hwnd, wParam, PointOf(lParam)); return 0;
    case WM_LBUTTONDOWN: OnButtonDown(hwnd, PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnButtonUp(hwnd, PointOf(lParam)); return 0;
    case BTM_SETTEXT: return OnSetText(hwnd, wParam, reinterpret_cast<const char*>(lParam));
    case BTM_SETBITMAP: return OnSetBitmap(hwnd, wParam, static_cast<HBITMAP>(LOWORD(lParam)));
    case BTM_GETCLICKED: {
        Locked s(hwnd);
        return s ? s->current : 0;
    }
    case BTM_ISDOWN: {
        Locked s(hwnd);
        return s.valid(wParam) && IsDown(s.part(wParam)) ? 1 : 0;
    }
    case BTM_SETDOWN: {
        Locked s(hwnd);
        // Nothing to do when the part is already as asked. Otherwise this is a normal press under
        // the style's rules, but the parent is not notified.
        if (!s.valid(wParam) || IsDown(s.part(wParam)) == (lParam != 0)) return 0;
        return Press(hwnd, s, wParam) ? 1 : 0;
    }
    case BTM_SETUP: return OnSetup(hwnd, reinterpret_cast<const ToolButtonSetup*>(lParam));
    case BTM_SETFONT: {
        Locked s(hwnd);
        if (!s) return 0;
        // The state owns its font: one handed over here is deleted by the next BTM_SETFONT or when
        // the state is freed, so the sender must not delete it.
        if (s->font) DeleteObject(s->font);
        s->font = static_cast<HFONT>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 1;
    }
    case BTM_ENABLE: return OnEnable(hwnd, wParam != 0, LOWORD(lParam));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
