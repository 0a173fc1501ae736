// Memory pools and block groups, with the accounting tests read: every block is known by its
// pool and group, so a double free, a free to the wrong pool and blocks left behind are named.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/kwvm60w/vm_internal.h"
#include "win16/faults.h"
#include "win16/layer.h"

namespace kw::vm {
namespace {

// Owns the pools and groups, while the blocks themselves are raw calloc memory that Release must
// free. A live block stands both in its pool's blocks and in owner, and its size is part of live;
// the three change together.
struct PoolState {
    std::vector<std::unique_ptr<VmPool>> pools;
    std::vector<std::unique_ptr<VmGroup>> groups;
    std::map<const void*, VmPool*> owner; // live block -> pool
    // Holds addresses only; they are compared and never read through.
    std::set<const void*> freed;          // blocks freed since, for double frees
    std::vector<std::string> problems;
    // Limit on live bytes over all pools together; 0 means no limit.
    size_t budget = 0;
    size_t live = 0;
    int nextPool = 1;
};

PoolState& S() {
    static PoolState s;
    return s;
}

std::string Name(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// The one place where a block dies. The block must be in this pool, since the result of find is
// used unchecked; callers establish that first.
void Release(VmPool* pool, void* block) {
    auto it = pool->blocks.find(block);
    S().live -= it->second.size;
    pool->blocks.erase(it);
    S().owner.erase(block);
    S().freed.insert(block);
    std::free(block);
}

// Takes the first block anew each round, because Release erases it from the map being walked.
void FreeAll(VmPool* pool) {
    while (!pool->blocks.empty()) Release(pool, pool->blocks.begin()->first);
}

// Blocks go first: dropping the state alone would lose the only pointers to them.
win16::ext::ResetHook reset(win16::ext::ResetOrder::Testkit, [] {
    for (auto& p : S().pools) FreeAll(p.get());
    PoolState fresh;
    std::swap(S(), fresh);
});

// Recorded problems are handed over once and cleared. Blocks still held are reported but not
// freed, so a later check names them again.
win16::ext::LeakCheck leaks([](std::vector<std::string>& out) {
    for (std::string& p : S().problems) out.push_back("runtime pool: " + p);
    S().problems.clear();
    for (auto& p : S().pools)
        if (!p->blocks.empty())
            out.push_back("runtime pool " + std::to_string(p->number) + " holds " +
                          std::to_string(p->blocks.size()) + " block(s)");
});

// Compares addresses without reading through the pointer, so a pool that is already destroyed can
// be asked about.
bool Known(const VmPool* pool) {
    return std::any_of(S().pools.begin(), S().pools.end(), [&](auto& p) { return p.get() == pool; });
}

} // namespace

void NoteProblem(std::string what) {
    S().problems.push_back(std::move(what));
}

VmPool* PoolOf(const void* block) {
    auto it = S().owner.find(block);
    return it == S().owner.end() ? nullptr : it->second;
}

bool PoolAlive(const VmPool* pool) {
    return pool && Known(pool);
}

PoolStats Stats(VmPool* pool) {
    PoolStats st;
    if (!PoolAlive(pool)) return st;
    for (auto& [p, b] : pool->blocks) ++st.blocks, st.bytes += b.size;
    return st;
}

// A null group counts the blocks that were allocated without one.
PoolStats GroupStats(VmPool* pool, VmGroup* group) {
    PoolStats st;
    if (!PoolAlive(pool)) return st;
    for (auto& [p, b] : pool->blocks)
        if (b.group == group) ++st.blocks, st.bytes += b.size;
    return st;
}

// Taking the problems also empties the list, so the leak check no longer reports them.
std::vector<std::string> TakePoolProblems() {
    std::vector<std::string> out;
    std::swap(out, S().problems);
    return out;
}

void SetPoolBudget(size_t bytes) {
    S().budget = bytes;
}

} // namespace kw::vm

using namespace kw::vm;

VmPool* vm_pool_create(uint16_t) {
    auto pool = std::make_unique<VmPool>();
    pool->number = S().nextPool++;
    VmPool* raw = pool.get();
    S().pools.push_back(std::move(pool));
    return raw;
}

// The pool keeps a plain pointer while the state owns the group. A group therefore outlives its
// pool and lasts until the reset. Numbers start at 1 within each pool.
VmGroup* vm_pool_group_create(VmPool* pool) {
    if (!PoolAlive(pool)) return nullptr;
    auto g = std::make_unique<VmGroup>();
    g->pool = pool;
    g->number = static_cast<int>(pool->groups.size()) + 1;
    pool->groups.push_back(g.get());
    VmGroup* raw = g.get();
    S().groups.push_back(std::move(g));
    return raw;
}

// Frees the blocks of the group; the group itself stays registered.
void vm_pool_group_free(VmPool* pool, VmGroup* group) {
    if (!PoolAlive(pool) || !group || group->pool != pool) {
        NoteProblem("a group freed to a pool it does not belong to");
        return;
    }
    // Collected first, because Release erases from the map and would invalidate the iterator of a
    // loop still running over it.
    std::vector<void*> gone;
    for (auto& [p, b] : pool->blocks)
        if (b.group == group) gone.push_back(p);
    for (void* p : gone) Release(pool, p);
}

// Blocks left over are recorded as a problem and then freed, so live and owner stay right after
// the pool is gone.
void vm_pool_destroy(VmPool* pool) {
    if (!PoolAlive(pool)) {
        NoteProblem("vm_pool_destroy of a pool that does not exist");
        return;
    }
    if (!pool->blocks.empty())
        NoteProblem("pool " + std::to_string(pool->number) + " destroyed with " +
                    std::to_string(pool->blocks.size()) + " block(s) left");
    FreeAll(pool);
    auto& pools = S().pools;
    pools.erase(std::remove_if(pools.begin(), pools.end(), [&](auto& p) { return p.get() == pool; }),
                pools.end());
}

// Returns zeroed memory, or null for an unknown pool, an injected fault, an exceeded budget or a
// failed calloc; only the unknown pool is noted as a problem.
void* vm_mem_alloc(VmPool* pool, uint32_t size, VmGroup* group) {
    if (!PoolAlive(pool)) {
        NoteProblem("vm_mem_alloc from a pool that does not exist");
        return nullptr;
    }
    if (win16::ext::ShouldFail(win16::ext::FaultPoint::PoolAlloc, win16::ext::FaultContext{"", size}))
        return nullptr;
    // The budget may be reached exactly: with 1000 allowed and 900 live, 100 bytes succeed and 101
    // fail.
    if (S().budget && S().live + size > S().budget) return nullptr;
    // Size 0 still gets one real byte, so the caller has a pointer of its own to free; the
    // accounts record 0.
    void* block = std::calloc(1, size ? size : 1);
    if (!block) return nullptr;
    pool->blocks[block] = VmPool::Block{size, group};
    S().owner[block] = pool;
    // calloc may hand out an address freed earlier, which must no longer count as freed.
    S().freed.erase(block);
    S().live += size;
    return block;
}

// Always moves to a new block. Both blocks are live for a moment, so under a budget of 1000 a
// block of 600 cannot even shrink to 500, as 600 + 500 exceeds it. Size 0 gives a new empty block
// rather than a free.
void* vm_mem_realloc(VmPool* pool, void* block, uint32_t size, VmGroup* group) {
    if (!block) return vm_mem_alloc(pool, size, group);
    if (!PoolAlive(pool) || PoolOf(block) != pool) {
        NoteProblem("vm_mem_realloc of block " + Name(block) + " that is not in that pool");
        return nullptr;
    }
    // Without a new group the block keeps its old one, so freeing that group still finds it.
    void* fresh = vm_mem_alloc(pool, size, group ? group : pool->blocks[block].group);
    if (!fresh) return nullptr; // the old block stays as it was
    // Copies the shorter of both sizes; after growth the rest is zero from calloc.
    std::memcpy(fresh, block, std::min<size_t>(size, pool->blocks[block].size));
    Release(pool, block);
    return fresh;
}

// Null is ignored. A block that is unknown or belongs to another pool is noted as a problem and
// left alone, so a wrong free changes no accounts.
void vm_mem_free(VmPool* pool, void* block) {
    if (!block) return;
    VmPool* holder = PoolOf(block);
    if (!holder) {
        NoteProblem(S().freed.count(block) ? "double free of block " + Name(block)
                                           : "free of block " + Name(block) + " that no pool holds");
        return;
    }
    if (holder != pool) {
        // The pool passed in may be gone already, so its number is read only after PoolAlive.
        NoteProblem("block " + Name(block) + " of pool " + std::to_string(holder->number) + " freed to " +
                    (PoolAlive(pool) ? "pool " + std::to_string(pool->number) : std::string("no pool")));
        return;
    }
    Release(pool, block);
}
