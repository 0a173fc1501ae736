// The "ComboBox" control: a selection field (an "Edit" first child, or the combo itself for a
// drop-down list) over a hidden top-level "ComboLBox" list. The combo keeps no items of its own:
// every item message goes to the list window, so a program that subclasses the list answers
// them. Only typing makes CBN_EDITCHANGE; texts the combo sets itself do not.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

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

// Joins a field and a separate list window into one control and translates between them and the
// parent. Create builds both windows, ComboBoxProc passes CB_ messages on as LB_ messages through
// ToList, and the list reports back with kListToCombo, which FromList turns into CBN_
// notifications. Sent messages can run program code that destroys the combo or its list, so State
// is asked again after many of them before the state is used. An edit handle of 0 marks the
// drop-down list kind throughout.
constexpr WORD kEditId = 1001;
// Width of the strip at the right that acts as the drop button; the field gets the rest.
constexpr int kButtonWidth = 17;
constexpr int kDefaultFieldHeight = 16;
constexpr size_t kItemTextRoom = 255;

// What the combo remembers about its two windows. fieldHeight is the item height, and the field
// window is 4 taller; listHeight is fixed at creation and serves to answer
// CB_GETDROPPEDCONTROLRECT.
struct ComboState {
    HWND list = 0;
    HWND edit = 0;
    bool dropped = false;
    int settingText = 0; // the combo is setting its field's text
    int fieldHeight = kDefaultFieldHeight;
    int listHeight = 0;
};

std::map<HWND, ComboState> combos;

ResetHook reset(ResetOrder::Windows, [] { combos.clear(); });

// Returns null before creation and after WM_NCDESTROY. A list that is already gone is forgotten
// here, so callers need only test the handle for 0.
ComboState* State(HWND hwnd) {
    auto it = combos.find(hwnd);
    if (it == combos.end()) return nullptr;
    // The list is a window of its own: destroying the combo's top-level window takes it first.
    if (it->second.list && !IsWindow(it->second.list)) {
        it->second.list = 0;
        it->second.dropped = false;
    }
    return &it->second;
}

// The low two style bits hold the combo's kind as one number.
DWORD Kind(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x03;
}

bool OwnerDrawn(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Gives CB_ERR when the combo or its list is gone, so callers can treat that like an error from
// the list.
LRESULT ToList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* s = State(hwnd);
    return s && s->list ? SendMessage(s->list, msg, wParam, lParam) : CB_ERR;
}

std::string ItemText(HWND hwnd, int index) {
    LRESULT len = ToList(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (len < 0) return {};
    // LB_GETTEXT carries no size, and a list that is subclassed may answer both messages itself:
    // room for more than it said keeps a longer answer inside the buffer.
    std::string text(std::max<size_t>(static_cast<size_t>(len), kItemTextRoom) + 1, '\0');
    LRESULT got = ToList(hwnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // Trusts neither answer alone: the text ends at the returned length or at the first zero byte,
    // whichever comes first, and an error gives an empty text.
    text.resize(got < 0 ? 0 : std::min(static_cast<size_t>(got), std::strlen(text.c_str())));
    return text;
}

void SetFieldText(HWND hwnd, const std::string& text) {
    ComboState* s = State(hwnd);
    if (!s) return;
    if (s->edit) {
        // While the count is above 0, the edit's EN_CHANGE and EN_UPDATE are not passed on to the
        // parent. SetWindowText sends them before it returns, so the count has to surround the
        // call.
        ++s->settingText;
        SetWindowText(s->edit, text.c_str());
        if ((s = State(hwnd))) --s->settingText;
    }
    // Without an edit this repaint is the whole update, since Paint reads the selection from the
    // list itself.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The field shows the list's selection.
void ShowSelection(HWND hwnd) {
    LRESULT cur = ToList(hwnd, LB_GETCURSEL, 0, 0);
    // An owner-drawn list without CBS_HASSTRINGS holds plain values, not text, so the field is
    // left empty.
    bool strings = !OwnerDrawn(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & CBS_HASSTRINGS);
    SetFieldText(hwnd, cur >= 0 && strings ? ItemText(hwnd, static_cast<int>(cur)) : std::string());
}

void CloseUp(HWND hwnd) {
    ComboState* s = State(hwnd);
    if (!s || !s->dropped) return;
    // Cleared before the list is hidden and the parent told, so a nested CloseUp returns at once
    // and CBN_CLOSEUP is sent once.
    s->dropped = false;
    ShowWindow(s->list, SW_HIDE);
    NotifyParent(hwnd, CBN_CLOSEUP);
}

void DropDown(HWND hwnd) {
    ComboState* s = State(hwnd);
    if (!s || s->dropped || !s->list) return;
    // Sent before the list is placed, so the parent can still fill or resize it. The handler may
    // also destroy the combo, hence the new lookup.
    NotifyParent(hwnd, CBN_DROPDOWN);
    if (!(s = State(hwnd))) return;
    RECT rc;
    GetWindowRect(hwnd, &rc);
    s->dropped = true;
    // Below the combo, in the size the list has (its owner may have changed it on CBN_DROPDOWN);
    // on top, so FindWindow finds the one dropped last.
    SetWindowPos(s->list, HWND_TOP, rc.left, rc.bottom, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(s->list, SW_SHOWNA);
}

void Create(HWND hwnd, const CREATESTRUCT* cs) {
    ComboState& s = combos[hwnd];
    s = ComboState{};
    // Scroll bars asked of a combo are its list's.
    LRESULT style = GetWindowLong(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLong(hwnd, GWL_STYLE, style & ~LRESULT{WS_VSCROLL | WS_HSCROLL});
    HWND parent = GetParent(hwnd);
    if (OwnerDrawn(hwnd) && parent) {
        // The parent is asked for the field's height; item number 0xFFFF stands for the field
        // rather than a list item. An answer of 0 keeps the default.
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX,
                             static_cast<UINT>(GetDlgCtrlID(hwnd)),
                             0xFFFF,
                             0,
                             static_cast<UINT>(kDefaultFieldHeight),
                             0};
        SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(mi.CtlID), reinterpret_cast<LPARAM>(&mi));
        if (ComboState* again = State(hwnd); again && mi.itemHeight > 0) again->fieldHeight = mi.itemHeight;
    }
    ComboState* st = State(hwnd);
    if (!st) return;
    int width = cs ? cs->cx : 0;
    int fieldWindow = st->fieldHeight + 4;
    // The creation height covers field and list together: with cy 100 and the default field of 16,
    // the field window takes 20 and the list 80.
    st->listHeight = std::max(0, (cs ? cs->cy : 0) - fieldWindow);
    if (Kind(hwnd) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        if (GetWindowLong(hwnd, GWL_STYLE) & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
        st->edit = CreateWindowEx(0, "Edit", "", es, 0, 0, std::max(0, width - kButtonWidth), fieldWindow,
                                  hwnd, kEditId, cs ? cs->hInstance : 0, nullptr);
    }
    // The list is a popup, not a child, so it can reach beyond the combo. It receives the combo's
    // handle as its creation parameter, and its height is at least 1.
    HWND list = CreateWindowEx(0, "ComboLBox", "", WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, width,
                               std::max(1, (cs ? cs->cy : 0) - fieldWindow), hwnd, 0, cs ? cs->hInstance : 0,
                               reinterpret_cast<void*>(static_cast<intptr_t>(hwnd)));
    // Creating the list runs other window procedures, so the handle is stored only if the combo
    // still has its state.
    if ((st = State(hwnd))) st->list = list;
    // A list never dropped stays below every dropped one.
    if (list) SetWindowPos(list, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Shrinks the combo itself to the field; the requested height lives on in the list.
    SetWindowPos(hwnd, 0, 0, 0, width, fieldWindow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FromList(HWND hwnd, WORD code) {
    switch (code) {
    case LBN_SELCHANGE:
        // The field is updated first, so a parent that reads the text on CBN_SELCHANGE gets the
        // new choice.
        ShowSelection(hwnd);
        if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELCHANGE);
        break;
    case LBN_DBLCLK:
        // The parent learns whether the choice was accepted or cancelled before CBN_CLOSEUP
        // arrives.
        NotifyParent(hwnd, CBN_SELENDOK);
        CloseUp(hwnd);
        break;
    case LBN_SELCANCEL:
        NotifyParent(hwnd, CBN_SELENDCANCEL);
        CloseUp(hwnd);
        break;
    case LBN_ERRSPACE: NotifyParent(hwnd, CBN_ERRSPACE); break;
    default: break;
    }
}

void OnKey(HWND hwnd, int vk) {
    ComboState* s = State(hwnd);
    if (!s) return;
    // GetKeyState returns a negative value while the key is held down.
    bool alt = GetKeyState(VK_MENU) < 0;
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        s->dropped ? CloseUp(hwnd) : DropDown(hwnd);
        return;
    }
    // Return and Escape are used up here only while the list is open.
    if ((vk == VK_RETURN || vk == VK_ESCAPE) && s->dropped) {
        CloseUp(hwnd);
        return;
    }
    if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_END) {
        // Home and End belong to the edit field of a drop-down combo.
        if (s->edit && (vk == VK_HOME || vk == VK_END)) return;
        // The list moves its own selection, even while hidden.
        SendMessage(s->list, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    }
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    ComboState* s = State(hwnd);
    // With an edit field there is nothing for the combo to draw, but BeginPaint and EndPaint must
    // still pair up, so EndPaint stays outside this test.
    if (dc && s && !s->edit) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        rc.right = static_cast<int16_t>(std::max(0, rc.right - kButtonWidth));
        LRESULT cur = ToList(hwnd, LB_GETCURSEL, 0, 0);
        if (OwnerDrawn(hwnd) && GetParent(hwnd)) {
            // With no selection the parent is sent item 0xFFFF and item data 0, so it can still
            // draw the empty field.
            DRAWITEMSTRUCT di{ODT_COMBOBOX,
                              static_cast<UINT>(GetDlgCtrlID(hwnd)),
                              static_cast<UINT>(cur < 0 ? 0xFFFF : cur),
                              ODA_DRAWENTIRE,
                              static_cast<UINT>(GetFocus() == hwnd ? ODS_SELECTED | ODS_FOCUS : 0),
                              hwnd,
                              dc,
                              rc,
                              cur >= 0 ? ToList(hwnd, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0) : 0};
            SendMessage(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(di.CtlID),
                        reinterpret_cast<LPARAM>(&di));
        } else if (!OwnerDrawn(hwnd)) {
            std::string text = cur >= 0 ? ItemText(hwnd, static_cast<int>(cur)) : std::string();
            PaintControlText(dc, hwnd, rc, text.c_str(), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        Create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
        ComboState* s = State(hwnd);
        // Without a list the combo cannot work; -1 makes the window creation fail.
        return s && s->list ? 0 : -1;
    }
    ComboState* s = State(hwnd);
    if (!s) {
        if (LRESULT r; ControlFont(hwnd, msg, wParam, &r)) return r;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    LRESULT ignored = 0;
    switch (msg) {
    case WM_SETFONT:
        if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
        // The edit's handler may have ended the combo, so the state is fetched again before the
        // list gets the font.
        if ((s = State(hwnd)) && s->list) SendMessage(s->list, WM_SETFONT, wParam, lParam);
        ControlFont(hwnd, msg, wParam, &ignored);
        return 0;
    // Despite its name, the variable carries the real answer here.
    case WM_GETFONT: ControlFont(hwnd, msg, wParam, &ignored); return ignored;
    case WM_DESTROY:
        // The list is a top-level window and is destroyed explicitly, while the edit goes with its
        // parent as a child.
        if (s->list && IsWindow(s->list)) DestroyWindow(s->list);
        return 0;
    case WM_NCDESTROY:
        ControlFont(hwnd, msg, wParam, &ignored);
        // From here on s is void, and later messages take the path without state at the top.
        combos.erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case kListToCombo: FromList(hwnd, static_cast<WORD>(wParam)); return 0;
    case WM_COMMAND:
        // The low word of lParam is the sending control and the high word its notification code;
        // commands from other windows are dropped.
        if (s->edit && static_cast<HWND>(LOWORD(lParam)) == s->edit) {
            switch (HIWORD(lParam)) {
            case EN_CHANGE:
                if (!s->settingText) NotifyParent(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!s->settingText) NotifyParent(hwnd, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS: NotifyParent(hwnd, CBN_SETFOCUS); break;
            case EN_KILLFOCUS:
                CloseUp(hwnd);
                NotifyParent(hwnd, CBN_KILLFOCUS);
                break;
            default: break;
            }
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (s->edit) {
            // The parent's CBN_SETFOCUS then comes from the edit's EN_SETFOCUS, so it is not sent
            // here as well.
            SetFocus(s->edit);
        } else {
            InvalidateRect(hwnd, nullptr, FALSE);
            NotifyParent(hwnd, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        if (!s->edit) {
            CloseUp(hwnd);
            NotifyParent(hwnd, CBN_KILLFOCUS);
        }
        return 0;
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_CHAR:
        if (!s->edit) SendMessage(s->list, WM_CHAR, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        int x = static_cast<int16_t>(LOWORD(lParam));
        // Without an edit a click anywhere toggles the list; with one, only the button strip does.
        // In a combo 100 wide that means x from 83 on.
        if (!s->edit || x >= rc.right - kButtonWidth) {
            if (GetFocus() != hwnd && (!s->edit || GetFocus() != s->edit)) SetFocus(s->edit ? s->edit : hwnd);
            // Moving the focus may have closed the list or destroyed the combo, so the state is
            // read anew.
            if ((s = State(hwnd))) s->dropped ? CloseUp(hwnd) : DropDown(hwnd);
        }
        return 0;
    }
    case WM_SETTEXT: {
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (s->edit) {
            SetFieldText(hwnd, text);
            return TRUE;
        }
        // A drop-down list has no free text, so setting it means selecting the item that matches
        // exactly. Starting at -1 searches from the first item, and no match leaves the selection
        // alone.
        LRESULT i = ToList(hwnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        if (i < 0) return CB_ERR;
        ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit) return SendMessage(s->edit, msg, wParam, lParam);
        LRESULT cur = ToList(hwnd, LB_GETCURSEL, 0, 0);
        std::string text = cur >= 0 ? ItemText(hwnd, static_cast<int>(cur)) : std::string();
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        return CopyBounded(text, reinterpret_cast<char*>(lParam), static_cast<int16_t>(wParam));
    }
    case WM_ENABLE:
        if (s->edit) EnableWindow(s->edit, wParam != 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_SIZE: {
        // The field and the list follow the combo's width; the list keeps its height.
        const int width = static_cast<int16_t>(LOWORD(lParam));
        if (s->edit)
            SetWindowPos(s->edit, 0, 0, 0, std::max(0, width - kButtonWidth), s->fieldHeight + 4,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Resizing the edit sends messages, so the state is looked up again.
        if ((s = State(hwnd)) && s->list) {
            RECT list{};
            GetWindowRect(s->list, &list);
            SetWindowPos(s->list, 0, 0, 0, width, list.bottom - list.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }

    case CB_ADDSTRING: return ToList(hwnd, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING: return ToList(hwnd, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return ToList(hwnd, LB_DELETESTRING, wParam, 0);
    case CB_RESETCONTENT:
        ToList(hwnd, LB_RESETCONTENT, 0, 0);
        SetFieldText(hwnd, "");
        return CB_OKAY;
    case CB_GETCOUNT: return ToList(hwnd, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return ToList(hwnd, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        LRESULT r = ToList(hwnd, LB_SETCURSEL, wParam, 0);
        // The field follows whatever the list now has selected, even if r is an error; with no
        // selection it is emptied.
        ShowSelection(hwnd);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT i = ToList(hwnd, LB_FINDSTRING, wParam, lParam);
        // No match leaves both the selection and the field as they were.
        if (i < 0) return CB_ERR;
        ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(hwnd);
        return i;
    }
    case CB_GETLBTEXT: return ToList(hwnd, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(hwnd, LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING: return ToList(hwnd, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(hwnd, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA: return ToList(hwnd, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return ToList(hwnd, LB_SETITEMDATA, wParam, lParam);
    case CB_LIMITTEXT:
        if (!s->edit) return CB_ERR;
        SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL: return s->edit ? SendMessage(s->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL: return s->edit ? SendMessage(s->edit, EM_SETSEL, 0, lParam) : CB_ERR;
    case CB_SHOWDROPDOWN: wParam ? DropDown(hwnd) : CloseUp(hwnd); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT rc;
        GetWindowRect(hwnd, &rc);
        // Describes the dropped size whether or not the list is open: a combo from 10 to 30 with a
        // list height of 80 reports bottom 110.
        rc.bottom = static_cast<int16_t>(rc.bottom + s->listHeight);
        *reinterpret_cast<RECT*>(lParam) = rc;
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
        // Index -1, arriving as 0xFFFF, means the field; other indexes are the list's items.
        return static_cast<int16_t>(wParam) == -1 ? s->fieldHeight
                                                  : ToList(hwnd, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT:
        if (static_cast<int16_t>(wParam) != -1) return ToList(hwnd, LB_SETITEMHEIGHT, wParam, lParam);
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return CB_ERR;
        // Only stores the height; the edit window takes it at the next WM_SIZE.
        s->fieldHeight = LOWORD(lParam);
        return CB_OKAY;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
