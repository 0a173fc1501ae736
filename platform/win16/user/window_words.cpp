// Window words, text, properties and the relations between windows.
#include <algorithm>
#include <cstring>
#include <string>

#include "win16/kernel/atoms.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Checks that the whole value fits, not just its first byte: a 4-byte read at offset 1 of 4 extra
// bytes needs 5 and is reported. A negative index is rejected before the unsigned conversion could
// make it huge.
bool ExtraInBounds(Window* w, int index, int bytes, const char* call) {
    if (index >= 0 && static_cast<size_t>(index) + bytes <= w->extra.size()) return true;
    ReportMisuse(std::string(call) + ": offset " + std::to_string(index) + " outside the " +
                 std::to_string(w->extra.size()) + " extra bytes of \"" + w->cls->name + "\"");
    return false;
}

// A string atom names the same property as its text.
std::string AtomText(ATOM atom) {
    char buf[kMaxAtomName + 1];
    // Integer atoms lie below kFirstStringAtom and have no text. The empty result keeps FindProp
    // from matching them by name.
    if (atom < kFirstStringAtom || !GlobalGetAtomName(atom, buf, sizeof buf)) return {};
    return buf;
}

// Returns a pointer into w->props, valid only until that vector changes.
Prop* FindProp(Window* w, const char* name) {
    bool byAtom = IS_INTRESOURCE(name);
    ATOM atom = byAtom ? INTRESOURCE_ID(name) : 0;
    std::string text = byAtom ? AtomText(atom) : name;
    for (Prop& p : w->props) {
        // An entry stored by atom matches the same atom, or a name or atom with equal text. An
        // entry stored by name matches equal text, whether the caller gave the text or an atom for
        // it. Empty text matches nothing, so two different integer atoms stay distinct.
        if (p.name.empty()
                ? (byAtom && p.atom == atom) || (!text.empty() && FoldEqual(AtomText(p.atom), text))
                : !text.empty() && FoldEqual(p.name, text))
            return &p;
    }
    return nullptr;
}

// A null argument places no condition. The class may be given by atom or name; the title must
// match exactly.
bool Matches(Window* w, const char* className, const char* windowName) {
    if (className && !(IS_INTRESOURCE(className) ? w->cls->atom == INTRESOURCE_ID(className)
                                                 : FoldEqual(w->cls->name, className)))
        return false;
    return !windowName || w->text == windowName;
}

// Visits each child before its own children. False means the callback asked to stop, and it ends
// the enumeration at every level.
bool EnumTree(Window* w, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->hwnd);
    for (HWND h : kids) {
        Window* c = FindWnd(h);
        if (!c) continue;
        if (!proc(h, lParam)) return false;
        // Looked up again because the callback may have destroyed the window it was given.
        if ((c = FindWnd(h)) && !EnumTree(c, proc, lParam)) return false;
    }
    return true;
}

} // namespace
} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = FindWnd(hwnd);
    if (!w) return 0; // the engine reads word 0 of windows that may be gone
    switch (index) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return w->instance;
    // The owner stands in for the parent of a top-level window.
    case GWW_HWNDPARENT: return w->parent ? w->parent->hwnd : w->owner;
    default: break;
    }
    if (!ExtraInBounds(w, index, 2, "GetWindowWord")) return 0;
    // Stored low byte first: bytes 34 12 in hex read as 0x1234.
    return static_cast<WORD>(w->extra[index] | (w->extra[index + 1] << 8));
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = CheckWnd(hwnd, "SetWindowWord");
    if (!w) return 0;
    // Read before the switch, since each successful path returns the previous value.
    WORD old = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_ID: w->id = value; return old;
    case GWW_HINSTANCE: w->instance = value; return old;
    // The parent cannot be changed this way; the window stays where it is. SetParent does the
    // relinking.
    case GWW_HWNDPARENT: return 0;
    default: break;
    }
    if (!ExtraInBounds(w, index, 2, "SetWindowWord")) return 0;
    w->extra[index] = LOBYTE(value);
    w->extra[index + 1] = HIBYTE(value);
    return old;
}

LRESULT GetWindowLong(HWND hwnd, int index) {
    Window* w = CheckWnd(hwnd, "GetWindowLong");
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LRESULT>(w->proc);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: break;
    }
    if (!ExtraInBounds(w, index, 4, "GetWindowLong")) return 0;
    const uint8_t* p = &w->extra[index];
    // The top byte is shifted as unsigned, since shifting it into the sign bit of an int could
    // overflow. Bytes 78 56 34 12 in hex give 0x12345678.
    return static_cast<LONG>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

LRESULT SetWindowLong(HWND hwnd, int index, LRESULT value) {
    Window* w = CheckWnd(hwnd, "SetWindowLong");
    if (!w) return 0;
    LRESULT old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is refused and the current one stays in place.
        if (!value) return 0;
        // The old procedure is returned so that the new one can forward to it through
        // CallWindowProc.
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    // Frame and scroll-bar bits take effect with SWP_FRAMECHANGED.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    default: break;
    }
    if (!ExtraInBounds(w, index, 4, "SetWindowLong")) return 0;
    uint8_t* p = &w->extra[index];
    // Only the low 32 bits are kept, low byte first, matching the order GetWindowLong reads.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return old;
}

void SetWindowText(HWND hwnd, const char* text) {
    // The text travels as a message, so the window's procedure decides what to do with it; the
    // record is not touched here.
    if (Window* w = CheckWnd(hwnd, "SetWindowText")) Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

int GetWindowText(HWND hwnd, char* buffer, int cchMax) {
    Window* w = CheckWnd(hwnd, "GetWindowText");
    if (!w || !buffer || cchMax <= 0) return 0;
    // Leaves an empty string for the caller if the procedure ignores WM_GETTEXT.
    buffer[0] = '\0';
    return static_cast<int>(
        Send(w, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    Window* w = CheckWnd(hwnd, "GetWindowTextLength");
    return w ? static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetProp(HWND hwnd, const char* name, HANDLE data) {
    Window* w = CheckWnd(hwnd, "SetProp");
    if (!w || !name) return FALSE;
    // An existing entry is overwritten, so a property set by name and later by the atom of that
    // name stays one entry.
    if (Prop* p = FindProp(w, name)) {
        p->value = data;
        return TRUE;
    }
    Prop p;
    if (IS_INTRESOURCE(name))
        p.atom = INTRESOURCE_ID(name);
    else
        p.name = name;
    p.value = data;
    w->props.push_back(std::move(p));
    return TRUE;
}

// A result of 0 can mean no window, no such property or a stored 0.
HANDLE GetProp(HWND hwnd, const char* name) {
    Window* w = FindWnd(hwnd);
    if (!w || !name) return 0;
    Prop* p = FindProp(w, name);
    return p ? p->value : 0;
}

HANDLE RemoveProp(HWND hwnd, const char* name) {
    Window* w = FindWnd(hwnd);
    if (!w || !name) return 0;
    Prop* p = FindProp(w, name);
    if (!p) return 0;
    // Saved first, because erasing the entry invalidates p. Properties not removed before the
    // window is finished are reported by Finish.
    HANDLE v = p->value;
    w->props.erase(w->props.begin() + (p - w->props.data()));
    return v;
}

BOOL IsWindow(HWND hwnd) {
    // Stays true while WM_DESTROY and WM_NCDESTROY are handled, since the handle is freed only
    // afterwards.
    return FindWnd(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = FindWnd(hwnd);
    if (!w || !parent) return FALSE;
    // Finds ancestors at any depth. The search starts at the parent, so a window is not its own
    // child, and owners do not count.
    for (Window* p = w->parent; p; p = p->parent)
        if (p->hwnd == parent) return TRUE;
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    if (!w) return 0;
    return w->parent ? w->parent->hwnd : w->owner;
}

// A new parent of 0 makes the window top-level. The result is 0 on failure but also when the
// window had no parent before.
HWND SetParent(HWND child, HWND newParent) {
    Window* w = CheckWnd(child, "SetParent");
    Window* p = newParent ? CheckWnd(newParent, "SetParent") : nullptr;
    if (!w || (newParent && !p)) return 0;
    for (Window* a = p; a; a = a->parent)
        if (a == w) return 0; // would make a cycle
    HWND old = w->parent ? w->parent->hwnd : 0;
    auto& from = w->parent ? w->parent->children : TopLevelWindows();
    from.erase(std::remove(from.begin(), from.end(), w), from.end());
    // Changed only after the old list was chosen through it. The window joins the front of its new
    // list, unlike a newly created child, which goes to the back. Its style and rectangle stay as
    // they were.
    w->parent = p;
    if (p)
        p->children.insert(p->children.begin(), w);
    else
        TopLevelWindows().insert(TopLevelWindows().begin(), w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = FindWnd(hwnd);
    if (!w) return 0;
    if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front()->hwnd;
    if (cmd == GW_OWNER) return w->owner;
    // Siblings are the parent's children or, without a parent, the top-level windows. In a list A,
    // B, C the next after A is B, and the one before A is 0.
    auto& list = w->parent ? w->parent->children : TopLevelWindows();
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return list.front()->hwnd;
    case GW_HWNDLAST: return list.back()->hwnd;
    case GW_HWNDNEXT: return (it + 1) != list.end() ? (*(it + 1))->hwnd : 0;
    case GW_HWNDPREV: return it != list.begin() ? (*(it - 1))->hwnd : 0;
    default: return 0;
    }
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) return TopLevelWindows().empty() ? 0 : TopLevelWindows().front()->hwnd;
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() {
    // The desktop has no record; 0 stands for it, and GetTopWindow and SetParent read 0 as the top
    // level.
    return 0;
}

// Searches from the top of the order, so the uppermost match wins; with both arguments null that
// is the topmost window.
HWND FindWindow(const char* className, const char* windowName) {
    for (Window* w : TopLevelWindows())
        if (Matches(w, className, windowName)) return w->hwnd;
    return 0;
}

// Looks at direct children only and returns the first in list order when ids repeat. The id is cut
// to 16 bits, so -1 finds a child with id 65535.
HWND GetDlgItem(HWND parent, int id) {
    Window* w = FindWnd(parent);
    if (!w) return 0;
    for (Window* c : w->children)
        if (c->id == static_cast<WORD>(id)) return c->hwnd;
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = FindWnd(hwnd);
    return w ? w->id : 0;
}

// FALSE covers an unknown parent, a null callback and a callback that stopped early; a parent
// without children gives TRUE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Window* w = FindWnd(parent);
    if (!w || !proc) return FALSE;
    return EnumTree(w, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    // Handles are copied first because the callback may create, destroy or reorder windows. Those
    // destroyed meanwhile are skipped, and new ones are not visited.
    std::vector<HWND> tops;
    for (Window* w : TopLevelWindows()) tops.push_back(w->hwnd);
    for (HWND h : tops)
        if (FindWnd(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

} // namespace win16
