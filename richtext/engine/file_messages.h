#pragma once
// The engine messages that hand the document to the file and RTF code; the message number
// tells the file code which format to read or write.
#include "richtext/engine/services_files.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

template <win16::UINT Msg>
win16::LRESULT LoadDocumentMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam, win16::LPARAM lParam) {
    return LoadDocumentCmd(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, Msg, lParam,
                           wParam);
}

template <win16::UINT Msg>
win16::LRESULT InsertDocumentMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam,
                                 win16::LPARAM lParam) {
    return InsertDocumentCmd(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, Msg, lParam,
                             wParam);
}

template <win16::UINT Msg>
win16::LRESULT SaveDocumentMsg(win16::HWND hwnd, EngineBlock* b, win16::WPARAM wParam, win16::LPARAM lParam) {
    return SaveDocumentCmd(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, Msg, wParam,
                           lParam, 0);
}

// A native save with the standard writer flags; wParam goes on as the last word.
KW_RTC_API win16::LRESULT OnSaveDocument(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnLoadNativeMemBlock(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnInsertRtf(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnRtfExportBody(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnRtfImportBegin(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnRtfImportEnd(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnRtfCallback(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
