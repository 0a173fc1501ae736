#pragma once
// The control's own print job: page ranges, parity, copies and data rows over the engine's
// page-range print, with a progress dialog and an abort procedure of its own.
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kPrintAbortDialog = 1006;
constexpr uint16_t kPrintAbortText = 2100;

struct RtcPageRange {
    int32_t first, last; // inclusive, pages counted over the whole job
};
struct RtcPageRangeList {
    int16_t count;
    RtcPageRange* ranges; // in the record's pool, one entry per character of the text at most
};

// 1 when the whole text was read, 0 on a syntax error (the ranges before it stay). A null or
// empty text gives no ranges: all pages.
KW_RTC_API int16_t RtcParsePageRange(RtcControlRecord* rec, const char* text, RtcPageRangeList* list);

// 1 for a job that ran (also one the user cancelled); -1 without a printer DC, when STARTDOC
// fails, or while another control print job runs.
KW_RTC_API int16_t RtcPrintDocument(win16::HWND control, win16::HDC dc, RtcPrintSetup* setup, int16_t noDialog);

KW_RTC_API win16::BOOL RTC_PRTABORTDLG(win16::HWND dialog, win16::UINT msg, win16::WPARAM wParam,
                                       win16::LPARAM lParam);
KW_RTC_API win16::BOOL RTC_PRTABORTPROC(win16::HDC dc, int code);

// Library-wide: one control print job at a time.
struct RtcPrintJobState {
    int16_t abort;
    win16::HWND dialog;
    win16::HWND control; // the control whose job runs, 0 when none
};
KW_RTC_API RtcPrintJobState& RtcPrintJob();

extern const win16::ext::DialogTemplate kPrintAbortDialogTemplate;

} // namespace kw::rtc
