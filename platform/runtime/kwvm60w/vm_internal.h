#pragma once
// The runtime's records, shared by its files only.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"

struct VmGroup {
    VmPool* pool = nullptr;
    int number = 0;
};

struct VmPool {
    int number = 0;
    struct Block {
        size_t size;
        VmGroup* group;
    };
    std::map<void*, Block> blocks;
    std::vector<VmGroup*> groups;
};

namespace kw::vm {

// Where a block came from, so a stray free can be named.
void NoteProblem(std::string what);
// The pool that holds the block, or nullptr.
VmPool* PoolOf(const void* block);
bool PoolAlive(const VmPool* pool);
// The module's instance, loaded once per reset.
win16::HINSTANCE RuntimeInstance();

} // namespace kw::vm
