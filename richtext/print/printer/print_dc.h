#pragma once
// The printer device context and information context cached per page set-up entry, and the
// names of the entry's printer read back safely.
#include <cstdint>
#include <string>

#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Deletes the entry's cached printer DC unless a print run is active.
KW_RTC_API void DeletePrinterDC(uint16_t pageSetupIndex);

// The driver, device and port of a set-up; a name whose offset lies outside the printer
// string, or that runs past its end, reads as empty.
struct PrinterNames {
    std::string driver;
    std::string device;
    std::string port;
};
KW_RTC_API PrinterNames NamesOf(const PageSetup& ps);

} // namespace kw::rtc
