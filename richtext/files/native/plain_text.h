#pragma once
// Documents as plain 8-bit text: saved line by line with CR LF at hard breaks and a form feed
// after a page end; loaded in front of the caret's line, built straight into the store.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint32_t kTextLoadOpenFailed = 0x0000FFFF; // nothing changed
constexpr uint32_t kTextLoadFailed = 0x0001FFFF;     // the document may have changed

// With `oem` the text is written in code page 437 and read from it.
// 0 written; -6 the file is in use; -2 any other failure (the modified flag stays).
KW_RTC_API int16_t SaveTextFile(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                win16::UINT openMode, const char* fileName, int16_t oem);
// `ps` null: the window's own page set-up. 0 read, or one of the failures above.
KW_RTC_API uint32_t LoadTextFile(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, const char* fileName, int16_t oem);

} // namespace kw::rtc
