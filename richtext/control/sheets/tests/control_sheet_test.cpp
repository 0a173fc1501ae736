/*
 * Opens the control properties sheet with RTCM_CONTROLPROPERTIES and checks what its pages show
 * and what OK applies. Run takes one callable that sends the opening message and one that works
 * the sheet while it is up, then returns the message's result. To see what the sheet sends, a test
 * attaches ControlSpy to the control first and reads the recorded messages after the sheet has
 * closed. SheetTest supplies a plain control; ReportSheet builds one in gridform mode, where the
 * pointer is read and written through the gfe describe and modify calls.
 */
#include <string>
#include <vector>

#include "richtext/control/sheets/tests/sheet_fixture.h"
#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwgfp60w/gfp.h"
#include "runtime/kwsys60w/sys.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Sheet;

// Item ids inside the pages. The two margin ids share the third page, and the centimetre test
// expects one visible and the other hidden.
constexpr int kWordWrap = 2030, kCentimetre = 2042, kPointerEdit = 101, kMarginsInInches = 2111,
              kMarginsInCentimetres = 2112;

TEST_F(SheetTest, TheControlSheetHasItsThreePages) {
    std::vector<std::string> pages;
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            EXPECT_EQ(s.pageCount(), 3);
            for (int i = 0; i < s.pageCount(); ++i) {
                // A failed ASSERT leaves only this lambda, so the test body still goes on to
                // compare the titles gathered so far.
                ASSERT_TRUE(s.selectPage(i));
                char title[64] = "";
                GetWindowText(s.pageWindow(i), title, sizeof title);
                pages.push_back(title);
            }
        });
    EXPECT_EQ(caption_, "Rich Text Object");
    EXPECT_EQ(pages, (std::vector<std::string>{"General", "Pointer", "Print Specifications"}));
}

TEST_F(SheetTest, OkWithoutChangesAppliesNothing) {
    ControlSpy::Attach(control_);
    const LRESULT result = Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
                               [](Sheet& s) {
                                   // Shows the other two pages and returns to the first before OK:
                                   // showing a page must not count as a change.
                                   s.selectPage(1);
                                   s.selectPage(2);
                                   s.selectPage(0);
                                   EXPECT_TRUE(s.ok());
                               });
    EXPECT_EQ(opened_, 1);
    // The message answers 0 when nothing was applied; the word wrap test gets 1 after a change.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ControlSpy::Of(RTCM_SETPROPERTY).empty());
    EXPECT_TRUE(ControlSpy::Of(RTCM_SETPOINTER).empty());
}

// In the painter the General page's read step tells the painter the report needs saving: OK
// without changes reads the page and still applies nothing.
TEST_F(SheetTest, InThePainterOkWithoutChangesReadsTheVisitedPages) {
    // The 0x4321 is a marker: it must come back as the first argument of KGF_RTE_SetNeedSave.
    KgfPainterContext context{0x4321, 0, 0, 0};
    rec_->painterContext = &context;
    ASSERT_EQ(RtcLoadPainterSupport(rec_), 0);
    // Cleared after the load, so that calls made before the sheet opens don't enter the counts
    // below.
    gfp::Recorded().clear();
    const LRESULT result =
        Run([&] { return Send(RTCM_CONTROLPROPERTIES); }, [](Sheet& s) { EXPECT_TRUE(s.ok()); });
    // The context is a local of this test, so the record must let go of it before the test
    // returns.
    rec_->painterContext = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gfp::Recorded().callsOf("KGF_RTE_GeneralInit").size(), 1u);
    ASSERT_FALSE(gfp::Recorded().callsOf("KGF_RTE_SetNeedSave").empty());
    EXPECT_EQ(gfp::Recorded().callsOf("KGF_RTE_SetNeedSave")[0].args[0], 0x4321);
    EXPECT_TRUE(gfp::Recorded().callsOf("KGF_RTE_GeneralUpdate").empty());
}

// Help is the painter's: each page asks for its own topic with the painter's help context.
TEST_F(SheetTest, HelpInThePainterShowsEachPagesTopic) {
    KgfPainterContext context{0x4321, 0, 0x99, 0};
    // A help context of 0x99 gives one call for each of the two help requests; a context of 0
    // gives none.
    struct Case {
        uint32_t helpContext;
        size_t calls;
    } const cases[] = {{0x99, 2}, {0, 0}};
    rec_->painterContext = &context;
    ASSERT_EQ(RtcLoadPainterSupport(rec_), 0);
    for (const Case& c : cases) {
        context.helpContext = c.helpContext;
        // Attached again on every pass because the end of the pass before detached it.
        rec_->painterContext = &context;
        sys::Recorded().clear();
        Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
            [&](Sheet& s) {
                // The first request comes from the page the sheet opens on, the second from the
                // third page, so the recorded calls follow that order.
                s.help();
                ASSERT_TRUE(s.selectPage(2));
                s.help();
                s.cancel();
            });
        rec_->painterContext = nullptr;
        const auto calls = sys::Recorded().callsOf("KW_HelpForDialogEx");
        ASSERT_EQ(calls.size(), c.calls) << c.helpContext;
        // With no calls expected there is nothing to index below.
        if (!c.calls) continue;
        // Argument 0 carries the help context and argument 2 the topic: 247 for the first page,
        // 322 for the third.
        EXPECT_EQ(calls[0].args[0], 0x99);
        EXPECT_EQ(calls[0].args[2], 247);
        EXPECT_EQ(calls[1].args[2], 322);
    }
}

// One changed box makes OK send the whole set of properties, not just the changed one.
TEST_F(SheetTest, TogglingWordWrapSendsTheSixteenProperties) {
    // Sent before the spy is attached, so it stays out of the recorded list. The sheet has to send
    // this 1 back unchanged.
    SendMessage(control_, RTCM_SETPROPERTY, RTCP_INPUTFIELDSVISIBLE, 1);
    // The starting value is not assumed: the checks expect its opposite, 0 if wrapping was on and
    // 1 if it was off.
    const LRESULT wrapped = SendMessage(control_, RTCM_GETPROPERTY, RTCP_WORDWRAP, 0);
    ControlSpy::Attach(control_);
    const LRESULT result = Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
                               [](Sheet& s) {
                                   s.page().press(kWordWrap);
                                   EXPECT_TRUE(s.ok());
                               });
    EXPECT_EQ(result, 1);
    std::vector<WPARAM> ids;
    // Starting at -1 tells a property that was not sent from one sent as 0.
    LPARAM wordWrap = -1, fieldsVisible = -1;
    for (const auto& r : ControlSpy::Of(RTCM_SETPROPERTY)) {
        ids.push_back(r.wParam);
        if (r.wParam == RTCP_WORDWRAP) wordWrap = r.lParam;
        if (r.wParam == RTCP_INPUTFIELDSVISIBLE) fieldsVisible = r.lParam;
    }
    // The whole vector is compared, so a missing, repeated or reordered property fails the test.
    const std::vector<WPARAM> order = {RTCP_WORDWRAP,
                                       RTCP_POPMENU,
                                       RTCP_DISPLAYONLY,
                                       RTCP_PICTUREFRAME,
                                       RTCP_HEADERFOOTER,
                                       RTCP_INPUTFIELDNAMESVISIBLE,
                                       RTCP_INPUTFIELDSVISIBLE,
                                       RTCP_TABSVISIBLE,
                                       RTCP_SPACESVISIBLE,
                                       RTCP_RETURNSVISIBLE,
                                       RTCP_UNIT,
                                       RTCP_BACKCOLOR,
                                       RTCP_INPUTFIELDBACKCOLOR,
                                       RTCP_RULERBAR,
                                       RTCP_TABBAR,
                                       RTCP_TOOLBAR};
    EXPECT_EQ(ids, order);
    EXPECT_EQ(wordWrap, wrapped ? 0 : 1);
    EXPECT_EQ(fieldsVisible, 1);
    EXPECT_EQ(SendMessage(control_, RTCM_GETPROPERTY, RTCP_WORDWRAP, 0), wrapped ? 0 : 1);
}

TEST_F(SheetTest, CentimetresApplyTheCentimetreUnit) {
    ControlSpy::Attach(control_);
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [](Sheet& s) {
            s.page().press(kCentimetre);
            EXPECT_TRUE(s.ok());
        });
    // Stays 0 if the unit is not sent at all.
    LPARAM unit = 0;
    for (const auto& r : ControlSpy::Of(RTCM_SETPROPERTY))
        if (r.wParam == RTCP_UNIT) unit = r.lParam;
    EXPECT_EQ(unit, 2540);
    // The value is also read back from the control, which shows that the recorded message took
    // effect.
    EXPECT_EQ(SendMessage(control_, RTCM_GETPROPERTY, RTCP_UNIT, 0), 2540);
    // The next opening measures the margins in centimetres.
    bool centimetres = false, inches = true;
    // Both flags start at the opposite of what is expected, so leaving the lambda early cannot
    // pass.
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            // IsWindowVisible also needs the parent window visible, so the page has to be the
            // selected one before its items are asked.
            ASSERT_TRUE(s.selectPage(2));
            const HWND page = s.pageWindow(2);
            centimetres = IsWindowVisible(GetDlgItem(page, kMarginsInCentimetres));
            inches = IsWindowVisible(GetDlgItem(page, kMarginsInInches));
            s.cancel();
        });
    EXPECT_TRUE(centimetres);
    EXPECT_FALSE(inches);
}

TEST_F(SheetTest, ThePointerPageAppliesThroughTheControl) {
    ControlSpy::Attach(control_);
    std::string shown;
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [&](Sheet& s) {
            ASSERT_TRUE(s.selectPage(1));
            shown = s.page().text(kPointerEdit);
            s.page().setText(kPointerEdit, "cross");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(shown, "ARROW!");
    EXPECT_EQ(ControlSpy::Of(RTCM_SETPOINTER).size(), 1u);
    ASSERT_NE(rec_->pointerName, nullptr);
    // Typed as cross and stored as CROSS: the name is upper-cased on its way to the record.
    EXPECT_STREQ(rec_->pointerName, "CROSS");
}

// A rich-text report: the pointer comes from and goes to the tabular engine.
class ReportSheet : public SheetTest {
protected:
    // Goes past SheetTest::SetUp straight to ControlDesk, because gridformMode has to be set
    // before the control is created.
    void SetUp() override {
        ControlDesk::SetUp();
        // An ASSERT that fails in the base SetUp returns only from there, so the failure must be
        // asked for here.
        if (HasFatalFailure()) return;
        params_ = PlainParams();
        params_.gridformMode = 1;
        control_ = CreateControl(&params_);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
        report_ = MakeReportWindow();
        // The record and the report's registration name the same window. The address of object_
        // stays valid for the whole test because it is a member.
        rec_->gridformWindow = report_;
        gfe::AddReport(report_, &object_);
    }
    int object_ = 0;
    HWND report_ = 0;
};

TEST_F(ReportSheet, ThePointerPageShowsTheReportsPointer) {
    // A pair of quotes is stripped and the name upper-cased, so "hand" shows as HAND. An empty
    // answer or the property echoed after a question mark falls back to ARROW!, and a lone quote
    // has no partner and is shown as it is.
    struct Case {
        const char* answer;
        const char* shown;
    } const cases[] = {
        {"\"hand\"", "HAND"}, {"?gridform.pointer", "ARROW!"}, {"", "ARROW!"}, {"\"", "\""},
        {"cross", "CROSS"},
    };
    for (const Case& c : cases) {
        gfe::AnswerDescribe("gridform.pointer", c.answer);
        std::string shown;
        Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
            [&](Sheet& s) {
                ASSERT_TRUE(s.selectPage(1));
                shown = s.page().text(kPointerEdit);
                s.cancel();
            });
        EXPECT_EQ(shown, c.shown) << c.answer;
    }
}

TEST_F(ReportSheet, ApplyingThePointerModifiesTheReport) {
    ControlSpy::Attach(control_);
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [](Sheet& s) {
            ASSERT_TRUE(s.selectPage(1));
            s.page().setText(kPointerEdit, "CROSS");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(ControlSpy::Of(RTCM_SETPOINTER).size(), 1u);
    const auto modify = gfe::CallsOf("gfe_modify");
    ASSERT_EQ(modify.size(), 1u);
    // Guards the index into the arguments on the next line.
    ASSERT_FALSE(modify[0].args.empty());
    EXPECT_EQ(modify[0].args[0], "gridform.pointer=\"CROSS\"");
}

// The name goes between double quotes in the modify text, where the quote in A"B would end the
// string early. Neither the control message nor the modify call may go out.
TEST_F(ReportSheet, APointerNameWithAQuoteIsRefused) {
    ControlSpy::Attach(control_);
    Run([&] { return Send(RTCM_CONTROLPROPERTIES); },
        [](Sheet& s) {
            ASSERT_TRUE(s.selectPage(1));
            s.page().setText(kPointerEdit, "A\"B");
            // The answer of ok is not looked at; the test rests on nothing having been sent.
            s.ok();
        });
    EXPECT_TRUE(ControlSpy::Of(RTCM_SETPOINTER).empty());
    EXPECT_TRUE(gfe::CallsOf("gfe_modify").empty());
}

} // namespace
} // namespace kw::rtc::test
