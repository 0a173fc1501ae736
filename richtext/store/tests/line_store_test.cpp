/*
 * Checks the store that keeps a document's lines and text runs as fixed-size records in blocks,
 * found through one table of blocks for lines and one for runs. A record's position is its block
 * number and byte offset packed together. Lines form a ring closed by the last line, which stays
 * at position 0, and each line starts a chain of runs that ends at a next offset of 0. The tests
 * build lines with AppendLine, lock a record, call one store function, unlock, and compare the
 * order from Walk, the run list from Runs and the counters. Others check slot order, table growth,
 * lack of memory and what removed runs own.
 */
#include <cstring>
#include <set>
#include <vector>

#include "richtext/store/picture_lists.h"
#include "store_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using LineStore = StoreTest;

// With all four links 0 the line names itself, since position 0 is its own place.
TEST_F(LineStore, NewDocumentIsOneSelfLinkedLineHoldingTheEndMark) {
    const LineRecord last = Line(0);
    EXPECT_EQ(last.wNextBlock, 0);
    EXPECT_EQ(last.wNextOffset, 0);
    EXPECT_EQ(last.wPrevBlock, 0);
    EXPECT_EQ(last.wPrevOffset, 0);
    EXPECT_EQ(last.UsedLen, 1);
    auto* text = static_cast<uint8_t*>(LockBlock(heap(), last.mhText));
    EXPECT_EQ(text[0], 0xA4);
    UnlockBlock(heap(), last.mhText);
    // Runs writes each run as kind:length, with /attribute added when that is not 0. Kind 0 is
    // text, 1 a tab and 6 a picture.
    EXPECT_EQ(Runs(0), "0:1");
    EXPECT_EQ(es()->dwLineCount, 1u);
    EXPECT_EQ(es()->wLineBlockCount, 1);
    EXPECT_EQ(es()->wRunBlockCount, 1);
}

TEST_F(LineStore, LinesInsertedInFrontOfTheLastLineAreAppended) {
    const uint32_t a = AppendLine("a", {{RK_TEXT, 1}});
    const uint32_t b = AppendLine("b", {{RK_TEXT, 1}});
    const uint32_t c = AppendLine("c", {{RK_TEXT, 1}});
    // Walk follows the next links, so the last line, position 0, closes the list.
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{a, b, c, 0}));
    EXPECT_EQ(Line(c).wPrevBlock, PosBlock(b));
    EXPECT_EQ(Line(c).wPrevOffset, PosOffset(b));
    EXPECT_EQ(Line(a).wPrevOffset, 0); // the first line's previous link names the last line
    EXPECT_EQ(Line(0).wPrevOffset, PosOffset(c));
    // Neighbours take neighbouring slots.
    EXPECT_EQ(PosOffset(b), PosOffset(a) + sizeof(LineRecord));
}

TEST_F(LineStore, The432ndLineOpensASecondLineBlock) {
    // The last line of the new document already holds a slot, so kLineSlots - 1 more fill the
    // block exactly.
    for (int i = 0; i < kLineSlots - 1; ++i) AppendLine("x", {{RK_TEXT, 1}});
    EXPECT_EQ(es()->wLineBlockCount, 1);
    const uint32_t next = AppendLine("y", {{RK_TEXT, 1}});
    EXPECT_EQ(es()->wLineBlockCount, 2);
    EXPECT_EQ(PosBlock(next), 1);
    // The table has no spare room: its memory is exactly one entry for each block.
    EXPECT_EQ(win16::GlobalSize(doc()->hglbLineTable), 2 * sizeof(BlockTableEntry));
    EXPECT_EQ(Walk().size(), static_cast<size_t>(kLineSlots + 1));
}

// Slots taken in a row lie where takes one after another with the same hints put them, holes
// first and across blocks the table grows by on the way; given back, they are free to take again.
TEST_F(LineStore, SlotsTakenInARowLieWhereSingleTakesPutThem) {
    std::vector<uint32_t> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(AppendLine("ab", {{RK_TEXT, 1}, {RK_TEXT, 1}}));
    // Takes out 13 of the 40 lines, so both tables have holes between used slots before any row is
    // taken.
    for (size_t i = 1; i < lines.size(); i += 3) {
        // A line is removed by naming the one after it, so its next link is read first.
        const LineRecord next = Line(lines[i]);
        RemoveLineRecordBefore(doc(), heap(), next.wNextBlock, next.wNextOffset, nullptr);
    }
    const LineRecord last = Line(0);
    const uint32_t lastRun = PackPos(last.wFirstRunBlock, last.wFirstRunOffset);
    // A hint is the position a new slot is to lie near. kSame repeats one fixed position, kChained
    // refers to the slot taken just before, and kBoth switches between the two, starting with the
    // fixed one.
    enum Hints { kSame, kChained, kBoth };
    struct Case {
        const char* name;
        bool runs;
        size_t n;
        Hints hints;
    } cases[] = {
        {"lines in front of the last", false, 2 * kLineSlots, kSame},
        {"lines each after the one before", false, kLineSlots + 9, kChained},
        {"runs each after the one before", true, kRunSlots + 70, kChained},
        {"runs after a run and after the one before in turn", true, 3 * kRunSlots, kBoth},
        {"one run", true, 1, kSame},
    };
    for (const Case& c : cases) {
        const uint32_t fixed = c.runs ? lastRun : 0;
        std::vector<uint32_t> hints(c.n), row(c.n), single(c.n);
        for (size_t i = 0; i < c.n; ++i)
            hints[i] = c.hints == kSame || (c.hints == kBoth && i % 2 == 0) ? fixed : kHintTakenBefore;
        auto take = c.runs ? TakeRunSlots : TakeLineSlots;
        ASSERT_EQ(take(0, doc(), es(), heap(), hints.data(), c.n, row.data()), 1) << c.name;
        // The row goes back first, so that the single takes find the same slots free.
        GiveBackSlots(doc(), heap(), c.runs, row.data(), c.n);
        for (size_t i = 0; i < c.n; ++i) {
            // Resolves the marker as the row call has to: the slot taken before, or 0 for the
            // first one, which has none before it.
            const uint32_t hint = hints[i] == kHintTakenBefore ? (i ? single[i - 1] : 0) : hints[i];
            uint16_t b = 0, o = 0;
            const int16_t got = c.runs ? TakeRunSlot(0, doc(), es(), heap(), hint, &b, &o)
                                       : TakeLineSlot(0, doc(), es(), heap(), PosBlock(hint), PosOffset(hint), &b, &o);
            ASSERT_EQ(got, 1) << c.name << ", slot " << i;
            single[i] = PackPos(b, o);
        }
        EXPECT_EQ(row, single) << c.name;
        // Both ways could agree and still repeat a slot, so the row is also checked for
        // duplicates.
        EXPECT_EQ(std::set<uint32_t>(row.begin(), row.end()).size(), c.n) << c.name << ": a slot handed out twice";
        // Leaves the holes open again for the next case.
        GiveBackSlots(doc(), heap(), c.runs, single.data(), c.n);
    }
    // Taking a slot does not link it, so the walk finds the 40 lines less the 13 removed, plus the
    // last line.
    EXPECT_EQ(Walk().size(), lines.size() - lines.size() / 3 + 1) << "the chain is untouched";
}

// Cursors and walks share one lock of a table; a table looked at when it must grow stays where the
// look sees it, the new block is refused, and once the look ends the table grows.
TEST_F(LineStore, ATableLookedAtWhileItMustGrowStaysWhereTheLookSeesIt) {
    for (int i = 0; i < kLineSlots - 1; ++i) AppendLine("x", {{RK_TEXT, 1}});
    // The appended lines fill the slots behind the last line's slot 0, so this is the final slot
    // of the full block.
    const uint32_t last = PackPos(0, static_cast<uint16_t>((kLineSlots - 1) * sizeof(LineRecord)));
    {
        // The look holds the table until the end of this scope, and that is what keeps it from
        // growing.
        BlockTable look(doc()->hglbLineTable);
        const BlockTableEntry* seen = look.Entry(0);
        ASSERT_NE(seen, nullptr);
        // A copy of the handle, to tell later that the entry kept its content as well as its
        // address.
        const MemHandle block = seen->mhBlock;
        uint16_t b = 0, o = 0;
        // The block is full, so this line needs a second one and with it a larger table. The call
        // reports 0 and changes nothing.
        EXPECT_EQ(InsertLineRecord(0, doc(), es(), heap(), last, 0, 0, &b, &o), 0);
        EXPECT_EQ(es()->wLineBlockCount, 1);
        EXPECT_EQ(look.Entry(0), seen);
        EXPECT_EQ(seen->mhBlock, block);
        EXPECT_EQ(look.Count(), 1);
    }
    uint16_t b = 0, o = 0;
    // The same call as before, now without an open look.
    EXPECT_EQ(InsertLineRecord(0, doc(), es(), heap(), last, 0, 0, &b, &o), 1);
    EXPECT_EQ(es()->wLineBlockCount, 2);
    BlockTable look(doc()->hglbLineTable);
    EXPECT_EQ(look.Count(), 2) << "a look after the growth sees the grown table";
}

// A next offset of 0 ends a run chain whatever the block number is, so a run placed at offset 0
// would cut off the chain that leads to it.
TEST_F(LineStore, NoRunIsEverHandedOutAtOffsetZero) {
    LineRecord* last = LockLineRecord(doc(), heap(), 0, 0);
    // Five more than a block has slots, so the start of the second block is covered too.
    for (int i = 0; i < kRunSlots + 5; ++i) {
        uint16_t b = 0, o = 0;
        ASSERT_EQ(InsertRunRecord(0, doc(), es(), heap(), last, PackPos(0, 0), 0, 0, &b, &o, 1), 1);
        ASSERT_NE(o, 0) << "run " << i << " in block " << b;
    }
    UnlockLineRecord(doc(), heap(), 0);
    EXPECT_EQ(es()->wRunBlockCount, 2);
}

TEST_F(LineStore, WithoutMemoryForANewBlockTheReserveGoesAndNothingIsLinked) {
    // Fills the first block, so that the next line cannot do without new memory.
    for (int i = 0; i < kLineSlots - 1; ++i) AppendLine("x", {{RK_TEXT, 1}});
    doc()->hglbReserve = win16::GlobalAlloc(win16::GMEM_MOVEABLE, kEmergencyReserveBytes);
    const size_t lines = Walk().size();
    win16::ext::FaultSpec always;
    // The fault goes on after the first hit, so a second try by the store fails as well.
    always.andAfter = true;
    win16::ext::ArmFault(win16::ext::FaultPoint::GlobalAlloc, always);
    win16::ext::ArmFault(win16::ext::FaultPoint::FileWrite, always);
    uint16_t b = 0, o = 0;
    EXPECT_EQ(InsertLineRecord(0, doc(), es(), heap(), 0, 0, 0, &b, &o), 0);
    // Disarmed before the checks, as the insert further down needs memory again.
    win16::ext::DisarmAllFaults();
    // The reserve was given up in the attempt, although that did not help here.
    EXPECT_EQ(doc()->hglbReserve, 0);
    EXPECT_EQ(es()->wLineBlockCount, 1);
    EXPECT_EQ(Walk().size(), lines);
    // Memory back: the next line opens the second block.
    EXPECT_EQ(InsertLineRecord(0, doc(), es(), heap(), 0, 0, 0, &b, &o), 1);
    EXPECT_EQ(es()->wLineBlockCount, 2);
}

TEST_F(LineStore, RemovingALineFreesItsSlotsAndRelinksItsNeighbours) {
    const uint32_t a =
        AppendLine("ab\x04", {{RK_TEXT, 2}, {RK_PICTURE, 1}}, 13, LF_VISIBLE | LF_HARDEND | LF_PAGEEND);
    const uint32_t b = AppendLine("c", {{RK_TEXT, 1}});
    // Both looks stay open to the end. That works because nothing below makes a table grow.
    BlockTable lines(doc()->hglbLineTable);
    BlockTable runs(doc()->hglbRunTable);
    const uint16_t freeLines = lines.Entry(0)->wFreeSlots;
    const uint16_t freeRuns = runs.Entry(0)->wFreeSlots;
    // Kept aside, because the record that names the text block is about to be freed.
    const MemHandle text = Line(a).mhText;
    ASSERT_NE(text, 0u);

    int16_t pageEnd = 0;
    // Removes the line in front of the one named and returns its height, 13. The last argument
    // receives its page end.
    EXPECT_EQ(RemoveLineRecordBefore(doc(), heap(), PosBlock(b), PosOffset(b), &pageEnd), 13);
    // The handle comes back when there is no such block to free.
    EXPECT_EQ(FreeBlock(heap(), text), text) << "the line's text block went with it";
    EXPECT_EQ(pageEnd, 1);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{b, 0}));
    EXPECT_EQ(lines.Entry(0)->wFreeSlots, freeLines + 1);
    // One slot for the text run and one for the picture run.
    EXPECT_EQ(runs.Entry(0)->wFreeSlots, freeRuns + 2);
    // The freed slot is the one handed out next.
    uint16_t nb = 0, no = 0;
    EXPECT_EQ(TakeLineSlot(0, doc(), es(), heap(), 0, 0, &nb, &no), 1);
    EXPECT_EQ(PackPos(nb, no), a);
}

// The limits are those of the block, not of the slots in use: the final slot locks although this
// document has a single line. For runs the first slot is refused as well.
TEST_F(LineStore, ARecordLocksOnlyInsideItsBlock) {
    struct Case {
        bool line;
        uint32_t slot;
        bool locks;
    } cases[] = {
        {true, kLineSlots - 1, true},  {true, kLineSlots, false},
        {true, kLineSlots + 1, false}, {false, 1, true},
        {false, kRunSlots - 1, true},  {false, kRunSlots, false},
        {false, kRunSlots + 1, false}, {false, 0, false}, // run slot 0 is never a run
    };
    for (const Case& c : cases) {
        const auto offset = static_cast<uint16_t>(c.slot * (c.line ? sizeof(LineRecord) : sizeof(TextRun)));
        void* record = c.line ? static_cast<void*>(LockLineRecord(doc(), heap(), 0, offset))
                              : static_cast<void*>(LockRunRecord(doc(), heap(), 0, offset));
        EXPECT_EQ(record != nullptr, c.locks) << (c.line ? "line" : "run") << " slot " << c.slot;
        // A refused lock leaves nothing to unlock.
        if (record && c.line) UnlockLineRecord(doc(), heap(), 0);
        if (record && !c.line) UnlockRunRecord(doc(), heap(), 0);
    }
    // Two bytes into slot 1, which is inside the block but not the start of a record.
    EXPECT_EQ(LockLineRecord(doc(), heap(), 0, sizeof(LineRecord) + 2), nullptr) << "between two slots";
    EXPECT_EQ(LockLineRecord(doc(), heap(), 1, 0), nullptr) << "a block the table does not hold";
}

// Record locks read the table the store holds, and looks the table last looked at, without a call:
// neither may go on reading a table that grew under them.
TEST_F(LineStore, RecordLocksAndLooksReadTheTableAsItIsAfterItGrew) {
    // This lock and the look below come before the growth, so that an old view of the table exists
    // which could wrongly be used later.
    LineRecord* first = LockLineRecord(doc(), heap(), 0, 0);
    ASSERT_NE(first, nullptr);
    UnlockLineRecord(doc(), heap(), 0);
    EXPECT_EQ(BlockTable(doc()->hglbLineTable).Count(), 1);
    EXPECT_EQ(LockLineRecord(doc(), heap(), 1, 0), nullptr);
    // Together with the last line this is one more than a block holds, so the final line lands in
    // block 1.
    for (int i = 0; i < kLineSlots; ++i) AppendLine("x", {{RK_TEXT, 1}});
    ASSERT_EQ(es()->wLineBlockCount, 2);
    EXPECT_EQ(BlockTable(doc()->hglbLineTable).Count(), 2);
    LineRecord* second = LockLineRecord(doc(), heap(), 1, 0);
    ASSERT_NE(second, nullptr);
    // A next offset of kFreeSlot marks a slot as unused.
    EXPECT_NE(second->wNextOffset, kFreeSlot);
    UnlockLineRecord(doc(), heap(), 1);
    // The store's held table goes with the store; a store made again holds its own.
    FreeLineStore(doc(), es());
    EXPECT_EQ(LockLineRecord(doc(), heap(), 0, 0), nullptr);
    ASSERT_EQ(CreateLineStore(0, doc(), es(), heap()), 1);
    EXPECT_EQ(BlockTable(doc()->hglbLineTable).Count(), 1);
    // Block 1 belonged to the old store and must not be found through the new one.
    EXPECT_EQ(LockLineRecord(doc(), heap(), 1, 0), nullptr);
    ASSERT_NE(LockLineRecord(doc(), heap(), 0, 0), nullptr);
    UnlockLineRecord(doc(), heap(), 0);
}

TEST_F(LineStore, TheLastLineIsNeverRemoved) {
    const uint32_t a = AppendLine("a", {{RK_TEXT, 1}});
    // The first line's previous link leads round to the last line, so removing what stands before
    // it would take the last line. The call returns 0 instead.
    EXPECT_EQ(RemoveLineRecordBefore(doc(), heap(), PosBlock(a), PosOffset(a), nullptr), 0);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{a, 0}));
}

TEST_F(LineStore, LocateTextPosGivesARunBoundaryToTheFollowingRun) {
    // The literal is split because a hex escape takes in all hex digits that follow, and "def"
    // would be read as part of it.
    const uint32_t pos = AppendLine("abc\x04"
                                    "defg",
                                    {{RK_TEXT, 3}, {RK_PICTURE, 1}, {RK_TEXT, 4, 1}});
    const LineRecord line = Line(pos);
    // At 3 the text "abc" ends and the picture begins, so the picture is found. At 8, the end of
    // the line, the text run is returned with the start 8 instead of its own start 4, and 50 is
    // cut back to the same answer.
    struct Case {
        uint16_t n;
        uint16_t start;
        uint16_t kind;
    } cases[] = {{0, 0, RK_TEXT}, {2, 0, RK_TEXT}, {3, 3, RK_PICTURE}, {4, 4, RK_TEXT},
                 {7, 4, RK_TEXT}, {8, 8, RK_TEXT}, {50, 8, RK_TEXT}};
    for (const Case& c : cases) {
        uint16_t start = 0, b = 0, o = 0;
        LocateTextPos(doc(), heap(), &line, c.n, &start, &b, &o);
        TextRun* run = LockRunRecord(doc(), heap(), b, o);
        EXPECT_EQ(start, c.start) << "n=" << c.n;
        EXPECT_EQ(run->wKind, c.kind) << "n=" << c.n;
        // The run is locked by the test, not by LocateTextPos, which returns a position.
        UnlockRunRecord(doc(), heap(), b);
    }
}

// A run list before an edit and the one expected after it. A positive delta is the number of
// characters typed at the column, a negative one the number deleted from there on.
struct EditCase {
    const char* name;
    std::vector<RunSpec> runs;
    uint16_t column;
    int16_t delta;
    const char* after;
};

// In the first case 5 characters go from column 2: one of the first text, the picture and three of
// the last text. That leaves 2 and 1, which join to "0:3" when the styles are equal. A line keeps
// at least one run, so deleting its only picture leaves an empty text run.
TEST_F(LineStore, AdjustingRunsAfterAnEdit) {
    const EditCase cases[] = {
        {"deleting across a picture merges equal text",
         {{RK_TEXT, 3}, {RK_PICTURE, 1}, {RK_TEXT, 4}},
         2,
         -5,
         "0:3"},
        {"deleting across a picture keeps unequal text",
         {{RK_TEXT, 3}, {RK_PICTURE, 1}, {RK_TEXT, 4, 1}},
         2,
         -5,
         "0:2 0:1/1"},
        {"typing at a boundary extends the following run",
         {{RK_TEXT, 3}, {RK_TEXT, 2, 1}},
         3,
         2,
         "0:3 0:4/1"},
        {"typing inside a run extends it", {{RK_TEXT, 3}, {RK_TEXT, 2, 1}}, 1, 2, "0:5 0:2/1"},
        {"typing after a tab makes a text run", {{RK_TEXT, 2}, {RK_TAB, 1, 1}}, 3, 1, "0:2 1:1/1 0:1/1"},
        {"typing in front of a leading tab puts the text first",
         {{RK_TAB, 1}, {RK_TEXT, 2}},
         0,
         2,
         "0:2 1:1 0:2"},
        {"typing at the end of text before a tab extends the text",
         {{RK_TEXT, 2}, {RK_TAB, 1}},
         2,
         1,
         "0:3 1:1"},
        {"deleting a leading picture removes its run", {{RK_PICTURE, 1}, {RK_TEXT, 3}}, 0, -1, "0:3"},
        {"deleting the only picture leaves an empty text run", {{RK_PICTURE, 1}}, 0, -1, "0:0"},
        {"deleting a whole leading run removes it", {{RK_TEXT, 2, 1}, {RK_TEXT, 3}}, 0, -2, "0:3"},
        {"deleting a picture behind an empty run removes both",
         {{RK_TEXT, 0, 1}, {RK_PICTURE, 1}, {RK_TEXT, 1}},
         0,
         -1,
         "0:1"},
        {"deleting a picture and text behind an empty run",
         {{RK_TEXT, 0, 1}, {RK_PICTURE, 1}, {RK_TEXT, 3}},
         0,
         -2,
         "0:2"},
        {"deleting the only picture behind an empty run", {{RK_TEXT, 0, 1}, {RK_PICTURE, 1}}, 0, -1, "0:0/1"},
    };
    for (const EditCase& c : cases) {
        // The line gets no text, since the adjustment is judged by the lengths of the runs.
        const uint32_t pos = AppendLine("", c.runs);
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        EXPECT_EQ(AdjustRunsAfterEdit(0, doc(), es(), heap(), line, c.column, c.delta, 0), 1) << c.name;
        // Unlocked before Runs reads the line again.
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
        EXPECT_EQ(Runs(pos), c.after) << c.name;
    }
}

TEST_F(LineStore, TypingAfterATabOpensARunBlockWhenTheFirstIsFull) {
    const uint32_t pos = AppendLine("\t", {{RK_TAB, 1}});
    LineRecord* last = LockLineRecord(doc(), heap(), 0, 0);
    // The look is a temporary that ends with the condition, so none is open while a run is
    // inserted. The runs are hung on the last line just to use up the slots.
    while (BlockTable(doc()->hglbRunTable).Entry(0)->wFreeSlots > 0) {
        uint16_t b = 0, o = 0;
        ASSERT_EQ(InsertRunRecord(0, doc(), es(), heap(), last, 0, 0, 0, &b, &o, 1), 1);
    }
    UnlockLineRecord(doc(), heap(), 0);
    LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
    // A tab run cannot be lengthened, so typing behind it needs a new text run, and its slot has
    // to come from a second block.
    EXPECT_EQ(AdjustRunsAfterEdit(0, doc(), es(), heap(), line, 1, 1, 0), 1);
    UnlockLineRecord(doc(), heap(), PosBlock(pos));
    EXPECT_EQ(es()->wRunBlockCount, 2);
    EXPECT_EQ(Runs(pos), "1:1 0:1");
}

// Runs before and after a merge of the first run with the one that follows it. The result is 1
// when the two became one and 0 when nothing changed.
struct MergeCase {
    const char* name;
    std::vector<RunSpec> runs;
    int16_t result;
    const char* after;
};

TEST_F(LineStore, MergingEqualNeighbours) {
    // Merging keeps the first record and frees the second. An empty text run in front of a picture
    // therefore takes over the picture's kind and length, and the line's link to its first run
    // still holds.
    const MergeCase cases[] = {
        {"an empty text run takes over the picture after it", {{RK_TEXT, 0}, {RK_PICTURE, 1}}, 1, "6:1"},
        {"equal text runs become one", {{RK_TEXT, 2}, {RK_TEXT, 3}}, 1, "0:5"},
        {"an empty text run after another run is dropped", {{RK_TAB, 1}, {RK_TEXT, 0}}, 1, "1:1"},
        {"unequal styles stay apart", {{RK_TEXT, 2}, {RK_TEXT, 3, 1}}, 0, "0:2 0:3/1"},
        {"the last run has nothing to merge with", {{RK_TEXT, 2}}, 0, "0:2"},
    };
    for (const MergeCase& c : cases) {
        const uint32_t pos = AppendLine("", c.runs);
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        const uint32_t first = PackPos(line->wFirstRunBlock, line->wFirstRunOffset);
        EXPECT_EQ(MergeEqualRuns(doc(), heap(), line, first), c.result) << c.name;
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
        EXPECT_EQ(Runs(pos), c.after) << c.name;
    }
}

TEST_F(LineStore, SplittingARunKeepsItsStyleOnBothParts) {
    const uint32_t pos = AppendLine("abcde", {{RK_TEXT, 5, 3}});
    LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
    const uint32_t first = PackPos(line->wFirstRunBlock, line->wFirstRunOffset);
    // Splitting 5 characters at 2 leaves 2 and 3. The second split asks for 9, more than the first
    // run has, so it keeps its 2 and an empty run goes in between.
    EXPECT_EQ(SplitRun(0, doc(), es(), heap(), line, first, 2), 1);
    EXPECT_EQ(SplitRun(0, doc(), es(), heap(), line, first, 9), 1);
    UnlockLineRecord(doc(), heap(), PosBlock(pos));
    EXPECT_EQ(Runs(pos), "0:2/3 0:0/3 0:3/3");
}

// The part split off goes into the run's block when it has room and into another block when not;
// either way both parts keep the style (the part split off an object is text in its style).
TEST_F(LineStore, ASplitOffPartKeepsTheStyleWhicheverBlockItsSlotIsIn) {
    // keep is the length left in the run that was split; partKind and partLength describe the run
    // that follows it afterwards.
    struct Case {
        const char* name;
        bool blockFull;
        RunSpec run;
        uint16_t n;
        uint16_t keep, partKind, partLength;
    };
    const Case cases[] = {
        {"text, room in the block", false, {RK_TEXT, 5, 3, 7, 2}, 2, 2, RK_TEXT, 3},
        {"text, block full", true, {RK_TEXT, 5, 3, 7, 2}, 2, 2, RK_TEXT, 3},
        {"text, split past its end", true, {RK_TEXT, 5, 3, 7, 2}, 9, 5, RK_TEXT, 0},
        {"object, block full", true, {RK_PICTURE, 1, 5}, 1, 1, RK_TEXT, 0},
    };
    std::vector<uint32_t> lines;
    // All lines are made while the first run block has room, so each run to be split lies in block
    // 0.
    for (const Case& c : cases) lines.push_back(AppendLine("abcde", {c.run}));
    auto split = [&](size_t i) {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(lines[i]), PosOffset(lines[i]));
        const uint32_t first = PackPos(line->wFirstRunBlock, line->wFirstRunOffset);
        EXPECT_EQ(SplitRun(0, doc(), es(), heap(), line, first, cases[i].n), 1) << cases[i].name;
        UnlockLineRecord(doc(), heap(), PosBlock(lines[i]));
    };
    // The look ends on return, so the table is free to grow when the next line is appended.
    auto freeInFirstBlock = [&] {
        BlockTable runTable(doc()->hglbRunTable);
        return runTable.Entry(0)->wFreeSlots;
    };
    // The order matters: first the cases that need room, then the block is filled up, then the
    // cases that need it full.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].blockFull) split(i);
    while (freeInFirstBlock() > 0) AppendLine("x", {{RK_TEXT, 1}});
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].blockFull) split(i);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const LineRecord line = Line(lines[i]);
        EXPECT_EQ(line.wFirstRunBlock, 0) << c.name;
        // Copied out, so the lock can be given back before the next record is locked.
        const TextRun run = *LockRunRecord(doc(), heap(), line.wFirstRunBlock, line.wFirstRunOffset);
        UnlockRunRecord(doc(), heap(), line.wFirstRunBlock);
        EXPECT_EQ(run.wKind, c.run.kind) << c.name;
        EXPECT_EQ(run.wStyleLen, c.keep) << c.name;
        ASSERT_NE(run.wNextOffset, 0) << c.name;
        // Shows which way the split went: block 0 when there was room, block 1 when there was
        // none.
        EXPECT_EQ(run.wNextBlock, c.blockFull ? 1 : 0) << c.name;
        const TextRun part = *LockRunRecord(doc(), heap(), run.wNextBlock, run.wNextOffset);
        UnlockRunRecord(doc(), heap(), run.wNextBlock);
        EXPECT_EQ(part.wKind, c.partKind) << c.name;
        EXPECT_EQ(part.wStyleLen, c.partLength) << c.name;
        EXPECT_EQ(part.bAttr, c.run.attr) << c.name;
        EXPECT_EQ(part.wFont, c.run.font) << c.name;
        EXPECT_EQ(part.bColor, c.run.color) << c.name;
        EXPECT_EQ(part.wNextOffset, 0) << c.name;
        // For an object the kept run is checked by kind and length alone.
        if (!IsObjectKind(c.run.kind)) {
            EXPECT_EQ(run.bAttr, c.run.attr) << c.name;
            EXPECT_EQ(run.wFont, c.run.font) << c.name;
            EXPECT_EQ(run.bColor, c.run.color) << c.name;
        }
    }
}

TEST_F(LineStore, DeletingAPictureTakesItsDibOutOfThePictureList) {
    GArray list{};
    DibListInit(&list);
    // The list lives on the stack, so the document must let go of it before the test ends.
    doc()->lpDibList = &list;
    const uint32_t pos = AppendLine("a\x04", {{RK_TEXT, 1}, {RK_PICTURE, 1}});
    const win16::HGLOBAL dib = win16::GlobalAlloc(win16::GMEM_MOVEABLE, 64);
    GArrayAdd(&dib, &list);
    auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 1)));
    // The picture's record holds the 16-bit handle of its DIB at bytes 10 and 11, low byte first.
    // That handle is how the list entry is found.
    rec[10] = static_cast<uint8_t>(dib & 0xFF);
    rec[11] = static_cast<uint8_t>(dib >> 8);
    UnlockBlock(heap(), ObjectOf(pos, 1));
    LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
    // Deletes one character at column 1, which is the picture.
    EXPECT_EQ(AdjustRunsAfterEdit(0, doc(), es(), heap(), line, 1, -1, 0), 1);
    UnlockLineRecord(doc(), heap(), PosBlock(pos));
    EXPECT_EQ(Runs(pos), "0:1");
    EXPECT_EQ(list.wArrayCount, 0); // and the DIB was freed: the fixture finds no leak
    GArrayFree(&list);
    doc()->lpDibList = nullptr;
}

TEST_F(LineStore, SplitRunAtMakesAnEmptyLineInTheCaretStyle) {
    const uint32_t a = AppendLine("abc", {{RK_TEXT, 3}});
    // The new line has no characters, so its style shows in an empty run that takes the caret's
    // attribute.
    es()->bCaretAttr = 5;
    es()->dwCaretLine = 0;
    uint16_t b = PosBlock(a), o = PosOffset(a);
    // b and o go in as the line to insert next to and come back as the new line. The final 1 puts
    // the new line behind it.
    ASSERT_EQ(
        SplitRunAt(0, doc(), es(), heap(), &block()->selection, nullptr, &b, &o, 0, 0, 0, LF_VISIBLE, 1), 1);
    const uint32_t fresh = PackPos(b, o);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{a, fresh, 0}));
    EXPECT_EQ(Runs(fresh), "0:0/5");
    EXPECT_EQ(Line(fresh).fLineFlags, LF_VISIBLE);
    EXPECT_EQ(Line(fresh).UsedLen, 0);
    EXPECT_EQ(es()->dwLineCount, 3u);
    // The caret line moves from 0 to 1 with the line inserted behind it, and stays at 1 for the
    // second call.
    EXPECT_EQ(es()->dwCaretLine, 1u);
    // Set again because the first call replaced them with the new line's position.
    b = PosBlock(a);
    o = PosOffset(a);
    // With a final 0 the new line goes in front of the one named.
    ASSERT_EQ(SplitRunAt(0, doc(), es(), heap(), &block()->selection, nullptr, &b, &o, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{PackPos(b, o), a, fresh, 0}));
    EXPECT_EQ(es()->dwCaretLine, 1u);
}

TEST_F(LineStore, AccessFailsSafelyOnceTheMemoryManagerIsReleased) {
    // The store's handles are still in the document, but the blocks behind them are gone. Each
    // access has to notice this and answer false or null.
    ReleaseAllBlocks(heap());
    EXPECT_FALSE(LineStoreExists(doc(), heap()));
    EXPECT_EQ(LockLineRecord(doc(), heap(), 0, 0), nullptr);
    EXPECT_EQ(LockRunRecord(doc(), heap(), 0, sizeof(TextRun)), nullptr);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// The object's record and the list elements both begin with the same 4-byte value, and removing
// the run looks the element up by it.
TEST_F(LineStore, AnObjectRunTakesItsValueOutOfTheObjectValueList) {
    GArray values{};
    InitArray16(&values);
    doc()->lpObjectValues = &values;
    const uint32_t pos = AppendLine("a\x06", {{RK_TEXT, 1}, {RK_OBJECT, 1}});
    const MemHandle object = ObjectOf(pos, 1);
    auto* rec = static_cast<uint8_t*>(LockBlock(heap(), object));
    const uint32_t value = 0x12345678;
    std::memcpy(rec, &value, 4);
    UnlockBlock(heap(), object);
    uint8_t element[16] = {};
    std::memcpy(element, &value, 4);
    GArrayAdd(element, &values);
    // A second value that belongs to no run and has to stay in the list.
    const uint32_t other = 7;
    std::memcpy(element, &other, 4);
    GArrayAdd(element, &values);

    LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
    // The run after the named one is removed, so naming the text run takes out the object.
    RemoveRunRecord(doc(), heap(), line, line->wFirstRunBlock, line->wFirstRunOffset, 0);
    UnlockLineRecord(doc(), heap(), PosBlock(pos));
    EXPECT_EQ(values.wArrayCount, 1);
    // 0 means the value was not found, so the element that went was the object's and not the other
    // one.
    EXPECT_EQ(GArrayRemoveValue(value, &values), 0);
    EXPECT_EQ(GArrayRemoveValue(other, &values), 1);
    doc()->lpObjectValues = nullptr;
    FreeArray16(&values);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// Sums the free bytes of all segments of the heap, so the result does not depend on which segment
// a block was placed in.
uint32_t FreeHeapBytes(const MemoryManager* mm) {
    uint32_t n = 0;
    for (const MemSegment* s = mm->lpFirstSegment; s; s = s->lpNext) n += s->wFreeBytes;
    return n;
}

TEST_F(LineStore, RemovingADrawingOrItsLineFreesItsSegmentsAndWhatItsRunsOwn) {
    // Removes the drawing's run alone in the first round and the whole line in the second.
    const bool wholeLine[] = {false, true};
    for (const bool whole : wholeLine) {
        SCOPED_TRACE(whole ? "line removed" : "run removed");
        GArray values{};
        InitArray16(&values);
        doc()->lpObjectValues = &values;
        // Taken before the line is made, so the removal of the whole line has to bring back this
        // very number.
        const uint32_t freeBefore = FreeHeapBytes(heap());
        const uint32_t pos = AppendLine("\x05\x07", {{RK_LINE, 1}, {RK_OBJECT, 1}});
        // Two segments behind the drawing's record.
        MemHandle chain = 0;
        // Each node starts with the handle of the one made before it. The first gets 0 and so ends
        // the chain, and the last one made is its head.
        for (int i = 0; i < 2; ++i) {
            const MemHandle node = AllocBlock(heap(), 14);
            auto* n = static_cast<uint8_t*>(LockBlock(heap(), node));
            std::memset(n, 0, 14);
            std::memcpy(n, &chain, 4);
            UnlockBlock(heap(), node);
            chain = node;
        }
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 0)));
        // The drawing's record keeps the head of the chain at byte 12.
        std::memcpy(rec + 12, &chain, 4);
        UnlockBlock(heap(), ObjectOf(pos, 0));
        const uint32_t value = 0x00020001;
        rec = static_cast<uint8_t*>(LockBlock(heap(), ObjectOf(pos, 1)));
        std::memcpy(rec, &value, 4);
        UnlockBlock(heap(), ObjectOf(pos, 1));
        uint8_t element[16] = {};
        std::memcpy(element, &value, 4);
        GArrayAdd(element, &values);

        if (whole) {
            // Position 0 is the last line, so the line in front of it, the one just made, is
            // removed.
            EXPECT_GT(RemoveLineRecordBefore(doc(), heap(), 0, 0, nullptr), 0);
            EXPECT_EQ(FreeHeapBytes(heap()), freeBefore) << "nothing of the line is left in the heap";
            EXPECT_EQ(values.wArrayCount, 0) << "the object's value went with it";
        } else {
            const uint32_t freeWithLine = FreeHeapBytes(heap());
            LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
            // Position 0,0 names no run, so the line's first run goes, here the drawing.
            RemoveRunRecord(doc(), heap(), line, 0, 0, 1);
            UnlockLineRecord(doc(), heap(), PosBlock(pos));
            // The record of 36 bytes and two segments of 14 come back, each of the three with its
            // block header.
            EXPECT_EQ(FreeHeapBytes(heap()), freeWithLine + 36 + 2 * 14 + 3 * sizeof(BlockHeader))
                << "the record and both segments are free";
            // Clears the rest of the line while the value list still exists, as its object run has
            // a value in there.
            EXPECT_EQ(RemoveLineRecordBefore(doc(), heap(), 0, 0, nullptr) > 0, true);
        }
        // The list is local to this round, so the document's pointer is cleared before the list is
        // freed.
        doc()->lpObjectValues = nullptr;
        FreeArray16(&values);
    }
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// Every offset of a block and past it, a slot's start or not, is answered as the remainder and
// quotient by the record size answer it, by cursors and record locks alike.
template <class Record> void ExpectSlotsAsDivisionFinds(DocContext* doc, MemoryManager* heap, win16::HGLOBAL table,
                                                        uint16_t slots) {
    constexpr bool runs = std::is_same_v<Record, TextRun>;
    // One cursor stays open through the whole loop, next to the record locks. Nothing here adds a
    // block, so the table need not grow.
    StoreCursor<Record> cursor(heap, table);
    // The counter is wider than an offset, because a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (uint32_t offset = 0; offset <= 0xFFFF; ++offset) {
        const auto o = static_cast<uint16_t>(offset);
        // Two conditions: the offset is a multiple of the record size, and the slot number lies
        // below the number of slots.
        const bool slot = o % sizeof(Record) == 0 && o / sizeof(Record) < slots;
        ASSERT_EQ(OnRecordStart<Record>(o), o % sizeof(Record) == 0) << o;
        ASSERT_EQ(cursor.At(0, o) != nullptr, slot) << "cursor at " << o;
        // Both branches have to compile for either record type, hence the casts, although only the
        // one that matches Record is run.
        Record* locked = runs ? reinterpret_cast<Record*>(LockRunRecord(doc, heap, 0, o))
                              : reinterpret_cast<Record*>(LockLineRecord(doc, heap, 0, o));
        // The one difference between the two ways in: a cursor finds run slot 0, while a record
        // lock refuses it.
        ASSERT_EQ(locked != nullptr, slot && (!runs || o != 0)) << "lock at " << o;
        if (!locked) continue;
        if constexpr (runs)
            UnlockRunRecord(doc, heap, 0);
        else
            UnlockLineRecord(doc, heap, 0);
    }
}

// Block 0 of each table is enough. Nearly all of its slots are unused in a new document, so this
// also shows that a position is judged by its place and not by whether a record is in use.
TEST_F(LineStore, EveryOffsetOfABlockIsASlotExactlyWhenTheDivisionSaysSo) {
    ExpectSlotsAsDivisionFinds<LineRecord>(doc(), heap(), doc()->hglbLineTable, kLineSlots);
    ExpectSlotsAsDivisionFinds<TextRun>(doc(), heap(), doc()->hglbRunTable, kRunSlots);
}

} // namespace
} // namespace kw::rtc::test
