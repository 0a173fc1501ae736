#pragma once
// Copying ranges of the document into a native fragment and its text block, the clipboard
// formats that carry them and the clipboard owner's duties.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr char kNativeFormatName[] = "Vellumix";
constexpr char kRtfFormatName[] = "Rich Text Format";

// The text block always; the fragment when `fragment` is not null. 1 on success (both results 0
// when the range is empty), 0 when memory ran out, with nothing left allocated.
KW_RTC_API int16_t CopyRangeToGlobal(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, const PageSetup* ps, win16::HGLOBAL* text,
                                     win16::HGLOBAL* fragment, int16_t flag);

KW_RTC_API void CopyToClipboard(win16::HWND hwnd, EditState* es, win16::HGLOBAL fragment, win16::HGLOBAL text,
                                win16::HGLOBAL rtf);
KW_RTC_API void RenderClipboardFormat(win16::UINT format);
KW_RTC_API void RenderAllClipboardFormats(win16::HWND hwnd, EditState* es);
KW_RTC_API void ForgetClipboardData(EditState* es);

} // namespace kw::rtc
