#pragma once
// Selecting the printer a document is laid out for, and what follows a printer change. The
// picture and preview parts fill their steps of a printer change when they start.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PrinterChangeSteps {
    // Pictures take the new picture scale (previous and new scales from the set-up).
    void (*rescalePictures)(win16::HWND, DocContext*, EditState*, MemoryManager*, const PageSetup*);
    // An open preview lays out its pages again and resizes its frame.
    void (*resizePreview)(win16::HWND, EditState*);
};
// Sets the steps that are not null.
KW_RTC_API void SetPrinterChangeSteps(const PrinterChangeSteps& steps);

// An entry of the driver "<driver>.DRV" with its library loaded (the caller frees it; `library`
// is 0 when it could not be loaded), or null.
KW_RTC_API win16::FARPROC LoadDriverEntry(const char* driver, const char* entry, win16::HINSTANCE* library);
// The driver's EXTDEVICEMODE by name and its DeviceCapabilities by ordinal.
KW_RTC_API win16::EXTDEVICEMODEPROC CallExtDeviceMode(const char* driver, win16::HINSTANCE* library);
KW_RTC_API win16::DEVICECAPABILITIESPROC CallDeviceCapabilities(const char* driver, win16::HINSTANCE* library);
// A new DEVMODE block with the driver's current settings for the device, or 0.
KW_RTC_API win16::HGLOBAL GetDefaultDevMode(const char* driver, const char* device, const char* port);

// Field widths and ruler tab positions follow a new resolution.
KW_RTC_API void RescaleForPrinter(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  const PageSetup* ps);

} // namespace kw::rtc
