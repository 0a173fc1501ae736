// Window classes: the instance's local classes first, then the global ones.
#include <memory>
#include <vector>

#include "win16/kernel/atoms.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/controls_internal.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Holds the registered window classes and answers lookups and changes on them. RegisterClass
// checks and copies the caller's description into a WndClass, FindClass searches these and then
// the system classes, and UnregisterClass removes one that has no windows left. Windows point at
// their class record, so the list stores owning pointers: the records stay in place when the
// vector grows. The word and long calls reach a class through one of its windows, so a change is
// seen by all windows of that class.
std::vector<std::unique_ptr<WndClass>>& Classes() {
    static std::vector<std::unique_ptr<WndClass>> classes;
    return classes;
}

// A name below 0x10000 is an atom and is compared by number; a null name counts as atom 0, which
// no registered class has, because RegisterClass refuses a zero atom.
bool NameIs(const WndClass& c, const char* name) {
    if (IS_INTRESOURCE(name)) return c.atom == INTRESOURCE_ID(name);
    return FoldEqual(c.name, name);
}

// The instance is compared for local classes only; a global class matches whoever asks.
WndClass* FindExact(const char* name, HINSTANCE instance, bool global) {
    for (auto& c : Classes()) {
        bool isGlobal = (c->style & CS_GLOBALCLASS) != 0;
        if (isGlobal != global || !NameIs(*c, name)) continue;
        if (!global && c->instance != instance) continue;
        return c.get();
    }
    return nullptr;
}

} // namespace

// A local class hides a global one of the same name, and both hide a system class. The pointer
// stays owned by its table and must not be kept past UnregisterClass or ResetClasses.
WndClass* FindClass(const char* name, HINSTANCE instance) {
    if (!name) return nullptr;
    if (WndClass* c = FindExact(name, instance, false)) return c;
    if (WndClass* c = FindExact(name, instance, true)) return c;
    return FindSystemClass(name);
}

void ResetClasses() {
    Classes().clear(); // the kernel's reset empties the atom tables after
}

void CollectClassLeaks(std::vector<std::string>& leaks) {
    for (auto& c : Classes()) {
        if (c->windows) leaks.push_back("class \"" + c->name + "\" still has windows");
    }
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

ATOM RegisterClass(const WNDCLASS* wc) {
    AssertLayerThread();
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
        ReportMisuse("RegisterClass: no class name or procedure");
        return 0;
    }
    // Checked before the sizes are used, since a negative cbClsExtra would turn into a huge size_t
    // in the assign below.
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 0x7FFF || wc->cbWndExtra > 0x7FFF)
        return 0;
    bool global = (wc->style & CS_GLOBALCLASS) != 0;
    // Duplicates are looked for among classes of the same sort, so one name may exist both as a
    // local and as a global class.
    if (FindExact(wc->lpszClassName, wc->hInstance, global)) return 0;
    auto c = std::make_unique<WndClass>();
    c->name = wc->lpszClassName;
    c->atom = GlobalAddAtom(wc->lpszClassName); // class names share the global atom table
    if (!c->atom) return 0;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbWndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    // Saved first, because c is empty once it has been moved into the list.
    ATOM atom = c->atom;
    Classes().push_back(std::move(c));
    return atom;
}

BOOL UnregisterClass(const char* className, HINSTANCE hInstance) {
    AssertLayerThread();
    auto& all = Classes();
    for (auto it = all.begin(); it != all.end(); ++it) {
        WndClass& c = **it;
        if (!NameIs(c, className)) continue;
        if (!(c.style & CS_GLOBALCLASS) && c.instance != hInstance) continue;
        // A global class can be removed by the instance that registered it or by passing instance
        // 0; a local class needs its own instance.
        if ((c.style & CS_GLOBALCLASS) && c.instance != hInstance && hInstance != 0) continue;
        if (c.windows) return FALSE; // windows of the class still exist
        // The atom is released while c still refers to a live record; erase destroys the record
        // and makes the iterator unusable, hence the immediate return.
        GlobalDeleteAtom(c.atom);
        all.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE hInstance, const char* className, WNDCLASS* wc) {
    WndClass* c = FindClass(className, hInstance);
    if (!c || !wc) return FALSE;
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = static_cast<int>(c->extra.size());
    wc->cbWndExtra = c->cbWndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // Both name pointers lead into the class record and last only as long as the class does.
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, char* buffer, int cchMax) {
    Window* w = CheckWnd(hwnd, "GetClassName");
    if (!w || !buffer || cchMax <= 0) return 0;
    int n = static_cast<int>(w->cls->name.size());
    // Leaves room for the terminator: "Button" with cchMax 4 gives "But" and returns 3.
    if (n > cchMax - 1) n = cchMax - 1;
    w->cls->name.copy(buffer, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = CheckWnd(hwnd, "GetClassWord");
    if (!w) return 0;
    WndClass& c = *w->cls;
    if (index >= 0) {
        // Both bytes must fit: with 4 class bytes, offset 2 is accepted and 3 refused. Negative
        // indexes name fields of the class instead.
        if (static_cast<size_t>(index) + 2 > c.extra.size()) {
            ReportMisuse("GetClassWord: offset " + std::to_string(index) + " outside the class bytes");
            return 0;
        }
        // The low byte is stored first, so 0x34 0x12 reads as 0x1234.
        return static_cast<WORD>(c.extra[index] | (c.extra[index + 1] << 8));
    }
    switch (index) {
    case GCW_HBRBACKGROUND: return c.background;
    case GCW_HCURSOR: return c.cursor;
    case GCW_HICON: return c.icon;
    case GCW_HMODULE: return c.instance;
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c.cbWndExtra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c.extra.size());
    case GCW_STYLE: return c.style;
    default: return 0;
    }
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
    Window* w = CheckWnd(hwnd, "SetClassWord");
    if (!w) return 0;
    WndClass& c = *w->cls;
    // Also reports an offset outside the class bytes, so the check below just returns 0.
    WORD old = GetClassWord(hwnd, index);
    if (index >= 0) {
        if (static_cast<size_t>(index) + 2 > c.extra.size()) return 0;
        c.extra[index] = LOBYTE(value);
        c.extra[index + 1] = HIBYTE(value);
        return old;
    }
    switch (index) {
    case GCW_HBRBACKGROUND: c.background = value; break;
    case GCW_HCURSOR: c.cursor = value; break;
    case GCW_HICON: c.icon = value; break;
    case GCW_STYLE: c.style = value; break;
    // The module, the two sizes and unknown indexes cannot be set.
    default: return 0;
    }
    return old;
}

LONG GetClassLong(HWND hwnd, int index) {
    Window* w = CheckWnd(hwnd, "GetClassLong");
    if (!w) return 0;
    if (index < 0 || static_cast<size_t>(index) + 4 > w->cls->extra.size()) return 0;
    const uint8_t* p = &w->cls->extra[index];
    // The top byte is widened to unsigned first, so that shifting it by 24 cannot overflow an int.
    // Bytes 78 56 34 12 give 0x12345678.
    return static_cast<LONG>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
    Window* w = CheckWnd(hwnd, "SetClassLong");
    if (!w) return 0;
    if (index < 0 || static_cast<size_t>(index) + 4 > w->cls->extra.size()) return 0;
    LONG old = GetClassLong(hwnd, index);
    uint8_t* p = &w->cls->extra[index];
    // Writes the lowest byte first, matching the order GetClassLong reads.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return old;
}

} // namespace win16
