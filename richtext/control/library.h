#pragma once
// What the library holds for all its controls: its instance once the classes are registered, the
// split cursors of the pane window and the width it leaves for a vertical scroll bar.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct RtcLibraryData {
    win16::HINSTANCE libraryInstance;
    win16::HCURSOR splitH, splitV, splitX;
    int vScrollWidth;
};
KW_RTC_API RtcLibraryData& RtcLibrary();

// The classes the library registers, in order.
struct RtcClassRow {
    const char* name;
    win16::WNDPROC proc;
    win16::UINT style; // besides CS_GLOBALCLASS
    int windowExtra;
    const char* cursor; // a stock cursor or null
    int brush;          // a stock object, or -1 for none
};
KW_RTC_API extern const RtcClassRow kRtcClasses[];
KW_RTC_API extern const int kRtcClassCount;

KW_RTC_API int16_t RtcRegisterClasses(win16::HINSTANCE instance);
KW_RTC_API int16_t RtcLibInit(win16::HINSTANCE instance);
KW_RTC_API void RtcLibTerm();
KW_RTC_API int RtcLibMain(win16::HINSTANCE instance, win16::WORD dataSegment, win16::WORD heapSize,
                          const char* cmdLine);
KW_RTC_API int WEP(int exitCode);

} // namespace kw::rtc
