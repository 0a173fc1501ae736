/*
 * Creates the printer's device context and information context on first request and caches both in
 * the page set-up table, so later requests for the entry get the same handles. The names they are
 * created with are read out of the set-up's string buffer. A library-wide count of print runs
 * protects the device context: while it is above 0 a request to delete the context does nothing.
 * Holding and releasing pair that count with a use of the entry.
 */
#include "richtext/print/printer/print_dc.h"

#include <cstring>

#include "richtext/engine/services_print.h"
#include "richtext/store/module_data.h"
#include "richtext/store/printer_link.h"

namespace kw::rtc {

using namespace win16;

namespace {

std::string NameAt(const PageSetup& ps, uint16_t offset) {
    static_assert(offsetof(PageSetup, szPrinterNames) == 0);
    constexpr size_t kRoom = sizeof ps.szPrinterNames;
    if (offset >= kRoom) return {};
    const char* start = ps.szPrinterNames + offset;
    // The search stops at the buffer's end, so a name without a NUL is taken as empty instead of
    // being read past the buffer.
    const void* end = std::memchr(start, 0, kRoom - offset);
    return end ? std::string(start, static_cast<const char*>(end) - start) : std::string();
}

enum class Kind { DC, IC };

HDC CachedOrCreated(uint16_t index, Kind kind) {
    PageSetupTable* table = EngineModule().lpPageSetupTable;
    PageSetupTableEntry entry{};
    // An entry with key 0 is not in use and gives no context.
    if (!PageSetupEntryAt(index, table, &entry) || entry.wKey == 0) return 0;
    const HDC cached = kind == Kind::DC ? entry.hdcPrinter : entry.hicPrinter;
    if (cached) return cached;
    const PrinterNames names = NamesOf(entry.setup);
    // The port may be empty, but without a driver and a device there is nothing to open.
    if (names.driver.empty() || names.device.empty()) return 0;
    const HGLOBAL dm = entry.setup.hglbDevMode;
    // The DEVMODE stays locked until the context is made, because the driver reads its settings
    // from it.
    const void* init = dm ? GlobalLock(dm) : nullptr;
    const HDC made = kind == Kind::DC
                         ? CreateDC(names.driver.c_str(), names.device.c_str(), names.port.c_str(), init)
                         : CreateIC(names.driver.c_str(), names.device.c_str(), names.port.c_str(), init);
    if (init) GlobalUnlock(dm);
    if (!made) return 0;
    // Both handles are stored together, so the one not made here is passed back unchanged.
    if (kind == Kind::DC)
        PageSetupSetCachedDCs(index, table, made, entry.hicPrinter);
    else
        PageSetupSetCachedDCs(index, table, entry.hdcPrinter, made);
    return made;
}

// The store measures fonts on the printer through this link.
const bool kLinked = (SetPrinterLink(PrinterLink{&GetPrinterIC}), true);

} // namespace

PrinterNames NamesOf(const PageSetup& ps) {
    return PrinterNames{NameAt(ps, ps.wDriverNameOffset), NameAt(ps, ps.wDeviceNameOffset),
                        NameAt(ps, ps.wPortNameOffset)};
}

HDC GetPrinterDC(uint16_t pageSetupIndex) {
    (void)kLinked;
    return CachedOrCreated(pageSetupIndex, Kind::DC);
}

HDC GetPrinterIC(uint16_t pageSetupIndex) {
    return CachedOrCreated(pageSetupIndex, Kind::IC);
}

void DeletePrinterDC(uint16_t pageSetupIndex) {
    PageSetupTable* table = EngineModule().lpPageSetupTable;
    PageSetupTableEntry entry{};
    if (!PageSetupEntryAt(pageSetupIndex, table, &entry) || !entry.hdcPrinter) return;
    // The DC serves the running job; it goes when the last run ends.
    if (EngineModule().wPrintJobs > 0) return;
    DeleteDC(entry.hdcPrinter);
    // The information context stays cached, so measuring can go on without the DC.
    PageSetupSetCachedDCs(pageSetupIndex, table, 0, entry.hicPrinter);
}

void CountPrintRun() {
    EngineModuleData& mod = EngineModule();
    if (mod.wPrintJobs == 0) mod.wPrintAbort = 0;
    ++mod.wPrintJobs;
}

void DropPrintRun() {
    EngineModuleData& mod = EngineModule();
    if (mod.wPrintJobs > 0) --mod.wPrintJobs;
    if (mod.wPrintJobs == 0) mod.wPrintAbort = 0;
}

uint16_t HoldPrinterDC(HINSTANCE creator) {
    uint16_t index = kNoPageSetup;
    PageSetupAcquire(creator, &index, EngineModule().lpPageSetupTable);
    // The run is counted even when no entry could be acquired, so ReleasePrinterDC must be called
    // for kNoPageSetup as well; it drops the run in both cases.
    CountPrintRun();
    return index;
}

void ReleasePrinterDC(uint16_t held) {
    // The run is dropped before the use of the entry, so that this job no longer counts as active
    // when the entry is released.
    DropPrintRun();
    if (held != kNoPageSetup) PageSetupRelease(held, EngineModule().lpPageSetupTable);
}

} // namespace kw::rtc
