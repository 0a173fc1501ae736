#pragma once
// Input fields fed from tabular data, one data row at a time: a report window shared into a
// standalone control, or the report the control is the body of.
#include <cstdint>

#include "richtext/control/control_messages.h"
#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr char kNoValueText[] = "??";

KW_RTC_API int16_t RtcBindGridformColumns(win16::HWND control, win16::HWND gridform, RtcControlRecord* rec,
                                          int16_t noData);
KW_RTC_API int16_t RtcShareDataWorker(win16::HWND control, win16::HWND gridform);
KW_RTC_API win16::LRESULT RtcSyncRow(win16::HWND control, int16_t redraw);
KW_RTC_API int16_t RtcFillComputedFields(win16::HWND control);
KW_RTC_API int16_t RtcShowItemText(win16::HWND engine, win16::HWND gridform, int16_t column, int32_t row,
                                   uint16_t id);
KW_RTC_API int16_t RtcWriteColumnData(win16::HWND control, RtcControlRecord* rec, int16_t column, uint16_t id,
                                      const char* text, int16_t flagA, int16_t flagB);
KW_RTC_API void RtcApplyFieldFormats(win16::HWND control, RtcControlRecord* rec);
KW_RTC_API int16_t RtcGoToRow(win16::HWND control, RtcControlRecord* rec, int32_t row);
KW_RTC_API int32_t RtcSetRowFromGridform(win16::HWND control, RtcControlRecord* rec, win16::LPARAM value);
KW_RTC_API void RtcClearInputFields(win16::HWND control, RtcControlRecord* rec);
KW_RTC_API int16_t RtcTestColumnItems(win16::HWND control, RtcControlRecord* rec);

// Tells a report that the current row changed (a standalone control raises no report event).
KW_RTC_API void RtcRowEvent(win16::HWND control, RtcControlRecord* rec, int32_t row);

} // namespace kw::rtc
