/*
 * Exercises the 64-bit arithmetic, text positions, memory helpers, sorting and growable arrays at
 * the values where their results change: carries, signs, sizes beyond 64 KB and the switch between
 * two sorting methods. Expected results are fixed numbers or come from the standard library doing
 * the same job. The array tests take one array through a series of calls, so an expectation there
 * depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "richtext/store/utilities.h"
#include "testkit/desktop.h"
#include "win16/win16.h"

namespace kw::rtc {

// Found by argument lookup, so they live beside the record.
inline bool operator==(const Int64& a, const Int64& b) {
    return a.low == b.low && a.high == b.high;
}
inline std::ostream& operator<<(std::ostream& os, const Int64& v) {
    return os << "{" << v.low << ", " << v.high << "}";
}

namespace {

using namespace win16;

TEST(Int64Arithmetic, CarriesBorrowsAndComparisons) {
    Int64 r{};
    const Int64 maxLow{0xFFFFFFFF, 0}, one{1, 0}, highOne{0, 1}, zero{0, 0};
    EXPECT_EQ(*Int64Add(&r, &maxLow, &one), (Int64{0, 1}));
    // -1 widens to {0xFFFFFFFF, -1}; the low halves add without a carry and the high halves add to
    // 0.
    EXPECT_EQ(*Int64AddLong(&r, -1, &highOne), (Int64{0xFFFFFFFF, 0}));
    EXPECT_EQ(*Int64Negate(&r, &zero), zero);
    EXPECT_EQ(*Int64Negate(&r, &one), (Int64{0xFFFFFFFF, -1}));
    EXPECT_EQ(*Int64FromShort(-2, &r), (Int64{0xFFFFFFFE, -1}));
    EXPECT_EQ(*Int64FromUShort(0xFFFE, &r), (Int64{0xFFFE, 0}));
    // r carries over from here through the next three calls, whose expected values build on each
    // other.
    r = Int64{0, 1};
    Int64SubShortInPlace(&r, 0xFFFF);
    EXPECT_EQ(r, (Int64{0xFFFF0001, 0})) << "the count is unsigned and borrows from the high half";
    Int64AddLongInPlace(&r, -0x7FFFFFFF);
    EXPECT_EQ(r, (Int64{0x7FFF0002, 0}));
    Int64AddLongInPlace(&r, INT32_MIN);
    EXPECT_EQ(r, (Int64{0xFFFF0002, -1}));

    struct Case {
        Int64 a;
        int32_t v;
        int16_t less, lessEq, greater;
    } cases[] = {
        {{0, 1}, 0x7FFFFFFF, 0, 0, 1}, {{0, -1}, INT32_MIN, 1, 1, 0}, {{5, 0}, 5, 0, 1, 0},
        {{0xFFFFFFFF, 0}, 0, 1, 1, 0}, // a zero high half compares its low half as signed
        {{3, 0}, -4, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Int64LessLong(&c.a, c.v), c.less) << c.a;
        EXPECT_EQ(Int64LessOrEqualLong(&c.a, c.v), c.lessEq) << c.a;
        EXPECT_EQ(Int64GreaterLong(&c.a, c.v), c.greater) << c.a;
    }
}

TEST(TextPosOrder, LineDecidesBeforeColumn) {
    EXPECT_GT(TextPosCompare(TextPos{5, 0, 2}, TextPos{900, 0, 1}), 0);
    EXPECT_LT(TextPosCompare(TextPos{4, 0, 2}, TextPos{5, 0, 2}), 0);
    EXPECT_EQ(TextPosCompare(TextPos{65535, 0, 7}, TextPos{65535, 0, 7}), 0);
    const Int64 v = TextPosAsInt64(TextPos{5, 0, 2});
    EXPECT_EQ(v, (Int64{5, 2}));
}

TEST(FarMemory, MovesFindsAndComparesAcrossSegments) {
    // 70000 exceeds a 16-bit count, and the target overlaps the source by all but 8 bytes, so a
    // plain forward copy would spoil bytes it has yet to read.
    std::vector<uint8_t> buf(70000 + 8);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> expect = buf;
    std::memmove(expect.data() + 8, expect.data(), 70000);
    HugeMemMove(buf.data() + 8, buf.data(), 70000);
    EXPECT_EQ(buf, expect);

    std::vector<uint8_t> hay(70000, 1);
    hay[66000] = 9;
    EXPECT_EQ(FindByteFar(hay.data(), 9, 70000), hay.data() + 66000);
    // The count stops just short of the match.
    EXPECT_EQ(FindByteFar(hay.data(), 9, 66000), nullptr);

    const char a[] = {'a', static_cast<char>(0xF0)}, b[] = {'a', 0x10};
    EXPECT_EQ(MemCompareFar(a, b, 0), 0);
    EXPECT_EQ(MemCompareFar(a, b, 1), 0);
    // 0xF0 is -16 as a signed character and sorts before 0x10; unsigned it would be 240 and sort
    // after it.
    EXPECT_LT(MemCompareFar(a, b, 2), 0) << "bytes compare as signed characters";
}

// Copies the values out, since elements of odd size may lie at addresses that do not suit T.
template <class T> int CompareAs(const void* a, const void* b) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(Sorting, SortsLikeTheStandardSortForEveryPartitionSize) {
    std::mt19937 rng(42);
    // Ranges of up to 7 elements take the insertion sort, so 7 and 8 lie on either side of the
    // switch.
    for (uint16_t count : {0, 1, 2, 7, 8, 9, 31, 200, 2000}) {
        std::vector<uint32_t> words(count);
        for (auto& w : words) w = rng() % 50; // many equal keys
        std::vector<uint32_t> sorted = words;
        std::sort(sorted.begin(), sorted.end());
        SortWithCompare(words.data(), count, sizeof(uint32_t), CompareAs<uint32_t>);
        EXPECT_EQ(words, sorted) << count;

        struct Odd {
            uint8_t key, pad[2];
        };
        // Three-byte elements take the byte swap, the words above the word swap. Equal keys may
        // end in any order, so the check looks at keys alone.
        std::vector<Odd> odd(count);
        for (auto& o : odd) o = Odd{static_cast<uint8_t>(rng()), {1, 2}};
        SortWithCompare(odd.data(), count, sizeof(Odd), CompareAs<uint8_t>);
        EXPECT_TRUE(
            std::is_sorted(odd.begin(), odd.end(), [](const Odd& x, const Odd& y) { return x.key < y.key; }));
    }
}

class GrowableArray : public kw::test::Desktop {};

TEST_F(GrowableArray, GrowsByItsStepAndFreesItsBlockWhenEmpty) {
    GArray a{};
    // A grow step of 0 becomes 1. The array starts with room for 1 element and grows to 2 on the
    // first add and to 3 on the second, which makes 3 * 6 = 18 bytes.
    GArrayInit(0x20, 0, 6, &a);
    EXPECT_EQ(a.wGrowStep, 1);
    EXPECT_EQ(GArrayFind("abcdef", &a), -1);
    EXPECT_EQ(a.dwArrayLocks, 0u);
    EXPECT_EQ(GArrayAdd("abcdef", &a), 0);
    EXPECT_EQ(a.dwCapacity, 2u);
    EXPECT_EQ(GArrayAdd("ghijkl", &a), 1);
    EXPECT_EQ(a.dwCapacity, 3u);
    EXPECT_EQ(GlobalSize(a.hglbArray), 18u);
    EXPECT_EQ(GArrayFind("ghijkl", &a), 1);
    EXPECT_EQ(GArrayRemove("abcdef", &a), 0);
    EXPECT_EQ(GArrayFind("ghijkl", &a), 0);
    EXPECT_EQ(GArrayDelete(5, &a), 5) << "an index past the end deletes nothing";
    EXPECT_EQ(GArrayDelete(-1, &a), -1);
    EXPECT_EQ(GArrayDelete(0, &a), 0);
    EXPECT_EQ(a.hglbArray, 0);
    EXPECT_EQ(GArrayAdd("mnopqr", &a), 0);
    EXPECT_EQ(a.dwCapacity, 1u) << "a fresh block of one grow step";
    GArrayFree(&a);
}

TEST_F(GrowableArray, KeyFlagsDecideTheElementSize) {
    GArray a{};
    // GA_KEY2 fixes the element size at 2, and the 40 passed here is ignored.
    GArrayInit(GA_KEY2, 10, 40, &a);
    EXPECT_EQ(a.wElemSize, 2);
    const uint16_t keys[] = {7, 9, 7};
    for (uint16_t k : keys) GArrayAdd(&k, &a);
    const uint16_t nine = 9;
    EXPECT_EQ(GArrayFind(&nine, &a), 1);
    auto* p = static_cast<uint16_t*>(GArrayLock(&a));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 7);
    GArrayFree(&a); // unlocks what is still locked
    GArrayPairs pairs{};
    GArrayInitPairs(&pairs);
    EXPECT_EQ(GArrayAddPair(1, 2, &pairs), 0);
    EXPECT_EQ(pairs.array.wElemSize, 8);
    GArrayFree(&pairs.array);
}

TEST_F(GrowableArray, CopyGlobalBlockCopiesTheWholeBlock) {
    HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(src), "hello", 5);
    GlobalUnlock(src);
    HGLOBAL copy = CopyGlobalBlock(src);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(GlobalSize(copy), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(copy), "hello", 5), 0);
    GlobalUnlock(copy);
    GlobalFree(copy);
    GlobalFree(src);
    EXPECT_EQ(CopyGlobalBlock(0), 0);
}

} // namespace
} // namespace kw::rtc
