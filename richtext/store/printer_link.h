#pragma once
// What the store measures with of the printer a document is laid out for. The printing code
// fills the link when the library starts; until then, and for a page set-up without a
// printer, there is no information context and the store measures on the screen.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PrinterLink {
    // The cached information context of a page set-up entry (never released by the caller), or 0.
    win16::HDC (*printerIC)(uint16_t pageSetupIndex);
};

// Answers the link it replaces.
KW_RTC_API PrinterLink SetPrinterLink(const PrinterLink& link);
KW_RTC_API win16::HDC LinkedPrinterIC(uint16_t pageSetupIndex);

} // namespace kw::rtc
