/*
 * Holds one link shared by the whole library; SetPrinterLink swaps it, and LinkedPrinterIC answers
 * 0 while it has no callback.
 */
#include "richtext/store/printer_link.h"

namespace kw::rtc {

namespace {
PrinterLink& Link() {
    static PrinterLink link{};
    return link;
}
} // namespace

PrinterLink SetPrinterLink(const PrinterLink& link) {
    const PrinterLink previous = Link();
    Link() = link;
    return previous;
}

win16::HDC LinkedPrinterIC(uint16_t pageSetupIndex) {
    return Link().printerIC ? Link().printerIC(pageSetupIndex) : 0;
}

} // namespace kw::rtc
