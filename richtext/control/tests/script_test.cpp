/*
 * Calls the rich text control's script functions by name in KWRTC60W.DLL and checks their results,
 * null marks and effect on the text. A test starts from three typed lines and a VM object holding
 * the control's window; the script host passes that object to the DLL, which works on the engine
 * window behind it. The effect is then read back through engine messages or further script calls.
 * Script lines and columns count from 1, the engine's caret message from 0. Objects holding no
 * window, or a window without a control record, bring out the failure results.
 */
#include <string>
#include <vector>

#include "richtext/control/tests/control_fixture.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/runtime/script_host.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::CallOptions;
using kw::test::ScriptHost;
using kw::test::ScriptResult;
using Kind = vm::Argument::Kind;

constexpr uint16_t kObjectFields = 36;

// The typed lines are 11, 16 and 15 characters long. The columns, lengths and words expected in
// the tests are counted on them, so a change to the text means recounting.
class ScriptFunctions : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // tested before engine_ and control_ are used.
        if (HasFatalFailure()) return;
        Type("Hello world\r\nSecond line here\r\nThird line text");
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        self_ = vm::NewObject(kObjectFields, control_);
    }
    void TearDown() override {
        // Still null if SetUp stopped early. The object goes first, before the base class takes
        // down the control whose window it holds.
        if (self_) vm::DestroyObject(self_);
        ControlTest::TearDown();
    }
    ScriptResult Call(const char* name, std::vector<Arg> args = {}, CallOptions options = {}) {
        return host_.call(name, self_, std::move(args), options);
    }
    // Mixed lists start from this and append the rest, such as Arg::Int or Arg::Null, afterwards.
    static std::vector<Arg> Longs(std::vector<int32_t> values) {
        std::vector<Arg> args;
        for (int32_t v : values) args.push_back(Arg::Long(v));
        return args;
    }
    // Relies on rtcSelectedText itself, so an error there also shows up in the tests of the select
    // functions.
    std::string Selected() { return Call("rtcSelectedText").text; }

    ScriptHost host_{"KWRTC60W.DLL"};
    VmObject* self_ = nullptr;
};

TEST_F(ScriptFunctions, SelectTextTakesBothEndsInclusive) {
    const ScriptResult r = Call("rtcSelectText", Longs({1, 1, 1, 5}));
    ASSERT_TRUE(r.hasValue);
    EXPECT_EQ(r.asLong(), 5);
    EXPECT_EQ(r.value.type, 2);
    EXPECT_EQ(r.value.storage, 0x1D);
    EXPECT_FALSE(r.isNull());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Selected(), "Hello");
}

TEST_F(ScriptFunctions, SelectTextPositions) {
    struct Case {
        // Line and column of one end, then of the other; 0,0 as the second pair means there is no
        // other end.
        std::vector<int32_t> args;
        // Characters selected, 1 for a mere caret move, -1 for a refused call. -2 belongs to this
        // table only and skips the comparison.
        int32_t result;
        const char* selected; // nullptr: nothing to compare
    } const cases[] = {
        {{1, 1, 0, 0}, 1, ""},       // only the caret moves
        {{1, 1, 0, 5}, -1, nullptr}, // one end half given
        {{0, 1, 1, 1}, -1, nullptr}, // no line 0
        {{1, 7, 1, 3}, 5, "llo w"},  // ends the other way round on one line
        {{3, 4, 2, 6}, -2, "d line here\r\nThir"},
        {{9, 1, 9, 5}, 5, "Third"}, // lines past the end are the last line
    };
    for (const Case& c : cases) {
        // Caret and selection are put back first, or the selection left by one case could satisfy
        // the next.
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        SendMessage(engine_, VXM_SELECTRANGE, 0, 0);
        const ScriptResult r = Call("rtcSelectText", Longs(c.args));
        const std::string label = std::to_string(c.args[0]) + "," + std::to_string(c.args[1]) + "," +
                                  std::to_string(c.args[2]) + "," + std::to_string(c.args[3]);
        if (c.result != -2) {
            EXPECT_EQ(r.asLong(), c.result) << label;
        }
        if (c.selected) {
            EXPECT_EQ(Selected(), c.selected) << label;
        }
    }
    const ScriptResult line = Call("rtcSelectedLine");
    EXPECT_EQ(line.asLong(), 3) << "the selection from line 2 to 3 ends with the caret in line 3";
}

TEST_F(ScriptFunctions, AFifthArgumentPicksThePartAndThreeLeavesTheActiveOne) {
    // The four positions are Long, while the part number is an Int.
    std::vector<Arg> args = Longs({1, 1, 1, 5});
    args.push_back(Arg::Int(3));
    EXPECT_EQ(Call("rtcSelectText", args).asLong(), 5);
    EXPECT_EQ(Selected(), "Hello");
    // Naming part 3 in the call must still leave part 0 active.
    EXPECT_EQ(SendMessage(engine_, VXM_GETACTIVEPART, 0, 0), 0);
}

TEST_F(ScriptFunctions, DefaultsAndNoRecordValues) {
    // The null is the last of four arguments, so three good values before it do not save the call.
    std::vector<Arg> withNull = Longs({1, 1, 1});
    withNull.push_back(Arg::Null(Kind::Long));
    const ScriptResult nullArg = Call("rtcSelectText", withNull);
    EXPECT_EQ(nullArg.asLong(), -1);
    EXPECT_TRUE(nullArg.isNull());
    EXPECT_EQ(Selected(), "") << "a null argument runs no worker";

    // All arguments are good here; the null object alone gives the same null -1.
    const ScriptResult nullSelf = host_.call("rtcSelectText", self_, Longs({1, 1, 1, 5}), {.selfNull = true});
    EXPECT_EQ(nullSelf.asLong(), -1);
    EXPECT_TRUE(nullSelf.isNull());

    // A live object with window 0 is a different case: the result is still -1 but is not marked
    // null.
    VmObject* unmade = vm::NewObject(kObjectFields, 0);
    const ScriptResult noWindow = host_.call("rtcSelectText", unmade, Longs({1, 1, 1, 5}));
    EXPECT_EQ(noWindow.asLong(), -1);
    EXPECT_FALSE(noWindow.isNull());
    vm::DestroyObject(unmade);

    // The parent is a real window without a control record. Here rtcPosition gives 0, although it
    // gives -1 for an object without a window, and rtcSelectedText gives a null text pointer.
    VmObject* other = vm::NewObject(kObjectFields, *parent_);
    const ScriptResult noRecord = host_.call("rtcPosition", other, {Arg::Ref(nullptr), Arg::Ref(nullptr)});
    EXPECT_EQ(noRecord.asInt(), 0) << "rtcPosition's no-record value";
    EXPECT_FALSE(noRecord.isNull());
    const ScriptResult noText = host_.call("rtcSelectedText", other, {});
    EXPECT_EQ(noText.value.value.p, nullptr);
    vm::DestroyObject(other);
}

TEST_F(ScriptFunctions, EveryTextTakenIsReleasedOnEveryPath) {
    VmObject* unmade = vm::NewObject(kObjectFields, 0);
    VmObject* other = vm::NewObject(kObjectFields, *parent_);
    struct Case {
        const char* what;
        VmObject* self;
        bool selfNull;
        // 5 is the length of Howdy; the three paths that stop early give -1.
        int16_t result;
    } const cases[] = {{"control", self_, false, 5},
                       {"null object", self_, true, -1},
                       {"no window", unmade, false, -1},
                       {"no record", other, false, -1}};
    for (const Case& c : cases) {
        // The text argument has to be released even when the call stops early. Problems come back
        // in r.problems, so a leftover text is reported with the name of its path.
        const ScriptResult r = host_.call("rtcReplaceText", c.self, {Arg::Text("Howdy")},
                                          {.selfNull = c.selfNull, .expectProblems = true});
        EXPECT_TRUE(r.problems.empty()) << c.what << ": " << (r.problems.empty() ? "" : r.problems[0]);
        EXPECT_EQ(r.asInt(), c.result) << c.what;
        EXPECT_EQ(r.popped, 1) << c.what;
    }
    vm::DestroyObject(unmade);
    vm::DestroyObject(other);
    // Only the control case may have written, at the caret before Hello. A second insertion would
    // turn the first ten characters into HowdyHowdy.
    EXPECT_EQ(TextOf(engine_).substr(0, 10), "HowdyHello");
}

TEST_F(ScriptFunctions, PositionFillsTwoOrFourReferences) {
    ValueRecord line{}, column{}, line2{}, column2{};
    auto four = [&] {
        // 99 is no position in this text, so the zeros expected with nothing selected must have
        // been written by the call.
        line2.value.l = column2.value.l = 99;
        return Call("rtcPosition",
                    {Arg::Ref(&line), Arg::Ref(&column), Arg::Ref(&line2), Arg::Ref(&column2)});
    };
    SendMessage(engine_, VXM_SETCARETPOS, 3, 1);
    ScriptResult r = Call("rtcPosition", {Arg::Ref(&line), Arg::Ref(&column)});
    EXPECT_EQ(r.asInt(), 0);
    EXPECT_EQ(r.value.type, 0x4003);
    EXPECT_TRUE(r.value.flags & 2);
    EXPECT_EQ(line.value.l, 2);
    EXPECT_EQ(column.value.l, 4);

    four();
    EXPECT_EQ(std::to_string(line.value.l) + "," + std::to_string(column.value.l) + " " +
                  std::to_string(line2.value.l) + "," + std::to_string(column2.value.l),
              "2,4 0,0")
        << "nothing selected: the caret and zeros";

    Call("rtcSelectText", Longs({1, 2, 2, 3}));
    four();
    EXPECT_EQ(std::to_string(line.value.l) + "," + std::to_string(column.value.l) + " " +
                  std::to_string(line2.value.l) + "," + std::to_string(column2.value.l),
              "2,3 1,2")
        << "the last and the first selected character: the caret stays where the selection began";
    EXPECT_EQ(Selected(), "ello world\r\nSec");

    VmObject* unmade = vm::NewObject(kObjectFields, 0);
    // 7 tells a reference that was zeroed from one that was left alone.
    line.value.l = 7;
    r = host_.call("rtcPosition", unmade, {Arg::Ref(&line), Arg::Ref(&column)});
    EXPECT_EQ(r.asInt(), -1);
    EXPECT_EQ(line.value.l, 0) << "the default path zeroes the references";
    vm::DestroyObject(unmade);
}

TEST_F(ScriptFunctions, SelectedTextWithNothingSelectedIsEmptyNotNull) {
    // Called as the runtime does, to see the result before the runtime takes its text over.
    using ScriptFunction = int16_t (*)(CallContext*, uint16_t);
    const auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(library_, "RTCSELECTEDTEXT"));
    ASSERT_NE(fn, nullptr);
    // The result fields are read before EndCall, which closes the call and gives the text out in
    // its outcome.
    CallContext* ctx = vm::BeginCall(self_, false, {});
    EXPECT_EQ(fn(ctx, 0), 1);
    EXPECT_NE(ctx->resultValue.value.p, nullptr) << "an empty text, not a null one";
    EXPECT_EQ(ctx->resultValue.type, 6);
    EXPECT_EQ(ctx->resultValue.storage, 0x0D);
    const vm::CallOutcome out = vm::EndCall(ctx);
    EXPECT_EQ(out.text, "");
    EXPECT_TRUE(out.problems.empty());
}

TEST_F(ScriptFunctions, CaretLineAndTextQueries) {
    // This is the l of line, column 8 for the script; the word selected below depends on it.
    SendMessage(engine_, VXM_SETCARETPOS, 7, 1);
    EXPECT_EQ(Call("rtcLineCount").asInt(), 3);
    EXPECT_EQ(Call("rtcSelectedLine").asLong(), 2);
    EXPECT_EQ(Call("rtcSelectedColumn").asLong(), 8);
    EXPECT_EQ(Call("rtcSelectedStart").asInt(), 8);
    EXPECT_EQ(Call("rtcLineLength").asInt(), 16);
    EXPECT_EQ(Call("rtcTextLine").text, "Second line here");
    // Order matters from here: the length and start that follow describe this selection, 5
    // characters from column 8.
    EXPECT_EQ(Call("rtcSelectTextWord").asInt(), 5);
    EXPECT_EQ(Selected(), "line ") << "the word with its blank";
    EXPECT_EQ(Call("rtcSelectedLength").asLong(), 5);
    EXPECT_EQ(Call("rtcSelectedStart").asInt(), 8) << "a column within the line of the selection start";
    EXPECT_EQ(Call("rtcSelectTextLine").asInt(), 16);
    EXPECT_EQ(Selected(), "Second line here");
    EXPECT_EQ(Call("rtcSelectTextAll").asLong(), SendMessage(engine_, WM_GETTEXTLENGTH, 0, 0));
    EXPECT_EQ(Call("rtcSelectedPage").asLong(), 1);
}

TEST_F(ScriptFunctions, PageCountCountsEveryBoundRow) {
    // A page end after the first line gives the document its second page.
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    ASSERT_EQ(SendMessage(engine_, VXM_TOGGLEPARAFLAG20, 0, 0), 1);
    // Asserted, since the counts below build on exactly two pages.
    ASSERT_EQ(Call("rtcPageCount").asInt(), 2);
    const HWND report = MakeReportWindow();
    int object = 0;
    // The document counts once for each of the three rows: 2 * 3 = 6. data refers to the report in
    // place, so clearing its rows changes the next count.
    gfe::Report& data = gfe::AddReport(report, &object, {{"one"}}, {{"a"}, {"b"}, {"c"}});
    rec_->gridformWindow = report;
    EXPECT_EQ(Call("rtcPageCount").asInt(), 6);
    // Without rows the plain 2 pages come back, not 2 * 0 = 0.
    data.rows.clear();
    EXPECT_EQ(Call("rtcPageCount").asInt(), 2);
}

TEST_F(ScriptFunctions, EveryScriptAndAttributeFunctionIsExportedInUpperCase) {
    // GetProcAddress matches case exactly, so a name exported in mixed case fails here. EXPECT
    // lets the loop go on and report each missing name.
    for (const char* name :
         {"RTCSELECTTEXT",        "RTCSELECTTEXTALL",  "RTCSELECTTEXTLINE", "RTCSELECTTEXTWORD",
          "RTCSELECTEDCOLUMN",    "RTCSELECTEDLENGTH", "RTCSELECTEDLINE",   "RTCSELECTEDPAGE",
          "RTCSELECTEDSTART",     "RTCSELECTEDTEXT",   "RTCPOSITION",       "RTCLINECOUNT",
          "RTCLINELENGTH",        "RTCTEXTLINE",       "RTCPAGECOUNT",      "RTCREPLACETEXT",
          "RTC_ATTRBACKCOLORGET", "RTC_ATTRUNITSET",   "RTC_WNDPROC",       "RTFWNDFN"})
        EXPECT_NE(GetProcAddress(library_, name), nullptr) << name;
}

} // namespace
} // namespace kw::rtc::test
