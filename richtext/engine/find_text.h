#pragma once
// The find command: a search forward or backward from the caret or an end of the document that
// selects the match.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t FT_IGNORECASE = 0x02;
constexpr uint16_t FT_WHOLEWORDS = 0x04;
constexpr uint16_t FT_FROMCARET = 0x08;
constexpr uint16_t FT_BACKWARD = 0x10;
constexpr uint16_t FT_NEWSEARCH = 0x20;

// 1 found and selected, 0 not found, 2 the search text has no usable element.
KW_RTC_API int16_t FindText(const FitContext& w, FormatState* fs, uint16_t options, const char* text);

KW_RTC_API win16::LRESULT OnFind(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                 win16::LPARAM lParam);

} // namespace kw::rtc
