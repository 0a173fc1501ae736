/*
 * Checks how the rows and columns of a report become the text of a control's input fields. Most
 * tests make a control, insert fields into its engine window and have RtcResyncInputFields enter
 * them in the record's table before they bind, so that a column can meet an existing entry. The
 * shown text is then read back from the engine, not from the report, and the record's row and
 * count fields are checked beside it.
 */
#include <string>
#include <vector>

#include "richtext/control/binding.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/engine/field_messages.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Binding : public ControlDesk {
protected:
    // A fatal assertion in the base SetUp leaves only that function, so the failure is asked for
    // here before anything is built on the desk.
    void SetUp() override {
        ControlDesk::SetUp();
        if (HasFatalFailure()) return;
        report_ = MakeReportWindow();
        ASSERT_NE(report_, 0);
    }
    // Mode 0 makes a standalone control, mode 1 a report body; the binding treats columns without
    // a field differently in the two.
    void Make(int16_t reportMode) {
        params_ = PlainParams();
        params_.gridformMode = reportMode;
        control_ = CreateControl(&params_);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
    }
    // The blank written after the field keeps it apart from the next one inserted.
    void InsertField(uint16_t id, const char* name) {
        InsertFieldArgs args{id, 0x24, name};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1) << name;
        SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(" "));
    }
    // The name is copied because the lookup takes a writable buffer. With 0 as the last argument a
    // missing name is not added, so asking for it leaves the count alone. The text is copied
    // before the unlock, and "(none)" keeps a null answer apart from an empty text.
    std::string DataOf(const char* braced) {
        std::string name = braced;
        const int16_t id = RtcFindOrAddInputField(rec_, name.data(), 0);
        if (!id) return "(no entry)";
        const auto* text = reinterpret_cast<const char*>(SendMessage(engine_, VXM_LOCKFIELDTEXT, id, 0));
        std::string data = text ? text : "(none)";
        SendMessage(engine_, VXM_UNLOCKFIELDTEXT, id, 0);
        return data;
    }
    // Names three columns even when the rows hold fewer items, as the one-item rows of some tests
    // do.
    gfe::Report& Report(std::vector<std::vector<std::string>> rows) {
        return gfe::AddReport(report_, &object_, {{"one"}, {"two"}, {"three"}}, std::move(rows));
    }

    int object_ = 0;
    HWND report_ = 0;
    RtcCreateParams params_{};
    HWND control_ = 0, engine_ = 0;
    RtcControlRecord* rec_ = nullptr;
};

TEST_F(Binding, AStandaloneControlBindsEveryColumnAndShowsRowOne) {
    Make(0);
    InsertField(10, "{ONE}");
    InsertField(11, "{THREE}");
    ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
    Report({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}});
    EXPECT_EQ(RtcShareDataWorker(control_, report_), 1);
    EXPECT_EQ(rec_->inputFields->count, 3) << "{TWO} gets an entry of its own";
    // The new entry takes the id after the highest one in use: 10 and 11 are inserted, so {TWO}
    // becomes 12.
    EXPECT_NE(RtcInputFieldColumn(rec_, 12), -1);
    EXPECT_EQ(DataOf("{ONE}"), "a1");
    EXPECT_EQ(DataOf("{THREE}"), "c1");
    EXPECT_EQ(rec_->currentRow, 1);
    EXPECT_EQ(rec_->columnCount, 3);
    EXPECT_EQ(rec_->sharedData, 1);
}

TEST_F(Binding, AReportBindsOnlyTheColumnsItsDocumentHas) {
    Make(1);
    InsertField(10, "{ONE}");
    InsertField(11, "{THREE}");
    ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
    Report({{"a1", "b1", "c1"}});
    gfe::AddReport(control_, &object_); // the control is the report's own window: its events go there
    EXPECT_EQ(RtcBindGridformColumns(control_, report_, rec_, 0), 1);
    EXPECT_EQ(rec_->inputFields->count, 2);
    EXPECT_EQ(DataOf("{TWO}"), "(no entry)");
    // Column numbers count from 1 in the report's order, not the document's: the second field,
    // {THREE}, is column 3.
    EXPECT_EQ(RtcInputFieldColumn(rec_, 10), 1);
    EXPECT_EQ(RtcInputFieldColumn(rec_, 11), 3);
    EXPECT_EQ(DataOf("{ONE}"), "a1");
    ASSERT_FALSE(gfe::Events().empty());
    EXPECT_EQ(gfe::Events().back().id, RTCE_ROWFOCUSCHANGED);
    EXPECT_EQ(gfe::Events().back().args[0], 1);
}

TEST_F(Binding, NoReportWindowRefusesTheBinding) {
    Make(0);
    EXPECT_EQ(RtcBindGridformColumns(control_, 0, rec_, 0), -1);
    EXPECT_EQ(rec_->bindingActive, 0);
}

TEST_F(Binding, ARowOutsideTheDataIsBroughtIntoIt) {
    Make(0);
    InsertField(10, "{ONE}");
    ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
    Report({{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}});
    ASSERT_EQ(RtcShareDataWorker(control_, report_), 1);
    struct Case {
        int32_t current, shown;
    } const cases[] = {{0, 1}, {9, 5}, {3, 3}};
    for (const Case& c : cases) {
        // The row is written straight into the record, so RtcSyncRow itself has to bring it into 1
        // to 5: 0 becomes 1, 9 becomes 5, and 3 stays.
        rec_->currentRow = c.current;
        RtcSyncRow(control_, 1);
        EXPECT_EQ(rec_->currentRow, c.shown) << "from row " << c.current;
        EXPECT_EQ(DataOf("{ONE}"), "r" + std::to_string(c.shown)) << "from row " << c.current;
    }
}

TEST_F(Binding, WithoutRowsTheFieldsKeepTheirText) {
    Make(0);
    InsertField(10, "{ONE}");
    ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
    Report({{"kept"}});
    ASSERT_EQ(RtcShareDataWorker(control_, report_), 1);
    // The rows go after the binding has shown "kept"; the sync then fails and sets the row to 0
    // but must not touch the text.
    gfe::FindReport(report_)->rows.clear();
    EXPECT_EQ(RtcSyncRow(control_, 1), -1);
    EXPECT_EQ(rec_->currentRow, 0);
    EXPECT_EQ(DataOf("{ONE}"), "kept");
}

TEST_F(Binding, AnEmptyItemShowsEmpty) {
    Make(0);
    InsertField(10, "{ONE}");
    InsertField(11, "{TWO}");
    ASSERT_EQ(RtcResyncInputFields(control_, 1), 1);
    Report({{"", "b1", "c1"}});
    ASSERT_EQ(RtcShareDataWorker(control_, report_), 1);
    EXPECT_EQ(DataOf("{ONE}"), "");
    EXPECT_EQ(DataOf("{TWO}"), "b1");
}

TEST_F(Binding, AColumnNameTooLongForAFieldIsSkipped) {
    Make(0);
    gfe::AddReport(report_, &object_, {{std::string(300, 'x')}, {"two"}}, {{"long", "b1"}});
    EXPECT_EQ(RtcShareDataWorker(control_, report_), 1);
    EXPECT_EQ(rec_->inputFields->count, 1);
    // The skipped column uses up no field id but keeps its place in the count: "two" gets the
    // first id, 10, and is still column 2.
    EXPECT_EQ(RtcInputFieldColumn(rec_, 10), 2);
}

} // namespace
} // namespace kw::rtc::test
