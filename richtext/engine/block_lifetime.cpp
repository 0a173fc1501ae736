#include "richtext/engine/block_lifetime.h"

#include <algorithm>
#include <vector>

namespace kw::rtc {

using namespace win16;

namespace {

std::vector<HGLOBAL>& HeldBlocks() {
    static std::vector<HGLOBAL> held;
    return held;
}

} // namespace

void FreeOrHoldEngineBlock(HWND hwnd, HGLOBAL h) {
    if ((GlobalFlags(h) & GMEM_LOCKCOUNT) > 1)
        HeldBlocks().push_back(h);
    else
        FreeEngineBlock(hwnd, h);
}

bool HasHeldBlocks() {
    return !HeldBlocks().empty();
}

void UnlockEngineBlock(HWND hwnd, HGLOBAL h) {
    if (!h) return;
    auto& held = HeldBlocks();
    const auto it = std::find(held.begin(), held.end(), h);
    if (it == held.end()) {
        // A block freed with its window is not touched again: its handle may be someone else's now.
        if (GetWindowWord(hwnd, 0) == h) GlobalUnlock(h);
        return;
    }
    GlobalUnlock(h);
    if (GlobalFlags(h) & GMEM_LOCKCOUNT) return;
    held.erase(it);
    FreeEngineBlock(0, h);
}

} // namespace kw::rtc
