// The dialog manager: dialogs made from resource templates, the modal loop, and the keyboard
// interface of Enter, Esc and Tab.
#include <map>
#include <string>

#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/kernel/resources.h"
#include "win16/layer.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/focus.h"
#include "win16/user/lists.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

// The state of DialogBox's loop; it outlives the dialog's window.
struct ModalState {
    // Set by EndDialog and watched through DialogOpen; the window itself lives on until
    // DialogBoxParam destroys it.
    bool ended = false;
    // Means something only once ended is set; otherwise DialogBoxParam returns -1.
    int result = 0;
    // The top-level window above the parent that was passed in, 0 without a parent.
    HWND owner = 0;
    bool ownerDisabled = false; // by this loop, so EndDialog enables it again
};

// What the manager keeps for each dialog window, modal or modeless. The procedure can destroy the
// dialog during any message sent to it, so code looks the record up again after a send.
struct DialogRec {
    DLGPROC proc = nullptr;
    // Points at a local of DialogBoxParam, which outlives the record's use of it; null marks a
    // modeless dialog.
    ModalState* modal = nullptr;
    // The control that had the focus when the dialog was last deactivated, for RestoreFocus.
    HWND focusSave = 0;
    // 0 means no default button, and Enter then falls back to IDOK.
    WORD defId = 0;
    std::string name; // "200" or "\"NAME\""
    int baseX = 0, baseY = 0;
    HFONT font = 0; // the template's, deleted with the dialog
};

// An entry is made once the window has been created and erased at WM_NCDESTROY. Messages sent
// during creation therefore find no record, and the dialog's procedure does not see them.
std::map<HWND, DialogRec> dialogs;
DialogHook dialogHook;
// Bounds the messages one ServeDialog call takes, so a dialog that keeps posting to itself is
// reported and does not hang the run.
constexpr int kServeLimit = 100000;
constexpr int kBaseX = 8, kBaseY = 16; // the system font's base units

ResetHook reset(ResetOrder::Windows, [] {
    dialogs.clear();
    dialogHook = nullptr;
});

DialogRec* Rec(HWND hDlg) {
    auto it = dialogs.find(hDlg);
    return it == dialogs.end() ? nullptr : &it->second;
}

// Dialog units are quarters of the base width and eighths of the base height. At 8 by 16, 50 units
// across are 50 * 8 / 4 = 100 pixels and 14 down are 14 * 16 / 8 = 28.
struct BaseUnits {
    int x = kBaseX, y = kBaseY;
    int ToX(int du) const { return du * x / 4; }
    int ToY(int du) const { return du * y / 8; }
};

// The template's font at its size on the screen, and the base units it gives: its average
// character width and its height.
HFONT TemplateFont(const DialogTemplate& t, BaseUnits* units) {
    // Without a usable font in the template the units keep the system font's values.
    if (!(t.style & DS_SETFONT) || !t.font.face || !t.font.points) return 0;
    HDC dc = GetDC(0);
    if (!dc) return 0;
    // Points to pixels, rounded to the nearest: 8 points at 96 dpi give (768 + 36) / 72 = 11. The
    // minus sign asks CreateFont for that character height, without the internal leading.
    int height = -((t.font.points * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72);
    HFONT font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                            VARIABLE_PITCH | FF_SWISS, t.font.face);
    if (font) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        // A zero width or height would shrink every control to nothing, so such metrics are
        // ignored.
        if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
            units->x = tm.tmAveCharWidth;
            units->y = tm.tmHeight;
        }
        SelectObject(dc, old);
    }
    ReleaseDC(0, dc);
    return font;
}

// Focus as the dialog manager gives it: an edit field has its text selected.
void DlgSetFocus(HWND ctl) {
    // Asked first because EM_SETSEL means something only to a control with a text selection. The
    // range 0 to 0xFFFF covers the whole text.
    if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SetFocus(ctl);
}

// Leaves the focus alone when it is already inside the dialog. Otherwise it goes to the saved
// control, or to the first tab stop when that one is gone, disabled or hidden.
void RestoreFocus(HWND hDlg) {
    HWND focus = GetFocus();
    if (focus && IsChild(hDlg, focus)) return;
    DialogRec* d = Rec(hDlg);
    HWND to = d ? d->focusSave : 0;
    if (!to || !IsChild(hDlg, to) || !IsWindowEnabled(to) || !IsWindowVisible(to))
        to = GetNextDlgTabItem(hDlg, 0, FALSE);
    if (to) DlgSetFocus(to);
}

// Enter and Esc act as a click on the button of that id; a disabled one refuses with a beep.
void CommandFromKey(HWND hDlg, WORD id) {
    HWND ctl = GetDlgItem(hDlg, id);
    if (ctl && !IsWindowEnabled(ctl)) return MessageBeep(0);
    // Sent even when no control has the id, with 0 for the handle, so Esc reaches the procedure of
    // a dialog that has no Cancel button.
    SendMessage(hDlg, WM_COMMAND, id, MAKELPARAM(ctl, BN_CLICKED));
}

// The way out when nobody answered: the procedure gets its chance to end the dialog with its own
// result, and if it does not, IDCANCEL is forced.
void Cancel(HWND hDlg) {
    CommandFromKey(hDlg, IDCANCEL);
    if (DialogOpen(hDlg)) EndDialog(hDlg, IDCANCEL);
}

bool IsSpecialResult(UINT msg) {
    // These answer the procedure's value itself, not DWL_MSGRESULT.
    return msg == WM_INITDIALOG || msg == WM_CTLCOLOR || msg == WM_COMPAREITEM ||
           msg == 0x002E /* WM_VKEYTOITEM */ || msg == 0x002F /* WM_CHARTOITEM */ ||
           msg == 0x0037 /* WM_QUERYDRAGICON */;
}

LRESULT DialogDefault(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Closing is just a request here: a procedure that ignores the IDCANCEL command keeps its
    // dialog open.
    case WM_CLOSE: CommandFromKey(hDlg, IDCANCEL); return 0;
    case WM_CTLCOLOR:
        // The window colours; scroll bars in the button face.
        SetBkColor(static_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(static_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return HIWORD(lParam) == CTLCOLOR_SCROLLBAR ? GetStockObject(LTGRAY_BRUSH)
                                                    : GetStockObject(WHITE_BRUSH);
    case WM_ACTIVATE:
        if (wParam != WA_INACTIVE) {
            // The other half of the branch below: the focus saved on deactivation comes back on
            // activation.
            RestoreFocus(hDlg);
        } else if (DialogRec* d = Rec(hDlg)) {
            HWND focus = GetFocus();
            if (focus && IsChild(hDlg, focus)) d->focusSave = focus;
        }
        return 0;
    case WM_SETFOCUS: RestoreFocus(hDlg); return 0;
    case WM_GETFONT: {
        DialogRec* d = Rec(hDlg);
        return d ? d->font : 0;
    }
    case DM_GETDEFID: {
        DialogRec* d = Rec(hDlg);
        // The flag in the high word tells a real id from the plain 0 of a dialog without a
        // default.
        return d && d->defId ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        DialogRec* d = Rec(hDlg);
        if (!d) return FALSE;
        // The old button is made plain before the new one gets the default look, so two buttons do
        // not both show it. Controls that do not report themselves as push buttons are left as
        // they are.
        if (HWND old = GetDlgItem(hDlg, d->defId))
            if (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        // Looked up again, since the messages to the old button may have ended in the dialog's
        // destruction.
        if ((d = Rec(hDlg))) d->defId = wParam;
        if (HWND now = GetDlgItem(hDlg, wParam))
            if (SendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
                SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // A non-zero low word of lParam makes wParam the control itself; with zero, wParam gives
        // the direction, non-zero meaning backwards.
        HWND to =
            LOWORD(lParam) ? static_cast<HWND>(wParam) : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        if (to && IsChild(hDlg, to)) DlgSetFocus(to);
        return 0;
    }
    default: return DefWindowProc(hDlg, msg, wParam, lParam);
    }
}

// Builds the hidden window, its record and its controls, then sends WM_INITDIALOG, for modal and
// modeless dialogs alike. Returns 0 when the template or parent is not found, a window cannot be
// made, or the procedure destroys the dialog while it is set up.
HWND MakeDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param,
                ModalState* modal) {
    const ResourceRecord* res = FindResourceRecord(instance, RT_DIALOG, templateName);
    if (!res || !res->record) {
        std::string what = IS_INTRESOURCE(templateName) ? std::to_string(INTRESOURCE_ID(templateName))
                                                        : std::string("\"") + templateName + "\"";
        ReportMisuse("dialog " + what + ": the module has no such dialog template");
        return 0;
    }
    const auto& t = *static_cast<const DialogTemplate*>(res->record);
    BaseUnits units;
    // Belongs to this function until it is stored in the record, so the early returns before that
    // delete it. Afterwards WM_NCDESTROY does.
    HFONT font = TemplateFont(t, &units);
    HWND ownerTop = 0;
    POINT origin{0, 0};
    if (parent) {
        Window* p = CheckWnd(parent, "DialogBox");
        if (!p) {
            if (font) DeleteObject(font);
            return 0;
        }
        ownerTop = TopOf(p)->hwnd;
        // A popup is placed from its owner's client area, a child in its parent's.
        if (!(t.style & (DS_ABSALIGN | WS_CHILD))) origin = ClientOrigin(TopOf(p));
    }
    // The template gives the client area; the frame and caption go around it.
    DWORD style = t.style & ~WS_VISIBLE;
    // A trial rectangle measures the frame. If its client area came out as 4, 24, 996, 996, a
    // client of 400 by 200 would need 400 + 4 + 4 = 408 by 200 + 24 + 4 = 228. The position moves
    // left 4 and up 24, so the client area lands where the template puts it.
    RECT probe{0, 0, 1000, 1000};
    RECT inner = ClientFromWindowRect(probe, style);
    int x = origin.x + units.ToX(t.x) - inner.left, y = origin.y + units.ToY(t.y) - inner.top;
    int cx = units.ToX(t.cx) + inner.left + (1000 - inner.right);
    int cy = units.ToY(t.cy) + inner.top + (1000 - inner.bottom);
    DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    HWND hDlg = CreateWindowEx(exStyle, WC_DIALOG, t.caption ? t.caption : "", style, x, y, cx, cy, parent, 0,
                               instance, nullptr);
    if (!hDlg) {
        if (font) DeleteObject(font);
        return 0;
    }
    DialogRec& d = dialogs[hDlg];
    // Wipes whatever a former window with the same handle might have left.
    d = DialogRec{};
    d.proc = proc;
    d.modal = modal;
    d.baseX = units.x;
    d.baseY = units.y;
    d.font = font;
    d.name = IS_INTRESOURCE(templateName) ? std::to_string(INTRESOURCE_ID(templateName))
                                          : std::string("\"") + templateName + "\"";
    if (modal) modal->owner = ownerTop;
    if (font) SendMessage(hDlg, WM_SETFONT, font, FALSE);
    for (size_t i = 0; i < t.count; ++i) {
        const DialogItemTemplate& it = t.items[i];
        HWND ctl = CreateWindowEx(0, it.className, it.text ? it.text : "", it.style | WS_CHILD,
                                  units.ToX(it.x), units.ToY(it.y), units.ToX(it.cx), units.ToY(it.cy), hDlg,
                                  it.id, instance, nullptr);
        if (!ctl) {
            // Destroying the dialog also frees its font and record, through WM_NCDESTROY in
            // DefDlgProc.
            DestroyWindow(hDlg);
            return 0;
        }
        if (font) SendMessage(ctl, WM_SETFONT, font, FALSE);
        // If several controls report the default style, the last one created is remembered.
        if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            if (DialogRec* r = Rec(hDlg)) r->defId = it.id;
    }
    // The controls must all exist by now, because the procedure fills them in during
    // WM_INITDIALOG.
    HWND first = GetNextDlgTabItem(hDlg, 0, FALSE);
    LRESULT setFocus = SendMessage(hDlg, WM_INITDIALOG, first, param);
    if (!IsWindow(hDlg)) return 0;
    // A procedure that set the focus itself returns FALSE and is left alone. The first stop is
    // searched for again, as the procedure may have enabled, disabled or hidden controls.
    if (setFocus && DialogOpen(hDlg) && (first = GetNextDlgTabItem(hDlg, 0, FALSE))) DlgSetFocus(first);
    // A modal dialog is shown by DialogBoxParam, whatever the template says.
    if (!modal && (t.style & WS_VISIBLE) && IsWindow(hDlg)) ShowWindow(hDlg, SW_SHOW);
    return IsWindow(hDlg) ? hDlg : 0;
}

} // namespace

LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

void SetDialogHook(DialogHook hook) {
    dialogHook = std::move(hook);
}

// A modeless dialog counts as open for as long as it has a record, even after EndDialog has hidden
// it.
bool DialogOpen(HWND hDlg) {
    DialogRec* d = Rec(hDlg);
    return d && (!d->modal || !d->modal->ended);
}

std::string DialogName(HWND hDlg) {
    DialogRec* d = Rec(hDlg);
    char caption[128] = "";
    GetWindowText(hDlg, caption, sizeof caption);
    return "dialog " + (d ? d->name : std::string("?")) + " \"" + caption + "\"";
}

// Handles what is queued and returns when nothing is left; it does not wait for input. It also
// stops when the dialog closes or the queue reports a failure.
void ServeDialog(HWND hDlg) {
    MSG msg;
    for (int n = 0; DialogOpen(hDlg) && QueueHasWork() && QueueFailure().empty(); ++n) {
        if (n >= kServeLimit) {
            ReportMisuse(DialogName(hDlg) + ": its queue never empties");
            return;
        }
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return;
        // The quit message is taken out and posted again, so the loop around this dialog sees it
        // too.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int16_t>(msg.wParam)); // left for the outer loop
            return;
        }
        // Messages for windows outside the dialog are delivered as usual.
        if (!IsDialogMessage(hDlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

int DialogBox(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, parent, proc, 0);
}

// Runs a modal dialog to its end: queued messages first, then the hook as the user, then the
// messages the hook caused. A dialog still open after that is reported and cancelled, so the call
// returns. The result is -1 when the dialog could not be made or went away without EndDialog.
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param) {
    AssertLayerThread();
    ModalState modal;
    HWND hDlg = MakeDialog(instance, templateName, parent, proc, param, &modal);
    if (!hDlg) return -1;
    // Skipped when the procedure ended the dialog during WM_INITDIALOG; it is then never shown and
    // its result is returned directly.
    if (DialogOpen(hDlg)) {
        // An owner that was disabled already is not touched, so a nested dialog does not enable a
        // window that an outer one holds disabled.
        if (modal.owner && IsWindowEnabled(modal.owner)) {
            EnableWindow(modal.owner, FALSE);
            modal.ownerDisabled = true;
        }
        ShowWindow(hDlg, SW_SHOW);
        if (IsWindow(hDlg)) SetActiveWindow(hDlg);
        ServeDialog(hDlg);
        if (DialogOpen(hDlg)) {
            // The test answers as the user; a dialog nobody answers would wait for ever.
            DialogHook hook = dialogHook;
            // Called through a copy, so the hook may install another one while it runs.
            if (!hook || !hook(hDlg, templateName)) {
                if (DialogOpen(hDlg)) {
                    ReportMisuse(DialogName(hDlg) + " came up with no test hook to answer it");
                    Cancel(hDlg);
                }
            }
            ServeDialog(hDlg);
        }
        if (DialogOpen(hDlg)) {
            ReportMisuse(DialogName(hDlg) + " is still open after its test hook");
            Cancel(hDlg);
        }
    }
    // EndDialog normally does this and clears the flag; this line serves a dialog destroyed
    // without it.
    if (modal.ownerDisabled && IsWindow(modal.owner)) EnableWindow(modal.owner, TRUE);
    // EndDialog just hides the window. Destroying it here keeps it alive until the procedure that
    // called EndDialog has returned.
    if (IsWindow(hDlg)) DestroyWindow(hDlg);
    return modal.ended ? modal.result : -1;
}

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, parent, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc,
                       LPARAM param) {
    AssertLayerThread();
    return MakeDialog(instance, templateName, parent, proc, param, nullptr);
}

// Records the result and hides the window. A modeless dialog has no result to keep and is merely
// hidden; its creator still has to destroy it.
void EndDialog(HWND hDlg, int result) {
    DialogRec* d = Rec(hDlg);
    if (!d) {
        ReportMisuse("EndDialog: " + std::to_string(hDlg) + " is not a dialog");
        return;
    }
    if (ModalState* m = d->modal) {
        // The first call wins: a later one cannot change the result.
        if (m->ended) return;
        m->ended = true;
        m->result = result;
        // The owner comes back before the dialog goes, so it is the one activated.
        if (m->ownerDisabled && IsWindow(m->owner)) {
            m->ownerDisabled = false;
            EnableWindow(m->owner, TRUE);
        }
    }
    if (IsWindow(hDlg)) ShowWindow(hDlg, SW_HIDE);
}

// Offers each message to the dialog's procedure first and falls back to DialogDefault when it
// answers FALSE.
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogRec* d = Rec(hDlg);
    if (msg == WM_NCDESTROY) {
        // The procedure hears of the end while its record and font still exist; both go right
        // after.
        if (d && d->proc) d->proc(hDlg, msg, wParam, lParam);
        if ((d = Rec(hDlg)) && d->font) DeleteObject(d->font);
        dialogs.erase(hDlg);
        return DefWindowProc(hDlg, msg, wParam, lParam);
    }
    if (d && d->proc) {
        BOOL handled = d->proc(hDlg, msg, wParam, lParam);
        if (handled) {
            if (IsSpecialResult(msg)) return handled;
            // TRUE just means handled; the actual answer is what the procedure stored in the
            // window's DWL_MSGRESULT slot.
            return IsWindow(hDlg) ? GetWindowLong(hDlg, DWL_MSGRESULT) : 0;
        }
        // The procedure may destroy the dialog and still answer FALSE; the defaults then have no
        // window to work on.
        if (!IsWindow(hDlg)) return 0;
    }
    return DialogDefault(hDlg, msg, wParam, lParam);
}

// FALSE means the message is not the dialog's and the caller must dispatch it. TRUE means it is
// finished, either taken as a dialog key or already translated and dispatched here.
BOOL IsDialogMessage(HWND hDlg, MSG* msg) {
    if (!msg || !FindWnd(hDlg) || !msg->hwnd) return FALSE;
    if (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The control that would get the key says which keys it wants for itself.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & DLGC_WANTALLKEYS)) {
            switch (msg->wParam) {
            case VK_TAB:
                // Leaves the switch, so the Tab goes on to the control as an ordinary key.
                if (code & DLGC_WANTTAB) break;
                if (HWND next = GetNextDlgTabItem(hDlg, GetFocus(), GetKeyState(VK_SHIFT) < 0))
                    DlgSetFocus(next);
                return TRUE;
            case VK_RETURN: {
                // A focused push button is the default while it has the focus.
                HWND focus = GetFocus();
                LRESULT fc = focus && IsChild(hDlg, focus) ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
                WORD id = IDOK;
                if (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                    id = static_cast<WORD>(GetDlgCtrlID(focus));
                } else {
                    // Reached when the focus is not on a push button. With a default id of 5,
                    // Enter in an edit field sends command 5; with none, IDOK.
                    LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
                    if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
                }
                CommandFromKey(hDlg, id);
                return TRUE;
            }
            case VK_ESCAPE: CommandFromKey(hDlg, IDCANCEL); return TRUE;
            default: break;
            }
        }
    } else if (msg->message == WM_CHAR &&
               (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // The characters of the keys the dialog took.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        // Unwanted characters are swallowed, or the control would receive the Tab, Enter or Esc
        // that the dialog already acted on.
        bool wanted = (code & DLGC_WANTALLKEYS) || (msg->wParam == VK_TAB && (code & DLGC_WANTTAB));
        if (!wanted) return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

DWORD GetDialogBaseUnits() {
    // Width in the low word, height in the high word: 8 and 16 make 0x00100008.
    return MAKELONG(kBaseX, kBaseY);
}

// Converts dialog units to pixels in place, with the dialog's own base units, or the system font's
// for a window without a record. At 6 by 13, the rectangle 4, 8, 40, 16 becomes 6, 13, 60, 26.
void MapDialogRect(HWND hDlg, RECT* rect) {
    if (!rect || !CheckWnd(hDlg, "MapDialogRect")) return;
    BaseUnits units;
    if (DialogRec* d = Rec(hDlg)) units = BaseUnits{d->baseX, d->baseY};
    SetRect(rect, units.ToX(rect->left), units.ToY(rect->top), units.ToX(rect->right),
            units.ToY(rect->bottom));
}

HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous) {
    Window* d = FindWnd(hDlg);
    if (!d) return 0;
    std::vector<HWND> stops;
    // The style bits are tested, not the visibility on screen, so stops are found while the dialog
    // itself is still hidden.
    for (Window* c : d->children)
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
            stops.push_back(c->hwnd);
    if (stops.empty()) return 0;
    size_t n = stops.size();
    // Wraps at both ends: with three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2. A
    // control that is not among the stops, 0 included, starts from the first, or from the last
    // going backwards.
    for (size_t i = 0; i < n; ++i)
        if (stops[i] == ctl) return stops[previous ? (i + n - 1) % n : (i + 1) % n];
    return previous ? stops.back() : stops.front();
}

void SetDlgItemText(HWND hDlg, int id, const char* text) {
    if (HWND ctl = GetDlgItem(hDlg, id)) SetWindowText(ctl, text);
}

int GetDlgItemText(HWND hDlg, int id, char* buffer, int cchMax) {
    // Emptied first, so a missing control leaves an empty string and not old contents.
    if (buffer && cchMax > 0) buffer[0] = '\0';
    HWND ctl = GetDlgItem(hDlg, id);
    return ctl ? GetWindowText(ctl, buffer, cchMax) : 0;
}

void SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
    // The signed form reads the value as 16 bits: 65535 becomes "-1".
    std::string text = isSigned ? std::to_string(static_cast<int16_t>(value)) : std::to_string(value);
    SetDlgItemText(hDlg, id, text.c_str());
}

// The whole text must be one number, with spaces allowed around it and a minus sign when isSigned
// is set. A failure returns 0, so translated is what tells it from a real zero.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char text[32];
    if (!GetDlgItem(hDlg, id)) return 0;
    GetDlgItemText(hDlg, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = isSigned && *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return 0;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value stays below 655360 and cannot overflow however long
        // the text is.
        if (value > 65535) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (negative) value = -value;
    // The sign is applied before this test, so signed input may be -32768 but not 32768, which
    // passes as unsigned.
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND ctl = GetDlgItem(hDlg, id);
    // A missing control gives the same 0 a control may answer, so IsDlgButtonChecked reports it as
    // unchecked.
    return ctl ? SendMessage(ctl, msg, wParam, lParam) : 0;
}

void CheckDlgButton(HWND hDlg, int id, UINT check) {
    SendDlgItemMessage(hDlg, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    return static_cast<UINT>(SendDlgItemMessage(hDlg, id, BM_GETCHECK, 0, 0));
}

} // namespace win16
