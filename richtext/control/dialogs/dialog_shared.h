#pragma once
// What the editor dialogs share: placing a dialog over its owner, the normal-weight font of its
// edit and list controls, the record it works on, its light grey face, and numbers with decimals
// shown and read with the user's decimal separator.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Room for any number text these routines write, its NUL included.
constexpr int kRtcNumberTextSize = 32;

// The first character of [intl] sDecimal, read afresh each time; ',' without one.
KW_RTC_API char RtcDecimalSeparator();

KW_RTC_API void RtcCentreDialog(win16::HWND reference, win16::HWND dialog);
KW_RTC_API win16::HFONT RtcSetDialogControlFont(win16::HWND dialog);
KW_RTC_API int RtcFindComboString(win16::HWND combo, const char* text);

KW_RTC_API int32_t RtcParseInt(const char* text);
// The integer part; `fraction` gets the first `digits` fraction digits in units of 10^-digits,
// signed like the number.
KW_RTC_API int32_t RtcParseDecimal(const char* text, int digits, int32_t* fraction);
// `out` has room for kRtcNumberTextSize characters.
KW_RTC_API char* RtcFormatDecimal(char* out, int32_t integer, int32_t fraction, int digits);
KW_RTC_API void RtcShowThousandthsText(win16::HWND dialog, int id, int32_t thousandths);
KW_RTC_API int32_t RtcReadThousandthsText(win16::HWND dialog, int id);
KW_RTC_API int32_t RtcParseQuarterPoints(const char* text);
KW_RTC_API char* RtcFormatQuarterPoints(char* out, int32_t quarterPoints);

// A modal dialog of this library's templates on `record`: its EndDialog result, -1 when it
// cannot be made.
int16_t RtcRunDialog(win16::HWND owner, uint16_t templateId, win16::DLGPROC proc, void* record);

// The caller's record of an open dialog. The properties "LOPARAM" and "HIPARAM" carry the low and
// high word of its address for the windows that look for them; a native pointer is wider than
// the two words, so the dialog itself finds the record through the room's table.
void RtcSetDialogRecord(win16::HWND dialog, void* record);
void* RtcDialogRecord(win16::HWND dialog);
void RtcRemoveDialogRecord(win16::HWND dialog);
template <class T> T* RtcDialogRecordOf(win16::HWND dialog) {
    return static_cast<T*>(RtcDialogRecord(dialog));
}

// The light grey face of the editor dialogs: WM_ERASEBKGND and WM_CTLCOLOR for the kinds given
// as bits (1 << CTLCOLOR_*). True with `*result` set when the message was one of them.
constexpr unsigned kGreyStaticsAndButtons = (1u << win16::CTLCOLOR_STATIC) | (1u << win16::CTLCOLOR_BTN);
bool RtcGreyDialogMessage(win16::HWND dialog, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam,
                          unsigned kinds, win16::BOOL* result);

} // namespace kw::rtc
