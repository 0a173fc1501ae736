#pragma once
// Colours picked from the sixteen-colour swatch list: the Font color dialog, the Background color
// dialog, and the list itself, which the Replace Font dialog shows too.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr int kRtcPaletteSize = 16;
KW_RTC_API extern const uint32_t kRtcPalette[kRtcPaletteSize];

// Fills the list with the palette; answers the position of `colour`, the last (black) when the
// palette lacks it.
int RtcFillColourList(win16::HWND dialog, win16::HWND list, uint32_t colour);
void RtcDrawColourItem(const win16::DRAWITEMSTRUCT* item);
// WM_MEASUREITEM of a swatch list: two rows of eight.
void RtcMeasureColourItem(win16::HWND list, win16::MEASUREITEMSTRUCT* item);

// The chosen position after OK or a double click, -1 after Cancel; `colour` follows the selection.
KW_RTC_API int16_t COLORDIALOGBOX(win16::HWND owner, uint32_t* colour);
KW_RTC_API win16::BOOL COLORDLGPROC(win16::HWND hDlg, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam);
// Text background first, field background second; 1 after OK or a double click, 0 after Cancel.
KW_RTC_API int16_t RtcShowBackColorDialog(win16::HWND owner, uint32_t* colours);

} // namespace kw::rtc
