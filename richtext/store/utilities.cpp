/*
 * Provides 64-bit arithmetic on two 32-bit halves, far memory helpers, a sort with a caller's
 * compare function, and arrays that grow inside one global memory block. Sums, differences and
 * negation go through Int64Add, which does the carrying. An array is set up by GArrayInit and
 * changed by GArrayAdd and GArrayDelete; its block is freed when the last element goes, and the
 * next GArrayAdd allocates a new one. Locks taken through GArrayLock are counted in the array, so
 * that GArrayFree can give them back.
 */
#include "richtext/store/utilities.h"

#include <cstring>

namespace kw::rtc {

using namespace win16;

// Both halves are computed before dst is written, so dst may be the same object as a or b. The
// high half is added unsigned, so overflow wraps instead of being undefined.
Int64* Int64Add(Int64* dst, const Int64* a, const Int64* b) {
    const uint32_t low = a->low + b->low;
    // An unsigned sum that wrapped is smaller than its operand: 0xFFFFFFFF + 1 gives 0, so 1 goes
    // into the high half.
    const uint32_t carry = low < a->low ? 1u : 0u;
    const auto high = static_cast<uint32_t>(a->high) + static_cast<uint32_t>(b->high) + carry;
    dst->low = low;
    dst->high = static_cast<int32_t>(high);
    return dst;
}

Int64* Int64AddLong(Int64* dst, int32_t v, const Int64* src) {
    const Int64 wide{static_cast<uint32_t>(v), v < 0 ? -1 : 0};
    return Int64Add(dst, src, &wide);
}

// Inverts the bits and adds 1. Zero inverts to all ones and carries back to zero; the most
// negative value comes out unchanged.
Int64* Int64Negate(Int64* dst, const Int64* src) {
    const Int64 complement{~src->low, static_cast<int32_t>(~static_cast<uint32_t>(src->high))};
    return Int64AddLong(dst, 1, &complement);
}

// Takes the source first, while the arithmetic functions take the destination first.
Int64* Int64Copy(const Int64* src, Int64* dst) {
    *dst = *src;
    return dst;
}

void Int64SubShortInPlace(Int64* value, uint16_t count) {
    Int64 result{};
    Int64AddLong(&result, -static_cast<int32_t>(count), value);
    Int64Copy(&result, value);
}

void Int64AddLongInPlace(Int64* value, int32_t v) {
    Int64 result{};
    Int64AddLong(&result, v, value);
    Int64Copy(&result, value);
}

Int64* Int64FromUShort(uint16_t v, Int64* dst) {
    dst->low = v;
    dst->high = 0;
    return dst;
}

Int64* Int64FromShort(int16_t v, Int64* dst) {
    dst->low = static_cast<uint32_t>(static_cast<int32_t>(v));
    dst->high = v < 0 ? -1 : 0;
    return dst;
}

Int64* Int64FromShortB(int16_t v, Int64* dst) {
    return Int64FromShort(v, dst);
}

namespace {
// The high half decides first; with a zero high half the low half is compared as signed.
int CompareWithLong(const Int64* a, int32_t v) {
    if (a->high < 0) return -1;
    if (a->high > 0) return 1;
    const auto low = static_cast<int32_t>(a->low);
    return low < v ? -1 : (low > v ? 1 : 0);
}
} // namespace

int16_t Int64LessLong(const Int64* a, int32_t v) {
    return CompareWithLong(a, v) < 0 ? 1 : 0;
}
int16_t Int64LessOrEqualLong(const Int64* a, int32_t v) {
    return CompareWithLong(a, v) <= 0 ? 1 : 0;
}
int16_t Int64GreaterLong(const Int64* a, int32_t v) {
    return CompareWithLong(a, v) > 0 ? 1 : 0;
}

int TextPosCompare(const TextPos& a, const TextPos& b) {
    const Int64 x = TextPosAsInt64(a);
    const Int64 y = TextPosAsInt64(b);
    if (x.high != y.high) return x.high < y.high ? -1 : 1;
    const auto lx = static_cast<int32_t>(x.low);
    const auto ly = static_cast<int32_t>(y.low);
    return lx < ly ? -1 : (lx > ly ? 1 : 0);
}

void* HugeMemMove(void* dst, const void* src, uint32_t count) {
    // With a count of 0 the pointers are not used and may be null. Source and target may overlap.
    if (count) std::memmove(dst, src, count);
    return dst;
}

void* FindByteFar(const void* p, uint8_t c, uint32_t count) {
    return count ? const_cast<void*>(std::memchr(p, c, count)) : nullptr;
}

// Bytes compare as signed characters, and the result is the difference at the first mismatch: 0xF0
// against 0x10 gives -16 - 16 = -32.
int MemCompareFar(const void* a, const void* b, uint32_t n) {
    const auto* x = static_cast<const signed char*>(a);
    const auto* y = static_cast<const signed char*>(b);
    for (uint32_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void SwapBytes(void* a, void* b, uint16_t n) {
    auto* x = static_cast<uint8_t*>(a);
    auto* y = static_cast<uint8_t*>(b);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

namespace {

using SortSwapProc = void (*)(uint8_t* a, uint8_t* b, uint16_t size);

// size must be even, or the last step would reach one byte past the element. The copies through x
// and y allow elements at odd addresses.
void SortSwapWords(uint8_t* a, uint8_t* b, uint16_t size) {
    if (a == b) return;
    for (uint16_t i = 0; i < size; i += 2) {
        uint16_t x, y;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        std::memcpy(a + i, &y, 2);
        std::memcpy(b + i, &x, 2);
    }
}

void SortSwapBytes(uint8_t* a, uint8_t* b, uint16_t size) {
    if (a != b) SwapBytes(a, b, size);
}

// Moves an element down by swapping neighbours, so no spare element is needed; equal elements are
// not swapped.
void InsertionSort(uint8_t* base, uint32_t count, uint16_t size, CompareProc compare, SortSwapProc swap) {
    for (uint32_t i = 1; i < count; ++i)
        for (uint32_t j = i; j > 0 && compare(base + (j - 1) * size, base + j * size) > 0; --j)
            swap(base + (j - 1) * size, base + j * size, size);
}

} // namespace

// A quicksort in place that keeps its own stack instead of recursing. Equal elements may change
// their order.
void SortWithCompare(void* basePtr, uint16_t count, uint16_t elemSize, CompareProc compare) {
    if (count < 2 || elemSize == 0) return;
    auto* base = static_cast<uint8_t*>(basePtr);
    const SortSwapProc swap = elemSize % 2 == 0 ? &SortSwapWords : &SortSwapBytes;
    struct Range {
        uint32_t lo, hi; // inclusive
    };
    // The part that goes on at once is at most half of its range, so a 16-bit count leaves at most
    // about 16 ranges waiting.
    Range stack[32];
    int top = 0;
    stack[top++] = Range{0, static_cast<uint32_t>(count) - 1};
    auto at = [&](uint32_t i) { return base + i * elemSize; };
    while (top > 0) {
        Range r = stack[--top];
        while (r.hi > r.lo) {
            const uint32_t n = r.hi - r.lo + 1;
            if (n <= 7) {
                InsertionSort(at(r.lo), n, elemSize, compare, swap);
                break;
            }
            // Median of three into the first element: second smallest, last largest.
            swap(at(r.lo + n / 2), at(r.lo), elemSize);
            const uint32_t second = r.lo + 1;
            if (compare(at(second), at(r.hi)) > 0) swap(at(second), at(r.hi), elemSize);
            if (compare(at(r.lo), at(r.hi)) > 0) swap(at(r.lo), at(r.hi), elemSize);
            if (compare(at(second), at(r.lo)) > 0) swap(at(second), at(r.lo), elemSize);
            // The element at second is not above the pivot at r.lo and the one at r.hi is not
            // below it, so both scans stop inside the range without a bounds test. They also stop
            // at equal keys, which keeps the parts balanced when many keys match.
            uint32_t i = second;
            uint32_t j = r.hi;
            for (;;) {
                do ++i;
                while (compare(at(i), at(r.lo)) < 0);
                do --j;
                while (compare(at(j), at(r.lo)) > 0);
                if (i >= j) break;
                swap(at(i), at(j), elemSize);
            }
            // j now marks the last element not above the pivot, so this swap puts the pivot in its
            // final place between the parts.
            swap(at(r.lo), at(j), elemSize);
            // The larger part waits on the stack; the smaller goes on at once.
            Range left{r.lo, j > r.lo ? j - 1 : r.lo};
            Range right{j + 1, r.hi};
            const bool leftEmpty = j == r.lo;
            const uint32_t leftSize = leftEmpty ? 0 : left.hi - left.lo + 1;
            const uint32_t rightSize = j + 1 > r.hi ? 0 : right.hi - right.lo + 1;
            if (leftSize > rightSize) {
                if (leftSize > 1) stack[top++] = left;
                // A part of one element is already sorted; Range{0, 0} ends the inner loop, and
                // the next waiting range is taken.
                r = rightSize > 1 ? right : Range{0, 0};
            } else {
                if (rightSize > 1) stack[top++] = right;
                r = leftSize > 1 ? left : Range{0, 0};
            }
        }
    }
}

// Returns a new block that the caller has to free, or 0 if the source cannot be locked or memory
// runs out. The source is left unlocked again either way.
HGLOBAL CopyGlobalBlock(HGLOBAL source) {
    void* src = GlobalLock(source);
    if (!src) return 0;
    const DWORD size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* dst = copy ? GlobalLock(copy) : nullptr;
    if (!dst) {
        if (copy) GlobalFree(copy);
        GlobalUnlock(source);
        return 0;
    }
    HugeMemMove(dst, src, size);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}

namespace {
constexpr UINT kArrayFlags = GMEM_MOVEABLE | GMEM_DDESHARE;
}

// Overwrites the handle without freeing it, so it is for an array that holds no block. If the
// allocation fails, the handle is 0 and GArrayAdd tries again. A key flag takes precedence over
// wElemSize.
GArray* GArrayInit(uint16_t wArrayFlags, uint16_t wGrowStep, uint16_t wElemSize, GArray* array) {
    array->wArrayFlags = wArrayFlags;
    array->wGrowStep = wGrowStep ? wGrowStep : 1;
    array->wArrayCount = 0;
    array->dwArrayLocks = 0;
    array->lpArrayData = nullptr;
    array->dwCapacity = array->wGrowStep;
    if (wArrayFlags & GA_KEY1)
        array->wElemSize = 1;
    else if (wArrayFlags & GA_KEY2)
        array->wElemSize = 2;
    else if (wArrayFlags & GA_KEY4)
        array->wElemSize = 4;
    else
        array->wElemSize = wElemSize;
    array->hglbArray = GlobalAlloc(kArrayFlags, array->dwCapacity * array->wElemSize);
    return array;
}

void GArrayFree(GArray* array) {
    if (!array->hglbArray) return;
    // Gives back the locks that GArrayLock still has open before the block is freed. Element size
    // and grow step stay, so the array can be filled again.
    for (uint32_t i = 0; i < array->dwArrayLocks; ++i) GlobalUnlock(array->hglbArray);
    GlobalFree(array->hglbArray);
    array->hglbArray = 0;
    array->dwArrayLocks = 0;
    array->lpArrayData = nullptr;
    array->wArrayCount = 0;
}

void* GArrayLock(GArray* array) {
    if (!array->hglbArray) {
        array->lpArrayData = nullptr;
        return nullptr;
    }
    void* p = GlobalLock(array->hglbArray);
    if (p) array->dwArrayLocks += 1;
    array->lpArrayData = p;
    return p;
}

// A call without a matching GArrayLock does nothing, so the count cannot fall below zero.
void GArrayUnlock(GArray* array) {
    if (!array->hglbArray || array->dwArrayLocks == 0) return;
    array->dwArrayLocks -= 1;
    GlobalUnlock(array->hglbArray);
}

int32_t GArrayAdd(const void* element, GArray* array) {
    if (array->wArrayCount == 0xFFFF) return -1;
    if (array->hglbArray) {
        // Grows before the last free place is used: with a step of 1, the first add after
        // GArrayInit raises the capacity from 1 to 2. If growing fails, the old block and its
        // elements stay as they were.
        if (static_cast<uint32_t>(array->wArrayCount) + 1 >= array->dwCapacity) {
            const uint32_t capacity = array->dwCapacity + array->wGrowStep;
            HGLOBAL grown = GlobalReAlloc(array->hglbArray, capacity * array->wElemSize, kArrayFlags);
            if (!grown) return -1;
            array->hglbArray = grown;
            array->dwCapacity = capacity;
        }
    } else {
        array->dwCapacity = array->wGrowStep;
        array->hglbArray = GlobalAlloc(kArrayFlags, array->dwCapacity * array->wElemSize);
        if (!array->hglbArray) return -1;
    }
    auto* p = static_cast<uint8_t*>(GlobalLock(array->hglbArray));
    if (!p) return -1;
    std::memcpy(p + static_cast<size_t>(array->wArrayCount) * array->wElemSize, element, array->wElemSize);
    GlobalUnlock(array->hglbArray);
    return array->wArrayCount++;
}

// Compares whole elements byte by byte, padding included, and returns the index of the first match
// or -1.
int32_t GArrayFind(const void* key, GArray* array) {
    if (!array->hglbArray || array->wArrayCount == 0) return -1;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(array->hglbArray));
    if (!p) return -1;
    int32_t found = -1;
    for (uint16_t i = 0; i < array->wArrayCount && found < 0; ++i)
        if (std::memcmp(p + static_cast<size_t>(i) * array->wElemSize, key, array->wElemSize) == 0) found = i;
    GlobalUnlock(array->hglbArray);
    return found;
}

// Passes -1 through, so GArrayRemove can hand on the result of GArrayFind. The index comes back
// whether or not an element was deleted.
int32_t GArrayDelete(int32_t index, GArray* array) {
    if (index == -1) return -1;
    if (index < 0 || index >= array->wArrayCount || !array->hglbArray) return index;
    auto* p = static_cast<uint8_t*>(GlobalLock(array->hglbArray));
    if (!p) return index;
    const size_t size = array->wElemSize;
    // Closes the gap: deleting index 0 of 3 moves two elements down, and deleting the last moves
    // none.
    HugeMemMove(p + index * size, p + (index + 1) * size,
                static_cast<uint32_t>((array->wArrayCount - index - 1) * size));
    GlobalUnlock(array->hglbArray);
    array->wArrayCount -= 1;
    if (array->wArrayCount == 0) GArrayFree(array);
    return index;
}

int32_t GArrayRemove(const void* key, GArray* array) {
    return GArrayDelete(GArrayFind(key, array), array);
}

GArray* GArrayInitPairs(GArrayPairs* pairs) {
    return GArrayInit(GA_RECORDS, 1, 8, &pairs->array);
}

int32_t GArrayAddPair(uint32_t first, uint32_t second, GArrayPairs* pairs) {
    // The scratch pair places both values side by side as one 8-byte element for GArrayAdd to
    // copy.
    pairs->adwScratch[0] = first;
    pairs->adwScratch[1] = second;
    return GArrayAdd(pairs->adwScratch, &pairs->array);
}

GArray* InitArray16(GArray* array) {
    return GArrayInit(0, 1, 16, array);
}

void FreeArray16(GArray* array) {
    GArrayFree(array);
}

int16_t GArrayRemoveValue(uint32_t value, GArray* array) {
    // The value is compared with the first four bytes of an element, so shorter elements are
    // refused.
    if (!array || !array->hglbArray || array->wElemSize < 4) return 0;
    int32_t found = -1;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(array->hglbArray))) {
        for (uint16_t i = 0; i < array->wArrayCount && found < 0; ++i) {
            uint32_t v = 0;
            std::memcpy(&v, p + static_cast<size_t>(i) * array->wElemSize, 4);
            if (v == value) found = i;
        }
        // Unlocked before GArrayDelete, which takes its own lock and may free the block.
        GlobalUnlock(array->hglbArray);
    }
    if (found < 0) return 0;
    GArrayDelete(found, array);
    return 1;
}

} // namespace kw::rtc
