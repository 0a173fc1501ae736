#pragma once
// Raw access to the caret line and to every line's ends, and the document-information texts.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Read by VXM_GETDOCINFO's caller: a copy of each text it owns, then the save figures.
struct DocInfoCopy {
    uint16_t ahText[9];
    uint32_t dwSaveCount;
    uint32_t dwSavedWithVersion;
};
// Read by VXM_SETDOCINFO: the six owner texts; null removes one.
struct DocInfoSet {
    const char* apText[6];
};

KW_RTC_API win16::LRESULT OnSetAllLinesFlag(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetParaFlag20(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetLineText(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetLineTextFromCaret(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetLineLength(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetGrayBackground(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetDocInfo(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetDocInfo(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
// The caret line's page-end flag turned over; the new state.
KW_RTC_API int16_t TogglePageEnd(win16::HWND hwnd, EngineBlock* b);
KW_RTC_API win16::LRESULT OnTogglePageEnd(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
