#pragma once
// The target of a document writer, checked before anything is written: a file in use or a bad
// path is known at once, and the file that still backs the document's heap is read in first.
#include <cstdint>

#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// When the file is the one that still backs the heap, its segments are read back and the heap
// lets go of it, so that it can be rewritten. 0 done (or nothing to do), -2 they could not be.
KW_RTC_API int16_t ReleaseBackingFile(MemoryManager* heap, const char* fileName);

// 0 ready, -2 the file cannot be made (or the backed segments read back), -6 it is in use.
KW_RTC_API int16_t PrepareFile(MemoryManager* heap, const char* fileName);

} // namespace kw::rtc
