#pragma once
// Small pieces the line fit and the one-pass paragraph break share.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

// A parent may destroy the window inside a notification the walk sends; the store goes with it.
inline bool WindowGone(const FitContext& fc) {
    return fc.hwnd && !win16::IsWindow(fc.hwnd);
}

inline bool IsCodeByte(uint8_t b) {
    return b == TC_FIELD || b == TC_PICTURE || b == TC_LINE || b == TC_OBJECT;
}

inline uint8_t* LockText(MemoryManager* heap, const LineRecord* line) {
    if (!line->mhText || !SegmentOfHandle(heap, line->mhText)) return nullptr;
    return static_cast<uint8_t*>(LockBlock(heap, line->mhText));
}

inline bool CaretOn(const EditState* es, uint32_t pos) {
    return es->wCaretLineBlock == PosBlock(pos) && es->wCaretLineOffset == PosOffset(pos);
}

inline bool UndoOn(const FitContext& fc) {
    return (fc.es->wOptionFlags & OF_UNDO) && fc.doc->lpUndoList;
}

// The fit's flags that say how the line it fitted ends.
constexpr uint8_t kBreakFitBits = BF_FORCED | BF_OBJECTSTOP40 | BF_OBJECTSTOP;

// What a continuation line takes over from the line it continues.
constexpr uint16_t kContinuedFlags = LF_ALIGNMASK | LF_SPACINGMASK | LF_HARDEND | LF_SOFTEND | LF_RULER;

inline bool LineShown(const EditState* es, const LineRecord& line) {
    return (line.fLineFlags & LF_VISIBLE) &&
           (!(line.fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN));
}

// Whether a line broken at k after a word ends it softly: not before or after an object code.
inline bool BreaksAfterCode(const uint8_t* t, uint16_t k) {
    return IsCodeByte(t[k - 1]) || (t[k - 1] != ' ' && t[k] == TC_FIELD);
}

// A line moved down above the caret moves the caret's top down by the same while the two lines
// still fit in the view; past it the caret is below, and the flag says so.
inline void MoveCaretTopDown(EditState* es, BreakParam* bp, bool fieldEditor, uint16_t heightA,
                             uint16_t heightNext, uint16_t by) {
    if (fieldEditor || es->rcView.bottom >= es->wCaretLineTop + heightA + heightNext) {
        es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + by);
        Int64SubShortInPlace(&es->qwViewOrigin, by);
        bp->bFitFlags &= static_cast<uint8_t>(~BF_CARETBELOW);
    } else {
        bp->bFitFlags |= BF_CARETBELOW;
    }
}

} // namespace kw::rtc
