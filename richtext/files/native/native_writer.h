#pragma once
// Writing an engine window's document in the native format, to a file or into a new global block.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Writer options.
constexpr uint16_t WO_FROMPAGEITEM = 0x02; // start at the first line of kind 1 with parameter 0
constexpr uint16_t WO_MEMORY = 0x08;       // target: the word that receives the new block
constexpr uint16_t WO_SELECTION = 0x10;
constexpr uint16_t WO_HANDOVER = 0x80; // header tag NREC_HEADER2; the block stays locked

constexpr win16::UINT kStandardSaveMode = win16::OF_CREATE | win16::OF_SHARE_DENY_NONE | win16::OF_READWRITE;

// 0 written; -2 failed (the target cannot be opened or the backed segments read back, or a write
// was lost); -6 the target file is in use. A memory block of a failed write is freed and the
// target word cleared.
KW_RTC_API int16_t WriteDocument(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, win16::UINT openMode, const void* target, uint16_t options);

} // namespace kw::rtc
