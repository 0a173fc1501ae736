/*
 * Checks how the built-in printer driver answers ExtDeviceMode and DeviceCapabilities, first by
 * direct call and then through the entry points of the loaded module. Settings travel as a
 * DEVMODE: an in buffer or the setup hook changes them, an out buffer returns them, and DM_UPDATE
 * makes the driver keep them for later calls. Because the driver holds state between calls, the
 * order of the calls within a test matters. The capability tests read paper and bin lists, first
 * the built-in ones and then lists set by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/kernel/modules.h"
#include "win16/printer/driver.h"
#include "win16/printer/printer.h"
#include "win16/user/messages.h"

namespace {

using namespace win16;
using printer::DeviceCapabilities;
using printer::ExtDeviceMode;

class PrinterDriver : public kw::test::Desktop {
protected:
    // Asks with DM_OUT_BUFFER alone, so the result is what the driver holds at that moment,
    // including an earlier DM_UPDATE. A failed call does not stop the test, and the zeroed DEVMODE
    // then shows up in the caller's checks.
    DEVMODE Current(const char* device = "Test Printer") {
        DEVMODE dm{};
        EXPECT_EQ(ExtDeviceMode(0, 0, &dm, device, "LPT1:", nullptr, nullptr, DM_OUT_BUFFER), IDOK);
        return dm;
    }
};

TEST_F(PrinterDriver, SizeQueryThenOutBufferGivesTheDefaults) {
    // Mode 0 asks for the buffer size: 68 bytes of DEVMODE plus the dmDriverExtra bytes, of which
    // this driver has none.
    EXPECT_EQ(ExtDeviceMode(0, 0, nullptr, "Test Printer", "LPT1:", nullptr, nullptr, 0), 68);
    DEVMODE dm = Current();
    EXPECT_STREQ(dm.dmDeviceName, "Test Printer");
    EXPECT_EQ(dm.dmSpecVersion, 0x030A);
    EXPECT_EQ(dm.dmSize, 68);
    EXPECT_EQ(dm.dmDriverExtra, 0);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(dm.dmPrintQuality, 300);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_EQ(Current("Test Printer 2").dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(ExtDeviceMode(0, 0, &dm, "No Such Printer", "LPT1:", nullptr, nullptr, DM_OUT_BUFFER), -1);
}

TEST_F(PrinterDriver, InBufferMergesWhatTheDeviceAcceptsAndUpdateKeepsIt) {
    // Starting from the driver's own DEVMODE gives a valid dmSpecVersion and dmSize, without which
    // none of the fields below would be merged.
    DEVMODE in = Current();
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_PRINTQUALITY;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmPaperSize = DMPAPER_A4;
    in.dmDefaultSource = 99; // not a bin of the device: kept as it was
    in.dmPrintQuality = 600;
    in.dmCopies = 7; // not named in dmFields: ignored
    DEVMODE out{};
    ASSERT_EQ(ExtDeviceMode(0, 0, &out, "Test Printer", "LPT1:", &in, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    // The size follows from the paper code, in tenths of a millimetre: 210 x 297 mm gives 2100 and
    // 2970. It stays in portrait order although the orientation is landscape.
    EXPECT_EQ(out.dmPaperWidth, 2100);
    EXPECT_EQ(out.dmPaperLength, 2970);
    EXPECT_EQ(out.dmDefaultSource, DMBIN_AUTO);
    EXPECT_EQ(out.dmPrintQuality, 600);
    // Both axes share one resolution, so this follows dmPrintQuality though dmFields does not name
    // it.
    EXPECT_EQ(out.dmYResolution, 600);
    EXPECT_EQ(out.dmCopies, 1);
    EXPECT_EQ(Current().dmOrientation, DMORIENT_PORTRAIT); // no DM_UPDATE yet

    // The same input with DM_UPDATE needs no out buffer; the merged settings show in the next
    // query.
    ASSERT_EQ(ExtDeviceMode(0, 0, nullptr, "Test Printer", "LPT1:", &in, nullptr, DM_IN_BUFFER | DM_UPDATE),
              IDOK);
    EXPECT_EQ(Current().dmOrientation, DMORIENT_LANDSCAPE);

    DEVMODE damaged = in;
    damaged.dmSize = 200; // not this driver's DEVMODE: refused as a whole
    // The kept settings are landscape by now, so portrait in the result would mean that a field
    // was taken from the refused buffer.
    damaged.dmOrientation = DMORIENT_PORTRAIT;
    ExtDeviceMode(0, 0, &out, "Test Printer", "LPT1:", &damaged, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PrinterDriver, PromptGoesThroughTheSetupHook) {
    DEVMODE out{};
    // The hook edits the DEVMODE in place and names what it changed in dmFields; its return value
    // becomes that of ExtDeviceMode.
    ext::OnPrinterSetup([](DEVMODE& dm) {
        dm.dmFields = DM_COPIES;
        dm.dmCopies = 3;
        return IDOK;
    });
    EXPECT_EQ(ExtDeviceMode(0, 0, &out, "Test Printer", "", nullptr, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dmCopies, 3);

    ext::OnPrinterSetup([](DEVMODE& dm) {
        dm.dmCopies = 9;
        return IDCANCEL;
    });
    // Cleared because the accepted prompt above filled it; only then does a zero dmSize prove that
    // a cancelled prompt writes nothing.
    out = DEVMODE{};
    EXPECT_EQ(ExtDeviceMode(0, 0, &out, "Test Printer", "", nullptr, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              IDCANCEL);
    EXPECT_EQ(out.dmSize, 0); // nothing written

    ext::OnPrinterSetup(nullptr);
    // With no hook to answer, a prompt counts as cancelled and is recorded as one misuse.
    EXPECT_EQ(kw::test::MisuseIn([&] {
                  EXPECT_EQ(ExtDeviceMode(0, 0, &out, "Test Printer", "", nullptr, nullptr, DM_IN_PROMPT),
                            IDCANCEL);
              }),
              1u);
}

TEST_F(PrinterDriver, CapabilitiesCountWithoutBufferAndFillWithOne) {
    struct Case {
        const char* device;
        UINT index;
        // In the order of the device's own list, which need not be sorted: the second printer
        // gives 9, 8, 1.
        std::vector<WORD> codes;
    } cases[] = {
        {"Test Printer", DC_PAPERS, {1, 5, 7, 9, 11, 20, 27}},
        {"Test Printer", DC_BINS, {1, 2, 4, 5, 7}},
        {"Test Printer 2", DC_PAPERS, {9, 8, 1}},
        {"Test Printer 2", DC_BINS, {7, 257}},
        {"Test Dot Matrix", DC_PAPERS, {1, 39}},
        {"Test Dot Matrix", DC_BINS, {8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.index));
        DWORD n = DeviceCapabilities(c.device, "LPT1:", c.index, nullptr, nullptr);
        ASSERT_EQ(n, c.codes.size());
        // One word more than the count, filled with a marker, so that a write past the end is
        // seen.
        std::vector<WORD> got(n + 1, 0xEEEE);
        EXPECT_EQ(
            DeviceCapabilities(c.device, "LPT1:", c.index, reinterpret_cast<char*>(got.data()), nullptr), n);
        EXPECT_EQ(got.back(), 0xEEEE); // nothing past the count
        got.pop_back();
        EXPECT_EQ(got, c.codes);
    }
    // Names lie in slots of fixed width, in the order of DC_PAPERS: code 9 is at index 3 there, so
    // the A4 name starts at 3 * kPaperNameLength.
    std::vector<char> names(7 * kPaperNameLength);
    ASSERT_EQ(DeviceCapabilities("Test Printer", "", DC_PAPERNAMES, names.data(), nullptr), 7u);
    EXPECT_STREQ(names.data(), "Letter 8 1/2 x 11 in");
    EXPECT_STREQ(names.data() + 3 * kPaperNameLength, "A4 210 x 297 mm");
    // The result is unsigned, so the error value -1 has to be compared as a DWORD.
    EXPECT_EQ(DeviceCapabilities("Nobody", "", DC_PAPERS, nullptr, nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(DeviceCapabilities("Test Printer", "", 0x7777, nullptr, nullptr), static_cast<DWORD>(-1));
}

TEST_F(PrinterDriver, APaperOrBinListSetByTheTestIsTheOneTheDriverReports) {
    ASSERT_TRUE(
        ext::SetPrinterPapers("Test Printer", {{DMPAPER_A4, "A4", 2100, 2970}, {301, "Label", 1000, 500}}));
    // The device name is matched without regard to case here too.
    ASSERT_TRUE(ext::SetPrinterBins("test printer", {{DMBIN_USER + 2, "Drawer 9"}}));
    EXPECT_FALSE(ext::SetPrinterBins("Nobody", {}));
    std::vector<WORD> papers(2), bins(1);
    ASSERT_EQ(
        DeviceCapabilities("Test Printer", "", DC_PAPERS, reinterpret_cast<char*>(papers.data()), nullptr),
        2u);
    EXPECT_EQ(papers, (std::vector<WORD>{9, 301}));
    ASSERT_EQ(DeviceCapabilities("Test Printer", "", DC_BINS, reinterpret_cast<char*>(bins.data()), nullptr),
              1u);
    EXPECT_EQ(bins[0], DMBIN_USER + 2);
    std::vector<char> names(2 * kPaperNameLength);
    DeviceCapabilities("Test Printer", "", DC_PAPERNAMES, names.data(), nullptr);
    EXPECT_STREQ(names.data() + kPaperNameLength, "Label");
    // Code 301 is accepted only because the merge checks against the list set above; its 100 mm
    // width comes back as 1000.
    DEVMODE in = Current();
    in.dmFields = DM_PAPERSIZE;
    in.dmPaperSize = 301;
    DEVMODE out{};
    EXPECT_EQ(ExtDeviceMode(0, 0, &out, "Test Printer", "LPT1:", &in, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dmPaperWidth, 1000) << "the new paper's size";
}

} // namespace

namespace {

using namespace win16;

class PrinterModule : public kw::test::Desktop {};

TEST_F(PrinterModule, DriverLoadsByFileNameWithItsEntryPoints) {
    HINSTANCE lib = LoadLibrary("kwprn.drv");
    // LoadLibrary reports errors as values below 32.
    ASSERT_GE(lib, 32);
    auto extDeviceMode = reinterpret_cast<EXTDEVICEMODEPROC>(GetProcAddress(lib, "EXTDEVICEMODE"));
    // This entry is looked up by ordinal, which MAKEINTRESOURCE passes in place of a name pointer.
    auto caps = reinterpret_cast<DEVICECAPABILITIESPROC>(
        GetProcAddress(lib, MAKEINTRESOURCE(kDeviceCapabilitiesOrdinal)));
    ASSERT_TRUE(extDeviceMode);
    ASSERT_TRUE(caps);
    EXPECT_EQ(extDeviceMode(0, lib, nullptr, "Test Printer", "LPT1:", nullptr, nullptr, 0), 68);
    EXPECT_EQ(caps("Test Printer", "LPT1:", DC_BINS, nullptr, nullptr), 5u);
    FreeLibrary(lib);
}

} // namespace
