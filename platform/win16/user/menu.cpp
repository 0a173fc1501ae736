// Menu records and the popup menu loop, which a test hook answers.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win16/handles.h"
#include "win16/kernel/resources.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/menu.h"
#include "win16/user/queue.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// One row of a menu. MF_POPUP in flags decides which field counts: popup holds the submenu's
// handle when it is set, id holds the command when it is not.
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup = 0;
    std::string text;
};

// Submenus are held by handle, not by pointer, so one that has been destroyed shows up as a failed
// lookup. systemOf is zero for an ordinary menu.
struct Menu {
    HMENU handle = 0;
    std::vector<MenuItem> items;
    HWND systemOf = 0;
};

// Owns the records. The handle table is given the same addresses, which unique_ptr keeps fixed
// while this vector grows.
std::vector<std::unique_ptr<Menu>> menus;
PopupMenuHook popupHook;

// A null call makes the lookup quiet, for submenu handles that may have gone stale. With a name, a
// bad handle is reported as misuse.
Menu* FindMenu(HMENU h, const char* call) {
    Menu* m = Lookup<Menu>(h, HandleKind::Menu);
    if (!m && call) ReportMisuse(std::string(call) + ": " + std::to_string(h) + " is not a menu");
    return m;
}

HMENU NewMenu() {
    auto m = std::make_unique<Menu>();
    m->handle = AllocHandle(HandleKind::Menu, m.get());
    if (!m->handle) return 0;
    menus.push_back(std::move(m));
    return menus.back()->handle;
}

// The item by command (searching popups too) or by position.
MenuItem* FindItem(Menu* m, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    // Depth first, in item order. A popup item does not match by its own id, so it can be reached
    // by position but not by command.
    for (MenuItem& it : m->items) {
        if (!(it.flags & MF_POPUP) && it.id == item) return &it;
        if (it.flags & MF_POPUP)
            if (Menu* sub = FindMenu(it.popup, nullptr))
                if (MenuItem* found = FindItem(sub, item, flags)) return found;
    }
    return nullptr;
}

// Reads one level of a template; false when it runs past the end.
bool ParseLevel(const uint8_t*& p, const uint8_t* end, HMENU into, int depth) {
    // The top level is depth 0, so 17 nested levels are accepted and an 18th fails the whole
    // template.
    if (depth > 16) return false;
    for (;;) {
        if (end - p < 2) return false;
        // Low byte first: bytes 90 00 give 0x0090, which is MF_POPUP | MF_END, and then no id
        // follows.
        UINT flags = static_cast<UINT>(p[0] | (p[1] << 8));
        p += 2;
        UINT id = 0;
        if (!(flags & MF_POPUP)) {
            if (end - p < 2) return false;
            id = static_cast<UINT>(p[0] | (p[1] << 8));
            p += 2;
        }
        // The terminator has to lie before end, otherwise building the string would read past the
        // template.
        const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul) return false;
        std::string text(reinterpret_cast<const char*>(p));
        p = static_cast<const uint8_t*>(nul) + 1;
        UINT itemFlags = flags & ~MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            if (!sub) return false;
            // Attached before its own items are parsed, so that after a failure DestroyMenu on the
            // root reaches this submenu too.
            AppendMenu(into, itemFlags, sub, text.c_str());
            if (!ParseLevel(p, end, sub, depth + 1)) return false;
        } else {
            // Empty text with no flag except MF_END is passed as null, which AppendMenu turns into
            // a separator.
            AppendMenu(into, itemFlags, id, text.empty() && !(flags & ~MF_END) ? nullptr : text.c_str());
        }
        // On a popup item this is reached after its sublevel is read; flags is local, so the inner
        // MF_END does not end this level.
        if (flags & MF_END) return true;
    }
}

} // namespace

void SetPopupMenuHook(PopupMenuHook hook) {
    popupHook = std::move(hook);
}

void ResetMenus() {
    for (auto& m : menus) FreeHandle(m->handle);
    menus.clear();
    popupHook = nullptr;
}

void CollectMenuLeaks(std::vector<std::string>& leaks) {
    // System menus are left out because GetSystemMenu makes them on demand. A submenu still alive
    // is listed separately from its parent.
    for (auto& m : menus)
        if (!m->systemOf) leaks.push_back("menu " + std::to_string(m->handle));
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

HMENU CreateMenu() {
    return NewMenu();
}
HMENU CreatePopupMenu() {
    return NewMenu();
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text) {
    Menu* m = FindMenu(menu, "AppendMenu");
    if (!m) return FALSE;
    MenuItem it;
    // MF_BYPOSITION says how to look an item up and is not part of its state.
    it.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP)
        it.popup = static_cast<HMENU>(idOrPopup);
    else
        it.id = idOrPopup;
    // Resource-style text is a number in a pointer's place and must not be read as a string; such
    // an item keeps empty text.
    if (text && !IS_INTRESOURCE(text) && !(flags & MF_SEPARATOR)) it.text = text;
    if (!text && !(flags & MF_POPUP)) it.flags |= MF_SEPARATOR;
    m->items.push_back(std::move(it));
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = FindMenu(menu, "DestroyMenu");
    if (!m) return FALSE;
    // The submenu handles are copied out first, because erasing the record below destroys m and
    // its items.
    std::vector<HMENU> subs;
    for (MenuItem& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.popup);
    FreeHandle(menu);
    for (auto i = menus.begin(); i != menus.end(); ++i)
        if (i->get() == m) {
            menus.erase(i);
            break;
        }
    // The quiet lookup skips submenus already gone. As the parent's handle is freed before this
    // loop, menus that contain each other do not recurse forever.
    for (HMENU s : subs)
        if (Lookup<Menu>(s, HandleKind::Menu)) DestroyMenu(s);
    return TRUE;
}

HMENU LoadMenuIndirect(const void* menuTemplate, DWORD size) {
    if (!menuTemplate || size < 4) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(menuTemplate);
    const uint8_t* end = p + size;
    WORD offset = static_cast<WORD>(p[2] | (p[3] << 8));
    // The items start after the 4-byte header plus offset. With size 10 and offset 6 this passes,
    // but ParseLevel then finds no bytes and the load fails.
    if (4u + offset > size) return 0;
    p += 4 + offset;
    HMENU menu = CreateMenu();
    if (!menu) return 0;
    if (!ParseLevel(p, end, menu, 0)) {
        DestroyMenu(menu); // a damaged template gives no menu
        return 0;
    }
    return menu;
}

HMENU GetSubMenu(HMENU menu, int pos) {
    Menu* m = FindMenu(menu, "GetSubMenu");
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return 0;
    const MenuItem& it = m->items[pos];
    return (it.flags & MF_POPUP) ? it.popup : 0;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenu(menu, "GetMenuItemCount");
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    Menu* m = FindMenu(menu, "GetMenuItemID");
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return 0xFFFF;
    const MenuItem& it = m->items[pos];
    return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* m = FindMenu(menu, "GetMenuState");
    MenuItem* it = m ? FindItem(m, item, flags) : nullptr;
    if (!it) return 0xFFFF;
    if (it->flags & MF_POPUP) {
        Menu* sub = FindMenu(it->popup, nullptr);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // For a popup the item count goes in the high byte: three items under a grayed popup give
        // 0x0311. A stale submenu counts as empty.
        return static_cast<UINT>((count << 8) | (it->flags & 0xFF));
    }
    return it->flags & 0xFFFF;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int cchMax, UINT flags) {
    Menu* m = FindMenu(menu, "GetMenuString");
    MenuItem* it = m ? FindItem(m, item, flags) : nullptr;
    if (!it || !buffer || cchMax <= 0) return 0;
    // One byte is kept for the terminator: "Copy" with cchMax 4 is stored as "Cop" and 3 is
    // returned.
    int n = std::min(static_cast<int>(it->text.size()), cchMax - 1);
    std::memcpy(buffer, it->text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    Menu* m = FindMenu(menu, "EnableMenuItem");
    MenuItem* it = m ? FindItem(m, item, enable) : nullptr;
    if (!it) return -1;
    int old = static_cast<int>(it->flags & (MF_GRAYED | MF_DISABLED));
    // The same argument carries the lookup mode and the new state, so it is masked to the two
    // state bits. MF_ENABLED is zero and clears both.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

int CheckMenuItem(HMENU menu, UINT item, UINT check) {
    Menu* m = FindMenu(menu, "CheckMenuItem");
    MenuItem* it = m ? FindItem(m, item, check) : nullptr;
    if (!it) return -1;
    int old = static_cast<int>(it->flags & MF_CHECKED);
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!CheckWnd(hwnd, "GetSystemMenu")) return 0;
    for (auto& m : menus)
        if (m->systemOf == hwnd) return revert ? 0 : m->handle;
    if (revert) return 0;
    HMENU h = NewMenu();
    // Marking the menu with its window makes later calls return the same handle and keeps it out
    // of the leak list.
    if (h) FindMenu(h, nullptr)->systemOf = hwnd;
    return h;
}

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    AssertLayerThread();
    if (!FindMenu(menu, "TrackPopupMenu") || !CheckWnd(owner, "TrackPopupMenu")) return FALSE;
    if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
    // Sent before the hook runs, so the owner can enable, check or add items that the choice will
    // then see.
    SendMessage(owner, WM_INITMENU, menu, 0);
    SendMessage(owner, WM_INITMENUPOPUP, menu, MAKELPARAM(0, 0));
    UINT chosen = popupHook ? popupHook(menu, x, y, owner) : 0;
    // Looked up again because the message handlers or the hook may have destroyed the menu since
    // the first check.
    Menu* m = FindMenu(menu, nullptr);
    MenuItem* it = (m && chosen) ? FindItem(m, chosen, MF_BYCOMMAND) : nullptr;
    if (it && !(it->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)))
        SendMessage(owner, WM_MENUSELECT, chosen, MAKELPARAM(static_cast<WORD>(it->flags), menu));
    else
        chosen = 0; // a disabled item cannot be chosen
    SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    // Posted, not sent, so the command is handled after this call has returned. TRUE comes back
    // even when nothing was chosen.
    if (chosen) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
    return TRUE;
}

} // namespace win16

namespace win16::ext {
namespace {

bool BuildLevel(HMENU into, const MenuTemplateItem* items, size_t count, int depth) {
    // A null list is accepted only with a count of zero, which gives an empty popup.
    if (depth > 16 || (count && !items)) return false;
    for (size_t i = 0; i < count; ++i) {
        const MenuTemplateItem& it = items[i];
        if (it.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            if (!sub) return false;
            AppendMenu(into, it.flags, sub, it.text ? it.text : "");
            if (!BuildLevel(sub, it.popup, it.popupCount, depth + 1)) return false;
        } else {
            AppendMenu(into, it.flags, it.id, it.text);
        }
    }
    return true;
}

} // namespace
} // namespace win16::ext

namespace win16 {

HMENU LoadMenu(HINSTANCE instance, const char* name) {
    const ext::ResourceRecord* rec = ext::FindResourceRecord(instance, RT_MENU, name);
    if (!rec) return 0;
    // Without a structured record the resource may still carry template bytes, which take the
    // parsing route instead.
    if (!rec->record) return rec->bytes ? LoadMenuIndirect(rec->bytes, static_cast<DWORD>(rec->size)) : 0;
    auto* t = static_cast<const ext::MenuTemplate*>(rec->record);
    HMENU menu = CreateMenu();
    if (menu && !ext::BuildLevel(menu, t->items, t->count, 0)) {
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

} // namespace win16
