#pragma once
// The engine's paged memory manager: sub-blocks carved out of fixed-size segments of
// global memory, swapped to a temporary file when memory runs short. A sub-block is named
// by a MemHandle (segment number in the high word, data offset in the low word) and is
// reached only between LockBlock and UnlockBlock.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct DocContext;

using MemHandle = uint32_t;

// In the segment's memory in front of every block, free or used.
struct BlockHeader {
    uint16_t wLink;      // free block: offset of the next free block, 0xFFFF for the last
    uint16_t wBlockSize; // bytes of the block including this header
};
static_assert(sizeof(BlockHeader) == 4);

// The data bytes of a locked block, read from the header in front of it.
inline uint32_t LockedBlockBytes(const void* data) {
    BlockHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(data) - sizeof h, sizeof h);
    return h.wBlockSize > sizeof h ? h.wBlockSize - sizeof h : 0u;
}

constexpr uint16_t kNoFreeBlock = 0xFFFF;
constexpr uint32_t kNoFilePlace = 0xFFFFFFFF;
constexpr uint32_t kSwapFileHeader = 128;
constexpr uint32_t kSegmentData = 16384; // what the view build passes to OpenSwapFile
constexpr uint16_t kMaxSegsInMemory = 300;
constexpr uint32_t kMinFreeReserve = 65536;
constexpr uint32_t kEmergencyReserveBytes = 8192;

// wSegState
constexpr uint16_t SEG_INMEMORY = 1;
constexpr uint16_t SEG_SWAPPED = 2;
constexpr uint16_t SEG_RELEASED = 3;
constexpr uint16_t SEG_LOCKED = 4;
constexpr uint16_t SEG_BACKED = 5;

struct MemSegment {
    MemSegment* lpNext;
    win16::HGLOBAL hglbSegment;
    uint32_t dwFileOffset;
    uint16_t wLockCount;
    uint16_t wSegNumber;
    uint16_t wFreeHead;
    uint16_t wFreeBytes;
    uint16_t wLargestFree;
    uint16_t wSegState;
    // The chain's back link and the segment's rank in chain order (smaller is nearer the front),
    // so that a segment moves to the front and the swap victim is found without walking the chain.
    MemSegment* lpPrev;
    int64_t llChainRank;
    // 1 while the memory is what the swap file holds at dwFileOffset: only read since it came
    // back, so it leaves memory again without a write.
    uint16_t fClean;
    // Where the segment stands in the manager's lists of room: the largest free piece it was
    // entered with, and 1 (in memory) or 2 (not) for the list, 0 for none.
    uint16_t wRoomKey;
    uint16_t wRoomList;
    // The segment's memory while it is in memory, held locked all that time.
    uint8_t* lpLockedBase;
    // Changes whenever the segment may be written (a lock to write, a fresh segment) and never
    // comes back to a value it had: what was read from the segment under one stamp still holds.
    uint64_t qwWriteStamp;
};

struct SegmentIndex;

struct MemoryManager {
    MemSegment* lpFirstSegment;
    MemSegment** lpSegmentTable;
    char szSwapPath[256];
    char szBackingPath[256];
    int16_t hSwapFile;
    int16_t hBackingFile;
    uint32_t dwSwapEnd;
    uint32_t dwMinFree;
    uint16_t wSegsInMemory;
    uint16_t wSegCount;
    uint16_t wSegSize;
    uint16_t wLowMemory;
    win16::HWND hwndNotify;
    // The in-memory segment limit; OpenSwapFile sets it to kMaxSegsInMemory, tests lower it.
    uint16_t wMaxSegsInMemory;
    // The segments in memory (states 1 and 4) by chain rank; made with the first segment.
    SegmentIndex* lpInMemory;
    // Bytes written to and read from the swap file since it was opened.
    uint64_t qwSwapBytesWritten;
    uint64_t qwSwapBytesRead;
};

KW_RTC_API int16_t OpenSwapFile(win16::HWND hwnd, MemoryManager* mm, uint32_t size);
KW_RTC_API MemHandle AllocBlock(MemoryManager* mm, uint32_t size);
// A new block placed in the segment of `near` when it has room there, behind `near` where it can,
// so that a walk that reads blocks in the order they were made stays in few segments; elsewhere
// as AllocBlock places it.
KW_RTC_API MemHandle AllocBlockAfter(MemoryManager* mm, uint32_t size, MemHandle near);
KW_RTC_API MemHandle ReAllocBlock(MemoryManager* mm, MemHandle h, uint32_t size);
KW_RTC_API MemHandle FreeBlock(MemoryManager* mm, MemHandle h);
// The locks below take the segment's own path, which may bring it back from the swap file.
KW_RTC_API void* LockBlockInSegment(MemoryManager* mm, MemHandle h);
KW_RTC_API const void* LockBlockInSegmentToRead(MemoryManager* mm, MemHandle h);
KW_RTC_API void UnlockBlockInSegment(MemoryManager* mm, MemHandle h);

// Changes with every lock to write in any manager, never repeating a value.
KW_RTC_API extern uint64_t segmentWriteClock;

// A layout takes and drops dozens of block locks a line, nearly all in segments that are in
// memory and already locked: those are counted here without a call.
namespace lock_path {
inline MemSegment* SegmentInMemory(const MemoryManager* mm, MemHandle h) {
    const uint16_t n = win16::HIWORD(h), data = win16::LOWORD(h);
    if (!mm || !mm->lpSegmentTable || n == 0 || n > mm->wSegCount) return nullptr;
    if (data < sizeof(BlockHeader) || data >= mm->wSegSize) return nullptr;
    MemSegment* seg = mm->lpSegmentTable[n - 1];
    if (!seg || !seg->lpLockedBase || (seg->wSegState != SEG_LOCKED && seg->wSegState != SEG_INMEMORY))
        return nullptr;
    return seg;
}
} // namespace lock_path

inline void* LockBlock(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = lock_path::SegmentInMemory(mm, h);
    if (!seg) return LockBlockInSegment(mm, h);
    seg->wLockCount += 1;
    seg->wSegState = SEG_LOCKED;
    seg->fClean = 0;
    seg->qwWriteStamp = ++segmentWriteClock;
    return seg->lpLockedBase + win16::LOWORD(h);
}

// A lock for reading only: the segment keeps its swap-file image. Released by UnlockBlock.
inline const void* LockBlockToRead(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = lock_path::SegmentInMemory(mm, h);
    if (!seg) return LockBlockInSegmentToRead(mm, h);
    seg->wLockCount += 1;
    seg->wSegState = SEG_LOCKED;
    return seg->lpLockedBase + win16::LOWORD(h);
}

// The last lock of an emptied segment goes the long way: the segment is released then.
inline void UnlockBlock(MemoryManager* mm, MemHandle h) {
    const uint16_t n = win16::HIWORD(h);
    if (h && mm && mm->lpSegmentTable && n != 0 && n <= mm->wSegCount) {
        MemSegment* seg = mm->lpSegmentTable[n - 1];
        if (seg && seg->wSegState == SEG_LOCKED && seg->wLockCount > 0 &&
            (seg->wLockCount > 1 || seg->wFreeBytes != mm->wSegSize)) {
            seg->wLockCount -= 1;
            if (seg->wLockCount == 0) seg->wSegState = SEG_INMEMORY;
            return;
        }
    }
    UnlockBlockInSegment(mm, h);
}
// The holder of a lock to read writes the block after all: its segment leaves memory with a write.
KW_RTC_API void MarkBlockWritten(MemoryManager* mm, MemHandle h);
// A new block (h = 0) goes behind `near` when that is given, as AllocBlockAfter places it.
KW_RTC_API MemHandle GrowBlock16(win16::HWND hwnd, DocContext* doc, MemoryManager* mm, MemHandle h,
                                 uint32_t size, MemHandle near = 0);
// New blocks of sizes[i] bytes, each behind the one before and the first behind `near`, placed as
// that many GrowBlock16 calls place them; how many were made, all n unless memory ran out.
KW_RTC_API size_t GrowBlocks16(win16::HWND hwnd, DocContext* doc, MemoryManager* mm, const uint16_t* sizes,
                               size_t n, MemHandle near, MemHandle* out);
KW_RTC_API int16_t ReleaseMemoryReserve(win16::HWND hwnd, DocContext* doc);
KW_RTC_API int16_t ReleaseAllBlocks(MemoryManager* mm);
KW_RTC_API void SetBackingFile(MemoryManager* mm, win16::HFILE hFile, const char* path);
KW_RTC_API int16_t LoadBackedSegments(MemoryManager* mm);

// Reads blocks one after another for a walk that passes over each once, as a find over the text:
// the segments of the blocks read last stay locked, a few of them, until the reader moves on or is
// released, and a segment it brought back from the swap file then goes to the chain's end, the
// first to leave again, so that the walk does not push out what the other locks of the walk keep.
class KW_RTC_API PassingReader {
public:
    explicit PassingReader(MemoryManager* mm) : mm_(mm) {}
    ~PassingReader() { Release(); }
    PassingReader(const PassingReader&) = delete;
    PassingReader& operator=(const PassingReader&) = delete;

    // The block's bytes, valid until the reader is released; null when it cannot be had.
    const uint8_t* Read(MemHandle h) {
        // Most lines' texts lie in the segment of the line before.
        if (lastBase_ && lastNumber_ == win16::HIWORD(h) && win16::LOWORD(h) >= sizeof(BlockHeader) &&
            win16::LOWORD(h) < mm_->wSegSize)
            return lastBase_ + win16::LOWORD(h);
        return ReadFromAnother(h);
    }
    void Release();

private:
    const uint8_t* ReadFromAnother(MemHandle h);
    struct Held {
        MemSegment* seg;
        bool fetched;
    };
    // Consecutive lines' texts lie in one segment after another, now and then in two or three taken
    // in turn; holding no more than that, the memory of a segment passed is reused while the
    // processor's cache still holds it.
    static constexpr int kMaxHeld = 4;
    void LetGo(const Held& held);
    MemoryManager* mm_;
    Held held_[kMaxHeld] = {};
    int count_ = 0;
    // The segment read last, held_[count_ - 1].
    uint8_t* lastBase_ = nullptr;
    uint16_t lastNumber_ = 0;
};

// The segment a handle names; null for 0, a number out of range or a missing record.
KW_RTC_API MemSegment* SegmentOfHandle(const MemoryManager* mm, MemHandle h);

// Far-heap wrappers used by object records; the word arguments carry nothing.
KW_RTC_API void* AllocCHeap(uint16_t, uint16_t, uint16_t size);
KW_RTC_API void* ReAllocCHeap(uint16_t, void* p, uint16_t size, uint16_t);
KW_RTC_API int16_t FreeCHeap(uint16_t, void* p);
KW_RTC_API void* HeapLockPtr(uint16_t, void* p);
KW_RTC_API int16_t HeapUnlockPtr(uint16_t, uint16_t, uint16_t);

} // namespace kw::rtc
