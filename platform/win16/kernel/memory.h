#pragma once
// Global and local memory blocks and the C far heap. Handles come from the one handle table,
// so a freed handle is refused rather than aliased. Sizes are exactly what was asked for
// (GlobalSize is a data length to callers). Blocks without the zero-init flag are filled with
// 0xCC; a reallocated unlocked block always moves and its old bytes are poisoned, while a
// locked moveable block is never moved, so stale pointers fail loudly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "win16/types.h"

namespace win16 {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_NOT_BANKED = 0x1000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_NOTIFY = 0x4000;
constexpr UINT GMEM_DISCARDED = 0x4000; // GlobalFlags
constexpr UINT GMEM_LOCKCOUNT = 0x00FF; // GlobalFlags
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_NOCOMPACT = 0x0010;
constexpr UINT LMEM_NODISCARD = 0x0020;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LMEM_DISCARDABLE = 0x0F00;
constexpr UINT LMEM_DISCARDED = 0x4000;
constexpr UINT LMEM_LOCKCOUNT = 0x00FF;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// The largest global block Windows 3.1 gives in enhanced mode.
constexpr DWORD kMaxGlobalBlock = 0x00FF0000;

// A size of 0 makes a moveable block that is discarded. Lock counts are kept for moveable
// blocks; a fixed block is always at its address.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Keeps the handle. GMEM_MODIFY changes only the flags (GMEM_DISCARDABLE, and GMEM_MOVEABLE
// makes a fixed block moveable); size 0 on an unlocked moveable block discards it;
// GMEM_ZEROINIT zeroes the added bytes. 0 on failure, with the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL mem); // 0 on success, else the handle (a locked block stays)
void* GlobalLock(HGLOBAL mem);   // nullptr for a bad or discarded handle
BOOL GlobalUnlock(HGLOBAL mem);  // non-zero while the block stays locked
DWORD GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem); // lock count in the low byte, GMEM_DISCARDABLE, GMEM_DISCARDED
HGLOBAL GlobalDiscard(HGLOBAL mem);
// The block that holds this address (its start or any byte inside it); 0 when none.
HGLOBAL GlobalHandle(const void* p);
DWORD GlobalCompact(DWORD minFree); // the configured largest free block
DWORD GetFreeSpace(UINT flags);

// Local heaps belong to a data segment, which is a module's instance handle. LocalAlloc takes
// from the current segment's heap (ext::DataSegmentScope); segment 0 is the application's.
BOOL LocalInit(UINT segment, UINT start, UINT end);
HLOCAL LocalAlloc(UINT flags, DWORD bytes);
HLOCAL LocalReAlloc(HLOCAL mem, DWORD bytes, UINT flags);
HLOCAL LocalFree(HLOCAL mem);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
UINT LocalSize(HLOCAL mem);
UINT LocalFlags(HLOCAL mem);

// The C run-time's far heap.
void* _fmalloc(size_t bytes);
void* _fcalloc(size_t count, size_t size);
void* _frealloc(void* p, size_t bytes); // nullptr on failure, the old block kept
void _ffree(void* p);
size_t _fmsize(const void* p);

} // namespace win16

namespace win16::ext {

struct MemoryStats {
    uint32_t liveBlocks = 0;
    uint64_t liveBytes = 0;
    uint64_t peakBytes = 0;
    uint32_t allocations = 0; // successful since the reset
    uint32_t failures = 0;
};
MemoryStats GlobalStats();
MemoryStats LocalStats();
MemoryStats FarHeapStats();

// Global bytes that may be live at once (the default is effectively unlimited); an allocation
// past it fails as if memory were exhausted.
void SetGlobalBudget(uint64_t bytes);
// What GlobalCompact and GetFreeSpace answer (default 4 MB); lower it to drive low-memory paths.
void SetGlobalCompactAnswer(DWORD bytes);
// Bytes a local heap may hold when LocalInit gave none (the 64 KB data segment).
constexpr UINT kDefaultLocalHeap = 0xF000;

// A word the owner of a global block can keep with it (GDI marks metafiles this way).
void SetGlobalTag(HGLOBAL mem, uint16_t tag);
uint16_t GlobalTag(HGLOBAL mem);

UINT CurrentDataSegment();
// Selects the data segment whose local heap and atom table the calls in this scope use.
class DataSegmentScope {
public:
    explicit DataSegmentScope(UINT segment);
    ~DataSegmentScope();
    DataSegmentScope(const DataSegmentScope&) = delete;
    DataSegmentScope& operator=(const DataSegmentScope&) = delete;

private:
    UINT saved_;
};

} // namespace win16::ext
