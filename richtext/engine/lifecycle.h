#pragma once
// The life of an engine window: creation, the view build and release, painting, resizing,
// the cursor, Windows shutting down and the final clean-up.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

KW_RTC_API int16_t EngineCreate(win16::HWND hwnd, win16::HGLOBAL* phBlock, win16::WPARAM wParam,
                                const win16::CREATESTRUCT* cs);
KW_RTC_API int16_t BuildView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             Selection* sel, PageSetup* ps);
KW_RTC_API void ReleaseView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API void ResetView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                          Selection* sel, PageSetup* ps);
KW_RTC_API void PaintView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                          Selection* sel, PageSetup* ps);
KW_RTC_API void PaintViewForeign(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps);
KW_RTC_API void PaintViewIntoDC(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                Selection* sel, PageSetup* ps, win16::HDC hdc);
KW_RTC_API void ResizeView(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                           PageSetup* ps, uint16_t sizeType, int16_t cx, int16_t cy);

// VXM_RESETVIEW, as a row of the message table.
KW_RTC_API win16::LRESULT OnResetView(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                      win16::LPARAM lParam);

// The message handlers of this life cycle, called by the window dispatcher.
win16::LRESULT OnEngineCreate(win16::HGLOBAL* phBlock, win16::HWND hwnd, win16::WPARAM wParam,
                              win16::LPARAM lParam);
win16::LRESULT OnEngineNcDestroy(win16::HGLOBAL* phBlock, win16::HWND hwnd, DocContext* doc, EditState* es);
win16::LRESULT OnEndSession(win16::HWND hwnd, DocContext* doc, EditState* es, win16::WPARAM wParam);

} // namespace kw::rtc
