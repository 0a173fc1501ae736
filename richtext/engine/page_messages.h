/*
 * Declares the handlers with one common signature, so a dispatcher can call them all alike; what
 * wParam, lParam and the result mean depends on the message.
 */
#pragma once
// The engine messages that hand the document to the pagination, printing and preview code.
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API win16::LRESULT OnPreview(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// lParam is a PreviewParams pointer, passed on as it is.
KW_RTC_API win16::LRESULT OnPreviewEx(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// The low byte of wParam and the whole lParam go to the print command.
KW_RTC_API win16::LRESULT OnPrint(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// The result is a reinterpreted value that the sender must cast back.
KW_RTC_API win16::LRESULT OnPaginateForPrint(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// lParam is a PrintItem pointer.
KW_RTC_API win16::LRESULT OnRenderPage(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// lParam is null or an array of two windows, header then footer.
KW_RTC_API win16::LRESULT OnPaginate(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnPaginateStep(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// wParam is the page, cut to 16 bits.
KW_RTC_API win16::LRESULT OnGotoPage(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnOpenPrintDialog(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetPrintPage(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetPageMetrics(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnReportPageItem(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// The printer measures of the document, in layout units.
KW_RTC_API win16::LRESULT OnGetDocumentHeight(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetLineHeight(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetPageOffset(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetLineWidth(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
