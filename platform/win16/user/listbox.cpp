// The "ListBox" control and the combo box's "ComboLBox" list. Every selection change, also one a
// program makes, is drawn at once (ODA_SELECT for an owner-drawn list), so an owner that follows
// the selection through its drawing sees each one.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "win16/gdi/gdi.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/focus.h"
#include "win16/user/lists.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

// Runs list box windows from one window procedure, with the state of each window held in a map
// keyed by its handle. WM_NCCREATE makes the entry, WM_NCDESTROY removes it, and the messages
// between look it up first. Mouse and keyboard input goes through UserSelect, which moves the
// selection with Select and then reports it with Notify; selection messages from a program call
// Select directly and report nothing. Drawing, measuring and comparing may be handed to an owner
// window by SendMessage. Its handler can destroy the list or change its items, so state is looked
// up again after such calls before further use.
constexpr size_t kMaxItems = 0x7FFF;
constexpr int kDefaultItemHeight = 16;

struct Item {
    std::string text;
    LPARAM data = 0;
};

// An index of -1 in cur means no selection, and top is the index of the item on the first visible
// row. One itemHeight serves all items. Inserting and deleting must adjust cur so that it stays on
// the same item.
struct ListState {
    std::vector<Item> items;
    int cur = -1;
    int top = 0;
    int itemHeight = kDefaultItemHeight;
    bool tracking = false;
    HWND combo = 0; // the combo box a "ComboLBox" belongs to
};

// A std::map keeps its elements in place, so a ListState pointer survives the creation or
// destruction of other lists and dangles only once its own entry is erased.
std::map<HWND, ListState> lists;

ResetHook reset(ResetOrder::Windows, [] { lists.clear(); });

// Null also means that the window has been destroyed, which is how callers test for survival after
// a SendMessage.
ListState* State(HWND hwnd) {
    auto it = lists.find(hwnd);
    return it == lists.end() ? nullptr : &it->second;
}

DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

// A combo's list takes the combo's owner-draw and sort styles.
bool OwnerDraw(HWND hwnd, const ListState& s) {
    DWORD st = s.combo ? Style(s.combo) : Style(hwnd);
    return (st & (s.combo ? CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE
                          : LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Decides what an item is made of: when this is false, the lParam of an add or find message is the
// item's data value and not a text pointer.
bool HasStrings(HWND hwnd, const ListState& s) {
    if (!OwnerDraw(hwnd, s)) return true;
    DWORD st = s.combo ? Style(s.combo) : Style(hwnd);
    return (st & (s.combo ? CBS_HASSTRINGS : LBS_HASSTRINGS)) != 0;
}

bool Sorted(HWND hwnd, const ListState& s) {
    return s.combo ? (Style(s.combo) & CBS_SORT) != 0 : (Style(hwnd) & LBS_SORT) != 0;
}

// Who draws and measures the items, and under which id and type.
struct Owner {
    HWND window = 0;
    UINT type = ODT_LISTBOX;
    UINT id = 0;
    HWND item = 0;
};

// For a combo's list the owner is the combo's parent, and the id, type and item handle are the
// combo's, so the owner sees the combo and not its inner list window.
Owner OwnerOf(HWND hwnd, const ListState& s) {
    if (s.combo) return {GetParent(s.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(s.combo)), s.combo};
    return {GetParent(hwnd), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), hwnd};
}

// A combo's list reports to the combo, which gets the code in wParam. Other lists tell their
// parent only with LBS_NOTIFY, except that LBN_ERRSPACE goes out regardless of the style.
void Notify(HWND hwnd, WORD code) {
    ListState* s = State(hwnd);
    if (!s) return;
    if (s->combo) {
        if (IsWindow(s->combo)) SendMessage(s->combo, kListToCombo, code, 0);
        return;
    }
    if ((Style(hwnd) & LBS_NOTIFY) || code == LBN_ERRSPACE) NotifyParent(hwnd, code);
}

RECT ItemRect(HWND hwnd, const ListState& s, int index) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Rows count from top: with top 3 and height 16, item 5 spans 32 to 48. An item scrolled off
    // above gets negative coordinates.
    rc.top = static_cast<int16_t>((index - s.top) * s.itemHeight);
    rc.bottom = static_cast<int16_t>(rc.top + s.itemHeight);
    return rc;
}

// The highlight comes from cur, so a caller must store the new selection before drawing. The index
// is checked here because an owner's handler may have removed items between two draws.
void DrawItem(HWND hwnd, HDC dc, int index, UINT action) {
    ListState* s = State(hwnd);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
    RECT rc = ItemRect(hwnd, *s, index);
    bool selected = index == s->cur;
    if (OwnerDraw(hwnd, *s)) {
        Owner o = OwnerOf(hwnd, *s);
        if (!IsWindow(o.window)) return; // a list without an owner has nobody to draw it
        // The owner gets the item's data, not its text; an owner of a list with strings can fetch
        // the text with LB_GETTEXT.
        DRAWITEMSTRUCT di{o.type,
                          o.id,
                          static_cast<UINT>(index),
                          action,
                          static_cast<UINT>((selected ? ODS_SELECTED : 0) |
                                            (GetFocus() == hwnd && selected ? ODS_FOCUS : 0)),
                          o.item,
                          dc,
                          rc,
                          s->items[static_cast<size_t>(index)].data};
        SendMessage(o.window, WM_DRAWITEM, static_cast<WPARAM>(o.id), reinterpret_cast<LPARAM>(&di));
        return;
    }
    FillRect(dc, &rc, GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string& text = s->items[static_cast<size_t>(index)].text;
    TextOut(dc, rc.left + 2, rc.top, text.c_str(), static_cast<int>(text.size()));
}

// Moves the selection, drawing the item that lost it and the one that got it.
void Select(HWND hwnd, int index) {
    ListState* s = State(hwnd);
    if (!s) return;
    int old = s->cur;
    // Set before any drawing, so that the old row is drawn as unselected and the new one as
    // selected.
    s->cur = index;
    if (index >= 0) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // With a client height of 80 and items of 16 there are 5 whole rows; selecting item 7
        // while top is 0 moves top to 7 - 5 + 1 = 3. At least one row is assumed, even in a very
        // low window.
        int rows = std::max(1, rc.bottom / s->itemHeight);
        if (index < s->top) s->top = index;
        if (index >= s->top + rows) s->top = index - rows + 1;
    }
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    if (old != index && old >= 0) DrawItem(hwnd, dc, old, ODA_SELECT);
    // Drawing the old row may have let the owner destroy the window. Selecting the current item
    // again still draws it once.
    if (index >= 0 && State(hwnd)) DrawItem(hwnd, dc, index, ODA_SELECT);
    ReleaseDC(hwnd, dc);
}

// Where the owner's WM_COMPAREITEM puts an item among the others (after its equals).
int SortedPlace(HWND hwnd, LPARAM data) {
    ListState* s = State(hwnd);
    Owner o = s ? OwnerOf(hwnd, *s) : Owner{};
    int lo = 0, hi = s ? static_cast<int>(s->items.size()) : 0;
    // A binary search in which the owner does the comparing, so the existing items must already be
    // in the owner's order. Adding 20 to 10, 20, 20, 30 tests index 2 (equal, lo becomes 3), then
    // index 3 (smaller, hi becomes 3), and ends at 3, behind both equals.
    while (lo < hi && IsWindow(o.window)) {
        int mid = (lo + hi) / 2;
        // Looked up on each round, because the previous WM_COMPAREITEM may have destroyed the list
        // or shortened it.
        if (!(s = State(hwnd)) || mid >= static_cast<int>(s->items.size())) return 0;
        // The new item is not in the list yet, so 0xFFFF stands in place of its index.
        COMPAREITEMSTRUCT ci{o.type,
                             o.id,
                             o.item,
                             0xFFFF,
                             data,
                             static_cast<UINT>(mid),
                             s->items[static_cast<size_t>(mid)].data};
        // Cut to 16 bits so that an answer of 0xFFFF counts as -1.
        auto r = static_cast<int16_t>(
            SendMessage(o.window, WM_COMPAREITEM, static_cast<WPARAM>(o.id), reinterpret_cast<LPARAM>(&ci)));
        if (r < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    s = State(hwnd);
    return s ? std::min(lo, static_cast<int>(s->items.size())) : 0;
}

// LB_ADDSTRING passes sortedAdd and lets the sort style choose the place; LB_INSERTSTRING keeps
// its own index even in a sorted list. The item limit keeps indexes within a positive int16_t, the
// form in which the messages carry them.
LRESULT Insert(HWND hwnd, ListState& s, int at, LPARAM lParam, bool sortedAdd) {
    if (s.items.size() >= kMaxItems) {
        Notify(hwnd, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    Item item;
    if (HasStrings(hwnd, s)) {
        const char* text = reinterpret_cast<const char*>(lParam);
        item.text = text ? text : "";
    } else {
        item.data = lParam;
    }
    int n = static_cast<int>(s.items.size());
    if (sortedAdd && Sorted(hwnd, s) && HasStrings(hwnd, s)) {
        // upper_bound puts a new text behind those that compare equal, so equal entries stay in
        // the order they were added.
        auto pos = std::upper_bound(
            s.items.begin(), s.items.end(), item.text,
            [](const std::string& t, const Item& i) { return lstrcmpi(t.c_str(), i.text.c_str()) < 0; });
        at = static_cast<int>(pos - s.items.begin());
    } else if (sortedAdd && Sorted(hwnd, s)) {
        at = SortedPlace(hwnd, item.data);
        // If the owner destroyed the list while comparing, s is a dangling reference, so this
        // check must come before the next use of it.
        if (!State(hwnd)) return LB_ERR;
    } else if (at < 0 || at > n) {
        // A negative index appends. With 3 items, 3 also appends, while 4 is refused.
        if (at > n) return LB_ERR;
        at = n;
    }
    s.items.insert(s.items.begin() + at, std::move(item));
    // Keeps the selection on the same item: with cur 2, an insertion at 2 moves it to 3 and one at
    // 3 leaves it. No selection stays -1, since the place is at least 0.
    if (s.cur >= at) ++s.cur;
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

// Case-insensitive prefix or whole-text search, starting after `after` and wrapping round.
LRESULT Find(HWND hwnd, const ListState& s, int after, LPARAM lParam, bool exact) {
    int n = static_cast<int>(s.items.size());
    if (n == 0) return LB_ERR;
    bool strings = HasStrings(hwnd, s);
    const char* text = reinterpret_cast<const char*>(lParam);
    if (strings && !text) return LB_ERR;
    std::string key = strings ? text : "";
    // With 5 items and after at 4, start is 5 and the modulo below wraps it to 0. The item at
    // after itself is tried last, so a sole match is still found.
    int start = after < 0 || after >= n ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        const Item& it = s.items[static_cast<size_t>(i)];
        bool match;
        // Without strings, lParam is compared as a value and is not read as a pointer.
        if (!strings)
            match = it.data == lParam;
        else if (exact)
            match = FoldCompare(it.text, key) == 0;
        else
            match = it.text.size() >= key.size() &&
                    FoldCompare(std::string_view(it.text).substr(0, key.size()), key) == 0;
        if (match) return i;
    }
    return LB_ERR;
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        ListState* owner = State(hwnd);
        HWND to = owner ? OwnerOf(hwnd, *owner).window : 0;
        FillRect(dc, &rc, ControlColour(hwnd, to, dc, CTLCOLOR_LISTBOX, WHITE_BRUSH));
        HFONT font = static_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : 0;
        // Looked up afresh, because the colour and font requests above may have run other code.
        ListState* s = State(hwnd);
        // One row more than fits whole, to cover a partly visible one at the bottom: height 100
        // with items of 16 gives 6 + 1 = 7.
        int rows = s ? rc.bottom / std::max(1, s->itemHeight) + 1 : 0;
        for (int i = s ? s->top : 0; s && i < static_cast<int>(s->items.size()) && i < s->top + rows; ++i) {
            DrawItem(hwnd, dc, i, ODA_DRAWENTIRE);
            // An owner's drawing handler may have destroyed the list; a null state ends the loop.
            s = State(hwnd);
        }
        if (old) SelectObject(dc, old);
    }
    // Called even without a device context, since each BeginPaint needs its EndPaint.
    EndPaint(hwnd, &ps);
}

// Clamping lets callers pass an index beyond either end. An unchanged selection sends nothing, and
// the notification follows the change so that a handler asking for LB_GETCURSEL gets the new item.
void UserSelect(HWND hwnd, int index) {
    ListState* s = State(hwnd);
    if (!s || s->items.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(s->items.size()) - 1);
    if (index == s->cur) return;
    Select(hwnd, index);
    Notify(hwnd, LBN_SELCHANGE);
}

void OnKey(HWND hwnd, int vk) {
    ListState* s = State(hwnd);
    if (!s) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // A page is one row less than the view, so one item stays in sight as context: 80 / 16 - 1 =
    // 4.
    int page = std::max(1, rc.bottom / s->itemHeight - 1);
    int cur = s->cur;
    switch (vk) {
    // With no selection, up and down both go to item 0: down reaches it as -1 + 1.
    case VK_UP: UserSelect(hwnd, cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: UserSelect(hwnd, cur + 1); break;
    case VK_PRIOR: UserSelect(hwnd, cur - page); break;
    case VK_NEXT: UserSelect(hwnd, cur + page); break;
    case VK_HOME: UserSelect(hwnd, 0); break;
    case VK_END: UserSelect(hwnd, static_cast<int>(s->items.size()) - 1); break;
    // In a combo's list, return reports the same code as a finished mouse choice, and escape below
    // reports a cancel. A plain list ignores both keys.
    case VK_RETURN:
        if (s->combo) Notify(hwnd, LBN_DBLCLK);
        break;
    case VK_ESCAPE:
        if (s->combo) Notify(hwnd, LBN_SELCANCEL);
        break;
    default: break;
    }
}

int IndexAt(HWND hwnd, const ListState& s, LPARAM lParam) {
    int y = static_cast<int16_t>(HIWORD(lParam));
    // With top 3 and height 16, y = 40 gives 3 + 2 = 5. Negative y needs its own case because -5 /
    // 16 truncates to 0 and would hit the first visible row.
    int i = s.top + (y < 0 ? -1 : y / std::max(1, s.itemHeight));
    return i >= 0 && i < static_cast<int>(s.items.size()) ? i : -1;
}

// Runs once, at WM_CREATE, and asks for a single height for the whole list. The current height is
// filled in beforehand, so an owner that leaves it alone keeps the default of 16.
void MeasureFixed(HWND hwnd, ListState& s) {
    if (!OwnerDraw(hwnd, s)) return;
    Owner o = OwnerOf(hwnd, s);
    if (!IsWindow(o.window)) return;
    MEASUREITEMSTRUCT mi{o.type, o.id, 0, 0, static_cast<UINT>(s.itemHeight), 0};
    SendMessage(o.window, WM_MEASUREITEM, static_cast<WPARAM>(o.id), reinterpret_cast<LPARAM>(&mi));
    // A zero height is ignored because Select and OnKey divide by it.
    if (ListState* again = State(hwnd); again && mi.itemHeight > 0) again->itemHeight = mi.itemHeight;
}

} // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r; ControlFont(hwnd, msg, wParam, &r)) return r;
    if (msg == WM_NCCREATE) {
        // Made here so that it exists by WM_CREATE, and overwritten so that a reused handle does
        // not inherit old items.
        ListState& fresh = lists[hwnd];
        fresh = ListState{};
        // A combo makes its list with itself as the creation parameter.
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The class may be given as an atom in place of a string pointer, which must not be read
        // as text.
        if (cs && cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass) && FoldEqual(cs->lpszClass, "ComboLBox"))
            fresh.combo = static_cast<HWND>(reinterpret_cast<intptr_t>(cs->lpCreateParams));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    ListState* s = State(hwnd);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    int n = static_cast<int>(s->items.size());
    // Indexes are signed 16-bit values, so 0xFFFF is -1 and invalid. The item helper below does no
    // checking and relies on this test; both see a later reassignment of s, as they capture by
    // reference.
    auto valid = [&](WPARAM i) { return static_cast<int16_t>(i) >= 0 && static_cast<int16_t>(i) < n; };
    auto item = [&](WPARAM i) -> Item& { return s->items[static_cast<size_t>(static_cast<int16_t>(i))]; };
    switch (msg) {
    case WM_CREATE: MeasureFixed(hwnd, *s); return 0;
    // After the erase s dangles, so nothing but the default handling may follow.
    case WM_NCDESTROY: lists.erase(hwnd); return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_SETFOCUS: Notify(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hwnd, LBN_KILLFOCUS); return 0;
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_CHAR: {
        if (!HasStrings(hwnd, *s)) return 0;
        char key[2] = {static_cast<char>(wParam), 0};
        // Starting after the current item makes repeated presses of a letter step through the
        // items that begin with it. The key buffer only has to last for this call.
        LRESULT i = Find(hwnd, *s, s->cur, reinterpret_cast<LPARAM>(key), false);
        if (i >= 0) UserSelect(hwnd, static_cast<int>(i));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // A combo's list does not take the focus on a click. SetFocus sends messages, hence the
        // new lookup after it.
        if (!s->combo && GetFocus() != hwnd) SetFocus(hwnd);
        if (!(s = State(hwnd))) return 0;
        // Set before UserSelect, because its notification may destroy the list and s is not
        // touched afterwards.
        s->tracking = true;
        int i = IndexAt(hwnd, *s, lParam);
        if (i >= 0) UserSelect(hwnd, i);
        return 0;
    }
    case WM_LBUTTONUP:
        // A release counts as a choice only if the button went down in this list.
        if (s->tracking && s->combo) {
            s->tracking = false;
            Notify(hwnd, LBN_DBLCLK); // chosen: the combo closes the list
        }
        s->tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        if (IndexAt(hwnd, *s, lParam) >= 0) Notify(hwnd, LBN_DBLCLK);
        return 0;
    case WM_VSCROLL: {
        int top = s->top;
        if (wParam == SB_LINEUP) top -= 1;
        if (wParam == SB_LINEDOWN) top += 1;
        if (wParam == SB_THUMBPOSITION || wParam == SB_THUMBTRACK) top = LOWORD(lParam);
        // The last item may be scrolled up to the first row, so the limit is n - 1; an empty list
        // stays at 0.
        s->top = std::clamp(top, 0, std::max(0, n - 1));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_ADDSTRING: return Insert(hwnd, *s, -1, lParam, true);
    case LB_INSERTSTRING: return Insert(hwnd, *s, static_cast<int16_t>(wParam), lParam, false);
    case LB_DELETESTRING: {
        if (!valid(wParam)) return LB_ERR;
        int i = static_cast<int16_t>(wParam);
        Owner o = OwnerOf(hwnd, *s);
        if (OwnerDraw(hwnd, *s) && IsWindow(o.window)) {
            struct {
                UINT CtlType, CtlID, itemID;
                HWND hwndItem;
                LPARAM itemData;
            } del{o.type, o.id, static_cast<UINT>(i), o.item, item(wParam).data};
            // Sent while the item is still in the list, so the owner can release what its data
            // refers to before the entry goes.
            SendMessage(o.window, WM_DELETEITEM, static_cast<WPARAM>(o.id), reinterpret_cast<LPARAM>(&del));
            // The handler may have destroyed the list or removed items, so both are checked before
            // erasing.
            if (!(s = State(hwnd)) || i >= static_cast<int>(s->items.size())) return LB_ERR;
        }
        s->items.erase(s->items.begin() + i);
        // Deleting the selected item leaves no selection, and -1 then fails the next test.
        // Otherwise cur follows its item: with cur 4, deleting 2 gives 3.
        if (s->cur == i) s->cur = -1;
        if (s->cur > i) --s->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(s->items.size());
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = -1;
        s->top = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL: return s->cur;
    case LB_SETCURSEL: {
        int i = static_cast<int16_t>(wParam);
        if (i >= n) return LB_ERR;
        Select(hwnd, i < 0 ? -1 : i);
        // Clearing the selection with -1 also returns LB_ERR, so that answer alone does not mean
        // failure.
        return i < 0 ? LB_ERR : i;
    }
    case LB_GETSEL: return valid(wParam) ? (static_cast<int16_t>(wParam) == s->cur ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
        int i = static_cast<int16_t>(LOWORD(lParam));
        if (i >= n) return LB_ERR;
        Select(hwnd, wParam ? i : -1);
        return 0;
    }
    case LB_SELECTSTRING: {
        LRESULT i = Find(hwnd, *s, static_cast<int16_t>(wParam), lParam, false);
        if (i >= 0) Select(hwnd, static_cast<int>(i));
        return i;
    }
    case LB_FINDSTRING: return Find(hwnd, *s, static_cast<int16_t>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT: return Find(hwnd, *s, static_cast<int16_t>(wParam), lParam, true);
    case LB_GETTEXT: {
        // The message carries no size: callers size the buffer from LB_GETTEXTLEN.
        if (!valid(wParam) || !lParam) return LB_ERR;
        char* out = reinterpret_cast<char*>(lParam);
        // Without strings the caller gets the leading sizeof(DWORD) bytes of the data value and no
        // terminator; LB_GETTEXTLEN reports the same size.
        if (!HasStrings(hwnd, *s)) {
            LPARAM data = item(wParam).data;
            std::copy_n(reinterpret_cast<const char*>(&data), sizeof(DWORD), out);
            return sizeof(DWORD);
        }
        const std::string& t = item(wParam).text;
        std::copy(t.begin(), t.end(), out);
        // The terminator is not counted in LB_GETTEXTLEN, so the buffer needs one byte more than
        // that.
        out[t.size()] = '\0';
        return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(wParam)) return LB_ERR;
        return HasStrings(hwnd, *s) ? static_cast<LRESULT>(item(wParam).text.size()) : sizeof(DWORD);
    case LB_GETITEMDATA: return valid(wParam) ? item(wParam).data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wParam)) return LB_ERR;
        item(wParam).data = lParam;
        return 0;
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
        if (!valid(wParam)) return LB_ERR;
        s->top = static_cast<int16_t>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(wParam) || !lParam) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, *s, static_cast<int16_t>(wParam));
        return 0;
    }
    case LB_GETITEMHEIGHT: return s->itemHeight;
    case LB_SETITEMHEIGHT:
        // Zero is refused because the height is used as a divisor. The index in wParam is not
        // read, as all items share one height.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
        s->itemHeight = LOWORD(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_SETCOLUMNWIDTH: return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
