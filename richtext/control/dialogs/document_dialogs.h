#pragma once
// Document Format (page size, margins, standard tab) and Document Info (descriptive texts,
// dates and version) of an engine window's whole document.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct RtcDocFormatData {
    uint16_t engineWindow;
    uint16_t font;
    uint16_t paperWidth, paperHeight, topMargin, leftMargin, bottomMargin, rightMargin, standardTab;
};

struct RtcDocInfoData {
    uint16_t engineWindow;
    uint16_t font;
};

#pragma pack(push, 1)
// Exchanged with VXM_GETDOCINFO: title, theme, operator, author, keywords, comment, written at,
// last saving, last printing.
struct RtcDocInfoBlock {
    uint16_t texts[9];
    uint32_t saveCount;
    uint16_t versionWord; // high byte the minor number, low byte a letter
    uint16_t majorVersion;
};
#pragma pack(pop)
static_assert(sizeof(RtcDocInfoBlock) == 26);

// The engine's date text ("1996-12-31 23:59:05") rewritten in place by the user's date order and
// separators; any other text is left as it is.
KW_RTC_API void RtcFormatDocInfoDate(char* text, int dateOrder, char dateSeparator, char timeSeparator);

KW_RTC_API int16_t RtcShowDocFormatDialog(win16::HWND owner, RtcDocFormatData* data);
KW_RTC_API int16_t RtcShowDocInfoDialog(win16::HWND owner, RtcDocInfoData* data);

} // namespace kw::rtc
