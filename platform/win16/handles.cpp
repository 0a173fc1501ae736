/*
 * Hands out 16-bit handles for objects of every kind from one table, where a slot holds a kind and
 * an untyped pointer. Numbers below kFirstHandle are reserved by fixed value and cannot be freed;
 * the rest come from AllocHandle and go back through FreeHandle. The table never deletes the
 * objects it points to, so their owners must do that.
 */
#include "win16/handles.h"

#include <deque>
#include <vector>

#include "win16/layer.h"

namespace win16::ext {
namespace {

using Slot = detail::HandleSlot;

struct Table {
    // One slot for each 16-bit value, so no uint16_t can index out of bounds.
    std::vector<Slot> slots = std::vector<Slot>(0x10000);
    std::deque<uint16_t> freeList;
    // Wider than a handle, so it can step past the last one without wrapping to 0.
    uint32_t nextFresh = kFirstHandle;

    Table() { detail::handleSlots = slots.data(); }
    void Reset() {
        slots.assign(0x10000, Slot{});
        // Published again so that the shared pointer holds whatever assign does with the storage.
        detail::handleSlots = slots.data();
        freeList.clear();
        nextFresh = kFirstHandle;
    }
};

// Built on first use, which also makes it usable from other static initialisers.
Table& table() {
    static Table t;
    return t;
}

ResetHook resetHandles(ResetOrder::Handles, [] { table().Reset(); });

} // namespace

const char* HandleKindName(HandleKind kind) {
    // The order must follow HandleKind, whose value is the index.
    static const char* const names[] = {"free",   "window", "DC",      "font",   "brush", "pen",
                                        "bitmap", "region", "palette", "global", "local", "menu",
                                        "cursor", "icon",   "module",  "task"};
    auto i = static_cast<size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

uint16_t AllocHandle(HandleKind kind, void* object) {
    AssertLayerThread();
    Table& t = table();
    uint16_t h = 0;
    // Fresh slots first, then the oldest freed one: reuse is as late as possible.
    if (t.nextFresh <= kLastHandle) {
        h = static_cast<uint16_t>(t.nextFresh++);
    } else if (!t.freeList.empty()) {
        h = t.freeList.front();
        t.freeList.pop_front();
    } else {
        // 0 is never a handle, so it can report a full table.
        return 0;
    }
    t.slots[h] = Slot{kind, object};
    return h;
}

bool ReserveFixedHandle(uint16_t handle, HandleKind kind, void* object) {
    if (handle == 0 || handle >= kFirstHandle) return false;
    table().slots[handle] = Slot{kind, object};
    return true;
}

namespace detail {
HandleSlot* handleSlots = nullptr;

void* HandleObjectSlow(uint16_t handle, HandleKind kind) {
    const Slot& s = table().slots[handle];
    // Asking for Free yields null even on a matching empty slot.
    return s.kind == kind && kind != HandleKind::Free ? s.object : nullptr;
}
} // namespace detail

HandleKind KindOf(uint16_t handle) {
    if (handle == 0 || handle > kLastHandle) return HandleKind::Free;
    return table().slots[handle].kind;
}

bool IsFixedHandle(uint16_t handle) {
    return handle != 0 && handle < kFirstHandle;
}

void SetHandleObject(uint16_t handle, void* object) {
    if (handle != 0 && handle <= kLastHandle && table().slots[handle].kind != HandleKind::Free)
        table().slots[handle].object = object;
}

bool FreeHandle(uint16_t handle) {
    if (handle < kFirstHandle || handle > kLastHandle) return false;
    Table& t = table();
    // Refusing a second free keeps a handle from being queued, and later handed out, twice.
    if (t.slots[handle].kind == HandleKind::Free) return false;
    t.slots[handle] = Slot{};
    t.freeList.push_back(handle);
    return true;
}

HandleStats handleStats() {
    HandleStats st;
    const Table& t = table();
    // Starts at 1 to count the fixed handles too.
    for (uint32_t h = 1; h < t.nextFresh; ++h) {
        auto k = t.slots[h].kind;
        if (k == HandleKind::Free) continue;
        ++st.live[static_cast<size_t>(k)];
        ++st.total;
    }
    return st;
}

// Start with 0 and pass each result back in until 0 returns. The search goes by number, so the
// current handle may be freed between calls.
uint16_t NextLiveHandle(HandleKind kind, uint16_t after) {
    const Table& t = table();
    // Slots at and above nextFresh have never been handed out.
    for (uint32_t h = static_cast<uint32_t>(after) + 1; h < t.nextFresh; ++h)
        if (t.slots[h].kind == kind) return static_cast<uint16_t>(h);
    return 0;
}

} // namespace win16::ext
