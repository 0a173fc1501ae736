#pragma once
// The script and attribute functions the library exports, listed by the room that makes them.
#include <cstddef>

#include "win16/kernel/modules.h"

namespace kw::rtc {

const KwExport* RtcScriptExports(size_t* count);

} // namespace kw::rtc
