#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/print/printer/print_dc.h"
#include "richtext/store/font_table.h"
#include "richtext/store/printer_link.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using PrinterContexts = EngineTest;

TEST_F(PrinterContexts, TheEntryCachesOneDCAndOneICForItsPrinter) {
    const uint16_t index = Block().es().wPageSetupIndex;
    const HDC ic = GetPrinterIC(index);
    ASSERT_NE(ic, 0);
    EXPECT_EQ(GetPrinterIC(index), ic);
    EXPECT_EQ(LinkedPrinterIC(index), ic);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 300);
    const HDC dc = GetPrinterDC(index);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetPrinterDC(index), dc);
    DeletePrinterDC(index);
    EXPECT_EQ(GetPrinterIC(index), ic);
    EXPECT_EQ(GetPrinterIC(0xFFFF), 0);
}

TEST_F(PrinterContexts, TheRtfWriterLearnsWhichFacesAreTheDevicesOwn) {
    const HDC ic = GetPrinterIC(Block().es().wPageSetupIndex);
    ASSERT_NE(ic, 0);
    EXPECT_EQ(EnumFontsDriver(ic, "Line Printer"), 2);
    EXPECT_EQ(EnumFontsDriver(ic, "Arial"), 0);
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCE(421)), GetProcAddress(library_, "ENUMFUNCFONTSX"));
    EXPECT_NE(GetProcAddress(library_, "ENUMFUNCFONTSX"), nullptr);
}

} // namespace
} // namespace kw::rtc::test
