#pragma once
// The document's colour table: 32-bit RGB values in a C-heap array that text runs and object
// records index with a colour byte; 0xFF stands for a colour that is not in the table.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint8_t kNoColorIndex = 0xFF;
constexpr uint16_t kDefaultColorCount = 16;

// The index of the colour, exactly or by its nearest colour on the drawing DC; 0xFF when none.
KW_RTC_API uint8_t FindColorIndex(win16::HWND hwnd, DocContext* doc, EditState* es, win16::COLORREF rgb);
// The table with its 16 default colours. The new table is made before the old one goes, so a
// failure leaves the old table and count; 0 then.
KW_RTC_API int16_t ResetColorTable(DocContext* doc, EditState* es);

} // namespace kw::rtc
