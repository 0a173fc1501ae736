/*
 * Stands in for the help library: a call stores its three arguments in a shared recorder and
 * returns the answer held there. The module descriptor offers the function by name, and the reset
 * hook empties the recorder.
 */
#include "runtime/kwsys60w/sys.h"

#include "win16/layer.h"

namespace kw::sys {
namespace {

win16::ext::ResetHook reset(win16::ext::ResetOrder::Testkit, [] { Recorded().clear(); });

const KwExport kExports[] = {
    {"KW_HelpForDialogEx", 0, reinterpret_cast<win16::FARPROC>(&KW_HelpForDialogEx)}};

const KwModuleDescriptor kDescriptor = {kKwModuleAbi, "KWSYS60W", kExports, 1,       nullptr, 0,
                                        nullptr,      0,          nullptr,  nullptr, 0};

} // namespace

runtime::Recorder& Recorded() {
    static runtime::Recorder r;
    return r;
}

const KwModuleDescriptor* Descriptor() {
    return &kDescriptor;
}

} // namespace kw::sys

int16_t KW_HelpForDialogEx(uint32_t context, int16_t reserved, uint16_t topic) {
    // The answer is narrowed to 16 bits, so 65536 would come back as 0.
    return static_cast<int16_t>(kw::sys::Recorded().record("KW_HelpForDialogEx", {context, reserved, topic}));
}

KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return kw::sys::Descriptor();
}
