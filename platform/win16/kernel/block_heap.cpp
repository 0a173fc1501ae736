/*
 * Keeps blocks of memory behind 16-bit handles. The shared handle table maps a handle to its block
 * for fast lookup, while blocks_ owns the block, so the two are filled and emptied together. A
 * request passes the size limit, the fault point and the caller's admit check before memory is
 * taken, and a refusal leaves the existing block as it was. Byte totals follow the size asked for
 * and not the spare capacity.
 */
#include "win16/kernel/block_heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "win16/layer.h"

namespace win16::ext {
namespace {

constexpr uint8_t kFreshFill = 0xCC;
constexpr uint8_t kPoison = 0xDD;

std::unique_ptr<uint8_t[]> NewBytes(uint32_t n) {
    // Zero bytes still take one, and nothrow turns exhaustion into a null pointer that the callers
    // count as a failure.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n ? n : 1]);
}

// The spare bytes past a block's size are out of bounds for the sanitizer, as a fresh exact block's would be.
void Poison(MemBlock& b) {
#if defined(__SANITIZE_ADDRESS__)
    if (b.bytes && b.capacity > b.size) __asan_poison_memory_region(b.bytes.get() + b.size, b.capacity - b.size);
#else
    (void)b;
#endif
}
// Must run while size still has the value Poison saw, since the region is worked out from it, and
// before the bytes go back to the allocator.
void Unpoison(MemBlock& b) {
#if defined(__SANITIZE_ADDRESS__)
    if (b.bytes && b.capacity > b.size) __asan_unpoison_memory_region(b.bytes.get() + b.size, b.capacity - b.size);
#else
    (void)b;
#endif
}

std::string Hex(uint16_t h) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", h);
    return buf;
}

} // namespace

void BlockHeap::Account(int64_t delta) {
    // The sum is done in signed arithmetic because a shrink or a release passes a negative delta.
    stats_.liveBytes = static_cast<uint64_t>(static_cast<int64_t>(stats_.liveBytes) + delta);
    if (stats_.liveBytes > stats_.peakBytes) stats_.peakBytes = stats_.liveBytes;
}

MemBlock* BlockHeap::FindMissing(uint16_t h, const char* call, bool reportZero) {
    // Handle 0 is passed over quietly unless the caller asks otherwise, as ReAlloc does.
    if (h == 0 && !reportZero) return nullptr;
    ReportMisuse(std::string(info_.prefix) + call + ": bad handle " + Hex(h) + " (" + HandleKindName(KindOf(h)) +
                 ")");
    return nullptr;
}

uint16_t BlockHeap::Alloc(UINT flags, uint32_t bytes, UINT segment, const Admit& admit) {
    AssertLayerThread();
    auto fail = [this] {
        ++stats_.failures;
        return uint16_t{0};
    };
    if (bytes > info_.maxBlock) return fail();
    if (ShouldFail(info_.fault, FaultContext{"", bytes})) return fail();
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    if (bytes == 0 && !moveable) return fail();
    if (!admit(segment, bytes)) return fail();
    auto block = std::make_unique<MemBlock>();
    block->flags = flags;
    block->segment = segment;
    // A moveable block of zero bytes gets a live handle with no memory behind it. Lock gives null
    // for it until ReAlloc supplies a size.
    if (bytes == 0) {
        block->discarded = true;
    } else {
        block->bytes = NewBytes(bytes);
        if (!block->bytes) return fail();
        std::memset(block->bytes.get(), (flags & GMEM_ZEROINIT) ? 0 : kFreshFill, bytes);
        block->size = block->capacity = bytes;
    }
    // The handle table holds a bare pointer, which stays good when the unique_ptr moves into
    // blocks_. If the table is full, the local unique_ptr frees the block on return.
    uint16_t h = AllocHandle(info_.kind, block.get());
    if (!h) return fail();
    blocks_.emplace(h, std::move(block));
    ++stats_.liveBlocks;
    ++stats_.allocations;
    Account(bytes);
    return h;
}

uint16_t BlockHeap::ReAlloc(uint16_t h, uint32_t bytes, UINT flags, const Admit& admit) {
    AssertLayerThread();
    MemBlock* b = Find(h, "ReAlloc", true);
    if (!b) return 0;
    bool moveable = (b->flags & GMEM_MOVEABLE) != 0;
    // With GMEM_MODIFY the byte count is ignored and the contents stay put. The discardable bits
    // are replaced, whereas the moveable bit can be set here but not cleared.
    if (flags & GMEM_MODIFY) {
        b->flags =
            static_cast<uint16_t>((b->flags & ~info_.discardableMask) | (flags & info_.discardableMask));
        if (flags & GMEM_MOVEABLE) b->flags |= GMEM_MOVEABLE;
        return h;
    }
    // Size zero discards the contents and keeps the handle. Fixed or locked blocks refuse, as
    // their address may still be in use.
    if (bytes == 0) {
        if (!moveable || b->locks) return 0;
        Account(-static_cast<int64_t>(b->size));
        if (b->bytes) std::memset(b->bytes.get(), kPoison, b->size);
        Unpoison(*b);
        b->bytes.reset();
        b->size = b->capacity = 0;
        b->discarded = true;
        return h;
    }
    if (bytes > info_.maxBlock) {
        ++stats_.failures;
        return 0;
    }
    // Capacity stays the same here, so the bytes cut off become spare room that a later growth can
    // take back.
    if (b->locks && bytes <= b->size) { // shrinking in place keeps the locked address valid
        Account(static_cast<int64_t>(bytes) - b->size);
        b->size = bytes;
        Poison(*b);
        return h;
    }
    if (b->locks) return 0; // a locked block is never moved
    // Admission is asked for the increase alone: growing from 100 to 120 bytes asks for 20 more.
    if (ShouldFail(info_.fault, FaultContext{"", bytes}) ||
        (bytes > b->size && !admit(b->segment, bytes - b->size))) {
        ++stats_.failures;
        return 0;
    }
    const uint8_t fill = (flags & GMEM_ZEROINIT) ? 0 : kFreshFill;
    if (bytes > b->size && bytes <= b->capacity) { // the spare bytes of an earlier growth
        Unpoison(*b);
        // The added bytes are filled afresh, so data left from before a locked shrink does not
        // reappear. The fill and the accounting both need the old size, hence size changes after
        // them.
        std::memset(b->bytes.get() + b->size, fill, bytes - b->size);
        Account(static_cast<int64_t>(bytes) - b->size);
        b->size = bytes;
        Poison(*b);
        return h;
    }
    // A growth takes spare room as well, so that growing by small steps costs amortised O(1) a byte.
    uint32_t room = bytes;
    // Capacity doubles up to maxBlock: a full 100-byte block grown to 120 takes 200, so a later
    // growth to 150 stays in place. A discarded block, whose size is 0, gets exactly what it asks
    // for.
    if (bytes > b->size && b->size) room = std::max(bytes, std::min(info_.maxBlock, 2 * b->capacity));
    auto fresh = NewBytes(room);
    // The spare room is optional, so when it cannot be had the exact size is tried before giving
    // up.
    if (!fresh && room > bytes) fresh = NewBytes(room = bytes);
    if (!fresh) {
        ++stats_.failures;
        return 0;
    }
    uint32_t keep = b->size < bytes ? b->size : bytes;
    if (keep) std::memcpy(fresh.get(), b->bytes.get(), keep);
    // Filled up to the new size and no further; spare bytes get their fill when a later growth
    // claims them.
    std::memset(fresh.get() + keep, fill, bytes - keep);
    // The old bytes are overwritten before release, so that use of a stale address shows up.
    if (b->bytes) std::memset(b->bytes.get(), kPoison, b->size);
    Unpoison(*b);
    Account(static_cast<int64_t>(bytes) - b->size);
    b->bytes = std::move(fresh);
    b->size = bytes;
    b->capacity = room;
    b->discarded = false;
    Poison(*b);
    return h;
}

void BlockHeap::Release(uint16_t h, MemBlock& b) {
    // The reference b points into blocks_, so its size and bytes are used first and the erase,
    // which destroys it, comes last.
    Account(-static_cast<int64_t>(b.size));
    Unpoison(b);
    --stats_.liveBlocks;
    FreeHandle(h);
    blocks_.erase(h);
}

uint16_t BlockHeap::Free(uint16_t h) {
    AssertLayerThread();
    if (h == 0) return 0;
    MemBlock* b = Find(h, "Free");
    // A failed free answers with the handle itself, a successful one with 0.
    if (!b) return h;
    if (b->locks) {
        ReportMisuse(std::string(info_.prefix) + "Free: block " + Hex(h) + " is locked " +
                     std::to_string(b->locks) + " time(s)");
        return h;
    }
    Release(h, *b);
    return 0;
}

BOOL BlockHeap::UnlockUnlocked(uint16_t h) {
    ReportMisuse(std::string(info_.prefix) + "Unlock: block " + Hex(h) + " is not locked");
    return FALSE;
}

UINT BlockHeap::Flags(uint16_t h) {
    MemBlock* b = Find(h, "Flags");
    if (!b) return 0;
    // The low byte carries the lock count, capped at 255 so that a larger count cannot spill into
    // the flag bits above.
    UINT f = static_cast<UINT>((b->locks > 0xFF ? 0xFF : b->locks) | (b->flags & info_.discardableMask));
    if (b->discarded) f |= GMEM_DISCARDED;
    return f;
}

uint16_t BlockHeap::Discard(uint16_t h) {
    // Size zero takes the discard path in ReAlloc, which returns before admit is consulted, so the
    // callback is a formality.
    return ReAlloc(h, 0, GMEM_MOVEABLE, [](UINT, uint64_t) { return true; });
}

uint16_t BlockHeap::HandleOf(const void* p) const {
    auto* q = static_cast<const uint8_t*>(p);
    for (const auto& [h, b] : blocks_) {
        const uint8_t* base = b->bytes.get();
        // An address inside a block finds its handle too, not just the start; the scan is linear
        // over the blocks.
        if (base && q >= base && q < base + (b->size ? b->size : 1)) return h;
    }
    return 0;
}

uint64_t BlockHeap::BytesIn(UINT segment) const {
    uint64_t n = 0;
    for (const auto& [h, b] : blocks_)
        if (b->segment == segment) n += b->size;
    return n;
}

void BlockHeap::Reset() {
    // The sanitizer marks must go before clear() hands the arrays back to the allocator.
    for (auto& [h, b] : blocks_) Unpoison(*b);
    blocks_.clear();
    stats_ = MemoryStats{};
}

void BlockHeap::ListLeaks(std::vector<std::string>& leaks, const char* what) const {
    for (const auto& [h, b] : blocks_) {
        std::string s = std::string(what) + " " + Hex(h) + " of " + std::to_string(b->size) + " bytes";
        if (b->locks) s += ", locked " + std::to_string(b->locks) + " time(s)";
        leaks.push_back(std::move(s));
    }
}

} // namespace win16::ext
