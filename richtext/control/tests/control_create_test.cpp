/*
 * Checks how the control frame is created, laid out, resized and destroyed together with its child
 * windows. A test takes PlainParams, changes the settings it is about, creates the control and
 * compares its record with what the child windows answer. Profile entries are written before the
 * creation, because the control takes them up while it is made. Tests that loop over cases destroy
 * each control before the next case, so no case sees the windows of another.
 */
#include <cstring>
#include <functional>
#include <string>

#include "richtext/control/input_fields.h"
#include "richtext/control/library.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/store/engine_block.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using ControlCreation = ControlDesk;

// Each text begins with a word of its own, so one that lands in the wrong part is found by a
// search for that word.
constexpr char kBodyRtf[] = "{\\rtf1\\ansi Body text\\par}";
constexpr char kHeaderRtf[] = "{\\rtf1\\ansi Head text\\par}";
constexpr char kFooterRtf[] = "{\\rtf1\\ansi Foot text\\par}";

// Unit 0 asks the control to choose by the profile's iMeasure, where "0" is metric and "1" is
// English. The choice shows in four places that must agree: the caller's block, the ruler's style,
// the engine's unit and its default tab. With "0" these are 2540, 0x20, 2540 and 1500.
TEST_F(ControlCreation, UnitZeroTakesTheMeasureOfWinIni) {
    struct Case {
        const char* iMeasure;
        int16_t unit;
        long rulerBit;
        LRESULT defaultTab;
    } const cases[] = {{"0", 2540, 0x20, 1500}, {"1", 1000, 0x10, 500}};
    for (const Case& c : cases) {
        WriteProfileString("intl", "iMeasure", c.iMeasure);
        RtcCreateParams p = PlainParams();
        p.unit = 0;
        p.rulerBar = 1;
        const HWND control = CreateControl(&p);
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        ASSERT_NE(rec, nullptr) << "iMeasure " << c.iMeasure;
        EXPECT_EQ(p.unit, c.unit) << "the resolved unit is written back; iMeasure " << c.iMeasure;
        ASSERT_NE(rec->rulerWindow, 0);
        // The mask covers both unit bits, so the comparison also fails if the ruler carries the
        // bit of the other unit.
        EXPECT_EQ(GetWindowLong(rec->rulerWindow, GWL_STYLE) & 0x30, c.rulerBit) << "iMeasure " << c.iMeasure;
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_GETUNIT, 0, 0), c.unit);
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_GETDEFAULTTAB, 0, 0), c.defaultTab)
            << "iMeasure " << c.iMeasure;
        DestroyWindow(control);
    }
}

// The strips stack from the top: the tool bar takes 32, the ruler 16 and the tab bar 16. Ruler and
// tab bar alone therefore put the engine at 32, and all three put it at 64.
TEST_F(ControlCreation, TheEngineFillsWhatTheToolStripsLeave) {
    struct Case {
        int16_t icons, ruler, tabs;
        int top;
    } const cases[] = {{0, 0, 0, 0}, {1, 0, 0, 32}, {0, 1, 1, 32}, {1, 1, 1, 64}};
    for (const Case& c : cases) {
        RtcCreateParams p = PlainParams();
        p.toolBar = c.icons;
        p.rulerBar = c.ruler;
        p.tabBar = c.tabs;
        const HWND control = CreateControl(&p, 400, 300);
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        ASSERT_NE(rec, nullptr);
        RECT client{};
        GetClientRect(control, &client);
        const RECT engine = PlaceOf(rec->engineWindow);
        const std::string label = std::to_string(c.icons) + std::to_string(c.ruler) + std::to_string(c.tabs);
        EXPECT_EQ(engine.top, c.top) << label;
        EXPECT_EQ(engine.left, 0) << label;
        // The engine reaches one past the client area at the right and at the bottom, hence the +
        // 1 on both sides.
        EXPECT_EQ(engine.right - engine.left, client.right + 1) << label;
        EXPECT_EQ(engine.bottom, client.bottom + 1) << label;
        if (rec->rulerWindow) {
            EXPECT_EQ(PlaceOf(rec->rulerWindow).top, c.icons ? 32 : 0) << label;
        }
        // The tab bar is the lowest strip and ends where the engine begins: with all three shown
        // it starts at 64 - 16 = 48, below the tool bar's 32 and the ruler's 16.
        if (rec->tabBarWindow) {
            EXPECT_EQ(PlaceOf(rec->tabBarWindow).top, c.top - 16) << label;
        }
        DestroyWindow(control);
    }
}

// The four margins differ so that a swapped pair shows. The block is filled left, top, right,
// bottom, but the print set-up stores left, right, top, bottom, so 1, 2, 3, 4 must come out as 1,
// 3, 2, 4.
TEST_F(ControlCreation, MarginsLandInThePrintSetUpAsLeftRightTopBottom) {
    RtcCreateParams p = PlainParams();
    p.marginLeft = 1;
    p.marginTop = 2;
    p.marginRight = 3;
    p.marginBottom = 4;
    p.documentName = "Letter";
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    const int32_t* m = rec->printSetup.margins;
    EXPECT_EQ(std::to_string(m[0]) + std::to_string(m[1]) + std::to_string(m[2]) + std::to_string(m[3]),
              "1324");
    ASSERT_NE(rec->printSetup.documentName, nullptr);
    EXPECT_STREQ(rec->printSetup.documentName, "Letter");
    // The pointers are compared, not the texts: equal text at another address means the caller's
    // string need not outlive the creation.
    EXPECT_NE(rec->printSetup.documentName, p.documentName) << "the record keeps a copy of its own";
    EXPECT_EQ(rec->printSetup.copies, 1);
    EXPECT_EQ(rec->printSetup.collate, 1);
}

// Both cases hand over all three texts. With headerFooter 0 the header and footer texts must be
// dropped without a window being made for them, and must not run into the body either.
TEST_F(ControlCreation, EachTextGoesIntoItsOwnPart) {
    struct Case {
        int16_t headerFooter;
        const char *body, *header, *footer;
    } const cases[] = {{1, "Body text", "Head text", "Foot text"}, {0, "Body text", nullptr, nullptr}};
    for (const Case& c : cases) {
        RtcCreateParams p = PlainParams();
        p.headerFooter = c.headerFooter;
        p.bodyRtf = kBodyRtf;
        p.headerRtf = kHeaderRtf;
        p.footerRtf = kFooterRtf;
        const HWND control = CreateControl(&p);
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        ASSERT_NE(rec, nullptr);
        // Position 0 asks only that the part begins with its text, so whatever the engine keeps
        // after it, such as a paragraph end, does not matter.
        EXPECT_EQ(TextOf(rec->engineWindow).find("Body text"), 0u) << "header/footer " << c.headerFooter;
        EXPECT_EQ(TextOf(rec->engineWindow).find("Head"), std::string::npos) << TextOf(rec->engineWindow);
        EXPECT_EQ(TextOf(rec->engineWindow).find("Foot"), std::string::npos) << TextOf(rec->engineWindow);
        if (c.header) {
            ASSERT_NE(rec->headerWindow, 0);
            ASSERT_NE(rec->footerWindow, 0);
            EXPECT_EQ(TextOf(rec->headerWindow).find(c.header), 0u) << TextOf(rec->headerWindow);
            EXPECT_EQ(TextOf(rec->footerWindow).find(c.footer), 0u) << TextOf(rec->footerWindow);
        } else {
            EXPECT_EQ(rec->headerWindow, 0);
            EXPECT_EQ(rec->footerWindow, 0);
        }
        // Filling the header and footer must not leave one of them active, or what is sent to the
        // engine next would miss the body.
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0), 0) << "the body is active";
        DestroyWindow(control);
    }
}

TEST_F(ControlCreation, NoPointerNameGivesTheArrow) {
    RtcCreateParams p = PlainParams();
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->pointerName, nullptr);
    EXPECT_STREQ(rec->pointerName, "ARROW!");
}

// The profile entry holds name, driver and port between commas. Only blanks that follow a comma
// are dropped: " LPT1:" becomes "LPT1:", while the blank inside the printer's name stays.
TEST_F(ControlCreation, TheDefaultPrinterIsTakenWithoutTheBlanksAfterTheCommas) {
    struct Case {
        const char *device, *name, *port;
    } const cases[] = {{"Office Printer,KWPRN, LPT1:", "Office Printer", "LPT1:"},
                       {"Test Printer,KWPRN,LPT2:", "Test Printer", "LPT2:"}};
    for (const Case& c : cases) {
        WriteProfileString("windows", "device", c.device);
        RtcCreateParams p = PlainParams();
        const HWND control = CreateControl(&p);
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        ASSERT_NE(rec, nullptr);
        ASSERT_NE(rec->printSetup.device, nullptr);
        ASSERT_NE(rec->printSetup.port, nullptr);
        EXPECT_STREQ(rec->printSetup.device, c.name) << c.device;
        EXPECT_STREQ(rec->printSetup.port, c.port) << c.device;
        DestroyWindow(control);
    }
}

// Each case breaks the creation at one step. The frame window itself must still come into being,
// but with no record, no property and no children, and whatever was allocated before the break
// must be given back.
TEST_F(ControlCreation, AFrameThatCouldNotBeMadeWholeKeepsNothingAndAnswersNothing) {
    // The fault strikes only a request of exactly the given size, so the other allocations of the
    // same kind go through and the creation gets as far as the step under test.
    auto failing = [](ext::FaultPoint point, uint32_t size) {
        return [point, size] {
            ext::ArmFault(point, {1, false, [size](const ext::FaultContext& f) { return f.size == size; }});
        };
    };
    struct Case {
        const char* what;
        std::function<void()> arm;
    } const cases[] = {
        {"record", failing(ext::FaultPoint::PoolAlloc, sizeof(RtcControlRecord))},
        {"record's property", failing(ext::FaultPoint::GlobalAlloc, sizeof(void*))},
        {"input-field table", failing(ext::FaultPoint::PoolAlloc, InputFieldTableSize(kInputFieldGrowth))},
        {"scratch", failing(ext::FaultPoint::PoolAlloc, kScratchSize)},
        {"engine window", [this] { UnregisterClass(kEngineClass, library_); }},
    };
    for (const Case& c : cases) {
        c.arm();
        RtcCreateParams p = PlainParams();
        p.rulerBar = 1;
        const HWND control = CreateControl(&p);
        // Disarmed before the checks, so a fault that was not reached cannot strike a later
        // allocation.
        ext::DisarmAllFaults();
        // Puts back the engine class that the last case unregisters; it runs after every case,
        // whether or not the class was taken away.
        VxRegisterClasses(library_);
        ASSERT_NE(control, 0) << c.what;
        EXPECT_EQ(RtcGetControlRecord(control), nullptr) << c.what;
        EXPECT_EQ(GetProp(control, "RTC"), 0) << c.what;
        EXPECT_EQ(GetDlgItem(control, kControlEngineId), 0) << c.what;
        EXPECT_EQ(GetDlgItem(control, kControlRulerId), 0) << c.what;
        // A frame without a record still receives messages; it has to get through a resize and
        // answer 0 to a control message without touching the missing record.
        SendMessage(control, WM_SIZE, 0, MAKELPARAM(200, 100));
        EXPECT_EQ(SendMessage(control, 3117, 0, 0), 0) << c.what;
        DestroyWindow(control);
        // The pool's problems are taken after each case, so a leak is reported under the step that
        // caused it.
        for (const std::string& problem : vm::TakePoolProblems()) ADD_FAILURE() << c.what << ": " << problem;
    }
}

// Giving a painter context makes the control load the painter library and look up its entries.
// Everything is checked while the control lives, because the record and its pool go with the
// window.
TEST_F(ControlCreation, DestroyingFreesThePainterLibrariesAndThePool) {
    uint32_t painter[2] = {0x1234, 0};
    RtcCreateParams p = PlainParams();
    p.painterContext = painter;
    p.pointerName = "cross!";
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->painterLibrary, 0);
    EXPECT_NE(rec->systemLibrary, 0);
    EXPECT_NE(rec->helpForDialog, nullptr);
    for (int i = 0; i < kPainterEntryCount; ++i)
        EXPECT_NE(rec->painterEntries[i], nullptr) << kPainterEntryNames[i];
    // The pointer name is stored in capitals, whatever the caller's spelling.
    EXPECT_STREQ(rec->pointerName, "CROSS!");
    VmPool* pool = rec->pool;
    // Blocks in use at this point give the check for pool problems after the destruction something
    // to find.
    EXPECT_GT(vm::Stats(pool).blocks, 0u);
    DestroyWindow(control);
    // A module handle of 0 means that the last reference to the library was released, not just the
    // control's pointer to it.
    EXPECT_EQ(GetModuleHandle("KWGFP60W"), 0);
    EXPECT_EQ(GetModuleHandle("KWSYS60W"), 0);
    EXPECT_TRUE(vm::TakePoolProblems().empty());
}

// The property alone is not enough: the lookup also has to refuse the engine child, a window of
// another class and a null handle.
TEST_F(ControlCreation, OnlyAControlWindowAnswersForARecord) {
    RtcCreateParams p = PlainParams();
    const HWND control = CreateControl(&p);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(RtcGetControlRecord(rec->engineWindow), nullptr);
    // A window of another class with a property of the same name is not a control.
    SetProp(*parent_, "RTC", GetProp(control, "RTC"));
    EXPECT_EQ(RtcGetControlRecord(*parent_), nullptr);
    // The handle still belongs to the control, so the parent window must not keep it.
    RemoveProp(*parent_, "RTC");
    EXPECT_EQ(RtcGetControlRecord(0), nullptr);
}

TEST_F(ControlCreation, ResizingPlacesTheChildrenAgain) {
    RtcCreateParams p = PlainParams();
    p.rulerBar = 1;
    const HWND control = CreateControl(&p, 300, 200);
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    ASSERT_NE(rec, nullptr);
    // The move sends WM_SIZE, and the layout must follow the new client area instead of the size
    // at creation.
    MoveWindow(control, 0, 0, 500, 250, TRUE);
    RECT client{};
    GetClientRect(control, &client);
    const RECT engine = PlaceOf(rec->engineWindow);
    EXPECT_EQ(engine.top, 16);
    EXPECT_EQ(engine.right - engine.left, client.right + 1);
    // The ruler ends at the client edge, one short of the engine, which overlaps that edge.
    EXPECT_EQ(PlaceOf(rec->rulerWindow).right, client.right);
}

} // namespace
} // namespace kw::rtc::test
