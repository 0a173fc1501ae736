/*
 * Checks how engines share a printer's device contexts through a page setup entry, looked up by
 * index. The entry creates a DC and an information context once and then hands out the same
 * handles. A print job brackets its use with HoldPrinterDC and ReleasePrinterDC, which delays
 * deletion even if the engine is destroyed in between. The last test asks the printer driver which
 * faces are its own.
 */
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/print/printer/print_dc.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/printer_link.h"
#include "win16/handles.h"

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
    // Deleting the DC leaves the information context cached, and an index without an entry gives
    // 0.
    EXPECT_EQ(GetPrinterIC(index), ic);
    EXPECT_EQ(GetPrinterIC(0xFFFF), 0);
}

// A caller's job holds the DC an engine cached: the engine may go meanwhile, sharing its entry or
// as its last user, and the DC stands until the hold ends; then the entry keeps it or deletes it.
TEST_F(PrinterContexts, AHeldDCOutlivesTheEngineThatCachedIt) {
    // The shared round must come first: it needs the fixture's engine, which the second round
    // destroys so that the doomed engine is the entry's last user.
    for (const bool shared : {true, false}) {
        const HWND doomed = Create(0, 9);
        ASSERT_NE(doomed, 0);
        if (!shared) {
            DestroyWindow(engine_);
            engine_ = 0;
        }
        // The hold is taken before the DC is fetched and before the engine goes, and its index is
        // what the release needs.
        const uint16_t held = HoldPrinterDC(library_);
        ASSERT_NE(held, kNoPageSetup);
        const auto dc = static_cast<HDC>(SendMessage(doomed, VXM_GETPRINTERDC, 0, 0));
        ASSERT_NE(dc, 0);
        EXPECT_EQ(GetPrinterDC(held), dc) << "the engine's own entry";
        DestroyWindow(doomed);
        EXPECT_EQ(ext::KindOf(dc), ext::HandleKind::DC) << shared;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300) << shared;
        ReleasePrinterDC(held);
        EXPECT_EQ(EngineModule().wPrintJobs, 0);
        if (shared) {
            EXPECT_EQ(GetPrinterDC(Block().es().wPageSetupIndex), dc) << "still the entry's cached DC";
        } else {
            EXPECT_EQ(ext::KindOf(dc), ext::HandleKind::Free) << "deleted with the entry's last use";
        }
    }
}

TEST_F(PrinterContexts, TheRtfWriterLearnsWhichFacesAreTheDevicesOwn) {
    const HDC ic = GetPrinterIC(Block().es().wPageSetupIndex);
    ASSERT_NE(ic, 0);
    // A face built into the device gives 2, while Arial gives 0.
    EXPECT_EQ(EnumFontsDriver(ic, "Line Printer"), 2);
    EXPECT_EQ(EnumFontsDriver(ic, "Arial"), 0);
    // The export must be reachable both by ordinal and by name, and lead to the same function.
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCE(421)), GetProcAddress(library_, "ENUMFUNCFONTSX"));
    EXPECT_NE(GetProcAddress(library_, "ENUMFUNCFONTSX"), nullptr);
}

} // namespace
} // namespace kw::rtc::test
