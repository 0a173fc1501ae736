/*
 * The printer messages are answered here by passing the edit state, mostly with its page set-up
 * index, to the print services. Selecting a printer is the one step that reaches other windows:
 * when the service reports a change it is broadcast, and OnPrinterChanged is the handler that
 * applies such a change to one engine. The page queries return their packed result as a signed
 * 32-bit value.
 */
#include "richtext/engine/printer_messages.h"

#include "richtext/engine/services_print.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

LRESULT OnSelectPrinter(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    uint16_t changed = 0;
    int16_t answer = 0;
    // A zero lParam asks for the default printer; any other value is the address of two 16-bit
    // handles, read in order.
    if (lParam == 0) {
        answer = GetDefaultPrinter(hwnd, &b->doc, es, es->lpHeap, es->wPageSetupIndex, &changed);
    } else {
        const auto* handles = reinterpret_cast<const uint16_t*>(lParam);
        answer = SelectPrinter(hwnd, &b->doc, es, es->lpHeap, handles[0], handles[1], es->wPageSetupIndex, 0,
                               &changed);
    }
    // Selecting a printer may end with the engine's block gone, so nothing is broadcast for a
    // window that has lost it.
    if (!StillHasBlock(hwnd)) return answer;
    if (changed) BroadcastPrinterChange(hwnd);
    return answer;
}

LRESULT OnPrinterChanged(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    return ApplyPrinterChange(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr);
}

LRESULT OnGetPrinterSetup(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    return GetPrinterSetup(hwnd, &b->doc, &b->edit, b->edit.lpHeap, b->edit.wPageSetupIndex, lParam);
}

LRESULT OnGetPrinterDC(HWND, EngineBlock* b, WPARAM, LPARAM) {
    // A preview stands in for the printer, but only when both its window and its context are set;
    // otherwise the context comes from the page set-up.
    if (b->edit.hwndPreview && b->edit.hdcPreview) return b->edit.hdcPreview;
    return GetPrinterDC(b->edit.wPageSetupIndex);
}

LRESULT OnGetPrinterIC(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetPrinterIC(b->edit.wPageSetupIndex);
}

LRESULT OnReleasePrinter(HWND, EngineBlock* b, WPARAM, LPARAM) {
    PageSetupDeleteDCs(b->edit.wPageSetupIndex, EngineModule().lpPageSetupTable);
    return 0;
}

LRESULT OnGetPageMetrics(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    // The two bytes of wParam are separate arguments: 0x0201 passes 1, then 2. lParam goes on
    // unchanged.
    GetPageRect(&b->edit, lParam, 0, 0, LOBYTE(wParam), HIBYTE(wParam));
    return 0;
}

LRESULT OnGetPaperSize(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return static_cast<int32_t>(QueryPrinterPageSize(&b->edit, nullptr));
}

LRESULT OnGetPrintOffset(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return static_cast<int32_t>(QueryPrinterPageOffset(&b->edit, 0, 0));
}

LRESULT OnGetPrintableArea(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return static_cast<int32_t>(QueryPrintableArea(&b->edit, 0, 0));
}

} // namespace kw::rtc
