#pragma once
// The icon bar ("KW60IconBar"): the control's formatting strip, with a font-name box, a font-size
// box and seven tool button bars for style, alignment, spacing, script, tab kind, marks and colour.
// It shows what the control tells it and reports what the user changed with WM_COMMAND codes.
#include <cstdint>

#include "richtext/store/font_table.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr win16::UINT ICBM_SETSTYLE = 0x0401;
constexpr win16::UINT ICBM_GETSTYLE = 0x0402;
constexpr win16::UINT ICBM_SETALIGNMENT = 0x0403;
constexpr win16::UINT ICBM_GETALIGNMENT = 0x0404;
constexpr win16::UINT ICBM_SETSPACING = 0x0405;
constexpr win16::UINT ICBM_GETSPACING = 0x0406;
constexpr win16::UINT ICBM_GETCOLOR = 0x0407;
constexpr win16::UINT ICBM_GETMARKS = 0x0408;
constexpr win16::UINT ICBM_SETMARKS = 0x0409;
constexpr win16::UINT ICBM_GETFONT = 0x040C;
constexpr win16::UINT ICBM_SETFONT = 0x040D;
constexpr win16::UINT ICBM_SETSIZETEXT = 0x040E;
constexpr win16::UINT ICBM_CLOSELISTS = 0x040F;
constexpr win16::UINT ICBM_GETTABKIND = 0x0410;
constexpr win16::UINT ICBM_SETTABKIND = 0x0411;
constexpr win16::UINT ICBM_RELOADFONTS = 0x0412;
constexpr win16::UINT ICBM_GETFONTSOURCE = 0x0413;
constexpr win16::UINT ICBM_NAMEKEY = 0x0414;
constexpr win16::UINT ICBM_SIZEKEY = 0x0415;
constexpr win16::UINT ICBM_SETCOLOR = 0x041F;

// Notification codes, in the high word of the WM_COMMAND lParam.
constexpr win16::WORD ICBN_STYLE = 1;
constexpr win16::WORD ICBN_ALIGNMENT = 2;
constexpr win16::WORD ICBN_SPACING = 3;
constexpr win16::WORD ICBN_COLOR = 4;
constexpr win16::WORD ICBN_MARKS = 5;
constexpr win16::WORD ICBN_FACE = 6;
constexpr win16::WORD ICBN_SIZE = 7;
constexpr win16::WORD ICBN_DBLCLK = 8;
constexpr win16::WORD ICBN_TABKIND = 9;

// The children's ids.
constexpr uint16_t kIconStyleBarId = 3232;
constexpr uint16_t kIconAlignmentBarId = 3233;
constexpr uint16_t kIconSpacingBarId = 3234;
constexpr uint16_t kIconScriptBarId = 3235;
constexpr uint16_t kIconMarksBarId = 3236;
constexpr uint16_t kIconColourBarId = 3237;
constexpr uint16_t kIconTabKindBarId = 3238;
constexpr uint16_t kIconNameBoxId = 3239;
constexpr uint16_t kIconSizeBoxId = 3240;

// Engine character style bits as the bar shows them.
constexpr uint8_t kIconBold = FS_BOLD, kIconUnderline = FS_UNDERLINE, kIconItalic = FS_ITALIC,
                  kIconStrikeOut = FS_STRIKEOUT;
constexpr uint8_t kIconSubscript = FS_SUBSCRIPT, kIconSuperscript = FS_SUPERSCRIPT;

KW_RTC_API win16::LRESULT VXICONBARWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                         win16::LPARAM lParam);
// The subclass procedures of the name box's and the size box's edit fields and of the name box's
// dropped list.
KW_RTC_API win16::LRESULT VXICONNAMECOMBOWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                               win16::LPARAM lParam);
KW_RTC_API win16::LRESULT VXICONSIZECOMBOWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                               win16::LPARAM lParam);
KW_RTC_API win16::LRESULT VXICONNAMELISTWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                              win16::LPARAM lParam);

// The size box's reading of a size text, in quarter points: digits, the first decimal separator
// and at most two fraction digits count, anything else (a minus sign too) is skipped. Sizes past
// what 16 bits hold read as 0x7FFF.
KW_RTC_API int16_t RtcParseSizeText(const char* text);

} // namespace kw::rtc
