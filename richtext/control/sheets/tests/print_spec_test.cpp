/*
 * Checks the print specifications page from its measurement texts and paper lists up to the
 * settings OK stores. Measurements are whole numbers of thousandths that are formatted for the
 * edits and parsed back. PaperLists sets up printer drivers and calls the list functions directly,
 * without a sheet. The remaining tests work the third page: a plain control keeps its settings in
 * the record's printSetup, while a report supplies them in printInfo and receives them in
 * printSpec.
 */
#include <string>
#include <vector>

#include "richtext/control/sheets/sheet_data.h"
#include "richtext/control/sheets/tests/sheet_fixture.h"
#include "runtime/kwgfe60w/gfe.h"
#include "win16/printer/profiles.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Sheet;

constexpr int kName = 2110, kLeft = 2113, kRight = 2114, kTop = 2115, kBottom = 2116, kOrientation = 2117,
              kSize = 2118, kSource = 2119, kPrompt = 2120;

// Each value must survive the way to text and back. 32768 and -32769 lie just outside 16 bits, so
// a narrowing on the way would show, and -250 has to keep its sign although its whole part is 0.
TEST(Measurement, TextsAreSignedThousandths) {
    struct Case {
        int32_t value;
        const char* text;
    } const cases[] = {
        {1500, "1.500"},   {-250, "-0.250"}, {0, "0.000"},        {32767, "32.767"},
        {32768, "32.768"}, {-1, "-0.001"},   {-32769, "-32.769"}, {70000, "70.000"},
    };
    for (const Case& c : cases) {
        char text[kRtcMeasurementSize];
        RtcFormatMeasurement(text, c.value, ".");
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_EQ(RtcParseMeasurement(text), c.value) << c.text;
    }
}

// The fourth decimal decides: 1.2345 is 1234.5 thousandths and gives 1235, its negative gives
// -1235, and 1.2344 stays at 1234. A comma works like a point, blanks around the number are
// skipped, and a text without a number gives 0.
TEST(Measurement, TypedTextsRoundHalfAwayFromZero) {
    struct Case {
        const char* text;
        int32_t value;
    } const cases[] = {
        {"1.2345", 1235}, {"-1.2345", -1235}, {"1.2344", 1234}, {"1,5", 1500}, {" 2 ", 2000}, {"abc", 0},
        {"", 0},          {".5", 500},        {"-0.25", -250},
    };
    for (const Case& c : cases) EXPECT_EQ(RtcParseMeasurement(c.text), c.value) << c.text;
}

// The parser is not told the separator; it has to read back what the formatter wrote with a comma.
TEST(Measurement, TheSeparatorIsTheUsers) {
    char text[kRtcMeasurementSize];
    RtcFormatMeasurement(text, -1250, ",");
    EXPECT_STREQ(text, "-1,250");
    EXPECT_EQ(RtcParseMeasurement(text), -1250);
}

class PaperLists : public SheetTest {
protected:
    // The list items are untyped, so the flag must match the function that built the list: true
    // for sizes, false for sources. A null list gives no names.
    std::vector<std::string> Names(VmList* list, bool sizes) {
        std::vector<std::string> out;
        for (uint32_t i = 0; list && i < list->count; ++i)
            out.push_back(sizes ? static_cast<RtcPaperSizeItem*>(list->items[i])->name
                                : static_cast<RtcPaperSourceItem*>(list->items[i])->name);
        return out;
    }
};

TEST_F(PaperLists, SourcesNameTheDriversBins) {
    // The names are chosen by bin number and the driver's own texts are not shown: 1 becomes Upper
    // Tray and 7 Auto Select. 260 has no name of its own and is listed by its number.
    ASSERT_TRUE(ext::SetPrinterBins("Test Printer", {{1, "one"}, {7, "seven"}, {260, "custom"}}));
    VmList* list = RtcListPaperSources(rec_->pool, rec_->group, rec_->libraryInstance);
    EXPECT_EQ(Names(list, false),
              (std::vector<std::string>{"Default", "Upper Tray", "Auto Select", "Unknown - 260"}));
    ASSERT_EQ(list->count, 4u);
    // An unknown bin still keeps its code, so it can be selected and stored.
    EXPECT_EQ(static_cast<RtcPaperSourceItem*>(list->items[3])->code, 260);
}

TEST_F(PaperLists, SizesNameTheDriversPapers) {
    // Papers follow the same rule: 9 and 41 get their names, 42 is listed by its number.
    ASSERT_TRUE(ext::SetPrinterPapers(
        "Test Printer", {{9, "a4", 2100, 2970}, {41, "fanfold", 2159, 3302}, {42, "big", 3000, 4000}}));
    VmList* list = RtcListPaperSizes(rec_->pool, rec_->group, rec_->libraryInstance);
    EXPECT_EQ(Names(list, true),
              (std::vector<std::string>{"Default", "A4 210 x 297 mm", "German Legal Fanfold 8 1/2 x 13 in",
                                        "Unknown - 42"}));
}

// A driver's count below zero (an error of its own) ends the list like no count at all.
DWORD NegativeCapabilities(const char*, const char*, UINT, char*, const DEVMODE*) {
    // As an unsigned DWORD the -2 is 4294967294, so the caller has to read it as signed to see the
    // error.
    return static_cast<DWORD>(-2);
}
// The function is exported by ordinal alone, without a name.
const KwExport kBadExports[] = {
    {nullptr, kDeviceCapabilitiesOrdinal, reinterpret_cast<FARPROC>(&NegativeCapabilities)}};
const KwModuleDescriptor kBadDriver = {kKwModuleAbi, "BADCAPS", kBadExports, 1,       nullptr, 0,
                                       nullptr,      0,         nullptr,     nullptr, 0};

TEST_F(PaperLists, ADriverCountBelowZeroLeavesOnlyDefault) {
    ext::RegisterModule("BADCAPS", &kBadDriver);
    // The device entry holds printer, driver and port, so the default printer now leads to the
    // driver registered above.
    WriteProfileString("windows", "device", "Bad Printer,BADCAPS,LPT1:");
    EXPECT_EQ(Names(RtcListPaperSizes(rec_->pool, rec_->group, rec_->libraryInstance), true),
              std::vector<std::string>{"Default"});
    EXPECT_EQ(Names(RtcListPaperSources(rec_->pool, rec_->group, rec_->libraryInstance), false),
              std::vector<std::string>{"Default"});
}

TEST_F(PaperLists, WithoutAPrinterOnlyDefault) {
    WriteProfileString("windows", "device", "");
    EXPECT_EQ(Names(RtcListPaperSources(rec_->pool, rec_->group, rec_->libraryInstance), false),
              std::vector<std::string>{"Default"});
}

// A plain control: only name and margins are shown; its paper settings stay as loaded.
TEST_F(SheetTest, APlainControlKeepsItsPaperSettings) {
    WriteProfileString("intl", "sDecimal", ".");
    // A reference to the live record: the sheet loads the values set here, and the checks after OK
    // read what it stored.
    RtcPrintSetup& ps = rec_->printSetup;
    ps.orientation = 1;
    ps.paperSize = 9;
    ps.paperSource = 7;
    ps.prompt = 1;
    ps.margins[0] = 1500;
    ps.margins[1] = -250;
    ps.margins[2] = 0;
    ps.margins[3] = 32768;
    std::vector<std::string> shown;
    bool paperHidden = false;
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            ASSERT_TRUE(s.selectPage(2));
            HWND page = s.pageWindow(2);
            // The edits are read in the order left, right, top, bottom, which is the order of the
            // margins array.
            for (int id : {kLeft, kRight, kTop, kBottom}) shown.push_back(s.page().text(id));
            // Starts true and is cleared by the first item that turns out to be visible.
            paperHidden = true;
            for (int id : {kOrientation, kSize, kSource, kPrompt})
                paperHidden &= !IsWindowVisible(GetDlgItem(page, id));
            // The fourth decimal rounds the left margin up to 1235, while the edits left alone
            // must give back their loaded values.
            s.page().setText(kLeft, "1.2345");
            s.page().setText(kName, "Letters");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"1.500", "-0.250", "0.000", "32.768"}));
    EXPECT_TRUE(paperHidden);
    EXPECT_EQ(ps.orientation, 1);
    EXPECT_EQ(ps.paperSize, 9);
    EXPECT_EQ(ps.paperSource, 7);
    EXPECT_EQ(ps.prompt, 1);
    EXPECT_EQ(ps.margins[0], 1235);
    EXPECT_EQ(ps.margins[1], -250);
    EXPECT_EQ(ps.margins[3], 32768);
    ASSERT_NE(ps.documentName, nullptr);
    EXPECT_STREQ(ps.documentName, "Letters");
}

class ReportPrintSpec : public SheetTest {
protected:
    // The control has to be created in gridform mode, so the plain setup of SheetTest is passed
    // over. Here the report is registered under the control's own window.
    void SetUp() override {
        ControlDesk::SetUp();
        if (HasFatalFailure()) return;
        params_ = PlainParams();
        params_.gridformMode = 1;
        control_ = CreateControl(&params_);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
        report_ = &gfe::AddReport(control_, &object_);
    }
    int object_ = 0;
    gfe::Report* report_ = nullptr;
};

TEST_F(ReportPrintSpec, ASizeTheDriverLacksSelectsDefault) {
    // No paper in the list has this number, so the page falls back to Default and OK stores 0. The
    // known source 7 and orientation 2 are stored as they came.
    report_->printInfo.paperSize = 30000;
    report_->printInfo.paperSource = 7;
    report_->printInfo.orientation = 2;
    std::string size, source, orientation;
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            ASSERT_TRUE(s.selectPage(2));
            size = s.page().selected(kSize);
            source = s.page().selected(kSource);
            orientation = s.page().selected(kOrientation);
            // OK applies nothing without a change, so the new name is what gets the settings
            // written.
            s.page().setText(kName, "Invoices");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(size, "Default");
    EXPECT_EQ(source, "Auto Select");
    EXPECT_EQ(orientation, "Portrait");
    EXPECT_EQ(report_->printSpec.paperSize, 0);
    EXPECT_EQ(report_->printSpec.paperSource, 7);
    EXPECT_EQ(report_->printSpec.orientation, 2);
    EXPECT_EQ(report_->specName, "Invoices");
}

// The single value 3 is split in two on the way back: the prompt flag becomes 1 and the
// orientation 0.
TEST_F(ReportPrintSpec, OrientationThreeMeansPrompt) {
    report_->printInfo.orientation = 3;
    bool prompt = false;
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            ASSERT_TRUE(s.selectPage(2));
            prompt = s.page().isChecked(kPrompt);
            s.page().setText(kName, "x");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_TRUE(prompt);
    EXPECT_EQ(report_->printSpec.prompt, 1);
    EXPECT_EQ(report_->printSpec.orientation, 0);
}

} // namespace
} // namespace kw::rtc::test
