/*
 * All handlers share one signature, so a caller can treat them alike; they work on the block
 * passed in and do not check it for null. Parameters a handler does not use are left unnamed in
 * its definition.
 */
#pragma once
// The engine messages of the printer and its page: selection, set-up, contexts and page metrics.
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// lParam is 0 or points to two 16-bit handles, which must stay readable during the call.
KW_RTC_API win16::LRESULT OnSelectPrinter(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnPrinterChanged(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPrinterSetup(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPrinterDC(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPrinterIC(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnReleasePrinter(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// The answer is 0 in every case; results travel through lParam.
KW_RTC_API win16::LRESULT OnGetPageMetrics(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPaperSize(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPrintOffset(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPrintableArea(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
