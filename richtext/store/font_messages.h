#pragma once
// The font messages of the engine window: font handles and descriptions of table entries, the
// screen-font query and the document's default font (WM_SETFONT, VXM_SETDEFAULTFONT).
#include <cstdint>

#include "richtext/store/font_table.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct EngineBlock;
struct Selection;

// Makes the font the document's default font (entry 0); a non-zero redraw refreshes the view.
KW_RTC_API void SetFontMsg(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                           Selection* sel, win16::HFONT font, uint16_t redraw, uint16_t sizeMode);

KW_RTC_API win16::LRESULT OnGetStyleFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                         win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnGetPrinterFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                           win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnGetScreenFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                          win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnIsScreenFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                         win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnSetDefaultFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                           win16::LPARAM lParam);
// WM_SETFONT and WM_GETFONT.
KW_RTC_API win16::LRESULT OnWmSetFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                      win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnWmGetFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                      win16::LPARAM lParam);

} // namespace kw::rtc
