/*
 * Drives printer selection through window messages to real engine windows and checks the result in
 * the shared page set-up table, the edit state and the parent's notifications. A test builds
 * global memory blocks or rewrites WIN.INI, sends the message, then reads back the entry that the
 * engine block's page set-up index names. The set-up belongs to the module, so windows of one
 * module must agree on it. Expected figures follow the resolution: 300 dpi for "Test Printer", 600
 * for "Test Printer 2" and 96 when no printer is found.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/print/printer/print_dc.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "richtext/store/tests/store_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Adds to the engine fixture the blocks a caller of the selection message would supply, and short
// ways to read back what the engine made of them.
class PrinterSelection : public EngineTest {
protected:
    void TearDown() override {
        // Handles passed to the engine stay the test's own, so they are freed here, once each,
        // while the base fixture is still up.
        for (HGLOBAL h : blocks_) GlobalFree(h);
        EngineTest::TearDown();
    }
    // A DEVNAMES block as a print dialog hands it over.
    HGLOBAL DevNames(const std::string& driver, const std::string& device, const std::string& port) {
        // The names lie end to end behind the 8 byte header, each closed by a NUL. For "KWPRN",
        // "Test Printer" and "LPT1:" the offsets are 8, 14 and 27 and the block takes 33 bytes.
        const std::string text = driver + '\0' + device + '\0' + port + '\0';
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(8 + text.size()));
        auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
        const DEVNAMES head{8, static_cast<WORD>(8 + driver.size() + 1),
                            static_cast<WORD>(8 + driver.size() + device.size() + 2), 0};
        std::memcpy(bytes, &head, sizeof head);
        std::memcpy(bytes + 8, text.data(), text.size());
        GlobalUnlock(h);
        blocks_.push_back(h);
        return h;
    }
    // The block starts zeroed and dmFields names the orientation alone, so the paper size and the
    // other settings are not claimed to be set.
    HGLOBAL LandscapeDevMode() {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODE));
        auto* dm = static_cast<DEVMODE*>(GlobalLock(h));
        std::strcpy(dm->dmDeviceName, "Test Printer");
        dm->dmSpecVersion = DM_SPECVERSION;
        dm->dmSize = sizeof(DEVMODE);
        dm->dmFields = DM_ORIENTATION;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        GlobalUnlock(h);
        blocks_.push_back(h);
        return h;
    }
    // The message takes a pointer to two 16-bit handles, names first and device mode second; a
    // mode of 0 means that none is given. The array need only live until SendMessage returns.
    LRESULT Select(HWND engine, HGLOBAL names, HGLOBAL mode = 0) {
        uint16_t handles[2] = {names, mode};
        return SendMessage(engine, VXM_SELECTPRINTER, 0, reinterpret_cast<LPARAM>(handles));
    }
    // Looks the index up afresh on each call and returns a copy, so an entry taken before a
    // selection can be compared with one taken after it.
    PageSetupTableEntry Entry() {
        PageSetupTableEntry e{};
        EXPECT_TRUE(PageSetupEntryAt(Block().es().wPageSetupIndex, EngineModule().lpPageSetupTable, &e));
        return e;
    }
    // The record is zeroed first, so a message left unanswered shows as height 0. Real answers are
    // negative, which in a LOGFONT means character height.
    int16_t PrinterHeight(HWND engine) {
        FontRecord r{};
        SendMessage(engine, VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&r));
        return r.lf.lfHeight;
    }
    // Replaces the whole file. The entry runs device, driver, port, unlike DevNames, which takes
    // the driver first. Nothing changes in the engine until a message makes it read the file.
    void WinIniDevice(const std::string& device) {
        writeFile("C:\\WINDOWS\\WIN.INI", "[windows]\r\ndevice=" + device + "\r\n");
    }

    // Blocks to free in TearDown: those built here and those the engine handed out.
    std::vector<HGLOBAL> blocks_;
};

// One window is told of the printer, and both must use it: the height doubles with the resolution,
// from -41 at 300 dpi to -83 at 600.
TEST_F(PrinterSelection, TwoEngineWindowsOfOneModuleFollowOnePrinter) {
    const HWND second = NewEngine();
    ASSERT_NE(second, 0);
    EXPECT_EQ(PrinterHeight(engine_), -41);
    parent().clear();
    EXPECT_EQ(Select(engine_, DevNames("KWPRN", "Test Printer 2", "LPT2:")), 1);
    EXPECT_EQ(PrinterHeight(engine_), -83);
    EXPECT_EQ(PrinterHeight(second), -83);
    // Both windows report to one parent, so the notifications are sorted by sender; a window that
    // told its parent twice would fail as well as a silent one.
    int fromEach[2] = {0, 0};
    for (const auto& n : parent().notifications(VXN_FONTCHANGED))
        fromEach[n.control() == second ? 1 : 0] += 1;
    EXPECT_EQ(fromEach[0], 1);
    EXPECT_EQ(fromEach[1], 1);
    const PrinterNames names = NamesOf(Entry().setup);
    EXPECT_EQ(names.driver, "KWPRN");
    EXPECT_EQ(names.device, "Test Printer 2");
    EXPECT_EQ(names.port, "LPT2:");
    // The unary plus makes a value of the field, so the macro binds no reference to the member
    // itself. The scale is 1000 at 96 dpi, hence 600 * 1000 / 96 = 6250; 3125 is the figure for
    // 300 dpi.
    EXPECT_EQ(+Entry().setup.wLayoutDpiY, 600);
    EXPECT_EQ(+Entry().setup.lLayoutScale, 6250);
    EXPECT_EQ(+Entry().setup.lBaseScale, 3125);
}

TEST_F(PrinterSelection, ANewDefaultPrinterInWinIniReachesEveryWindowOfTheModule) {
    const HWND second = NewEngine();
    WinIniDevice("Test Printer 2,KWPRN,LPT1:");
    // The string names the WIN.INI section that changed. Each window gets the message, and the
    // second must cope with a set-up the first may already have renewed.
    SendMessage(engine_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    SendMessage(second, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    EXPECT_EQ(PrinterHeight(engine_), -83);
    EXPECT_EQ(PrinterHeight(second), -83);
    EXPECT_EQ(NamesOf(Entry().setup).device, "Test Printer 2");
}

TEST_F(PrinterSelection, TheSetUpHandedOutSelectsBackWithoutAChange) {
    uint16_t handles[2] = {0, 0};
    ASSERT_EQ(Send(VXM_GETPRINTERSETUP, 0, reinterpret_cast<LPARAM>(handles)), 1);
    ASSERT_NE(handles[0], 0);
    EXPECT_EQ(GlobalSize(handles[0]), 72u);
    // The handles given out are the caller's to free. The second may be 0, when the set-up has no
    // device mode.
    blocks_.push_back(handles[0]);
    if (handles[1]) blocks_.push_back(handles[1]);
    parent().clear();
    EXPECT_EQ(Select(engine_, handles[0], handles[1]), 1);
    EXPECT_TRUE(parent().notifications(VXN_FONTCHANGED).empty());
}

TEST_F(PrinterSelection, ALandscapeDevModeSwapsTheTextAreaAndKeepsTheMargins) {
    // A copy, since the selection rewrites the edit state in place.
    const EditState before = Block().es();
    ASSERT_EQ(Select(engine_, DevNames("KWPRN", "Test Printer", "LPT1:"), LandscapeDevMode()), 1);
    const EditState& after = Block().es();
    EXPECT_TRUE(Entry().setup.bPrinterFlags & PSF_LANDSCAPE);
    EXPECT_EQ(after.wTextWidth, before.wTextHeight);
    EXPECT_EQ(after.wTextHeight, before.wTextWidth);
    EXPECT_EQ(after.wLeftMargin, before.wLeftMargin);
    EXPECT_EQ(after.wTopMargin, before.wTopMargin);
    EXPECT_NE(+Entry().setup.hglbDevMode, 0);
    EXPECT_GT(+Entry().setup.ptPhysPage.x, +Entry().setup.ptPhysPage.y);
}

// The first selection gives the old set-up a device mode, so the refusals can show that its block
// outlives them as well as the fields.
TEST_F(PrinterSelection, ARefusedPrinterLeavesTheOldSetUpIntact) {
    ASSERT_EQ(Select(engine_, DevNames("KWPRN", "Test Printer", "LPT1:"), LandscapeDevMode()), 1);
    const PageSetupTableEntry before = Entry();
    struct Case {
        const char* what;
        // Builds the block only when its case runs, so each selection gets a fresh one.
        std::function<HGLOBAL()> names;
    } cases[] = {
        {"unknown device", [&] { return DevNames("KWPRN", "No Such Printer", "LPT1:"); }},
        {"names past 64 characters", [&] { return DevNames("KWPRN", std::string(70, 'x'), "LPT1:"); }},
        {"offset past the block",
         [&] {
             const HGLOBAL h = DevNames("KWPRN", "Test Printer", "LPT1:");
             auto* head = static_cast<DEVNAMES*>(GlobalLock(h));
             // The block is 33 bytes long, so 500 points well outside it.
             head->wDeviceOffset = 500;
             GlobalUnlock(h);
             return h;
         }},
        {"unterminated port",
         [&] {
             const HGLOBAL h = DevNames("KWPRN", "Test Printer", "LPT1:");
             auto* bytes = static_cast<char*>(GlobalLock(h));
             // Overwrites the NUL that closes the port, leaving nothing inside the block to end
             // the string.
             bytes[GlobalSize(h) - 1] = 'x';
             GlobalUnlock(h);
             return h;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Select(engine_, c.names(), LandscapeDevMode()), 0) << c.what;
        const PageSetupTableEntry after = Entry();
        // Compares the whole set-up byte for byte, handles included; the size check after it shows
        // that the old device mode handle still names a live block.
        EXPECT_EQ(+std::memcmp(&after.setup, &before.setup, sizeof before.setup), 0) << c.what;
        EXPECT_EQ(+GlobalSize(after.setup.hglbDevMode), sizeof(DEVMODE)) << c.what;
    }
    EXPECT_EQ(PrinterHeight(engine_), -41);
}

TEST_F(PrinterSelection, WithoutADefaultPrinterTheScreenStandsInAndTheSelectionAnswersZero) {
    WinIniDevice("Ghost Printer,KWPRN,LPT1:");
    parent().clear();
    // With both parameters 0 the engine takes the default printer from WIN.INI. The device named
    // there is unknown, so the answer is 0 and the set-up falls back to 96 dpi.
    EXPECT_EQ(Send(VXM_SELECTPRINTER, 0, 0), 0);
    EXPECT_EQ(parent().notifications(VXN_NOPRINTER).size(), 1u);
    EXPECT_EQ(+Entry().setup.wLayoutDpiY, 96);
    EXPECT_EQ(+Entry().setup.lLayoutScale, 1000);
    EXPECT_EQ(Send(VXM_GETPAPERSIZE), 0);
    EXPECT_EQ(Send(VXM_GETPRINTOFFSET), 0);
    EXPECT_EQ(Send(VXM_GETPRINTERIC), 0);
    EXPECT_EQ(PrinterHeight(engine_), -13);
    WinIniDevice("");
    EXPECT_EQ(Send(VXM_SELECTPRINTER, 0, 0), 0);
}

TEST_F(PrinterSelection, ADeviceEntryWithoutAPortPointsThePortAtTheDeviceName) {
    WinIniDevice("Test Printer,KWPRN");
    EXPECT_EQ(Send(VXM_SELECTPRINTER, 0, 0), 1);
    const PrinterNames names = NamesOf(Entry().setup);
    EXPECT_EQ(names.device, "Test Printer");
    EXPECT_EQ(names.port, "Test Printer");
    EXPECT_TRUE(UsesDefaultPrinter(Block().es().wPageSetupIndex));
}

TEST_F(PrinterSelection, PageMetricsComeInDocumentUnits) {
    const PageSetup ps = Entry().setup;
    const uint16_t unit = Block().es().wUnit;
    // The 5 is small against the divisor, so the result is in effect cut off, not rounded to
    // nearest: 100 pixels at 300 dpi with a unit of 254 give 254005 / 3000 = 84.
    auto doc = [&](int px, int dpi) { return static_cast<uint16_t>((px * unit * 10 + 5) / (dpi * 10)); };
    const auto paper = static_cast<uint32_t>(Send(VXM_GETPAPERSIZE));
    EXPECT_EQ(LOWORD(paper), +doc(ps.ptPhysPage.x, 300));
    EXPECT_EQ(HIWORD(paper), +doc(ps.ptPhysPage.y, 300));
    const auto offset = static_cast<uint32_t>(Send(VXM_GETPRINTOFFSET));
    EXPECT_EQ(LOWORD(offset), +doc(ps.ptPrintOffset.x, 300));
    const auto area = static_cast<uint32_t>(Send(VXM_GETPRINTABLEAREA));
    EXPECT_EQ(LOWORD(area), doc(ps.rcPrintable.right - ps.rcPrintable.left, 300));
#pragma pack(push, 1)
    // Filled by the engine through a bare pointer, so the rectangle must follow the handle without
    // padding.
    struct {
        HDC dc;
        RECT rect;
    } metrics{};
#pragma pack(pop)
    Send(VXM_GETPAGEMETRICS, MAKEWORD(1, 0), reinterpret_cast<LPARAM>(&metrics));
    const EditState& es = Block().es();
    EXPECT_EQ(+metrics.dc, GetPrinterDC(es.wPageSetupIndex));
    // The margin counts from the paper's edge and a printer DC from the printable area, so the
    // printing offset comes off. In the second request, below, the plain margins are expected.
    EXPECT_EQ(+metrics.rect.left, +ps.rcPrintable.left + es.wLeftMargin - ps.ptPrintOffset.x);
    EXPECT_EQ(+metrics.rect.right - metrics.rect.left, es.wTextWidth);
    Send(VXM_GETPAGEMETRICS, MAKEWORD(0, 1), reinterpret_cast<LPARAM>(&metrics));
    EXPECT_EQ(+metrics.rect.left, es.wLeftMargin);
    EXPECT_EQ(+metrics.rect.top, es.wTopMargin);
}

TEST_F(PrinterSelection, AMarginSmallerThanThePrintingOffsetIsRaisedAfterAPrinterChange) {
    {
        BlockView b = Block();
        // Puts the margin below the printing offset in pixels and in document units, as both must
        // be raised.
        b.es().wLeftMargin = 5;
        b.es().wLeftMarginDoc = 42;
    }
    ASSERT_EQ(Select(engine_, DevNames("KWPRN", "Test Printer 2", "LPT1:")), 1);
    const PageSetup ps = Entry().setup;
    EXPECT_EQ(Block().es().wLeftMargin, +ps.ptPrintOffset.x);
    EXPECT_EQ(Block().es().wLeftMarginDoc,
              +static_cast<uint16_t>((ps.ptPrintOffset.x * Block().es().wUnit * 10 + 5) / (600 * 10)));
}

TEST_F(PrinterSelection, FieldWidthsFollowANewResolution) {
    BlockView b = Block();
    DocBuilder doc;
    doc.Bind(&b->doc, &b->edit, b->edit.lpHeap);
    const uint32_t line = doc.AppendLine("\x01", {{10, 1}});
    const MemHandle field = doc.ObjectOf(line, 0);
    auto* rec = static_cast<uint8_t*>(LockBlock(b->edit.lpHeap, field));
    // Bytes 4 and 5 hold the field's width, low byte first. At 300 dpi it is 100 pixels, so 600
    // dpi makes it 100 * 600 / 300 = 200.
    rec[4] = 100;
    UnlockBlock(b->edit.lpHeap, field);
    ASSERT_EQ(Select(engine_, DevNames("KWPRN", "Test Printer 2", "LPT1:")), 1);
    // Locked again, as the pointer from before the unlock may no longer be good.
    rec = static_cast<uint8_t*>(LockBlock(b->edit.lpHeap, field));
    EXPECT_EQ(rec[4] | (rec[5] << 8), 200);
    UnlockBlock(b->edit.lpHeap, field);
    EXPECT_EQ(b.es().wTextWidth,
              static_cast<uint16_t>((b.es().wTextWidthDoc * 600 * 10 + 5) / (b.es().wUnit * 10)));
}

// Scaling must go by the change in resolution, not by the number of messages: a factor of 2
// applied at each telling would give 400 and then 800 where 200 is expected.
TEST_F(PrinterSelection, FieldWidthsFollowEachPrinterChangeOnce) {
    BlockView b = Block();
    DocBuilder doc;
    doc.Bind(&b->doc, &b->edit, b->edit.lpHeap);
    const uint32_t line = doc.AppendLine("\x01", {{10, 1}});
    const MemHandle field = doc.ObjectOf(line, 0);
    auto width = [&] {
        const auto* rec = static_cast<const uint8_t*>(LockBlock(b->edit.lpHeap, field));
        const int w = rec[4] | (rec[5] << 8);
        UnlockBlock(b->edit.lpHeap, field);
        return w;
    };
    static_cast<uint8_t*>(LockBlock(b->edit.lpHeap, field))[4] = 100;
    UnlockBlock(b->edit.lpHeap, field);
    struct Step {
        const char* name;
        const char* device; // null: VXM_PRINTERCHANGED alone
        int width;
    } steps[] = {
        {"to the 600 dpi printer", "Test Printer 2", 200},
        {"the change told again", nullptr, 200},
        {"and once more", nullptr, 200},
        {"back to the first printer", "Test Printer", 100},
        {"the change told again", nullptr, 100},
    };
    for (const Step& s : steps) {
        if (s.device)
            ASSERT_EQ(Select(engine_, DevNames("KWPRN", s.device, "LPT1:")), 1) << s.name;
        else
            SendMessage(engine_, VXM_PRINTERCHANGED, 0, 0);
        EXPECT_EQ(width(), s.width) << s.name;
    }
}

} // namespace
} // namespace kw::rtc::test
