#pragma once
// What line fitting asks of the view and of undo, which live above the store, beyond the view
// links: the engine fills these when the library starts. Until then (and in a store without a
// view) they do nothing.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct BreakParam;

struct LayoutHooks {
    void (*fieldEditorFitHeight)(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
    void (*undoAdjustForInsert)(DocContext* doc, EditState* es, const BreakParam* bp, uint16_t count);
    // `count` bytes of line bp->dwLine + 1 went to the end of line bp->dwLine, which held `oldUsed`.
    void (*undoAdjustForRemove)(DocContext* doc, EditState* es, const BreakParam* bp, uint16_t oldUsed,
                                uint16_t count, int16_t fLineRemoved);
};

// Answers the hooks it replaces.
KW_RTC_API LayoutHooks SetLayoutHooks(const LayoutHooks& hooks);
KW_RTC_API const LayoutHooks& CurrentLayoutHooks();

} // namespace kw::rtc
