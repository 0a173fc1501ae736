/*
 * Declares the handlers for messages about the whole document and its view. They share the
 * signature with which DispatchEngineMessage calls the handler of a message table row: window,
 * locked engine block, wParam and lParam in, LRESULT out. ReformatAll stands apart, as a plain
 * routine that works on the separate records.
 */
#pragma once
// Commands on the document as a whole and on its view: the unit and the page values, reformatting
// everything, and display-only mode with its caret.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Takes the records one by one, so a caller that holds only the parts can use it. The page setup
// is a parameter of its own, as in SetDocumentText, which reads it by index from the module's
// table.
KW_RTC_API void ReformatAll(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            Selection* sel, PageSetup* ps);

// A handler called through DispatchEngineMessage gets a block that is not null and has already
// passed its row's guard, and its result still goes through ExtendResult.
KW_RTC_API win16::LRESULT OnReformatAll(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetUnit(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetLeftMargin(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetTopMargin(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetTextHeight(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetMargins(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetTextWidth(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetTextWidthPixels(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetTextArea(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnPing(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetDisplayOnly(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetCaretInDisplayOnly(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetViewFlag100(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetColorTableEntry(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetFieldBackColor(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetShowHidden(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnSetRightBottomMargins(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
KW_RTC_API win16::LRESULT OnGetRightBottomMargins(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
