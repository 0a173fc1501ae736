#pragma once
// Dialogs from resource templates, the dialog manager and the standard controls ("Edit",
// "Button", "Static"; the list controls are in lists.h) they are made of.
#include <cstddef>
#include <functional>
#include <string>

#include "win16/types.h"
#include "win16/user/messages.h"
#include "win16/user/queue.h"

namespace win16 {

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles and the dialog window's extra bytes.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr int DLGWINDOWEXTRA = 30;
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Edit controls.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
constexpr UINT EM_LINEINDEX = WM_USER + 11;
constexpr UINT EM_LINELENGTH = WM_USER + 17;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_GETLINE = WM_USER + 20; // lParam's first WORD: the buffer size
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EM_CANUNDO = WM_USER + 22;
constexpr UINT EM_UNDO = WM_USER + 23;
constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;
constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BST_PUSHED = 0x0004; // BM_GETSTATE
constexpr WORD BST_FOCUS = 0x0008;

// Statics.
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_NOPREFIX = 0x80;

// The dialog class, as an integer atom; GetClassName answers "#32770".
inline const char* const WC_DIALOG = MAKEINTATOM(0x8002);

// Modal dialogs answer the EndDialog result, -1 when the dialog cannot be made.
int DialogBox(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param);
void EndDialog(HWND hDlg, int result);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND hDlg, MSG* msg);
DWORD GetDialogBaseUnits();
void MapDialogRect(HWND hDlg, RECT* rect);
HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous);

void SetDlgItemText(HWND hDlg, int id, const char* text);
int GetDlgItemText(HWND hDlg, int id, char* buffer, int cchMax);
void SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
// Checks `checkId` and unchecks the other buttons of the id range.
void CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId);

} // namespace win16

namespace win16::ext {

// A dialog resource as a module's descriptor carries it (RT_DIALOG `record`), in dialog units.
struct DialogItemTemplate {
    const char* className = nullptr; // a system class ("Edit", "ListBox" ...) or a registered one
    const char* text = nullptr;
    WORD id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0; // WS_CHILD is implied
};
struct DialogFont {
    WORD points = 0;
    const char* face = nullptr;
};
struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    const char* caption = nullptr;
    DialogFont font; // with DS_SETFONT
    const DialogItemTemplate* items = nullptr;
    size_t count = 0;
};

// Answers a modal dialog as a user would, from inside its loop: `templateName` is the resource
// name DialogBox was given. False when nothing answers this dialog; the dialog is then reported
// as misuse and cancelled.
using DialogHook = std::function<bool(HWND hDlg, const char* templateName)>;
void SetDialogHook(DialogHook hook);
// Serves the queue as the dialog's own loop does (posts, input through IsDialogMessage, paints,
// due timers) until nothing waits or the dialog ends.
void ServeDialog(HWND hDlg);
// A modal dialog whose EndDialog has not come yet.
bool DialogOpen(HWND hDlg);
// "dialog 200 \"Caption\"": how reports name a dialog.
std::string DialogName(HWND hDlg);

} // namespace win16::ext
