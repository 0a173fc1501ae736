/*
 * Checks what the control makes of its engine's notifications and how it answers messages of its
 * own. A notification comes in as WM_COMMAND from the engine window; a standalone control passes
 * it on to the parent, a report body raises it as a report event instead, if at all. The parent
 * window records the first kind and gfe::Events() the second. Parent handlers run in the middle of
 * the control's own processing, so several tests look at its state, or destroy it, from inside an
 * event.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/field_messages.h"
#include "richtext/store/notify.h"
#include "runtime/kwgfe60w/gfe.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "win16/layer.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The message answers an address, from which the first four bytes are copied at once. They mean
// something only while an event is being raised, so a test that wants the argument calls this from
// a parent handler.
int32_t FirstArg(HWND control) {
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(SendMessage(control, RTCM_GETEVENTARGS, 0, 0)), sizeof value);
    return value;
}

class Events : public ControlDesk {
protected:
    // The report is attached after the creation because it hangs on the control's own window,
    // whose handle is not known earlier. In mode 0 the columns and rows are ignored. A second call
    // overwrites the members but does not destroy the earlier control.
    void Make(int16_t reportMode, std::vector<gfe::Column> columns = {}, std::vector<std::vector<std::string>> rows = {}) {
        params_ = PlainParams();
        params_.gridformMode = reportMode;
        params_.gridformObject = &object_;
        control_ = CreateControl(&params_);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
        if (reportMode) gfe::AddReport(control_, &object_, std::move(columns), std::move(rows));
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(control_, msg, wParam, lParam); }
    // Packs the notification as a child window sends it under Win16: the child's id in wParam, its
    // handle in the low word of lParam and the code in the high word. The result is the control's
    // answer to the engine.
    LRESULT Notify(uint16_t code) { return Send(WM_COMMAND, kControlEngineId, MAKELONG(engine_, code)); }
    // Resyncs after each field, so the control's table knows the field as soon as this returns and
    // a later bind can match it.
    void InsertField(uint16_t id, const char* name) {
        InsertFieldArgs args{id, 0x24, name};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1) << name;
        SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(" "));
        ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
    }
    // Keeps only codes that came from the control's id, as the parent records notifications in
    // general.
    std::vector<WORD> Sent() const {
        std::vector<WORD> codes;
        for (const auto& r : parent_->notifications())
            if (r.id() == kControlId) codes.push_back(r.code());
        return codes;
    }
    // The list grows through a test and is not emptied between steps; callers note its size first
    // and look only at what was added.
    std::vector<uint16_t> ReportEvents() const {
        std::vector<uint16_t> ids;
        for (const auto& e : gfe::Events()) ids.push_back(e.id);
        return ids;
    }
    // The text is copied while the field is locked, since the pointer should not be used after the
    // unlock. "(none)" marks a null answer, which an empty string would hide.
    std::string DataOf(uint16_t id) {
        const auto* text = reinterpret_cast<const char*>(SendMessage(engine_, VXM_LOCKFIELDTEXT, id, 0));
        std::string data = text ? text : "(none)";
        SendMessage(engine_, VXM_UNLOCKFIELDTEXT, id, 0);
        return data;
    }

    int object_ = 0;
    RtcCreateParams params_{};
    HWND control_ = 0, engine_ = 0;
    RtcControlRecord* rec_ = nullptr;
};

// An empty list means that the code is swallowed. Errors, changes and plain mouse buttons reach
// only a standalone parent; focus, double click and scrolling have a counterpart in a report.
TEST_F(Events, EngineCodesBecomeParentEvents) {
    struct Case {
        uint16_t code;
        std::vector<WORD> standalone;
        std::vector<uint16_t> report;
    } const cases[] = {
        {VXN_FILEINUSE, {RTCN_ERROR}, {}},
        {VXN_LOADERROR3, {}, {}},
        {VXN_NEWERVERSION, {}, {}},
        {VXN_KEY89, {RTCN_PICTURESELECTED}, {}},
        {VXN_MODIFIED, {RTCN_MODIFIED}, {}},
        {VXN_LBUTTONDOWN, {RTCN_MOUSEDOWN}, {}},
        {VXN_MBUTTONUP, {RTCN_CLICKED}, {}},
        {VXN_RBUTTONUP, {RTCN_RBUTTONUP}, {}},
        {VXN_SETFOCUS, {RTCN_GETFOCUS}, {RTCE_GETFOCUS}},
        {VXN_KILLFOCUS, {RTCN_LOSEFOCUS}, {RTCE_LOSEFOCUS}},
        {VXN_DOUBLECLICK, {RTCN_DOUBLECLICKED}, {RTCE_DOUBLECLICKED}},
        {VXN_REGIONSCROLLED, {RTCN_SCROLLED}, {RTCE_SCROLLED}},
    };
    for (int16_t mode : {0, 1}) {
        Make(mode);
        // Points the record at the window that Make attached the report to, which here is the
        // control itself.
        if (mode) rec_->gridformWindow = control_;
        for (const Case& c : cases) {
            parent_->clear();
            const size_t before = gfe::Events().size();
            Notify(c.code);
            if (mode == 0) {
                EXPECT_EQ(Sent(), c.standalone) << "code " << c.code;
            } else {
                EXPECT_TRUE(Sent().empty()) << "report mode, code " << c.code;
                const std::vector<uint16_t> all = ReportEvents();
                // Cuts off the events of earlier codes: with three before and four after, just the
                // fourth is compared.
                const std::vector<uint16_t> raised(all.begin() + static_cast<long>(before), all.end());
                EXPECT_EQ(raised, c.report) << "report mode, code " << c.code;
            }
        }
        DestroyWindow(control_);
    }
}

TEST_F(Events, ArgumentsLiveWhileTheParentRuns) {
    Make(0);
    // Starts at -1 so that a handler that never ran cannot be taken for arguments that were
    // already zeroed.
    int32_t seen = -1;
    parent_->onNotify(RTCN_ERROR, [&](const kw::test::Recorded&) -> LRESULT {
        seen = FirstArg(control_);
        return 0;
    });
    Notify(VXN_FILEINUSE);
    EXPECT_EQ(seen, 14);
    EXPECT_EQ(FirstArg(control_), 0) << "zeroed after the event";
}

TEST_F(Events, ADoubleClickSelectsTheWordFirst) {
    Make(0);
    SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("hello world"));
    SendMessage(engine_, VXM_SETCARETPOS, 1, 0);
    LRESULT selected = 0;
    parent_->onNotify(RTCN_DOUBLECLICKED, [&](const kw::test::Recorded&) -> LRESULT {
        // Read inside the handler, so the selection must be in place before the parent hears of
        // the double click. The high word is the end of the selection.
        selected = HIWORD(SendMessage(control_, EM_GETSEL, 0, 0));
        return 0;
    });
    Notify(VXN_DOUBLECLICK);
    EXPECT_GT(selected, 0);
}

// The engine's save goes on or stops on the frame's answer, which is the parent's.
TEST_F(Events, TheFileExistsAnswerGoesBackToTheEngine) {
    Make(0);
    for (LRESULT answer : {1, 0}) {
        parent_->answer(RTCN_FILEEXISTS, answer);
        EXPECT_EQ(Notify(VXN_QUERYOVERWRITE), answer);
    }
    // The parent would answer 1 here, so the 0 that comes back shows that it was not asked.
    Make(1);
    parent_->answer(RTCN_FILEEXISTS, 1);
    EXPECT_EQ(Notify(VXN_QUERYOVERWRITE), 0) << "a report body raises no file-exists event";
}

// The answer is the address of two words: the handle that the engine itself reports for this
// notification, then 0.
TEST_F(Events, TakingAFieldTextAnswersTheHandle) {
    Make(0);
    const auto* answer = reinterpret_cast<const uint16_t*>(Notify(VXN_FIELDCHANGING));
    ASSERT_NE(answer, nullptr);
    const auto handle = static_cast<uint16_t>(SendMessage(engine_, VXM_GETNOTIFYARG164, 0, 0));
    EXPECT_EQ(answer[0], handle);
    EXPECT_EQ(answer[1], 0);
}

// A click is judged by what the caret is on. In a field whose column has the click flag it raises
// an item focus change and sets the current column; outside the fields it raises a plain click and
// sets the column to 0.
TEST_F(Events, AReportClickRaisesItsEvents) {
    gfe::Column clickable{"two"};
    clickable.click = true;
    Make(1, {{"one"}, clickable}, {{"a1", "b1"}});
    InsertField(10, "{ONE}");
    InsertField(11, "{TWO}");
    // Binds the columns, so it has to come after the fields are inserted: a report binds only
    // columns that the document has.
    ASSERT_GT(Send(1306), 0);
    ASSERT_EQ(RtcInputFieldColumn(rec_, 11), 2);
    auto since = [&](size_t before) {
        const std::vector<uint16_t> all = ReportEvents();
        return std::vector<uint16_t>(all.begin() + static_cast<long>(before), all.end());
    };

    // The list begins with its length: one id follows, 11. The answer 11 shows that the field of
    // column two was found.
    uint16_t list[2] = {1, 11};
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    ASSERT_EQ(SendMessage(engine_, VXM_LOCATEFIELD, 1, reinterpret_cast<LPARAM>(list)), 11);
    SendMessage(engine_, VXM_SELECTRANGE, 0, 0);
    size_t before = gfe::Events().size();
    Notify(VXN_LBUTTONUP);
    EXPECT_EQ(since(before), std::vector<uint16_t>{RTCE_ITEMFOCUSCHANGED}) << "the column's click flag is set";
    EXPECT_EQ(rec_->currentColumn, 2);

    SendMessage(engine_, VXM_CARETTOEND, 0, 0);
    // A kind below 10 is smaller than either field id, so the caret has left the fields. The cast
    // keeps the sign, so a negative answer passes too.
    ASSERT_LT(static_cast<int16_t>(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0)), 10);
    before = gfe::Events().size();
    Notify(VXN_LBUTTONUP);
    ASSERT_EQ(since(before), std::vector<uint16_t>{RTCE_CLICKED});
    EXPECT_EQ(gfe::Events().back().args[3], 0);
    // Tells an argument passed as 0 from one that was not passed, which would read as 0 as well.
    EXPECT_TRUE(gfe::Events().back().set[3]);
    EXPECT_EQ(rec_->currentColumn, 0);
}

// The steps build on each other: columns are bound, the caret is put into a field, rows are
// changed, and at last the data is taken away. {LOOSE} has no column and shows what happens to
// such a field.
TEST_F(Events, ReportMessagesOfTheTabularEngine) {
    Make(1, {{"one"}, {"two"}}, {{"a1", ""}, {"a2", "b2"}, {"a3", "b3"}});
    InsertField(10, "{ONE}");
    InsertField(11, "{TWO}");
    InsertField(12, "{LOOSE}");
    EXPECT_EQ(Send(1343, 5, 6), -1);
    EXPECT_GT(Send(1306), 0);
    EXPECT_EQ(rec_->columnsBound, 1);
    EXPECT_EQ(RtcInputFieldColumn(rec_, 11), 2);
    // The field's position is not known beforehand, so the caret tries the first twenty places
    // until the engine names field 11. The loop may also run out, which is why the assertion after
    // it asks again.
    for (WPARAM column = 0; column < 20; ++column) {
        SendMessage(engine_, VXM_SETCARETPOS, column, 0);
        if (SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0) == 11) break;
    }
    ASSERT_EQ(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0), 11) << TextOf(engine_);
    // wParam chooses the form of the answer for the field at the caret: 1 gives the column's name,
    // 0 its number.
    EXPECT_STREQ(reinterpret_cast<const char*>(Send(1314, 1)), "two");
    EXPECT_EQ(Send(1314, 0), 2);
    rec_->gridformWindow = control_;
    // The value asked for is not itself the row: 3 leads to row 2 and 1 to row 1.
    for (auto [asked, current] : {std::pair{3, 2}, std::pair{1, 1}}) {
        EXPECT_EQ(Send(1307, 0, asked), 1) << asked;
        EXPECT_EQ(rec_->currentRow, current) << asked;
    }
    EXPECT_EQ(Send(1312, 0, 1), 1);
    EXPECT_EQ(DataOf(10), "a1");
    EXPECT_EQ(DataOf(12), "??") << "a field without a column";
    size_t before = gfe::Events().size();
    Send(1329);
    EXPECT_EQ(DataOf(10), "??");
    ASSERT_GT(gfe::Events().size(), before);
    EXPECT_EQ(gfe::Events().back().id, RTCE_ROWFOCUSCHANGED);
    EXPECT_EQ(gfe::Events().back().args[0], 0);

    EXPECT_EQ(Send(1353), control_);
}

// When the report's pre-filter claims a message, the control answers -1, leaves its layout alone
// and does not call the post-filter either. Both the resize by SetWindowPos and the WM_SIZE sent
// by hand come under this.
TEST_F(Events, APreFilterThatClaimsAMessageEndsTheCall) {
    Make(1);
    const RECT engineBefore = PlaceOf(engine_);
    const size_t filtered = gfe::CallsOf("gfe_postfilter").size();
    gfe::AnswerPrefilter(1);
    EXPECT_EQ(SetWindowPos(control_, 0, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE), TRUE);
    EXPECT_EQ(Send(WM_SIZE, 0, MAKELONG(200, 100)), -1);
    EXPECT_EQ(PlaceOf(engine_).right, engineBefore.right) << "the layout stays";
    EXPECT_EQ(gfe::CallsOf("gfe_postfilter").size(), filtered);
    // Set back so that the messages of the control's destruction are handled again.
    gfe::AnswerPrefilter(0);
}

TEST_F(Events, StandaloneEventsCarryNoReportEvent) {
    Make(0);
    Send(WM_SIZE, 0, MAKELONG(50, 50));
    EXPECT_TRUE(ReportEvents().empty());
    EXPECT_TRUE(gfe::CallsOf("gfe_prefilter").empty());
}

// The parent destroys the control from inside an event: nothing is used after it went, and
// nothing is left.
TEST_F(Events, AParentMayDestroyTheControlInsideAnEvent) {
    // The first case goes through the engine, so the control goes while the engine is still
    // changing its text; the two Notify cases start at the frame, and the focus case starts from
    // the system.
    struct Case {
        uint16_t event;
        std::function<void()> raise;
    } const cases[] = {
        {RTCN_MODIFIED, [this] { SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("x")); }},
        {RTCN_ERROR, [this] { Notify(VXN_FILEINUSE); }},
        {RTCN_GETFOCUS, [this] { SetFocus(control_); }},
        {RTCN_DOUBLECLICKED, [this] { Notify(VXN_DOUBLECLICK); }},
    };
    for (const Case& c : cases) {
        Make(0);
        // Takes the focus away first, as a window that already has it would get no focus message
        // and raise no event.
        SetFocus(0);
        const HWND doomed = control_;
        int destroyed = 0;
        parent_->onNotify(c.event, [&](const kw::test::Recorded& r) -> LRESULT {
            // Destroying a window can raise further events, so the handler acts only while the
            // window still exists; the count must end at 1.
            if (r.control() == doomed && IsWindow(doomed)) {
                DestroyWindow(doomed);
                ++destroyed;
            }
            return 0;
        });
        c.raise();
        EXPECT_EQ(destroyed, 1) << "event " << c.event;
        EXPECT_FALSE(IsWindow(doomed)) << "event " << c.event;
        // The handler refers to variables of this turn, so a plain answer takes its place before
        // they go out of scope.
        parent_->answer(c.event, 0);
        EXPECT_TRUE(vm::TakePoolProblems().empty()) << "event " << c.event;
        // Records and blocks held so that the interrupted calls could finish must be let go once
        // those calls have returned.
        EXPECT_FALSE(RtcHasHeldRecords()) << "event " << c.event;
        EXPECT_FALSE(HasHeldBlocks()) << "event " << c.event;
    }
}

// The paste of the creation block's text is the first change: a parent may destroy the control
// in that event, before its creation is done.
TEST_F(Events, AParentMayDestroyTheControlWhileItIsMade) {
    // The creation answers 0 in this case, so the handler is the only place where the window's
    // handle can be seen. A value other than 0 afterwards also proves that the event came during
    // the creation.
    HWND made = 0;
    parent_->onNotify(RTCN_MODIFIED, [&](const kw::test::Recorded& r) -> LRESULT {
        made = r.control();
        DestroyWindow(r.control());
        return 0;
    });
    params_ = PlainParams();
    params_.bodyRtf = "{\\rtf1 Dear reader}";
    // The engine's paste goes on drawing into its window after the parent destroyed it; that is
    // the engine's to mend, and only the control's memory is checked here.
    ext::SetMisuseExpected(true);
    const HWND control = CreateControl(&params_);
    // Takes the expected reports away while they are still allowed, so that they do not count
    // against the test later.
    ext::TakeMisuseReports();
    ext::SetMisuseExpected(false);
    ASSERT_NE(made, 0);
    EXPECT_EQ(control, 0);
    EXPECT_FALSE(IsWindow(made));
    EXPECT_FALSE(RtcHasHeldRecords());
    EXPECT_FALSE(HasHeldBlocks());
    EXPECT_TRUE(vm::TakePoolProblems().empty());
}

} // namespace
} // namespace kw::rtc::test
