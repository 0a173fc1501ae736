// The script functions of preview, printing, scrolling and data rows, and the control messages
// that share their workers.
#include <string>
#include <vector>

#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/documents.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/tests/script_fixture.h"
#include "richtext/engine/field_messages.h"
#include "testkit/printer_view.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::printer;
using kw::test::ScriptResult;

// Base for tests that call the script functions on one control. Pages lays out the text and Bind
// ties the control to a report with data; a test that needs both calls Pages first, since Bind
// then adds its field at the start of the finished document. Shown tells which row is on display
// by reading the field that Bind inserted.
class PreviewFunctions : public ScriptControlTest {
protected:
    // Lines "one", "two", ... each starting a page after the first.
    void Pages(int n) {
        std::string text = "line 1";
        for (int k = 2; k <= n; ++k) text += "\r\nline " + std::to_string(k);
        Type(text.c_str());
        for (int k = 1; k < n; ++k) {
            SendMessage(engine_, VXM_SETCARETPOS, 0, k);
            ASSERT_EQ(SendMessage(engine_, VXM_TOGGLEPARAFLAG20, 0, 0), 1);
        }
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        ASSERT_EQ(Call("rtcPageCount").asInt(), n);
    }
    // Binds the control through rtcgfShareData to a report of one column "one" with `rows`
    // rows "r1", "r2", ...; the document gets a field {ONE}.
    void Bind(int rows) {
        // Shown reads the field by this number, 10, and its name has to match the report's column
        // "one".
        InsertFieldArgs field{10, 0x24, "{ONE}"};
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
        ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
        report_ = MakeReportWindow();
        std::vector<std::vector<std::string>> data;
        for (int r = 1; r <= rows; ++r) data.push_back({"r" + std::to_string(r)});
        gfe::AddReport(report_, &reportObject_, {{"one"}}, data);
        VmObject* grid = Object(report_);
        // The script function gets only the object, so the object is tied to the report's window
        // first.
        vm::MapObjectWindow(grid, report_);
        ASSERT_EQ(Call("rtcgfShareData", {Arg::Object(grid)}).asInt(), 1);
    }
    std::string Shown() {
        const auto* text = reinterpret_cast<const char*>(SendMessage(engine_, VXM_LOCKFIELDTEXT, 10, 0));
        // The text is copied before the field is unlocked, because the pointer is good only while
        // the lock is held. A null answer becomes "(none)", which no row's data can match.
        std::string data = text ? text : "(none)";
        SendMessage(engine_, VXM_UNLOCKFIELDTEXT, 10, 0);
        return data;
    }
    HWND report_ = 0;
    int reportObject_ = 0;
    std::vector<std::vector<int32_t>> headers_; // outlives the test body: the parent may still be told
};

// The number of VXM_PREVIEW messages shows what really happened behind the answers, which are 1
// throughout. Two openings send one message, the value 2 sends none, and the first close sends the
// second; closing again adds nothing.
TEST_F(PreviewFunctions, OpeningTwiceOpensOnceAndOtherValuesChangeNothing) {
    Type("text");
    EngineSpy::Attach(engine_);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 0);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(1)}).asInt(), 1);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(1)}).asInt(), 1);
    EXPECT_EQ(EngineSpy::Of(VXM_PREVIEW).size(), 1u);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 1);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(2)}).asInt(), 1);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 1);
    EXPECT_EQ(EngineSpy::Of(VXM_PREVIEW).size(), 1u);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(0)}).asInt(), 1);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 0);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(0)}).asInt(), 1);
    EXPECT_EQ(EngineSpy::Of(VXM_PREVIEW).size(), 2u);
}

// Two sets of margins have to be kept apart. Those changed during the preview go to the print
// set-up on closing, while the engine gets back the ones it had on screen before. The cases mix
// the bars so that a bar wrongly restored, or wrongly left out, shows up.
TEST_F(PreviewFunctions, ClosingShowsTheBarsAsBeforeAndKeepsThePreviewMargins) {
    struct Case {
        int16_t tab, icon, ruler, headerFooter;
    } const cases[] = {{1, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 1, 1}, {0, 1, 0, 1}};
    for (const Case& c : cases) {
        RtcCreateParams p = PlainParams();
        p.tabBar = c.tab;
        p.toolBar = c.icon;
        p.rulerBar = c.ruler;
        p.headerFooter = c.headerFooter;
        const HWND control = CreateControl(&p);
        RtcControlRecord* rec = RtcGetControlRecord(control);
        ASSERT_NE(rec, nullptr);
        const std::string label = std::to_string(c.tab) + std::to_string(c.icon) + std::to_string(c.ruler) +
                                  std::to_string(c.headerFooter);
        // Every case makes its own control, so the calls go to an object for that control and not
        // to the fixture's.
        VmObject* self = Object(control);
        RtcMarginBlock screen{};
        RtcReadMargins(control, &screen);
        EXPECT_EQ(host_.call("rtcPreview", self, {Arg::Int(1)}).asInt(), 1);
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_ISPREVIEW, 0, 0) != 0, true) << label;
        // The bars are gone during the preview, not merely hidden: their handles in the record are
        // 0.
        EXPECT_EQ(rec->tabBarWindow, 0) << label;
        EXPECT_EQ(rec->iconBarWindow, 0) << label;
        EXPECT_EQ(rec->rulerWindow, 0) << label;
        // The margins as the preview's panel changes them.
        SendMessage(rec->engineWindow, VXM_SETMARGINS, 0, MAKELONG(1100, 1200));
        SendMessage(rec->engineWindow, VXM_SETRIGHTBOTTOMMARGINS, 0, MAKELONG(1300, 1400));
        EXPECT_EQ(host_.call("rtcPreview", self, {Arg::Int(0)}).asInt(), 1);
        EXPECT_EQ(SendMessage(rec->engineWindow, VXM_ISPREVIEW, 0, 0), 0) << label;
        EXPECT_EQ(rec->tabBarWindow != 0, c.tab != 0) << label;
        EXPECT_EQ(rec->iconBarWindow != 0, c.icon != 0) << label;
        EXPECT_EQ(rec->rulerWindow != 0, c.ruler != 0) << label;
        // The set-up orders its margins left, right, top, bottom, unlike the engine's messages,
        // which pair left with top and right with bottom. That is why 1300 comes before 1200 here.
        EXPECT_EQ(rec->printSetup.margins[0], 1100) << label;
        EXPECT_EQ(rec->printSetup.margins[1], 1300) << label;
        EXPECT_EQ(rec->printSetup.margins[2], 1200) << label;
        EXPECT_EQ(rec->printSetup.margins[3], 1400) << label;
        RtcMarginBlock after{};
        RtcReadMargins(control, &after);
        EXPECT_EQ(after.left, screen.left) << label;
        EXPECT_EQ(after.top, screen.top) << label;
        EXPECT_EQ(after.right, screen.right) << label;
        EXPECT_EQ(after.bottom, screen.bottom) << label;
        // The state saved for the preview must be released on closing, with no pointer left to it.
        EXPECT_EQ(rec->previewSave, nullptr) << label;
        DestroyWindow(control);
    }
}

TEST_F(PreviewFunctions, ReadMarginsTakesTheFourEngineMargins) {
    SendMessage(engine_, VXM_SETMARGINS, 0, MAKELONG(500, 600));
    SendMessage(engine_, VXM_SETRIGHTBOTTOMMARGINS, 0, MAKELONG(700, 800));
    // The values -1 cannot come from the engine's margins set above, so each field that changes
    // was really written.
    RtcMarginBlock m{-1, -1, -1, -1};
    RtcReadMargins(control_, &m);
    EXPECT_EQ(m.left, 500);
    EXPECT_EQ(m.top, 600);
    EXPECT_EQ(m.right, 700);
    EXPECT_EQ(m.bottom, 800);
    RtcMarginBlock untouched{-1, -1, -1, -1};
    RtcReadMargins(*parent_, &untouched);
    EXPECT_EQ(untouched.left, -1) << "no record: nothing read";
}

// Every row prints the whole document, so pages are counted across rows. With 3 pages and 5 rows
// there are 15 in all, and the first page of row 2 comes after the 3 of row 1: page 4 of 15, row
// 2.
TEST_F(PreviewFunctions, APreviewedPageCountsTheRowsBeforeIt) {
    RtcCreateParams p = PlainParams();
    p.headerFooter = 1;
    // The fixture's control has no header, so another takes its place. Its window, record, engine
    // and script object must all be replaced together, or the helpers would go on using the
    // destroyed one.
    DestroyWindow(control_);
    control_ = CreateControl(&p);
    rec_ = RtcGetControlRecord(control_);
    ASSERT_NE(rec_, nullptr);
    engine_ = rec_->engineWindow;
    vm::DestroyObject(self_);
    self_ = vm::NewObject(kScriptObjectFields, control_);
    Pages(3);
    Bind(5);
    ASSERT_EQ(Call("rtcScrollToRow", {Arg::Number(2)}).asInt(), 1);
    parent_->onNotify(RTCN_PRINTHEADER, [&](const kw::test::Recorded&) -> LRESULT {
        // The event's arguments are fetched while the notification is being handled, and copied as
        // values.
        const auto* args = reinterpret_cast<const int32_t*>(SendMessage(control_, RTCM_GETEVENTARGS, 0, 0));
        headers_.push_back({args[0], args[1], args[2]});
        return 0;
    });
    ASSERT_EQ(Call("rtcPreview", {Arg::Int(1)}).asInt(), 1);
    // The preview draws its page when its paint message comes.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    ASSERT_FALSE(headers_.empty());
    // Only the first header is compared, since painting may ask for it more than once.
    EXPECT_EQ(headers_.front(), (std::vector<int32_t>{4, 15, 2}));
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(0)}).asInt(), 1);
}

// Follows the page range through a chain of print jobs. Each job's range stays in the set-up, so
// the order of the calls matters: a later print without arguments uses what the last one left.
TEST_F(PreviewFunctions, PrintAnswersWhatTheJobAnswersAndKeepsItsOwnRanges) {
    Pages(3);
    auto print = [&](std::vector<Arg> args) { return Call("rtcPrint", std::move(args)).asInt(); };
    EXPECT_EQ(print({Arg::Number(1), Arg::Text("2-3"), Arg::Int(1), Arg::Int(0)}), 1);
    ASSERT_NE(printer().lastJob(), nullptr);
    EXPECT_EQ(printer().lastJob()->pages.size(), 2u);
    ASSERT_NE(rec_->printSetup.pageRanges, nullptr);
    EXPECT_STREQ(rec_->printSetup.pageRanges, "2-3") << "the set-up's own copy outlives the call's text";
    // A null lParam prints with the set-up as it stands, so pages 2 and 3 come out again.
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, 0), 1);
    EXPECT_EQ(printer().lastJob()->pages.size(), 2u);

    EXPECT_EQ(print({Arg::Number(1), Arg::Null(vm::Argument::Kind::String), Arg::Int(1), Arg::Int(0)}), 1);
    EXPECT_EQ(printer().lastJob()->pages.size(), 3u) << "a null range prints all";
    EXPECT_EQ(rec_->printSetup.pageRanges, nullptr);

    // Counted while the set-up holds no range, so one text adds exactly one block. Three prints
    // that each store "1" must still leave just one more; without the freeing there would be
    // three.
    const size_t blocks = vm::Stats(rec_->pool).blocks;
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(print({Arg::Number(2), Arg::Text("1"), Arg::Int(0), Arg::Int(0)}), 1);
    EXPECT_EQ(printer().lastJob()->pages.size(), 2u) << "two copies of page 1";
    EXPECT_EQ(vm::Stats(rec_->pool).blocks, blocks + 1) << "each text replaced is freed";
    RtcDefaultPrinter(rec_);
    EXPECT_EQ(rec_->printSetup.pageRanges, nullptr);
    EXPECT_EQ(vm::Stats(rec_->pool).blocks, blocks) << "the default printer frees it too";

    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, ext::FaultSpec{});
    // The job cannot start while the fault is armed, and the function passes that on as -1.
    EXPECT_EQ(print({Arg::Number(1), Arg::Text("1"), Arg::Int(1), Arg::Int(0)}), -1);
    // Disarmed at once, so that a later print does not meet it.
    ext::DisarmFault(ext::FaultPoint::PrinterStartDoc);
}

// Covers who owns the range text. The caller keeps its own and frees it after the call, so the
// set-up must have made a copy.
TEST_F(PreviewFunctions, ThePrintMessageMayHandTheSetUpItsOwnRanges) {
    Pages(3);
    RtcPrintSetup req{};
    req.pageRanges = RtcPoolText(rec_, "3");
    req.copies = 1;
    req.noDialog = 1;
    ASSERT_EQ(SendMessage(control_, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), 1);
    RtcPoolFree(rec_, req.pageRanges);
    // Now the request carries the very text the set-up holds.
    req.pageRanges = rec_->printSetup.pageRanges;
    // Source and target are the same block here. If the set-up freed its old text before copying
    // the new one, it would read freed memory; the text must still be "3" and the pool must report
    // no problem.
    EXPECT_EQ(SendMessage(control_, RTCM_PRINT, 0, reinterpret_cast<LPARAM>(&req)), 1);
    ASSERT_NE(rec_->printSetup.pageRanges, nullptr);
    EXPECT_STREQ(rec_->printSetup.pageRanges, "3");
    EXPECT_EQ(printer().lastJob()->pages.size(), 1u);
    EXPECT_TRUE(vm::TakePoolProblems().empty());
}

// The preview is closed for the job and opened again after it. The last check makes sure that this
// round trip leaves no saved state once the user's own close has run.
TEST_F(PreviewFunctions, PrintingFromAPreviewOpensItAgainAfterwards) {
    Pages(2);
    ASSERT_EQ(Call("rtcPreview", {Arg::Int(1)}).asInt(), 1);
    EXPECT_EQ(Call("rtcPrint", {Arg::Number(1), Arg::Text("1-2"), Arg::Int(1), Arg::Int(0)}).asInt(), 1);
    EXPECT_EQ(printer().lastJob()->pages.size(), 2u);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 1);
    EXPECT_EQ(Call("rtcPreview", {Arg::Int(0)}).asInt(), 1);
    EXPECT_EQ(rec_->previewSave, nullptr);
}

TEST_F(PreviewFunctions, RowsMoveOnlyWhenBound) {
    Type("x");
    // Without data there is no row to move to, and -1 says so. The page functions still work on
    // the document alone.
    for (const char* f : {"rtcScrollNextRow", "rtcScrollPriorRow"}) EXPECT_EQ(Call(f).asLong(), -1) << f;
    EXPECT_EQ(Call("rtcScrollToRow", {Arg::Number(1)}).asInt(), -1);
    EXPECT_EQ(Call("rtcScrollNextPage").asLong(), 1) << "unbound pages answer 1";
    Bind(3);
    // The steps build on each other, each starting from the row the last one left. rtcScrollToRow
    // answers 1 for success, while the next and prior functions answer with the row reached. Row 0
    // is taken as 1 and row 9 as the last, 3; a negative row is refused with -1 and row 2 stays.
    // At either end the move stops and answers with the same row.
    struct Step {
        const char* function;
        int32_t arg; // for rtcScrollToRow
        int32_t result;
        const char* shown;
    } const steps[] = {
        {"rtcScrollToRow", 3, 1, "r3"},      {"rtcScrollToRow", 0, 1, "r1"},
        {"rtcScrollNextRow", 0, 2, "r2"},    {"rtcScrollNextRow", 0, 3, "r3"},
        {"rtcScrollNextRow", 0, 3, "r3"},    {"rtcScrollPriorRow", 0, 2, "r2"},
        {"rtcScrollToRow", -1, -1, "r2"},    {"rtcScrollToRow", 9, 1, "r3"},
        {"rtcScrollPriorRow", 0, 2, "r2"},   {"rtcScrollPriorRow", 0, 1, "r1"},
        {"rtcScrollPriorRow", 0, 1, "r1"},
    };
    for (const Step& s : steps) {
        const bool toRow = std::string(s.function) == "rtcScrollToRow";
        // rtcScrollToRow answers with an int and the others with a long, so each result must be
        // read through its own accessor.
        const ScriptResult r = toRow ? Call(s.function, {Arg::Number(s.arg)}) : Call(s.function);
        EXPECT_EQ(toRow ? r.asInt() : r.asLong(), s.result) << s.function << " " << s.arg;
        EXPECT_EQ(Shown(), s.shown) << s.function << " " << s.arg;
    }
}

// One line leaves nothing to scroll within row 2, so the call has to go to row 1 and come back
// from there, though that row has no more lines. The limit flag must be clear again at the end, or
// the next move would start with a stale one.
TEST_F(PreviewFunctions, PriorPageOnAOneLineDocumentOfTwoRowsReturns) {
    Type("one line");
    Bind(2);
    ASSERT_EQ(Call("rtcScrollToRow", {Arg::Number(2)}).asInt(), 1);
    EXPECT_EQ(Call("rtcScrollPriorPage").asLong(), 1);
    EXPECT_EQ(Shown(), "r1");
    EXPECT_EQ(rec_->caretLimitHit, 0);
}

TEST_F(PreviewFunctions, NextPageAtTheEndOfARowGoesOnToTheNext) {
    Pages(2);
    Bind(2);
    int32_t row = 1;
    // How many calls it takes to reach the end of the row depends on the window's size, so the
    // loop stops at the first change of row. The limit of 6 keeps a row that never changes from
    // hanging the test.
    for (int k = 0; k < 6 && row == 1; ++k) row = Call("rtcScrollNextPage").asLong();
    EXPECT_EQ(row, 2);
    EXPECT_EQ(Shown(), "r2");
    EXPECT_EQ(SendMessage(control_, RTCM_SCROLLPRIORPAGE, 0, 0), 1) << "from the top of row 2 back to row 1";
    EXPECT_EQ(Shown(), "r1");
}

// Header and footer panes cannot be shown within a preview, so the call closes it first. That is a
// full close: the margins set during the preview reach the print set-up, left at index 0 and top
// at index 2.
TEST_F(PreviewFunctions, ShowingTheHeaderAndFooterEndsAPreview) {
    DestroyWindow(control_);
    RtcCreateParams p = PlainParams();
    p.headerFooter = 1;
    control_ = CreateControl(&p);
    rec_ = RtcGetControlRecord(control_);
    ASSERT_NE(rec_, nullptr);
    engine_ = rec_->engineWindow;
    vm::DestroyObject(self_);
    self_ = vm::NewObject(kScriptObjectFields, control_);
    Type("text");
    ASSERT_EQ(Call("rtcPreview", {Arg::Int(1)}).asInt(), 1);
    SendMessage(engine_, VXM_SETMARGINS, 0, MAKELONG(1500, 1600));
    EXPECT_EQ(Call("rtcShowHeadFoot", {Arg::Int(1)}).asInt(), 1);
    EXPECT_EQ(Call("rtcIsPreview").asInt(), 0);
    EXPECT_EQ(rec_->printSetup.margins[0], 1500);
    EXPECT_EQ(rec_->printSetup.margins[2], 1600);
}

// The report has three columns, but only the third is marked to take a click. A request for -2
// finds no column to enter, answers -1 and leaves the caret alone. A request for -3 gets as far as
// {THREE}, answers 0 and makes column 3 of row 2 current.
TEST_F(PreviewFunctions, LocatingAColumnTakesTheFirstThatTakesTheCaret) {
    DestroyWindow(control_);
    RtcCreateParams p = PlainParams();
    p.gridformMode = 1;
    control_ = CreateControl(&p);
    rec_ = RtcGetControlRecord(control_);
    ASSERT_NE(rec_, nullptr);
    engine_ = rec_->engineWindow;
    // The fields are numbered 10 to 12 in the order of the report's columns, so the caret's kind
    // tells which column it reached.
    for (auto [id, name] : {std::pair<uint16_t, const char*>{10, "{ONE}"}, {11, "{TWO}"}, {12, "{THREE}"}}) {
        Type("- ");
        InsertFieldArgs field{id, 0x24, name};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
    }
    ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
    gfe::Column one{"one"}, two{"two"}, three{"three"};
    one.fieldName = "one";
    two.fieldName = "two";
    three.fieldName = "three";
    three.click = true;
    gfe::AddReport(control_, &reportObject_, {one, two, three}, {{"a", "b", "c"}, {"d", "e", "f"}});
    rec_->gridformObject = &reportObject_;
    // The binding comes last: by now the fields are in the table, the report has its columns and
    // the record holds the report's object.
    RtcBindGridformColumns(control_, control_, rec_, 0);
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    EXPECT_EQ(SendMessage(control_, RTCM_LOCATECOLUMN, static_cast<WPARAM>(-2), 2), -1);
    EXPECT_EQ(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0) >= 10, false) << "nothing moved";
    EXPECT_EQ(SendMessage(control_, RTCM_LOCATECOLUMN, static_cast<WPARAM>(-3), 2), 0);
    EXPECT_EQ(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0), 12);
    EXPECT_EQ(rec_->currentColumn, 3);
    EXPECT_EQ(rec_->currentRow, 2);
}


// Here no close runs before the window goes, so destroying the control must itself release the
// saved preview state.
TEST_F(PreviewFunctions, AControlDestroyedWithItsPreviewOpenLeavesNothingBehind) {
    Type("text");
    Bind(2);
    ASSERT_EQ(Call("rtcPreview", {kw::test::Arg::Int(1)}).asInt(), 1);
    ASSERT_NE(rec_->previewSave, nullptr);
    DestroyWindow(control_);
    // The window is gone, so the fixture must not use the handle again.
    control_ = 0;
    // Messages still waiting are sent out too, so that one that touched the released memory would
    // be noticed.
    win16::MSG msg;
    while (win16::PeekMessage(&msg, 0, 0, 0, win16::PM_REMOVE)) win16::DispatchMessage(&msg);
    EXPECT_TRUE(vm::TakePoolProblems().empty());
}


// A report's body: three rows of one column "one", shown in a field {ONE}.
class ReportRows : public ControlDesk {
protected:
    // Here the control is itself the report's body, so control_ is passed both as the report's
    // window and as the control. The order counts: the field is inserted and entered in the table,
    // then the report gets its data, and only then are the columns bound to the fields.
    void SetUp() override {
        ControlDesk::SetUp();
        if (HasFatalFailure()) return;
        RtcCreateParams p = PlainParams();
        p.gridformMode = 1;
        p.headerFooter = 1;
        control_ = CreateControl(&p);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
        // Shown asks for this field by its number, 10.
        InsertFieldArgs field{10, 0x24, "{ONE}"};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
        ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
        gfe::Column one{"one"};
        one.fieldName = "one";
        gfe::AddReport(control_, &object_, {one}, {{"r1"}, {"r2"}, {"r3"}});
        rec_->gridformObject = &object_;
        RtcBindGridformColumns(control_, control_, rec_, 0);
    }
    std::string Shown() {
        const auto* text = reinterpret_cast<const char*>(SendMessage(engine_, VXM_LOCKFIELDTEXT, 10, 0));
        // Copied while the lock is held; the pointer may not be used after the unlock.
        std::string data = text ? text : "(none)";
        SendMessage(engine_, VXM_UNLOCKFIELDTEXT, 10, 0);
        return data;
    }
    int object_ = 0;
    HWND control_ = 0, engine_ = 0;
    RtcControlRecord* rec_ = nullptr;
};

// Each step starts from the row the one before left, so the table must be run in order. Going to a
// given row answers 1, going to the next or prior row answers with the row reached, and 1308, 1310
// and the refresh answer 0. The row is checked in the record and in the field's text, since either
// could move without the other.
TEST_F(ReportRows, TheRowMessagesAndCommandsMoveAsTheScriptFunctionsDo) {
    struct Step {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int32_t row;
    } const steps[] = {
        {RTCM_SCROLLTOROW, 0, 3, 1, 3},
        {1317, 0, 0, 2, 2},                       // prior row
        {1316, 0, 0, 3, 3},                       // next row
        {1315, 0, 1, 1, 1},                       // show a row
        {RTCM_SCROLLNEXTROW, 0, 0, 2, 2},
        {RTCM_SCROLLPRIORROW, 0, 0, 1, 1},
        {WM_COMMAND, kCommandNextRow, 0, 2, 2},
        {1310, 0, 0, 0, 1},                       // back at row 1
        {RTCM_SCROLLTOROW, 0, 3, 1, 3},
        {1308, 0, 0, 0, 1},
        {RTCM_SCROLLTOROW, 0, 2, 1, 2},
        {RTCM_REFRESHROW, 0, 0, 0, 2},
        // A page-down on a one-line row reaches no caret limit: the row stays.
        {1318, 0, 0, 2, 2},
        {1319, 0, 0, 1, 1}, // from the top, the prior page is the prior row's last
        {RTCM_SCROLLPRIORPAGE, 0, 0, 1, 1},
        {RTCM_SCROLLNEXTPAGE, 0, 0, 1, 1},
        {WM_COMMAND, kCommandNextPage, 0, 1, 1},
    };
    // Several steps use the same message, so the step's number tells in a failure which one it
    // was.
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessage(control_, s.msg, s.wParam, s.lParam), s.answer) << "step " << n;
        EXPECT_EQ(rec_->currentRow, s.row) << "step " << n;
        EXPECT_EQ(Shown(), "r" + std::to_string(s.row)) << "step " << n;
        ++n;
    }
}

TEST_F(ReportRows, TheFieldDocumentAndPaneMessagesUseTheScriptWorkers) {
    char name[] = "city";
    // The name goes in bare and in lower case; the table then knows it as {CITY}, in upper case
    // and braces.
    EXPECT_EQ(SendMessage(control_, RTCM_INSERTINPUTFIELD, 0, reinterpret_cast<LPARAM>(name)), 0);
    char braced[] = "{CITY}";
    EXPECT_GT(RtcFindOrAddInputField(rec_, braced, 0), 0) << "the field is in the table";
    EXPECT_EQ(SendMessage(control_, RTCM_PREVIEW, 1, 0), 1);
    EXPECT_NE(SendMessage(engine_, VXM_ISPREVIEW, 0, 0), 0);
    EXPECT_EQ(SendMessage(control_, RTCM_PREVIEW, 0, 0), 1);
    EXPECT_EQ(SendMessage(engine_, VXM_ISPREVIEW, 0, 0), 0);
    // The message takes the wanted state in wParam.
    EXPECT_EQ(SendMessage(control_, RTCM_SHOWHEADFOOT, 1, 0), 1);
    EXPECT_NE(SendMessage(engine_, VXM_ISHEADERFOOTERSHOWN, 0, 0), 0);
    // The popup menu has no item 306: the command hides them.
    EXPECT_EQ(SendMessage(control_, WM_COMMAND, kCommandHeadFoot, 0), 1);
    EXPECT_EQ(SendMessage(engine_, VXM_ISHEADERFOOTERSHOWN, 0, 0), 0);
    char file[] = "C:\\rows.rtf";
    EXPECT_EQ(SendMessage(control_, RTCM_SAVEDOCUMENT, 0, reinterpret_cast<LPARAM>(file)), 1);
    OFSTRUCT of{};
    // OF_EXIST only tests for the file and leaves no handle open to be closed.
    EXPECT_NE(OpenFile(file, &of, OF_EXIST), HFILE_ERROR);
    char picture[] = "C:\\none.bmp";
    // A picture file that does not exist is answered with 0.
    EXPECT_EQ(SendMessage(control_, RTCM_INSERTPICTURE, 0, reinterpret_cast<LPARAM>(picture)), 0);
}

// With the caret in a field, the command removes the whole field and not just its text. The same
// search is made before and after: it first answers with the field's number, 10, and then with 0.
TEST_F(ReportRows, ClearInAFieldDeletesTheField) {
    uint16_t list[2] = {1, 10};
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    ASSERT_EQ(SendMessage(engine_, VXM_LOCATEFIELD, 0x100, reinterpret_cast<LPARAM>(list)), 10);
    EXPECT_EQ(SendMessage(control_, WM_COMMAND, kCommandClear, 0), 0);
    // The caret goes back to the start so that the second search covers the same text as the
    // first.
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    EXPECT_EQ(SendMessage(engine_, VXM_LOCATEFIELD, 0x100, reinterpret_cast<LPARAM>(list)), 0);
}

TEST_F(ReportRows, ScrollDownTakesTenLines) {
    std::string text;
    for (int k = 0; k < 80; ++k) text += "line\r\n";
    SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Inserting the text leaves the view wherever the caret ended up, so it is brought back to the
    // top first; otherwise there might be nothing left to scroll down to.
    SendMessage(engine_, WM_VSCROLL, SB_THUMBPOSITION, 0);
    const int before = GetScrollPos(engine_, SB_VERT);
    EXPECT_EQ(SendMessage(control_, WM_COMMAND, kCommandScrollDown, 0), 1);
    const int after = GetScrollPos(engine_, SB_VERT);
    EXPECT_GT(after, before);
    // Scrolling back line by line measures the command's step without knowing the height of a
    // line: if it had gone further than ten lines, the old position would not be reached.
    for (int k = 0; k < 10; ++k) SendMessage(engine_, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(GetScrollPos(engine_, SB_VERT), before) << "ten lines each way";
}

// A control that belongs to a report keeps no preview margins of its own. Opening takes them from
// the report's print information, and closing writes the changed ones to the report's margins,
// while the control's print set-up stays as it was.
TEST_F(ReportRows, AReportsPreviewTakesAndGivesBackTheReportsMargins) {
    gfe::Report* report = gfe::FindReport(control_);
    ASSERT_NE(report, nullptr);
    // The order is left, right, top, bottom, so the engine's packed answer below holds the entries
    // at index 0 and 2: 1200 and 1400.
    report->printInfo.margins[0] = 1200;
    report->printInfo.margins[1] = 1300;
    report->printInfo.margins[2] = 1400;
    report->printInfo.margins[3] = 1500;
    // The call log already has entries from the set-up, so the search starts after them.
    const size_t before = gfe::Calls().size();
    ASSERT_EQ(RtcSetPreview(control_, 1), 1);
    EXPECT_EQ(report->preview, 1);
    const auto margins = static_cast<DWORD>(SendMessage(engine_, VXM_GETMARGINS, 0, 0));
    EXPECT_EQ(LOWORD(margins), 1200);
    EXPECT_EQ(HIWORD(margins), 1400);
    bool argument = false, started = false;
    for (size_t i = before; i < gfe::Calls().size(); ++i) {
        const gfe::Call& call = gfe::Calls()[i];
        // The page count has to be set before the event is triggered, because the event's handler
        // reads it. The flag makes the order count: a trigger seen before its argument is passed
        // over.
        if (call.name == "gfe_set_event_arg" && call.args == std::vector<std::string>{"0", "3"}) argument = true;
        if (call.name == "gfe_trigger_event" && argument &&
            call.args == std::vector<std::string>{std::to_string(RTCE_PRINTSTART)})
            started = true;
    }
    EXPECT_TRUE(started) << "one page in each of three rows: 3 pages, then the print-start event";
    SendMessage(engine_, VXM_SETMARGINS, 0, MAKELONG(1111, 1222));
    SendMessage(engine_, VXM_SETRIGHTBOTTOMMARGINS, 0, MAKELONG(1333, 1444));
    // Copied by value before the close, so that it can be compared with the record afterwards.
    const RtcPrintSetup own = rec_->printSetup;
    ASSERT_EQ(RtcSetPreview(control_, 0), 1);
    EXPECT_EQ(report->preview, 0);
    EXPECT_EQ(std::vector<int32_t>(report->margins, report->margins + 4), (std::vector<int32_t>{1111, 1333, 1222, 1444}));
    EXPECT_EQ(rec_->printSetup.margins[0], own.margins[0]) << "a report keeps them, not the control";
}

} // namespace
} // namespace kw::rtc::test
