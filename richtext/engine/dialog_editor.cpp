#include "richtext/engine/dialog_editor.h"

#include <algorithm>
#include <cstring>

#include "richtext/engine/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr const char* kCtlClass = "Vellumix";
constexpr uint32_t kCtlStyle = 0x52B00090;

void CopyText(char* dst, size_t size, const char* src) {
    const size_t n = std::min(std::strlen(src), size - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

HGLOBAL VELLUMIXINFO() {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CTLINFO));
    if (!h) return 0;
    auto* info = static_cast<CTLINFO*>(GlobalLock(h));
    if (!info) {
        GlobalFree(h);
        return 0;
    }
    info->wVersion = 100;
    info->wCtlTypes = 1;
    CopyText(info->szClass, sizeof info->szClass, kCtlClass);
    CopyText(info->szTitle, sizeof info->szTitle, "Vellumix Control");
    info->Type[0].wType = 0;
    info->Type[0].wWidth = 33;
    info->Type[0].wHeight = 20;
    info->Type[0].dwStyle = kCtlStyle;
    CopyText(info->Type[0].szDescr, sizeof info->Type[0].szDescr, kCtlClass);
    GlobalUnlock(h);
    return h;
}

uint16_t VELLUMIXFLAGS(uint16_t, char* lpszText, uint16_t cbMax) {
    if (lpszText && cbMax) lpszText[0] = 0;
    return 0;
}

} // namespace kw::rtc

namespace kw::rtc {

// The style dialog runs from the library's dialog resource once the dialog manager is there.
HGLOBAL VELLUMIXSTYLE(HWND, HGLOBAL, StrToIdProc, IdToStrProc) {
    return 0;
}
BOOL VELLUMIXDLGFN(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

} // namespace kw::rtc
