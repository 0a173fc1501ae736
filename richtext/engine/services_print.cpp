#include "richtext/engine/services_print.h"

#include <cstring>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

// TODO: set the page metrics.
int16_t SetPageMetrics(EditState*, uint16_t, uint16_t, LPARAM) {
    return 0;
}

// TODO: run the print progress dialog.
int16_t PrintProgressDialog(HWND, EditState*, LPARAM, WPARAM) {
    return 0;
}
// TODO: update the print progress dialog.
void UpdatePrintProgress(EditState*) {}
// TODO: print the document.
int16_t PrintDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint8_t,
                         LPARAM) {
    return 0;
}
// TODO: paginate for printing.
int16_t PaginatePrint(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
// TODO: render one page.
int16_t RenderPage(HWND, DocContext*, EditState*, MemoryManager*, LPARAM, PageSetup*) {
    return 0;
}

} // namespace kw::rtc
