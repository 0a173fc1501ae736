/*
 * Changes paragraph attributes in the line flags of the selected lines, or of the caret line when
 * nothing wider is selected. The setters at the end only build a change code; ApplyParagraphFlags
 * does the work for them. It first gathers the positions of the lines to change, then locks,
 * alters and unlocks one record at a time, adding up height changes as it goes. Only afterwards
 * does it bring the caret's x, the caret context and the view into line with the new flags.
 */
#include "richtext/store/paragraph_flags.h"

#include <optional>
#include <vector>

#include "richtext/store/caret_context.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {


constexpr uint32_t kLastLine = 0; // the document's last line sits at block 0, offset 0

// The lines a change reaches, in document order, by position.
std::vector<uint32_t> LinesToChange(const FitContext& fc, bool whole) {
    EditState* es = fc.es;
    const Selection* sel = fc.sel;
    uint32_t first = es->dwCaretLine, last = es->dwCaretLine;
    // Without a selection, or with both ends on one line, the range stays the caret line alone.
    if (sel && (es->wStateFlags & SF_SELECTION) && sel->dwLineA != sel->dwLineB) {
        const bool aLower = sel->dwLineA < sel->dwLineB;
        first = aLower ? sel->dwLineA : sel->dwLineB;
        last = aLower ? sel->dwLineB : sel->dwLineA;
        if ((aLower ? sel->wColumnB : sel->wColumnA) == 0) --last;
    }
    std::vector<uint32_t> out;
    LineCursor lines(fc.heap, fc.doc->hglbLineTable);
    const LineRecord* lastLine = lines.At(0, 0);
    if (!lastLine) return out;
    // The lines form a ring, so the line after the last one is the document's first.
    const uint32_t firstPos = PackPos(lastLine->wNextBlock, lastLine->wNextOffset);
    uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    // Walk from the caret line to the first line of the range; the chain is circular, so
    // the walk is bounded by the line numbers and stops at either end of the document.
    for (uint32_t n = es->dwCaretLine; n > first && pos != firstPos; --n) {
        const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
        if (!l) return out;
        pos = PackPos(l->wPrevBlock, l->wPrevOffset);
    }
    for (uint32_t n = es->dwCaretLine; n < first && pos != kLastLine; ++n) {
        const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
        if (!l) return out;
        pos = PackPos(l->wNextBlock, l->wNextOffset);
    }
    // The range may begin inside a paragraph. The lines above it are gathered back to the one
    // after the previous paragraph end, nearest first, and then reversed into document order.
    if (whole) {
        std::vector<uint32_t> before;
        for (uint32_t p = pos; p != firstPos;) {
            const LineRecord* l = lines.At(PosBlock(p), PosOffset(p));
            if (!l) return out;
            p = PackPos(l->wPrevBlock, l->wPrevOffset);
            const LineRecord* prev = lines.At(PosBlock(p), PosOffset(p));
            if (!prev || EndsParagraph(*prev)) break;
            before.push_back(p);
        }
        out.assign(before.rbegin(), before.rend());
    }
    for (uint32_t n = first;; ++n) {
        const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
        if (!l) break;
        out.push_back(pos);
        if (pos == kLastLine) break;
        // With whole paragraphs the walk runs past the range until a line ends its paragraph;
        // otherwise it stops at the range's last line.
        if (n >= last && (!whole || EndsParagraph(*l))) break;
        pos = PackPos(l->wNextBlock, l->wNextOffset);
    }
    return out;
}

// Works on a copy of the caret's record, so the cursor is already gone when LineColumnToX runs.
void RecomputeCaretX(const FitContext& fc) {
    LineRecord copy{};
    {
        LineCursor lines(fc.heap, fc.doc->hglbLineTable);
        const LineRecord* l = lines.At(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset);
        if (!l) return;
        copy = *l;
    }
    fc.es->dwCaretX = static_cast<uint32_t>(
        LineColumnToX(fc.doc, fc.es, fc.heap, fc.ps, PackPos(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset),
                      &copy, fc.es->wCaretColumn));
}

} // namespace

// The high word picks the operation: 0 replaces all the attribute bits, 1 sets, 2 clears, 3 and 4
// replace just the alignment or the spacing. Bits outside the masks survive: flags 0x0041 with
// code 0x00002 become 0x0042. An unknown operation changes nothing.
void PackParagraphCode(uint16_t* flags, uint32_t code) {
    const uint16_t bits = static_cast<uint16_t>(code & kParagraphFlagBits);
    switch (code >> 16) {
    case 0: *flags = static_cast<uint16_t>((*flags & ~kParagraphFlagBits) | bits); break;
    case 1: *flags |= bits; break;
    case 2: *flags &= static_cast<uint16_t>(~bits); break;
    case 3: *flags = static_cast<uint16_t>((*flags & ~LF_ALIGNMASK) | (code & LF_ALIGNMASK)); break;
    case 4: *flags = static_cast<uint16_t>((*flags & ~LF_SPACINGMASK) | (code & LF_SPACINGMASK)); break;
    default: break;
    }
}

int32_t ApplyParagraphFlags(const FitContext& fc, uint32_t code, int16_t fHeights, int16_t fWholeParagraphs) {
    EditState* es = fc.es;
    const uint32_t oldScrollX = es->dwScrollX;
    int32_t changed = 0;
    bool heightsMoved = false;
    const uint32_t caretPos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    std::optional<LineRecord> caretLine;
    for (const uint32_t pos : LinesToChange(fc, fWholeParagraphs != 0)) {
        LineRecord* l = LockLineRecord(fc.doc, fc.heap, PosBlock(pos), PosOffset(pos));
        // A record that cannot be locked ends the loop; the lines already changed stay changed and
        // are counted.
        if (!l) break;
        const uint16_t before = l->fLineFlags;
        PackParagraphCode(&l->fLineFlags, code);
        // A line left as it was keeps its height: nothing its height comes from has moved.
        if (l->fLineFlags != before) {
            ++changed;
            if (fHeights) {
                // CALCLINEHEIGHT answers the difference from the old height, which the document's
                // height must follow line by line.
                const int32_t delta = CALCLINEHEIGHT(fc.doc, es, fc.heap, l, 1);
                AddDocHeight(es, delta);
                heightsMoved = heightsMoved || delta != 0;
            }
        }
        // Copied after the change and before the unlock, so the caret update sees the new flags.
        // When the caret line is not among the changed lines the copy stays empty and a null
        // pointer is passed on.
        if (pos == caretPos) caretLine = *l;
        UnlockLineRecord(fc.doc, fc.heap, PosBlock(pos));
    }
    // The caret's x and the view's top move only with a line's alignment or height; the caret's
    // reports are made in any case.
    if (changed) RecomputeCaretX(fc);
    UpdateCaretContext(fc.hwnd, fc.doc, es, fc.heap, fc.sel, const_cast<PageSetup*>(fc.ps),
                       caretLine ? &*caretLine : nullptr, 0, 0, 0, 1);
    if (heightsMoved) CloseGapAboveFirstLine(fc.doc, es, fc.heap);
    ScrollCaretXIntoView(es);
    if (es->wStateFlags & SF_DRAWING) {
        if (es->dwScrollX != oldScrollX) {
            NotifyHScrolled(fc.hwnd, es, oldScrollX);
            if (View().updateHScrollBar) View().updateHScrollBar(fc.hwnd, fc.doc, es, fc.heap);
        }
        if (View().refreshView) View().refreshView(fc.hwnd, es, 0);
    }
    return changed;
}

int32_t SetAlignment(const FitContext& fc, uint16_t alignment) {
    return ApplyParagraphFlags(fc, PC_ALIGNMENT | (alignment & LF_ALIGNMASK), 0, 1);
}

int32_t SetSpacing(const FitContext& fc, uint16_t spacing) {
    // The spacing value is moved into the high byte before masking, so 1 becomes 0x0100. Heights
    // are asked for, unlike in the other setters.
    return ApplyParagraphFlags(fc, PC_SPACING | ((static_cast<uint32_t>(spacing) << 8) & LF_SPACINGMASK), 1,
                               1);
}

// Editable is the absence of the protected flag, so a nonzero argument clears it. It works on the
// selected lines, not on whole paragraphs; 0 means that they already were as asked.
int32_t ParagraphChangeA(const FitContext& fc, int16_t fEditable) {
    if (!(fc.es->wStateFlags & SF_SELECTION)) return -1;
    return ApplyParagraphFlags(fc, (fEditable ? PC_CLEAR : PC_SET) | LF_PROTECTED, 0, 0);
}

int32_t ParagraphChangeB(const FitContext& fc, int16_t fSet) {
    if (!(fc.es->wStateFlags & SF_SELECTION)) return -1;
    return ApplyParagraphFlags(fc, (fSet ? PC_SET : PC_CLEAR) | LF_NOPRINT, 0, 0);
}

} // namespace kw::rtc
