#include "richtext/engine/services_print.h"

#include <cstring>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

// TODO: open or close the print preview.
int16_t ShowPreview(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t*,
                    LPARAM) {
    return 0;
}

LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace kw::rtc
