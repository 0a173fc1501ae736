#pragma once
// The block store behind global and local memory: one set of rules for sizes, fills, locks,
// moves and misuse, parameterised by the handle kind and its flag values.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win16/faults.h"
#include "win16/handles.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16::ext {

struct MemBlock {
    std::unique_ptr<uint8_t[]> bytes; // null when discarded
    uint32_t size = 0;     // as asked; what GlobalSize answers
    uint32_t capacity = 0; // bytes owned, so that a growth within it stays in place
    uint16_t flags = 0; // as given at allocation (moveable, discardable, share)
    uint16_t locks = 0;
    bool discarded = false;
    uint16_t tag = 0;
    UINT segment = 0; // local blocks: the heap they belong to
};

struct BlockKindInfo {
    HandleKind kind;
    const char* prefix; // "Global" or "Local", for diagnostics
    FaultPoint fault;
    uint32_t maxBlock;
    UINT discardableMask;
};

class BlockHeap {
public:
    explicit BlockHeap(BlockKindInfo info) : info_(info) {}

    // `admit` says whether `extra` more bytes may be taken in `segment`.
    using Admit = std::function<bool(UINT segment, uint64_t extra)>;
    uint16_t Alloc(UINT flags, uint32_t bytes, UINT segment, const Admit& admit);
    uint16_t ReAlloc(uint16_t h, uint32_t bytes, UINT flags, const Admit& admit);
    uint16_t Free(uint16_t h);
    void* Lock(uint16_t h) {
        AssertLayerThread();
        MemBlock* b = Find(h, "Lock");
        if (!b || b->discarded) return nullptr;
        if (b->flags & GMEM_MOVEABLE) ++b->locks;
        return b->bytes.get();
    }
    BOOL Unlock(uint16_t h) {
        AssertLayerThread();
        MemBlock* b = Find(h, "Unlock");
        if (!b || !(b->flags & GMEM_MOVEABLE)) return FALSE;
        if (b->locks == 0) return UnlockUnlocked(h);
        --b->locks;
        return b->locks ? TRUE : FALSE;
    }
    uint32_t Size(uint16_t h) {
        MemBlock* b = Find(h, "Size");
        return b ? b->size : 0;
    }
    UINT Flags(uint16_t h);
    uint16_t Discard(uint16_t h);
    uint16_t HandleOf(const void* p) const;
    MemBlock* Find(uint16_t h, const char* call, bool reportZero = false) {
        if (auto* b = static_cast<MemBlock*>(HandleObject(h, info_.kind))) return b;
        return FindMissing(h, call, reportZero);
    }

    uint64_t BytesIn(UINT segment) const;
    const MemoryStats& Stats() const { return stats_; }
    void Reset();
    void ListLeaks(std::vector<std::string>& leaks, const char* what) const;

private:
    MemBlock* FindMissing(uint16_t h, const char* call, bool reportZero);
    BOOL UnlockUnlocked(uint16_t h);
    void Release(uint16_t h, MemBlock& b);
    void Account(int64_t delta);

    BlockKindInfo info_;
    std::map<uint16_t, std::unique_ptr<MemBlock>> blocks_;
    MemoryStats stats_;
};

} // namespace win16::ext
