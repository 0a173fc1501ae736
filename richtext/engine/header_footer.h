#pragma once
// The header and footer child engines of a body engine.
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint32_t kPaneEngineStyle = 0x44B00020;
constexpr uint32_t kToolsPaneStyle = 0x40800000;

// Gives a new child the body's field table and view settings, wrapping last so that it
// reformats once.
KW_RTC_API void CopySettingsToPane(win16::HWND body, win16::HWND child, DocContext* doc, EditState* es);
KW_RTC_API void CreateHeaderFooterPanes(win16::HWND body, DocContext* doc, EditState* es,
                                        MemoryManager* heap);

} // namespace kw::rtc
