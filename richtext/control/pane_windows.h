#pragma once
// The splitter bar between header and footer panes ("KW60ToolsPane") and the status line
// ("KW60ToolsStatus").
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr char kToolsPaneClass[] = "KW60ToolsPane";
constexpr char kToolsStatusClass[] = "KW60ToolsStatus";

constexpr win16::UINT PANEM_GETPOSITION = 0x0401;
constexpr win16::UINT STBM_SETLEFTWIDTH = 0x0401;
constexpr win16::UINT STBM_ADDFIELD = 0x0402;
constexpr win16::UINT STBM_SETFIELDTEXT = 0x0403;
constexpr win16::UINT STBM_SHOWMESSAGE = 0x0404;
constexpr win16::UINT STBM_ENDMESSAGE = 0x0405;
constexpr win16::UINT STBM_GETHEIGHT = 0x0406;
constexpr win16::UINT STBM_SETLEFTTEXT = 0x0407;

constexpr int kStatusFields = 10;

struct StatusField {
    int16_t framed;
    int16_t width;
    char text[20];
};

struct StatusBarState {
    int16_t leftWidth;
    int16_t fieldTotal;
    int16_t lineHeight;
    int16_t clientWidth;
    int16_t lastField;
    StatusField fields[kStatusFields];
    char message[255];
    int16_t messageLength;
    win16::HFONT font;
    char leftText[255];
    int16_t leftLength;
    int16_t messageMode;
    int16_t clientHeight;
};

// Where the fields and the left area stand on a line of width w: [left, right] in pixels.
struct StatusSpan {
    int left, right;
};
KW_RTC_API StatusSpan StatusFieldSpan(const StatusBarState& s, int w, int field);
KW_RTC_API StatusSpan StatusLeftSpan(const StatusBarState& s, int w);

KW_RTC_API win16::LRESULT PANEWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                    win16::LPARAM lParam);
KW_RTC_API win16::LRESULT STATUSWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                      win16::LPARAM lParam);

} // namespace kw::rtc
