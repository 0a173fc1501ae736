/*
 * Answers setup and capability queries for the built-in printer driver and registers both entry
 * points with the module loader. A query finds the printer profile by device name, starts from the
 * stored or default settings and merges the caller's DEVMODE over them. Settings stored by one
 * call are shared by later calls through DriverState until the layer is reset.
 */
#include "win16/printer/driver.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "win16/kernel/modules.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/printer/printer.h"
#include "win16/user/messages.h"

namespace win16::printer {
namespace {

struct DriverState {
    std::map<std::string, DEVMODE> environment; // by profile device name
    std::function<int(DEVMODE&)> setupHook;
};

DriverState& State() {
    static DriverState state;
    return state;
}

// Drops the stored settings and the setup hook together, so neither carries over into the next
// test.
const ext::ResetHook kReset(ext::ResetOrder::Gdi, [] { State() = DriverState{}; });

// Copies bytes because the caller's char buffer need not be aligned for T. The index counts
// elements: a two-byte WORD at index 3 goes to byte 6.
template <class T> void Put(char* output, int index, const T& value) {
    std::memcpy(output + index * sizeof(T), &value, sizeof(T));
}

// Fills one fixed-width slot. Zeroing it and copying at most width - 1 characters keeps a
// terminating NUL even for a cut name; with width 24, index 2 starts at byte 48.
void PutName(char* output, int index, int width, const char* name) {
    char* slot = output + index * width;
    std::memset(slot, 0, static_cast<size_t>(width));
    std::strncpy(slot, name, static_cast<size_t>(width - 1));
}

} // namespace

namespace {

// "KWPRN.DRV" as the loader finds it: the setup entry by name, the capabilities by ordinal.
const KwExport kExports[] = {
    {"EXTDEVICEMODE", 90, reinterpret_cast<FARPROC>(&ExtDeviceMode)},
    {"DEVICECAPABILITIES", kDeviceCapabilitiesOrdinal, reinterpret_cast<FARPROC>(&DeviceCapabilities)},
};
const KwModuleDescriptor kDescriptor{
    kKwModuleAbi, kDriverName, kExports, std::size(kExports), nullptr, 0, nullptr, 0, nullptr, nullptr, 0,
};
// The comma expression registers the module during static initialization; the bool only gives the
// call a place to run.
const bool kRegistered = (ext::RegisterModule(kDriverName, &kDescriptor, true), true);

} // namespace

bool IsOurDriver(const char* name) {
    if (!name) return false;
    const std::string_view n = TrimBlanks(name);
    return ext::FoldEqual(n, kDriverName) || ext::FoldEqual(n, "KWPRN.DRV");
}

DEVMODE CurrentDevMode(const PrinterProfile& p, const DEVMODE* in) {
    auto& env = State().environment;
    auto it = env.find(p.device);
    DEVMODE dm = it != env.end() ? it->second : DefaultDevMode(p);
    // An invalid block changes nothing, since MergeDevMode returns before writing. The merged
    // result is a copy and is not stored.
    if (in) MergeDevMode(p, dm, *in);
    return dm;
}

int ExtDeviceMode(HWND, HMODULE, DEVMODE* out, const char* device, const char* port, const DEVMODE* in,
                  const char*, UINT mode) {
    (void)port;
    const PrinterProfile* p = device ? FindProfile(device) : nullptr;
    if (!p) return -1;
    if (mode == 0) return sizeof(DEVMODE);
    DEVMODE dm = CurrentDevMode(*p, (mode & DM_IN_BUFFER) ? in : nullptr);
    if (mode & DM_IN_PROMPT) {
        auto& hook = State().setupHook;
        if (!hook) {
            ext::ReportMisuse(std::string("the setup dialog of ") + p->device +
                              " opened without a test hook");
            return IDCANCEL;
        }
        // The hook edits a copy, and the merge then takes only marked fields with values the
        // profile accepts. Cancelling returns before the output buffer or the stored settings are
        // touched.
        DEVMODE edited = dm;
        if (hook(edited) != IDOK) return IDCANCEL;
        MergeDevMode(*p, dm, edited);
    }
    if ((mode & DM_OUT_BUFFER) && out) *out = dm;
    // Keyed by the profile's own spelling, so differently cased names of one device share an
    // entry. Independent of DM_OUT_BUFFER: both bits may be set.
    if (mode & DM_UPDATE) State().environment[p->device] = dm;
    return IDOK;
}

// List queries return the entry count even with a null output, so a caller can ask once for the
// size and again for the data. An unknown device or index gives -1 as a DWORD, 0xFFFFFFFF.
DWORD DeviceCapabilities(const char* device, const char*, UINT index, char* output, const DEVMODE* devMode) {
    const PrinterProfile* p = device ? FindProfile(device) : nullptr;
    if (!p) return static_cast<DWORD>(-1);
    const int papers = static_cast<int>(p->papers.size());
    const int bins = static_cast<int>(p->bins.size());
    switch (index) {
    case DC_PAPERS:
        if (output)
            for (int i = 0; i < papers; ++i) Put<WORD>(output, i, static_cast<WORD>(p->papers[i].code));
        return static_cast<DWORD>(papers);
    case DC_PAPERNAMES:
        if (output)
            for (int i = 0; i < papers; ++i) PutName(output, i, kPaperNameLength, p->papers[i].name);
        return static_cast<DWORD>(papers);
    case DC_PAPERSIZE:
        if (output)
            for (int i = 0; i < papers; ++i)
                Put<POINT>(output, i, POINT{p->papers[i].width, p->papers[i].length});
        return static_cast<DWORD>(papers);
    case DC_BINS:
        if (output)
            for (int i = 0; i < bins; ++i) Put<WORD>(output, i, static_cast<WORD>(p->bins[i].code));
        return static_cast<DWORD>(bins);
    case DC_BINNAMES:
        if (output)
            for (int i = 0; i < bins; ++i) PutName(output, i, kBinNameLength, p->bins[i].name);
        return static_cast<DWORD>(bins);
    // MergeDevMode never changes dmFields, so the answer is the profile's default set whatever
    // devMode marks.
    case DC_FIELDS: return CurrentDevMode(*p, devMode).dmFields;
    case DC_SIZE: return sizeof(DEVMODE);
    case DC_EXTRA: return 0;
    case DC_VERSION: return DM_SPECVERSION;
    case DC_DRIVER: return kDriverVersion;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return 999;
    default: return static_cast<DWORD>(-1);
    }
}

} // namespace win16::printer

namespace win16::ext {

void OnPrinterSetup(std::function<int(DEVMODE&)> fn) {
    printer::State().setupHook = std::move(fn);
}

} // namespace win16::ext
