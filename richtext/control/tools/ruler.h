#pragma once
// The measuring ruler ("KW60ToolsRuler"): a passive scale in centimetres, inches or points that
// scrolls with the view and tells its parent of double clicks.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Style bits read at creation: the unit (centimetres first, then inches, then points) and the
// orientation (horizontal first; with neither the ruler stands vertical).
constexpr win16::DWORD kRulerInches = 0x10;
constexpr win16::DWORD kRulerCentimetres = 0x20;
constexpr win16::DWORD kRulerPoints = 0x40;
constexpr win16::DWORD kRulerHorizontal = 0x80;
constexpr win16::DWORD kRulerVertical = 0x100;

constexpr win16::UINT RULM_SCROLL = 0x0401;
constexpr win16::UINT RULM_SETOFFSET = 0x0402;
constexpr win16::UINT RULM_SCROLL2 = 0x0403;
constexpr win16::UINT RULM_SETUNIT = 0x0404;
constexpr win16::UINT RULM_SETRANGE = 0x0405;
constexpr win16::UINT RULM_SETDIRECTION = 0x0406;

// The high word of the WM_COMMAND a double click sends.
constexpr win16::WORD kRulerLeftDoubleClick = 1;
constexpr win16::WORD kRulerRightDoubleClick = 2;

constexpr uint16_t kRulerPointsUnit = 5, kRulerInchesUnit = 10, kRulerCentimetresUnit = 20;
constexpr uint16_t kRulerHorizontalOrientation = 30, kRulerVerticalOrientation = 40;

struct RulerState {
    uint16_t direction; // 1: ticks hang from the top or left edge
    uint16_t unit;      // kRuler...Unit
    win16::HFONT font;
    int16_t offset; // document pixel at the leading edge
    int16_t labelWidth, labelHeight;
    uint16_t range; // labels wrap after it; 0 = never
    uint16_t orientation;
    uint16_t redraw;
    win16::TEXTMETRIC metrics;
};

KW_RTC_API win16::LRESULT RULERWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                     win16::LPARAM lParam);

} // namespace kw::rtc
