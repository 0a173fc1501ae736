#pragma once
// One table for every 16-bit handle the layer gives out. Slots are reused first-in
// first-out, so a stale handle meets a free slot or another kind rather than an alias.
#include <array>
#include <cstdint>

#include "win16/types.h"

namespace win16::ext {

enum class HandleKind : uint8_t {
    Free = 0,
    Window,
    DC,
    Font,
    Brush,
    Pen,
    Bitmap,
    Region,
    Palette,
    Global, // metafiles are global blocks with a flag
    Local,
    Menu,
    Cursor,
    Icon,
    Module,
    Task,
    Count
};

const char* HandleKindName(HandleKind kind);

constexpr uint16_t kFirstHandle = 0x0020; // instance error values below 32 never collide
constexpr uint16_t kLastHandle = 0xBFFF;  // 0xC000 and up are atoms

// Gives a new handle for an object the caller owns; 0 when the table is full.
uint16_t AllocHandle(HandleKind kind, void* object);
// Fixed handles below kFirstHandle (stock objects).
bool ReserveFixedHandle(uint16_t handle, HandleKind kind, void* object);
namespace detail {
struct HandleSlot {
    HandleKind kind = HandleKind::Free;
    void* object = nullptr;
};
// The table's slots once the table exists: the lookup below is on every lock of a block.
extern HandleSlot* handleSlots;
void* HandleObjectSlow(uint16_t handle, HandleKind kind);
} // namespace detail

// The object of a live handle of this kind, else nullptr.
inline void* HandleObject(uint16_t handle, HandleKind kind) {
    if (handle == 0 || handle > kLastHandle) return nullptr;
    const detail::HandleSlot* slots = detail::handleSlots;
    if (!slots) return detail::HandleObjectSlow(handle, kind);
    const detail::HandleSlot& s = slots[handle];
    return s.kind == kind && kind != HandleKind::Free ? s.object : nullptr;
}
template <class T> T* Lookup(uint16_t handle, HandleKind kind) {
    return static_cast<T*>(HandleObject(handle, kind));
}
HandleKind KindOf(uint16_t handle);
bool IsFixedHandle(uint16_t handle);
void SetHandleObject(uint16_t handle, void* object);
// Frees the slot (not the object). False for a dead or fixed handle.
bool FreeHandle(uint16_t handle);

struct HandleStats {
    std::array<uint32_t, static_cast<size_t>(HandleKind::Count)> live{};
    uint32_t total = 0;
    uint32_t of(HandleKind k) const { return live[static_cast<size_t>(k)]; }
};
HandleStats handleStats();

// Visits every live handle of a kind (fixed ones included), in handle order.
template <class F> void ForEachHandle(HandleKind kind, F&& fn);
uint16_t NextLiveHandle(HandleKind kind, uint16_t after); // 0 when none

} // namespace win16::ext

template <class F> void win16::ext::ForEachHandle(HandleKind kind, F&& fn) {
    for (uint16_t h = NextLiveHandle(kind, 0); h != 0; h = NextLiveHandle(kind, h)) fn(h);
}
