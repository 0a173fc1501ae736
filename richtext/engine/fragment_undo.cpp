/*
 * Keeps the format of the caret line and of the lines before it in its paragraph while a fragment
 * is inserted, and puts it back when the insertion is undone. TakeParagraphSnapshot copies heap
 * blocks into vectors, so the snapshot does not depend on their handles; RecordFragmentInsert
 * moves it into an undo step, and AfterRangeRemoved applies it once the range is gone. Lines of a
 * paragraph can share one ruler block by handle, so lines are repointed first and a block is freed
 * after that.
 */
#include "richtext/engine/fragment_undo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/typing.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/paragraph_flags.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Empty for a null handle or a failed lock, which callers read as "the line had none". The block
// must hold at least n bytes.
std::vector<uint8_t> BlockBytes(MemoryManager* heap, MemHandle h, uint32_t n) {
    std::vector<uint8_t> out;
    if (const auto* p = h ? static_cast<const uint8_t*>(LockBlock(heap, h)) : nullptr) {
        out.assign(p, p + n);
        UnlockBlock(heap, h);
    }
    return out;
}

// Returns 0 when the block cannot be allocated or locked, and leaves nothing behind in that case.
// Otherwise the caller owns the new block.
MemHandle NewBlock(MemoryManager* heap, const std::vector<uint8_t>& bytes) {
    const MemHandle h = AllocBlock(heap, static_cast<uint32_t>(bytes.size()));
    auto* p = h ? static_cast<uint8_t*>(LockBlock(heap, h)) : nullptr;
    if (!p) {
        if (h) FreeBlock(heap, h);
        return 0;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    UnlockBlock(heap, h);
    return h;
}


// The ruler goes to every line of the caret line's paragraph that shares the caret line's.
void ShareRuler(DocContext* doc, MemoryManager* heap, uint32_t pos, MemHandle old, MemHandle ruler) {
    // A line with a ruler of its own keeps it; a line without one takes the new ruler as well.
    // With ruler 0 the flag is cleared, so flag and handle stay in step.
    auto take = [&](LineRecord* l) {
        if ((l->fLineFlags & LF_RULER) && l->mhRuler != old) return;
        l->mhRuler = ruler;
        l->fLineFlags = static_cast<uint16_t>(ruler ? l->fLineFlags | LF_RULER : l->fLineFlags & ~LF_RULER);
    };
    const LineRecord* last = LockLineRecord(doc, heap, 0, 0);
    if (!last) return;
    // The record at position 0 is the last line, and its next link leads round to the first. The
    // backward walk needs that position to know where to stop.
    const uint32_t first = PackPos(last->wNextBlock, last->wNextOffset);
    UnlockLineRecord(doc, heap, 0);
    LineRecord* line = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
    if (!line) return;
    uint16_t pb = line->wPrevBlock, po = line->wPrevOffset, nb = line->wNextBlock, no = line->wNextOffset;
    const bool ends = EndsParagraph(*line);
    take(line);
    UnlockLineRecord(doc, heap, PosBlock(pos));
    for (uint32_t at = pos; at != first;) {
        LineRecord* prev = LockLineRecord(doc, heap, pb, po);
        if (!prev) break;
        // Going back, a line that ends a paragraph belongs to the one before, so it is tested
        // before it is taken. The forward walk below takes first and tests afterwards, because
        // there the ending line is still part of this paragraph.
        const bool stop = EndsParagraph(*prev);
        if (!stop) take(prev);
        at = PackPos(pb, po);
        pb = prev->wPrevBlock;
        po = prev->wPrevOffset;
        UnlockLineRecord(doc, heap, PosBlock(at));
        if (stop) break;
    }
    for (bool stop = ends || pos == 0; !stop;) {
        LineRecord* next = LockLineRecord(doc, heap, nb, no);
        if (!next) break;
        take(next);
        const uint32_t at = PackPos(nb, no);
        stop = EndsParagraph(*next) || at == 0;
        nb = next->wNextBlock;
        no = next->wNextOffset;
        UnlockLineRecord(doc, heap, PosBlock(at));
    }
}

} // namespace

ParagraphSnapshot TakeParagraphSnapshot(const FitContext& w) {
    ParagraphSnapshot s;
    const LineRecord* line = LockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock, w.es->wCaretLineOffset);
    if (!line) return s;
    s.taken = true;
    s.flags = line->fLineFlags;
    s.state = line->bLineState;
    s.mark = line->bLineMark;
    if ((line->fLineFlags & LF_RULER) && line->mhRuler) {
        // Read twice: the head's first byte gives the number of entries, and that gives the full
        // size for the second read.
        s.ruler = BlockBytes(w.heap, line->mhRuler, kRulerHeadBytes);
        if (!s.ruler.empty())
            s.ruler = BlockBytes(w.heap, line->mhRuler, kRulerHeadBytes + kRulerEntryBytes * s.ruler[0]);
    }
    if ((line->fLineFlags & LF_PARADATA) && line->mhParaData) {
        s.paraData = BlockBytes(w.heap, line->mhParaData, 4);
        uint32_t n = 0;
        // The block's first four bytes hold its whole length, themselves included. A length below
        // 4 cannot be right and is kept as no data.
        if (s.paraData.size() == 4) std::memcpy(&n, s.paraData.data(), 4);
        s.paraData = n >= 4 ? BlockBytes(w.heap, line->mhParaData, n) : std::vector<uint8_t>{};
    }
    if (line->UsedLen == 0 && line->wFirstRunOffset) {
        RunCursor runs(w.heap, w.doc->hglbRunTable);
        if (const TextRun* r = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
            r && !IsObjectKind(r->wKind)) {
            s.empty = true;
            s.kind = r->wKind;
            s.attr = r->bAttr;
            s.color = r->bColor;
            s.font = r->wFont;
        }
    }
    uint16_t pb = line->wPrevBlock, po = line->wPrevOffset;
    const bool first = w.es->dwCaretLine == 0;
    UnlockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock);
    for (uint32_t n = w.es->dwCaretLine; !first && n > 0; --n) {
        const LineRecord* prev = LockLineRecord(w.doc, w.heap, pb, po);
        if (!prev) break;
        const bool stop = EndsParagraph(*prev);
        if (!stop) {
            // Both vectors grow together, one entry a line, and the restore walks the same way
            // back, so index i means the same line there.
            s.paragraphFront.push_back(prev->fLineFlags & kParagraphFlagBits);
            s.paragraphFrontRuled.push_back((prev->fLineFlags & LF_RULER) && prev->mhRuler);
        }
        const uint16_t b = pb;
        pb = prev->wPrevBlock;
        po = prev->wPrevOffset;
        UnlockLineRecord(w.doc, w.heap, b);
        if (stop) break;
    }
    return s;
}

void RecordFragmentInsert(const FitContext& w, const Selection& range, ParagraphSnapshot before,
                          bool fTakesDeletion) {
    UndoList* list = RecordingUndoList(w.doc, w.es);
    if (!list) return;
    if (auto* record = new (std::nothrow) UndoFragmentInsert(range, std::move(before), fTakesDeletion))
        UndoPush(list, record);
}

// Works on the caret line, so removing the range must have left the caret on the line the snapshot
// describes.
void UndoFragmentInsert::AfterRangeRemoved(DocContext* doc, EditState* es, MemoryManager* heap) {
    if (!sBefore.taken) return;
    const uint32_t pos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    LineRecord* line = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
    if (!line) return;
    if (sBefore.frontFlags) {
        const uint32_t frontPos = PackPos(line->wPrevBlock, line->wPrevOffset);
        if (LineRecord* front = LockLineRecord(doc, heap, PosBlock(frontPos), PosOffset(frontPos))) {
            constexpr uint16_t ends = LF_HARDEND | LF_SOFTEND;
            front->fLineFlags =
                static_cast<uint16_t>((front->fLineFlags & ~ends) | (*sBefore.frontFlags & ends));
            UnlockLineRecord(doc, heap, PosBlock(frontPos));
        }
    }
    const MemHandle oldRuler = (line->fLineFlags & LF_RULER) ? line->mhRuler : 0;
    MemHandle ruler = oldRuler;
    if (sBefore.ruler.empty()) {
        ruler = 0;
    } else {
        const auto* now = oldRuler ? static_cast<const uint8_t*>(LockBlock(heap, oldRuler)) : nullptr;
        // An equal ruler keeps its block; ruler then equals oldRuler and the sharing step below is
        // skipped.
        const bool same = now && std::memcmp(now, sBefore.ruler.data(), sBefore.ruler.size()) == 0;
        if (now) UnlockBlock(heap, oldRuler);
        if (!same) ruler = NewBlock(heap, sBefore.ruler);
    }
    if ((line->fLineFlags & LF_PARADATA) && line->mhParaData) FreeBlock(heap, line->mhParaData);
    line->mhParaData = sBefore.paraData.empty() ? 0 : NewBlock(heap, sBefore.paraData);
    // The line's end is the deletion's and the layout's: a re-wrap may have made the caret line one
    // in the middle of its paragraph.
    const uint16_t keep = LF_RULER | LF_HARDEND | LF_SOFTEND;
    uint16_t flags =
        static_cast<uint16_t>((sBefore.flags & ~(keep | LF_PARADATA)) | (line->fLineFlags & keep));
    // Set from the handle and not from the snapshot, so a failed allocation cannot leave the flag
    // without a block.
    if (line->mhParaData) flags |= LF_PARADATA;
    const bool pageEnd = IsPageEnd(*line);
    line->fLineFlags = flags;
    // wPageCount follows the page end flag: it changes only when this line gains or loses it, and
    // does not go below zero.
    if (IsPageEnd(*line) && !pageEnd) ++es->wPageCount;
    if (!IsPageEnd(*line) && pageEnd && es->wPageCount) --es->wPageCount;
    line->bLineState = sBefore.state;
    line->bLineMark = sBefore.mark;
    TidyRuns(doc, heap, line);
    if (sBefore.empty && line->UsedLen == 0 && line->wFirstRunOffset) {
        RunCursor runs(heap, doc->hglbRunTable);
        if (TextRun* r = runs.At(line->wFirstRunBlock, line->wFirstRunOffset); r && !IsObjectKind(r->wKind)) {
            r->wKind = sBefore.kind;
            r->bAttr = sBefore.attr;
            r->bColor = sBefore.color;
            r->wFont = sBefore.font;
        }
    }
    const int32_t delta = CALCLINEHEIGHT(doc, es, heap, line, 1);
    AddDocHeight(es, delta);
    const uint16_t frontBlock = line->wPrevBlock, frontOffset = line->wPrevOffset;
    UnlockLineRecord(doc, heap, PosBlock(pos));
    if (ruler != oldRuler) {
        ShareRuler(doc, heap, pos, oldRuler, ruler);
        // Freed only now, when the lines that shared it have been given the new handle.
        if (oldRuler) FreeBlock(heap, oldRuler);
    }
    // A line in front that had no ruler loses the one the paste gave it, whatever block holds it
    // now (an undone cut can have put it in one of its own); a block still held in the paragraph
    // stays.
    std::vector<MemHandle> dropped, held{ruler};
    // The first pass restores the flags and collects the rulers taken away; the second collects
    // those still in use. With lines A and B both on block h, and only B ruled before, A drops h,
    // the second pass finds it at B, and h is not freed. The caret line is outside this walk,
    // which is why held starts with its ruler.
    for (int pass = 0; pass < 2; ++pass) {
        uint16_t pb = frontBlock, po = frontOffset;
        for (size_t i = 0; i < sBefore.paragraphFront.size() && i < es->dwCaretLine; ++i) {
            LineRecord* prev = LockLineRecord(doc, heap, pb, po);
            if (!prev) break;
            const uint16_t b = pb;
            const bool stop = EndsParagraph(*prev);
            if (!stop && pass == 0) {
                prev->fLineFlags = static_cast<uint16_t>((prev->fLineFlags & ~kParagraphFlagBits) |
                                                         sBefore.paragraphFront[i]);
                if (!sBefore.paragraphFrontRuled[i] && (prev->fLineFlags & LF_RULER)) {
                    dropped.push_back(MemHandle{prev->mhRuler}); // by value: the record is packed
                    prev->mhRuler = 0;
                    prev->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
                }
                AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, prev, 1));
            } else if (!stop && (prev->fLineFlags & LF_RULER)) {
                held.push_back(MemHandle{prev->mhRuler});
            }
            pb = prev->wPrevBlock;
            po = prev->wPrevOffset;
            UnlockLineRecord(doc, heap, b);
            if (stop) break;
        }
    }
    // Two lines may have dropped the same block; without duplicates it is freed once.
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    for (MemHandle h : dropped)
        if (h && std::find(held.begin(), held.end(), h) == held.end()) FreeBlock(heap, h);
}

} // namespace kw::rtc
