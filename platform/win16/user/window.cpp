// Window records: creation and destruction orders, procedures and the record's lifetime.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "win16/gdi/window_bridge.h"
#include "win16/handles.h"
#include "win16/layer.h"
#include "win16/user/metrics.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Owns the window records. The parent, child and top-level lists hold bare pointers into it, and
// keeping each record in a unique_ptr leaves its address unchanged when the vector grows.
std::vector<std::unique_ptr<Window>>& Records() {
    static std::vector<std::unique_ptr<Window>> records;
    return records;
}

// Procedures now running through CallProc, counted across all windows.
int callDepth = 0;
constexpr int kMaxCallDepth = 400;

// Removes the record and thereby deletes it; a pointer that is not in the list is ignored.
void FreeRecord(Window* w) {
    auto& all = Records();
    auto it = std::find_if(all.begin(), all.end(), [&](auto& p) { return p.get() == w; });
    if (it != all.end()) all.erase(it);
}

// Holds the record across calls that may destroy the window.
struct Pin {
    Window* w;
    // Pins nest by counting. With two pins on one window, the end of the inner one takes nesting
    // from 2 to 1 and the record stays; the outer one takes it to 0 and frees the record if Finish
    // has marked it dead.
    explicit Pin(Window* win) : w(win) { ++w->nesting; }
    ~Pin() {
        if (--w->nesting == 0 && w->dead) FreeRecord(w);
    }
    // A copy would lower nesting twice for one increment and could free a record still in use.
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
};

// Needs w->parent as it was when w was linked, because that picks the list to search.
void Unlink(Window* w) {
    auto& list = w->parent ? w->parent->children : TopLevelWindows();
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Climbs from a child through its ancestors. For a child inside a child of a top-level window,
// both ancestors hear of it, and the climb stops at the top-level one because it lacks WS_CHILD.
// The handle and id in lp stay those of w on each step.
void SendParentNotify(Window* w, WPARAM event) {
    if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    LPARAM lp = MAKELPARAM(w->hwnd, w->id);
    for (Window* p = w->parent; p && !p->dead;) {
        // Keeps p readable after its procedure returns; the pin ends only after p->parent has been
        // read.
        Pin pin(p);
        Send(p, WM_PARENTNOTIFY, event, lp);
        if (p->dead || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        p = p->parent;
    }
}

// By handle: a procedure may destroy a sibling while the tree goes.
std::vector<HWND> ChildHandles(const Window* w) {
    // Callers look each handle up again before use, so a child destroyed in between is skipped
    // instead of being reached through a stale pointer.
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->hwnd);
    return kids;
}

// WM_DESTROY goes to a window before its children. The child list is taken after the window's own
// procedure has run, so it reflects what that procedure created or destroyed. The caller must hold
// a pin on w.
void SendDestroyDown(Window* w) {
    w->destroying = true;
    Send(w, WM_DESTROY, 0, 0);
    for (HWND h : ChildHandles(w)) {
        if (Window* c = FindWnd(h)) {
            Pin pin(c);
            SendDestroyDown(c);
        }
    }
}

// Takes the window out of everything that refers to it. The handle is freed near the end, after
// the graphics hook and the queue cleanup have received it. The record itself survives as dead
// until its last pin ends, so callers can still test w->dead.
void Finish(Window* w) {
    if (Gdi().windowDestroyed) Gdi().windowDestroyed(w->hwnd);
    w->gdiData = nullptr;
    // A property without a name is reported by its atom, so atom 49 appears as #49; a named one
    // appears in quotes.
    for (const Prop& p : w->props) {
        std::string what = "window property ";
        if (p.name.empty())
            what.append("#").append(std::to_string(p.atom));
        else
            what.append("\"").append(p.name).append("\"");
        what.append(" left on a destroyed \"").append(w->cls->name).append("\" window");
        ReportMisuse(what);
    }
    w->props.clear();
    QueueWindowGone(w->hwnd);
    PaintWindowGone(w);
    Unlink(w);
    for (Window* c : w->children) c->parent = nullptr; // already finished; only stale links remain
    w->children.clear();
    // Balances the increment made in CreateWindowEx.
    --w->cls->windows;
    FreeHandle(w->hwnd);
    w->dead = true;
}

// The reverse order of SendDestroyDown. For a window A with child B the full sequence is
// WM_DESTROY to A, WM_DESTROY to B, WM_NCDESTROY to B, WM_NCDESTROY to A. On return w is dead and
// readable only through the caller's pin.
void SendNcDestroyUp(Window* w) {
    for (HWND h : ChildHandles(w)) {
        if (Window* c = FindWnd(h)) {
            Pin pin(c);
            SendNcDestroyUp(c);
        }
    }
    Send(w, WM_NCDESTROY, 0, 0);
    Finish(w);
}

// Visits a window before its children. It pins each window itself and stops descending where fn
// left the window dead.
void ForSubtree(Window* w, void (*fn)(Window*)) {
    Pin pin(w);
    fn(w);
    if (w->dead) return;
    for (HWND h : ChildHandles(w))
        if (Window* c = FindWnd(h)) ForSubtree(c, fn);
}

} // namespace

int MessageDepth() {
    return callDepth;
}

std::vector<Window*>& TopLevelWindows() {
    static std::vector<Window*> tops;
    return tops;
}

// The quiet lookup: 0 or an unknown handle gives null without a report. Queries use it where a
// window may rightly be gone.
Window* FindWnd(HWND hwnd) {
    return hwnd ? Lookup<Window>(hwnd, HandleKind::Window) : nullptr;
}

// The reporting lookup, which counts handle 0 as misuse too. The call name only serves the
// message.
Window* CheckWnd(HWND hwnd, const char* call) {
    Window* w = FindWnd(hwnd);
    if (!w) ReportMisuse(std::string(call) + ": " + std::to_string(hwnd) + " is not a window");
    return w;
}

// Runs a procedure under a pin, so the record outlives a procedure that destroys its own window. A
// window that is being destroyed but not yet dead still receives messages, which WM_DESTROY and
// WM_NCDESTROY depend on.
LRESULT CallProc(Window* w, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc || w->dead) return 0;
    // Turns endless recursion between procedures into a report and a result of 0 before the stack
    // runs out.
    if (callDepth >= kMaxCallDepth) {
        ReportMisuse("messages nested more than 400 deep");
        return 0;
    }
    Pin pin(w);
    ++callDepth;
    LRESULT r = proc(w->hwnd, msg, wParam, lParam);
    --callDepth;
    PollLoopsEndedAbove(callDepth);
    return r;
}

// Reads w->proc at the moment of the call, so a procedure replaced through SetWindowLong gets the
// very next message.
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(w, w->proc, msg, wParam, lParam);
}

// Follows parent links and not owner links, so an owned window counts as its own top.
Window* TopOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

// One hidden or dead ancestor is enough to make the whole chain invisible.
bool IsVisibleChain(const Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE) || w->dead) return false;
    return true;
}

// Adds up client offsets, each relative to the parent's client area: a child client at 10 inside a
// top-level client at 104 starts at 114. The sum runs in int and is narrowed only at the end.
POINT ClientOrigin(const Window* w) {
    int x = 0, y = 0;
    for (; w; w = w->parent) {
        x += w->client.left;
        y += w->client.top;
    }
    return POINT{clamp16(x), clamp16(y)};
}

// With a border of 1 and a caption height of 20, a WS_CAPTION window of (0,0)-(100,100) gets the
// client (1,20)-(99,99): the top moves by 1 + 20 - 1.
RECT ClientFromWindowRect(const RECT& rc, DWORD style) {
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    int frame = 0;
    // The order matters because WS_CAPTION includes both WS_BORDER and WS_DLGFRAME. A thick frame
    // wins over both, and a plain captioned window falls through to the thin border.
    if (style & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) && !(style & WS_BORDER))
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        frame = GetSystemMetrics(SM_CXBORDER);
    l += frame, t += frame, r -= frame, b -= frame;
    // The caption's lower edge is the frame line it shares with the client.
    if ((style & WS_CAPTION) == WS_CAPTION) t += GetSystemMetrics(SM_CYCAPTION) - 1;
    if (style & WS_VSCROLL) r -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) b -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its frame gets an empty client, not an inverted one.
    if (r < l) r = l;
    if (b < t) b = t;
    return RECT{clamp16(l), clamp16(t), clamp16(r), clamp16(b)};
}

// Lets the procedure turn the window rectangle into a client rectangle in place, then reports what
// changed.
void RecalcClient(Window* w) {
    Pin pin(w);
    RECT rc = w->rect;
    Send(w, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
    if (w->dead) return;
    RECT old = w->client;
    // Stored before the notifications, so a handler that asks for the client area already sees the
    // new one.
    w->client = rc;
    int cw = rc.right - rc.left, ch = rc.bottom - rc.top;
    bool sized = cw != old.right - old.left || ch != old.bottom - old.top;
    // A client going from (4,20)-(104,120) to (14,20)-(114,120) has moved but kept its size: it
    // gets WM_MOVE without WM_SIZE or invalidation.
    bool moved = rc.left != old.left || rc.top != old.top;
    if (sized) {
        if (Gdi().windowResized) Gdi().windowResized(w->hwnd);
        InvalidateRect(w->hwnd, nullptr, TRUE);
        WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                      : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                 : SIZE_RESTORED;
        Send(w, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(cw), static_cast<WORD>(ch)));
    }
    if (moved && !sized && Gdi().windowMoved) Gdi().windowMoved(w->hwnd);
    if (moved && !w->dead)
        Send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rc.left), static_cast<WORD>(rc.top)));
}

void DestroyAllWindows() {
    // Bounded: a window that makes another as it goes must not keep this running.
    for (int rounds = 0; !TopLevelWindows().empty() && rounds < 10000; ++rounds) {
        Window* w = TopLevelWindows().front();
        // DestroyWindow refuses a window already being destroyed; unlinking it lets the loop reach
        // the next one.
        if (!DestroyWindow(w->hwnd)) Unlink(w);
    }
}

// Deletes records whatever their pin count, so it must not run while a window procedure or a Pin
// is still on the stack. Records that survived the destruction pass still hold handles, which are
// released before the list is cleared.
void ResetWindows() {
    DestroyAllWindows();
    for (auto& w : Records())
        if (!w->dead) FreeHandle(w->hwnd);
    TopLevelWindows().clear();
    Records().clear();
    callDepth = 0;
}

// Lists top-level windows only, so a leaked tree gives one line, not one for each child.
void CollectWindowLeaks(std::vector<std::string>& leaks) {
    for (Window* w : TopLevelWindows())
        leaks.push_back("window " + std::to_string(w->hwnd) + " of class \"" + w->cls->name + "\"");
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menu, instance, param);
}

// Builds and links the record first, then sends the creation messages. Each of them may destroy
// the window, so the flags are tested after each step and 0 is returned if it is gone.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    AssertLayerThread();
    WndClass* cls = FindClass(className, instance);
    if (!cls) return 0;
    Window* parentWnd = nullptr;
    HWND owner = 0;
    // The parent argument has two meanings: the containing window for WS_CHILD, otherwise an
    // optional owner.
    if (style & WS_CHILD) {
        parentWnd = CheckWnd(parent, "CreateWindow");
        if (!parentWnd) return 0;
    } else if (parent) {
        Window* o = CheckWnd(parent, "CreateWindow");
        if (!o) return 0;
        owner = TopOf(o)->hwnd; // the owner is always a top-level window
    }
    // A default position ignores y, as for overlapped windows.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (y == CW_USEDEFAULT) y = 0;
    // A default width also replaces the height. On a 640 by 480 screen a top-level window becomes
    // 480 by 360; a child becomes 0 by 0.
    if (cx == CW_USEDEFAULT) {
        cx = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        cy = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;

    auto rec = std::make_unique<Window>();
    Window* w = rec.get();
    w->hwnd = AllocHandle(HandleKind::Window, w);
    // The record is not in the list yet, so the unique_ptr deletes it and nothing needs undoing.
    if (!w->hwnd) return 0;
    Records().push_back(std::move(rec));
    w->cls = cls;
    ++cls->windows;
    w->parent = parentWnd;
    w->owner = owner;
    w->id = (style & WS_CHILD) ? menu : 0;
    w->instance = instance;
    // Visibility is held back until ShowWindow near the end, so the window stays hidden through
    // its creation messages. The procedure still sees the requested bit in cs.style.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = RECT{clamp16(x), clamp16(y), clamp16(static_cast<long long>(x) + cx),
                   clamp16(static_cast<long long>(y) + cy)};
    w->client = ClientFromWindowRect(w->rect, w->style);
    w->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
    w->proc = cls->proc;
    if (parentWnd)
        parentWnd->children.push_back(w); // children join at the bottom: tab order
    else
        TopLevelWindows().insert(TopLevelWindows().begin(), w);

    // Lives on this stack frame, so a procedure must copy what it wants to keep. The size comes
    // from the stored rectangle and thus shows any clamping.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = static_cast<int16_t>(w->rect.right - w->rect.left);
    cs.cy = static_cast<int16_t>(w->rect.bottom - w->rect.top);
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    Pin pin(w);
    HWND hwnd = w->hwnd;
    // Destroys the window only if no procedure has already begun to, and yields 0 either way.
    auto failed = [&] {
        if (!w->dead && !w->destroying) DestroyWindow(hwnd);
        return HWND{0};
    };
    if (!parentWnd && (style & WS_THICKFRAME)) {
        MINMAXINFO mmi{};
        int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
        mmi.ptMaxSize = POINT{clamp16(sx), clamp16(sy)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        mmi.ptMinTrackSize =
            POINT{clamp16(GetSystemMetrics(SM_CXMINTRACK)), clamp16(GetSystemMetrics(SM_CYMINTRACK))};
        Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (w->dead || w->destroying) return failed();
    }
    if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || w->dead || w->destroying) return failed();
    RECT rc = w->rect;
    Send(w, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
    if (w->dead || w->destroying) return failed();
    w->client = rc;
    // The two creation messages signal refusal differently: WM_NCCREATE by 0, WM_CREATE by -1. A
    // WM_CREATE handler returning 0 therefore succeeds.
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || w->dead || w->destroying)
        return failed();
    Send(w, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                    static_cast<WORD>(w->client.bottom - w->client.top)));
    if (w->dead) return 0;
    Send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
    if (w->dead) return 0;
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
        if (w->dead) return 0;
    }
    SendParentNotify(w, WM_CREATE);
    return w->dead ? 0 : hwnd;
}

// The preparatory steps run while the window can still answer messages; only then do WM_DESTROY
// and WM_NCDESTROY go through the tree. The pin keeps w readable across all of them.
BOOL DestroyWindow(HWND hwnd) {
    AssertLayerThread();
    Window* w = CheckWnd(hwnd, "DestroyWindow");
    if (!w) return FALSE;
    if (w->destroying) return FALSE; // already on its way out
    Pin pin(w);
    // Set before anything that can run a procedure, so a nested call for the same window returns
    // FALSE at once.
    w->destroying = true;
    ForSubtree(w, [](Window* x) { ClipboardRenderAll(x); });
    if (w->dead) return TRUE;
    // Owned windows go with their owner.
    std::vector<HWND> owned;
    // Collected first because destroying a window edits this list. Each handle is checked again
    // later, as one owned window may take another with it.
    for (Window* t : TopLevelWindows())
        if (t->owner == hwnd) owned.push_back(t->hwnd);
    for (HWND o : owned)
        if (FindWnd(o)) DestroyWindow(o);
    SendParentNotify(w, WM_DESTROY);
    if (w->dead) return TRUE;
    ActivateNextAfter(w);
    if (w->dead) return TRUE;
    ForSubtree(w, [](Window* x) {
        FocusWindowGone(x);
        ClipboardWindowGone(x);
    });
    if (w->style & WS_VISIBLE) {
        // Hidden before WM_DESTROY is sent. A child's rectangle is relative to its parent's client
        // area, so it can be invalidated there directly.
        w->style &= ~WS_VISIBLE;
        if (w->parent) {
            RECT r = w->rect;
            InvalidateRect(w->parent->hwnd, &r, TRUE);
        }
    }
    SendDestroyDown(w);
    SendNcDestroyUp(w);
    return TRUE;
}

// A replacement procedure uses this to pass messages to the one it replaced. That counts as a
// further nesting level, so a message to a window replaced once takes two. For an unknown handle
// the procedure is called directly, without pin or depth count.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWnd(hwnd);
    if (!w) return proc ? proc(hwnd, msg, wParam, lParam) : 0;
    return CallProc(w, proc, msg, wParam, lParam);
}

} // namespace win16
