#pragma once
// KWSYS60W as a recording fake: `KW_HelpForDialogEx` (help context, 0, topic) records its
// arguments and answers what the test sets.
#include "runtime/recorder.h"
#include "win16/kernel/modules.h"

extern "C" __attribute__((visibility("default"))) int16_t
KW_HelpForDialogEx(uint32_t context, int16_t reserved, uint16_t topic);

namespace kw::sys {

runtime::Recorder& Recorded();
const KwModuleDescriptor* Descriptor();

} // namespace kw::sys
