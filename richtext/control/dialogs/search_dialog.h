#pragma once
// Search, Search & Replace, and the Replace walk that asks for each match.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kRtcFindCaseInsensitive = 0x02, kRtcFindWholeWords = 0x04, kRtcFindFromCaret = 0x08,
                   kRtcFindBackward = 0x10, kRtcFindDone = 0x20;

struct RtcSearchData {
    char searchText[128];
    char replacement[128];
    uint16_t options;
    uint16_t mode; // 0 Search, 1 Search & Replace
    uint16_t engineWindow;
    uint16_t font;
    uint16_t savedOptions;
};

// 1 after the default button, 2 after "Replace all", 0 after Cancel.
KW_RTC_API int16_t RtcShowSearchDialog(win16::HWND owner, RtcSearchData* data);
KW_RTC_API int16_t RtcShowSearchReplaceDialog(win16::HWND owner, RtcSearchData* data);
// Walks the matches from the one the engine has selected; answers 0.
KW_RTC_API int16_t RtcShowReplaceDialog(win16::HWND owner, RtcSearchData* data);

} // namespace kw::rtc
