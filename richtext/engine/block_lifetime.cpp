/*
 * Decides by lock count whether a memory block is released now or later. The free-or-hold calls
 * either release it at once or put its handle and release function on one static list. The unlock
 * calls drop one lock, and a listed block is released when its count reaches zero.
 */
#include "richtext/engine/block_lifetime.h"

#include <algorithm>
#include <vector>

namespace kw::rtc {

using namespace win16;

namespace {

struct HeldBlock {
    HGLOBAL h;
    void (*release)(HGLOBAL);
};

std::vector<HeldBlock>& HeldBlocks() {
    static std::vector<HeldBlock> held;
    return held;
}

std::vector<HeldBlock>::iterator FindHeld(HGLOBAL h) {
    auto& held = HeldBlocks();
    return std::find_if(held.begin(), held.end(), [h](const HeldBlock& k) { return k.h == h; });
}

void FreeUnowned(HGLOBAL h) {
    FreeEngineBlock(0, h);
}

} // namespace

void FreeOrHoldEngineBlock(HWND hwnd, HGLOBAL h) {
    if ((GlobalFlags(h) & GMEM_LOCKCOUNT) > 1)
        HeldBlocks().push_back({h, FreeUnowned});
    else
        FreeEngineBlock(hwnd, h);
}

bool HasHeldBlocks() {
    return !HeldBlocks().empty();
}

void UnlockEngineBlock(HWND hwnd, HGLOBAL h) {
    if (!h) return;
    if (FindHeld(h) == HeldBlocks().end()) {
        // A block freed with its window is not touched again: its handle may be someone else's now.
        if (GetWindowWord(hwnd, 0) == h) GlobalUnlock(h);
        return;
    }
    UnlockHeldBlock(h);
}

void FreeOrHoldBlock(HGLOBAL h, void (*release)(HGLOBAL)) {
    if (GlobalFlags(h) & GMEM_LOCKCOUNT)
        HeldBlocks().push_back({h, release});
    else
        release(h);
}

void UnlockHeldBlock(HGLOBAL h) {
    GlobalUnlock(h);
    const auto it = FindHeld(h);
    if (it == HeldBlocks().end() || (GlobalFlags(h) & GMEM_LOCKCOUNT)) return;
    // The function pointer is copied and the entry erased before the call: erasing ends the
    // iterator, and a released handle must not stay listed.
    void (*release)(HGLOBAL) = it->release;
    HeldBlocks().erase(it);
    release(h);
}

} // namespace kw::rtc
