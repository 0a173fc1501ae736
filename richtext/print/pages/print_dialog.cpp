// The print job's progress dialog, its Cancel and the abort procedure that keeps the application
// responsive while the job spools.
#include <cstring>

#include "richtext/engine/dialog_resources.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Shared size of the stack buffers for the page text, the title and the device line; each wsprintf
// below gets its buffer's size as the limit.
constexpr size_t kPageTextBytes = 128;

// A caller's format is taken only when it has exactly one integer conversion and nothing else
// wsprintf would read.
bool OneIntegerConversion(const char* format) {
    if (!format) return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // A doubled percent sign prints one percent and reads no argument, so it isn't counted;
        // the loop's own step moves past the second sign.
        if (*p == '%') continue;
        while (*p == '-' || *p == '0' || *p == '#' || *p == ' ' || *p == '+') ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == 'l' || *p == 'h') ++p;
        // A lone percent sign at the end of the string fails here too, because the terminator is
        // no conversion letter; returning keeps the loop from stepping beyond it.
        if (*p != 'u' && *p != 'd' && *p != 'i' && *p != 'x' && *p != 'X') return false;
        ++conversions;
    }
    // UpdatePrintProgress passes a single number, so "Page %u" is accepted while "Page %u of %u"
    // counts two and is refused.
    return conversions == 1;
}

} // namespace

void UpdatePrintProgress(EditState* es) {
    const PrintState& pr = es->prPrint;
    // The text window can vanish during the job, since Cancel destroys the dialog without clearing
    // pr.hwndText.
    if (!pr.hwndText || !IsWindow(pr.hwndText)) return;
    const char* format = OneIntegerConversion(pr.lpFormat) ? pr.lpFormat : EngineModule().szPrintPageOf;
    char text[kPageTextBytes];
    wsprintf(text, sizeof text, format, static_cast<unsigned>(es->wPrintPage));
    text[sizeof text - 1] = 0;
    SetWindowText(pr.hwndText, text);
}

// A null lParam closes the dialog and undoes the setup; otherwise lParam points to a
// PrintDialogRecord whose empty fields are filled with defaults. Both ways return 1.
int16_t PrintProgressDialog(HWND hwnd, EditState* es, LPARAM lParam, WPARAM force) {
    PrintState& pr = es->prPrint;
    EngineModuleData& mod = EngineModule();
    const auto* rec = reinterpret_cast<const PrintDialogRecord*>(lParam);
    if (!rec) {
        // After an abort the window is left alone unless force is set: Cancel in PRINTERDLGPROC
        // has already enabled the parent and destroyed the dialog.
        if (!mod.wPrintAbort || force) {
            if (pr.hwndDialog && IsWindow(pr.hwndDialog)) {
                // The owner is enabled before the dialog goes, so that Windows can activate it
                // again instead of some other application's window.
                if (pr.hwndOwner) EnableWindow(pr.hwndOwner, TRUE);
                DestroyWindow(pr.hwndDialog);
            }
        }
        // The abort procedure is detached from the printer DC before its instance thunk is freed,
        // or the driver could call into a freed thunk.
        if (pr.hdcDialog) Escape(pr.hdcDialog, SETABORTPROC, 0, nullptr, nullptr);
        // PRF_OWNABORT marks a thunk made here; a procedure supplied by the caller stays the
        // caller's to free.
        if (pr.bFlags & PRF_OWNABORT) FreeProcInstance(pr.lpfnAbort);
        if (pr.lpfnDialog) FreeProcInstance(pr.lpfnDialog);
        pr.lpfnAbort = pr.lpfnDialog = nullptr;
        pr.hwndDialog = pr.hwndText = pr.hwndOwner = 0;
        pr.hdcDialog = 0;
        // PaginatePrint and NextLine heed the abort flag and call the abort procedure only while
        // PRF_DIALOG is set, so clearing it detaches the print stream from the dialog.
        pr.bFlags &= static_cast<uint8_t>(~(PRF_DIALOG | PRF_OWNDIALOG | PRF_OWNABORT));
        return 1;
    }
    pr.bFlags |= PRF_DIALOG;
    pr.hdcDialog = rec->dc ? rec->dc : GetPrinterDC(es->wPageSetupIndex);
    pr.lpfnAbort = rec->abortProc;
    if (!pr.lpfnAbort) {
        pr.lpfnAbort = MakeProcInstance(reinterpret_cast<FARPROC>(PRINTERABORTPROC), mod.hInstance);
        pr.bFlags |= PRF_OWNABORT;
    }
    pr.hwndOwner = rec->owner ? rec->owner : GetActiveWindow();
    pr.hwndDialog = rec->dialog;
    if (!pr.hwndDialog) {
        static PageSetup setup;
        ReadPageSetup(es->wPageSetupIndex, &setup, mod.lpPageSetupTable);
        pr.lpfnDialog = MakeProcInstance(reinterpret_cast<FARPROC>(PRINTERDLGPROC), mod.hInstance);
        // The dialog is modeless: the call returns at once, and its later messages are dispatched
        // by the loop in PRINTERABORTPROC. WM_INITDIALOG reads setup while this call is still
        // running.
        pr.hwndDialog = CreateDialogParam(mod.hInstance, MAKEINTRESOURCE(kPrintDialog), pr.hwndOwner,
                                          reinterpret_cast<DLGPROC>(pr.lpfnDialog),
                                          reinterpret_cast<LPARAM>(&setup));
        pr.bFlags |= PRF_OWNDIALOG;
    }
    pr.hwndText = rec->textItem ? rec->textItem : GetDlgItem(pr.hwndDialog, IDC_PRINTPAGE);
    // UpdatePrintProgress reads the format again for each update, so the caller's string must stay
    // valid while the dialog is in use.
    pr.lpFormat = rec->format;
    pr.lpTitle = rec->title;
    es->wPrintPage = rec->page;
    char title[kPageTextBytes];
    wsprintf(title, sizeof title, mod.szPrintQuoted, rec->title ? rec->title : "");
    // Without a title, only the decoration from szPrintQuoted would be left, so the line is
    // emptied.
    if (!rec->title) title[0] = 0;
    if (pr.hwndDialog) SetDlgItemText(pr.hwndDialog, IDC_PRINTTITLE, title);
    UpdatePrintProgress(es);
    Escape(pr.hdcDialog, SETABORTPROC, 0, reinterpret_cast<const void*>(pr.lpfnAbort), nullptr);
    if (pr.hwndDialog) ShowWindow(pr.hwndDialog, SW_SHOWNORMAL);
    // Disabling the owner makes the modeless dialog act as a modal one: the user can reach Cancel
    // but not the document.
    if (pr.hwndOwner) EnableWindow(pr.hwndOwner, FALSE);
    return 1;
}

BOOL PRINTERABORTPROC(HDC, int) {
    EngineModuleData& mod = EngineModule();
    MSG msg;
    // PeekMessage doesn't wait, so the loop ends once the queue is empty. The flag is tested
    // first, so after Cancel the remaining messages stay queued.
    while (!mod.wPrintAbort && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The job ends as aborted; the application's own loop still gets its quit.
            mod.wPrintAbort = 1;
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return mod.wPrintAbort ? FALSE : TRUE;
}

BOOL PRINTERDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return TRUE;
    }
    case WM_CTLCOLOR:
        // The text background gets the same light gray as the brush, so labels blend into the
        // dialog.
        SetBkColor(static_cast<HDC>(wParam), RGB(0xC0, 0xC0, 0xC0));
        // For WM_CTLCOLOR a dialog procedure returns the brush handle itself, not a handled flag.
        return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
    case WM_INITDIALOG: {
        CenterWindowOver(GetParent(hwnd), hwnd);
        const auto* ps = reinterpret_cast<const PageSetup*>(lParam);
        char text[kPageTextBytes];
        const char* device = ps && ps->wDeviceNameOffset < sizeof ps->szPrinterNames
                                 ? ps->szPrinterNames + ps->wDeviceNameOffset
                                 : "";
        char name[sizeof ps->szPrinterNames + 1] = {};
        // The copy stops at the end of szPrinterNames even if the name there has no terminator;
        // the zeroed extra byte of name supplies one.
        if (ps) std::memcpy(name, device, strnlen(device, sizeof ps->szPrinterNames - ps->wDeviceNameOffset));
        wsprintf(text, sizeof text, EngineModule().szPrintTo, name);
        SetDlgItemText(hwnd, IDC_PRINTDEVICE, text);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        EngineModule().wPrintAbort = 1;
        EnableWindow(GetParent(hwnd), TRUE);
        DestroyWindow(hwnd);
        return TRUE;
    default: return FALSE;
    }
}

// Centers the window over the reference and shows it. A missing, hidden or minimized reference
// leaves ref empty, and the whole screen is used instead.
void CenterWindowOver(HWND reference, HWND window) {
    RECT own{}, ref{};
    GetWindowRect(window, &own);
    if (reference && IsWindowVisible(reference) && !IsIconic(reference)) GetWindowRect(reference, &ref);
    if (IsRectEmpty(&ref)) {
        const HDC screen = GetDC(0);
        ref = RECT{0, 0, static_cast<int16_t>(GetDeviceCaps(screen, HORZRES)),
                   static_cast<int16_t>(GetDeviceCaps(screen, VERTRES))};
        ReleaseDC(0, screen);
    }
    const int w = own.right - own.left, h = own.bottom - own.top;
    // A reference from 100 to 500 and a window 200 wide give 300 - 100 = 200. A window 300 wide
    // over 0 to 100 gives -100, which is raised to 0 to keep the top left corner on the screen.
    int x = (ref.left + ref.right) / 2 - w / 2, y = (ref.top + ref.bottom) / 2 - h / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    MoveWindow(window, x, y, w, h, FALSE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

} // namespace kw::rtc
