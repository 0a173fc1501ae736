#pragma once
// KWGFP60W, the report painter's support library, as a recording fake: its 23 entry points,
// found by name, record what they are given and answer what the test sets.
#include "runtime/recorder.h"
#include "win16/kernel/modules.h"

namespace kw::gfp {

extern const char* const kEntryNames[23];
runtime::Recorder& Recorded();
const KwModuleDescriptor* Descriptor();

} // namespace kw::gfp
