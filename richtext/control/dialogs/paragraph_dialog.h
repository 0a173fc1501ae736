#pragma once
// The Paragraph dialog: indents, alignment, line spacing, tab stops and the standard tab of the
// selected paragraphs, read from the engine when it opens and written back in one batch on OK.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

#pragma pack(push, 1)
struct RtcParagraphDialogData {
    uint16_t engineWindow;
    uint16_t font;
    uint16_t tabTable;
    uint16_t bitmaps[4]; // tab kinds left, right, decimal, centre
};
#pragma pack(pop)
static_assert(sizeof(RtcParagraphDialogData) == 14);

// One tab stop of the dialog's table; entry i is item i of the tab list.
struct RtcTabEntry {
    int32_t position;
    char text[11];
    uint8_t kind; // 0 left, 1 right, 2 decimal, 3 centre
};
static_assert(sizeof(RtcTabEntry) == 16);
constexpr int kRtcTabTableEntries = 255;
// The ruler block counts its entries in one byte and three of them are the indents.
constexpr int kRtcMaxTabStops = 252;

KW_RTC_API int16_t PARAGRAPHDIALOGBOX(win16::HWND owner, RtcParagraphDialogData* data);
KW_RTC_API win16::BOOL PARAGRAPHDLGPROC(win16::HWND hDlg, win16::UINT msg, win16::WPARAM wParam,
                                        win16::LPARAM lParam);

} // namespace kw::rtc
