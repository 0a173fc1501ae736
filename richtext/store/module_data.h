#pragma once
// Library-wide state, one copy for all engine windows of every module that uses the library.
#include <cstdint>

#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

// The library's bitmap resources of the tab and line-break marks.
constexpr uint16_t kTabMarkBitmap = 60;
constexpr uint16_t kBreakMarkBitmap = 65;

struct EngineModuleData {
    win16::HINSTANCE hInstance;
    GArray* lpEngineWindows; // 2-byte window handles; null when it could not be made
    PageSetupTable* lpPageSetupTable;
    uint16_t wEngineWindowCount;
    win16::HBITMAP hbmTabMark;
    win16::HBITMAP hbmBreakMark;
    win16::HPALETTE hpalHalftone;
    uint16_t wPrintJobs;
    uint16_t wPrintAbort; // set by the progress dialog's Cancel or a failing abort procedure
    win16::HGLOBAL ahglbDelayedClip[3];
    char szPrintPageOf[64];
    char szPrintQuoted[64];
    char szPrintTo[64];
};

KW_RTC_API EngineModuleData& EngineModule();

} // namespace kw::rtc
