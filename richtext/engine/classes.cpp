/*
 * Registers and removes the engine's four window classes and the module-wide data that goes with
 * them. VxRegisterClasses stores the instance, loads the print strings and creates the window list
 * and the page setup table; VxUnregisterClasses uses the stored instance and frees both tables.
 * The window procedure for protected fields passes the keys that leave a field to the parent and
 * the rest to the engine's own procedure.
 */
#include "richtext/engine/classes.h"

#include "richtext/engine/engine_window.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

void Register(HINSTANCE instance, const char* name, WNDPROC proc, UINT style, int extra, const char* cursor,
              int brush) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, cursor);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

int16_t VxRegisterClasses(HINSTANCE hInstance) {
    EngineModuleData& mod = EngineModule();
    mod.hInstance = hInstance;
    // The 2 extra bytes hold the block handle, which UnlockEngineBlock reads as window word 0. The
    // protected field class runs the same procedure and needs the same room.
    Register(hInstance, kEngineClass, VELLUMIXWNDFN, CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS, 2, IDC_IBEAM,
             WHITE_BRUSH);
    Register(hInstance, kPreviewClass, VXPREVIEWWNDFN, CS_GLOBALCLASS, 4, IDC_ARROW, LTGRAY_BRUSH);
    Register(hInstance, kPreviewMonitorClass, VXPREVIEWMONITORWNDFN,
             CS_GLOBALCLASS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 4, IDC_ARROW, WHITE_BRUSH);
    Register(hInstance, kProtectEditClass, PROTECTEDITPROC, CS_GLOBALCLASS | CS_OWNDC, 2, IDC_IBEAM,
             LTGRAY_BRUSH);
    LoadString(hInstance, IDS_PRINTPAGEOF, mod.szPrintPageOf, sizeof mod.szPrintPageOf);
    LoadString(hInstance, IDS_PRINTQUOTED, mod.szPrintQuoted, sizeof mod.szPrintQuoted);
    LoadString(hInstance, IDS_PRINTTO, mod.szPrintTo, sizeof mod.szPrintTo);
    // A table that already exists is kept, so registering again does not lose its entries.
    if (!mod.lpEngineWindows) {
        mod.lpEngineWindows = static_cast<GArray*>(_fcalloc(1, sizeof(GArray)));
        if (mod.lpEngineWindows) GArrayInit(GA_KEY2, 1, 2, mod.lpEngineWindows);
    }
    if (!mod.lpPageSetupTable) {
        mod.lpPageSetupTable = static_cast<PageSetupTable*>(_fcalloc(1, sizeof(PageSetupTable)));
        if (mod.lpPageSetupTable) PageSetupTableInit(mod.lpPageSetupTable);
    }
    return 1;
}

int16_t VxUnregisterClasses() {
    EngineModuleData& mod = EngineModule();
    for (const char* name : {kProtectEditClass, kPreviewClass, kPreviewMonitorClass, kEngineClass})
        UnregisterClass(name, mod.hInstance);
    // The contents go before the block that holds them. The null pointer lets a later registration
    // create a new table.
    if (mod.lpPageSetupTable) {
        PageSetupTableFree(mod.lpPageSetupTable);
        _ffree(mod.lpPageSetupTable);
        mod.lpPageSetupTable = nullptr;
    }
    if (mod.lpEngineWindows) {
        GArrayFree(mod.lpEngineWindows);
        _ffree(mod.lpEngineWindows);
        mod.lpEngineWindows = nullptr;
    }
    return 1;
}

uint32_t VELLUMIXVERSION() {
    return kEngineVersion;
}

LRESULT PROTECTEDITPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool leaving = msg == WM_KEYDOWN && ((wParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0) ||
                                               wParam == VK_ESCAPE || wParam == VK_TAB);
    // Ctrl+S commits the field; Ctrl+Enter stays with the editor to insert a line.
    if (leaving || (msg == WM_CHAR && wParam == 0x13)) {
        // Returning here keeps the key from the engine's procedure, so Enter or Tab does not also
        // edit the field's text.
        SendMessage(GetParent(hwnd), msg, wParam, lParam);
        return 0;
    }
    return CallWindowProc(VELLUMIXWNDFN, hwnd, msg, wParam, lParam);
}

void PAGINATEFUNC(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}

// Ignores the format and its arguments, so a trace call has no effect.
void VxTrace(const char*, ...) {}

} // namespace kw::rtc
