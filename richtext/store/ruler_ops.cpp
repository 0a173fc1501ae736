/*
 * Changes the rulers of the caret paragraph or of the paragraphs under a selection. The handlers
 * near the end that change a ruler pack their arguments in a RulerChange and pass an operation to
 * ApplyToSelectedParagraphs, which puts the caret on a line of a paragraph before it calls the
 * operation. The operation finds the ruler through the caret line, edits the locked block and
 * gives its handle to ApplyParagraphRuler, which stores it in the paragraph's lines and lays them
 * out again on request. The lines of a paragraph share one block, so a block is detached from them
 * before it is freed. Entries stay sorted by layout position, and insertions and moves rely on
 * that order.
 */
#include "richtext/store/ruler_ops.h"

#include <cstring>
#include <vector>

#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

uint32_t CaretPos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}


// The parent hears of the first change alone: once SF_MODIFIED is set, later changes send nothing
// until something clears it.
void MarkModified(const FitContext& fc) {
    if ((fc.es->wOptionFlags & OF_NOTIFY) && !(fc.es->wStateFlags & SF_MODIFIED))
        NotifyParent(fc.hwnd, VXN_MODIFIED, fc.es);
    fc.es->wStateFlags |= SF_MODIFIED;
}

// The caret paragraph's ruler handle, 0 when it has none.
MemHandle CaretRuler(const FitContext& fc) {
    LineCursor lines(fc.heap, fc.doc->hglbLineTable);
    const LineRecord* l = lines.At(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset);
    // A nonzero mhRuler without LF_RULER does not count as a ruler; ApplyParagraphRuler leaves
    // such a line alone for the same reason.
    return l && (l->fLineFlags & LF_RULER) ? l->mhRuler : 0;
}

void ReportRuler(const FitContext& fc) {
    NotifyCaretRulerChanged(fc.hwnd, fc.doc, fc.es, fc.heap);
}

// Works on a copy of the line record so that the cursor can be released before the line is
// measured. When the caret line cannot be found, dwCaretX keeps its old value.
void RecomputeCaretX(const FitContext& fc) {
    LineCursor lines(fc.heap, fc.doc->hglbLineTable);
    const LineRecord* l = lines.At(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset);
    if (!l) return;
    const LineRecord copy = *l;
    lines.Release();
    fc.es->dwCaretX = static_cast<uint32_t>(
        LineColumnToX(fc.doc, fc.es, fc.heap, fc.ps, CaretPos(fc.es), &copy, fc.es->wCaretColumn));
}

void Refresh(const FitContext& fc) {
    if ((fc.es->wStateFlags & SF_DRAWING) && View().refreshView) View().refreshView(fc.hwnd, fc.es, 0);
}

// Takes the scroll position from before the operation and reports only a real change. It does
// nothing while SF_DRAWING is clear, so a caller that turned drawing off has to set the flag again
// first.
void ReportScroll(const FitContext& fc, uint32_t oldScrollX) {
    EditState* es = fc.es;
    if (!(es->wStateFlags & SF_DRAWING) || es->dwScrollX == oldScrollX) return;
    Refresh(fc);
    NotifyHScrolled(fc.hwnd, es, oldScrollX);
    if (View().updateHScrollBar) View().updateHScrollBar(fc.hwnd, fc.doc, es, fc.heap);
}

int32_t ToLayout(const FitContext& fc, int32_t doc) {
    return DocToLayout(doc, fc.ps->wLayoutDpiX, fc.es->wUnit);
}
int32_t ToDoc(const FitContext& fc, int32_t layout) {
    return LayoutToDoc(layout, fc.ps->wLayoutDpiX, fc.es->wUnit);
}

// A ruler of the given entries, sorted by position with ties in their given order.
MemHandle NewSortedRuler(const FitContext& fc, const uint8_t* data, bool docUnits) {
    const uint8_t count = data[0];
    const MemHandle h =
        AllocBlock(fc.heap, static_cast<uint32_t>(count) * kRulerEntryBytes + kRulerHeadBytes);
    auto* ruler = h ? static_cast<uint8_t*>(LockBlock(fc.heap, h)) : nullptr;
    if (!ruler) {
        if (h) FreeBlock(fc.heap, h);
        return 0;
    }
    // The count starts at zero and grows with each insertion, so that ruler[0] bounds the sorted
    // part during the loop.
    ruler[0] = 0;
    ruler[1] = data[1];
    for (uint8_t i = 0; i < count; ++i) {
        RulerEntry e;
        std::memcpy(&e, data + kRulerHeadBytes + i * kRulerEntryBytes, sizeof e);
        // Sorting goes by layout position, so that has to be derived from the document position
        // before the slot is searched.
        if (docUnits) e.lPos = ToLayout(fc, e.lPosDoc);
        uint8_t at = ruler[0];
        // The strict comparison keeps ties in order. Given 300, 100, 300, the first 300 goes to
        // slot 0, the 100 pushes it to slot 1, and the second 300 stops behind it in slot 2.
        while (at > 0 && RulerEntryAt(ruler, at - 1)->lPos > e.lPos) {
            *RulerEntryAt(ruler, at) = *RulerEntryAt(ruler, at - 1);
            --at;
        }
        *RulerEntryAt(ruler, at) = e;
        ++ruler[0];
    }
    UnlockBlock(fc.heap, h);
    return h;
}

// True when a begin marker has an end marker at a strictly greater position. The inner search can
// start behind the begin marker because the ruler is sorted; two markers at one position are no
// pair.
bool HasMarkerPair(const uint8_t* ruler) {
    const uint8_t count = RulerEntriesInBlock(ruler);
    for (uint8_t i = 0; i < count; ++i) {
        if (RulerEntryAt(ruler, i)->bKind != RULER_BEGINMARKER) continue;
        for (uint8_t j = static_cast<uint8_t>(i + 1); j < count; ++j)
            if (RulerEntryAt(ruler, j)->bKind == RULER_ENDMARKER &&
                RulerEntryAt(ruler, j)->lPos > RulerEntryAt(ruler, i)->lPos)
                return true;
    }
    return false;
}

// Codes 2 and 3 at the head of the caret line, each a one-byte tab run in the caret style.
bool InsertMarkerCodes(const FitContext& fc) {
    EditState* es = fc.es;
    LineRecord* line = LockLineRecord(fc.doc, fc.heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return false;
    bool ok = false;
    const MemHandle text = GrowBlock16(fc.hwnd, fc.doc, fc.heap, line->mhText, line->UsedLen + 2u);
    if (text) {
        line->mhText = text;
        if (auto* t = static_cast<uint8_t*>(LockBlock(fc.heap, text))) {
            // UsedLen is still the old length here and gives the number of bytes to shift; it is
            // raised by two after the runs are made.
            std::memmove(t + 2, t, line->UsedLen);
            t[0] = TC_FIELDBEGIN;
            t[1] = TC_FIELDEND;
            UnlockBlock(fc.heap, text);
            ok = true;
            for (int i = 0; i < 2 && ok; ++i) {
                uint16_t b = 0, o = 0;
                ok = InsertRunRecord(fc.hwnd, fc.doc, es, fc.heap, line, CaretPos(es), 0, 0, &b, &o, 1);
                if (TextRun* r = ok ? LockRunRecord(fc.doc, fc.heap, b, o) : nullptr) {
                    r->wKind = RK_TAB;
                    r->wStyleLen = 1;
                    r->bAttr = es->bCaretAttr;
                    r->bColor = es->bCaretColor;
                    r->wFont = es->wCaretFont;
                    UnlockRunRecord(fc.doc, fc.heap, b);
                }
            }
            line->UsedLen = static_cast<uint16_t>(line->UsedLen + 2);
            // The caret column moves with the text, so the caret stays before the same character:
            // column 5 becomes column 7.
            es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + 2);
        }
    }
    UnlockLineRecord(fc.doc, fc.heap, es->wCaretLineBlock);
    return ok;
}

// A zero handle or one without a segment is ignored, so callers can pass the result of CaretRuler
// without a test.
void FreeRuler(const FitContext& fc, MemHandle h) {
    if (h && SegmentOfHandle(fc.heap, h)) FreeBlock(fc.heap, h);
}

} // namespace

// Gives the handle to the caret line and the lines after it up to the paragraph's end, then to the
// lines before it. A ruler of 0 detaches the block but does not free it; that is left to the
// caller. Returns 0 when the caret line is not found or when reformatting reports -1, otherwise 1.
int16_t ApplyParagraphRuler(const FitContext& fc, MemHandle ruler, int16_t fRelayout) {
    EditState* es = fc.es;
    {
        LineCursor lines(fc.heap, fc.doc->hglbLineTable);
        auto give = [&](LineRecord* l) {
            if (!(l->fLineFlags & LF_RULER) && l->mhRuler != 0) return;
            l->mhRuler = ruler;
            if (ruler)
                l->fLineFlags |= LF_RULER;
            else
                l->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
        };
        const uint32_t caret = CaretPos(es);
        LineRecord* l = lines.At(PosBlock(caret), PosOffset(caret));
        if (!l) return 0;
        // Taken before the forward walk, which reuses l for other lines.
        const uint32_t back = PackPos(l->wPrevBlock, l->wPrevOffset);
        for (uint32_t pos = caret;;) {
            l = lines.At(PosBlock(pos), PosOffset(pos));
            if (!l) break;
            give(l);
            // Address 0 is the last line of the document and its next link leads round to the
            // first, so the walk has to stop there even when the line does not end a paragraph.
            if (EndsParagraph(*l) || pos == 0) break;
            pos = PackPos(l->wNextBlock, l->wNextOffset);
        }
        uint32_t first = 0;
        if (const LineRecord* last = lines.At(0, 0)) first = PackPos(last->wNextBlock, last->wNextOffset);
        // The backward walk stops at the line that ends the previous paragraph, before changing
        // it. If the caret is on the document's first line there is nothing before it, and its
        // back link must not be followed.
        for (uint32_t pos = back; caret != first;) {
            l = lines.At(PosBlock(pos), PosOffset(pos));
            if (!l || EndsParagraph(*l)) break;
            give(l);
            if (pos == first) break;
            pos = PackPos(l->wPrevBlock, l->wPrevOffset);
        }
    }
    if (!fRelayout) return 1;
    int16_t r = 0;
    if (es->wViewFlags & VF_WRAP) r = ReformatFrom(fc.hwnd, fc.doc, es, fc.heap, fc.sel, fc.ps, 1);
    // Without wrapping r stays 0, so the relayout mark and the caret's x are brought up to date
    // here. Another result from ReformatFrom skips this, and -1 alone becomes a failure.
    if (r == 0) {
        MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
        RecomputeCaretX(fc);
        Refresh(fc);
    }
    return r == -1 ? 0 : 1;
}

// Replaces the caret paragraph's whole ruler with a sorted copy of lpRuler, so the caller's data
// need not outlive the call. A null pointer or a count of 0 takes the ruler away.
int32_t SetParagraphRuler(const FitContext& fc, RulerChange* change) {
    EditState* es = fc.es;
    const MemHandle old = CaretRuler(fc);
    if (!change->lpRuler || change->lpRuler[0] == 0) {
        // The first call just detaches the block so that it can be freed; the layout waits for the
        // second call, when no line refers to the freed block.
        ApplyParagraphRuler(fc, 0, 0);
        FreeRuler(fc, old);
        ReportRuler(fc);
        const int16_t r = ApplyParagraphRuler(fc, 0, 1);
        if (!change->lpRuler) MarkModified(fc);
        return r;
    }
    // The new ruler is made before the old one goes, so a failure leaves the paragraph as it was.
    const MemHandle fresh = NewSortedRuler(fc, change->lpRuler, change->fRulerDocUnits);
    if (!fresh) return 0;
    bool markers = false;
    if (const auto* r = static_cast<const uint8_t*>(LockBlock(fc.heap, fresh))) {
        markers = HasMarkerPair(r);
        UnlockBlock(fc.heap, fresh);
    }
    // A begin and end marker pair needs its two codes in the text. Inserting them can fail, so it
    // is done while the lines still hold the old ruler.
    if (markers && !InsertMarkerCodes(fc)) {
        FreeRuler(fc, fresh);
        return 0;
    }
    // No relayout yet: the lines must hold the new handle before the old block is freed, and
    // mhCaretRuler must follow before anything is reported.
    ApplyParagraphRuler(fc, fresh, 0);
    FreeRuler(fc, old);
    es->mhCaretRuler = fresh;
    // The two inserted codes have moved the caret's column, so its x is worked out again; this
    // branch returns without the ruler notice or the relayout.
    if (markers) {
        RecomputeCaretX(fc);
        if (change->fNotify) Refresh(fc);
        MarkModified(fc);
        return 1;
    }
    if (change->fNotify) ReportRuler(fc);
    MarkModified(fc);
    return change->fNotify ? ApplyParagraphRuler(fc, fresh, 1) : 1;
}

// Adds one entry to the caret paragraph's ruler at its sorted place and makes a ruler when there
// is none. Returns the layout position of the entry, or kNothingAdded when it is refused or memory
// fails. change->index receives the slot.
int32_t ApplyRulerEntry(const FitContext& fc, RulerChange* change) {
    EditState* es = fc.es;
    int32_t layout = 0, doc = 0;
    if (change->position == kAtCaretX) {
        // One unit past the caret, because ResolveTabStop takes a stop only when it lies beyond
        // the current x; a stop exactly at the caret would not serve a tab typed there.
        layout = ScreenToLayout(static_cast<int32_t>(es->dwCaretX), fc.ps->lLayoutScale) + 1;
        doc = ToDoc(fc, layout);
    } else if (change->fDocUnits) {
        doc = change->position;
        layout = ToLayout(fc, doc);
    } else {
        layout = change->position;
        doc = ToDoc(fc, layout);
    }
    const RulerEntry added{layout, doc, change->kind, 0};
    const MemHandle h = CaretRuler(fc);
    if (!h) {
        uint8_t data[kRulerHeadBytes + kRulerEntryBytes] = {1, 0};
        std::memcpy(data + kRulerHeadBytes, &added, sizeof added);
        // The one-entry ruler lives on the stack, which is enough since SetParagraphRuler copies
        // it. A copy of the change carries the pointer, so the caller's lpRuler stays as it was.
        RulerChange install = *change;
        install.lpRuler = data;
        install.fRulerDocUnits = 0;
        if (!SetParagraphRuler(fc, &install)) return kNothingAdded;
        change->index = 0;
        return layout;
    }
    auto* ruler = static_cast<uint8_t*>(LockBlock(fc.heap, h));
    if (!ruler) return kNothingAdded;
    const uint8_t count = RulerEntriesInBlock(ruler);
    // The count is a single byte, so a ruler of 255 entries cannot take another.
    bool refuse = count == 0xFF;
    uint8_t at = count;
    bool columnBefore = false, beginOpen = false, endBefore = false;
    int32_t beginPos = 0;
    const bool plainTab = change->kind <= RULER_CENTRETAB;
    for (uint8_t i = 0; i < count && !refuse; ++i) {
        const RulerEntry* e = RulerEntryAt(ruler, i);
        // A position holds one entry, with two exceptions: a right indent already there does not
        // block the new entry, and the left and first-line indents may coincide. The second lets
        // ApplyRulerChange put both at the same place.
        if (e->lPos == layout && e->bKind != RULER_RIGHTINDENT) {
            const bool indentPair = (e->bKind == RULER_LEFTINDENT && change->kind == RULER_FIRSTINDENT) ||
                                    (e->bKind == RULER_FIRSTINDENT && change->kind == RULER_LEFTINDENT);
            if (!indentPair) refuse = true;
        }
        if (e->lPos > layout) {
            // The slot is that of the first entry beyond the new position, so the entry goes
            // behind those at an equal one. With entries at 0, 0 and 500, a stop at 300 gets slot
            // 2; with nothing beyond, at stays at count. Entries beyond do not affect the flags
            // below.
            if (at == count) at = i;
            continue;
        }
        if (e->bKind == RULER_COLUMNSTOP) columnBefore = true;
        if (e->bKind == RULER_BEGINMARKER) {
            beginOpen = true;
            beginPos = e->lPos;
        }
        if (e->bKind == RULER_ENDMARKER) {
            beginOpen = false;
            endBefore = true;
        }
    }
    // For interactive changes, a plain tab behind a column stop needs a begin or end marker before
    // it. With a column stop at 500, a tab at 800 is refused, but a begin marker at 600 makes it
    // acceptable.
    if (!refuse && change->fInteractive && plainTab) {
        if (columnBefore && !beginOpen && !endBefore) refuse = true;
        if (beginOpen && beginPos == layout) refuse = true;
    }
    // The block is unlocked before it is resized, since resizing may move it to another handle.
    UnlockBlock(fc.heap, h);
    change->index = at;
    if (refuse) {
        ReportRuler(fc);
        return kNothingAdded;
    }
    const MemHandle grown =
        ReAllocBlock(fc.heap, h, (static_cast<uint32_t>(count) + 1) * kRulerEntryBytes + kRulerHeadBytes);
    if (!grown) return kNothingAdded;
    if (auto* r = static_cast<uint8_t*>(LockBlock(fc.heap, grown))) {
        // Opens the slot by moving the tail up one entry: with 3 entries and slot 1, 20 bytes go
        // from slot 1 to slot 2. The count is raised once the new entry is in place.
        std::memmove(RulerEntryAt(r, at + 1u), RulerEntryAt(r, at),
                     static_cast<size_t>(count - at) * kRulerEntryBytes);
        *RulerEntryAt(r, at) = added;
        r[0] = static_cast<uint8_t>(count + 1);
        UnlockBlock(fc.heap, grown);
    }
    if (grown != h) {
        // Every line of the paragraph follows the block to where it moved.
        LineCursor lines(fc.heap, fc.doc->hglbLineTable);
        if (LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) l->mhRuler = grown;
    }
    if (!ApplyParagraphRuler(fc, grown, static_cast<int16_t>(change->fNotify))) return kNothingAdded;
    MarkModified(fc);
    return layout;
}

// Removes the first entry that is not an indent and lies exactly at the given layout position.
// Returns 0 when there is none; an indent at that position is passed over.
int32_t RemoveTabStopEntry(const FitContext& fc, RulerChange* change) {
    const MemHandle h = CaretRuler(fc);
    if (!h) return 0;
    auto* ruler = static_cast<uint8_t*>(LockBlock(fc.heap, h));
    if (!ruler) return 0;
    const uint8_t count = RulerEntriesInBlock(ruler);
    int found = -1;
    for (uint8_t i = 0; i < count && found < 0; ++i) {
        const RulerEntry* e = RulerEntryAt(ruler, i);
        if (e->lPos == change->position && !IsIndentKind(e->bKind)) found = i;
    }
    if (found < 0) {
        UnlockBlock(fc.heap, h);
        return 0;
    }
    // An empty ruler is not kept. The lines are detached before the block is freed, and the second
    // ApplyParagraphRuler call then does the relayout if it was asked for.
    if (count == 1) {
        UnlockBlock(fc.heap, h);
        ApplyParagraphRuler(fc, 0, 0);
        FreeRuler(fc, h);
        fc.es->mhCaretRuler = 0;
        MarkModified(fc);
        return ApplyParagraphRuler(fc, 0, static_cast<int16_t>(change->fNotify));
    }
    std::memmove(RulerEntryAt(ruler, found), RulerEntryAt(ruler, found + 1u),
                 static_cast<size_t>(count - found - 1) * kRulerEntryBytes);
    // The count is lowered before the block shrinks, so it does not claim an entry beyond the
    // block's end.
    ruler[0] = static_cast<uint8_t>(count - 1);
    UnlockBlock(fc.heap, h);
    MemHandle kept = ReAllocBlock(fc.heap, h, (count - 1u) * kRulerEntryBytes + kRulerHeadBytes);
    if (!kept) kept = h; // the larger block still holds the entries
    MarkModified(fc);
    return ApplyParagraphRuler(fc, kept, static_cast<int16_t>(change->fNotify));
}

// Moves one entry of a locked ruler to a new position and keeps the order; the count and the block
// size do not change, so no handle can change either. Equal layout positions return 1 without
// writing newDoc, so a caller that needs it stored in that case must write it itself.
int16_t MoveRulerEntry(uint8_t* ruler, uint8_t index, int32_t oldLayout, int32_t newLayout, int32_t newDoc) {
    if (oldLayout == newLayout) return 1;
    const uint8_t count = RulerEntriesInBlock(ruler);
    if (index >= count) return 0;
    uint8_t i = count;
    for (uint8_t j = 0; j < count; ++j)
        if (RulerEntryAt(ruler, j)->lPos > newLayout) {
            i = j;
            break;
        }
    const uint8_t kind = RulerEntryAt(ruler, index)->bKind;
    // A column stop may not move left when the first entry beyond its new position is another
    // column stop, as that would change the order of the columns. With columns at 200 and 400,
    // moving the second to 100 returns 0.
    if (newLayout < oldLayout && i != index && i < count && kind == RULER_COLUMNSTOP &&
        RulerEntryAt(ruler, i)->bKind == RULER_COLUMNSTOP)
        return 0;
    // Moving right, the entry leaves its own slot and those behind it drop by one. For 100, 200,
    // 300, 400, moving the first to 350 finds slot 3, which becomes 2, and gives 200, 300, 350,
    // 400. Moving the last to 150 uses slot 1 as found.
    if (newLayout > oldLayout && i > 0) --i;
    if (i != index) {
        const RulerEntry moved = *RulerEntryAt(ruler, index);
        if (i < index)
            std::memmove(RulerEntryAt(ruler, i + 1u), RulerEntryAt(ruler, i),
                         (index - i) * size_t{kRulerEntryBytes});
        else
            std::memmove(RulerEntryAt(ruler, index), RulerEntryAt(ruler, index + 1u),
                         (i - index) * size_t{kRulerEntryBytes});
        *RulerEntryAt(ruler, i) = moved;
        RulerEntryAt(ruler, i)->bKind = kind;
    }
    RulerEntryAt(ruler, i)->lPos = newLayout;
    RulerEntryAt(ruler, i)->lPosDoc = newDoc;
    return 1;
}

// The pair is both input and output: {new document position, old layout position} becomes {new
// layout position, 0} on success and {0, 0} on failure. A caller with several paragraphs has to
// refill it before each one.
int32_t MoveTabStopEntry(const FitContext& fc, RulerChange* change) {
    int32_t* pair = change->lpMove;
    const int32_t newLayout = ToLayout(fc, pair[0]);
    const MemHandle h = CaretRuler(fc);
    auto* ruler = h ? static_cast<uint8_t*>(LockBlock(fc.heap, h)) : nullptr;
    int found = -1;
    const uint8_t count = ruler ? RulerEntriesInBlock(ruler) : 0;
    for (uint8_t i = 0; i < count && found < 0; ++i) {
        const RulerEntry* e = RulerEntryAt(ruler, i);
        if (e->lPos == pair[1] && !IsIndentKind(e->bKind)) found = i;
    }
    const bool moved =
        found >= 0 && MoveRulerEntry(ruler, static_cast<uint8_t>(found), pair[1], newLayout, pair[0]);
    if (ruler) UnlockBlock(fc.heap, h);
    if (!moved || !ApplyParagraphRuler(fc, h, static_cast<int16_t>(change->fNotify))) {
        pair[0] = pair[1] = 0;
        return 0;
    }
    MarkModified(fc);
    pair[0] = newLayout;
    pair[1] = 0;
    return 1;
}

// Moves one indent, or creates the indents when the ruler has no entry of that kind. The block
// holds the new document position at byte 0 and the kind at byte 12; on success byte 4 receives
// the new layout position and byte 8 the position of the indent that goes with it, 0 if none moved
// along.
int16_t ApplyRulerChange(const FitContext& fc, uint8_t* indentChange) {
    int32_t newDoc = 0, oldLayout = 0;
    std::memcpy(&newDoc, indentChange, 4);
    std::memcpy(&oldLayout, indentChange + 4, 4);
    const uint8_t kind = indentChange[12];
    const int32_t n = ToLayout(fc, newDoc);
    int32_t left = 0, right = 0, first = 0;
    const MemHandle h = CaretRuler(fc);
    {
        const auto* r = h ? static_cast<const uint8_t*>(LockBlock(fc.heap, h)) : nullptr;
        GetRulerIndents(fc.es, r, &left, &right, &first);
        if (r) UnlockBlock(fc.heap, h);
    }
    int32_t second = 0;
    bool done = false;
    if (h) {
        auto* ruler = static_cast<uint8_t*>(LockBlock(fc.heap, h));
        const uint8_t count = ruler ? RulerEntriesInBlock(ruler) : 0;
        int found = -1;
        for (uint8_t i = 0; i < count && found < 0; ++i)
            if (RulerEntryAt(ruler, i)->bKind == kind) found = i;
        if (found >= 0) {
            MarkModified(fc);
            RulerEntry e = *RulerEntryAt(ruler, found);
            if (kind == RULER_LEFTINDENT) {
                // The first-line indent follows the left indent by the same document distance, so
                // the offset between them is kept. With left 500 and first 300, moving left to 700
                // puts first at 500.
                const int32_t d = newDoc - e.lPosDoc;
                for (uint8_t i = 0; i < count; ++i) {
                    RulerEntry* f = RulerEntryAt(ruler, i);
                    if (f->bKind != RULER_FIRSTINDENT) continue;
                    const int32_t fDoc = f->lPosDoc + d;
                    const int32_t fLayout = ToLayout(fc, fDoc);
                    // MoveRulerEntry returns early when the layout position is unchanged, so the
                    // document position is stored directly here.
                    if (fLayout == f->lPos)
                        f->lPosDoc = fDoc;
                    else
                        MoveRulerEntry(ruler, i, f->lPos, fLayout, fDoc);
                    second = fLayout;
                    break;
                }
                // Moving the first-line indent can shift the left indent's slot, so it is looked
                // up again. With first 0, left 100 and a tab at 200, a shift of 300 carries first
                // behind the tab and left drops from slot 1 to slot 0.
                for (uint8_t i = 0; i < count; ++i)
                    if (RulerEntryAt(ruler, i)->bKind == kind) {
                        found = i;
                        e = *RulerEntryAt(ruler, i);
                        break;
                    }
            }
            if (n != e.lPos)
                MoveRulerEntry(ruler, static_cast<uint8_t>(found), e.lPos, n, newDoc);
            else
                RulerEntryAt(ruler, found)->lPosDoc = newDoc;
            done = true;
        }
        if (ruler) UnlockBlock(fc.heap, h);
        if (done && !ApplyParagraphRuler(fc, h, 1)) return 0;
    }
    // The ruler has no entry of this kind, so three indents are added: the changed one from its
    // document position, the others from the layout values read above. A new left indent takes the
    // first-line indent to the same place.
    if (!done) {
        struct Add {
            uint8_t kind;
            int32_t pos;
            uint16_t docUnits;
        };
        Add adds[3];
        if (kind == RULER_LEFTINDENT) {
            adds[0] = {RULER_LEFTINDENT, newDoc, 1};
            adds[1] = {RULER_FIRSTINDENT, newDoc, 1};
            adds[2] = {RULER_RIGHTINDENT, right, 0};
            second = n;
        } else if (kind == RULER_RIGHTINDENT) {
            adds[0] = {RULER_LEFTINDENT, left, 0};
            adds[1] = {RULER_FIRSTINDENT, left, 0};
            adds[2] = {RULER_RIGHTINDENT, newDoc, 1};
            second = left;
        } else {
            adds[0] = {RULER_LEFTINDENT, left, 0};
            adds[1] = {RULER_RIGHTINDENT, right, 0};
            adds[2] = {kind, newDoc, 1};
            second = n;
        }
        for (int i = 0; i < 3; ++i) {
            RulerChange c{};
            c.position = adds[i].pos;
            c.kind = adds[i].kind;
            c.fDocUnits = adds[i].docUnits;
            // The layout is asked for with the last entry alone, when the ruler is complete.
            c.fNotify = i == 2;
            if (ApplyRulerEntry(fc, &c) == kNothingAdded) return 0;
        }
    }
    ReportRuler(fc);
    std::memcpy(indentChange + 4, &n, 4);
    std::memcpy(indentChange + 8, &second, 4);
    return 1;
}

// Fills in the old layout position from the caret paragraph itself, because it can differ from one
// paragraph to the next. An indent the ruler lacks counts at its default from GetRulerIndents.
int32_t SetIndentEntry(const FitContext& fc, RulerChange* change) {
    uint8_t* ic = change->lpIndent;
    const uint8_t kind = ic[12];
    if (IsIndentKind(kind)) {
        int32_t left = 0, right = 0, first = 0;
        const MemHandle h = CaretRuler(fc);
        const auto* r = h ? static_cast<const uint8_t*>(LockBlock(fc.heap, h)) : nullptr;
        GetRulerIndents(fc.es, r, &left, &right, &first);
        if (r) UnlockBlock(fc.heap, h);
        const int32_t old = kind == RULER_LEFTINDENT ? left : kind == RULER_RIGHTINDENT ? right : first;
        std::memcpy(ic + 4, &old, 4);
    }
    return ApplyRulerChange(fc, ic);
}

// Runs the operation once for the caret paragraph, or once for each paragraph collected from a
// selection of several lines. In the second case the caret stands in for the target and is put
// back afterwards. The result returned is that of the last run.
int32_t ApplyToSelectedParagraphs(const FitContext& fc, ParagraphOperation op, RulerChange* change) {
    EditState* es = fc.es;
    Selection* sel = fc.sel;
    const uint32_t oldScrollX = es->dwScrollX;
    const bool multi = sel && (es->wStateFlags & SF_SELECTION) && sel->dwLineA != sel->dwLineB;
    if (!multi) {
        const int32_t r = op(fc, change);
        ScrollCaretXIntoView(es);
        ReportScroll(fc, oldScrollX);
        return r;
    }
    const uint16_t savedView = es->wViewFlags & VF_WRAP, savedState = es->wStateFlags & SF_DRAWING;
    // Wrapping and drawing are off during the runs, so the range is reformatted and drawn once at
    // the end. Reformatting in between could also change the line addresses and numbers collected
    // below.
    es->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    // Operations write results into the change and the buffers it points to, so the input is saved
    // here and put back before each run.
    const RulerChange original = *change;
    int32_t pairCopy[2] = {};
    uint8_t indentCopy[kIndentChangeBytes] = {};
    if (change->lpMove) std::memcpy(pairCopy, change->lpMove, sizeof pairCopy);
    if (change->lpIndent) std::memcpy(indentCopy, change->lpIndent, sizeof indentCopy);
    const uint16_t caretBlock = es->wCaretLineBlock, caretOffset = es->wCaretLineOffset;
    const uint32_t caretLine = es->dwCaretLine;
    const uint32_t lo = sel->dwLineA < sel->dwLineB ? sel->dwLineA : sel->dwLineB;
    const uint32_t hi = sel->dwLineA < sel->dwLineB ? sel->dwLineB : sel->dwLineA;
    const uint16_t hiColumn = sel->dwLineA < sel->dwLineB ? sel->wColumnB : sel->wColumnA;
    const bool upwards = caretLine == lo;
    auto restore = [&]() {
        *change = original;
        if (change->lpMove) std::memcpy(change->lpMove, pairCopy, sizeof pairCopy);
        if (change->lpIndent) std::memcpy(change->lpIndent, indentCopy, sizeof indentCopy);
    };
    // The paragraphs with a line in the range, by the address and number of one of their lines.
    struct Para {
        uint32_t pos, number;
    };
    std::vector<Para> paras;
    uint32_t caretPara = kNoCaretRuler;
    {
        uint32_t pos = caretLine >= lo ? PackPos(caretBlock, caretOffset) : 0;
        uint32_t number = caretLine;
        LineCursor lines(fc.heap, fc.doc->hglbLineTable);
        // Lines are reached through their links, so the search for the first selected line goes
        // back from the caret line.
        while (number > lo) {
            const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
            if (!l) break;
            pos = PackPos(l->wPrevBlock, l->wPrevOffset);
            --number;
        }
        bool startsPara = true;
        for (; number <= hi; ++number) {
            const LineRecord* l = lines.At(PosBlock(pos), PosOffset(pos));
            if (!l) break;
            if (number == lo || startsPara) {
                const bool skip = upwards && number == hi && hiColumn == 0 && startsPara && number != lo;
                if (!skip) paras.push_back({pos, number});
            }
            if (number == caretLine && !paras.empty()) caretPara = static_cast<uint32_t>(paras.size() - 1);
            startsPara = EndsParagraph(*l);
            if (pos == 0) break;
            pos = PackPos(l->wNextBlock, l->wNextOffset);
        }
    }
    int32_t result = 0;
    auto runFor = [&](const Para& p) {
        es->wCaretLineBlock = PosBlock(p.pos);
        es->wCaretLineOffset = PosOffset(p.pos);
        es->dwCaretLine = p.number;
        restore();
        result = op(fc, change);
    };
    // The caret paragraph goes last, so that the result and the values left in the caller's
    // buffers are its own.
    for (size_t i = 0; i < paras.size(); ++i)
        if (i != caretPara) runFor(paras[i]);
    if (caretPara < paras.size()) runFor(paras[caretPara]);
    es->wCaretLineBlock = caretBlock;
    es->wCaretLineOffset = caretOffset;
    es->dwCaretLine = caretLine;
    es->mhCaretRuler = CaretRuler(fc);
    es->wViewFlags |= savedView;
    if (savedView) {
        // Notices are held back during the reformatting, and the pending ruler notice is dropped
        // before the rest are sent. If they were already being held back on entry, sending is left
        // to whoever asked for that.
        const uint16_t deferred = es->wStateFlags & SF_DEFERNOTIFY;
        es->wStateFlags |= SF_DEFERNOTIFY;
        ReformatRange(fc.hwnd, fc.doc, es, fc.heap, sel, fc.ps);
        es->wStateFlags &= static_cast<uint16_t>(~SF_PENDINGRULER);
        if (!deferred) SendDeferredNotifications(fc.hwnd, fc.doc, es, fc.heap);
    } else {
        RecomputeCaretX(fc);
    }
    ScrollCaretXIntoView(es);
    // Drawing comes back after the caret has been scrolled into view, so the refresh shows the
    // final position; ReportScroll needs the flag as well.
    es->wStateFlags |= savedState;
    if (savedState) {
        Refresh(fc);
        ReportScroll(fc, oldScrollX);
    }
    return result;
}

int32_t SetRuler(const FitContext& fc, const uint8_t* ruler) {
    RulerChange c{};
    c.lpRuler = ruler;
    c.fRulerDocUnits = 1;
    c.fNotify = 1;
    return ApplyToSelectedParagraphs(fc, &SetParagraphRuler, &c);
}

int32_t AddTabStop(const FitContext& fc, uint8_t kind, int32_t position) {
    RulerChange c{};
    c.position = position;
    c.kind = kind;
    c.fDocUnits = 1;
    c.fNotify = 1;
    c.fInteractive = 1;
    return ApplyToSelectedParagraphs(fc, &ApplyRulerEntry, &c);
}

// Takes a layout position, whereas AddTabStop takes a document position, since the entry is found
// by an exact match on lPos.
int32_t DeleteTabStop(const FitContext& fc, int32_t layoutPosition) {
    RulerChange c{};
    c.position = layoutPosition;
    c.fNotify = 1;
    return ApplyToSelectedParagraphs(fc, &RemoveTabStopEntry, &c);
}

int32_t MoveTabStop(const FitContext& fc, int32_t* pair) {
    RulerChange c{};
    c.lpMove = pair;
    c.fNotify = 1;
    return ApplyToSelectedParagraphs(fc, &MoveTabStopEntry, &c);
}

// fNotify stays 0 because ApplyRulerChange decides itself when to lay out and report.
int32_t SetIndent(const FitContext& fc, uint8_t* indentChange) {
    RulerChange c{};
    c.lpIndent = indentChange;
    return ApplyToSelectedParagraphs(fc, &SetIndentEntry, &c);
}

int16_t GetRulerMsg(const FitContext& fc, HGLOBAL* out) {
    *out = 0;
    LineCursor lines(fc.heap, fc.doc->hglbLineTable);
    const LineRecord* l = lines.At(fc.es->wCaretLineBlock, fc.es->wCaretLineOffset);
    if (!l) return 0;
    const LineRecord copy = *l;
    lines.Release();
    return BuildRulerBlock(fc.doc, fc.es, fc.heap, &copy, out);
}

// A width of 0 selects kDefaultTabDoc. Both forms of the width are stored before the parent is
// told, and the document is reformatted only when wrapping is on.
void SetDefaultTabWidth(const FitContext& fc, uint16_t widthDoc) {
    EditState* es = fc.es;
    const uint16_t w = widthDoc ? widthDoc : kDefaultTabDoc;
    es->wDefTab = DefaultTabLayout(w, fc.ps->wLayoutDpiX, es->wUnit);
    es->wDefTabDoc = w;
    NotifyParent(fc.hwnd, VXN_NEWDOCUMENT, es);
    if (es->wViewFlags & VF_WRAP) ReformatDocument(fc.hwnd, fc.doc, es, fc.heap, fc.sel, fc.ps, 0);
}

} // namespace kw::rtc
