#pragma once
// Menus as far as popup menus need them.
#include <cstddef>
#include <functional>

#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text);
BOOL DestroyMenu(HMENU menu);
// A menu template in memory: header {version, offset}, then items {flags, [id], text}, MF_END on
// the last item of each level.
HMENU LoadMenuIndirect(const void* menuTemplate, DWORD size);
HMENU LoadMenu(HINSTANCE instance, const char* name);
HMENU GetSubMenu(HMENU menu, int pos);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char* buffer, int cchMax, UINT flags);
// The previous state, or -1 for no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT enable);
int CheckMenuItem(HMENU menu, UINT item, UINT check);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

} // namespace win16

namespace win16::ext {

// A menu resource as a module's descriptor carries it (RT_MENU `record`); a resource may carry
// the template bytes instead.
struct MenuTemplateItem {
    UINT flags = 0; // MF_POPUP, MF_GRAYED, MF_CHECKED, MF_SEPARATOR ...
    UINT id = 0;
    const char* text = nullptr;
    const MenuTemplateItem* popup = nullptr; // the items of a popup
    size_t popupCount = 0;
};
struct MenuTemplate {
    const MenuTemplateItem* items = nullptr;
    size_t count = 0;
};

// Chooses from a popup menu: the command id, or 0 to dismiss it. Without a hook the menu is dismissed.
using PopupMenuHook = std::function<UINT(HMENU menu, int x, int y, HWND owner)>;
void SetPopupMenuHook(PopupMenuHook hook);

} // namespace win16::ext
