#pragma once
// The document's lists of the metafile and DIB handles its picture runs own.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API GArray* DibListInit(GArray* list);
KW_RTC_API GArray* MetafileListInit(GArray* list);
// Lists a picture's metafile, or else its DIB, making the list on first use. 1 listed (or no
// handle), 0 when the list cannot take it.
KW_RTC_API int16_t ListPictureHandle(DocContext* doc, win16::HGLOBAL dib, win16::HMETAFILE metafile);
// Frees the handle when the list holds it: 1 removed, 0 not in the list.
KW_RTC_API int16_t DibListRemove(win16::HGLOBAL dib, GArray* list);
KW_RTC_API int16_t MetafileListRemove(win16::HMETAFILE mf, GArray* list);
KW_RTC_API void MetafileListFree(GArray* list);
KW_RTC_API void DibListFree(GArray* list);

} // namespace kw::rtc
