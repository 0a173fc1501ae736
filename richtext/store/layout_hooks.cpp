/*
 * Holds one hook table, initially null; setting replaces it whole, nulls included, and returns a
 * copy for restoring.
 */
#include "richtext/store/layout_hooks.h"

namespace kw::rtc {

namespace {
LayoutHooks& Hooks() {
    static LayoutHooks hooks{};
    return hooks;
}
} // namespace

LayoutHooks SetLayoutHooks(const LayoutHooks& hooks) {
    const LayoutHooks previous = Hooks();
    Hooks() = hooks;
    return previous;
}

const LayoutHooks& CurrentLayoutHooks() {
    return Hooks();
}

} // namespace kw::rtc
