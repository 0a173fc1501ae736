#pragma once
// The engine's window classes, its version and the entry points other modules bind by name.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "richtext/store/view_draw.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr const char* kEngineClass = "KW60RichTextEdit";
constexpr const char* kProtectEditClass = "KW60ProtectEdit";
constexpr const char* kPreviewClass = "KW60Preview";
constexpr const char* kPreviewMonitorClass = "KW60PreviewMonitor";

constexpr uint32_t kEngineVersion = 0x000400DF;

KW_RTC_API int16_t VxRegisterClasses(win16::HINSTANCE hInstance);
KW_RTC_API int16_t VxUnregisterClasses();

KW_RTC_API uint32_t VELLUMIXVERSION();
KW_RTC_API win16::LRESULT PROTECTEDITPROC(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                          win16::LPARAM lParam);

KW_RTC_API void PAGINATEFUNC(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);

// The trace procedures of the layout code, the native reader and the printer code.
KW_RTC_API void VxTrace(const char* format, ...);

} // namespace kw::rtc
