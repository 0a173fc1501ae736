// Long walks along the line chain pass whole stretches of a line block by the block's summary.
// They must end where a walk that reads every line ends: the same walks are made once with every
// line block locked for writing, which leaves no summary standing, and once without. Lines come
// in every height, with page ends, hidden and invisible lines, and the chain is shuffled across
// the blocks by insertions and removals; the summaries are checked after every step.
#include <algorithm>
#include <random>
#include <vector>

#include "richtext/store/line_summary.h"
#include "richtext/store/memory_manager.h"
#include "store_fixture.h"

namespace kw::rtc::test {
namespace {

struct CountWalk {
    int32_t steps;
    uint32_t pos;
    int16_t pageEnds;
    int64_t delta;
    bool operator==(const CountWalk&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CountWalk& w) {
    return os << w.steps << " lines to " << std::hex << w.pos << std::dec << ", " << w.pageEnds << " page ends, "
              << w.delta << " px";
}

class LineSummaryTest : public StoreTest {
protected:
    uint16_t RandomFlags() {
        uint16_t flags = LF_HARDEND;
        if (rng_() % 12) flags |= LF_VISIBLE;
        if (rng_() % 8 == 0) flags |= LF_HIDDEN;
        if (rng_() % 10 == 0) flags |= (rng_() % 2) ? LF_PAGEEND : LF_FORCEDPAGEEND;
        return flags;
    }
    uint16_t RandomHeight() {
        static const uint16_t heights[] = {0, 12, 12, 12, 12, 16, 40};
        return heights[rng_() % 7];
    }
    void Describe(uint32_t pos) {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        const uint16_t h = RandomHeight();
        line->wAscent = static_cast<uint16_t>(h - h / 4);
        line->wDescent = static_cast<uint16_t>(h / 4);
        line->fLineFlags = RandomFlags();
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    void Build(int lines) {
        for (int i = 0; i < lines; ++i) Describe(AppendLine("", {{RK_TEXT, 0}}));
    }
    // A line in front of a random one, its slot taken near another random line; or a line gone.
    void Shuffle() {
        const std::vector<uint32_t> all = Walk();
        const uint32_t before = all[rng_() % all.size()];
        if (rng_() % 3 == 0 && all.size() > 2) {
            // What the removal answers is the line's height, which may be 0.
            RemoveLineRecordBefore(doc(), heap(), PosBlock(before), PosOffset(before), nullptr);
            es()->dwLineCount = static_cast<uint32_t>(Walk().size());
            return;
        }
        uint16_t b = 0, o = 0;
        const uint32_t hint = all[rng_() % all.size()];
        ASSERT_EQ(InsertLineRecord(0, doc(), es(), heap(), hint, PosBlock(before), PosOffset(before), &b, &o), 1);
        ++es()->dwLineCount;
        SetRuns(LockLineRecord(doc(), heap(), b, o), {{RK_TEXT, 0}});
        UnlockLineRecord(doc(), heap(), b);
        Describe(PackPos(b, o));
    }

    // Every line block locked for writing while a walk runs: no summary holds, none can be made.
    template <class F> auto Held(F walk) {
        std::vector<MemHandle> blocks;
        {
            BlockTable table(doc()->hglbLineTable);
            for (uint16_t d = 0; d < table.Count(); ++d) blocks.push_back(table.Entry(d)->mhBlock);
        }
        for (MemHandle h : blocks) EXPECT_NE(LockBlock(heap(), h), nullptr);
        auto result = walk();
        for (MemHandle h : blocks) UnlockBlock(heap(), h);
        return result;
    }

    CountWalk ByCount(uint32_t from, uint32_t number, int32_t n, int16_t all) {
        PutCaret(from, 0, number);
        CountWalk w{};
        uint16_t b = 0, o = 0;
        Int64 delta{};
        w.steps = StepLinesByCount(doc(), es(), heap(), n, &b, &o, &w.pageEnds, &delta, all);
        w.pos = PackPos(b, o);
        w.delta = Int64Value(delta);
        return w;
    }

    void ExpectWalksAsLineByLine(int walks) {
        const std::vector<uint32_t> all = Walk();
        for (int k = 0; k < walks; ++k) {
            const uint32_t from = static_cast<uint32_t>(rng_() % all.size());
            const auto n = static_cast<int32_t>(rng_() % (2 * all.size() + 40)) - static_cast<int32_t>(all.size() + 20);
            const auto every = static_cast<int16_t>(rng_() % 2);
            es()->wViewFlags = (rng_() % 2) ? VF_SHOWHIDDEN : 0;
            const CountWalk read = Held([&] { return ByCount(all[from], from, n, every); });
            const CountWalk skipped = ByCount(all[from], from, n, every);
            ASSERT_EQ(skipped, read) << "from line " << from << " by " << n << (every ? ", every line" : "")
                                     << (es()->wViewFlags ? ", hidden shown" : "");
            ASSERT_EQ(LineSummaryFault(doc(), heap()), "");
        }
    }

    std::mt19937 rng_{7};
};

TEST_F(LineSummaryTest, WalksByCountEndWhereALineByLineWalkEnds) {
    Build(1500);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (int i = 0; i < 12; ++i) Shuffle();
        ASSERT_EQ(LineSummaryFault(doc(), heap()), "");
        ExpectWalksAsLineByLine(6);
        // A change of one line leaves the summaries of the other blocks standing.
        Describe(Walk()[rng_() % es()->dwLineCount]);
        ASSERT_EQ(LineSummaryFault(doc(), heap()), "");
    }
}

TEST_F(LineSummaryTest, WalksOverBlocksInTheSwapFileEndWhereALineByLineWalkEnds) {
    heap()->wMaxSegsInMemory = 4;
    Build(2500);
    for (int step = 0; step < 20; ++step) {
        for (int i = 0; i < 8; ++i) Shuffle();
        ExpectWalksAsLineByLine(4);
    }
}

// The segments of the line blocks that are in the swap file.
std::vector<uint16_t> SwappedLineBlocks(DocContext* doc, MemoryManager* heap) {
    std::vector<uint16_t> out;
    BlockTable table(doc->hglbLineTable);
    for (uint16_t d = 0; d < table.Count(); ++d)
        if (SegmentOfHandle(heap, table.Entry(d)->mhBlock)->wSegState == SEG_SWAPPED) out.push_back(d);
    return out;
}

TEST_F(LineSummaryTest, ALongWalkLeavesTheBlocksItPassesInTheSwapFile) {
    heap()->wMaxSegsInMemory = 4;
    Build(3000);
    const std::vector<uint32_t> all = Walk();
    ByCount(all.front(), 0, 3000, 1);
    // Read every line's text: the line blocks leave memory for the text blocks.
    for (uint32_t pos : all) {
        const LineRecord line = Line(pos);
        if (line.mhText) {
            LockBlockToRead(heap(), line.mhText);
            UnlockBlock(heap(), line.mhText);
        }
    }
    std::vector<uint16_t> passed;
    for (uint16_t d : SwappedLineBlocks(doc(), heap()))
        if (d != PosBlock(all.front()) && d != 0) passed.push_back(d);
    ASSERT_GE(passed.size(), 3u);
    const CountWalk w = ByCount(all.front(), 0, 3000, 1);
    EXPECT_EQ(w.pos, all.back());
    const std::vector<uint16_t> after = SwappedLineBlocks(doc(), heap());
    for (uint16_t d : passed) EXPECT_NE(std::find(after.begin(), after.end(), d), after.end()) << "block " << d;
}

TEST_F(LineSummaryTest, TheCheckNamesASummaryThatNoLongerMatchesItsLines) {
    Build(600);
    ASSERT_NE(PosBlock(Walk()[500]), PosBlock(Walk()[0]));
    const std::vector<uint32_t> all = Walk();
    ByCount(all.front(), 0, 599, 1);
    ASSERT_EQ(LineSummaryFault(doc(), heap()), "");
    // A write through a lock taken to read leaves the segment's stamp as it was.
    const uint32_t pos = all[500];
    auto* base = static_cast<uint8_t*>(const_cast<void*>(LockBlockToRead(heap(), [&] {
        BlockTable table(doc()->hglbLineTable);
        return table.Entry(PosBlock(pos))->mhBlock;
    }())));
    reinterpret_cast<LineRecord*>(base + PosOffset(pos))->wAscent += 7;
    BlockTable table(doc()->hglbLineTable);
    UnlockBlock(heap(), table.Entry(PosBlock(pos))->mhBlock);
    EXPECT_EQ(LineSummaryFault(doc(), heap()),
              "the summary of line block " + std::to_string(PosBlock(pos)) + " does not match its lines");
}

} // namespace
} // namespace kw::rtc::test
