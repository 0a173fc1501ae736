/*
 * Each handler turns a message's wParam and lParam into typed arguments and calls the matching
 * ruler worker. Most build a Worker on the stack first, which gathers the window, document,
 * selection and page set-up the workers expect; the pagination height needs only the edit state.
 */
#include "richtext/engine/ruler_messages.h"

#include "richtext/store/layout_units.h"
#include "richtext/store/ruler_ops.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The worker arguments of one message, with the window's page set-up copied out.
struct Worker {
    // The initialiser of fc hands out the address of copy, so copy must stay declared before fc.
    // Since fc may point into copy, a Worker is used where it was built and not copied.
    explicit Worker(HWND hwnd, EngineBlock* block)
        : fc{hwnd,
             &block->doc,
             &block->edit,
             block->edit.lpHeap,
             &block->selection,
             LayoutPageSetup(&block->edit, nullptr, &copy)} {}
    PageSetup copy;
    FitContext fc;
};

} // namespace

LRESULT SetRulerMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    Worker w(hwnd, block);
    return SetRuler(w.fc, reinterpret_cast<const uint8_t*>(lParam));
}

LRESULT GetRulerBlockMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    auto* out = reinterpret_cast<HGLOBAL*>(lParam);
    // A null address is refused before the page set-up is fetched.
    if (!out) return 0;
    Worker w(hwnd, block);
    return GetRulerMsg(w.fc, out);
}

LRESULT AddTabStopMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    Worker w(hwnd, block);
    // The tab's kind of argument is the low byte of wParam alone; the position is a signed 32-bit
    // value.
    return AddTabStop(w.fc, LOBYTE(wParam), static_cast<int32_t>(lParam));
}

LRESULT DeleteTabStopMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    Worker w(hwnd, block);
    return DeleteTabStop(w.fc, static_cast<int32_t>(lParam));
}

LRESULT MoveTabStopMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    auto* pair = reinterpret_cast<int32_t*>(lParam);
    if (!pair) return 0;
    Worker w(hwnd, block);
    return MoveTabStop(w.fc, pair);
}

LRESULT SetIndentMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    auto* change = reinterpret_cast<uint8_t*>(lParam);
    if (!change) return 0;
    Worker w(hwnd, block);
    return SetIndent(w.fc, change);
}

LRESULT SetDefaultTabMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    Worker w(hwnd, block);
    SetDefaultTabWidth(w.fc, wParam);
    return 0;
}

LRESULT SetPaginationHeightMsg(HWND, EngineBlock* block, WPARAM, LPARAM lParam) {
    // One lParam carries two words, low first: 0x00020300 passes 0x0300, then 2.
    SetPaginationHeight(&block->edit, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

} // namespace kw::rtc
