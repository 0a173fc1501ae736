// Input fields: the table, inserting, values, options, widths, search and the field editor.
#include <vector>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_attributes.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "testkit/input.h"
#include "view_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The engine's messages carry pointers in LPARAM. Send returns only when the message has been
// handled, so a pointer into a temporary string is good for the whole call.
LPARAM Ptr(const void* p) {
    return reinterpret_cast<LPARAM>(p);
}

// Drives the engine through window messages and checks the result in the document, the edit state
// and the parent's recorded notifications. A test calls Build, places fields with Field, then
// reads them through Record, Value or Text. Record, PutRecord and Value work on the field at the
// caret, so the caret must be put on the right field first. Messages that name a field by id need
// no caret.
class FieldTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this check is
        // what stops the rest from running on a view that was not created.
        if (HasFatalFailure()) return;
        // Wrapping is off so that a line of text stays one record and line indexes in the tests
        // hold. A test that needs wrapping turns it on itself.
        es()->wViewFlags = static_cast<uint16_t>(es()->wViewFlags & ~VF_WRAP);
        es()->wStateFlags |= SF_READY;
    }
    // Lines of plain text in front of the document's last line; the caret on the first.
    void Build(std::initializer_list<std::string> texts) {
        // A line with text gets one run over its whole length; an empty line gets no run at all,
        // rather than one of length zero.
        for (const std::string& t : texts)
            lines_.push_back(t.empty() ? AppendLine(t, {})
                                       : AppendLine(t, {{RK_TEXT, static_cast<uint16_t>(t.size())}}));
        Measure();
    }
    // The index counts from the document's first line and is not checked, so the line must exist.
    // The document's own last line counts too: after building two lines its index is 2.
    void Caret(uint32_t line, uint16_t column) { PutCaret(Walk()[line], column, line); }
    // Copies UsedLen bytes instead of stopping at a NUL, and does so before the block is unlocked.
    // In the result a field is the single byte 0x01 at its column.
    std::string Text(uint32_t line) {
        const LineRecord l = Line(Walk()[line]);
        if (!l.mhText) return "";
        const auto* t = static_cast<const char*>(LockBlock(heap(), l.mhText));
        std::string out(t, l.UsedLen);
        UnlockBlock(heap(), l.mhText);
        return out;
    }
    // A field inserted at (line, column) with the options; the caret then stands on it.
    void Field(uint32_t line, uint16_t column, uint16_t id, uint16_t options = 0x24,
               const char* name = nullptr) {
        // InsertFieldArgs carries the name as a pointer; a null name inserts the field without
        // naming it. The ASSERT leaves this helper and not the calling test, so later checks still
        // run after a failed insertion.
        Caret(line, column);
        InsertFieldArgs args{id, options, name};
        ASSERT_EQ(Send(VXM_INSERTFIELD, 0, Ptr(&args)), 1);
        // Inserting moves the caret past the new field, and without this step Record and PutRecord
        // would look at whatever follows it.
        Caret(line, column);
    }
    // Returns a copy, so changing it has no effect on the document until PutRecord writes it back.
    // The checks are EXPECTs because ASSERT cannot be used in a function that returns a value; the
    // record starts zeroed for the case where they fail.
    FieldRecord Record() {
        FieldSpot at;
        FieldRecord fr{};
        EXPECT_TRUE(FindRunAtCaret(doc(), es(), heap(), &at));
        EXPECT_TRUE(CopyFieldRecord(heap(), at.object, &fr));
        return fr;
    }
    // Writes straight to the heap past the option messages and their rules, which lets a test set
    // up states such as an unlinked field. The helper measures and redraws nothing afterwards.
    void PutRecord(const FieldRecord& fr) {
        FieldSpot at;
        ASSERT_TRUE(FindRunAtCaret(doc(), es(), heap(), &at));
        ASSERT_TRUE(WriteFieldRecord(heap(), at.object, fr));
    }
    // The buffer is zeroed because an unlinked field's text arrives without a NUL. No limit is
    // passed, so a value read this way must fit in 63 characters. A negative result means the
    // caret is not on a field.
    std::string Value() {
        char buffer[64] = {};
        const LRESULT n = Send(VXM_GETFIELDTEXT, 0, Ptr(buffer));
        return n < 0 ? "<none>" : std::string(buffer);
    }
    LRESULT Count() { return Send(VXM_GETFIELDCOUNT); }

    // What AppendLine returned, in append order. The tests address lines by position through
    // Walk() instead, which also reflects wrapping.
    std::vector<uint32_t> lines_;
};

TEST_F(FieldTest, InsertingAFieldRefusesLowIdsAndGivesANewEntryItsPlaceholder) {
    Build({"ab"});
    Caret(0, 1);
    // Id 9 lies just below the first id a field may have. The refusal has to leave text, table and
    // caret untouched, which the next three checks cover.
    EXPECT_EQ(Send(VXM_INSERTFIELDPACKED, 9, 0), 0);
    EXPECT_EQ(Text(0), "ab");
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(es()->wCaretColumn, 1);

    // The packed form holds the id in the low byte and the options in the high byte: 0x240A is id
    // 10 with options 0x24.
    EXPECT_EQ(Send(VXM_INSERTFIELDPACKED, 0x240A, 0), 1);
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x01b"
    // would be the one character 0x1B.
    EXPECT_EQ(Text(0), std::string("a\x01") + "b");
    EXPECT_EQ(es()->wCaretColumn, 2) << "the caret steps past the new field";
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Send(VXM_GETFIELDID, 1), 10);
    EXPECT_EQ(Send(VXM_GETFIELDID, 2), 0) << "an index equal to the count names no entry";
    Caret(0, 1);
    const FieldRecord fr = Record();
    EXPECT_EQ(fr.fOptions, 0x24 | FO_LINKED);
    // A linked field keeps its value in the table entry, so its own record has no text although
    // Value gives the placeholder.
    EXPECT_EQ(fr.wTextLen, 0);
    EXPECT_EQ(fr.wFixedWidth, 1);
    EXPECT_EQ(fr.bFormat, 1);
    EXPECT_EQ(Value(), "??");
    // Runs prints kind:length for each run. The field's run has its id as kind and splits the text
    // run "ab" into two of length 1.
    EXPECT_EQ(Runs(Walk()[0]), "0:1 10:1 0:1");
}

TEST_F(FieldTest, AFieldTypedOverTheSelectionRemovesItFirst) {
    struct Case {
        const char* name;
        bool replaces, cuts;
        const char* text;
        const char* clipboard;
    };
    // The selection covers columns 1 to 3 of "abcd", which is "bc", with the caret at its end.
    // Kept, the field lands at column 3 behind "abc"; removed, it lands at column 1. The string
    // literals are split after \x01 because the d would otherwise be read as a hex digit.
    const Case cases[] = {
        {"kept text", false, false,
         "abc\x01"
         "d",
         ""},
        {"deleted", true, false,
         "a\x01"
         "d",
         ""},
        {"cut", true, true,
         "a\x01"
         "d",
         "bc"},
    };
    Build({"abcd", "abcd", "abcd"});
    uint32_t line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that text left by something earlier cannot be taken for a cut.
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        CloseClipboard();
        es()->wPaneFlags = static_cast<uint16_t>(c.replaces ? es()->wPaneFlags | PF_TYPEREPLACES
                                                            : es()->wPaneFlags & ~PF_TYPEREPLACES);
        es()->wOptionFlags = static_cast<uint16_t>(c.cuts ? es()->wOptionFlags | OF_SHIFTDELETECUTS
                                                          : es()->wOptionFlags & ~OF_SHIFTDELETECUTS);
        // The selection is written by hand: both ends first, then the flag that makes it count.
        sel()->dwLineA = line;
        sel()->wColumnA = 1;
        sel()->dwLineB = line;
        sel()->wColumnB = 3;
        es()->wStateFlags |= SF_SELECTION;
        Caret(line, 3);
        EXPECT_EQ(Send(VXM_INSERTFIELDPACKED, 0x240A, 0), 1);
        EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
        EXPECT_EQ(Text(line), c.text);
        // Each case changes its line, so the next one takes a fresh copy of "abcd".
        ++line;
        std::string clip;
        ASSERT_TRUE(OpenClipboard(0));
        // After a plain delete the clipboard has no text, the handle is null and clip stays empty,
        // which is what the first two cases expect.
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            clip = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        EXPECT_EQ(clip, c.clipboard);
    }
}

TEST_F(FieldTest, ACaretPastTheLineEndPadsWithBlanksFirst) {
    Build({"ab"});
    Field(0, 5, 10);
    // Columns 2 to 4 are filled with three blanks. They join the existing text run, 2 + 3 = 5, and
    // the field's run follows it.
    EXPECT_EQ(Text(0), std::string("ab   \x01"));
    EXPECT_EQ(Runs(Walk()[0]), "0:5 10:1");
}

TEST_F(FieldTest, ARecordThatCannotBeHadTakesTheFieldByteAndRunOutAgain) {
    Build({"ab"});
    Caret(0, 1);
    // A name nearly a segment long needs a segment of its own: the name's copy gets one, the
    // record none.
    const uint32_t segment = heap()->wSegSize;
    const std::string name(segment - 64, 'n');
    // The predicate counts allocations of at least a segment. The first of them succeeds and, with
    // andAfter, the second and all later ones fail.
    ext::FaultSpec spec;
    spec.nth = 2;
    spec.andAfter = true;
    spec.predicate = [segment](const ext::FaultContext& c) { return c.size >= segment; };
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    // File opens and writes fail as well, so the heap cannot get the space by swapping blocks to
    // disk.
    ext::FaultSpec noSwap;
    noSwap.andAfter = true;
    ext::ArmFault(ext::FaultPoint::FileOpen, noSwap);
    ext::ArmFault(ext::FaultPoint::FileWrite, noSwap);
    const LRESULT r = Send(VXM_INSERTFIELDPACKED, 10, Ptr(name.c_str()));
    // Read while the faults are still armed. A count above zero shows that the 0 came from the
    // failed allocation and not from an earlier refusal.
    const uint32_t fired = ext::FaultsFired(ext::FaultPoint::GlobalAlloc);
    // Disarmed ahead of the ASSERT, which may leave the test at once and would otherwise leave the
    // faults on for whatever runs next.
    ext::DisarmAllFaults();
    ASSERT_GT(fired, 0u);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Text(0), "ab");
    EXPECT_EQ(Runs(Walk()[0]), "0:2");
    EXPECT_EQ(es()->wCaretColumn, 1);
    EXPECT_EQ(Count(), 1) << "the new entry stays";
    EXPECT_NE(Send(VXM_LOCKFIELDTEXT, 10, 1), 0) << "its name was stored: the record was what failed";
    Send(VXM_UNLOCKFIELDTEXT);
}

TEST_F(FieldTest, ANameThatCannotBeStoredIsReportedAsAFailure) {
    Build({"ab"});
    const uint32_t segment = heap()->wSegSize;
    const std::string name(segment - 64, 'n');
    ext::FaultSpec spec;
    // Unlike the test above, nth is not set, so the name's own copy is already refused.
    spec.andAfter = true;
    spec.predicate = [segment](const ext::FaultContext& c) { return c.size >= segment; };
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    ext::FaultSpec noSwap;
    noSwap.andAfter = true;
    ext::ArmFault(ext::FaultPoint::FileOpen, noSwap);
    ext::ArmFault(ext::FaultPoint::FileWrite, noSwap);
    // The first call meets an id without an entry and the second finds the entry the first one
    // left. Both paths must report the failed name.
    const LRESULT fresh = Send(VXM_SETFIELDNAME, 10, Ptr(name.c_str()));
    const LRESULT again = Send(VXM_SETFIELDNAME, 10, Ptr(name.c_str()));
    ext::DisarmAllFaults();
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(Count(), 1) << "the entry stays, with its data";
    // The same entry takes a short name once memory is available, so the two failures did not
    // damage it.
    EXPECT_EQ(Send(VXM_SETFIELDNAME, 10, Ptr("short")), 1);
}

TEST_F(FieldTest, OccurrencesOfOneIdShareTheEntryAndItsValue) {
    Build({"ab", "cd"});
    Field(0, 1, 12, 0x24, "Name");
    // The second insertion brings no name and finds id 12 in the table already, so the count stays
    // at 1 with two fields in the text.
    Field(1, 0, 12);
    EXPECT_EQ(Count(), 1);
    const char value[] = "Smith";
    // The value is set by id and then read through each field in turn; the caret decides only
    // which occurrence is asked.
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 12, Ptr(value)), 1);
    Caret(0, 1);
    EXPECT_EQ(Value(), "Smith");
    Caret(1, 0);
    EXPECT_EQ(Value(), "Smith");
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 12, 0), 1) << "a null text stores an empty value";
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 99, Ptr(value)), 0) << "no such id";
}

TEST_F(FieldTest, ACaretInFrontOfAFieldGoesWithItWhenItWraps) {
    Build({"ab cd"});
    Field(0, 3, 12, 0x2C);
    // Set directly in the flags, which lays nothing out. The next VXM_SETFIELDDATA does that, as
    // its new value changes the line's width.
    es()->wViewFlags |= VF_WRAP;
    ASSERT_EQ(Send(VXM_SETFIELDDATA, 12, Ptr("x")), 1);
    // The two lines are the built one and the document's own last line.
    ASSERT_EQ(Walk().size(), 2u) << "the short value fits the line";
    Caret(0, 3);
    ASSERT_EQ(Send(VXM_SETFIELDDATA, 12, Ptr(std::string(90, 'W').c_str())), 1);
    ASSERT_GT(Walk().size(), 2u) << "the long value wraps";
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->wCaretColumn, 0) << "still in front of the field";
    const LineRecord line = Line(Walk()[1]);
    // The stored x must match a fresh measurement of column 0 on the new row; an x kept from the
    // old row would draw the caret in the wrong place.
    EXPECT_EQ(es()->dwCaretX,
              static_cast<uint32_t>(LineColumnToX(doc(), es(), heap(), nullptr, Walk()[1], &line, 0)));
    EXPECT_EQ(Text(1).substr(0, 1), "\x01");
}

TEST_F(FieldTest, NamesLookUpWithoutCaseAndNewIdsFollowTheLargest) {
    Build({"ab"});
    // The result is one above the largest id in the table, and the sentinel alone counts as 10.
    // With field 20 present, an unknown name gives 21.
    EXPECT_EQ(NextFieldId(doc(), es(), heap(), "Any"), 11) << "only the sentinel";
    const char name[] = "Customer";
    EXPECT_EQ(Send(VXM_SETFIELDNAME, 20, Ptr(name)), 1);
    EXPECT_EQ(Count(), 1);
    // A name that is already in the table gives back its own id, so no second id is made for it.
    EXPECT_EQ(NextFieldId(doc(), es(), heap(), "cUSTOMER"), 20);
    EXPECT_EQ(NextFieldId(doc(), es(), heap(), "Other"), 21);
    // The table is detached to reach the path without one, where numbering starts at 10, and is
    // put back because the document still owns it.
    const HGLOBAL table = doc()->hglbFieldTable;
    doc()->hglbFieldTable = 0;
    EXPECT_EQ(NextFieldId(doc(), es(), heap(), "Other"), 10);
    EXPECT_EQ(SetFieldName(doc(), es(), heap(), name, -1, 30), 0) << "no table";
    doc()->hglbFieldTable = table;
}

TEST_F(FieldTest, LockedFieldTextHoldsOffGuardedMessagesUntilUnlocked) {
    Build({"ab"});
    const char name[] = "City";
    Field(0, 0, 10, 0x24, name);
    // With lParam 0 the message locks the field's value and returns a pointer to it; with 1 it
    // does the same for the name.
    const auto* data = reinterpret_cast<const char*>(Send(VXM_LOCKFIELDTEXT, 10, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "??");
    EXPECT_EQ(Send(VXM_LOCKFIELDTEXT, 10, 1), 0) << "a second lock is refused";
    const char value[] = "x";
    // While the text is locked, messages that would change the document return 0. Changing or
    // moving the block would pull it from under the caller's pointer.
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr(value)), 0);
    EXPECT_EQ(Send(VXM_INSERTFIELDPACKED, 11, 0), 0);
    Send(VXM_UNLOCKFIELDTEXT);
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr(value)), 1);
    const auto* shown = reinterpret_cast<const char*>(Send(VXM_LOCKFIELDTEXT, 10, 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, "City");
    Send(VXM_UNLOCKFIELDTEXT);
    EXPECT_EQ(Send(VXM_LOCKFIELDTEXT, 77, 0), 0) << "no such id";
    es()->wStateFlags &= ~SF_READY; // as after a failed build or the end of the session
    Send(VXM_UNLOCKFIELDTEXT);
    EXPECT_FALSE(es()->wStateFlags & SF_READY) << "an unlock without its lock makes nothing ready";
}

TEST_F(FieldTest, FieldTextIsCopiedWithinTheCallersBuffer) {
    Build({"ab"});
    Field(0, 0, 10, 0x24);
    char buffer[8];
    // The Z filler shows which bytes the engine wrote and which it left alone.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(Send(VXM_GETFIELDTEXT, 0, Ptr(buffer)), 3);
    EXPECT_STREQ(buffer, "??");
    EXPECT_EQ(Send(VXM_GETFIELDTEXTLENGTH), 2);
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(Send(VXM_GETFIELDTEXT, 2, Ptr(buffer)), 3) << "the result stays the value's";
    // With room for 2, one character and the NUL are written and the third byte stays Z. A result
    // larger than the limit tells the caller that the text was cut. The strings get explicit
    // lengths because they contain a NUL.
    EXPECT_EQ(std::string(buffer, 3), std::string("?\0Z", 3));

    // An unlinked field: its own text, without a NUL.
    FieldRecord fr = Record();
    fr.fOptions &= ~FO_LINKED;
    PutRecord(fr);
    ASSERT_EQ(SetFieldValueText(engine_, doc(), es(), heap(), sel(), nullptr, -1, "abc", 0), 1);
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(Send(VXM_GETFIELDTEXT, 0, Ptr(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 4), "abcZ");
    std::memset(buffer, 'Z', sizeof buffer);
    // Without a NUL to fit in, a limit of 2 holds two characters, "ab", where the linked field got
    // one.
    EXPECT_EQ(Send(VXM_GETFIELDTEXT, 2, Ptr(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "abZ");
    Caret(0, 1);
    EXPECT_EQ(Send(VXM_GETFIELDTEXT, 0, Ptr(buffer)), -1) << "off a field";
}

TEST_F(FieldTest, LeftAndPageUpKeepTheCaretAfterALineOfOnlyAnEmptyField) {
    struct Case {
        const char* name;
        bool empty; // unlinked and without a fixed width
        const char* left;
    } cases[] = {{"an empty field", true, "0:1"}, {"a linked field", false, "0:0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({"", "ab"});
        // The line had no text, so the field is all there is on it.
        Field(0, 0, 10, 0x24);
        if (c.empty) {
            // Unlinked, without text and with no fixed width, the field takes up no width, so
            // columns 0 and 1 lie at the same x.
            FieldRecord fr = Record();
            fr.fOptions &= ~FO_LINKED;
            fr.wFixedWidth = 0;
            PutRecord(fr);
        }
        Caret(0, 1);
        Send(WM_KEYDOWN, VK_LEFT);
        Send(WM_KEYUP, VK_LEFT);
        EXPECT_EQ(std::to_string(es()->dwCaretLine) + ":" + std::to_string(es()->wCaretColumn), c.left);
        EXPECT_EQ(es()->wStateFlags & SF_SELECTION, 0);
        Caret(1, 0);
        // PgUp looks for the column from this x on the line above. At x 0 the empty field offers
        // both columns and the caret goes behind it; a field with a width gives column 0.
        es()->dwCaretX = 0;
        Send(WM_KEYDOWN, VK_PRIOR);
        Send(WM_KEYUP, VK_PRIOR);
        EXPECT_EQ(es()->dwCaretLine, 0u);
        EXPECT_EQ(es()->wCaretColumn, c.empty ? 1 : 0) << "PgUp";
        // The next case needs a new document. SetUp follows in the last round too, because the
        // framework runs TearDown once more after the test.
        TearDown();
        SetUp();
        lines_.clear();
    }
}

TEST_F(FieldTest, OptionMessagesAddReplaceAndClearWithTheFixedWidthRule) {
    Build({"ab"});
    Field(0, 0, 10, 0x24);
    // FO_LINKED is kept out of the numbers and added to both sides. Replacing does not overwrite
    // the whole word: in the third case 0x2C loses 0x20 and 0x04, keeps 0x08 and gains 0x80, which
    // gives 0x88. The fixed-width bit can be set only on a linked field; on an unlinked one,
    // replacing leaves it as it was.
    struct Case {
        const char* name;
        bool linked;
        UINT msg;
        WPARAM mask;
        uint16_t before;
        uint16_t after;
    } cases[] = {
        {"replace keeps unlinked fixed width", false, VXM_SETFIELDOPTIONS, 0x0001, 0x00A4, 0x0081},
        {"replace on unlinked does not set fixed width", false, VXM_SETFIELDOPTIONS, 0x0080, 0x0024, 0x0000},
        {"replace sets fixed width when linked", true, VXM_SETFIELDOPTIONS, 0x0080, 0x002C, 0x0088},
        {"replace keeps bits 0x10 and above 0x100", true, VXM_SETFIELDOPTIONS, 0x0004, 0x041C, 0x041C},
        {"add on unlinked leaves fixed width out", false, VXM_ADDFIELDOPTIONS, 0x0081, 0x0020, 0x0021},
        {"add on linked", true, VXM_ADDFIELDOPTIONS, 0x0180, 0x0028, 0x01A8},
        {"clear", true, VXM_REMOVEFIELDOPTIONS, 0x0024, 0x00AC, 0x0088},
    };
    for (const Case& c : cases) {
        FieldRecord fr = Record();
        fr.fOptions = static_cast<uint16_t>(c.before | (c.linked ? FO_LINKED : 0));
        PutRecord(fr);
        EXPECT_EQ(Send(c.msg, c.mask), 1) << c.name;
        EXPECT_EQ(Record().fOptions, c.after | (c.linked ? FO_LINKED : 0)) << c.name;
        EXPECT_EQ(Send(VXM_GETFIELDOPTIONS), Record().fOptions) << c.name;
    }
    // The list messages take their add mask from the high byte.
    FieldRecord fr = Record();
    fr.fOptions = FO_LINKED;
    PutRecord(fr);
    // The first element is the number of ids that follow, here one.
    const uint16_t list[] = {1, 10};
    // A mask in the low byte adds nothing, yet the message still reports success.
    EXPECT_EQ(Send(VXM_ADDFIELDSOPTIONS, 0x0024, Ptr(list)), 1);
    EXPECT_EQ(Record().fOptions, FO_LINKED);
    EXPECT_EQ(Send(VXM_ADDFIELDSOPTIONS, 0x2400, Ptr(list)), 1);
    EXPECT_EQ(Record().fOptions, FO_LINKED | 0x24);
    const uint8_t bytes[] = {1, 10};
    // This list has byte-sized elements, and the mask to remove is in the low byte: 0x24 without
    // 0x04 leaves 0x20.
    EXPECT_EQ(Send(VXM_REMOVEFIELDLISTOPTIONS, 0x0004, Ptr(bytes)), 1);
    EXPECT_EQ(Record().fOptions, FO_LINKED | 0x20);
    EXPECT_EQ(Send(VXM_SETFIELDSOPTIONS, 0x0024, 0), 0) << "no list";
}

TEST_F(FieldTest, OnlyUnlinkedFieldsTakeANumber) {
    Build({"ab"});
    Field(0, 0, 10, 0x24);
    EXPECT_EQ(Send(VXM_SETFIELDNUMBER, 7), 0);
    EXPECT_EQ(Send(VXM_GETFIELDNUMBER), 0);
    FieldRecord fr = Record();
    fr.fOptions &= ~FO_LINKED;
    PutRecord(fr);
    // The number is one byte wide, so 0x1207 is stored as 7. Off a field the getter answers 255.
    EXPECT_EQ(Send(VXM_SETFIELDNUMBER, 0x1207), 1);
    EXPECT_EQ(Send(VXM_GETFIELDNUMBER), 7);
    Caret(0, 1);
    EXPECT_EQ(Send(VXM_GETFIELDNUMBER), 255) << "on text";
    // LOWORD keeps the comparison to the option word, whatever the upper half of the result holds.
    EXPECT_EQ(LOWORD(Send(VXM_GETFIELDOPTIONS)), 0xFFFF);
}

TEST_F(FieldTest, OptionAndNumberSettersLeavePicturesAlone) {
    // Appended by hand because Build makes text runs only. The picture is one byte in the text
    // with a run of its own kind.
    lines_.push_back(AppendLine(std::string(1, '\x04'), {{RK_PICTURE, 1}}));
    Measure();
    Caret(0, 0);
    // The caret's object is set directly here, where other tests go through UpdateCaretContext.
    es()->wCaretObject = RK_PICTURE;
    EXPECT_EQ(Send(VXM_SETFIELDOPTIONS, 0x24), 0);
    EXPECT_EQ(Send(VXM_SETFIELDNUMBER, 5), 0);
    EXPECT_EQ(Send(VXM_DELETEFIELD), 0);
    EXPECT_EQ(Send(VXM_GETFIELDOPTIONS), 0) << "the getter still reads the object's word";
    EXPECT_EQ(Send(VXM_GETFIELDNUMBER), 0);
    EXPECT_EQ(Text(0), std::string(1, '\x04'));
}

TEST_F(FieldTest, TheHidesLineOptionHidesAndShowsTheLineButNeverTheLast) {
    Build({"ab", "cd"});
    // Inserted without FO_VISIBLE, since a field that is visible does not hide its line even with
    // FO_HIDESLINE set.
    Field(0, 0, 10, 0x04);
    EXPECT_EQ(Send(VXM_ADDFIELDOPTIONS, FO_HIDESLINE), 1);
    EXPECT_TRUE(Line(Walk()[0]).fLineFlags & LF_HIDDEN);
    EXPECT_NE(es()->wCaretLineOffset, PosOffset(Walk()[0])) << "the caret leaves the hidden line";
    // The option messages act on the field at the caret, so it has to go back onto the line it was
    // just moved away from.
    Caret(0, 0);
    EXPECT_EQ(Send(VXM_ADDFIELDOPTIONS, FO_VISIBLE), 1);
    EXPECT_FALSE(Line(Walk()[0]).fLineFlags & LF_HIDDEN);

    const uint32_t last = Walk().back();
    PutCaret(last, 0, 2);
    InsertFieldArgs args{11, 0x04, nullptr};
    ASSERT_EQ(Send(VXM_INSERTFIELD, 0, Ptr(&args)), 1);
    PutCaret(last, 0, 2);
    // The option is accepted and stored on the last line as well; just the hiding is left out.
    EXPECT_EQ(Send(VXM_ADDFIELDOPTIONS, FO_HIDESLINE), 1);
    EXPECT_FALSE(Line(last).fLineFlags & LF_HIDDEN);
}

TEST_F(FieldTest, WidthsAreGivenInDocumentUnits) {
    Build({"ab"});
    Field(0, 0, 10, 0x24);
    EXPECT_EQ(Send(VXM_GETFIELDWIDTH), -1) << "a linked field without a fixed width";
    // The width can be set only on a field with FO_FIXEDWIDTH, so this is refused and the same
    // call succeeds after the option is added.
    EXPECT_EQ(Send(VXM_SETFIELDWIDTH, 720), 0);
    Send(VXM_ADDFIELDOPTIONS, FO_FIXEDWIDTH);
    ASSERT_TRUE(Record().fOptions & FO_FIXEDWIDTH);
    EXPECT_EQ(Send(VXM_SETFIELDWIDTH, 720), 1);
    PageSetup copy;
    const PageSetup* setup = LayoutPageSetup(es(), nullptr, &copy);
    ASSERT_NE(setup->wLayoutDpiX, 0);
    // The record holds the width in layout units, converted with the layout resolution and the
    // document's unit. Both conversions round, so 720 may come back off by a little, hence the
    // tolerance of 2.
    EXPECT_EQ(Record().wFixedWidth, DocToLayout(720, setup->wLayoutDpiX, es()->wUnit));
    EXPECT_EQ(Send(VXM_GETFIELDWIDTH), LayoutToDoc(Record().wFixedWidth, setup->wLayoutDpiX, es()->wUnit));
    EXPECT_NEAR(Send(VXM_GETFIELDWIDTH), 720, 2);

    const uint16_t list[] = {1, 10};
    // Earlier notifications are dropped so that exactly one can be expected. The list message
    // returns 0 even when it has set widths, so the record and the notification are the evidence.
    parent().clear();
    EXPECT_EQ(Send(VXM_SETFIELDSWIDTH, 360, Ptr(list)), 0);
    EXPECT_EQ(Record().wFixedWidth, DocToLayout(360, setup->wLayoutDpiX, es()->wUnit));
    EXPECT_EQ(parent().notifications(VXN_FIELDWIDTHSSET).size(), 1u);
}

TEST_F(FieldTest, NewWidthsRedrawTheObjectFrameOnlyWhileItIsShown) {
    Build({"ab"});
    Field(0, 0, 11, 0x24);
    Send(VXM_ADDFIELDOPTIONS, FO_FIXEDWIDTH);
    ASSERT_EQ(Send(VXM_SETFIELDWIDTH, 1440), 1);
    const uint16_t list[] = {1, 11};
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "frame shown" : "no frame");
        Caret(0, 0);
        // A rectangle no real frame would have, so it is plain afterwards whether the engine
        // computed a new one.
        es()->rcObjectFrame = RECT{1, 2, 3, 4};
        if (shown) {
            es()->wMiscFlags |= MF_OBJECTFRAME;
        } else {
            es()->wMiscFlags &= ~MF_OBJECTFRAME;
            es()->wStateFlags &= ~SF_DRAWING; // placing the caret on the field would frame it
        }
        // The two rounds use different widths, so each one really changes the field.
        EXPECT_EQ(Send(VXM_SETFIELDSWIDTH, shown ? 720 : 360, Ptr(list)), 0);
        es()->wStateFlags |= SF_DRAWING;
        // Copied at once, because placing the caret and GetCaretObjectRect below overwrite the
        // frame in the edit state.
        const RECT r = es()->rcObjectFrame;
        if (!shown) {
            EXPECT_EQ(r.right, 3) << "a hidden frame is left as it was";
            continue;
        }
        Caret(0, 0);
        ASSERT_EQ(GetCaretObjectRect(doc(), es(), heap(), nullptr), 1);
        const RECT expected = es()->rcObjectFrame;
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.right, expected.right);
        EXPECT_EQ(r.bottom, expected.bottom);
        EXPECT_GT(r.right - r.left, 0);
    }
}

TEST_F(FieldTest, DraggingAFieldFramesWidthHandleSetsTheWidthItShows) {
    Build({"ab"});
    Field(0, 0, 11, 0x24);
    Send(VXM_ADDFIELDOPTIONS, FO_FIXEDWIDTH);
    ASSERT_EQ(Send(VXM_SETFIELDWIDTH, 2880), 1);
    const LRESULT before = Send(VXM_GETFIELDWIDTH);
    Caret(0, 0);
    ASSERT_EQ(GetCaretObjectRect(doc(), es(), heap(), nullptr), 1);
    const int width = es()->rcObjectFrame.right - es()->rcObjectFrame.left;
    ASSERT_GT(width, 20);
    // Stands in for the drag: moving the right edge out by one frame width doubles the frame.
    es()->rcObjectFrame.right = static_cast<int16_t>(es()->rcObjectFrame.right + width);
    ASSERT_EQ(ResizePictureByDrag(engine_, doc(), es(), heap(), sel(), nullptr), 1);
    EXPECT_NEAR(es()->rcObjectFrame.right - es()->rcObjectFrame.left, 2 * width, 1);
    // The tolerance is what two pixels are worth in document units. If 2880 units covered 192
    // pixels, that would be 2 * 2880 / 192 = 30.
    const LRESULT perTwoPixels = 2 * before / width;
    EXPECT_NEAR(Send(VXM_GETFIELDWIDTH), 2 * before, perTwoPixels) << "twice the pixels, twice the width";
}

TEST_F(FieldTest, FillingUsesTheFixedWidthAndRefusesCharactersWithoutWidth) {
    Build({"ab"});
    Field(0, 0, 10, 0x24);
    FieldRecord fr = Record();
    uint16_t width = 0;
    {
        // The inner block releases the font entry before any message is sent.
        LockedFontEntry entry(FontTableOf(doc()), CheckedFontIndex(FontTableOf(doc()), fr.wFont));
        ASSERT_TRUE(entry);
        width = entry->PrinterHalf.awWidths['x'];
        entry.ToWrite()->PrinterHalf.awWidths[0x7F] = 0;
    }
    ASSERT_GT(width, 0);
    // One unit short of 13 characters: with a width of 10 this is 129, and 129 / 10 gives 12.
    fr.wFixedWidth = static_cast<uint16_t>(12 * width + width - 1);
    PutRecord(fr);
    EXPECT_EQ(Send(VXM_FILLFIELD, 'x'), 1);
    EXPECT_EQ(Value(), std::string(12, 'x'));
    // Character 0x7F was given a width of 0 above. The number of characters comes from dividing by
    // the width, so such a character is refused and the old value stays.
    EXPECT_EQ(Send(VXM_FILLFIELD, 0x7F), 0);
    EXPECT_EQ(Value(), std::string(12, 'x'));

    // Read again after the fill, so that writing it back does not restore older contents. On the
    // unlinked field the text goes into the record itself, and its length shows the 12 characters.
    fr = Record();
    fr.fOptions &= ~FO_LINKED;
    PutRecord(fr);
    EXPECT_EQ(Send(VXM_FILLFIELD, 'x'), 1);
    EXPECT_EQ(Record().wTextLen, 12);
}

TEST_F(FieldTest, DeletingTheFieldAtTheCaretKeepsItsEntry) {
    Build({"ab"});
    Field(0, 1, 10, 0x24);
    // The delete message needs the caret's object as well as its position, so the field's id is
    // set here.
    es()->wCaretObject = 10;
    EXPECT_EQ(Send(VXM_DELETEFIELD), 1);
    EXPECT_EQ(Text(0), "ab");
    // The two text runs that the field had separated are joined again.
    EXPECT_EQ(Runs(Walk()[0]), "0:2");
    EXPECT_EQ(Count(), 1);

    Field(0, 2, 10, 0x24); // the line's last run
    es()->wCaretObject = 10;
    EXPECT_EQ(Send(VXM_DELETEFIELD), 1);
    EXPECT_EQ(Text(0), "ab");
}

TEST_F(FieldTest, LocatingFindsTheNextFieldEitherWayWithAndWithoutWrap) {
    Build({"ab", "cd", "ef"});
    Field(0, 1, 10, 0x24);
    Field(1, 1, 11, 0x20); // not editable
    Field(2, 1, 12, 0x24);
    // The fields stand at column 1 of three lines, and column 3 is a line's end. The case that
    // asks for editable fields passes 11 and finds 12; where nothing is found the result is 0 and
    // the caret is not checked.
    struct Case {
        const char* name;
        uint32_t line;
        uint16_t column;
        uint8_t flags;
        uint16_t found;
        uint32_t foundLine;
    } cases[] = {
        {"forwards from the start", 0, 0, LFS_FORWARD, 10, 0},
        {"forwards skips the field it stands on", 0, 1, LFS_FORWARD, 11, 1},
        {"forwards editable only", 0, 1, LFS_FORWARD | LFS_EDITABLE, 12, 2},
        {"no wrap past the end", 2, 3, LFS_FORWARD | LFS_NOWRAP, 0, 0},
        {"wrap to the first", 2, 3, LFS_FORWARD, 10, 0},
        {"backwards", 2, 1, 0, 11, 1},
        {"backwards no wrap past the start", 0, 0, LFS_NOWRAP, 0, 0},
        {"backwards wraps to the last", 0, 0, 0, 12, 2},
    };
    for (const Case& c : cases) {
        Caret(c.line, c.column);
        UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
        // The search flags go into the high byte of wParam; a null list admits fields of any id.
        const LRESULT id = Send(VXM_LOCATEFIELD, static_cast<WPARAM>(c.flags) << 8, 0);
        EXPECT_EQ(id, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(es()->dwCaretLine, c.foundLine) << c.name;
            EXPECT_EQ(es()->wCaretColumn, 1) << c.name;
        }
    }
    const uint8_t only[] = {1, 12};
    Caret(0, 0);
    // The list limits the search to id 12, so fields 10 and 11 on the way are passed over.
    EXPECT_EQ(Send(VXM_SELECTFIELDLIST, 0x0100, Ptr(only)), 12);
    // The longest list a count word can give: 65 535 kinds, all of them 12.
    std::vector<uint16_t> longest(0x10000, 12);
    // The count takes the first element and leaves 65 535 ids. The whole list is 0x10000 * 2 = 131
    // 072 bytes, more than one 64 KB segment can address.
    longest[0] = 0xFFFF;
    Caret(0, 0);
    UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
    EXPECT_EQ(Send(VXM_LOCATEFIELD, static_cast<WPARAM>(LFS_FORWARD) << 8, Ptr(longest.data())), 12);
}

TEST_F(FieldTest, SetFieldNameGrowsTheCountInTheBodyAndBothPanes) {
    const HWND body = Create(VXS_HEADERFOOTER | VXS_NOTIFY, kEngineId + 5);
    ASSERT_NE(body, 0);
    BlockView b(body);
    const HWND header = b.es().hwndHeader, footer = b.es().hwndFooter;
    ASSERT_NE(header, 0);
    ASSERT_NE(footer, 0);
    // The fixture's SetUp made its own view ready; this second one needs the flag too.
    b->edit.wStateFlags |= SF_READY;
    const char name[] = "Town";
    EXPECT_EQ(SendMessage(body, VXM_SETFIELDNAME, 15, Ptr(name)), 1);
    for (HWND w : {body, header, footer}) EXPECT_EQ(SendMessage(w, VXM_GETFIELDCOUNT, 0, 0), 1);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// Starts with fields already placed and adds what the in-place editor needs. A character sent to
// the engine opens the editor on the field at the caret; Enter or a commit message stores its
// text, and Esc drops it. The tests then look at the open state and the stored value.
class FieldEditorTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        if (HasFatalFailure()) return;
        Build({"ab", "cd"});
        Field(0, 1, 10, 0x24);
        Field(1, 1, 11, 0x24);
        // Going in at column 0 pushes field 11 from column 1 to column 2, so the line reads field
        // 12, c, field 11, d.
        Field(1, 0, 12, 0x20); // not editable
        OnField(0, 1);
    }
    // Caret sets the position; UpdateCaretContext then works out which object is there. Without it
    // wCaretObject would not name the field, and typing would not open the editor.
    void OnField(uint32_t line, uint16_t column) {
        Caret(line, column);
        UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
    }
    bool Open() const { return es_()->wStateFlags & SF_FIELDEDITOR; }
    // A const way to the edit state, which lets Open be const.
    const EditState* es_() const { return &view_->get()->edit; }
    // Looks the value up in the table by id, not through a message or the caret, so it also works
    // while an open editor holds the document.
    std::string Data(uint16_t id) {
        const MemHandle h = FindFieldValue(doc(), es(), id);
        if (!h) return "<none>";
        const std::string out = static_cast<const char*>(LockBlock(heap(), h));
        UnlockBlock(heap(), h);
        return out;
    }
};

TEST_F(FieldEditorTest, TypingOnAFieldOpensTheEditorOverIt) {
    ASSERT_EQ(es()->wCaretObject, 10);
    Send(WM_CHAR, 'A');
    ASSERT_TRUE(Open());
    // The handle is kept because the test still asks about this window after the editor has
    // closed.
    const HWND editor = es()->hwndFieldEditor;
    ASSERT_NE(editor, 0);
    EXPECT_EQ(GetParent(editor), engine_);
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_NE(es()->hbmFieldBackground, 0);
    EXPECT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr("x")), 0) << "the document is held while the editor is open";
    EXPECT_NE(Send(VXM_ISFIELDEDITING), 0);

    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(IsWindowVisible(editor));
    EXPECT_EQ(es()->hbmFieldBackground, 0);
    EXPECT_EQ(Data(10), "??") << "Esc keeps the old value";
    EXPECT_EQ(parent().notifications(VXN_FIELDEDITDONE).size(), 1u);
}

TEST_F(FieldEditorTest, AFieldThatIsNotEditableOrNotShownOpensNothing) {
    OnField(1, 0);
    // The field itself is editable, but while names are shown its place shows the name and not the
    // value, so there is nothing to edit. FieldEditBegin is called directly to see its result.
    Send(WM_CHAR, 'A');
    EXPECT_FALSE(Open());
    es()->wViewFlags |= VF_FIELDNAMES;
    OnField(0, 1);
    EXPECT_EQ(FieldEditBegin(engine_, doc(), es(), heap(), 'A'), 0) << "a linked field while names are shown";
    EXPECT_FALSE(Open());
}

TEST_F(FieldEditorTest, EnterStoresAndAParentThatRefusesKeepsTheEditorOpen) {
    // The parent answers VXN_FIELDCHANGING with a pointer to two words: a global handle with
    // replacement text, or 0, and then whether the change is accepted. The array must live as long
    // as the answer is in use.
    const uint16_t refusal[2] = {0, 0};
    // With 1 as answer here the parent asks to be consulted; VXN_FIELDCHANGING then carries its
    // decision.
    parent().answer(VXN_QUERYFIELDCHANGE, 1);
    parent().answer(VXN_FIELDCHANGING, reinterpret_cast<LRESULT>(refusal));
    // The value is emptied before the editor opens, as it could not be set afterwards. If the
    // refused blank were stored, it would show.
    ASSERT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr("")), 1);
    Send(WM_CHAR, ' ');
    ASSERT_TRUE(Open());
    EXPECT_EQ(Send(VXM_COMMITFIELDEDIT), 0);
    EXPECT_TRUE(Open());
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(Open()) << "Enter is refused the same way";
    EXPECT_EQ(Data(10), "");

    // The parent hands back a text of its own to store.
    const HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(own), "Own", 4);
    GlobalUnlock(own);
    // A global handle fits in 16 bits here, so it can travel in the first word. The second word
    // accepts, and "Own" is stored in place of what was typed.
    const uint16_t replace[2] = {static_cast<uint16_t>(own), 1};
    parent().answer(VXN_FIELDCHANGING, reinterpret_cast<LRESULT>(replace));
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Data(10), "Own");
    EXPECT_EQ(Send(VXM_COMMITFIELDEDIT), 1) << "nothing open";
}

TEST_F(FieldEditorTest, TextThatCannotBeTakenFromTheEditorKeepsItOpen) {
    Send(WM_CHAR, ' ');
    ASSERT_TRUE(Open());
    parent().clear();
    ext::FaultSpec spec;
    // Armed after the editor is open, so that it is the commit's copy of the text that fails. The
    // editor stays open and what was typed is not lost.
    spec.andAfter = true;
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    const LRESULT r = Send(VXM_COMMITFIELDEDIT);
    ext::DisarmAllFaults();
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Open());
    EXPECT_FALSE(parent().notifications(VXN_OUTOFMEMORY).empty());
    EXPECT_EQ(Data(10), "??");
}

TEST_F(FieldEditorTest, TheTypedTextIsWhatACommitStores) {
    Send(WM_CHAR, 'A');
    ASSERT_TRUE(Open());
    EXPECT_EQ(Send(VXM_COMMITFIELDEDIT), 1);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Data(10), "A");

    OnField(0, 1);
    Send(WM_CHAR, 'B');
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(Open());
    // The first character replaces the whole old value, so this gives "B" and not "AB".
    EXPECT_EQ(Data(10), "B");

    // The parent is shown the typed text before it answers.
    std::string offered;
    const uint16_t keep[2] = {0, 0};
    parent().answer(VXN_QUERYFIELDCHANGE, 1);
    parent().onNotify(VXN_FIELDCHANGING, [&](const kw::test::Recorded&) {
        // During the notification wEventArg holds a global handle to the typed text. It is copied
        // here, while the engine is still waiting for the answer.
        const auto text = static_cast<HGLOBAL>(es()->wEventArg);
        offered = static_cast<const char*>(GlobalLock(text));
        GlobalUnlock(text);
        return reinterpret_cast<LRESULT>(keep);
    });
    OnField(0, 1);
    Send(WM_CHAR, 'C');
    EXPECT_EQ(Send(VXM_COMMITFIELDEDIT), 0);
    EXPECT_TRUE(Open());
    EXPECT_EQ(offered, "C");
    EXPECT_EQ(Data(10), "B");
}

TEST_F(FieldEditorTest, ASingleLineFieldKeepsTheLinesItsEditorDidNotShow) {
    ASSERT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr("x\r\ny")), 1);
    OnField(0, 1);
    Send(WM_CHAR, 'A');
    ASSERT_TRUE(Open());
    EXPECT_EQ(Send(VXM_COMMITFIELDEDIT), 1);
    // The editor showed just the first line, "x". The commit replaces that line and joins the
    // rest, "\r\ny", back on.
    EXPECT_EQ(Data(10), "A\r\ny");
}

TEST_F(FieldEditorTest, TheEditorOfALinkedFieldGrowsWithItsText) {
    FieldRecord fr = Record();
    fr.fOptions |= FO_LINKED;
    PutRecord(fr);
    Send(WM_CHAR, 'A');
    ASSERT_TRUE(Open());
    const HWND editor = es()->hwndFieldEditor;
    auto width = [&] {
        RECT r{};
        GetWindowRect(editor, &r);
        return r.right - r.left;
    };
    const int opened = width();
    // Sent to the editor window itself, since the document view is not what receives text while
    // the editor is open.
    for (int i = 0; i < 6; ++i) SendMessage(editor, WM_CHAR, 'W', 0);
    const int typed = width();
    EXPECT_EQ(BlockView(editor).es().dwScrollX, 0u) << "the editor grows before its text would scroll";
    EXPECT_GT(typed, opened);
    SendMessage(editor, WM_KEYDOWN, VK_BACK, 0);
    SendMessage(editor, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_LT(width(), typed) << "deleting shrinks it again";

    // The editor is closed without storing before the record is changed and the field opened
    // again.
    Send(WM_KEYDOWN, VK_ESCAPE);
    fr.fOptions |= FO_FIXEDWIDTH;
    PutRecord(fr);
    OnField(0, 1);
    Send(WM_CHAR, 'A');
    ASSERT_TRUE(Open());
    // width still measures the window from the first opening, so this part relies on the second
    // opening showing the same window.
    const int fixed = width();
    for (int i = 0; i < 6; ++i) SendMessage(editor, WM_CHAR, 'W', 0);
    EXPECT_EQ(width(), fixed) << "a fixed-width field keeps its editor's width";
}

TEST_F(FieldEditorTest, DeletingInAMultiLineEditorFitsItsHeight) {
    for (const bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "single line");
        OnField(0, 1);
        FieldRecord fr = Record();
        fr.fOptions =
            static_cast<uint16_t>(multiLine ? fr.fOptions | FO_MULTILINE : fr.fOptions & ~FO_MULTILINE);
        PutRecord(fr);
        Send(WM_CHAR, 'A');
        ASSERT_TRUE(Open());
        const HWND editor = es()->hwndFieldEditor;
        // A second character, so that some text is left after the Backspace below.
        SendMessage(editor, WM_CHAR, 'B', 0);
        RECT r{};
        GetWindowRect(editor, &r);
        POINT at{r.left, r.top};
        // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
        // client area.
        ScreenToClient(engine_, &at);
        // 150 is far taller than one line needs. The Backspace must bring a multi-line editor back
        // to its text and leave a single-line one alone.
        MoveWindow(editor, at.x, at.y, r.right - r.left, 150, TRUE);
        SendMessage(editor, WM_KEYDOWN, VK_BACK, 0);
        GetWindowRect(editor, &r);
        if (multiLine) {
            EXPECT_LT(r.bottom - r.top, 150) << "the height follows the text";
            EXPECT_GT(r.bottom - r.top, 0);
        } else {
            EXPECT_EQ(r.bottom - r.top, 150);
        }
        Send(WM_KEYDOWN, VK_ESCAPE);
        ASSERT_FALSE(Open());
    }
}

TEST_F(FieldEditorTest, CtrlTabStoresAndMovesToTheNextEditableField) {
    Send(WM_CHAR, 'Z');
    ASSERT_TRUE(Open());
    kw::test::Input input;
    // Held only around the key press, because the engine reads Ctrl from the keyboard state and
    // not from the message.
    input.hold(VK_CONTROL);
    Send(WM_KEYDOWN, VK_TAB);
    input.hold(VK_CONTROL, false);
    EXPECT_TRUE(Open()) << "the editor reopens on the next field";
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->wCaretColumn, 2) << "field 11, past the field that is not editable";
    EXPECT_EQ(es()->wCaretObject, 11);
    EXPECT_EQ(Data(10), "Z");
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(FieldEditorTest, CtrlTabWithTheEditorClosedWalksTheEditableFieldsBothWays) {
    // The steps form one walk: each starts where the one before ended, and the first starts on
    // field 10, where SetUp left the caret. Field 12 is passed over in both directions.
    struct Step {
        bool shift;
        uint32_t line;
        uint16_t column;
        uint16_t object;
    } steps[] = {
        {false, 1, 2, 11}, // past the field that is not editable
        {false, 0, 1, 10}, // round to the first
        {true, 1, 2, 11},  // backwards round to the last
        {true, 0, 1, 10},
    };
    kw::test::Input input(false);
    for (const Step& s : steps) {
        input.hold(VK_CONTROL);
        input.hold(VK_SHIFT, s.shift);
        Send(WM_KEYDOWN, VK_TAB);
        input.hold(VK_SHIFT, false);
        input.hold(VK_CONTROL, false);
        EXPECT_FALSE(Open());
        EXPECT_EQ(es()->dwCaretLine, s.line);
        EXPECT_EQ(es()->wCaretColumn, s.column);
        EXPECT_EQ(es()->wCaretObject, s.object);
    }
    EXPECT_EQ(Text(0).find('\t'), std::string::npos) << "Ctrl+Tab types no tab";
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(FieldTest, APlainRightOntoAFieldStaysAndSelectsItUnlessTheFieldIsHidden) {
    // The second value lacks FO_VISIBLE, which makes the field hidden. It needs a new document,
    // since the first round has already put a field into this one.
    for (uint16_t options : {0x24, 0x04}) {
        SCOPED_TRACE(options);
        if (options != 0x24) {
            TearDown();
            SetUp();
        }
        Build({"ab", "cd"});
        Field(0, 1, 10, options);
        Caret(0, 0);
        UpdateCaretContext(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, 0, 0, 1, 0);
        kw::test::Input input(false);
        input.hold(VK_SHIFT);
        // With Shift the caret reaches column 1 but the field does not become the caret's object.
        // The plain Right that follows therefore starts in front of a field not yet taken.
        Send(WM_KEYDOWN, VK_RIGHT);
        Send(WM_KEYUP, VK_RIGHT);
        input.hold(VK_SHIFT, false);
        ASSERT_EQ(es()->wCaretColumn, 1);
        ASSERT_LT(es()->wCaretObject, RK_LINE) << "Shift steps onto the field without taking it";
        Send(WM_KEYDOWN, VK_RIGHT);
        Send(WM_KEYUP, VK_RIGHT);
        EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
        if (options & FO_VISIBLE) {
            // The key press takes the field as the object instead of moving; the hidden field is
            // never taken and the caret goes on to column 2.
            EXPECT_EQ(es()->wCaretColumn, 1);
            EXPECT_EQ(es()->wCaretObject, 10);
        } else {
            EXPECT_EQ(es()->wCaretColumn, 2) << "a hidden field is stepped over";
        }
    }
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(FieldEditorTest, CaretMovesClicksSelectAllUndoAndResetCommitTheOpenEditorFirst) {
    struct Entry {
        const char* name;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } entries[] = {
        {"Left", WM_KEYDOWN, VK_LEFT, 0},
        {"Down", WM_KEYDOWN, VK_DOWN, 0},
        {"select all", VXM_SELECTALL, 0, 0},
        {"click", WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0)},
        {"undo", VXM_UNDO, 0, 0},
        {"reset", VXM_RESETVIEW, 0, 0}, // last: it builds a new, empty document
    };
    // Undo is switched on and its list must exist, so that VXM_UNDO is an operation the commit can
    // come before.
    es()->wOptionFlags |= OF_UNDO;
    ASSERT_NE(doc()->lpUndoList, nullptr);
    const uint16_t refusal[2] = {0, 0};
    for (const Entry& e : entries) {
        for (bool refuse : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (refuse ? ", refused" : ""));
            parent().clear();
            if (refuse) {
                parent().answer(VXN_QUERYFIELDCHANGE, 1);
                parent().answer(VXN_FIELDCHANGING, reinterpret_cast<LRESULT>(refusal));
            }
            // An earlier entry such as select all leaves a selection, which would spoil the check
            // below.
            SetSelectionActive(es(), sel(), 0);
            OnField(0, 1);
            Send(WM_CHAR, 'A');
            ASSERT_TRUE(Open());
            Send(e.msg, e.wParam, e.lParam);
            Send(WM_LBUTTONUP);
            Send(WM_KEYUP, e.wParam);
            if (refuse) {
                EXPECT_TRUE(Open());
                EXPECT_EQ(es()->dwCaretLine, 0u);
                EXPECT_EQ(es()->wCaretColumn, 1) << "the refused commit ends the operation";
                EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
                Send(WM_KEYDOWN, VK_ESCAPE);
                // The parent no longer asks to be consulted, so the next round's commit goes
                // through.
                parent().answer(VXN_QUERYFIELDCHANGE, 0);
            } else {
                EXPECT_FALSE(Open());
                // The reset has replaced the document, so there is no field 10 left to check or
                // restore.
                if (e.msg == VXM_RESETVIEW) break;
                EXPECT_EQ(Data(10), "A");
                // Puts the starting value back, so a later entry cannot pass on an "A" stored by
                // this one.
                ASSERT_EQ(Send(VXM_SETFIELDDATA, 10, Ptr("??")), 1);
            }
        }
    }
}

} // namespace
} // namespace kw::rtc::test
