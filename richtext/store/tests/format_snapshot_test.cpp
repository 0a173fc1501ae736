/*
 * Tests the stack of view states that OnPushState fills and OnPopState restores: caret, selection,
 * scroll position, view origin and some flag bits. A saved line is known by its packed position
 * and its line number together, because a freed slot can be taken by another line; when they no
 * longer agree, caret and view top go to the document start. The same fixture also serves checks
 * of ruler copying, of the class a column gets from its line's state and mark, and of hooks with
 * constant answers.
 */
#include "richtext/store/format_snapshot.h"

#include "store_fixture.h"

namespace kw::rtc::test {
namespace {

class StateStack : public StoreTest {
protected:
    // The snapshots hang off the document, so they are freed before the base fixture takes the
    // document down.
    void TearDown() override {
        FreeFormatSnapshotStack(doc());
        StoreTest::TearDown();
    }
    void Push() { OnPushState(0, block(), 0, 0); }
    void Pop() { OnPopState(0, block(), 0, 0); }
    // Fills in both ends and raises SF_SELECTION; the flag decides whether the stored ends count
    // as a selection.
    void Select(uint16_t colA, uint32_t lineA, uint16_t colB, uint32_t lineB) {
        block()->selection = Selection{colA, lineA, colB, lineB, nullptr};
        es()->wStateFlags |= SF_SELECTION;
    }
};

TEST_F(StateStack, PopBeforeAnyPushChangesNothing) {
    const uint32_t a = AppendLine("abc", {{RK_TEXT, 3}});
    PutCaret(a, 2, 0);
    Pop();
    // Popping does not create the stack as a side effect.
    EXPECT_EQ(doc()->lpSnapshots, nullptr);
    EXPECT_EQ(es()->wCaretColumn, 2);
}

TEST_F(StateStack, PopRestoresCaretSelectionAndViewInStackOrder) {
    const uint32_t a = AppendLine("abcdef", {{RK_TEXT, 6}});
    const uint32_t b = AppendLine("ghi", {{RK_TEXT, 3}});
    PutCaret(a, 4, 0);
    Select(1, 0, 4, 0);
    es()->dwScrollX = 7;
    // A negative origin shows that the sign survives the 64-bit save and restore.
    es()->qwViewOrigin = MakeInt64(-30);
    Push();
    PutCaret(b, 1, 1);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    es()->dwScrollX = 0;
    Push();
    // Position 0 names no line record; with line number 2 the caret stands after both lines, away
    // from either saved place.
    PutCaret(0, 0, 2);

    Pop();
    // The second push comes back first: the caret on b and no selection.
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), b);
    EXPECT_EQ(es()->wCaretColumn, 1);
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    Pop();
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), a);
    EXPECT_EQ(es()->wCaretColumn, 4);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_TRUE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(block()->selection.wColumnA, 1);
    EXPECT_EQ(block()->selection.wColumnB, 4);
    EXPECT_EQ(es()->dwScrollX, 7u);
    EXPECT_EQ(Int64Value(es()->qwViewOrigin), -30);
    // A third pop finds the stack empty.
    PutCaret(b, 2, 1);
    Pop();
    EXPECT_EQ(es()->wCaretColumn, 2);
}

TEST_F(StateStack, PopNeverClearsTheModifiedFlagButRestoresTheOthers) {
    const uint32_t a = AppendLine("abc", {{RK_TEXT, 3}});
    PutCaret(a);
    es()->wMiscFlags |= MF_PENDINGALIGN;
    Push();
    // Set after the push, so restoring the saved bits blindly would mark a changed document as
    // unmodified.
    es()->wStateFlags |= SF_MODIFIED;
    es()->wMiscFlags &= static_cast<uint16_t>(~MF_PENDINGALIGN);
    es()->wStateFlags |= SF_DRAWING; // not a saved bit
    Pop();
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    EXPECT_TRUE(es()->wMiscFlags & MF_PENDINGALIGN);
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);
}

TEST_F(StateStack, ACaretLineRemovedSinceThePushFallsBackToTheDocumentStart) {
    const uint32_t a = AppendLine("abc", {{RK_TEXT, 3}});
    const uint32_t b = AppendLine("defgh", {{RK_TEXT, 5}});
    PutCaret(b, 4, 1);
    es()->wViewTopBlock = PosBlock(b);
    es()->wViewTopOffset = PosOffset(b);
    es()->dwViewTopLine = 1;
    Push();
    // Position 0 stands for the end of the document, so the line before it is the last one.
    RemoveLineRecordBefore(doc(), heap(), 0, 0, nullptr); // removes b
    PutCaret(0, 0, 1);
    Pop();
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), a);
    // The column is dropped with the line: the saved 4 would lie past the three characters of a.
    EXPECT_EQ(es()->wCaretColumn, 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(PackPos(es()->wViewTopBlock, es()->wViewTopOffset), a);
    EXPECT_EQ(es()->dwViewTopLine, 0u);
}

TEST_F(StateStack, ACaretLineWhoseSlotANewLineTookFallsBackToTheDocumentStart) {
    const uint32_t a = AppendLine("abc", {{RK_TEXT, 3}});
    const uint32_t b = AppendLine("defgh", {{RK_TEXT, 5}});
    const uint32_t c = AppendLine("ij", {{RK_TEXT, 2}});
    PutCaret(b, 4, 1);
    es()->wViewTopBlock = PosBlock(b);
    es()->wViewTopOffset = PosOffset(b);
    es()->dwViewTopLine = 1;
    Push();
    // Frees the slot of b, the line before c, and makes c line number 1.
    RemoveLineRecordBefore(doc(), heap(), PosBlock(c), PosOffset(c), nullptr);
    uint16_t nb = 0, no = 0;
    ASSERT_EQ(InsertLineRecord(0, doc(), es(), heap(), b, 0, 0, &nb, &no), 1) << "a new line at the end";
    ASSERT_EQ(PackPos(nb, no), b) << "the new line takes the freed slot";
    PutCaret(c, 0, 1);
    Pop();
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), a);
    EXPECT_EQ(es()->wCaretColumn, 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(PackPos(es()->wViewTopBlock, es()->wViewTopOffset), a);
    EXPECT_EQ(es()->dwViewTopLine, 0u);

    // The same slot still at its pushed number is the pushed line.
    PutCaret(c, 1, 1);
    Push();
    PutCaret(a, 0, 0);
    Pop();
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), c);
    EXPECT_EQ(es()->dwCaretLine, 1u);
}

TEST_F(StateStack, ACopiedRulerLeavesItsMarkerStopsBehind) {
    // A ruler with a single stop comes back as the same handle, even when that stop is of kind 4.
    // With more stops, those of kinds 4 and 5 are left out and the rest keep their order: 0, 4, 1,
    // 5 becomes 0, 1.
    struct Case {
        std::vector<uint8_t> kinds;
        bool same;
        std::vector<uint8_t> kept;
    } cases[] = {{{4}, true, {4}}, {{0, 4, 1, 5}, false, {0, 1}}, {{4, 5}, false, {}}};
    for (const Case& c : cases) {
        LineRecord line{};
        line.fLineFlags = LF_RULER;
        // A ruler block is a count byte, one spare byte and 10 bytes for each stop, with the kind
        // at byte 8 of the stop.
        line.mhRuler = AllocBlock(heap(), static_cast<uint32_t>(c.kinds.size() * 10 + 2));
        auto* ruler = static_cast<uint8_t*>(LockBlock(heap(), line.mhRuler));
        ruler[0] = static_cast<uint8_t>(c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            // Fills the eight position bytes with the stop's number from 1, so a copied stop shows
            // where it came from.
            std::memset(ruler + 2 + i * 10, static_cast<int>(i + 1), 8);
            ruler[2 + i * 10 + 8] = c.kinds[i];
        }
        UnlockBlock(heap(), line.mhRuler);
        const MemHandle copy = CloneRulerDropIndents(doc(), heap(), &line);
        EXPECT_EQ(copy == line.mhRuler, c.same);
        std::vector<uint8_t> kept;
        // A ruler that loses both stops may come back as 0, in which case there is nothing to lock
        // and the kept list stays empty.
        if (copy) {
            auto* r = static_cast<uint8_t*>(LockBlock(heap(), copy));
            for (int i = 0; i < r[0]; ++i) kept.push_back(r[2 + i * 10 + 8]);
            if (!c.same) {
                EXPECT_EQ(r[2], 1); // the first kept entry's positions came along
            }
            UnlockBlock(heap(), copy);
        }
        EXPECT_EQ(kept, c.kept);
    }
    LineRecord none{};
    EXPECT_EQ(CloneRulerDropIndents(doc(), heap(), &none), 0u);
}

TEST_F(StateStack, ContinuationStateClassesByColumn) {
    // For state 1 with mark 5, columns 1 to 4 are class 0, while column 0 and columns from 5 on
    // are class 1; mark 0 leaves no such gap. State 6 gives the same answers, with class 1 rather
    // than 6. State 4 is still class 0 at its mark, and states 2, 3 and 8 answer with themselves
    // inside the gap.
    struct Case {
        uint8_t state, mark, column, cls;
    } cases[] = {
        {0, 3, 1, 0}, {1, 0, 0, 1}, {1, 0, 9, 1}, {1, 5, 0, 1}, {1, 5, 1, 0}, {1, 5, 4, 0},
        {1, 5, 5, 1}, {1, 5, 9, 1}, {6, 5, 0, 1}, {6, 5, 4, 0}, {6, 5, 5, 1}, {4, 5, 5, 0},
        {5, 5, 6, 5}, {7, 2, 0, 7}, {2, 5, 1, 2}, {3, 5, 1, 3}, {8, 5, 1, 8},
    };
    for (const Case& c : cases) {
        LineRecord line{};
        line.bLineState = c.state;
        line.bLineMark = c.mark;
        uint8_t mark = 0;
        EXPECT_EQ(ClassifyRunAt(doc(), heap(), &line, c.column, &mark), c.cls)
            << "state " << int(c.state) << " mark " << int(c.mark) << " column " << int(c.column);
        // The mark is reported whatever the class, including for state 0.
        EXPECT_EQ(mark, c.mark);
    }
}

TEST_F(StateStack, TheWordHooksAnswerZeroWhateverTheyAreGiven) {
    // Zeros, distinct values and the 16-bit maximum show that no argument leaks into the result.
    struct Case {
        uint16_t a, b, c, d, e, f;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    for (const Case& k : cases) {
        EXPECT_EQ(HookZero2(k.a, k.b), 0) << k.a;
        EXPECT_EQ(HookZero4(k.a, k.b, k.c, k.d), 0) << k.a;
        EXPECT_EQ(HookZero6(k.a, k.b, k.c, k.d, k.e, k.f), 0) << k.a;
    }
    EXPECT_EQ(DefaultCallback13(), 1);
}

} // namespace
} // namespace kw::rtc::test
