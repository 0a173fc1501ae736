// Delete and Backspace on a small document built straight into the store.
#include <gtest/gtest.h>

#include <string>

#include "richtext/engine/deletion.h"
#include "richtext/engine/undo_records.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/memory_manager.h"
#include "testkit/hooks.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Runs Delete, Backspace and range deletion against lines appended straight to the store, so a
// test controls the runs, flags and protection of each line. A test builds lines, places the
// caret, calls the engine function, then compares text, caret, line count and newest undo record.
class DeletionTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the next lines would use an engine state that was never set up.
        if (HasFatalFailure()) return;
        // Undo must be on for the record kinds to be testable. Insert mode is the starting point,
        // and wrapping is off so that the lines stay as they were built. The undo list is created
        // only where the document has none yet.
        es()->wOptionFlags |= OF_UNDO;
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        if (!doc()->lpUndoList) doc()->lpUndoList = UndoListInit(engine_, doc(), es(), heap(), sel());
    }
    // Lines in front of the document's last one, one per text.
    void Build(std::initializer_list<std::string> texts, uint16_t protectedLine = 0xFFFF) {
        uint16_t n = 0;
        for (const std::string& t : texts) {
            // The index is compared with protectedLine, so the default 0xFFFF protects no line in
            // these short documents. An empty text is appended with no runs at all instead of a
            // text run of length zero.
            const uint16_t flags = LF_VISIBLE | LF_HARDEND | (n == protectedLine ? LF_PROTECTED : 0);
            lines_.push_back(t.empty()
                                 ? AppendLine(t, {}, 10, flags)
                                 : AppendLine(t, {{RK_TEXT, static_cast<uint16_t>(t.size())}}, 10, flags));
            ++n;
        }
        // Measuring comes after the last append, so that it covers the lines just added.
        Measure();
    }
    // The whole document, lines joined by '|', the last line left out.
    std::string Text() {
        std::string out;
        for (uint32_t pos : Walk()) {
            // Position 0 is the document's last line, which ends the walk.
            if (pos == 0) break;
            const LineRecord line = Line(pos);
            // The second condition is for an empty first line: "" followed by "de" must give
            // "|de", although nothing has been written to out when the second line is reached.
            if (!out.empty() || pos != Walk().front()) out += '|';
            if (line.mhText) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
        }
        return out;
    }
    void Caret(uint32_t line, uint16_t column) {
        // Turns a line number into the record's position, since the caret holds both. The number
        // must be below the size of the walk, as the index is not checked.
        uint32_t pos = Walk()[line];
        PutCaret(pos, column, line);
    }
    int16_t Del() { return DeleteForward(engine_, doc(), es(), heap(), sel(), nullptr, 1); }
    int16_t Back() { return DeleteBackward(engine_, doc(), es(), heap(), sel(), nullptr, 1); }
    // Index 0 is the newest record. In these tests 1 follows a Delete of one byte, 3 a Backspace,
    // 4 a join made from either side and 7 a range deletion, while -1 means that the list is
    // empty.
    int Kind() { return UndoGetKind(static_cast<UndoList*>(doc()->lpUndoList), 0); }

    // Positions in the order of building, kept so that a test can tell which record survived a
    // join. Build only adds to it.
    std::vector<uint32_t> lines_;
};

// Each case starts from "abc|de". Delete at column 1 in insert mode gives "ac", while overwrite
// mode puts a blank in place of the byte and gives "a c". At column 5, two past the end of "abc",
// two blanks are added before the join, so the text is "abc  de" and the caret keeps its column.
TEST_F(DeletionTest, DeleteAndBackspaceRemoveBytesAndJoinLines) {
    struct Case {
        bool forward;
        bool insert;
        uint32_t line;
        uint16_t column;
        const char* after;
        uint32_t caretLine;
        uint16_t caretColumn;
        int kind; // newest record, -1 none; a blank made in overwrite mode is a deletion step
    } cases[] = {
        {true, true, 0, 1, "ac|de", 0, 1, 1},
        {true, true, 0, 3, "abcde", 0, 3, 4},
        {true, true, 0, 5, "abc  de", 0, 5, 4}, // fill blanks up to the caret
        {true, false, 0, 1, "a c|de", 0, 1, 1},
        {true, false, 0, 3, "abc|de", 0, 3, -1}, // overwrite at a line end changes nothing
        {false, true, 0, 2, "ac|de", 0, 1, 3},
        {false, true, 1, 0, "abcde", 0, 3, 4},
        {false, true, 0, 0, "abc|de", 0, 0, -1},
        {false, false, 0, 2, "a c|de", 0, 1, 3},
        {false, false, 1, 0, "abc|de", 0, 3, -1}, // overwrite: to the end of the line above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << c.insert << " " << c.line << ":" << c.column);
        Build({"abc", "de"});
        // With an empty list, -1 proves that the key recorded nothing, and any other kind belongs
        // to this case's key.
        UndoListReset(static_cast<UndoList*>(doc()->lpUndoList));
        if (c.insert)
            es()->wViewFlags |= VF_INSERT;
        else
            es()->wViewFlags &= ~VF_INSERT;
        Caret(c.line, c.column);
        // The result is 1 for keys that change nothing too, so only the text, caret and record
        // tell what happened.
        EXPECT_EQ(c.forward ? Del() : Back(), 1);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(es()->dwCaretLine, c.caretLine);
        EXPECT_EQ(es()->wCaretColumn, c.caretColumn);
        EXPECT_EQ(Kind(), c.kind);
        // A join takes a line out of the chain and must lower the stored count with it.
        EXPECT_EQ(es()->dwLineCount, Walk().size());
        // Gives the next case a fresh document. The two calls must stay paired in this order,
        // because the framework runs one more TearDown after the last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(DeletionTest, AJoinKeepsOneMergedRunAndTheSurvivingLinesPlace) {
    Build({"abc", "de", "f"});
    Caret(0, 3);
    ASSERT_EQ(Del(), 1);
    EXPECT_EQ(Text(), "abcde|f");
    EXPECT_EQ(Runs(Walk()[0]), "0:5");
    EXPECT_EQ(Walk()[0], lines_[1]) << "the next line's record survives";
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), lines_[1]);
}

// The line the caret is on decides for Delete, and the line above also counts for Backspace at
// column 0. A protected next line does not stop Delete at the end of an unprotected one: the join
// goes through and is recorded as kind 4.
TEST_F(DeletionTest, ProtectionRefusesWithABeepButDeleteJoinsAProtectedNextLine) {
    Build({"abc", "de"}, 0);
    Caret(1, 0);
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Text(), "abc|de") << "Backspace into a protected line above";
    Caret(0, 1);
    EXPECT_EQ(Del(), 1);
    EXPECT_EQ(Text(), "abc|de") << "a protected caret line";
    // The second half protects a different line, so it needs a new document.
    TearDown();
    SetUp();
    Build({"abc", "de"}, 1);
    Caret(0, 3);
    EXPECT_EQ(Del(), 1);
    EXPECT_EQ(Text(), "abcde");
    EXPECT_EQ(Kind(), 4);
}

// The markers are the bytes 2 and 3, at columns 1 and 3 of the first line. Build puts the whole
// line in one plain text run, so the refusal must come from the byte values and not from a run
// kind.
TEST_F(DeletionTest, FieldMarkersAndLineObjectsAreNotOrdinaryBytes) {
    Build({"a\x02x\x03", "b"});
    for (uint16_t column : {1, 3}) {
        Caret(0, column);
        EXPECT_EQ(Del(), 1);
        EXPECT_EQ(Text(), "a\x02x\x03|b");
    }
    // The middle byte is an object by its run kind alone. It is approached from both sides: Delete
    // with the caret before it at column 1, Backspace with the caret behind it at column 2.
    const uint32_t object = AppendLine("xLy", {{RK_TEXT, 1}, {RK_LINE, 1}, {RK_TEXT, 1}});
    Measure();
    PutCaret(object, 1, 2);
    EXPECT_EQ(Del(), 1);
    PutCaret(object, 2, 2);
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Text(), "a\x02x\x03|b|xLy");
    // Covers all the keys above: a refused one must not mark the document as changed.
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
}

TEST_F(DeletionTest, NothingFollowsTheDocumentsLastByte) {
    Build({"ab"});
    Caret(1, 0);
    const std::string before = Text();
    EXPECT_EQ(Del(), 1);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Kind(), -1);
}

TEST_F(DeletionTest, ARangeOverSeveralLinesJoinsItsEndsOrStopsAtAProtectedLine) {
    struct Case {
        uint16_t protectedLine;
        uint16_t startColumn;
        const char* after;
        uint32_t caretLine;
        uint16_t caretColumn;
        uint16_t refused;
    } cases[] = {
        {0xFFFF, 1, "ai", 0, 1, 0},     {0xFFFF, 0, "i", 0, 0, 0},
        {1, 1, "a|PRO|ghi", 0, 1, 0}, // the start line is cut where the range began
        {1, 0, "PRO|ghi", 0, 0, 0},   // the start line goes, the caret is on the protected line
        {0, 1, "abc|PRO|ghi", 1, 1, 1}, {2, 1, "abc|PRO|ghi", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protectedLine << " from " << c.startColumn);
        Build({"abc", "PRO", "ghi"}, c.protectedLine);
        // A known record of kind 1 lies on top beforehand, so a refusal is seen by it still being
        // the newest, and a deletion by kind 7 above it.
        UndoPush(static_cast<UndoList*>(doc()->lpUndoList), new UndoDeleteRun('x'));
        es()->wStateFlags &= ~SF_MODIFIED;
        Caret(1, 1);
        *sel() = Selection{2, 2, c.startColumn, 0, nullptr}; // the ends in either order
        SetSelectionActive(es(), sel(), 1);
        // Starts at a value that is neither 0 nor 1, so the comparison also proves that the
        // function writes the result in both outcomes.
        uint16_t refused = 9;
        EXPECT_EQ(DeleteSelectedLines(engine_, doc(), es(), heap(), sel(), nullptr, 1, &refused), 1);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(es()->dwCaretLine, c.caretLine);
        EXPECT_EQ(es()->wCaretColumn, c.caretColumn);
        EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), Walk()[c.caretLine])
            << "the caret's record carries its line number";
        EXPECT_EQ(es()->dwLineCount, Walk().size());
        EXPECT_EQ(bool(es()->wStateFlags & SF_MODIFIED), !c.refused);
        EXPECT_EQ(UndoGetKind(static_cast<UndoList*>(doc()->lpUndoList), 0), c.refused ? 1 : 7)
            << "a refusal records nothing";
        TearDown();
        SetUp();
    }
}

// A range cut out of long lines leaves each line's text block sized to what it still holds, also
// where a protected line between the ends keeps them apart.
TEST_F(DeletionTest, ARangeDeletionGivesBackTheTextRoomItCut) {
    const struct {
        uint16_t protectedLine;
        uint32_t endLine;
        uint16_t startColumn, endColumn;
    } cases[] = {{0xFFFF, 1, 10, 190}, {0xFFFF, 1, 0, 5}, {0xFFFF, 2, 150, 3},
                 {0xFFFF, 2, 190, 180}, {1, 2, 10, 190}, {1, 2, 150, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protectedLine << ", " << c.endLine << ": " << c.startColumn
                                        << " to " << c.endColumn);
        Build({std::string(200, 'a'), std::string(200, 'b'), std::string(200, 'c')}, c.protectedLine);
        Caret(0, 0);
        *sel() = Selection{c.endColumn, c.endLine, c.startColumn, 0, nullptr};
        SetSelectionActive(es(), sel(), 1);
        uint16_t refused = 9;
        EXPECT_EQ(DeleteSelectedLines(engine_, doc(), es(), heap(), sel(), nullptr, 1, &refused), 1);
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            // A line without a text block has no room to measure.
            if (!line.mhText) continue;
            const void* t = LockBlock(heap(), line.mhText);
            ASSERT_NE(t, nullptr);
            // The size is read from the locked pointer, so this must come before the unlock.
            const uint32_t room = LockedBlockBytes(t);
            UnlockBlock(heap(), line.mhText);
            EXPECT_GE(room, line.UsedLen);
            EXPECT_LE(room, ((line.UsedLen + 15u) & ~15u) + 16u) << "a line of " << line.UsedLen << " bytes";
        }
        TearDown();
        SetUp();
    }
}

// Lines written with '[' and ']' for the begin and end markers of a field's text.
class FieldJoinTest : public DeletionTest {
protected:
    // Splits each text into runs while replacing the brackets: a marker is a run of its own, the
    // bytes between markers are RK_TEXT2 and the rest RK_TEXT. "a[xy]" becomes runs of 1, 1, 2 and
    // 1 bytes. The loop takes each text by value because it rewrites the characters in place.
    void BuildFields(std::initializer_list<std::string> texts, uint16_t protectedLine) {
        uint16_t n = 0;
        for (std::string t : texts) {
            std::vector<RunSpec> runs;
            bool inside = false;
            for (char& ch : t) {
                uint16_t kind = inside ? RK_TEXT2 : RK_TEXT;
                if (ch == '[' || ch == ']') {
                    inside = ch == '[';
                    ch = ch == '[' ? '\x02' : '\x03';
                    kind = RK_TAB;
                }
                // Markers are excluded from merging, so two that stand side by side stay two runs
                // of one byte.
                if (!runs.empty() && runs.back().kind == kind && kind != RK_TAB)
                    ++runs.back().length;
                else
                    runs.push_back({kind, 1});
            }
            const uint16_t flags = LF_VISIBLE | LF_HARDEND | (n++ == protectedLine ? LF_PROTECTED : 0);
            lines_.push_back(AppendLine(t, runs, 10, flags));
        }
        Measure();
    }
    std::string Shown() {
        std::string out = Text();
        for (char& ch : out) ch = ch == '\x02' ? '[' : ch == '\x03' ? ']' : ch;
        return out;
    }
};

// Column 4 of "a[xy]" is the end of the field's text, just before its end marker, and column 1 of
// the second line is just behind the begin marker. From either place "zw" moves into the first
// field. A next line that does not begin with a marker, overwrite mode, or a protected line above
// refuses the join with one beep.
TEST_F(FieldJoinTest, DeleteAndBackspaceJoinAFieldsTextOverTheLineBreak) {
    struct Case {
        char key; // 'd' Delete, 'o' Delete in overwrite mode, 'b' Backspace
        const char* first;
        const char* second;
        uint16_t protectedLine;
        uint32_t line;
        uint16_t column;
        const char* after;
        const char* caret;
        int record; // the line record the caret ends on
        const char* runs;
        bool beeps;
    } cases[] = {
        // The next line's part comes up; a line left with only its markers goes, its record stays.
        {'d', "a[xy]", "[zw]b", 0xFFFF, 0, 4, "a[xyzw]|[]b", "0:4", 0, "0:1 1:1 2:4 1:1", false},
        {'d', "a[xy]", "[zw]", 0xFFFF, 0, 4, "a[xyzw]", "0:4", 1, "0:1 1:1 2:4 1:1", false},
        {'o', "a[xy]", "[zw]", 0xFFFF, 0, 4, "a[xy]|[zw]", "0:4", 0, "0:1 1:1 2:2 1:1", true},
        {'d', "a[xy]", "zw", 0xFFFF, 0, 4, "a[xy]|zw", "0:4", 0, "0:1 1:1 2:2 1:1", true},
        // This line's part goes up with the caret.
        {'b', "a[xy]", "[zw]b", 0xFFFF, 1, 1, "a[xyzw]|[]b", "0:4", 0, "0:1 1:1 2:4 1:1", false},
        {'b', "a[xy]", "[zw]", 0xFFFF, 1, 1, "a[xyzw]", "0:4", 1, "0:1 1:1 2:4 1:1", false},
        {'b', "a[xy]", "[zw]", 0, 1, 1, "a[xy]|[zw]", "1:1", 1, "1:1 2:2 1:1", true}, // protected above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.first << "|" << c.second);
        BuildFields({c.first, c.second}, c.protectedLine);
        const std::vector<uint32_t> records = lines_;
        // A record to lose: after a join the list must be empty, after a refusal this one of kind
        // 1 is still there.
        UndoPush(static_cast<UndoList*>(doc()->lpUndoList), new UndoDeleteRun('x'));
        if (c.key == 'o') es()->wViewFlags &= ~VF_INSERT;
        Caret(c.line, c.column);
        // The counter is not reset between cases, so only its increase is compared.
        const int beeps = kw::test::beeps();
        EXPECT_EQ(c.key == 'b' ? Back() : Del(), 1);
        EXPECT_EQ(Shown(), c.after);
        EXPECT_EQ(std::to_string(es()->dwCaretLine) + ":" + std::to_string(es()->wCaretColumn), c.caret);
        const uint32_t caretRecord = PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset);
        EXPECT_EQ(caretRecord, records[c.record]);
        EXPECT_EQ(caretRecord, Walk()[es()->dwCaretLine]) << "the caret's record carries its line number";
        EXPECT_EQ(Runs(caretRecord), c.runs);
        EXPECT_EQ(es()->dwLineCount, Walk().size());
        EXPECT_EQ(kw::test::beeps(), beeps + (c.beeps ? 1 : 0));
        EXPECT_EQ(Kind(), c.beeps ? 1 : -1) << "older undo steps go with a join";
        TearDown();
        SetUp();
    }
}

// The second field begins in the middle of its line here, so "zz" and both markers stay behind
// when "w" moves up.
TEST_F(FieldJoinTest, ALineThatTakesTheNextLinesFlagsKeepsItsOwnRuler) {
    BuildFields({"a[x]", "zz[w]"}, 0xFFFF);
    const MemHandle ruler = AllocBlock(heap(), 16);
    {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(lines_[0]), PosOffset(lines_[0]));
        line->mhRuler = ruler;
        // The flag and the handle go together and are set under the same lock.
        line->fLineFlags |= LF_RULER;
        UnlockLineRecord(doc(), heap(), PosBlock(lines_[0]));
        LineRecord* next = LockLineRecord(doc(), heap(), PosBlock(lines_[1]), PosOffset(lines_[1]));
        // Replaces the hard end by a soft one, so that flags taken over from this line can be told
        // from the first line's own.
        next->fLineFlags = LF_VISIBLE | LF_SOFTEND;
        UnlockLineRecord(doc(), heap(), PosBlock(lines_[1]));
    }
    Caret(0, 3); // just after the next line's begin marker, counted in that line
    ASSERT_EQ(Del(), 1);
    EXPECT_EQ(Shown(), "a[xw]|zz[]");
    const LineRecord line = Line(lines_[0]);
    // The end flag comes from the next line, but the ruler flag is kept, since it describes the
    // handle this record still owns.
    EXPECT_EQ(line.fLineFlags, LF_VISIBLE | LF_SOFTEND | LF_RULER);
    const MemHandle kept = line.mhRuler; // the record is packed
    EXPECT_EQ(kept, ruler);
}

// The range from column 1 of "abc" to column 1 of "def" leaves "aef". The line that stays must
// take over the paragraph data handle, its flag and the line state together.
TEST_F(DeletionTest, TheStartLinesParagraphDataMovesToTheLineThatStays) {
    Build({"abc", "def"});
    LineRecord* start = LockLineRecord(doc(), heap(), PosBlock(lines_[0]), PosOffset(lines_[0]));
    start->mhParaData = AllocBlock(heap(), 8);
    start->fLineFlags |= LF_PARADATA;
    // A recognisable value, checked again on the line that is left.
    start->bLineState = 3;
    const MemHandle data = start->mhParaData;
    UnlockLineRecord(doc(), heap(), PosBlock(lines_[0]));
    Caret(0, 0);
    *sel() = Selection{1, 0, 1, 1, nullptr};
    SetSelectionActive(es(), sel(), 1);
    uint16_t refused = 0;
    ASSERT_EQ(DeleteSelectedLines(engine_, doc(), es(), heap(), sel(), nullptr, 1, &refused), 1);
    EXPECT_EQ(Text(), "aef");
    const LineRecord kept = Line(Walk()[0]);
    const MemHandle keptData = kept.mhParaData; // the record is packed
    EXPECT_EQ(keptData, data);
    EXPECT_TRUE(kept.fLineFlags & LF_PARADATA);
    EXPECT_EQ(kept.bLineState, 3);
    EXPECT_NE(LockBlock(heap(), data), nullptr) << "the block is still the document's";
    UnlockBlock(heap(), data);
}

} // namespace
} // namespace kw::rtc::test
