/*
 * Serves the local-memory calls from one shared block heap, passing each new block the data
 * segment that is current at that moment. DataSegmentScope switches that segment and puts the old
 * one back, so scopes nest. Growth goes through Admit, which holds a segment to its LocalInit
 * capacity or the default.
 */
#include <map>

#include "win16/kernel/block_heap.h"
#include "win16/layer.h"

namespace win16 {
namespace {

struct LocalState {
    ext::BlockHeap heap{
        {ext::HandleKind::Local, "Local", ext::FaultPoint::LocalAlloc, 0xFFFF, LMEM_DISCARDABLE}};
    std::map<UINT, uint32_t> capacity; // per data segment, from LocalInit
    UINT current = 0;
};

LocalState& state() {
    static LocalState s;
    return s;
}

// The limit is inclusive: after LocalInit(seg, 0, 4096) with 4000 bytes in use, 96 more are
// admitted and 97 are refused. A segment without an entry gets kDefaultLocalHeap.
bool Admit(UINT segment, uint64_t extra) {
    auto it = state().capacity.find(segment);
    uint64_t cap = it != state().capacity.end() ? it->second : ext::kDefaultLocalHeap;
    return state().heap.BytesIn(segment) + extra <= cap;
}

ext::ResetHook resetLocal(ext::ResetOrder::Kernel, [] {
    state().heap.Reset();
    state().capacity.clear();
    state().current = 0;
});

ext::LeakCheck leakLocal([](std::vector<std::string>& leaks) {
    state().heap.ListLeaks(leaks, "local block");
});

} // namespace

BOOL LocalInit(UINT segment, UINT start, UINT end) {
    // An empty or reversed range must stop here, since the subtraction below would otherwise wrap
    // to a huge capacity.
    if (end <= start) return FALSE;
    state().capacity[segment] = static_cast<uint32_t>(end - start);
    return TRUE;
}

HLOCAL LocalAlloc(UINT flags, DWORD bytes) {
    return state().heap.Alloc(flags, bytes, state().current, Admit);
}
HLOCAL LocalReAlloc(HLOCAL mem, DWORD bytes, UINT flags) {
    return state().heap.ReAlloc(mem, bytes, flags, Admit);
}
HLOCAL LocalFree(HLOCAL mem) {
    return state().heap.Free(mem);
}
void* LocalLock(HLOCAL mem) {
    return state().heap.Lock(mem);
}
BOOL LocalUnlock(HLOCAL mem) {
    return state().heap.Unlock(mem);
}
UINT LocalSize(HLOCAL mem) {
    return static_cast<UINT>(state().heap.Size(mem));
}
UINT LocalFlags(HLOCAL mem) {
    return state().heap.Flags(mem);
}

} // namespace win16

namespace win16::ext {

MemoryStats LocalStats() {
    return state().heap.Stats();
}
UINT CurrentDataSegment() {
    return state().current;
}
DataSegmentScope::DataSegmentScope(UINT segment) : saved_(state().current) {
    state().current = segment;
}
DataSegmentScope::~DataSegmentScope() {
    state().current = saved_;
}

} // namespace win16::ext
