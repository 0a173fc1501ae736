/*
 * Provides the global memory calls as thin wrappers over one BlockHeap, which does the handle,
 * lock and size work. The state adds a byte budget, consulted through a callback when blocks are
 * allocated or resized, and a settable figure for free memory. A reset empties the heap and
 * restores both defaults.
 */
#include "win16/kernel/block_heap.h"
#include "win16/layer.h"

namespace win16 {
namespace {

struct GlobalState {
    ext::BlockHeap heap{
        {ext::HandleKind::Global, "Global", ext::FaultPoint::GlobalAlloc, kMaxGlobalBlock, GMEM_DISCARDABLE}};
    uint64_t budget = UINT64_MAX;
    DWORD compactAnswer = 4u << 20;
};

GlobalState& MakeState() {
    static GlobalState s;
    return s;
}
GlobalState* made = nullptr;
// Every lock of a block passes here.
inline GlobalState& state() {
    if (!made) made = &MakeState();
    return *made;
}

// With a budget of 1000 and 900 bytes live, 100 more are admitted and 101 are not. The default
// budget admits any request that reaches it.
bool Admit(UINT, uint64_t extra) {
    return state().heap.Stats().liveBytes + extra <= state().budget;
}

ext::ResetHook resetGlobal(ext::ResetOrder::Kernel, [] {
    // These values must match the initializers in GlobalState, because the object itself is kept
    // across resets.
    state().heap.Reset();
    state().budget = UINT64_MAX;
    state().compactAnswer = 4u << 20;
});

ext::LeakCheck leakGlobal([](std::vector<std::string>& leaks) {
    state().heap.ListLeaks(leaks, "global block");
});

} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return state().heap.Alloc(flags, bytes, 0, Admit);
}
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    return state().heap.ReAlloc(mem, bytes, flags, Admit);
}
HGLOBAL GlobalFree(HGLOBAL mem) {
    return state().heap.Free(mem);
}
void* GlobalLock(HGLOBAL mem) {
    return state().heap.Lock(mem);
}
BOOL GlobalUnlock(HGLOBAL mem) {
    return state().heap.Unlock(mem);
}
DWORD GlobalSize(HGLOBAL mem) {
    return state().heap.Size(mem);
}
UINT GlobalFlags(HGLOBAL mem) {
    return state().heap.Flags(mem);
}
HGLOBAL GlobalDiscard(HGLOBAL mem) {
    return state().heap.Discard(mem);
}
HGLOBAL GlobalHandle(const void* p) {
    return p ? state().heap.HandleOf(p) : 0;
}
// Both calls answer the configured figure, 4 MB by default, whatever the heap holds.
DWORD GlobalCompact(DWORD) {
    return state().compactAnswer;
}
DWORD GetFreeSpace(UINT) {
    return state().compactAnswer;
}

} // namespace win16

namespace win16::ext {

MemoryStats GlobalStats() {
    return state().heap.Stats();
}
void SetGlobalBudget(uint64_t bytes) {
    // Lowering the budget frees nothing; it only affects later requests.
    state().budget = bytes;
}
void SetGlobalCompactAnswer(DWORD bytes) {
    state().compactAnswer = bytes;
}

void SetGlobalTag(HGLOBAL mem, uint16_t tag) {
    if (MemBlock* b = state().heap.Find(mem, "SetTag")) b->tag = tag;
}

uint16_t GlobalTag(HGLOBAL mem) {
    MemBlock* b = state().heap.Find(mem, "Tag");
    // A handle the heap does not find gives 0, the same as a block tagged 0.
    return b ? b->tag : 0;
}

} // namespace win16::ext
