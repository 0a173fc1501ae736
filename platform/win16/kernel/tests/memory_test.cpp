/*
 * Checks the memory calls through three fixtures that are one type, Desktop, under different
 * names: movable global blocks, local heaps bound to data segments, and the far heap. Tests mostly
 * follow one path: allocate a handle, lock it to get a pointer, read or write bytes, unlock, then
 * free. Refusals are checked twice over, by the value the call returns and by the number of
 * misuses that MisuseIn counts while its lambda runs. Limits and failures are set up through the
 * ext functions, so a test can make a chosen allocation fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/faults.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using kw::test::MisuseIn;
using GlobalMemory = kw::test::Desktop;
using LocalMemory = kw::test::Desktop;
using FarHeap = kw::test::Desktop;

// Memory allocated without GMEM_ZEROINIT carries the fill byte 0xCC, so code that reads a block
// before writing it meets a recognisable value. GHND includes the zero flag. The 70000 bytes go
// past 64 KB, and index 69999 proves the fill reaches the last byte.
TEST_F(GlobalMemory, SizeIsExactAndFillDependsOnZeroInit) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 70000);
    HGLOBAL b = GlobalAlloc(GHND, 3);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(GlobalSize(a), 70000u);
    EXPECT_EQ(GlobalSize(b), 3u);
    auto* pa = static_cast<uint8_t*>(GlobalLock(a));
    auto* pb = static_cast<uint8_t*>(GlobalLock(b));
    EXPECT_EQ(pa[0], 0xCC);
    EXPECT_EQ(pa[69999], 0xCC);
    // The OR is zero only if each of the three bytes is zero.
    EXPECT_EQ(pb[0] | pb[1] | pb[2], 0);
    GlobalUnlock(a);
    GlobalUnlock(b);
    EXPECT_EQ(GlobalFree(a), 0);
    EXPECT_EQ(GlobalFree(b), 0);
}

// The lock count sits in the GMEM_LOCKCOUNT bits of GlobalFlags, beside the discardable flag: two
// locks give 2, one unlock leaves 1. GlobalUnlock answers nonzero while locks remain and 0 when
// the last is gone.
TEST_F(GlobalMemory, LockCountsNestAndShowInFlags) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 16);
    void* p1 = GlobalLock(h);
    void* p2 = GlobalLock(h);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(GlobalFlags(h), 2u | GMEM_DISCARDABLE);
    EXPECT_NE(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalUnlock(h), 0);
    // An unlock at count zero also answers 0, like the proper last unlock, so only the misuse
    // count tells the two apart.
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(GlobalUnlock(h), 0); }), 1u);
    GlobalFree(h);
}

TEST_F(GlobalMemory, LockedBlockIsNotFreedAndNotMovedByReAlloc) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    auto* p = static_cast<char*>(GlobalLock(h));
    // Eight bytes take in the terminating NUL and fill the block exactly.
    std::memcpy(p, "abcdefg", 8);
    EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), 0) << "growing a locked block would move it";
    EXPECT_EQ(GlobalSize(h), 8u);
    EXPECT_EQ(GlobalReAlloc(h, 4, 0), h) << "shrinking stays in place";
    EXPECT_EQ(GlobalSize(h), 4u);
    // The pointer from the first lock is still good here, because the lock was held throughout and
    // the shrink did not move the block. Four bytes are left, so the NUL is gone and just three
    // are compared.
    EXPECT_EQ(std::string(p, 3), "abc");
    // GlobalFree answers the handle itself on failure and 0 on success, so getting h back means
    // that the block is still there.
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(GlobalFree(h), h); }), 1u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST_F(GlobalMemory, ReAllocMovesAnUnlockedBlockKeepingDataAndZeroingTheGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    void* before = GlobalLock(h);
    std::memcpy(before, "xyz", 4);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    auto* after = static_cast<uint8_t*>(GlobalLock(h));
    // The old pointer is stale after the move and is only compared, never read through.
    EXPECT_NE(static_cast<void*>(after), before);
    EXPECT_STREQ(reinterpret_cast<char*>(after), "xyz");
    EXPECT_EQ(after[4], 0);
    EXPECT_EQ(after[99999], 0);
    // An address inside the block, not just its start, leads back to the handle.
    EXPECT_EQ(GlobalHandle(after + 500), h);
    GlobalUnlock(h);
    GlobalFree(h);
}

// Growth by small steps, as a memory stream grows its block: whether the block moves or grows into spare
// room, the contents stay, the new bytes are filled as asked and the size is exactly the one asked for.
TEST_F(GlobalMemory, StepwiseGrowthKeepsContentsFillsNewBytesAndAnswersTheAskedSize) {
    // The first pass only fills the 4096 bytes. Each of the fifteen later passes grows the block
    // by 4096, checks the old bytes against the copy in want, checks the new ones, and then writes
    // a pattern over them.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4096);
    ASSERT_NE(h, 0);
    std::vector<uint8_t> want;
    for (DWORD size = 4096; size <= 64 * 1024; size += 4096) {
        if (size > 4096) {
            // Odd multiples of 4096 ask for zeroed growth and even ones do not: 8192 gives 2 and
            // expects 0xCC, 12288 gives 3 and expects 0.
            UINT flags = (size / 4096) % 2 ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE;
            ASSERT_EQ(GlobalReAlloc(h, size, flags), h) << size;
            ASSERT_EQ(GlobalSize(h), size);
            auto* p = static_cast<uint8_t*>(GlobalLock(h));
            ASSERT_EQ(std::memcmp(p, want.data(), want.size()), 0) << "contents kept growing to " << size;
            for (DWORD i = size - 4096; i < size; ++i)
                ASSERT_EQ(p[i], (flags & GMEM_ZEROINIT) ? 0 : 0xCC) << "new byte " << i << " of " << size;
            GlobalUnlock(h);
        }
        auto* p = static_cast<uint8_t*>(GlobalLock(h));
        // The pattern is 1, 8, 15 and so on, repeating after 256 bytes, so contents shifted by a
        // few bytes would not match.
        for (DWORD i = size - 4096; i < size; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
        // The whole block is copied while it is still locked, since the next growth may move it.
        want.assign(p, p + size);
        GlobalUnlock(h);
        EXPECT_EQ(ext::GlobalStats().liveBytes, size) << "the accounting counts the asked size";
    }
    GlobalFree(h);
}

// Bytes given up by a shrink and taken back by a growth are fresh, never what they held before.
TEST_F(GlobalMemory, ShrinkThenGrowRefillsTheRegainedBytes) {
    // Crosses a shrink made under a lock or without one with both kinds of growth. The fill member
    // is the byte expected in the regained range.
    struct Case {
        bool lockedShrink;
        UINT growFlags;
        uint8_t fill;
    };
    for (const Case& c : {Case{false, GMEM_MOVEABLE | GMEM_ZEROINIT, 0}, Case{true, GMEM_MOVEABLE | GMEM_ZEROINIT, 0},
                          Case{false, GMEM_MOVEABLE, 0xCC}, Case{true, GMEM_MOVEABLE, 0xCC}}) {
        SCOPED_TRACE(testing::Message() << "locked shrink " << c.lockedShrink << ", flags " << c.growFlags);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
        ASSERT_EQ(GlobalReAlloc(h, 8192, GMEM_MOVEABLE), h);
        ASSERT_EQ(GlobalReAlloc(h, 12288, GMEM_MOVEABLE), h);
        auto* p = static_cast<uint8_t*>(GlobalLock(h));
        // Marks all 12288 bytes. The later growth stops at 12000, below that, so every regained
        // byte once held 0x5A and any old content left behind would show.
        std::memset(p, 0x5A, 12288);
        // One unlock runs per case, before or after the shrink. It has to be done before the
        // growth, because a locked block refuses to grow when that would move it.
        if (!c.lockedShrink) GlobalUnlock(h);
        ASSERT_EQ(GlobalReAlloc(h, 10, 0), h);
        EXPECT_EQ(GlobalSize(h), 10u);
        if (c.lockedShrink) GlobalUnlock(h);
        ASSERT_EQ(GlobalReAlloc(h, 12000, c.growFlags), h);
        EXPECT_EQ(GlobalSize(h), 12000u);
        EXPECT_EQ(ext::GlobalStats().liveBytes, 12000u);
        // The pointer is taken again because the block may have moved since the first lock.
        p = static_cast<uint8_t*>(GlobalLock(h));
        // Byte 9 is the last one the shrink to 10 kept; from byte 10 on, the fill is expected.
        EXPECT_EQ(p[9], 0x5A);
        for (DWORD i = 10; i < 12000; ++i) ASSERT_EQ(p[i], c.fill) << "byte " << i;
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Spare room kept for growth is still out of bounds for the sanitizer.
TEST_F(GlobalMemory, WritingPastTheAskedSizeIsCaughtBySanitizer) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4096);
    ASSERT_EQ(GlobalReAlloc(h, 8192, GMEM_MOVEABLE), h);
    ASSERT_EQ(GlobalReAlloc(h, 8200, GMEM_MOVEABLE), h);
    // Volatile keeps the compiler from dropping stores whose result is never read.
    auto* p = static_cast<volatile uint8_t*>(GlobalLock(h));
    p[8199] = 1;
    // The death test runs its store in a child process, so the block in this process is untouched
    // and the test can go on.
    EXPECT_DEATH(p[8200] = 1, "AddressSanitizer");
    GlobalUnlock(h);
    // After the shrink the bound must move back too: byte 5000 was writable a moment ago and is
    // now out of range.
    ASSERT_EQ(GlobalReAlloc(h, 5000, 0), h);
    p = static_cast<volatile uint8_t*>(GlobalLock(h));
    EXPECT_DEATH(p[5000] = 1, "AddressSanitizer");
    GlobalUnlock(h);
    GlobalFree(h);
}
#endif

// A fixed block of zero bytes is refused, while a movable one yields a valid handle with no
// memory, flagged as discarded. Such a handle cannot be locked until GlobalReAlloc gives it a
// size.
TEST_F(GlobalMemory, ModifyDiscardAndZeroSizes) {
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    ASSERT_EQ(GlobalReAlloc(empty, 10, GMEM_MOVEABLE), empty);
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    // With GMEM_MODIFY the size argument is ignored: 0 is passed and the 10 bytes stay. Only the
    // flags change.
    EXPECT_EQ(GlobalReAlloc(empty, 0, GMEM_MODIFY | GMEM_DISCARDABLE), empty);
    EXPECT_EQ(GlobalSize(empty), 10u);
    EXPECT_EQ(GlobalFlags(empty), GMEM_DISCARDABLE);
    // Discarding drops the memory but not the handle, which still has to be freed.
    EXPECT_EQ(GlobalDiscard(empty), empty);
    EXPECT_EQ(GlobalSize(empty), 0u);
    GlobalFree(empty);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kMaxGlobalBlock + 1), 0);
}

TEST_F(GlobalMemory, StaleAndForeignHandlesAreRefusedAsMisuse) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 4);
    ASSERT_EQ(GlobalFree(h), 0);
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_NE(next, h) << "a freed handle is not handed out again at once";
    struct Case {
        const char* what;
        HGLOBAL handle;
    } cases[] = {{"freed", h}, {"local", l}, {"never given", 0x7777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each of the four calls must report one misuse and answer its own failure value: a null
        // pointer, size 0, handle 0, and for GlobalFree the handle passed in.
        EXPECT_EQ(MisuseIn([&] {
                      EXPECT_EQ(GlobalLock(c.handle), nullptr);
                      EXPECT_EQ(GlobalSize(c.handle), 0u);
                      EXPECT_EQ(GlobalReAlloc(c.handle, 8, GMEM_MOVEABLE), 0);
                      EXPECT_EQ(GlobalFree(c.handle), c.handle);
                  }),
                  4u);
    }
    // Freeing handle 0 is accepted and not counted as misuse. The next test relies on this when it
    // frees a list holding a failed allocation.
    EXPECT_EQ(MisuseIn([] { EXPECT_EQ(GlobalFree(0), 0); }), 0u);
    GlobalFree(next);
    LocalFree(l);
}

TEST_F(GlobalMemory, TheNthAllocationFailsAndTheBudgetLimits) {
    // The fault hits the third call and is then spent, so the fourth allocation works again.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {.nth = 3});
    std::vector<HGLOBAL> got;
    for (int i = 0; i < 4; ++i) got.push_back(GlobalAlloc(GMEM_MOVEABLE, 32));
    EXPECT_NE(got[0], 0);
    EXPECT_NE(got[1], 0);
    EXPECT_EQ(got[2], 0);
    EXPECT_NE(got[3], 0);
    EXPECT_EQ(ext::GlobalStats().failures, 1u);
    for (HGLOBAL h : got) GlobalFree(h);

    ext::SetGlobalBudget(1000);
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 600);
    EXPECT_NE(a, 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 401), 0) << "one byte past the budget";
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 400);
    EXPECT_NE(b, 0) << "exactly at the budget";
    GlobalFree(b);
    // Block b is freed by now, so a may take the whole budget. Its old 600 bytes are not counted
    // on top of the new size: 1000 fits and 1001 does not, and the refusal leaves the block as it
    // was.
    EXPECT_EQ(GlobalReAlloc(a, 1001, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(a), 600u);
    EXPECT_EQ(GlobalReAlloc(a, 1000, GMEM_MOVEABLE), a);
    GlobalFree(a);
    ext::SetGlobalCompactAnswer(65536);
    EXPECT_EQ(GlobalCompact(0), 65536u);
}

TEST_F(GlobalMemory, LeaksAreNamedAtTeardown) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 12);
    GlobalLock(h);
    // Collected while the block is still live and locked, so its description must carry both the
    // size and the lock count.
    auto leaks = ext::CollectLeaks();
    ASSERT_EQ(leaks.size(), 1u);
    EXPECT_NE(leaks[0].find("12 bytes"), std::string::npos) << leaks[0];
    EXPECT_NE(leaks[0].find("locked 1"), std::string::npos) << leaks[0];
    GlobalUnlock(h);
    GlobalFree(h);
}

// The heap of segment 0x100 holds 1000 bytes, so 300 more after 800 are refused. Once the scope
// ends, the same request succeeds, because it is served by another segment's heap.
TEST_F(LocalMemory, EachSegmentHasItsOwnBoundedHeap) {
    ASSERT_TRUE(LocalInit(0x100, 0, 1000));
    HLOCAL a, b;
    {
        ext::DataSegmentScope ds(0x100);
        a = LocalAlloc(LHND, 800);
        EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 300), 0) << "past the segment's heap";
    }
    b = LocalAlloc(LMEM_FIXED, 300);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    auto* p = static_cast<uint8_t*>(LocalLock(a));
    EXPECT_EQ(p[799], 0);
    EXPECT_EQ(LocalFlags(a) & LMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(LocalReAlloc(a, 900, LMEM_MOVEABLE), 0) << "locked";
    EXPECT_EQ(LocalUnlock(a), 0);
    // This runs outside the segment scope, yet the 1000-byte limit still applies: a local block
    // stays tied to the heap it came from, whichever segment is current.
    EXPECT_EQ(LocalReAlloc(a, 1100, LMEM_MOVEABLE), 0) << "past the segment's heap";
    EXPECT_EQ(LocalReAlloc(a, 900, LMEM_MOVEABLE), a);
    EXPECT_EQ(LocalSize(a), 900u);
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(GlobalLock(a), nullptr); }), 1u);
    EXPECT_EQ(LocalFree(a), 0);
    EXPECT_EQ(LocalFree(b), 0);
    EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(LocalFree(b), b); }), 1u);
}

// The refused sizes would look small or empty if cut to 16 bits: 0x10001 would become 1 and
// 0x20000 would become 0. The check must therefore see the full DWORD.
TEST_F(LocalMemory, BlocksStayBelowSixtyFourKilobytes) {
    ASSERT_TRUE(LocalInit(0x100, 0, 0xFFFF));
    ext::DataSegmentScope ds(0x100);
    struct Case {
        DWORD bytes;
        bool granted;
    };
    for (const Case& c :
         {Case{0xFFFF, true}, Case{0x10000, false}, Case{0x10001, false}, Case{0x20000, false}}) {
        HLOCAL h = LocalAlloc(LMEM_MOVEABLE, c.bytes);
        EXPECT_EQ(h != 0, c.granted) << c.bytes;
        if (h) {
            EXPECT_EQ(LocalSize(h), c.bytes);
            EXPECT_EQ(LocalReAlloc(h, 0x10000, LMEM_MOVEABLE), 0);
            EXPECT_EQ(LocalSize(h), c.bytes);
            LocalFree(h);
        }
    }
}

TEST_F(FarHeap, TracksSizesFailsOnDemandAndRefusesForeignPointers) {
    char* p = static_cast<char*>(_fmalloc(10));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "123456789", 10);
    EXPECT_EQ(_fmsize(p), 10u);
    char* q = static_cast<char*>(_frealloc(p, 20));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "123456789");
    EXPECT_EQ(_fmsize(q), 20u);
    // The far heap answers to the same fault point as GlobalAlloc, so arming it makes the next
    // _frealloc fail.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {.nth = 1});
    EXPECT_EQ(_frealloc(q, 40), nullptr);
    EXPECT_EQ(_fmsize(q), 20u) << "the old block stays";
    int local = 0;
    // The address of a stack variable did not come from _fmalloc, so _ffree must refuse it and
    // count one misuse.
    EXPECT_EQ(MisuseIn([&] { _ffree(&local); }), 1u);
    _ffree(q);
    auto* z = static_cast<uint8_t*>(_fcalloc(4, 4));
    EXPECT_EQ(z[15], 0);
    _ffree(z);
    EXPECT_EQ(ext::FarHeapStats().liveBlocks, 0u);
}

} // namespace
} // namespace win16
