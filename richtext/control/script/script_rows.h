#pragma once
// The export rows of each group of script functions.
#include <cstddef>

#include "win16/kernel/modules.h"

namespace kw::rtc::script {

const KwExport* SelectionFunctions(size_t* count);
const KwExport* AttributeFunctions(size_t* count);
const KwExport* FormatFunctions(size_t* count);
const KwExport* ClipboardFunctions(size_t* count);
const KwExport* RtfFunctions(size_t* count);
const KwExport* FieldFunctions(size_t* count);
const KwExport* DocumentFunctions(size_t* count);
const KwExport* PreviewFunctions(size_t* count);

} // namespace kw::rtc::script
