#include "richtext/engine/services_print.h"

#include <cstring>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

// TODO: repaginate the document.
int16_t RepaginateCmd(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
// TODO: paginate the view.
int16_t PaginateView(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
// TODO: paginate up to a page and move there.
int16_t PaginateToPage(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t) {
    return 0;
}
// TODO: report a page rectangle.
int16_t GetPageRect(EditState*, LPARAM, uint16_t, uint16_t, uint8_t, uint8_t) {
    return 0;
}
// TODO: set the page metrics.
int16_t SetPageMetrics(EditState*, uint16_t, uint16_t, LPARAM) {
    return 0;
}

namespace {

constexpr int kGetPhysPageSize = 12;
constexpr int kGetPrintingOffset = 13;

char* Trim(char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    char* end = s + std::strlen(s);
    while (end > s && (end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
    return s;
}

// "device,driver,port" from WIN.INI into the record's NUL-separated driver, device and port;
// names that do not fit the field are refused rather than cut.
bool SplitPrinterNames(const char* entry, PageSetup* ps) {
    char work[256];
    const size_t n = std::strlen(entry);
    if (n >= sizeof work) return false;
    std::memcpy(work, entry, n + 1);
    char* fields[3] = {work, nullptr, nullptr};
    for (int i = 1; i < 3; ++i) {
        char* comma = fields[i - 1] ? std::strchr(fields[i - 1], ',') : nullptr;
        if (!comma) break;
        *comma = 0;
        fields[i] = comma + 1;
    }
    const char* device = Trim(fields[0]);
    const char* driver = fields[1] ? Trim(fields[1]) : "";
    const char* port = fields[2] ? Trim(fields[2]) : "";
    if (!*device || !*driver) return false;
    const size_t lDriver = std::strlen(driver), lDevice = std::strlen(device), lPort = std::strlen(port);
    if (lDriver + lDevice + lPort + 3 > sizeof ps->szPrinterNames) return false;
    std::memset(ps->szPrinterNames, 0, sizeof ps->szPrinterNames);
    std::memcpy(ps->szPrinterNames, driver, lDriver);
    std::memcpy(ps->szPrinterNames + lDriver + 1, device, lDevice);
    std::memcpy(ps->szPrinterNames + lDriver + lDevice + 2, port, lPort);
    ps->wDriverNameOffset = static_cast<uint16_t>(offsetof(PageSetup, szPrinterNames));
    ps->wDeviceNameOffset = static_cast<uint16_t>(offsetof(PageSetup, szPrinterNames) + lDriver + 1);
    ps->wPortNameOffset = static_cast<uint16_t>(offsetof(PageSetup, szPrinterNames) + lDriver + lDevice + 2);
    return true;
}

const char* NameAt(const PageSetup& ps, uint16_t offset) {
    static_assert(offsetof(PageSetup, szPrinterNames) == 0);
    if (offset >= sizeof ps.szPrinterNames) return "";
    return reinterpret_cast<const char*>(&ps) + offset;
}

} // namespace

int16_t GetDefaultPrinter(HWND hwnd, DocContext*, EditState* es, MemoryManager*, uint16_t pageSetupIndex,
                          uint16_t* changed) {
    PageSetupTable* table = EngineModule().lpPageSetupTable;
    PageSetup before{};
    ReadPageSetup(pageSetupIndex, &before, table);
    PageSetup ps = before;
    char entry[256] = {};
    GetProfileString("windows", "device", "", entry, sizeof entry);
    HDC ic = 0;
    if (SplitPrinterNames(entry, &ps))
        ic = CreateIC(NameAt(ps, ps.wDriverNameOffset), NameAt(ps, ps.wDeviceNameOffset),
                      NameAt(ps, ps.wPortNameOffset), nullptr);
    if (!ic) {
        NotifyParent(hwnd, VXN_NOPRINTER, es);
        return 0;
    }
    HDC screen = GetDC(0);
    const int screenX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int screenY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(0, screen);
    const int dpiX = GetDeviceCaps(ic, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(ic, LOGPIXELSY);
    ps.lLayoutScale = screenX ? 1000 * dpiX / screenX : 1000;
    ps.lLayoutScaleY = screenY ? 1000 * dpiY / screenY : 1000;
    if (ps.lBaseScale == 0) {
        ps.lBaseScale = ps.lLayoutScale;
        ps.lBaseScaleY = ps.lLayoutScaleY;
    }
    ps.wLayoutDpiX = static_cast<uint16_t>(dpiX);
    ps.wLayoutDpiY = static_cast<uint16_t>(dpiY);
    ps.w12PointHeight = static_cast<uint16_t>(12 * dpiY / 72);
    ps.bPrinterFlags = static_cast<uint8_t>((ps.bPrinterFlags & ~PSF_LANDSCAPE) | PSF_DEFAULTPRINTER);
    const int16_t horz = clamp16(GetDeviceCaps(ic, HORZRES));
    const int16_t vert = clamp16(GetDeviceCaps(ic, VERTRES));
    POINT page{horz, vert};
    if (Escape(ic, kGetPhysPageSize, 0, nullptr, &page) <= 0) page = POINT{horz, vert};
    POINT offset{0, 0};
    if (Escape(ic, kGetPrintingOffset, 0, nullptr, &offset) <= 0) offset = POINT{0, 0};
    ps.ptPhysPage = page;
    ps.ptPrintOffset = offset;
    ps.rcPrintable = RECT{0, 0, horz, vert};
    DeleteDC(ic);
    if (changed)
        *changed =
            std::strcmp(NameAt(before, before.wDeviceNameOffset), NameAt(ps, ps.wDeviceNameOffset)) != 0 ||
                    std::strcmp(NameAt(before, before.wDriverNameOffset), NameAt(ps, ps.wDriverNameOffset)) !=
                        0
                ? 1
                : 0;
    WritePageSetup(pageSetupIndex, &ps, table);
    return 1;
}

int16_t UsesDefaultPrinter(uint16_t pageSetupIndex) {
    PageSetupTableEntry entry{};
    if (!PageSetupEntryAt(pageSetupIndex, EngineModule().lpPageSetupTable, &entry)) return 0;
    return (entry.setup.bPrinterFlags & PSF_DEFAULTPRINTER) ? 1 : 0;
}

// TODO: measure the printer page.
uint32_t QueryPrinterPageSize(EditState*, PageSetup*) {
    return 0;
}
// TODO: measure the printer page offset.
uint32_t QueryPrinterPageOffset(EditState*, uint16_t, uint16_t) {
    return 0;
}
// TODO: measure the printable area.
uint32_t QueryPrintableArea(EditState*, uint16_t, uint16_t) {
    return 0;
}
// TODO: report the printer set-up.
int16_t GetPrinterSetup(HWND, DocContext*, EditState*, MemoryManager*, uint16_t, LPARAM) {
    return 0;
}
// TODO: select a printer from DEVNAMES and DEVMODE.
int16_t SelectPrinter(HWND, DocContext*, EditState*, MemoryManager*, HGLOBAL, HGLOBAL, uint16_t, uint16_t,
                      uint16_t*) {
    return 0;
}

void BroadcastPrinterChange(HWND hwnd) {
    GArray* list = EngineModule().lpEngineWindows;
    if (!list || list->wArrayCount == 0) return;
    const WORD instance = GetWindowWord(hwnd, GWW_HINSTANCE);
    // The list may change while the windows handle the message; work on a copy.
    std::vector<uint16_t> windows;
    if (auto* handles = static_cast<const uint16_t*>(GArrayLock(list))) {
        windows.assign(handles, handles + list->wArrayCount);
        GArrayUnlock(list);
    }
    for (uint16_t w : windows)
        if (IsWindow(w) && GetWindowWord(w, GWW_HINSTANCE) == instance)
            SendMessage(w, VXM_PRINTERCHANGED, 0, 0);
}

// TODO: reformat and refresh the view after a printer change.
int16_t ApplyPrinterChange(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*) {
    return 0;
}
// TODO: measure the caret line for the printer.
int32_t GetCaretLineHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
// TODO: measure the caret page offset.
int32_t GetCaretPageOffset(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
// TODO: measure a line for the printer.
int32_t GetLineWidth(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
// TODO: measure the text height for the printer.
int32_t GetTextHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
// TODO: report a page item to the parent.
int16_t ReportPageItem(HWND, DocContext*, EditState*, MemoryManager*) {
    return 0;
}
// TODO: run the print progress dialog.
int16_t PrintProgressDialog(HWND, EditState*, LPARAM, WPARAM) {
    return 0;
}
// TODO: update the print progress dialog.
void UpdatePrintProgress(EditState*) {}
// TODO: open or close the print preview.
int16_t ShowPreview(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t*,
                    LPARAM) {
    return 0;
}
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

LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace kw::rtc
