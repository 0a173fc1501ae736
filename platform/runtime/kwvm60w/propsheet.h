#pragma once
// Property sheets: the records a caller hands to vm_propsheet_run, the notifications its pages
// get and the messages they send to the sheet.
#include <cstdint>

#include "runtime/kwvm60w/kwvm.h"
#include "win16/types.h"
#include "win16/user/messages.h"

namespace win16 {

constexpr UINT WM_NOTIFY = 0x004E;

struct NMHDR {
    HWND hwndFrom;
    UINT idFrom;
    int code;
};

constexpr int PSN_SETACTIVE = -200;
constexpr int PSN_KILLACTIVE = -201;
constexpr int PSN_APPLY = -202;
constexpr int PSN_RESET = -203;
constexpr int PSN_HELP = -205;

constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;

constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_HASHELP = 0x0020;

using PSPDLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

struct PROPSHEETPAGE {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    HINSTANCE hInstance = 0;
    const char* pszTemplate = nullptr; // MAKEINTRESOURCE(template number) or a name
    DWORD reserved = 0;
    const char* pszTitle = nullptr;
    PSPDLGPROC pfnDlgProc = nullptr;
    LPARAM lParam = 0; // the page parameter
    DWORD pfnCallback = 0;
    DWORD pcRefParent = 0;
};

struct PROPSHEETHEADER {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    HWND hwndParent = 0;
    HINSTANCE hInstance = 0;
    DWORD reserved = 0;
    const char* pszCaption = nullptr; // MAKEINTRESOURCE(string number) of hInstance, or a text
    UINT nPages = 0;
    DWORD nStartPage = 0;
    PROPSHEETPAGE* ppsp = nullptr;
    DWORD pfnCallback = 0;
};

} // namespace win16

// Runs the sheet until OK or Cancel; 1 when a page's changes were applied, else 0 (also when
// the sheet cannot be made).
KWVM_API int16_t vm_propsheet_run(win16::PROPSHEETHEADER* sheet);
// WM_INITDIALOG of a page: lParam is its PROPSHEETPAGE; answers the page parameter.
KWVM_API void* vm_propsheet_page_init(win16::HWND page, win16::LPARAM param);
KWVM_API void* vm_propsheet_page_data(win16::HWND page);
// Non-zero while the page has changes not yet applied (PSM_CHANGED since the last PSM_UNCHANGED).
KWVM_API int16_t vm_propsheet_page_changed(win16::HWND page);
// The default command handling of a page: an edit, a click or a new choice in one of its
// controls marks it changed.
KWVM_API void vm_propsheet_page_default(win16::HWND page, win16::UINT msg, win16::WPARAM wParam,
                                        win16::LPARAM lParam);
KWVM_API void vm_propsheet_page_done(win16::HWND page, win16::UINT msg);
