/*
 * Provides malloc-style calls on top of the host heap while recording the size of each live block
 * by address. The record lets resizing and freeing tell a foreign pointer from a live one and
 * report it, and it feeds the statistics, the leak list and the reset. Allocation runs from the
 * refusal test through the host allocator to Track, which does the counting.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "win16/faults.h"
#include "win16/kernel/memory.h"
#include "win16/layer.h"

namespace win16 {
namespace {

// The far heap draws on global memory, so the GlobalAlloc fault point fails it too.
struct FarHeap {
    std::map<const void*, size_t> blocks;
    ext::MemoryStats stats;
};

FarHeap& heap() {
    static FarHeap h;
    return h;
}

void Account(int64_t delta) {
    auto& st = heap().stats;
    st.liveBytes = static_cast<uint64_t>(static_cast<int64_t>(st.liveBytes) + delta);
    if (st.liveBytes > st.peakBytes) st.peakBytes = st.liveBytes;
}

void* Track(void* p, size_t bytes) {
    if (!p) {
        ++heap().stats.failures;
        return nullptr;
    }
    heap().blocks[p] = bytes;
    ++heap().stats.liveBlocks;
    ++heap().stats.allocations;
    Account(static_cast<int64_t>(bytes));
    return p;
}

bool Refused(size_t bytes) {
    // The limit is tested first, so an oversized request fails without consulting the fault point.
    // The failure is counted here and callers just return null.
    if (bytes > kMaxGlobalBlock ||
        ext::ShouldFail(ext::FaultPoint::GlobalAlloc, ext::FaultContext{"", static_cast<uint32_t>(bytes)})) {
        ++heap().stats.failures;
        return true;
    }
    return false;
}

ext::ResetHook resetFar(ext::ResetOrder::Kernel, [] {
    // The blocks are freed without separate accounting, as the whole record, statistics included,
    // is replaced next.
    for (auto& [p, n] : heap().blocks) std::free(const_cast<void*>(p));
    heap() = FarHeap{};
});

ext::LeakCheck leakFar([](std::vector<std::string>& leaks) {
    for (auto& [p, n] : heap().blocks) leaks.push_back("far heap block of " + std::to_string(n) + " bytes");
});

} // namespace

void* _fmalloc(size_t bytes) {
    ext::AssertLayerThread();
    if (Refused(bytes)) return nullptr;
    // Asking for at least one byte gives a zero-size request a real address to track; its recorded
    // size stays 0.
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) std::memset(p, 0xCC, bytes);
    return Track(p, bytes);
}

void* _fcalloc(size_t count, size_t size) {
    // Dividing avoids a product that wraps: 65536 * 65536 is 0 in 32 bits and would pass as a tiny
    // request. A size of zero skips the division.
    if (size && count > kMaxGlobalBlock / size) return nullptr;
    void* p = _fmalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* _frealloc(void* p, size_t bytes) {
    if (!p) return _fmalloc(bytes);
    auto it = heap().blocks.find(p);
    if (it == heap().blocks.end()) {
        ext::ReportMisuse("_frealloc of a pointer not from the far heap");
        return nullptr;
    }
    // From here to the copy, a refusal or a failed allocation leaves the old block live and
    // unchanged.
    if (Refused(bytes)) return nullptr;
    // Always moves, like the global blocks, so a stale pointer fails loudly.
    void* q = std::malloc(bytes ? bytes : 1);
    if (!q) {
        ++heap().stats.failures;
        return nullptr;
    }
    // Saved now because _ffree erases the entry that the iterator points to.
    size_t old = it->second;
    std::memcpy(q, p, old < bytes ? old : bytes);
    if (bytes > old) std::memset(static_cast<char*>(q) + old, 0xCC, bytes - old);
    // Freeing before Track lowers the byte count first, so the peak does not include both copies.
    _ffree(p);
    --heap().stats.allocations; // the move is not a new allocation
    return Track(q, bytes);
}

void _ffree(void* p) {
    ext::AssertLayerThread();
    if (!p) return;
    auto it = heap().blocks.find(p);
    if (it == heap().blocks.end()) {
        ext::ReportMisuse("_ffree of a pointer not from the far heap");
        return;
    }
    Account(-static_cast<int64_t>(it->second));
    --heap().stats.liveBlocks;
    // The fill and the accounting read the size through the iterator, so the entry is erased after
    // them.
    std::memset(p, 0xDD, it->second);
    heap().blocks.erase(it);
    std::free(p);
}

size_t _fmsize(const void* p) {
    auto it = heap().blocks.find(p);
    // An unknown pointer gives 0 without a misuse report, the same answer as a block of size zero.
    return it == heap().blocks.end() ? 0 : it->second;
}

} // namespace win16

namespace win16::ext {
MemoryStats FarHeapStats() {
    return heap().stats;
}
} // namespace win16::ext
