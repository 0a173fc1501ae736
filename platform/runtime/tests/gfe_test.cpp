/*
 * Checks the report services, the event mechanism and the loading of the painter libraries against
 * a small report built in memory. The fixture attaches that report to a parent window and to the
 * address of an integer, because some services find it by window and others by object. The tests
 * then call the exported functions directly and compare their answers with the fixture's data.
 * Events and library calls are also checked through their logs, which hold the calls in the order
 * they were made.
 */
#include <string>
#include <vector>

#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwgfp60w/gfp.h"
#include "runtime/kwsys60w/sys.h"
#include "runtime/kwvm60w/kwvm.h"
#include "testkit/desktop.h"
#include "testkit/runtime/runtime_views.h"
#include "testkit/testparent.h"
#include "win16/win16.h"

namespace kw::test {
namespace {
using namespace win16;

// The event the script answers in the event test; it heads the expected log lines as 2324.
constexpr uint16_t kPrintPage = 2324;

// Gives each test a new report with three columns, five rows and one compute. The cell texts name
// their place: b4 is row 4 of the second column, and the third column is empty.
class GfeTest : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r <= 5; ++r) rows.push_back({"a" + std::to_string(r), "b" + std::to_string(r), ""});
        // Only the second column sets options and a width, so that the tests can tell passed
        // values from defaults: 0x80 and 1500 are read back as 128 and 1500.
        gfe::Report& rep = gfe::AddReport(
            parent, &object, {{"one", 1, "F_ONE"}, {"two", 2, "F_TWO", 0x80, 1500}, {"three", 6}},
            std::move(rows), {{"total", "one+two", 0, 0, 0, {"t1", "t2"}}});
        // The vector counts from 0, so this is the column the services call number 2.
        rep.columns[1].click = true;
        rep.columns[1].textColour = RGB(255, 0, 0);
    }
    TestParent parent;
    int object = 0; // stands for the report's script object
};

TEST_F(GfeTest, AReportOfThreeColumnsAndFiveRowsAnswersItsMessagesAndServices) {
    EXPECT_EQ(gfe_window_proc(parent, kGfeRowCount, 0, 0), 5);
    EXPECT_EQ(gfe_window_proc(parent, kGfeBoundColumns, 0, 0), 3);
    EXPECT_STREQ(gfe_describe(parent, "gridform.column.count"), "3");
    EXPECT_STREQ(gfe_describe(parent, "#2.name"), "two");
    EXPECT_STREQ(gfe_describe(parent, "#9.name"), "?");
    EXPECT_EQ(gfe_get_column_type(parent, 3), 6);

    std::vector<std::string> names;
    // Passing 0 asks for the first column, and an answer of 0 ends the walk.
    for (uint32_t item = gfe_next_column(&object, 0); item; item = gfe_next_column(&object, item)) {
        GfeColumnInfo info{};
        ASSERT_EQ(gfe_get_column_info(parent, item, &info), 1);
        EXPECT_EQ(info.item, item);
        names.push_back(info.name + std::string("/") + std::to_string(info.options) + "/" +
                        std::to_string(info.fixedWidth));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one/0/0", "two/128/1500", "three/0/0"}));
    uint32_t compute = gfe_next_compute(&object, 0);
    GfeComputeInfo ci{};
    ASSERT_EQ(gfe_get_compute_info(parent, compute, &ci), 1);
    EXPECT_STREQ(ci.expression, "one+two");
    // Compute texts count from 0, so index 1 is the second text.
    EXPECT_STREQ(gfe_get_compute_text(parent, compute, 1), "t2");

    uint32_t colour = 0;
    // The row counts from 0 here, so 3 means the fourth row. The item text calls below count rows
    // from 1.
    EXPECT_STREQ(gfe_get_column_text(parent, 0, 2, 3, &colour), "b4");
    EXPECT_EQ(colour, RGB(255, 0, 0));
    EXPECT_EQ(gfe_get_item_text_length(parent, 2, 1, 0, 0), 2);
    // Room for one character and the terminator, so "a2" is cut to "a".
    char small[2];
    EXPECT_EQ(gfe_get_item_text(parent, 2, 1, small, sizeof small, 0, 0), 1);
    EXPECT_STREQ(small, "a") << "bounded by the buffer";
    EXPECT_EQ(gfe_set_item_text(parent, 5, 3, "x", &object, 0, 0), 1);
    // Row 5 is the last one, so the same call for row 6 must be refused.
    EXPECT_EQ(gfe_set_item_text(parent, 6, 3, "x", &object, 0, 0), 0);
    EXPECT_EQ(gfe_check_row(parent, 0), -1);
    EXPECT_EQ(gfe_set_row(parent, 4), 4);
    // No row is passed: the value comes from row 4, made current just before.
    EXPECT_STREQ(gfe_get_column_value(parent, 1), "a4");
    EXPECT_EQ(gfe_column_click_flag(&object, 2), 1);
    EXPECT_STREQ(gfe_column_field_name(&object, 1), "F_ONE");
    EXPECT_EQ(gfe_set_unit(parent, 2540), 1);
    EXPECT_EQ(gfe_set_unit(parent, 7), 0);

    HDC dc = static_cast<HDC>(gfe_window_proc(parent, kGfePrinterDC, 0, 0));
    EXPECT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300) << "a printer DC";
    gfe_print_message_done(parent); // the fixture fails on a DC left behind
}

TEST_F(GfeTest, EventsAreLoggedWithTheirArgumentsAndAnsweredFromTheScript) {
    // The script's answer depends on argument 0, which shows that the arguments reach it.
    gfe::AnswerEvent(kPrintPage, [](const gfe::Event& e) { return e.args[0] == 2 ? 1 : 0; });
    std::vector<int32_t> answers;
    for (int page = 1; page <= 3; ++page) {
        // The argument has to be set again on each pass, because a trigger clears it.
        EXPECT_EQ(gfe_set_event_arg(parent, 0, page), 1);
        answers.push_back(gfe_trigger_event(parent, kPrintPage));
    }
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 1, 0})) << "the script skips page 2";
    EXPECT_EQ(gfe_set_event_arg(parent, 4, 1), 0) << "arguments are 0 to 3";
    EXPECT_EQ(gfe_set_event_column(parent, 1, &object, 3), 1);
    // No answer was set for this event, so the trigger gives 0, but it still appears in the log.
    EXPECT_EQ(gfe_trigger_event(parent, 2300), 0);
    EXPECT_EQ(TabularEvents(), (std::vector<std::string>{"2324 0=1", "2324 0=2", "2324 0=3", "2300 1=3"}))
        << "arguments are cleared after each trigger";
    // The refused call with index 4 is logged as well, so the log shows attempts and not just
    // successes.
    EXPECT_EQ(TabularCalls("gfe_set_event_arg"),
              (std::vector<std::string>{"gfe_set_event_arg(0, 1)", "gfe_set_event_arg(0, 2)",
                                        "gfe_set_event_arg(0, 3)", "gfe_set_event_arg(4, 1)"}));
}

TEST_F(GfeTest, PainterLibrariesAreFoundByNameRecordAndCanBeRemovedOrReplaced) {
    // The two names differ in case on purpose: libraries must be found either way.
    EXPECT_EQ(vm_library_exists("kwgfp60w.dll"), 1);
    EXPECT_EQ(vm_library_exists("KWSYS60W.DLL"), 1);
    HINSTANCE gfp = LoadLibrary("kwgfp60w.dll");
    ASSERT_GE(gfp, 32);
    using PtrGet = intptr_t (*)(intptr_t painter, char* name);
    // The entry is looked up in lower case, while its result is set under the mixed-case name, so
    // both lookups must ignore case.
    auto ptrGet = reinterpret_cast<PtrGet>(GetProcAddress(gfp, "kgf_rte_ptrget"));
    ASSERT_NE(ptrGet, nullptr);
    gfp::Recorded().setResult("KGF_RTE_PtrGet", 7);
    char name[8];
    EXPECT_EQ(ptrGet(42, name), 7);
    ASSERT_EQ(gfp::Recorded().callsOf("KGF_RTE_PtrGet").size(), 1u);
    // The first argument arrives unchanged, although the recorder, not a real painter, gives the
    // answer.
    EXPECT_EQ(gfp::Recorded().calls()[0].args[0], 42);
    FreeLibrary(gfp);

    HINSTANCE sys = LoadLibrary("kwsys60w.dll");
    using Help = int16_t (*)(uint32_t, int16_t, uint16_t);
    auto help = reinterpret_cast<Help>(GetProcAddress(sys, "KW_HELPFORDIALOGEX"));
    ASSERT_NE(help, nullptr);
    help(99, 0, 322);
    // Index 0 is this test's call only if the recorder was empty when the test began.
    EXPECT_EQ(sys::Recorded().calls()[0].args, (std::vector<intptr_t>{99, 0, 322}));
    FreeLibrary(sys);

    // Registering a null descriptor hides the library, so loading it fails from here on.
    ext::RegisterModule("KWGFP60W", nullptr);
    EXPECT_EQ(vm_library_exists("kwgfp60w.dll"), 0) << "removed";
    // The plus sign turns the lambda into a plain function pointer, which the cast needs. The
    // function is never called; only its presence in the table matters.
    const KwExport only[] = {{"KGF_RTE_PtrGet", 0, reinterpret_cast<FARPROC>(+[]() {})}};
    const KwModuleDescriptor replacement = {kKwModuleAbi, "KWGFP60W", only,    1,       nullptr, 0,
                                            nullptr,      0,          nullptr, nullptr, 0};
    ext::RegisterModule("KWGFP60W", &replacement);
    gfp = LoadLibrary("KWGFP60W.DLL");
    ASSERT_GE(gfp, 32);
    // An entry asked for earlier is not enough to prove the swap, so this asks for one the
    // replacement lacks.
    EXPECT_EQ(GetProcAddress(gfp, "KGF_RTE_PtrUpdate"), nullptr) << "the replacement has one entry only";
    FreeLibrary(gfp);
    // Unlike registering null, this removes the test's own registration, and the name finds a
    // library again.
    ext::UnregisterModule("KWGFP60W");
    EXPECT_EQ(vm_library_exists("kwgfp60w.dll"), 1) << "resolved again";
}

} // namespace
} // namespace kw::test
