/*
 * Handles four paragraph-attribute messages by running a store operation on the block's caret or
 * selection through one shared helper, which also keeps the modified flag. Each handler first
 * narrows its wParam to a value the operation takes, then turns the result into the message's
 * reply.
 */
#include "richtext/engine/paragraph_messages.h"

#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"
#include "richtext/store/paragraph_flags.h"

namespace kw::rtc {

using namespace win16;

namespace {

// A user's change of formatting alone must still ask for a save; the document reader calls the
// store operations directly and so leaves the document unmodified.
int32_t Apply(HWND hwnd, EngineBlock* block, int32_t (*op)(const FitContext&, uint16_t), uint16_t value) {
    PageSetup copy;
    const FitContext fc{hwnd,
                        &block->doc,
                        &block->edit,
                        block->edit.lpHeap,
                        &block->selection,
                        LayoutPageSetup(&block->edit, nullptr, &copy)};
    const int32_t changed = op(fc, value);
    EditState* es = &block->edit;
    // Only a positive result counts as a change; 0 and negative results leave the flag alone. The
    // notice goes out while SF_MODIFIED is still clear, so further changes stay silent until
    // something clears it again. Without OF_NOTIFY the flag is still set.
    if (changed > 0) {
        if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
            NotifyParent(hwnd, VXN_MODIFIED, es);
        es->wStateFlags |= SF_MODIFIED;
    }
    return changed;
}

int32_t Editable(const FitContext& fc, uint16_t v) {
    return ParagraphChangeA(fc, static_cast<int16_t>(v));
}
int32_t NoPrint(const FitContext& fc, uint16_t v) {
    return ParagraphChangeB(fc, static_cast<int16_t>(v));
}

} // namespace

// Only the two low bits of wParam count, so 5 acts as 1. The reply is 0 even when the operation
// fails.
LRESULT SetAlignmentMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    Apply(hwnd, block, &SetAlignment, static_cast<uint16_t>(wParam & 3));
    return 0;
}

LRESULT SetSpacingMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    Apply(hwnd, block, &SetSpacing, static_cast<uint16_t>(wParam & 3));
    return 0;
}

// Any nonzero wParam becomes 1. The reply is 0 only for a negative result; a call that changed
// nothing still answers 1.
LRESULT SetSelectionEditableMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return Apply(hwnd, block, &Editable, wParam != 0) < 0 ? 0 : 1;
}

LRESULT SetSelectionNoPrintMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return Apply(hwnd, block, &NoPrint, wParam != 0) < 0 ? 0 : 1;
}

} // namespace kw::rtc
