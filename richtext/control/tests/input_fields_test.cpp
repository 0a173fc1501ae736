/*
 * Checks the table that ties input field names to ids in a control's record, and the resync that
 * fills it from the engine. Add and Find work on the table alone, while InsertField puts a field
 * into the engine alone, so a test can let the two disagree before it calls RtcResyncInputFields.
 * Ids only grow: the table remembers the last one, and this decides which entries it still
 * accepts.
 */
#include <string>
#include <vector>

#include "richtext/control/input_fields.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/engine/field_messages.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class InputFields : public ControlTest {
protected:
    // The id the table gives a new name, or 0.
    int16_t Add(std::string name) { return RtcFindOrAddInputField(rec_, name.data(), 1); }
    // With 0 as the last argument the name is only looked up. It is passed by value because the
    // call changes the text it is given.
    int16_t Find(std::string name) { return RtcFindOrAddInputField(rec_, name.data(), 0); }
    void InsertField(uint16_t id, const char* name) {
        InsertFieldArgs args{id, 0x24, name};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1) << name;
        // A space behind the field keeps it apart from the next one.
        SendMessage(engine_, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(" "));
    }
    // Writes the table as one line in its stored order, such as "10{ONE} 12{THREE} last 12", so
    // that one comparison covers ids, names and the last id.
    std::string Table() const {
        std::string out;
        const RtcInputFieldTable* t = rec_->inputFields;
        for (uint16_t i = 0; i < t->count; ++i)
            out += std::to_string(t->entries[i].id) + t->entries[i].name + " ";
        return out + "last " + std::to_string(t->lastId);
    }
};

TEST_F(InputFields, IdsStartAtTenAndTheTableGrowsByThirtyTwo) {
    EXPECT_EQ(rec_->inputFields->capacity, 32);
    EXPECT_EQ(Add("{FIRST}"), 10);
    // The i-th name gets id 9 + i, so the 32nd gets 41 and just fills the table. The 33rd gets 42
    // and makes it grow to 64.
    for (int i = 2; i <= 32; ++i) ASSERT_EQ(Add("{F" + std::to_string(i) + "}"), 9 + i);
    EXPECT_EQ(rec_->inputFields->capacity, 32);
    EXPECT_EQ(Add("{F33}"), 42);
    EXPECT_EQ(rec_->inputFields->capacity, 64);
    EXPECT_EQ(rec_->inputFields->count, 33);
    EXPECT_EQ(Find("{FIRST}"), 10) << "entries survive the move";
    EXPECT_EQ(Find("{F33}"), 42);
}

TEST_F(InputFields, NamesAreFoundWithoutRegardToCaseAndTheCallersTextIsUpperCased) {
    std::string added = "{Customer}";
    ASSERT_EQ(RtcFindOrAddInputField(rec_, added.data(), 1), 10);
    // The text is changed in place, so a caller must pass memory that can be written, even for a
    // mere lookup.
    std::string asked = "{customer}";
    EXPECT_EQ(RtcFindOrAddInputField(rec_, asked.data(), 0), 10);
    EXPECT_EQ(asked, "{CUSTOMER}");
    EXPECT_STREQ(RtcInputFieldName(rec_, 10), "{CUSTOMER}");
    EXPECT_EQ(Find(""), 0);
    // Null gives 0 even when adding is asked for; ids start at 10, so 0 cannot be mistaken for
    // one.
    EXPECT_EQ(RtcFindOrAddInputField(rec_, nullptr, 1), 0);
}

TEST_F(InputFields, AnIdAtOrBelowTheLastIsRefused) {
    std::string a = "{A}", b = "{B}", c = "{C}";
    // Here 0 means success and -1 refusal. Once 15 is in, both 12 and 15 are refused although
    // their names are new, and the next free id is 16.
    EXPECT_EQ(RtcAddInputFieldWithId(rec_, a.data(), 15), 0);
    EXPECT_EQ(RtcAddInputFieldWithId(rec_, b.data(), 12), -1);
    EXPECT_EQ(RtcAddInputFieldWithId(rec_, c.data(), 15), -1);
    EXPECT_EQ(Table(), "15{A} last 15");
    EXPECT_EQ(Add("{D}"), 16);
}

TEST_F(InputFields, LookupsOfUnknownIdsGiveTheirFailureValues) {
    ASSERT_EQ(Add("{A}"), 10);
    // A known field without a column gives 0, an unknown id gives -1.
    EXPECT_EQ(RtcInputFieldColumn(rec_, 10), 0);
    EXPECT_EQ(RtcInputFieldColumn(rec_, 11), -1);
    EXPECT_EQ(RtcInputFieldName(rec_, 11), nullptr);
    EXPECT_EQ(RtcInputFieldItem(rec_, 11), 0u);
    EXPECT_EQ(RtcInputFieldCompute(rec_, 11), nullptr);
    EXPECT_EQ(RtcSetFieldColumn(rec_, 11, 1, 1), -1);
    EXPECT_EQ(RtcSetFieldColumn(rec_, 10, 3, 2), 0);
    EXPECT_EQ(RtcInputFieldColumn(rec_, 10), 3);
    EXPECT_EQ(RtcSetFieldItem(rec_, 11, 5), -1);
}

TEST_F(InputFields, AResetResyncTakesTheEnginesFields) {
    InsertField(10, "{ONE}");
    InsertField(11, "{TWO}");
    InsertField(12, "{THREE}");
    // {OLD} holds the id that {ONE} has in the engine. The reset empties the table first, so {OLD}
    // disappears and {ONE} can take 10.
    ASSERT_EQ(Add("{OLD}"), 10);
    EXPECT_EQ(RtcResyncInputFields(control_, 1), 1);
    EXPECT_EQ(Table(), "10{ONE} 11{TWO} 12{THREE} last 12");
}

TEST_F(InputFields, AConflictingFieldIsSkippedAndTheNextStillFound) {
    InsertField(10, "{ONE}");
    // The same name under a second id. It is left out and turns the answer into -1, but id 12
    // behind it is still entered.
    InsertField(11, "{ONE}");
    InsertField(12, "{THREE}");
    EXPECT_EQ(RtcResyncInputFields(control_, 1), -1);
    EXPECT_EQ(Table(), "10{ONE} 12{THREE} last 12");
    EXPECT_EQ(Find("{THREE}"), 12);
}

TEST_F(InputFields, AFieldBelowTheLastIdIsSkippedWithoutAReset) {
    ASSERT_EQ(Add("{OLD}"), 10);
    std::string later = "{LATER}";
    ASSERT_EQ(RtcAddInputFieldWithId(rec_, later.data(), 11), 0);
    // The table already has {OLD} under 10, and its last id is 11, so {ONE} cannot enter. {LATER}
    // agrees with its entry, and {NEW} with 12 lies above the last id.
    InsertField(10, "{ONE}");
    InsertField(11, "{LATER}");
    InsertField(12, "{NEW}");
    EXPECT_EQ(RtcResyncInputFields(control_, 0), -1);
    EXPECT_EQ(Find("{NEW}"), 12);
    EXPECT_EQ(Find("{ONE}"), 0);
}

TEST_F(InputFields, ABracedNameIsBuiltOnlyWhenItFits) {
    // The two braces and the closing zero take three places, so kScratchSize - 3 characters fill
    // the space exactly and one more gives null.
    const std::string fits(kScratchSize - 3, 'a'), tooLong(kScratchSize - 2, 'a');
    const char* braced = RtcBracedName(rec_, fits.c_str());
    ASSERT_NE(braced, nullptr);
    EXPECT_EQ(std::string(braced), "{" + std::string(fits.size(), 'A') + "}");
    EXPECT_EQ(RtcBracedName(rec_, tooLong.c_str()), nullptr);
    EXPECT_EQ(RtcBracedName(rec_, nullptr), nullptr);
}

TEST_F(InputFields, ANameHandedOutLosesItsBracesAndIsLowerCase) {
    char* plain = RtcPlainFieldName(rec_, "{CUSTOMER}");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain, "customer");
    // The plain name is a block from the record's pool, and the caller has to give it back.
    RtcPoolFree(rec_, plain);
}

} // namespace
} // namespace kw::rtc::test
