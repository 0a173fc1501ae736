/*
 * Checks the handle table and the fault points of the layer. AllocHandle files an object pointer
 * under a kind, lookups must name that same kind, and FreeHandle makes the handle stale. The tests
 * free what they allocate, because the table is shared and live handles are counted.
 */
#include "win16/handles.h"

#include <gtest/gtest.h>

#include "testkit/desktop.h"
#include "win16/faults.h"

namespace win16::ext {
namespace {

using HandleTable = kw::test::Desktop;

TEST_F(HandleTable, HandlesStartAbove31AndCarryTheirKind) {
    int obj = 0;
    uint16_t h = AllocHandle(HandleKind::Brush, &obj);
    EXPECT_GE(h, kFirstHandle);
    EXPECT_EQ(Lookup<int>(h, HandleKind::Brush), &obj);
    // A live handle asked for under the wrong kind gives null, not the object.
    EXPECT_EQ(HandleObject(h, HandleKind::Pen), nullptr);
    EXPECT_EQ(KindOf(h), HandleKind::Brush);
    EXPECT_TRUE(FreeHandle(h));
}

TEST_F(HandleTable, StaleHandleIsRefusedAndNotReusedAtOnce) {
    int a = 0, b = 0;
    uint16_t h1 = AllocHandle(HandleKind::Global, &a);
    ASSERT_TRUE(FreeHandle(h1));
    EXPECT_FALSE(FreeHandle(h1));
    EXPECT_EQ(HandleObject(h1, HandleKind::Global), nullptr);
    // A slot reused at once would give the stale h1 a new object; a fresh number keeps it dead.
    uint16_t h2 = AllocHandle(HandleKind::Global, &b);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(HandleObject(h1, HandleKind::Global), nullptr);
    FreeHandle(h2);
}

TEST_F(HandleTable, FreedSlotsComeBackOldestFirstWhenFreshOnesRunOut) {
    std::vector<uint16_t> all;
    int obj = 0;
    for (;;) {
        uint16_t h = AllocHandle(HandleKind::Local, &obj);
        // A full table answers 0, which is not a valid handle.
        if (!h) break;
        all.push_back(h);
    }
    EXPECT_EQ(all.size(), size_t{kLastHandle - kFirstHandle + 1});
    // Freed as 10, then 3, and expected back in that order, so age decides and not the number.
    FreeHandle(all[10]);
    FreeHandle(all[3]);
    EXPECT_EQ(AllocHandle(HandleKind::Local, &obj), all[10]);
    EXPECT_EQ(AllocHandle(HandleKind::Local, &obj), all[3]);
    for (uint16_t h : all) FreeHandle(h);
}

TEST_F(HandleTable, StatsCountLiveHandlesPerKind) {
    int obj = 0;
    uint16_t a = AllocHandle(HandleKind::Pen, &obj);
    uint16_t b = AllocHandle(HandleKind::Pen, &obj);
    uint16_t c = AllocHandle(HandleKind::Font, &obj);
    EXPECT_EQ(handleStats().of(HandleKind::Pen), 2u);
    EXPECT_EQ(handleStats().of(HandleKind::Font), 1u);
    for (uint16_t h : {a, b, c}) FreeHandle(h);
    EXPECT_EQ(handleStats().of(HandleKind::Pen), 0u);
}

TEST_F(HandleTable, FaultPointFailsTheNthCallOrEveryCallAfter) {
    // Calls are counted from the arming: nth 2 lets the first call pass and fails the second, and
    // andAfter also fails the third.
    struct Case {
        uint32_t nth;
        bool andAfter;
        std::vector<bool> expect;
    } cases[] = {
        {1, false, {true, false, false}},
        {2, false, {false, true, false}},
        {2, true, {false, true, true}},
    };
    for (const auto& c : cases) {
        ArmFault(FaultPoint::GlobalAlloc, {.nth = c.nth, .andAfter = c.andAfter});
        for (size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_EQ(ShouldFail(FaultPoint::GlobalAlloc), c.expect[i]) << "nth " << c.nth << " call " << i;
        // Needed for the andAfter case, which would otherwise go on failing.
        DisarmFault(FaultPoint::GlobalAlloc);
    }
    EXPECT_FALSE(ShouldFail(FaultPoint::GlobalAlloc));
}

} // namespace
} // namespace win16::ext
