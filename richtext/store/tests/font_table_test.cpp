/*
 * Tests the font table directly, below the message layer: how sizes convert, when a request finds
 * an entry or adds one, and how the two halves of an entry are measured. The fixture puts a table
 * on the store's document and feeds it a printer context through the printer link, which a test
 * can swap in mid-run. Requests go in through FindOrAddFont, and entries are read back through
 * LockedFontEntry, which computes the halves and blocks growth while it is held. Failure cases
 * check that a refused font leaves neither an entry nor a face atom behind.
 */
#include <cstring>
#include <memory>
#include <string>

#include "richtext/store/font_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/printer_link.h"
#include "store_fixture.h"
#include "testkit/testparent.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Global because the link is a plain function pointer that carries no context. UsePrinter and
// TearDown own the handle; 0 means there is no printer.
HDC g_ic = 0;
HDC LinkIC(uint16_t) {
    return g_ic;
}

// A font table on the store fixture's document, owned by a child window of a recording parent,
// measuring on an information context of the named test printer ("" for none).
class FontTableTest : public StoreTest {
protected:
    // The child window and the printer link come before InitFontTable, so the table has an owner
    // to notify and a device to measure on from the start.
    void SetUp() override {
        StoreTest::SetUp();
        parent_ = std::make_unique<kw::test::TestParent>();
        child_ = CreateWindow("Static", "", WS_CHILD, 0, 0, 10, 10, *parent_, 7, 0, nullptr);
        previous_ = SetPrinterLink(PrinterLink{&LinkIC});
        UsePrinter("Test Printer");
        // Above any real percentage, so the first low reading counts as a new low.
        es()->wGdiMinPercent = 0xFFFF;
        InitFontTable(child_, doc(), es(), heap(), 0, &table_);
        // RunFontMetrics receives just the document, so it reaches the table through this pointer.
        doc()->lpFontTable = &table_;
    }
    // Undoes SetUp backwards: the table is released while its window, heap and printer context
    // still exist, and the document drops its pointer because table_ belongs to the fixture.
    void TearDown() override {
        FreeFontTable(&table_);
        doc()->lpFontTable = nullptr;
        if (g_ic) DeleteDC(g_ic);
        g_ic = 0;
        SetPrinterLink(previous_);
        DestroyWindow(child_);
        parent_.reset();
        StoreTest::TearDown();
    }
    // Swaps the context without touching the table; entries already measured need RecalcFontTable
    // to follow the new printer.
    void UsePrinter(const char* device) {
        if (g_ic) DeleteDC(g_ic);
        g_ic = *device ? CreateIC("KWPRN", device, "LPT1:", nullptr) : 0;
    }

    // The height is in quarter points too, matching the kSizeQuarterPoints that Add passes.
    // Copying at most LF_FACESIZE - 1 characters into a zeroed record keeps the name terminated.
    static FontRecord Record(const char* face, int16_t quarterPoints) {
        FontRecord r{};
        r.nSize = quarterPoints;
        r.lf.lfHeight = quarterPoints;
        r.lf.lfWeight = FW_NORMAL;
        std::strncpy(r.lf.lfFaceName, face, LF_FACESIZE - 1);
        return r;
    }
    // Returns the entry's index, whether found or added, or -1 when the table refuses to grow.
    int16_t Add(const char* face, int16_t quarterPoints, uint8_t style = 0) {
        FontRecord r = Record(face, quarterPoints);
        return FindOrAddFont(&r, style, kSizeQuarterPoints, &table_);
    }
    // A copy of entry n with both halves computed.
    FontEntry Entry(uint16_t n) {
        // The lock ends with this function, so the caller gets a copy that stays valid when the
        // array moves and does not block later additions.
        LockedFontEntry e(&table_, n);
        EXPECT_TRUE(e);
        return e ? *e.get() : FontEntry{};
    }

    std::unique_ptr<kw::test::TestParent> parent_;
    HWND child_ = 0;
    FontTable table_{};
    PrinterLink previous_{};
};

TEST(FontConversions, SizesAndHeightsConvertByTheTableRules) {
    // Height is size * dpi / 288 without its sign, rounded down: 40 * 300 / 288 = 41.67 gives 41.
    // A resolution of 0 gives 0.
    struct Case {
        int32_t size, dpi, height;
    } toHeight[] = {{40, 96, 13}, {40, 300, 41}, {-40, 300, 41}, {48, 96, 16}, {40, 0, 0}};
    for (const Case& c : toHeight) EXPECT_EQ(SizeToHeight(c.size, c.dpi), c.height) << c.size << "@" << c.dpi;
    // The expected sizes fit two roundings, first to a quarter point and then to a whole point. At
    // 7200 dpi, 137 is 5.48, which goes to 5 and then 4, while 138 is 5.52, which goes to 6 and
    // then 8.
    struct Back {
        int32_t height, dpi, size;
    } toSize[] = {{13, 96, 40},   {-13, 96, 40},  {16, 96, 48}, {41, 300, 40},
                  {137, 7200, 4}, {138, 7200, 8}, {13, 0, 0}};
    for (const Back& c : toSize)
        EXPECT_EQ(HeightToSizeAt(c.height, c.dpi), c.size) << c.height << "@" << c.dpi;
    // The sign tells the direction: screen heights come out positive, printer heights negative. 41
    // * 96 / 300 gives 13 and 13 * 300 / 96 gives 40; with a resolution of 0 the magnitude passes
    // through unscaled.
    EXPECT_EQ(PrinterToScreenHeight(-41, 96, 300), 13);
    EXPECT_EQ(ScreenToPrinterHeight(13, 96, 300), -40);
    EXPECT_EQ(PrinterToScreenHeight(-41, 96, 0), 41);
    EXPECT_EQ(ScreenToPrinterHeight(13, 0, 300), -13);
}

TEST_F(FontTableTest, OneFacesizeAndStyleGiveOneEntryAndScriptBitsTheirOwn) {
    const int16_t plain = Add("Arial", 40);
    EXPECT_EQ(plain, 0);
    // Face names match without regard to case, as atoms do.
    EXPECT_EQ(Add("arial", 40), plain);
    EXPECT_EQ(Add("Arial", 48), 1);
    const int16_t super = Add("Arial", 40, FS_SUPERSCRIPT);
    const int16_t sub = Add("Arial", 40, FS_SUBSCRIPT);
    EXPECT_EQ(super, 2);
    EXPECT_EQ(sub, 3);
    EXPECT_EQ(table_.wCount, 4);
    const FontEntry a = Entry(plain), b = Entry(super), c = Entry(sub);
    // Script bits separate the entries but leave the logical font alone, so superscript text is
    // not shrunk here.
    EXPECT_EQ(+std::memcmp(&a.PrinterHalf.lf, &b.PrinterHalf.lf, sizeof(LOGFONT)), 0);
    EXPECT_EQ(+std::memcmp(&a.ScreenHalf.lf, &c.ScreenHalf.lf, sizeof(LOGFONT)), 0);
    EXPECT_EQ(CompareFontEntries(&table_, plain, super), FC_STYLE);
    EXPECT_EQ(CompareFontEntries(&table_, plain, 1), FC_SIZE);
    EXPECT_EQ(CompareFontEntries(&table_, plain, plain), 0);
}

TEST_F(FontTableTest, HalvesTakeTheirDevicesHeightsAndTheScreenFollowsThePrintersFace) {
    const int16_t n = Add("Tms Rmn", 40);
    const FontEntry e = Entry(n);
    EXPECT_EQ(+e.PrinterHalf.lf.lfHeight, -41);
    EXPECT_EQ(+e.ScreenHalf.lf.lfHeight, -13);
    EXPECT_STREQ(e.PrinterHalf.lf.lfFaceName, "Tms Rmn");
    EXPECT_STREQ(e.ScreenHalf.lf.lfFaceName, "Times New Roman");
    // A negative lfHeight asks for character height, which is the cell height less the internal
    // leading.
    EXPECT_EQ(+e.PrinterHalf.tm.tmHeight - e.PrinterHalf.tm.tmInternalLeading, 41);
    EXPECT_EQ(+e.ScreenHalf.tm.tmHeight - e.ScreenHalf.tm.tmInternalLeading, 13);
    EXPECT_EQ(+e.PrinterHalf.fValid, 1);
    EXPECT_EQ(+e.ScreenHalf.fValid, 1);
    // Widths come from the device: the printer's are wider by about the resolution ratio.
    EXPECT_GT(+e.PrinterHalf.awWidths['m'], +2 * e.ScreenHalf.awWidths['m']);
    // The low two bits hold the pitch; the bits above them hold the family.
    EXPECT_EQ(+e.ScreenHalf.lf.lfPitchAndFamily & 0x03, VARIABLE_PITCH);
}

TEST_F(FontTableTest, WithoutAPrinterBothHalvesMeasureOnTheScreen) {
    UsePrinter("");
    const FontEntry e = Entry(static_cast<uint16_t>(Add("Arial", 40)));
    // With no printer context the printer half falls back to the screen's 96 dpi: 40 * 96 / 288 =
    // 13.
    EXPECT_EQ(+e.PrinterHalf.lf.lfHeight, -13);
    EXPECT_EQ(+e.ScreenHalf.lf.lfHeight, -13);
    EXPECT_EQ(+std::memcmp(e.PrinterHalf.awWidths, e.ScreenHalf.awWidths, sizeof e.ScreenHalf.awWidths), 0);
}

TEST_F(FontTableTest, ACourierOfSixteenScreenPixelsMeasuresWithItsFixedAscentAndDescent) {
    const FontEntry courier = Entry(static_cast<uint16_t>(Add("Courier New", 48)));
    EXPECT_EQ(+courier.ScreenHalf.lf.lfHeight, -16);
    EXPECT_EQ(+courier.ScreenHalf.tm.tmAscent, 14);
    EXPECT_EQ(+courier.ScreenHalf.tm.tmDescent, 5);
    const FontEntry arial = Entry(static_cast<uint16_t>(Add("Arial", 48)));
    // A control at the same size: the descent of 5 belongs to Courier New, not to 16 pixels in
    // general.
    EXPECT_NE(+arial.ScreenHalf.tm.tmDescent, 5);
}

TEST_F(FontTableTest, APrinterChangeRemeasuresThePrinterHalves) {
    const uint16_t n = static_cast<uint16_t>(Add("Arial", 40));
    const FontEntry before = Entry(n);
    UsePrinter("Test Printer 2");
    EXPECT_EQ(RecalcFontTable(&table_), 1);
    const FontEntry after = Entry(n);
    EXPECT_EQ(+before.PrinterHalf.lf.lfHeight, -41);
    // 40 * 600 / 288 = 83.33, so the height fits a printer of 600 dpi, twice the first one's
    // resolution.
    EXPECT_EQ(+after.PrinterHalf.lf.lfHeight, -83);
    EXPECT_GT(+after.PrinterHalf.awWidths['a'], +before.PrinterHalf.awWidths['a']);
    EXPECT_EQ(+after.ScreenHalf.lf.lfHeight, -13);
    EXPECT_EQ(
        +std::memcmp(before.ScreenHalf.awWidths, after.ScreenHalf.awWidths, sizeof before.ScreenHalf.awWidths),
        0);
}

TEST_F(FontTableTest, WithoutARecordTheCaretFontIsDerivedWithTheNewStyle) {
    es()->wCaretFont = static_cast<uint16_t>(Add("Arial", 40));
    // With a null record, face and size come from the caret font and the style bits from the
    // argument.
    const int16_t bold = FindOrAddFont(nullptr, FS_BOLD | FS_ITALIC, 0, &table_);
    ASSERT_EQ(bold, 1);
    const FontEntry e = Entry(1);
    EXPECT_EQ(+e.PrinterHalf.lf.lfWeight, FW_BOLD);
    EXPECT_EQ(+e.ScreenHalf.lf.lfItalic, 1);
    EXPECT_EQ(+e.PrinterHalf.lf.lfHeight, -41);
    EXPECT_EQ(CompareFontEntries(&table_, 0, 1), FC_STYLE);
    EXPECT_EQ(FindOrAddFont(nullptr, FS_BOLD | FS_ITALIC, 0, &table_), 1);
    // An empty face takes the caret font's.
    FontRecord r = Record("", 48);
    EXPECT_EQ(FindOrAddFont(&r, 0, kSizeQuarterPoints, &table_), 2);
    EXPECT_EQ(CompareFontEntries(&table_, 0, 2), FC_SIZE);
}

TEST_F(FontTableTest, AFailedGrowthLeavesTheTableAsItWasAndReleasesTheFaceAtom) {
    ASSERT_EQ(Add("Arial", 40), 0);
    // Armed after the first font is in, so the failure hits the addition of a second one.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {});
    EXPECT_EQ(Add("Courier New", 40), -1);
    ext::DisarmAllFaults();
    EXPECT_EQ(table_.wCount, 1);
    EXPECT_EQ(FindAtom("Courier New"), 0);
    EXPECT_EQ(Add("Courier New", 40), 1);
}

// The array moves as it grows, so it does not grow while an entry is read: the font is refused as
// when memory runs out, and added once the reader lets go.
TEST_F(FontTableTest, TheTableGrowsBetweenReadsOfItsEntriesNeverDuringOne) {
    ASSERT_EQ(Add("Arial", 40), 0);
    const FontEntry before = Entry(0);
    {
        // The inner scope matters: the lock must be released before the additions below, which
        // would otherwise be refused like this one.
        LockedFontEntry held(&table_, 0);
        ASSERT_TRUE(held);
        EXPECT_EQ(Add("Courier New", 40), -1);
        EXPECT_EQ(table_.wCount, 1);
        EXPECT_EQ(FindAtom("Courier New"), 0);
        EXPECT_EQ(held.key()->nSize, 40);
        EXPECT_EQ(held->ScreenHalf.tm.tmAscent, before.ScreenHalf.tm.tmAscent);
    }
    // Size 41 lands at index 1 and size 79 at index 39, so entry n holds size 40 + n, which the
    // loop below uses to detect entries lost or mixed up in a move.
    for (int16_t size = 41; size < 80; ++size) ASSERT_EQ(Add("Arial", size), size - 40);
    for (uint16_t n = 0; n < table_.wCount; ++n) {
        LockedFontEntry e(&table_, n);
        ASSERT_TRUE(e) << n;
        EXPECT_EQ(e.key()->nSize, 40 + n);
        EXPECT_NE(e->PrinterHalf.fValid, 0) << n;
    }
    EXPECT_EQ(Add("Courier New", 40), 40);
}

TEST_F(FontTableTest, LowGdiResourcesReportOncePerNewLow) {
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Arial");
    // CheckGdiResources hands back a font that its caller must delete.
    auto create = [&](UINT percent) {
        ext::SetFreeSystemResources(percent);
        DeleteObject(CheckGdiResources(&table_, &lf));
    };
    // 24 reports, the second 24 does not, 20 reports as a new low, 22 does not; 30 is high enough
    // to reset the minimum, so the last 24 reports again and remains as the minimum.
    for (UINT p : {24u, 24u, 20u, 22u, 30u, 24u}) create(p);
    EXPECT_EQ(parent_->notifications(VXN_GDILOW).size(), 3u);
    EXPECT_EQ(es()->wGdiMinPercent, 24);
    // The simulated level lies outside the fixture, so it is put back for the tests that follow.
    ext::SetFreeSystemResources(100);
}

TEST_F(FontTableTest, IndicesPastTheTableReadAsTheFirstFont) {
    Add("Arial", 40);
    EXPECT_EQ(CheckedFontIndex(&table_, 0), 0);
    EXPECT_EQ(CheckedFontIndex(&table_, 1), 0);
    EXPECT_EQ(CheckedFontIndex(&table_, 0xFFFF), 0);
    EXPECT_EQ(CompareFontEntries(&table_, 0, 500), 0);
    // The lock does not redirect to font 0 as CheckedFontIndex does; it comes up empty and must be
    // tested before use.
    LockedFontEntry none(&table_, 1);
    EXPECT_FALSE(none);
    // A run's width comes from its font's half; a stray font index measures in font 0.
    const FontEntry e = Entry(0);
    TextRun run{};
    run.wFont = 7;
    // The last argument is 1 for the screen half and 0 for the printer half, the reverse of
    // VXM_GETSTYLEFONT.
    EXPECT_EQ(RunFontMetrics(doc(), heap(), &run, 'm', 1), +e.ScreenHalf.awWidths['m']);
    EXPECT_EQ(RunFontMetrics(doc(), heap(), &run, 'm', 0), +e.PrinterHalf.awWidths['m']);
}

} // namespace
} // namespace kw::rtc::test
