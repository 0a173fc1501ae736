// The undo list: depth, kinds, runs, merging of typed characters, positions that follow layout,
// and the modified mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/lifecycle.h"
#include "richtext/engine/undo_records.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// A record that logs its undo into a shared trace and answers as told.
class TraceRecord : public UndoRecord {
public:
    // The default answer 1 lets a run of undos go on; a test passes 0 to make this record fail.
    TraceRecord(std::string* trace, char name, uint16_t kind, uint16_t answer = 1)
        : trace_(trace), name_(name), kind_(kind), answer_(answer) {}
    uint16_t Kind() const override { return kind_; }
    // Logs the name first, then 'I' if insert mode is on and 'D' if drawing is on at that moment,
    // so "bI" means record b ran in insert mode with drawing off.
    uint16_t Undo(HWND, DocContext*, EditState* es, MemoryManager*, Selection*, PageSetup*) override {
        *trace_ += name_;
        if (es->wViewFlags & VF_INSERT) *trace_ += 'I';
        if (es->wStateFlags & SF_DRAWING) *trace_ += 'D';
        return answer_;
    }

private:
    std::string* trace_;
    char name_;
    uint16_t kind_;
    uint16_t answer_;
};

// Gives each test a fresh engine window with undo switched on, and reaches its edit state and undo
// list directly so that records can be pushed without any real editing.
class UndoTest : public EngineDesk {
protected:
    void SetUp() override {
        EngineDesk::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the window is used.
        if (HasFatalFailure()) return;
        engine_ = Create(VXS_UNDO);
        ASSERT_NE(engine_, 0);
        view_.emplace(engine_);
        ASSERT_TRUE(list());
    }
    void TearDown() override {
        // The view into the window's block is let go before the base class tears the desk down.
        view_.reset();
        EngineDesk::TearDown();
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(engine_, msg, wParam, lParam);
    }
    EditState* es() { return &(*view_)->edit; }
    UndoList* list() { return static_cast<UndoList*>((*view_)->doc.lpUndoList); }
    void Push(char name, uint16_t kind, uint16_t answer = 1) {
        UndoPush(list(), new TraceRecord(&trace_, name, kind, answer));
    }
    // Asks for index 0, 1, 2 and so on, newest record first, until the answer is negative. The
    // cast to 16 bits is what makes the "no such record" answer read as -1.
    std::vector<int> Kinds() {
        std::vector<int> out;
        for (int i = 0;; ++i) {
            const int k = static_cast<int16_t>(Send(VXM_GETUNDOKIND, static_cast<WPARAM>(i)));
            if (k < 0) return out;
            out.push_back(k);
        }
    }
    // The record is given no position, so the caret has to be set before the push. The column is
    // that of the character itself, with the pad blanks in front of it.
    void TypeAt(uint32_t line, uint16_t column, uint16_t pad = 0) {
        es()->dwCaretLine = line;
        es()->wCaretColumn = column;
        UndoPush(list(), new UndoTyping(pad));
    }

    HWND engine_ = 0;
    std::optional<BlockView> view_;
    std::string trace_;
};

TEST_F(UndoTest, DepthDropsTheOldestAndClearingKeepsTheDepth) {
    EXPECT_EQ(Send(VXM_GETUNDODEPTH), 10);
    // The kinds pushed are 0 to 8, then 0 and 1. The eleventh push drops the first record, so the
    // list reads 1, 0, 8 down to 1 from the newest.
    for (int i = 0; i < 11; ++i) Push(static_cast<char>('a' + i), static_cast<uint16_t>(i % 9));
    EXPECT_EQ(Kinds(), (std::vector<int>{1, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
    // A depth of 0 is raised to 1, and shrinking the list keeps the newest record, here the one of
    // kind 1.
    Send(VXM_SETUNDODEPTH, 0);
    EXPECT_EQ(Send(VXM_GETUNDODEPTH), 1);
    EXPECT_EQ(Kinds(), std::vector<int>{1});
    Send(VXM_SETUNDODEPTH, 4);
    Send(VXM_CLEARUNDO);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
    EXPECT_EQ(Send(VXM_GETUNDODEPTH), 4);
    EXPECT_EQ(static_cast<int16_t>(Send(VXM_GETUNDOKIND, 0)), -1);
}

TEST_F(UndoTest, UndoRunsUpToWPlusOneRecordsAndStopsAtAFailure) {
    // The run takes w + 1 records from the newest down: w = 2 over a, b, c, d undoes d, c, b and
    // leaves a. Running out of records early still counts as success, but a record that answers 0
    // ends the run with result 0.
    struct Case {
        WPARAM w;
        std::vector<uint16_t> answers; // oldest first
        std::string trace;
        LRESULT result;
        size_t left;
    } cases[] = {
        {0, {1, 1, 1}, "c", 1, 2},
        {2, {1, 1, 1, 1}, "dcb", 1, 1},
        {5, {1, 1}, "ba", 1, 0},
        {3, {1, 0, 1}, "cb", 0, 1}, // the failing record is gone too
    };
    for (const Case& c : cases) {
        Send(VXM_CLEARUNDO);
        trace_.clear();
        char name = 'a';
        for (uint16_t answer : c.answers) Push(name++, 0, answer);
        const std::string plain = [&] {
            std::string t;
            // Insert mode is switched off first, so that finding it off after the run shows it was
            // restored.
            es()->wViewFlags &= ~VF_INSERT;
            const LRESULT r = Send(VXM_UNDO, c.w);
            EXPECT_EQ(r, c.result) << c.trace;
            // Keeps only the record names; the capital mode letters have a test of their own.
            for (char ch : trace_)
                if (ch >= 'a' && ch <= 'z') t += ch;
            return t;
        }();
        EXPECT_EQ(plain, c.trace);
        EXPECT_EQ(Kinds().size(), c.left) << c.trace;
        EXPECT_FALSE(es()->wViewFlags & VF_INSERT) << "the typing mode comes back after the run";
    }
}

TEST_F(UndoTest, UndoRunsInInsertModeAndKeepsTheOwnersDrawingOff) {
    Push('a', 0);
    Push('b', 0);
    es()->wViewFlags &= ~VF_INSERT;
    Send(VXM_UNDO);
    // The 'I' appears although insert mode was off before the message, and the 'D' is absent
    // although drawing is on again right after it.
    EXPECT_EQ(trace_, "bI") << "drawing is off during the run";
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);

    trace_.clear();
    Send(WM_SETREDRAW, 0);
    Send(VXM_UNDO);
    EXPECT_EQ(trace_, "aI");
    EXPECT_FALSE(es()->wStateFlags & SF_DRAWING) << "the owner's WM_SETREDRAW(0) stays in force";
}

TEST_F(UndoTest, GuardsRefuseWithoutUndoOrWhilePreviewing) {
    Push('a', 3);
    // Only the option is cleared, the record stays in the list: CANUNDO answers 1 again as soon as
    // the option is back.
    es()->wOptionFlags &= ~OF_UNDO;
    EXPECT_EQ(Send(VXM_UNDO), 0);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
    EXPECT_EQ(static_cast<int16_t>(Send(VXM_GETUNDOKIND, 0)), -1);
    EXPECT_EQ(trace_, "");
    EXPECT_EQ(RecordingUndoList(&(*view_)->doc, es()), nullptr);
    es()->wOptionFlags |= OF_UNDO;
    EXPECT_EQ(Send(VXM_CANUNDO), 1);
    // A nonzero preview window is enough to refuse, so the engine's own handle serves.
    es()->hwndPreview = engine_;
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
    es()->hwndPreview = 0;
}

TEST_F(UndoTest, PushesDuringAnUndoAreDropped) {
    class Pusher : public UndoRecord {
    public:
        explicit Pusher(UndoList* list) : list_(list) {}
        uint16_t Kind() const override { return 2; }
        uint16_t Undo(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*) override {
            // This push comes while the list is in the middle of its own undo. If it were kept,
            // the undo would leave a new step behind and CANUNDO would answer 1 below.
            UndoPush(list_, new UndoTyping());
            return 1;
        }

    private:
        UndoList* list_;
    };
    UndoPush(list(), new Pusher(list()));
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
}

TEST_F(UndoTest, TypedCharactersMergeOnlyDirectlyAfterEachOther) {
    TypeAt(0, 4);
    TypeAt(0, 5);
    TypeAt(0, 6);
    EXPECT_EQ(Kinds().size(), 1u) << "three letters in a row are one step";
    TypeAt(1, 0);
    TypeAt(0, 7);
    EXPECT_EQ(Kinds().size(), 3u) << "a letter elsewhere starts a step, and so does one after it";
    Send(VXM_CLEARUNDO);
    TypeAt(0, 1);
    // The three blanks fill columns 2 to 4, directly behind the letter at column 1, and still the
    // pad alone prevents a merge.
    TypeAt(0, 5, 3);
    EXPECT_EQ(Kinds().size(), 2u) << "a letter that needed fill blanks starts a step";
    es()->wCaretColumn = 6;
    UndoPush(list(), new UndoTab());
    TypeAt(0, 7);
    EXPECT_EQ(Kinds().size(), 4u) << "a tab is a step of its own";
    auto* head = static_cast<UndoTyping*>(list()->HeadRecord());
    // The letter at column 7 stands right after the tab at column 6, yet it begins a new record
    // with a count of one.
    EXPECT_EQ(head->wCount, 1);
}

TEST_F(UndoTest, OverwrittenBytesCollectInTypingOrder) {
    es()->dwCaretLine = 0;
    es()->wCaretColumn = 2;
    UndoPush(list(), new UndoTyping(0, 'x'));
    es()->wCaretColumn = 3;
    UndoPush(list(), new UndoTyping(0, 'y'));
    es()->wCaretColumn = 4;
    // This character overwrote nothing, so it raises the count to 3 but adds no byte to the
    // collected "xy".
    UndoPush(list(), new UndoTyping());
    auto* head = static_cast<UndoTyping*>(list()->HeadRecord());
    EXPECT_EQ(head->wCount, 3);
    EXPECT_EQ(head->overwritten, "xy");
}

TEST_F(UndoTest, TheNewestRecordFollowsLayoutAndTheOlderOnesGo) {
    struct Case {
        bool insert;
        uint8_t fitFlags;
        int16_t removed;
        uint32_t line;
        uint16_t column;
        uint32_t wantLine;
        uint16_t wantColumn;
    } cases[] = {
        // Three bytes from column 7 of line 2 went to the start of line 3.
        {true, 0, 0, 2, 9, 3, 2},
        {true, 0, 0, 2, 7, 2, 7},
        {true, 0, 0, 3, 1, 3, 4},
        {true, BF_CONTINUATION, 0, 3, 1, 4, 1},
        {true, BF_CONTINUATION, 0, 2, 8, 3, 1},
        // Two bytes from the head of line 3 went to the end of line 2, which held 5.
        {false, 0, 0, 3, 1, 2, 6},
        {false, 0, 0, 3, 4, 3, 2},
        {false, 0, 0, 4, 1, 4, 1},
        {false, 0, 1, 3, 2, 2, 7},
        {false, 0, 1, 5, 1, 4, 1},
    };
    for (const Case& c : cases) {
        Send(VXM_CLEARUNDO);
        // Two older records lie under the one being tested; any adjustment has to drop them, even
        // where the newest position does not change.
        Push('a', 0);
        Push('b', 0);
        es()->dwCaretLine = c.line;
        es()->wCaretColumn = c.column;
        // The B end of the range starts at the caret, so the record's own position and this end
        // must move alike.
        Selection range{1, c.line, c.column, c.line, nullptr};
        UndoPush(list(), new UndoInsertRange(range));
        BreakParam bp{};
        if (c.insert) {
            bp.dwLine = 2;
            bp.Offset = 7;
            bp.bFitFlags = c.fitFlags;
            UndoAdjustForInsert(list(), 3, &bp);
        } else {
            bp.dwLine = 3;
            UndoAdjustForRemove(list(), 2, c.removed, 0, 5, 2, &bp);
        }
        // Must stop the test on failure, because the cast below relies on the head being the kind
        // 6 record.
        ASSERT_EQ(Kinds(), std::vector<int>{6});
        auto* head = static_cast<UndoInsertRange*>(list()->HeadRecord());
        EXPECT_EQ(head->dwLine, c.wantLine) << c.line << ":" << c.column;
        EXPECT_EQ(head->wColumn, c.wantColumn) << c.line << ":" << c.column;
        EXPECT_EQ(head->rRange.dwLineB, c.wantLine);
        EXPECT_EQ(head->rRange.wColumnB, c.wantColumn);
    }
}

TEST_F(UndoTest, OnlyTheFirstModificationIsAnnounced) {
    es()->wOptionFlags |= OF_NOTIFY;
    es()->wStateFlags &= ~SF_MODIFIED;
    // Forgets notifications sent so far, so that the codes checked at the end come from the three
    // calls below.
    parent().clear();
    SetModifiedFlag(engine_, es(), 1);
    SetModifiedFlag(engine_, es(), 1);
    // Clearing the mark sends nothing, so the list still holds one code.
    SetModifiedFlag(engine_, es(), 0);
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_MODIFIED});
}

TEST_F(UndoTest, ARecordThatCannotPlaceItsCaretFails) {
    Selection range{0, 40, 0, 40, nullptr};
    UndoPush(list(), new UndoInsertRange(range));
    EXPECT_EQ(Send(VXM_UNDO), 0);
    EXPECT_EQ(Send(VXM_CANUNDO), 0);
}

} // namespace
} // namespace kw::rtc::test
