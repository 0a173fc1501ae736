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

// The library-wide print run count; the abort flag is cleared when the outermost run begins and
// when the last one ends, and the count never goes below 0.
KW_RTC_API void CountPrintRun();
KW_RTC_API void DropPrintRun();

// A caller's job on the cached printer DC of the engines `creator` made. The DC is their page
// set-up entry's: the hold counts as a print run and keeps a use of the entry, so the DC outlives
// an engine destroyed mid-job, and the entry deletes it with its last use once the job lets go.
// Answers the entry held, kNoPageSetup when none could be.
KW_RTC_API uint16_t HoldPrinterDC(win16::HINSTANCE creator);
KW_RTC_API void ReleasePrinterDC(uint16_t held);

// The driver, device and port of a set-up; a name whose offset lies outside the printer
// string, or that runs past its end, reads as empty.
struct PrinterNames {
    std::string driver;
    std::string device;
    std::string port;
};
KW_RTC_API PrinterNames NamesOf(const PageSetup& ps);

} // namespace kw::rtc
