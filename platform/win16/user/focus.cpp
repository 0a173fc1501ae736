// Focus, activation, capture, caret, cursors and key state of the one task.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win16/handles.h"
#include "win16/kernel/resources.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Holds the layer's single set of input state (focus, active window, capture, caret, cursor and
// key tables) and the calls that change it. Focus and activation drive each other: SetFocus first
// activates the top-level window of its target, and SetActiveWindow drops a focus that lies
// outside the new active window. Their messages run window procedures that may destroy windows or
// move the focus, so handles are looked up again after each send. Cursors are records reused by
// later loads, and ResetFocus returns everything to its starting values.
HWND focus = 0;
HWND active = 0;
HWND capture = 0;
CaretState caret;
UINT blinkTime = 530;
HCURSOR cursor = 0;
int cursorCount = 0;
POINT cursorPos{};
std::array<uint8_t, 256> asyncKeys{};
std::array<uint8_t, 256> queueKeys{};

// A cursor is known by its instance plus either a numeric id or a name; name stays empty for a
// numeric one. Instance 0 marks a stock cursor.
struct CursorRecord {
    HINSTANCE instance = 0;
    WORD id = 0;
    std::string name;
    HCURSOR handle = 0;
};
// AllocHandle is given the record's raw address, so records are held by pointer and stay put when
// the vector grows.
std::vector<std::unique_ptr<CursorRecord>> cursors;

struct StockCursor {
    WORD id;
    const char* name;
};
constexpr StockCursor kStockCursors[] = {
    {IDC_ARROW_ID, "IDC_ARROW"},   {IDC_IBEAM_ID, "IDC_IBEAM"},       {IDC_WAIT_ID, "IDC_WAIT"},
    {IDC_CROSS_ID, "IDC_CROSS"},   {IDC_UPARROW_ID, "IDC_UPARROW"},   {IDC_SIZE_ID, "IDC_SIZE"},
    {IDC_ICON_ID, "IDC_ICON"},     {IDC_SIZENWSE_ID, "IDC_SIZENWSE"}, {IDC_SIZENESW_ID, "IDC_SIZENESW"},
    {IDC_SIZEWE_ID, "IDC_SIZEWE"}, {IDC_SIZENS_ID, "IDC_SIZENS"},
};

// The root counts as part of its own tree. An unknown handle or a null root gives false.
bool InTree(HWND h, Window* root) {
    for (Window* w = FindWnd(h); w; w = w->parent)
        if (w == root) return true;
    return false;
}

} // namespace

CaretState Caret() {
    return caret;
}
HCURSOR CurrentCursor() {
    return cursor;
}

// A stock cursor has a record only once LoadCursor has been asked for it; before that no handle
// can match.
const char* StockCursorName(HCURSOR c) {
    for (auto& r : cursors)
        if (r->handle == c && r->instance == 0)
            for (const StockCursor& s : kStockCursors)
                if (s.id == r->id) return s.name;
    return "";
}

void SetAsyncKey(int vk, bool down) {
    uint8_t& k = asyncKeys[vk & 0xFF];
    // Only the change from up to down toggles, so a repeated press leaves the bit alone: 0x00
    // becomes 0x81 on press, stays 0x81 on repeat, 0x01 on release, then 0x80 on the next press.
    if (down && !(k & 0x80)) k ^= 0x01; // each press toggles
    k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}
void SetQueueKeyState(const uint8_t* state) {
    std::memcpy(queueKeys.data(), state, queueKeys.size());
}
const uint8_t* AsyncKeyState() {
    return asyncKeys.data();
}
void SetCursorPosition(POINT pt) {
    cursorPos = pt;
}

// The focus is cleared before WM_KILLFOCUS, so the handler already sees none. The window is read
// again after that message and must stay allocated until this returns. The caret goes last, so one
// the handler creates for this window is dropped too.
void FocusWindowGone(Window* w) {
    if (focus == w->hwnd) {
        focus = 0;
        Send(w, WM_KILLFOCUS, 0, 0);
    }
    if (capture == w->hwnd) capture = 0;
    if (active == w->hwnd) active = 0;
    if (caret.owner == w->hwnd) caret = CaretState{};
}

// The active window is going (hidden or destroyed): its owner, else the topmost other visible
// and enabled top-level window, becomes active.
void ActivateNextAfter(Window* w) {
    if (!w || w->parent || active != w->hwnd) return;
    Window* next = FindWnd(w->owner);
    auto usable = [&](Window* t) {
        // Windows owned by the one that is going are passed over as well.
        return t && t != w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && t->owner != w->hwnd;
    };
    if (!usable(next)) {
        next = nullptr;
        for (Window* t : TopLevelWindows())
            if (usable(t)) {
                next = t;
                break;
            }
    }
    SetActiveWindow(next ? next->hwnd : 0);
}

void ResetFocus() {
    focus = active = capture = 0;
    caret = CaretState{};
    blinkTime = 530;
    cursor = 0;
    cursorCount = 0;
    cursorPos = POINT{};
    asyncKeys.fill(0);
    queueKeys.fill(0);
    // Handles are freed while their records still exist; clearing the vector first would lose
    // them.
    for (auto& r : cursors) FreeHandle(r->handle);
    cursors.clear();
}

// BeginPaint hides the caret of the window it paints, EndPaint shows it again.
void CaretPaintBegin(HWND hwnd) {
    // The owner test keeps a zero hwnd from matching when there is no caret.
    if (caret.owner && caret.owner == hwnd) ++caret.hideCount;
}
void CaretPaintEnd(HWND hwnd) {
    if (caret.owner && caret.owner == hwnd && caret.hideCount > 0) --caret.hideCount;
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

HWND GetFocus() {
    return focus;
}
HWND GetActiveWindow() {
    return active;
}
HWND GetCapture() {
    return capture;
}

// Returns the previous focus, or 0 for a bad handle. Here the focus is still the old window during
// WM_KILLFOCUS, unlike when it is set to 0, which lets the code notice a handler that moved it.
HWND SetFocus(HWND hwnd) {
    AssertLayerThread();
    HWND old = focus;
    if (hwnd == 0) {
        if (Window* o = FindWnd(old)) {
            focus = 0;
            Send(o, WM_KILLFOCUS, 0, 0);
        }
        focus = 0;
        return old;
    }
    Window* w = CheckWnd(hwnd, "SetFocus");
    if (!w) return 0;
    if (hwnd == focus) return old;
    Window* top = TopOf(w);
    if (top->hwnd != active) {
        SetActiveWindow(top->hwnd);
        if (!FindWnd(hwnd)) return 0;
        old = focus; // activating may have moved it
        // A WM_ACTIVATE handler may already have given this window the focus; going on would send
        // the messages twice.
        if (focus == hwnd) return old;
    }
    if (Window* o = FindWnd(old)) {
        Send(o, WM_KILLFOCUS, hwnd, 0);
        if (focus != old) return old; // the losing window moved it elsewhere
    }
    // The losing window's handler may have destroyed the target.
    if (!FindWnd(hwnd)) return old;
    focus = hwnd;
    Send(w, WM_SETFOCUS, FindWnd(old) ? old : 0, 0);
    return old;
}

// A child handle stands for its top-level window, and 0 deactivates without a successor. The old
// window is told first, while it is still the active one.
HWND SetActiveWindow(HWND hwnd) {
    AssertLayerThread();
    HWND old = active;
    Window* w = hwnd ? CheckWnd(hwnd, "SetActiveWindow") : nullptr;
    if (hwnd && !w) return 0;
    if (w) w = TopOf(w);
    HWND target = w ? w->hwnd : 0;
    if (target == active) return old;
    if (Window* o = FindWnd(old)) Send(o, WM_NCACTIVATE, FALSE, 0);
    if (Window* o = FindWnd(old)) Send(o, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(target, 0));
    active = target;
    if (Window* t = FindWnd(target)) Send(t, WM_NCACTIVATE, TRUE, 0);
    if (Window* t = FindWnd(target))
        Send(t, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(FindWnd(old) ? old : 0, (t->style & WS_MINIMIZE) ? 1 : 0));
    // A focus outside the active window does not stay there.
    if (focus && !InTree(focus, FindWnd(active))) SetFocus(0);
    return old;
}

// A bad handle leaves the capture as it was; 0 releases it.
HWND SetCapture(HWND hwnd) {
    HWND old = capture;
    if (hwnd && !CheckWnd(hwnd, "SetCapture")) return old;
    capture = hwnd;
    return old;
}

void ReleaseCapture() {
    capture = 0;
}

// Returns whether the window was disabled before. WM_ENABLE is sent only when the state really
// changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = CheckWnd(hwnd, "EnableWindow");
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // A disabled window keeps no focus or capture.
        if (focus && InTree(focus, w)) SetFocus(0);
        // Taking the focus away sends WM_KILLFOCUS, whose handler may destroy this window.
        if (!(w = FindWnd(hwnd))) return wasDisabled;
        if (capture && InTree(capture, w)) capture = 0;
        w->style |= WS_DISABLED;
        Send(w, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Replaces any existing caret, whoever owns it. A width of 0 becomes 1.
void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!CheckWnd(hwnd, "CreateCaret")) return;
    caret = CaretState{};
    caret.owner = hwnd;
    caret.bitmap = bitmap;
    caret.width = width ? width : 1;
    caret.height = height;
    caret.hideCount = 1; // created hidden
}

void DestroyCaret() {
    caret = CaretState{};
}

void SetCaretPos(int x, int y) {
    if (caret.owner) caret.pos = POINT{clamp16(x), clamp16(y)};
}

void GetCaretPos(POINT* pt) {
    if (pt) *pt = caret.pos;
}

void HideCaret(HWND hwnd) {
    if (caret.owner && (hwnd == 0 || hwnd == caret.owner)) ++caret.hideCount;
}

// Hides nest: a new caret has count 1, a HideCaret makes it 2, and two calls here bring it to 0.
// Further calls are not saved up against later hides.
void ShowCaret(HWND hwnd) {
    if (caret.owner && (hwnd == 0 || hwnd == caret.owner) && caret.hideCount > 0) --caret.hideCount;
}

void SetCaretBlinkTime(UINT ms) {
    blinkTime = ms;
}
UINT GetCaretBlinkTime() {
    return blinkTime;
}

// Loading the same cursor again returns the existing handle. Without an instance only the numeric
// stock ids are accepted; a module must hold a matching group or single cursor resource.
HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    if (!name) return 0;
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) return 0;
        bool stock = false;
        for (const StockCursor& s : kStockCursors) stock |= s.id == INTRESOURCE_ID(name);
        if (!stock) return 0;
    } else if (!FindResourceRecord(instance, RT_GROUP_CURSOR, name) &&
               !FindResourceRecord(instance, RT_CURSOR, name)) {
        return 0;
    }
    for (auto& r : cursors) {
        bool same = IS_INTRESOURCE(name) ? (r->name.empty() && r->id == INTRESOURCE_ID(name))
                                         : FoldEqual(r->name, name);
        if (r->instance == instance && same) return r->handle;
    }
    auto r = std::make_unique<CursorRecord>();
    r->instance = instance;
    if (IS_INTRESOURCE(name))
        r->id = INTRESOURCE_ID(name);
    else
        r->name = name;
    r->handle = AllocHandle(HandleKind::Cursor, r.get());
    // The record is not in the list yet, so a failed allocation simply frees it.
    if (!r->handle) return 0;
    cursors.push_back(std::move(r));
    return cursors.back()->handle;
}

BOOL DestroyCursor(HCURSOR c) {
    for (auto it = cursors.begin(); it != cursors.end(); ++it) {
        if ((*it)->handle != c) continue;
        // A stock cursor is refused without a misuse report, unlike an unknown handle.
        if ((*it)->instance == 0) return FALSE;
        FreeHandle(c);
        cursors.erase(it);
        if (cursor == c) cursor = 0;
        return TRUE;
    }
    ext::ReportMisuse("DestroyCursor of a handle that is no cursor");
    return FALSE;
}

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = cursor;
    cursor = c;
    return old;
}

// Returns the new count, which may go negative: from 0, hiding gives -1 and showing again gives 0.
int ShowCursor(BOOL show) {
    return show ? ++cursorCount : --cursorCount;
}

void GetCursorPos(POINT* pt) {
    if (pt) *pt = cursorPos;
}

void SetCursorPos(int x, int y) {
    cursorPos = POINT{clamp16(x), clamp16(y)};
}

int16_t GetKeyState(int vk) {
    uint8_t k = queueKeys[vk & 0xFF];
    // A held key fills the whole high byte, so the result is negative: 0x81 gives 0xFF81, while
    // 0x01 gives 1.
    return static_cast<int16_t>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk) {
    uint8_t k = asyncKeys[vk & 0xFF];
    // The toggle bit is left out here.
    return static_cast<int16_t>((k & 0x80) ? 0x8000 : 0);
}

} // namespace win16
