#pragma once
// Small shared operations of the engine: 64-bit document positions, TextPos, far-memory
// byte operations, a quicksort with a comparison callback, the growable GArray and a
// copier of global blocks. None of them knows about windows or documents.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Two's-complement signed 64-bit value kept as two halves.
struct Int64 {
    uint32_t low;
    int32_t high;
};
static_assert(sizeof(Int64) == 8);

// A document position; read as an Int64 the column is the low half and the line the high
// half, so Int64 order is document order.
struct TextPos {
    uint16_t wColumn;
    uint16_t wZero;
    uint32_t dwLine;
};
static_assert(sizeof(TextPos) == 8);

KW_RTC_API Int64* Int64Add(Int64* dst, const Int64* a, const Int64* b);
KW_RTC_API Int64* Int64AddLong(Int64* dst, int32_t v, const Int64* src);
KW_RTC_API Int64* Int64Negate(Int64* dst, const Int64* src);
KW_RTC_API Int64* Int64Copy(const Int64* src, Int64* dst);
// In place: subtracts the count taken as unsigned; adds the signed value.
KW_RTC_API void Int64SubShortInPlace(Int64* value, uint16_t count);
KW_RTC_API void Int64AddLongInPlace(Int64* value, int32_t v);
KW_RTC_API Int64* Int64FromUShort(uint16_t v, Int64* dst);
KW_RTC_API Int64* Int64FromShort(int16_t v, Int64* dst);
KW_RTC_API Int64* Int64FromShortB(int16_t v, Int64* dst);
KW_RTC_API int16_t Int64LessLong(const Int64* a, int32_t v);
KW_RTC_API int16_t Int64LessOrEqualLong(const Int64* a, int32_t v);
KW_RTC_API int16_t Int64GreaterLong(const Int64* a, int32_t v);

// Our own helpers around the two records.
inline int64_t Int64Value(const Int64& v) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(v.high)) << 32) | v.low);
}
inline Int64 MakeInt64(int64_t v) {
    return Int64{static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu),
                 static_cast<int32_t>(static_cast<uint64_t>(v) >> 32)};
}
inline Int64 TextPosAsInt64(const TextPos& p) {
    return Int64{static_cast<uint32_t>(p.wColumn) | (static_cast<uint32_t>(p.wZero) << 16),
                 static_cast<int32_t>(p.dwLine)};
}
// Negative, 0 or positive: the high half signed first, then the low half as signed 32 bits.
KW_RTC_API int TextPosCompare(const TextPos& a, const TextPos& b);

KW_RTC_API void* HugeMemMove(void* dst, const void* src, uint32_t count);
KW_RTC_API void* FindByteFar(const void* p, uint8_t c, uint32_t count);
KW_RTC_API int MemCompareFar(const void* a, const void* b, uint32_t n);
KW_RTC_API void SwapBytes(void* a, void* b, uint16_t n);

using CompareProc = int (*)(const void* a, const void* b);
KW_RTC_API void SortWithCompare(void* base, uint16_t count, uint16_t elemSize, CompareProc compare);

KW_RTC_API win16::HGLOBAL CopyGlobalBlock(win16::HGLOBAL source);

// Key flags of wArrayFlags; without one, elements are compared as whole records.
constexpr uint16_t GA_KEY1 = 0x04;
constexpr uint16_t GA_KEY2 = 0x08;
constexpr uint16_t GA_KEY4 = 0x10;
constexpr uint16_t GA_RECORDS = 0x20;

// Growable array in a movable global block, embedded by its owner.
struct GArray {
    win16::HGLOBAL hglbArray;
    uint16_t wElemSize;
    uint16_t wArrayFlags;
    uint16_t wGrowStep;
    uint32_t dwCapacity;
    uint32_t dwArrayLocks;
    void* lpArrayData;
    uint16_t wArrayCount;
};

// A GArray of 8-byte pairs with the scratch record GArrayAddPair fills behind it.
struct GArrayPairs {
    GArray array;
    uint32_t adwScratch[2];
};

KW_RTC_API GArray* GArrayInit(uint16_t wArrayFlags, uint16_t wGrowStep, uint16_t wElemSize, GArray* array);
KW_RTC_API void GArrayFree(GArray* array);
KW_RTC_API void* GArrayLock(GArray* array);
KW_RTC_API void GArrayUnlock(GArray* array);
KW_RTC_API int32_t GArrayAdd(const void* element, GArray* array);
KW_RTC_API int32_t GArrayFind(const void* key, GArray* array);
KW_RTC_API int32_t GArrayDelete(int32_t index, GArray* array);
KW_RTC_API int32_t GArrayRemove(const void* key, GArray* array);
KW_RTC_API GArray* GArrayInitPairs(GArrayPairs* pairs);
KW_RTC_API int32_t GArrayAddPair(uint32_t first, uint32_t second, GArrayPairs* pairs);

// The document's object values: 16-byte elements whose first four bytes hold the value.
KW_RTC_API GArray* InitArray16(GArray* array);
KW_RTC_API void FreeArray16(GArray* array);
// 1 when the value was present and was removed.
KW_RTC_API int16_t GArrayRemoveValue(uint32_t value, GArray* array);

// The wait cursor for the length of a long operation; the previous cursor goes back on every
// way out.
class WaitCursor {
public:
    WaitCursor() : old_(win16::SetCursor(win16::LoadCursor(0, win16::IDC_WAIT))) {}
    ~WaitCursor() { win16::SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    win16::HCURSOR old_;
};

// Fills a hook slot from a table of hooks where the table gives one.
template <class F> void TakeHook(F& slot, F value) {
    if (value) slot = value;
}

} // namespace kw::rtc
