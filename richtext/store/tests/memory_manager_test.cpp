/*
 * Exercises a heap that packs blocks into segments of 16388 bytes and moves whole segments to a
 * swap file when too many are in memory. A block handle carries the segment number in its high
 * word and the offset of the block's data in its low word, just behind a 4-byte header, so tests
 * read placement straight from handles. The fixture opens one manager for each test and records
 * what its owner window's parent is told. Tests then force swapping by lowering the segment limit,
 * or arm faults in memory and file calls, and compare contents, bookkeeping and notifications
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "testkit/desktop.h"
#include "testkit/testparent.h"
#include "win16/faults.h"
#include "win16/handles.h"
#include "win16/win16.h"

namespace kw::rtc {
namespace {

using namespace win16;

// A block of this size fills a segment: 16384 data bytes and the 4-byte header make 16388, which
// is wSegSize. Tests use it to give a block a segment of its own and so control which segments
// swap.
constexpr uint32_t kMaxData = kSegmentData; // 16384

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

// A memory manager whose notifications reach a recording parent through a child window.
class Heap : public kw::test::Desktop {
protected:
    // The order matters: the owner is created as a child of the parent, and the swap file is
    // opened in the name of the owner. An ASSERT here stops a test that would otherwise run
    // without a usable manager.
    void SetUp() override {
        Desktop::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.cbWndExtra = 2;
        wc.lpszClassName = "KwHeapOwner";
        RegisterClass(&wc);
        parent_ = std::make_unique<kw::test::TestParent>();
        owner_ = CreateWindow("KwHeapOwner", "", WS_CHILD, 0, 0, 10, 10, *parent_, 77, 0, nullptr);
        ASSERT_NE(owner_, 0);
        ASSERT_EQ(OpenSwapFile(owner_, &mm_, kMaxData), 1);
    }
    // Blocks and the swap file go first, while the owner window still exists, and the child window
    // goes before its parent. Releasing the blocks here also has to work for tests that have
    // released them already.
    void TearDown() override {
        ReleaseAllBlocks(&mm_);
        // A test may have set this reserve, and the heap may have given it up since; the field is
        // then 0 and there is nothing to free.
        if (doc_.hglbReserve) GlobalFree(doc_.hglbReserve);
        DestroyWindow(owner_);
        parent_.reset();
        Desktop::TearDown();
    }

    // Codes are listed in order of arrival since the test began, so an empty list shows that the
    // heap told the parent nothing.
    std::vector<WORD> Codes() const {
        std::vector<WORD> codes;
        for (const auto& r : parent_->notifications()) codes.push_back(r.code());
        return codes;
    }
    MemSegment* Seg(MemHandle h) { return SegmentOfHandle(&mm_, h); }
    // Copies the header from the bytes just in front of the data pointer. The copy is made under a
    // lock, because the segment may leave memory once it is unlocked. The handle must name a live
    // block.
    BlockHeader HeaderOf(MemHandle h) {
        auto* p = static_cast<uint8_t*>(LockBlock(&mm_, h));
        BlockHeader hdr{};
        std::memcpy(&hdr, p - sizeof hdr, sizeof hdr);
        UnlockBlock(&mm_, h);
        return hdr;
    }
    // The write lock makes the segment dirty, so a later swap-out has to write it. The handle
    // comes back even if the lock failed; a caller that cares checks the contents with HoldsOnly.
    MemHandle Filled(uint32_t size, uint8_t value) {
        const MemHandle h = AllocBlock(&mm_, size);
        if (auto* p = static_cast<uint8_t*>(LockBlock(&mm_, h))) {
            std::memset(p, value, size);
            UnlockBlock(&mm_, h);
        }
        return h;
    }
    // A failed lock counts as a mismatch. The check itself can change what is in memory: it reads
    // a swapped segment back, which may push another out, and its write lock leaves the segment
    // dirty. Assertions about segment states therefore have to stand in the right order around it.
    bool HoldsOnly(MemHandle h, uint32_t size, uint8_t value) {
        auto* p = static_cast<uint8_t*>(LockBlock(&mm_, h));
        if (!p) return false;
        bool same = true;
        for (uint32_t i = 0; i < size; ++i) same = same && p[i] == value;
        UnlockBlock(&mm_, h);
        return same;
    }
    // Picks out segment memory by its size, 16384 + 4 = 16388 bytes, so that other global
    // allocations still succeed. With always false one allocation fails and later ones go through;
    // with true they go on failing until the faults are disarmed.
    void FailSegmentMemory(bool always) {
        ext::FaultSpec spec;
        spec.andAfter = always;
        spec.predicate = [](const ext::FaultContext& c) { return c.size == kMaxData + 4; };
        ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
    }

    MemoryManager mm_{};
    DocContext doc_{};
    std::unique_ptr<kw::test::TestParent> parent_;
    HWND owner_ = 0;
};

// The large sizes are chosen to look small once a header is added in 32 bits: 0xFFFFFFFC + 4 wraps
// to 0 and 0xFFFFFFFF + 4 to 3. Such a request must be refused on its original size. Zero is
// refused too.
TEST_F(Heap, RequestSizesAreCheckedWithoutWrapAround) {
    struct Case {
        uint32_t size;
        bool fits;
    } cases[] = {{1, true},  {kMaxData, true},    {kMaxData + 1, false},
                 {0, false}, {0xFFFFFFFC, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        const MemHandle h = AllocBlock(&mm_, c.size);
        EXPECT_EQ(h != 0, c.fits) << c.size;
        if (h) FreeBlock(&mm_, h);
    }
    // A full segment has no free list and no largest piece. The block also serves as the target of
    // the two growing calls below.
    const MemHandle whole = AllocBlock(&mm_, kMaxData);
    EXPECT_EQ(Seg(whole)->wFreeHead, kNoFreeBlock);
    EXPECT_EQ(Seg(whole)->wLargestFree, 0);
    EXPECT_EQ(ReAllocBlock(&mm_, whole, 0xFFFFFFFE), 0u);
    // Rounding up to sixteen could wrap before the header is even added: 0xFFFFFFF9 + 15 becomes
    // 8, which rounds down to 0.
    EXPECT_EQ(GrowBlock16(owner_, &doc_, &mm_, whole, 0xFFFFFFF9), 0u);
    // The failed calls must have left the old block alive, as a result of 0 from FreeBlock means
    // that it was freed.
    EXPECT_EQ(FreeBlock(&mm_, whole), 0u);
}

// The data size goes up to the next multiple of 16, with 16 as the least, and then the header is
// added: 17 becomes 32 + 4 = 36, and 100 becomes 112 + 4 = 116. Unlike AllocBlock, a size of 0
// gives a block.
TEST_F(Heap, GrowBlock16RoundsUpToSixteen) {
    struct Case {
        uint32_t size, blockSize;
    } cases[] = {{0, 20}, {1, 20}, {16, 20}, {17, 36}, {100, 116}};
    for (const Case& c : cases) {
        // A handle of 0 asks for a new block instead of growing an old one.
        const MemHandle h = GrowBlock16(owner_, &doc_, &mm_, 0, c.size);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(HeaderOf(h).wBlockSize, c.blockSize) << c.size;
        FreeBlock(&mm_, h);
    }
}

TEST_F(Heap, ASmallRemainderStaysWithTheBlockAndReallocKeepsItInPlace) {
    // The request needs 16381 + 4 = 16385 bytes and leaves 3, too few for a free block's header,
    // so the block's size includes them.
    const MemHandle h = AllocBlock(&mm_, kMaxData - 3);
    EXPECT_EQ(HeaderOf(h).wBlockSize, kMaxData + 4);
    EXPECT_EQ(Seg(h)->wFreeHead, kNoFreeBlock);
    EXPECT_EQ(ReAllocBlock(&mm_, h, kMaxData - 3), h);
    // Growing by the 3 bytes needs no move, because the block holds them already.
    EXPECT_EQ(ReAllocBlock(&mm_, h, kMaxData), h);
}

TEST_F(Heap, FreedBlocksCoalesceInAnyOrderAndTheEmptySegmentIsReused) {
    // Each row is an order of freeing four neighbours, so that a block is freed with a free piece
    // before it, behind it, on both sides or on neither.
    const uint16_t orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    for (const auto& order : orders) {
        // Sits in front of the four blocks and keeps the segment from emptying, so its free list
        // can still be examined after they are gone.
        const MemHandle keep = AllocBlock(&mm_, 10);
        MemHandle h[4];
        for (MemHandle& x : h) x = AllocBlock(&mm_, 1000);
        for (uint16_t i : order) EXPECT_EQ(FreeBlock(&mm_, h[i]), 0u);
        // The segment's record outlives its memory, so this pointer is still good after the
        // release below.
        MemSegment* seg = Seg(keep);
        // The kept block takes 10 + 4 = 14 bytes. That the largest piece equals the total as well
        // shows that no two neighbours were left apart.
        EXPECT_EQ(seg->wFreeBytes, mm_.wSegSize - 14);
        EXPECT_EQ(seg->wLargestFree, mm_.wSegSize - 14) << "one free block behind the kept one";
        EXPECT_EQ(FreeBlock(&mm_, keep), 0u);
        EXPECT_EQ(seg->wSegState, SEG_RELEASED);
        EXPECT_EQ(mm_.wSegsInMemory, 0);
    }
    // Four rounds have emptied the segment four times, and the table must still hold a single
    // entry.
    const MemHandle again = AllocBlock(&mm_, 10);
    EXPECT_EQ(HIWORD(again), 1) << "the released segment is filled again under its number";
    EXPECT_EQ(mm_.wSegCount, 1);
    EXPECT_EQ(mm_.wSegsInMemory, 1);
}

TEST_F(Heap, ABlockFreedBehindEveryFreeBlockIsAppendedAndCounted) {
    const MemHandle a = AllocBlock(&mm_, 100);
    const MemHandle b = AllocBlock(&mm_, 100);
    // Two blocks of 104 bytes come before it, so its 16384 - 208 + 4 = 16180 bytes end exactly at
    // 16388.
    const MemHandle c = AllocBlock(&mm_, kMaxData - 2 * 104); // fills the segment
    ASSERT_EQ(HIWORD(c), HIWORD(a));
    ASSERT_EQ(Seg(a)->wFreeHead, kNoFreeBlock);
    // The used block between them keeps the two freed pieces apart, so the second has to be linked
    // behind the first and included in both totals.
    FreeBlock(&mm_, a);
    FreeBlock(&mm_, c);
    // A handle gives the offset of the data, the free list the offset of the header, hence the 4
    // bytes between them.
    EXPECT_EQ(Seg(a)->wFreeHead, LOWORD(a) - 4);
    EXPECT_EQ(Seg(a)->wFreeBytes, 104 + (kMaxData + 4 - 2 * 104));
    EXPECT_EQ(Seg(a)->wLargestFree, kMaxData + 4 - 2 * 104);
    // Joins the pieces on both sides in one go, which empties the segment.
    FreeBlock(&mm_, b);
    EXPECT_EQ(Seg(a)->wSegState, SEG_RELEASED);
}

// Blocks made one after another for a walk go behind the block named, in its segment; when that is
// full, into the segment with the most room rather than into a hole that fits best among old blocks.
TEST_F(Heap, ABlockMadeAfterAnotherGoesBehindItOrWhereTheMostRoomIs) {
    // The layout is a at 0 to 1004, the hole to 1308, b to 2312 and free room behind that.
    const MemHandle a = AllocBlock(&mm_, 1000);
    const MemHandle hole = AllocBlock(&mm_, 300);
    const MemHandle b = AllocBlock(&mm_, 1000);
    FreeBlock(&mm_, hole); // in front of b, the best fit for 250 bytes
    // A block of 254 bytes fits the 304-byte hole more tightly than the tail, so AllocBlock would
    // choose the hole. Naming b has to override that.
    const MemHandle behindB = AllocBlockAfter(&mm_, 250, b);
    EXPECT_EQ(HIWORD(behindB), HIWORD(b));
    EXPECT_GT(LOWORD(behindB), LOWORD(b)) << "not into the hole in front";
    EXPECT_EQ(AllocBlockAfter(&mm_, 250, a), hole) << "the first piece behind a is the hole";

    // Takes the whole tail, leaving the segment with no room behind its last block.
    const MemHandle rest = AllocBlock(&mm_, Seg(a)->wLargestFree - 4);
    ASSERT_EQ(HIWORD(rest), HIWORD(a));
    // The same handle now names the 250-byte block just placed there. Freeing it joins the 50
    // bytes that were split off, so the hole is 304 bytes again.
    FreeBlock(&mm_, hole);
    const MemHandle x = AllocBlock(&mm_, kMaxData); // a segment of its own, full
    // Neither the hole nor the full segment can take it, so it opens a third segment and leaves
    // 16388 - 5004 = 11384 bytes there.
    const MemHandle roomy = AllocBlock(&mm_, 5000);
    ASSERT_NE(HIWORD(x), HIWORD(a));
    ASSERT_NE(HIWORD(roomy), HIWORD(x));
    EXPECT_EQ(HIWORD(AllocBlockAfter(&mm_, 250, x)), HIWORD(roomy)) << "the segment with the most room";
    EXPECT_EQ(HIWORD(AllocBlockAfter(&mm_, 250, 0)), HIWORD(roomy)) << "no block named";
    EXPECT_EQ(AllocBlockAfter(&mm_, 250, rest), hole) << "the segment named has room, in front";
    EXPECT_EQ(AllocBlockAfter(&mm_, kMaxData + 1, rest), 0u) << "too large for any segment";
    // Room of less than a quarter of a segment is a hole too.
    AllocBlock(&mm_, Seg(roomy)->wLargestFree - 2000);
    // The allocation above left 2000 - 4 = 1996 bytes in the roomy segment, under the 4097 that
    // make a quarter, so the next block may not go there.
    const uint16_t segments = mm_.wSegCount;
    EXPECT_EQ(HIWORD(AllocBlockAfter(&mm_, 250, x)), segments + 1) << "a new segment";
}

// Blocks made in a row land where as many single calls, each behind the one before, put them,
// and leave every segment's free list and room as those calls leave them.
TEST_F(Heap, BlocksMadeInARowLieAndLeaveRoomAsSingleCallsDo) {
    // The hole counts its header. In the second case 100 bytes take 30 as 32 + 4 = 36 and 40 as 48
    // + 4 = 52; the 12 left over cannot take 50, which needs 68. In the last case each 9000
    // becomes 9012, so no two of them share a segment.
    struct Case {
        const char* name;
        uint16_t hole;  // bytes of a free piece behind the first block, 0 for none
        bool fullTail;  // the segment has no room past the hole
        bool nearNone;  // the row follows no block
        std::vector<uint16_t> sizes;
    } cases[] = {
        {"all behind the first", 0, false, false, {10, 40, 0, 300, 16, 17}},
        {"the hole takes two, the rest go elsewhere", 100, true, false, {30, 40, 50, 2000, 10}},
        {"the hole fits the first exactly", 60, true, false, {44, 10, 10}},
        {"the hole keeps a header's worth", 68, true, false, {44, 1, 1}},
        {"no hole and no room in the segment", 0, true, false, {100, 200}},
        {"a hole too small, room further on", 20, false, false, {100, 5, 5}},
        {"behind no block", 0, false, true, {100, 200, 300}},
        {"more than a segment holds", 0, false, false, {9000, 9000, 9000, 100}},
    };
    // Writes the bookkeeping of a manager as text, one stretch for each segment, so that one
    // string comparison covers the totals, the room fields and the whole free list, and a failure
    // prints both.
    auto state = [](MemoryManager* mm) {
        std::string out;
        for (uint16_t i = 0; i < mm->wSegCount; ++i) {
            const MemSegment* seg = mm->lpSegmentTable[i];
            out += std::to_string(seg->wSegNumber) + ": free " + std::to_string(seg->wFreeBytes) + " largest " +
                   std::to_string(seg->wLargestFree) + " room " + std::to_string(seg->wRoomKey) + "/" +
                   std::to_string(seg->wRoomList) + " pieces";
            // Without a base pointer there is no image to read the pieces from, so the record's
            // own figures stand alone.
            if (!seg->lpLockedBase) continue;
            for (uint16_t off = seg->wFreeHead; off != kNoFreeBlock;) {
                BlockHeader h;
                std::memcpy(&h, seg->lpLockedBase + off, sizeof h);
                out += " " + std::to_string(off) + "+" + std::to_string(h.wBlockSize);
                // Each free block's header holds the offset of the next one, up to kNoFreeBlock.
                off = h.wLink;
            }
            out += "\n";
        }
        return out;
    };
    for (const Case& c : cases) {
        // Fresh managers for each case, so that segment numbers and offsets start alike and the
        // handles of the two can be compared directly.
        MemoryManager single{}, row{};
        ASSERT_EQ(OpenSwapFile(owner_, &single, kMaxData), 1);
        ASSERT_EQ(OpenSwapFile(owner_, &row, kMaxData), 1);
        MemHandle nears[2] = {};
        MemoryManager* both[2] = {&single, &row};
        // Both managers get the same calls in the same order, which is what makes the two starting
        // layouts equal.
        for (int k = 0; k < 2; ++k) {
            MemoryManager* mm = both[k];
            nears[k] = AllocBlock(mm, 100);
            const MemHandle hole = c.hole ? AllocBlock(mm, c.hole - 4) : 0;
            // Fences the hole off from the tail; without it the freed piece would join the free
            // room behind.
            AllocBlock(mm, 200);
            // At this point the largest free piece is the tail, since the hole is still in use.
            // Taking it less its header leaves nothing there.
            if (c.fullTail) AllocBlock(mm, SegmentOfHandle(mm, nears[k])->wLargestFree - 4);
            // Freed last, so that none of the blocks made above could land in it.
            if (hole) FreeBlock(mm, hole);
        }
        std::vector<MemHandle> expected, actual(c.sizes.size());
        MemHandle near = c.nearNone ? 0 : nears[0];
        for (uint16_t size : c.sizes) {
            // Each block is placed behind the one before, the chain that the row call has to
            // reproduce from one starting block.
            expected.push_back(GrowBlock16(0, &doc_, &single, 0, size, near));
            near = expected.back();
        }
        // The answer is the number of blocks made. The handles go straight into the array, which
        // was sized beforehand for that reason.
        EXPECT_EQ(GrowBlocks16(0, &doc_, &row, c.sizes.data(), c.sizes.size(), c.nearNone ? 0 : nears[1],
                               actual.data()),
                  c.sizes.size())
            << c.name;
        EXPECT_EQ(actual, expected) << c.name;
        EXPECT_EQ(state(&row), state(&single)) << c.name;
        // The fixture's teardown knows just its own manager, so these two give up their memory and
        // swap files here.
        ReleaseAllBlocks(&single);
        ReleaseAllBlocks(&row);
    }
}

TEST_F(Heap, AFreeRemainderSplitsOffOnlyWhenItHoldsMoreThanAHeader) {
    struct Case {
        uint32_t size;
        uint16_t blockSize, freeBytes;
    } cases[] = {
        {kMaxData - 3, kMaxData + 4, 0}, // 3 bytes left: kept by the block
        {kMaxData - 4, kMaxData + 4, 0}, // exactly a header: kept
        {kMaxData - 5, kMaxData - 1, 5}, // one data byte beyond a header: a free block of its own
    };
    // Freeing the block at the end of each round empties the segment, so every size is tried on a
    // whole one.
    for (const Case& c : cases) {
        const MemHandle h = AllocBlock(&mm_, c.size);
        ASSERT_NE(h, 0u) << c.size;
        EXPECT_EQ(HeaderOf(h).wBlockSize, c.blockSize) << c.size;
        EXPECT_EQ(Seg(h)->wFreeBytes, c.freeBytes) << c.size;
        EXPECT_EQ(Seg(h)->wLargestFree, c.freeBytes) << c.size;
        FreeBlock(&mm_, h);
    }
}

TEST_F(Heap, ABlockInASwappedOutSegmentIsFreed) {
    // The first two blocks share a segment. With a limit of two, the two full segments that follow
    // push it out.
    mm_.wMaxSegsInMemory = 2;
    const MemHandle small = Filled(100, 0x11);
    const MemHandle kept = Filled(200, 0x12);
    Filled(kMaxData, 0x22);
    Filled(kMaxData, 0x33);
    ASSERT_EQ(Seg(small)->wSegState, SEG_SWAPPED);
    // The record stays in memory while the image is in the file, so this can be read without
    // bringing the segment back.
    const uint16_t freeBefore = Seg(small)->wFreeBytes;
    EXPECT_EQ(FreeBlock(&mm_, small), 0u);
    // The block gives back its 100 bytes and its header.
    EXPECT_EQ(Seg(small)->wFreeBytes, freeBefore + 104);
    EXPECT_TRUE(HoldsOnly(kept, 200, 0x12)) << "its neighbour is untouched";
    EXPECT_EQ(FreeBlock(&mm_, kept), 0u);
    EXPECT_EQ(Seg(kept)->wSegState, SEG_RELEASED) << "the emptied segment is given back";
    EXPECT_LE(mm_.wSegsInMemory, mm_.wMaxSegsInMemory);
}

// Checks one segment's bookkeeping against its memory: the blocks tile the segment, the free
// list is ordered and adds up, and the used blocks are exactly the model's.
void CheckSegment(const MemoryManager& mm, const MemSegment& seg, size_t usedInModel) {
    // In other states there is no image in memory to walk.
    if (seg.wSegState != SEG_INMEMORY && seg.wSegState != SEG_LOCKED) return;
    // Takes a lock of its own on the memory, beside any the manager holds, and gives it back after
    // the walk.
    const auto* base = static_cast<const uint8_t*>(GlobalLock(seg.hglbSegment));
    ASSERT_NE(base, nullptr);
    uint32_t freeBytes = 0, largest = 0, freeCount = 0, blocks = 0, last = 0, lastEnd = 0;
    bool first = true;
    for (uint16_t off = seg.wFreeHead; off != kNoFreeBlock; ++freeCount) {
        // A strictly rising offset also rules out a list that runs in a circle.
        ASSERT_TRUE(first || off > last) << "the free list is ordered";
        ASSERT_TRUE(first || off > lastEnd) << "free pieces that touch are one piece";
        ASSERT_LT(freeCount, mm.wSegSize);
        BlockHeader h;
        std::memcpy(&h, base + off, sizeof h);
        freeBytes += h.wBlockSize;
        largest = std::max<uint32_t>(largest, h.wBlockSize);
        last = off;
        lastEnd = static_cast<uint32_t>(off) + h.wBlockSize;
        first = false;
        off = h.wLink;
    }
    uint32_t off = 0;
    // Steps from header to header by size, through used and free blocks alike. Sizes that are
    // wrong anywhere make the walk miss the segment's end.
    while (off < mm.wSegSize) {
        BlockHeader h;
        std::memcpy(&h, base + off, sizeof h);
        // A size below that of a header cannot be a block, and a size of 0 would keep this loop
        // from ending.
        ASSERT_GE(h.wBlockSize, sizeof h) << "at " << off;
        off += h.wBlockSize;
        ++blocks;
    }
    GlobalUnlock(seg.hglbSegment);
    EXPECT_EQ(off, mm.wSegSize) << "the blocks tile the segment";
    EXPECT_EQ(freeBytes, seg.wFreeBytes);
    EXPECT_EQ(largest, seg.wLargestFree);
    // A block is either on the free list or in use, so what the list does not account for must be
    // in the model.
    EXPECT_EQ(blocks - freeCount, usedInModel) << "segment " << seg.wSegNumber;
}

// Keeps a copy of every live block in a map and compares the heap with it while segments move in
// and out under a limit of three. The fixed seed makes a failing step repeatable.
TEST_F(Heap, RandomUseAgreesWithAModelWhileSegmentsSwap) {
    mm_.wMaxSegsInMemory = 3;
    std::mt19937 rng(9);
    struct Block {
        std::vector<uint8_t> bytes;
        int locks = 0;
    };
    std::map<MemHandle, Block> model;
    // Needs a model that is not empty; the loop sees to that by allocating whenever fewer than
    // three blocks are left.
    auto pick = [&]() -> std::map<MemHandle, Block>::iterator {
        auto it = model.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
        return it;
    };
    auto fill = [&](MemHandle h, Block& b) {
        auto* p = static_cast<uint8_t*>(LockBlock(&mm_, h));
        ASSERT_NE(p, nullptr);
        for (uint8_t& v : b.bytes) v = static_cast<uint8_t>(rng());
        std::memcpy(p, b.bytes.data(), b.bytes.size());
        UnlockBlock(&mm_, h);
    };
    auto sizeOf = [&] {
        // One draw in four may ask for up to a whole segment; the others stay at 3000 or less, so
        // that blocks share segments.
        return std::uniform_int_distribution<uint32_t>(1, rng() % 4 ? 3000 : kMaxData)(rng);
    };
    int locked = 0;
    size_t swappedSeen = 0;
    for (int step = 0; step < 1500; ++step) {
        // Operations 4 and 5 both free, so freeing is drawn twice as often as allocating.
        const int op = static_cast<int>(rng() % 6);
        if (op == 0 || model.size() < 3) {
            const uint32_t size = sizeOf();
            const MemHandle h = AllocBlock(&mm_, size);
            ASSERT_NE(h, 0u) << "step " << step;
            ASSERT_EQ(model.count(h), 0u) << "a live handle is never given out again";
            Block& b = model[h];
            b.bytes.resize(size);
            fill(h, b);
        } else if (op == 1) {
            auto it = pick();
            // A locked block must stay where it is, because moving it would leave the holder with
            // a stale pointer. The step ends here without the checks below.
            if (it->second.locks) continue;
            const uint32_t size = sizeOf();
            const MemHandle h = ReAllocBlock(&mm_, it->first, size);
            ASSERT_NE(h, 0u) << "step " << step;
            // The entry is taken out before the new one goes in, since the block may have kept its
            // handle and would then be erased with the old one.
            Block b = std::move(it->second);
            model.erase(it);
            b.bytes.resize(size, 0);
            Block& moved = model[h];
            moved = std::move(b);
            // What lies past the old end is not defined; the model's copy is written in.
            fill(h, moved);
        } else if (op == 2 && locked < 2) {
            // No more than two locks are held at a time, so at least one of the three segments in
            // memory can still be swapped out to make room.
            auto it = pick();
            ASSERT_NE(LockBlock(&mm_, it->first), nullptr) << "step " << step;
            ++it->second.locks;
            ++locked;
        } else if (op == 3) {
            // Drops one lock, on the first locked block in handle order.
            for (auto& [h, b] : model)
                if (b.locks) {
                    UnlockBlock(&mm_, h);
                    --b.locks;
                    --locked;
                    break;
                }
        } else if (op >= 4) {
            auto it = pick();
            if (it->second.locks) continue;
            ASSERT_EQ(FreeBlock(&mm_, it->first), 0u) << "step " << step;
            model.erase(it);
        }
        // Reading back every block after the step checks the contents and also keeps the swapping
        // going, since blocks in the file have to come into memory for it.
        for (auto& [h, b] : model) {
            const auto* p = static_cast<const uint8_t*>(LockBlock(&mm_, h));
            ASSERT_NE(p, nullptr) << "step " << step;
            // The block may be larger than what was asked for, as it keeps a remainder too small
            // to split off.
            ASSERT_GE(LockedBlockBytes(p), b.bytes.size());
            ASSERT_EQ(std::memcmp(p, b.bytes.data(), b.bytes.size()), 0) << "step " << step << " block " << h;
            UnlockBlock(&mm_, h);
        }
        std::map<uint16_t, size_t> perSegment;
        for (const auto& [h, b] : model) ++perSegment[HIWORD(h)];
        uint16_t inMemory = 0;
        for (uint16_t n = 1; n <= mm_.wSegCount; ++n) {
            const MemSegment* seg = mm_.lpSegmentTable[n - 1];
            // A segment's number is its place in the table plus one.
            ASSERT_EQ(seg->wSegNumber, n);
            if (seg->wSegState == SEG_INMEMORY || seg->wSegState == SEG_LOCKED) ++inMemory;
            if (seg->wSegState == SEG_SWAPPED) ++swappedSeen;
            if (seg->wSegState == SEG_RELEASED) {
                // A release with live blocks inside would lose their data.
                EXPECT_EQ(perSegment[n], 0u);
            }
            CheckSegment(mm_, *seg, perSegment[n]);
            // An ASSERT inside the helper returns from the helper alone, so the test has to stop
            // itself.
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(mm_.wSegsInMemory, inMemory) << "step " << step;
        ASSERT_LE(inMemory, mm_.wMaxSegsInMemory + 1) << "step " << step;
        // The back links and the ranks follow the chain, which holds every segment once.
        uint16_t chained = 0;
        for (const MemSegment* s = mm_.lpFirstSegment; s; s = s->lpNext, ++chained) {
            if (s->lpNext) {
                ASSERT_EQ(s->lpNext->lpPrev, s) << "step " << step;
                ASSERT_LT(s->llChainRank, s->lpNext->llChainRank) << "step " << step;
            }
        }
        ASSERT_EQ(chained, mm_.wSegCount) << "step " << step;
    }
    // Locks can outlast the last step; they are given back so that teardown finds no segment held.
    for (auto& [h, b] : model)
        for (; b.locks; --b.locks) UnlockBlock(&mm_, h);
    EXPECT_GT(swappedSeen, 100u) << "the limit is low enough for segments to swap";
    EXPECT_TRUE(Codes().empty());
}

TEST_F(Heap, FreeingTwiceOrABadHandleChangesNothing) {
    const MemHandle a = AllocBlock(&mm_, 100);
    const MemHandle b = AllocBlock(&mm_, 100);
    EXPECT_EQ(FreeBlock(&mm_, a), 0u);
    const uint16_t freeBytes = Seg(b)->wFreeBytes;
    // In order: a block already freed, no handle, a segment that was not made, an offset too small
    // to have a header in front, and an offset past the segment's end. FreeBlock answers a refusal
    // with the handle it was given.
    const MemHandle bad[] = {a, 0, (7u << 16) | 4, (1u << 16) | 2, (1u << 16) | 0xFFF0};
    for (MemHandle h : bad) EXPECT_EQ(FreeBlock(&mm_, h), h);
    EXPECT_EQ(Seg(b)->wFreeBytes, freeBytes);
    FreeBlock(&mm_, b);
}

TEST_F(Heap, LockingAReleasedOrUnknownSegmentGivesNullAndChangesNothing) {
    const MemHandle a = AllocBlock(&mm_, 100);
    FreeBlock(&mm_, a);
    ASSERT_EQ(Seg(a)->wSegState, SEG_RELEASED);
    // Covers a released segment, two segment numbers that were not made and, in the released one,
    // two offsets where no block can start.
    const MemHandle bad[] = {a, (2u << 16) | 4, (0xFFFFu << 16) | 4, (1u << 16) | 1, (1u << 16) | 0xFFFF};
    for (MemHandle h : bad) {
        EXPECT_EQ(LockBlock(&mm_, h), nullptr) << std::hex << h;
        // An unlock without a successful lock must not bring the count below zero; the lock count
        // is checked after the loop.
        UnlockBlock(&mm_, h);
    }
    EXPECT_EQ(Seg(a)->wSegState, SEG_RELEASED);
    EXPECT_EQ(Seg(a)->wLockCount, 0);
    EXPECT_EQ(mm_.wSegsInMemory, 0);
    EXPECT_EQ(SegmentOfHandle(&mm_, (5u << 16) | 4), nullptr);
}

TEST_F(Heap, ReallocGrowsIntoItsNeighbourOrMovesWithItsData) {
    const MemHandle a = Filled(100, 0x5A);
    // Takes 46 + 4 = 50 bytes, exactly what the first block lacks to grow from 104 to 154.
    const MemHandle gap = AllocBlock(&mm_, 46);
    // Keeps the gap from joining the free tail, so the growth has exactly 50 bytes to use and the
    // next one finds no free neighbour.
    const MemHandle fence = AllocBlock(&mm_, 10);
    FreeBlock(&mm_, gap);
    EXPECT_EQ(ReAllocBlock(&mm_, a, 150), a) << "the 50 missing bytes are exactly the free neighbour";
    EXPECT_EQ(HeaderOf(a).wBlockSize, 154);
    // The block needs 304 bytes and has the fence behind it, so it has to move and take its data
    // along.
    const MemHandle moved = ReAllocBlock(&mm_, a, 300);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(HoldsOnly(moved, 100, 0x5A));
    FreeBlock(&mm_, moved);
    FreeBlock(&mm_, fence);
}

TEST_F(Heap, ASegmentEmptiedByAMoveInsideReallocIsReleasedWhenItsLockDrops) {
    const MemHandle front = AllocBlock(&mm_, 6000);
    const MemHandle last = Filled(10000, 0x3C);
    ASSERT_EQ(HIWORD(front), HIWORD(last));
    // Leaves 6004 bytes free in front and 380 behind. The block needs 12004, and its own 10004
    // with the 380 fall short, as does the piece in front.
    FreeBlock(&mm_, front);
    // Taken before the move, because afterwards the block's new handle leads to another segment.
    MemSegment* old = Seg(last);
    const MemHandle moved = ReAllocBlock(&mm_, last, 12000);
    ASSERT_NE(moved, 0u);
    EXPECT_NE(HIWORD(moved), HIWORD(last)) << "no room behind the block: it moves to a new segment";
    EXPECT_EQ(old->wSegState, SEG_RELEASED);
    EXPECT_EQ(old->wLockCount, 0);
    EXPECT_EQ(mm_.wSegsInMemory, 1);
    EXPECT_TRUE(HoldsOnly(moved, 10000, 0x3C));
}

TEST_F(Heap, AtTheLimitTheOldestUnlockedSegmentIsSwappedAndComesBackIntact) {
    mm_.wMaxSegsInMemory = 3;
    const MemHandle s1 = Filled(kMaxData, 0x11);
    const MemHandle s2 = Filled(kMaxData, 0x22);
    const MemHandle s3 = Filled(kMaxData, 0x33);
    // Pins the oldest segment, which would otherwise be the next to go.
    void* pinned = LockBlock(&mm_, s1);
    ASSERT_NE(pinned, nullptr);
    const MemHandle s4 = Filled(kMaxData, 0x44);
    ASSERT_NE(s4, 0u);
    EXPECT_EQ(Seg(s1)->wSegState, SEG_LOCKED) << "a locked segment is never chosen";
    EXPECT_EQ(Seg(s2)->wSegState, SEG_SWAPPED);
    // The first segment to go out gets the first place behind the file's header.
    EXPECT_EQ(Seg(s2)->dwFileOffset, kSwapFileHeader);
    EXPECT_EQ(mm_.wSegsInMemory, 3);
    // Makes the oldest segment available again, so that reading the second one back pushes it out.
    UnlockBlock(&mm_, s1);

    EXPECT_TRUE(HoldsOnly(s2, kMaxData, 0x22));
    EXPECT_EQ(mm_.lpFirstSegment, Seg(s2)) << "a lock that reads a segment back moves it to the front";
    EXPECT_EQ(Seg(s1)->wSegState, SEG_SWAPPED);
    // A place in the file holds the segment image and a 2-byte size word in front of it.
    EXPECT_EQ(Seg(s1)->dwFileOffset, kSwapFileHeader + mm_.wSegSize + 2);
    // Four segments under a limit of three cannot all stay, so this loop makes them take turns and
    // proves each image after a trip through the file.
    for (auto [h, v] : {std::pair{s1, 0x11}, {s3, 0x33}, {s4, 0x44}, {s2, 0x22}})
        EXPECT_TRUE(HoldsOnly(h, kMaxData, static_cast<uint8_t>(v)));
    EXPECT_EQ(Seg(s2)->dwFileOffset, kSwapFileHeader) << "a segment keeps its place in the file";
    // Four segments need at most four places, however often they were written.
    EXPECT_LE(mm_.dwSwapEnd, kSwapFileHeader + 4u * (mm_.wSegSize + 2));
    EXPECT_TRUE(Codes().empty());
}

// Room is taken in memory while a segment there has it, even when one in the swap file fits
// better or has more; a segment in the file is read back only when none in memory fits.
// Each block goes to the segment whose largest free piece fits it most tightly, the lower number on
// a tie, as the room of every segment changes under it.
TEST_F(Heap, ABlockGoesWhereItFitsMostTightlyTheLowerSegmentOnATie) {
    // Largest free pieces 4384, 3384, 2384 and 3384 in segments 1 to 4.
    for (uint32_t size : {12000u, 13000u, 14000u, 13000u}) AllocBlock(&mm_, size);
    ASSERT_EQ(mm_.wSegCount, 4);
    struct Case {
        uint32_t size;
        uint16_t segment;
    };
    const Case cases[] = {
        {2000, 3}, // 2384 -> 380
        {3000, 2}, // 3384 in 2 and 4, the lower: -> 380
        {3000, 4}, // 3384 -> 380
        {300, 2},  // 380 in 2, 3 and 4: the lower -> 76
        {300, 3},  // 380 in 3 and 4 -> 76
        {4000, 1}, // 4384 -> 380
        {4500, 5}, // none fits: a new segment
        {300, 1},  // 380 in 1 and 4 -> 76
        {300, 4},
        {72, 1},   // 76 in 1 to 4
    };
    // The rows depend on one another, as each block changes the room the next one finds. The
    // first, for instance, takes 2004 of the 2384 bytes and leaves the 380 that a later row fits
    // into.
    for (const Case& c : cases) {
        const MemHandle h = AllocBlock(&mm_, c.size);
        EXPECT_EQ(HIWORD(h), c.segment) << c.size << " bytes";
    }
}

TEST_F(Heap, RoomIsTakenInMemoryFirstAndFromTheFileOnlyWhenNoneThereFits) {
    mm_.wMaxSegsInMemory = 2;
    const MemHandle a = Filled(8000, 0x11);  // A: 8384 free
    const MemHandle b = Filled(9000, 0x22);  // B: 7384 free
    const MemHandle c = Filled(kMaxData, 0x33); // C: full; A out
    ASSERT_EQ(Seg(a)->wSegState, SEG_SWAPPED);
    // If this counter stands still, the choice was made without reading a segment back to look at
    // it.
    const uint64_t read = mm_.qwSwapBytesRead;
    // The named segment is full, so the block has to go elsewhere: 7384 bytes are free in memory
    // against 8384 in the file.
    const MemHandle after = AllocBlockAfter(&mm_, 100, c);
    EXPECT_EQ(HIWORD(after), HIWORD(b)) << "the roomiest in memory, not the roomiest of all";
    const MemHandle small = AllocBlock(&mm_, 100);
    EXPECT_EQ(HIWORD(small), HIWORD(b)) << "a fit in memory, not the best fit of all";
    EXPECT_EQ(mm_.qwSwapBytesRead, read);
    // Two blocks of 104 bytes have left 7384 - 208 = 7176 in B, less than the 7504 needed, while A
    // still has 8384.
    const MemHandle large = AllocBlock(&mm_, 7500);
    EXPECT_EQ(HIWORD(large), HIWORD(a)) << "none in memory fits: the one in the file that does";
    EXPECT_GT(mm_.qwSwapBytesRead, read);
    for (auto [h, size, v] : {std::tuple{a, 8000u, 0x11}, {b, 9000u, 0x22}, {c, kMaxData, 0x33}})
        EXPECT_TRUE(HoldsOnly(h, size, static_cast<uint8_t>(v)));
    EXPECT_TRUE(Codes().empty());
}

// A segment only read since it came back leaves memory without a write and comes back intact; one
// written to, or fresh, is written out.
TEST_F(Heap, ASegmentOnlyReadSinceItCameBackIsDroppedWithoutAWrite) {
    mm_.wMaxSegsInMemory = 2;
    const MemHandle s1 = Filled(kMaxData, 0x11);
    const MemHandle s2 = Filled(kMaxData, 0x22);
    const MemHandle s3 = Filled(kMaxData, 0x33); // s1 goes out
    // What one swap-out adds to the counter, the size word included.
    const uint64_t segmentBytes = mm_.wSegSize + 2u;
    EXPECT_EQ(mm_.qwSwapBytesWritten, segmentBytes);
    // Checks the bytes under a read lock. HoldsOnly would not do here, as its write lock makes the
    // segment dirty and spoils the count of writes.
    auto readAll = [&](MemHandle h, uint8_t v) {
        const auto* p = static_cast<const uint8_t*>(LockBlockToRead(&mm_, h));
        bool same = p != nullptr;
        for (uint32_t i = 0; same && i < kMaxData; ++i) same = p[i] == v;
        if (p) UnlockBlock(&mm_, h);
        return same;
    };
    EXPECT_TRUE(readAll(s1, 0x11)); // s2 goes out, written
    EXPECT_EQ(mm_.qwSwapBytesWritten, 2 * segmentBytes);
    EXPECT_TRUE(readAll(s2, 0x22)); // s3 goes out, written
    EXPECT_EQ(mm_.qwSwapBytesWritten, 3 * segmentBytes);
    // From here on each read brings one segment back and drops one that was only read.
    for (int round = 0; round < 3; ++round)
        for (auto [h, v] : {std::pair{s3, 0x33}, {s1, 0x11}, {s2, 0x22}})
            EXPECT_TRUE(readAll(h, static_cast<uint8_t>(v))) << round;
    EXPECT_EQ(mm_.qwSwapBytesWritten, 3 * segmentBytes) << "nothing only read is written again";
    // A write lock makes the segment dirty: its new bytes go out and come back.
    auto* p = static_cast<uint8_t*>(LockBlock(&mm_, s3));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x44, kMaxData);
    UnlockBlock(&mm_, s3);
    // These two reads take both places in memory, so the third segment must have gone out, and its
    // new bytes with it, before the count is taken.
    EXPECT_TRUE(readAll(s1, 0x11));
    EXPECT_TRUE(readAll(s2, 0x22));
    EXPECT_EQ(mm_.qwSwapBytesWritten, 4 * segmentBytes);
    EXPECT_TRUE(readAll(s3, 0x44));
    EXPECT_TRUE(Codes().empty());
}

// A walk over the text passes each segment once: what it brought back leaves again before the
// segments that were in memory already, and while the reader holds a few it reads them in place.
TEST_F(Heap, SegmentsAPassingReaderBroughtBackAreTheFirstToLeave) {
    // Twelve full segments under a limit of eight send the first four out, which are the four
    // writes counted before the walk begins.
    mm_.wMaxSegsInMemory = 8;
    std::vector<MemHandle> blocks;
    for (uint8_t v = 1; v <= 12; ++v) blocks.push_back(Filled(kMaxData, v)); // 1 to 4 out
    for (int i = 4; i < 12; ++i) ASSERT_EQ(Seg(blocks[i])->wSegState, SEG_INMEMORY) << i;
    {
        // The reader keeps locks on what it has read, and the inner scope ends it so that the
        // segments are free to leave before the checks.
        PassingReader reader(&mm_);
        // Going back and forth between the same two blocks must find them in place.
        for (int round = 0; round < 2; ++round)
            for (int i : {0, 1, 0, 1}) {
                const uint8_t* p = reader.Read(blocks[i]);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(p[kMaxData - 1], i + 1);
            }
        EXPECT_EQ(Seg(blocks[0])->wSegState, SEG_LOCKED) << "held while the walk goes on";
        for (int i = 2; i < 4; ++i) ASSERT_NE(reader.Read(blocks[i]), nullptr);
    }
    // The first two brought back made room by writing two that were in memory; from then on each
    // made room with one the walk had passed.
    EXPECT_EQ(mm_.qwSwapBytesWritten, 6 * (mm_.wSegSize + 2u));
    EXPECT_EQ(Seg(blocks[4])->wSegState, SEG_SWAPPED);
    EXPECT_EQ(Seg(blocks[5])->wSegState, SEG_SWAPPED);
    // Of the six left from before the walk, two go for four new segments: the two the walk brought
    // back last go first.
    for (uint8_t v = 13; v <= 16; ++v) blocks.push_back(Filled(kMaxData, v));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Seg(blocks[i])->wSegState, SEG_SWAPPED) << i;
    int stayed = 0;
    for (int i = 6; i < 12; ++i) stayed += Seg(blocks[i])->wSegState == SEG_INMEMORY;
    // Six segments remained from before the walk. The four new ones displaced two of those and the
    // two that the walk read last.
    EXPECT_EQ(stayed, 4);
}

// A reader that had to let go of the one segment it held, to make room for another that then could
// not be read back, holds nothing: the segment it let go of is locked again when it is read next.
TEST_F(Heap, APassingReaderWhoseReadBackFailedHoldsWhatItReadsNext) {
    mm_.wMaxSegsInMemory = 2;
    const MemHandle s1 = Filled(kMaxData, 0x11);
    const MemHandle s2 = Filled(kMaxData, 0x22);
    Filled(kMaxData, 0x33); // s1 out
    PassingReader reader(&mm_);
    // From here the reader holds one of the two segments that the limit allows.
    ASSERT_NE(reader.Read(s2), nullptr);
    // The next file read fails, which is the one that would bring the first segment back.
    ext::ArmFault(ext::FaultPoint::FileRead, {});
    EXPECT_EQ(reader.Read(s1), nullptr);
    EXPECT_EQ(Seg(s1)->wSegState, SEG_SWAPPED);
    EXPECT_NE(Seg(s2)->wSegState, SEG_LOCKED) << "let go of to make room";
    const uint8_t* p = reader.Read(s2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Seg(s2)->wSegState, SEG_LOCKED);
    // Two more full segments compete for the two places. The pointer from the reader stays good
    // just because the segment is locked again.
    Filled(kMaxData, 0x44);
    Filled(kMaxData, 0x55);
    EXPECT_EQ(Seg(s2)->wSegState, SEG_LOCKED);
    EXPECT_EQ(p[0], 0x22);
    EXPECT_EQ(p[kMaxData - 1], 0x22);
}

// A font entry locked to read whose halves are measured on the spot: what was written must not be
// dropped with the clean image.
TEST_F(Heap, ABlockLockedToReadAndMarkedWrittenLeavesWithItsNewBytes) {
    mm_.wMaxSegsInMemory = 2;
    const MemHandle s1 = Filled(kMaxData, 0x11);
    const MemHandle s2 = Filled(kMaxData, 0x22);
    Filled(kMaxData, 0x33);
    ASSERT_NE(LockBlockToRead(&mm_, s1), nullptr); // s1 back clean, s2 out
    UnlockBlock(&mm_, s1);
    auto* p = static_cast<uint8_t*>(const_cast<void*>(LockBlockToRead(&mm_, s2))); // s3 out
    ASSERT_NE(p, nullptr);
    // A read lock leaves the segment counted as unchanged, and a swap-out would then drop it
    // without writing. The mark is set while the lock is held, before the bytes change.
    MarkBlockWritten(&mm_, s2);
    std::memset(p, 0x55, kMaxData);
    UnlockBlock(&mm_, s2);
    Filled(kMaxData, 0x66);
    Filled(kMaxData, 0x77); // s1 and s2 out
    const auto* q = static_cast<const uint8_t*>(LockBlockToRead(&mm_, s2));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0x55);
    EXPECT_EQ(q[kMaxData - 1], 0x55);
    UnlockBlock(&mm_, s2);
}

// A read-back that falls short or fails leaves the segment out, gives its new memory back and tells
// no one; the next lock reads it back whole.
TEST_F(Heap, ASwappedSegmentThatCannotBeReadBackStaysOutUntilItCan) {
    mm_.wMaxSegsInMemory = 2;
    const MemHandle s1 = Filled(kMaxData, 0x11);
    const MemHandle s2 = Filled(kMaxData, 0x22);
    Filled(kMaxData, 0x33); // s1 out
    ASSERT_EQ(Seg(s1)->wSegState, SEG_SWAPPED);
    // Every block of segment memory belongs to a segment in memory.
    auto unowned = [&] { return static_cast<int>(ext::handleStats().of(ext::HandleKind::Global)) - mm_.wSegsInMemory; };
    const int before = unowned();
    // The reads stop at different lengths, the last of them at 16387 bytes, one short of a whole
    // image; the final case fails outright with an error code.
    for (const ext::FaultSpec& fault : {ext::FaultSpec{.shortAfter = 0}, ext::FaultSpec{.shortAfter = 2},
                                        ext::FaultSpec{.shortAfter = kMaxData + 3}, ext::FaultSpec{.dosError = 5}}) {
        ext::ArmFault(ext::FaultPoint::FileRead, fault);
        EXPECT_EQ(LockBlock(&mm_, s1), nullptr) << fault.shortAfter;
        // Armed again, so that the second lock meets a failing read as well.
        ext::ArmFault(ext::FaultPoint::FileRead, fault);
        EXPECT_EQ(LockBlockToRead(&mm_, s1), nullptr) << fault.shortAfter;
        EXPECT_EQ(Seg(s1)->wSegState, SEG_SWAPPED) << fault.shortAfter;
        EXPECT_LE(mm_.wSegsInMemory, 2);
        EXPECT_EQ(unowned(), before) << fault.shortAfter;
    }
    // Removes a fault that might still be waiting, since the reads below have to succeed.
    ext::DisarmAllFaults();
    EXPECT_TRUE(HoldsOnly(s1, kMaxData, 0x11));
    EXPECT_TRUE(HoldsOnly(s2, kMaxData, 0x22));
    EXPECT_TRUE(Codes().empty());
}

TEST_F(Heap, DiskFullWhileSwappingReportsTenAndKeepsTheVictim) {
    // The oldest segment, and so the one chosen to go out when a fourth is needed.
    const MemHandle s1 = Filled(kMaxData, 0x11);
    Filled(kMaxData, 0x22);
    Filled(kMaxData, 0x33);
    // With no memory for a new segment, the heap tries to free one by swapping, which leads into
    // the write fault below.
    FailSegmentMemory(false);
    ext::FaultSpec write;
    write.nth = 2; // the size word goes through, the image falls short
    write.shortAfter = 100;
    ext::ArmFault(ext::FaultPoint::FileWrite, write);
    EXPECT_EQ(AllocBlock(&mm_, 10), 0u);
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_SWAPPING});
    // The image in the file is not whole, so the copy in memory is the one that counts and must
    // stay.
    EXPECT_EQ(Seg(s1)->wSegState, SEG_INMEMORY);
    // The failed allocation alone turns on the low-memory state, though the swap did not succeed.
    EXPECT_EQ(mm_.wLowMemory, 1);
    EXPECT_TRUE(HoldsOnly(s1, kMaxData, 0x11));
}

// With three segments a failed allocation leads to a swap-out, as in the test before. With two the
// request is refused, and nothing is reported about swapping.
TEST_F(Heap, WithTwoSegmentsAndNoMemoryTheParentHearsFive) {
    Filled(kMaxData, 1);
    Filled(kMaxData, 2);
    FailSegmentMemory(false);
    EXPECT_EQ(AllocBlock(&mm_, 10), 0u);
    EXPECT_EQ(Codes(), std::vector<WORD>{VXN_OUTOFMEMORY});
}

TEST_F(Heap, InLowMemorySegmentsComeFromVictimsUntilFreeMemoryExceedsTheReserve) {
    Filled(kMaxData, 1);
    Filled(kMaxData, 2);
    const MemHandle s3 = Filled(kMaxData, 3);
    FailSegmentMemory(false);
    // Sets the amount of free memory that the system reports. An amount equal to the reserve does
    // not yet exceed it.
    ext::SetGlobalCompactAnswer(kMinFreeReserve);
    EXPECT_NE(AllocBlock(&mm_, kMaxData), 0u) << "the failed allocation swaps a victim out instead";
    EXPECT_EQ(mm_.wLowMemory, 1);
    // The fault has been used up, so Windows could supply the memory now. The count staying at
    // three shows that the heap did not ask it.
    Filled(kMaxData, 5);
    EXPECT_EQ(mm_.wSegsInMemory, 3) << "at 65536 free bytes segments are taken from victims";
    ext::SetGlobalCompactAnswer(2 * kMinFreeReserve);
    Filled(kMaxData, 6);
    EXPECT_EQ(mm_.wSegsInMemory, 4) << "above the reserve new memory comes from Windows again";
    EXPECT_TRUE(HoldsOnly(s3, kMaxData, 3));
}

TEST_F(Heap, TheReserveIsGivenUpOnce) {
    doc_.hglbReserve = GlobalAlloc(GMEM_MOVEABLE, kEmergencyReserveBytes);
    // With a single segment there is no victim to take, so giving up the reserve is the last
    // resort.
    Filled(kMaxData, 1);
    // The failure has to last, because otherwise the try made after the reserve is freed would
    // succeed.
    FailSegmentMemory(true);
    EXPECT_EQ(GrowBlock16(owner_, &doc_, &mm_, 0, kMaxData), 0u);
    EXPECT_EQ(doc_.hglbReserve, 0);
    EXPECT_EQ(GrowBlock16(owner_, &doc_, &mm_, 0, kMaxData), 0u);
    // The notice about the freed reserve comes once among the failures, although two calls ran out
    // of memory.
    EXPECT_EQ(Codes(), (std::vector<WORD>{VXN_OUTOFMEMORY, VXN_LINEBLOCKFREED, VXN_OUTOFMEMORY,
                                          VXN_OUTOFMEMORY, VXN_OUTOFMEMORY}));
    ext::DisarmAllFaults();
    // The reserve is gone already, so there is nothing left to release.
    EXPECT_EQ(ReleaseMemoryReserve(owner_, &doc_), 0);
}

TEST_F(Heap, ReleasingDeletesTheSwapFileOnce) {
    Filled(kMaxData, 1);
    // Copied before the release, so that the file can still be looked for whatever happens to the
    // manager's own field.
    const std::string path = mm_.szSwapPath;
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(ReleaseAllBlocks(&mm_), 1);
    EXPECT_FALSE(fileExists(path));
    // A second release finds nothing to do and still reports success, which the fixture's teardown
    // relies on here.
    EXPECT_EQ(ReleaseAllBlocks(&mm_), 1);
    EXPECT_EQ(mm_.wSegCount, 0);
}

TEST_F(Heap, TheSwapFileIsOpenedExclusivelyAndReadableByItsOwnerOnly) {
    struct stat st {};
    // The manager keeps a DOS path, which has to be turned into the host's path before the host's
    // call can find the file.
    ASSERT_EQ(stat(hostPath(mm_.szSwapPath).c_str(), &st), 0);
    // No permission bit may be set for the group or for others.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(std::string(mm_.szSwapPath).rfind("C:\\TEMP\\", 0), 0u) << mm_.szSwapPath;
    OFSTRUCT of{};
    // Even an open that would share everything is refused while the manager has the file open.
    EXPECT_EQ(OpenFile(mm_.szSwapPath, &of, OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, kDosSharingViolation);
}

// A segment held in a backing file: its image at a place of that file.
class Backed : public Heap {
protected:
    // Turns a normal segment into one that lives in a backing file, by copying its image, giving
    // up its memory and setting its record to match. With writeImage false the file ends after its
    // header, so a load finds nothing to read.
    MemSegment* BackSegment(const char* dosName, bool writeImage) {
        const MemHandle h = Filled(100, 0x77);
        MemSegment* seg = Seg(h);
        // Copy the segment image, then give its memory back as a swap-out would.
        std::vector<uint8_t> image(mm_.wSegSize);
        auto* p = static_cast<uint8_t*>(GlobalLock(seg->hglbSegment));
        std::memcpy(image.data(), p, image.size());
        GlobalUnlock(seg->hglbSegment);
        // The manager may hold a lock of its own on this memory. It is dropped before the memory
        // is freed, and the pointer is cleared because it would lead nowhere.
        if (seg->lpLockedBase) GlobalUnlock(seg->hglbSegment);
        seg->lpLockedBase = nullptr;
        GlobalFree(seg->hglbSegment);
        seg->hglbSegment = 0;
        seg->wSegState = SEG_BACKED;
        seg->dwFileOffset = kSwapFileHeader;
        // The count has to follow the state, or the limit would be reckoned with a segment that is
        // no longer in memory.
        mm_.wSegsInMemory -= 1;
        std::string bytes(kSwapFileHeader, '\0');
        if (writeImage) {
            const uint16_t size = mm_.wSegSize;
            // The size word comes in front of the image, the same arrangement as in the swap file.
            bytes.append(reinterpret_cast<const char*>(&size), 2);
            bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        writeFile(dosName, bytes);
        OFSTRUCT of{};
        SetBackingFile(&mm_, OpenFile(dosName, &of, OF_READ), dosName);
        handle_ = h;
        return seg;
    }
    MemHandle handle_ = 0;
};

TEST_F(Backed, BackedSegmentsAreReadInBeforeTheFileIsDetached) {
    MemSegment* seg = BackSegment("C:\\DOC.VX", true);
    // Has to come before the detaching below, since a segment still in the backing file could no
    // longer be read after it.
    EXPECT_EQ(LoadBackedSegments(&mm_), 1);
    EXPECT_EQ(seg->wSegState, SEG_INMEMORY);
    EXPECT_TRUE(HoldsOnly(handle_, 100, 0x77));
    // An invalid file handle and no name detach the file, which also clears the stored path.
    SetBackingFile(&mm_, HFILE_ERROR, nullptr);
    EXPECT_EQ(mm_.szBackingPath[0], 0);
}

TEST_F(Backed, AnUnreadableBackedSegmentFailsTheLoad) {
    MemSegment* seg = BackSegment("C:\\SHORT.VX", false);
    EXPECT_EQ(LoadBackedSegments(&mm_), 0) << "a save over the backing file must not go on";
    // The failed segment keeps its old state and takes no place in memory, so the record still
    // says where its data belongs.
    EXPECT_EQ(seg->wSegState, SEG_BACKED);
    EXPECT_EQ(mm_.wSegsInMemory, 0);
}

} // namespace
} // namespace kw::rtc
