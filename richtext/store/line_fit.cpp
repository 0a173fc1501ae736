// Fitting one line, the pull-up test, and the movers of text between neighbouring lines.
#include "richtext/store/line_fit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/store/caret_place.h"
#include "richtext/store/fit_parts.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

// Discards its arguments; callers go on with their own handling of the case they trace.
void TraceLayout(const char*, ...) {}

namespace {

// A line record locked for as long as the lock lives.
class LineLock {
public:
    // Keeps a reference to the context, which must outlive the lock. The record pointer may be
    // null, so callers test the lock before using it.
    LineLock(const FitContext& fc, uint32_t pos)
        : fc_(fc), block_(PosBlock(pos)),
          line_(LockLineRecord(fc.doc, fc.heap, PosBlock(pos), PosOffset(pos))) {}
    ~LineLock() {
        // The unlock is skipped once the window is gone, so a scope can still be left normally
        // after a call that ended the window.
        if (line_ && !WindowGone(fc_)) UnlockLineRecord(fc_.doc, fc_.heap, block_);
    }
    // A copy would unlock the same block a second time.
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;
    LineRecord* operator->() const { return line_; }
    LineRecord* get() const { return line_; }
    explicit operator bool() const { return line_ != nullptr; }

private:
    const FitContext& fc_;
    uint16_t block_;
    LineRecord* line_;
};

// An object run takes one byte of the line's text, whatever its wStyleLen holds; other runs take
// wStyleLen bytes.
uint16_t RunBytes(const TextRun& r) {
    return IsObjectKind(r.wKind) ? 1 : r.wStyleLen;
}

// Makes room for need bytes, judged by the size of the block itself and not by UsedLen. The handle
// may change, so text pointers have to be taken after this call. On failure the line keeps the
// handle it had.
bool EnsureText(const FitContext& fc, LineRecord* line, uint32_t need) {
    if (line->mhText) {
        if (const uint8_t* t = LockText(fc.heap, line)) {
            const uint32_t room = LockedBlockBytes(t);
            UnlockBlock(fc.heap, line->mhText);
            if (room >= need) return true;
        }
    }
    const MemHandle h = GrowBlock16(fc.hwnd, fc.doc, fc.heap, line->mhText, need);
    if (!h) return false;
    line->mhText = h;
    return true;
}

// Cuts the run chain of a line after its first k bytes (k > 0); the runs after the cut are
// unlinked and returned as a chain, its last run only when last is given: finding it walks the
// whole cut chain. False when a run could not be split.
bool CutRunsAfter(const FitContext& fc, LineRecord* line, uint16_t k, uint32_t* first, uint32_t* last) {
    *first = 0;
    if (last) *last = 0;
    uint16_t rb = 0, ro = 0;
    uint32_t start = 0, end = 0;
    {
        // This cursor lives in a scope of its own so that it is closed before SplitRun changes the
        // run table; a fresh one is opened afterwards.
        RunCursor runs(fc.heap, fc.doc->hglbRunTable);
        uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
        // A run offset of 0 ends a chain. The walk limit ends the loop even if the links never
        // reach 0.
        for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
            const TextRun* r = runs.At(b, o);
            if (!r) return false;
            rb = b;
            ro = o;
            end = start + RunBytes(*r);
            // With runs of 4 and 6 bytes and k = 7, the first pass leaves start at 4, the second
            // stops here with end = 10, and the split below falls 3 bytes into the second run.
            if (end >= k) break;
            start = end;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
    }
    if (ro == 0) return true;
    // A cut that falls exactly on a run's end needs no split, only the unlinking below.
    if (end > k &&
        !SplitRun(fc.hwnd, fc.doc, fc.es, fc.heap, line, PackPos(rb, ro), static_cast<uint16_t>(k - start)))
        return false;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable);
    TextRun* r = runs.At(rb, ro);
    // With no run behind the cut, *first stays 0 and the call still succeeds, so callers must test
    // the returned chain and not just the result.
    if (!r || r->wNextOffset == 0) return true;
    *first = PackPos(r->wNextBlock, r->wNextOffset);
    // The line's own chain now ends at the cut, and the returned runs belong to no line until the
    // caller links them in.
    r->wNextBlock = 0;
    r->wNextOffset = 0;
    if (!last) return true;
    uint16_t b = PosBlock(*first), o = PosOffset(*first);
    for (;;) {
        const TextRun* t = runs.At(b, o);
        if (!t) break;
        *last = PackPos(b, o);
        if (t->wNextOffset == 0) break;
        b = t->wNextBlock;
        o = t->wNextOffset;
    }
    return true;
}

// Gives 0 for a line without runs, which MoveHeadToLineEnd uses to tell appending a chain from
// starting one.
uint32_t LastRunOf(const FitContext& fc, const LineRecord* line) {
    RunCursor runs(fc.heap, fc.doc->hglbRunTable);
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    uint32_t last = 0;
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        last = PackPos(b, o);
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    return last;
}

// A next of 0 ends the chain at this run.
void LinkRun(const FitContext& fc, uint32_t at, uint32_t next) {
    RunCursor runs(fc.heap, fc.doc->hglbRunTable);
    if (TextRun* r = runs.At(PosBlock(at), PosOffset(at))) {
        r->wNextBlock = PosBlock(next);
        r->wNextOffset = PosOffset(next);
    }
}

// An empty line's lone run only keeps the style for typing; once text comes in it would stand in
// front of that text as a run of no bytes, which deletions at the line start do not expect.
void DropEmptyLineRuns(const FitContext& fc, LineRecord* line) {
    // Each pass takes a run off the head of the line; the limit bounds the loop if the head does
    // not reach 0.
    for (uint32_t left = RunWalkLimit(fc.doc->hglbRunTable); line->wFirstRunOffset && left; --left)
        RemoveRunRecord(fc.doc, fc.heap, line, 0, 0, 1);
    line->wFirstRunBlock = line->wFirstRunOffset = 0;
}

// Adds what CALCLINEHEIGHT returns for each line to the document height. It has to run after the
// text lengths and run chains of both lines are final, since the heights follow from them.
void Remeasure(const FitContext& fc, LineRecord* a, LineRecord* b) {
    AddDocHeight(fc.es, CALCLINEHEIGHT(fc.doc, fc.es, fc.heap, a, 1));
    if (b) AddDocHeight(fc.es, CALCLINEHEIGHT(fc.doc, fc.es, fc.heap, b, 1));
}

// Into an empty line without room the tail goes in a block of its own right behind the head, once
// the head has given the tail's bytes back: a paragraph broken into lines keeps its text in order,
// in the segment it was in, so that a walk over the lines reads few segments.
bool MoveTailBehindHead(const FitContext& fc, LineRecord* a, LineRecord* next, uint16_t k) {
    // k must not exceed UsedLen, or the unsigned difference would wrap; TextWordDown clamps Offset
    // before it gets here.
    const uint16_t moveLen = static_cast<uint16_t>(a->UsedLen - k);
    uint32_t first = 0;
    if (!CutRunsAfter(fc, a, k, &first, nullptr)) return false;
    // The tail is copied out because shrinking the head's block below may drop these bytes. The
    // buffer is kept between calls, so breaking a long line many times does not allocate it anew
    // each time.
    thread_local std::vector<uint8_t> tail;
    tail.resize(moveLen);
    if (const uint8_t* from = LockText(fc.heap, a)) {
        std::memcpy(tail.data(), from + k, moveLen);
        UnlockBlock(fc.heap, a->mhText);
    }
    // Kept so that a failed allocation can restore the head to its full length.
    const uint16_t used = a->UsedLen;
    a->UsedLen = k;
    FitTextBlock(fc.heap, a);
    // The empty line's old block is freed only after the new one exists, so a failure leaves that
    // line as it was.
    const MemHandle old = next->mhText;
    const MemHandle h = GrowBlock16(fc.hwnd, fc.doc, fc.heap, 0, moveLen, a->mhText);
    if (!h) {
        if (WindowGone(fc)) return false;
        // The head grows back into the room it gave up.
        a->UsedLen = used;
        // The cut chain is joined back on. A run that was split at k stays as two runs.
        if (first) LinkRun(fc, LastRunOf(fc, a), first);
        if (!EnsureText(fc, a, used)) return false;
        if (uint8_t* to = LockText(fc.heap, a)) {
            std::memcpy(to + k, tail.data(), moveLen);
            UnlockBlock(fc.heap, a->mhText);
        }
        return false;
    }
    if (old) FreeBlock(fc.heap, old);
    next->mhText = h;
    if (uint8_t* to = LockText(fc.heap, next)) {
        std::memcpy(to, tail.data(), moveLen);
        UnlockBlock(fc.heap, next->mhText);
    }
    next->UsedLen = moveLen;
    // The line's old runs go only when there are moved runs to replace them.
    if (first) {
        DropEmptyLineRuns(fc, next);
        next->wFirstRunBlock = PosBlock(first);
        next->wFirstRunOffset = PosOffset(first);
    }
    Remeasure(fc, a, next);
    return true;
}

// The bytes from k on move to the head of the next line.
bool MoveTailToNextLine(const FitContext& fc, LineRecord* a, LineRecord* next, uint16_t k) {
    const uint16_t moveLen = static_cast<uint16_t>(a->UsedLen - k);
    // Into an empty line the moved runs come alone, so the chain's end is not needed; a long
    // line broken into many would otherwise walk its remaining runs once per new line.
    const bool intoEmpty = moveLen && next->UsedLen == 0;
    // A block that already has enough room is filled by the common path below; a missing block
    // counts as room 0 and takes the other path.
    if (intoEmpty && a->mhText) {
        uint32_t room = 0;
        if (next->mhText)
            if (const uint8_t* t = LockText(fc.heap, next)) {
                room = LockedBlockBytes(t);
                UnlockBlock(fc.heap, next->mhText);
            }
        if (room < moveLen) return MoveTailBehindHead(fc, a, next, k);
    }
    // Room is made before the runs are cut, so a failed allocation leaves both lines' texts and
    // runs in step.
    if (!EnsureText(fc, next, static_cast<uint32_t>(next->UsedLen) + moveLen)) return false;
    uint32_t first = 0, last = 0;
    if (!CutRunsAfter(fc, a, k, &first, intoEmpty ? nullptr : &last)) return false;
    if (first && intoEmpty) DropEmptyLineRuns(fc, next);
    uint8_t* from = LockText(fc.heap, a);
    uint8_t* to = LockText(fc.heap, next);
    if (from && to) {
        // The old text shifts right first, with memmove because the ranges can overlap. With "one
        // two " and k = 4, four bytes move, and a next line holding "xyz" becomes "two xyz".
        std::memmove(to + moveLen, to, next->UsedLen);
        std::memcpy(to, from + k, moveLen);
    }
    if (from) UnlockBlock(fc.heap, a->mhText);
    if (to) UnlockBlock(fc.heap, next->mhText);
    next->UsedLen = static_cast<uint16_t>(next->UsedLen + moveLen);
    a->UsedLen = k;
    FitTextBlock(fc.heap, a);
    if (first) {
        // The moved chain is tied to the line's old first run before that link is overwritten.
        // Into an empty line last is 0 and the moved chain simply becomes the line's chain.
        if (last) LinkRun(fc, last, PackPos(next->wFirstRunBlock, next->wFirstRunOffset));
        next->wFirstRunBlock = PosBlock(first);
        next->wFirstRunOffset = PosOffset(first);
        // The cut may have split one run, or equal styles may now meet, so the seam is where runs
        // can be merged.
        if (last && next->wFirstRunOffset) MergeEqualRuns(fc.doc, fc.heap, next, last);
    }
    Remeasure(fc, a, next);
    return true;
}

// The first n bytes of the lower line move to the end of the upper line.
bool MoveHeadToLineEnd(const FitContext& fc, LineRecord* upper, LineRecord* lower, uint16_t n) {
    if (!EnsureText(fc, upper, static_cast<uint32_t>(upper->UsedLen) + n)) return false;
    // Taken before UsedLen grows; it decides below whether the runs of the upper line are mere
    // placeholders.
    const bool upperWasEmpty = upper->UsedLen == 0;
    uint32_t chain = PackPos(lower->wFirstRunBlock, lower->wFirstRunOffset);
    // When the whole line goes up, its chain is handed over uncut and the lower line is left
    // without runs.
    if (n >= lower->UsedLen) {
        lower->wFirstRunBlock = lower->wFirstRunOffset = 0;
    } else {
        uint32_t rest = 0;
        if (!CutRunsAfter(fc, lower, n, &rest, nullptr)) return false;
        lower->wFirstRunBlock = PosBlock(rest);
        lower->wFirstRunOffset = PosOffset(rest);
    }
    uint8_t* to = LockText(fc.heap, upper);
    uint8_t* from = LockText(fc.heap, lower);
    if (from && to) {
        // The append must come before the memmove, which overwrites the head of the lower text. n
        // may not exceed the lower UsedLen; PullLineHeadUp clamps it.
        std::memcpy(to + upper->UsedLen, from, n);
        std::memmove(from, from + n, lower->UsedLen - n);
    }
    if (from) UnlockBlock(fc.heap, lower->mhText);
    if (to) UnlockBlock(fc.heap, upper->mhText);
    upper->UsedLen = static_cast<uint16_t>(upper->UsedLen + n);
    lower->UsedLen = static_cast<uint16_t>(lower->UsedLen - n);
    FitTextBlock(fc.heap, lower);
    if (PosOffset(chain)) {
        if (n && upperWasEmpty) DropEmptyLineRuns(fc, upper);
        // Looked up after the placeholder runs are dropped, so that an upper line that was empty
        // takes the chain as its first run instead of linking it behind a run of no bytes.
        const uint32_t tail = LastRunOf(fc, upper);
        if (tail) {
            LinkRun(fc, tail, chain);
            MergeEqualRuns(fc.doc, fc.heap, upper, tail);
        } else {
            upper->wFirstRunBlock = PosBlock(chain);
            upper->wFirstRunOffset = PosOffset(chain);
        }
    }
    Remeasure(fc, upper, lower);
    return true;
}

constexpr size_t kLineStateBytes = 30; // from UsedLen to the end of the record

// Exchanges text, runs, flags and the other fields from UsedLen on, while the fields in front of
// UsedLen stay with their records. Two lines thus trade contents without changing their places in
// the line table.
void SwapLineState(LineRecord* a, LineRecord* b) {
    SwapBytes(&a->UsedLen, &b->UsedLen, kLineStateBytes);
}
// Stops the build if the record's layout changes and the byte count above no longer reaches
// exactly to its end.
static_assert(sizeof(LineRecord) - offsetof(LineRecord, UsedLen) == kLineStateBytes);

// Sets only where the caret's line record is; line number, column, page and top are the caller's
// to keep in step.
void PutCaretAt(EditState* es, uint32_t pos) {
    es->wCaretLineBlock = PosBlock(pos);
    es->wCaretLineOffset = PosOffset(pos);
}

// Hands both ends to f by reference, so f can rewrite them in place. Each end is treated on its
// own, whichever comes first in the text.
template <class F> void ForEachSelectionEnd(Selection* sel, F f) {
    if (!sel) return;
    f(sel->dwLineA, sel->wColumnA);
    f(sel->dwLineB, sel->wColumnB);
}

} // namespace

// Shrinks a text block that is larger than its text needs; it does not grow one.
void FitTextBlock(MemoryManager* heap, LineRecord* line) {
    if (!line->mhText) return;
    const void* t = LockBlockToRead(heap, line->mhText);
    if (!t) return;
    const uint32_t room = LockedBlockBytes(t);
    UnlockBlock(heap, line->mhText);
    // Rounds up to a multiple of 16 with a minimum of 16: 33 bytes ask for 48, and an empty line
    // asks for 16.
    const uint32_t want = std::max<uint32_t>((static_cast<uint32_t>(line->UsedLen) + 15) & ~15u, 16);
    if (room <= want) return;
    // If the reallocation fails, the larger block simply stays in use.
    if (const MemHandle h = ReAllocBlock(heap, line->mhText, want)) line->mhText = h;
}


// Fits a stored line by wrapping it as a FitSource. The scope supplies text, ruler and page
// set-up, so it has to stay alive until FitLineSource returns.
int16_t TEXTLINEFIT(const FitContext& fc, BreakParam* bp, uint32_t linePos, const LineRecord* line) {
    LineScope scope(fc.doc, fc.es, fc.heap, fc.ps, linePos, line);
    const RunMeasure m = scope.Measure(MM_FIT);
    return FitLineSource(fc, bp,
                         {line, linePos, m.text, scope.text, scope.ruler, scope.ps, nullptr, scope.startsParagraph});
}

// Measures the runs from the indent to bp->lLimit and decides where the line ends. A result of 1
// means the line stays whole, with Offset 0 and the room left in lSpare for FitLineHead; 0 means
// the bytes from Offset on are to move down with TextWordDown.
int16_t FitLineSource(const FitContext& fc, BreakParam* bp, const FitSource& src) {
    const LineRecord* line = src.line;
    const uint32_t linePos = src.linePos;
    const int32_t start = src.startsParagraph ? bp->lFirstIndent : bp->lLeftIndent;
    RunMeasure m;
    m.doc = fc.doc;
    m.es = fc.es;
    m.heap = fc.heap;
    m.ps = src.ps;
    m.ruler = src.ruler;
    m.line = line;
    m.linePos = linePos;
    m.text = src.measured;
    m.mode = MM_FIT;
    m.fonts = src.fonts;
    // Where a line breaks follows from layout widths alone.
    m.layoutOnly = true;
    // The indent is part of the running position, so lLimit is compared with a position that
    // includes it, not with the width of the text alone.
    m.layoutX = start;
    m.screenX = LayoutToScreen(start, src.ps->lLayoutScale);
    m.limit = bp->lLimit;
    m.countLimit = line->UsedLen;
    const uint16_t used = line->UsedLen;
    // The document's last line is the record at position 0.
    const bool lastLine = linePos == 0;
    int32_t lx = m.layoutX, sx = m.screenX;
    uint16_t offset = 0;
    int32_t remembered = -1;
    bool rememberedBeforeObject = false;
    bool reachedEnd = false;
    bool measuredAny = false;
    uint16_t lastKind = 0; // of the last run measured
    uint32_t lastEnd = 0;
    int16_t objectStop = 0;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    const TextRun* head = src.head;
    const TextRun* after = src.after;
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        // The first run comes from src.head if given, and later ones from consecutive entries at
        // src.after if given; otherwise they are read from the table. The links are followed in
        // each case, as they supply runPos and end the loop.
        const TextRun* r = head ? head : after ? after++ : runs.At(b, o);
        head = nullptr;
        if (!r) break;
        m.run = r;
        m.runPos = PackPos(b, o);
        m.offset = offset;
        m.screenX = sx;
        m.layoutX = lx;
        MeasureRun(&m);
        lx += m.layoutWidth;
        sx += m.screenWidth;
        if (m.breakPos > 0) {
            // breakPos counts from 1 within the run and 0 means no break: at offset 10, a breakPos
            // of 4 gives k = 13. Later breaks overwrite earlier ones, so the last one found wins.
            const int32_t k = offset + m.breakPos - 1;
            // A line keeps at least one byte; the end mark never starts a line of its own.
            if (k > 0 && !(lastLine && k == used)) {
                remembered = k;
                rememberedBeforeObject = m.objectStop && m.breakPos == 1;
            }
        }
        objectStop = m.objectStop;
        measuredAny = true;
        lastKind = r->wKind;
        lastEnd = static_cast<uint32_t>(offset) + RunBytes(*r);
        offset = static_cast<uint16_t>(offset + m.consumed);
        // Set only by the final run of the chain, and only if it ends short of the limit.
        if (r->wNextOffset == 0) reachedEnd = lx < bp->lLimit;
        if (lx >= bp->lLimit) break;
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    bp->Offset = 0;
    // A line ending in a tab, or the last line when its text run reaches the end, is accepted with
    // no spare room, which makes FitLineHead refuse to pull anything up. The fit flags stay as
    // they were on this way out.
    if (reachedEnd && used > 0 && measuredAny &&
        (lastKind == RK_TAB || (lastLine && lastKind == RK_TEXT && lastEnd >= used))) {
        bp->lSpare = 0;
        return 1;
    }
    bp->bFitFlags = static_cast<uint8_t>((bp->bFitFlags & ~(BF_OBJECTSTOP40 | BF_OBJECTSTOP)) |
                                         (objectStop ? BF_OBJECTSTOP40 | BF_OBJECTSTOP : 0));
    const bool hard = line->fLineFlags & LF_HARDEND;
    if (lx < bp->lLimit) {
        bool rebreak = false;
        // A line that fits may still end inside a word that goes on below. For "one tw" followed
        // by "o three", the last break is at 4 and the next text starts with 'o', so the line is
        // broken again and "tw" goes down to join the rest of its word.
        if (remembered > 0 && remembered < used && !rememberedBeforeObject && !hard) {
            LineCursor lines(fc.heap, fc.doc->hglbLineTable);
            const LineRecord* next = lines.At(line->wNextBlock, line->wNextOffset);
            // The last line's end mark alone continues no word.
            const bool onlyEndMark = PackPos(line->wNextBlock, line->wNextOffset) == 0 && next &&
                                     next->UsedLen == 1;
            if (next && next->UsedLen > 0 && next != line && !onlyEndMark) {
                if (const uint8_t* t = LockText(fc.heap, next)) {
                    rebreak = t[0] >= 0x20 && t[0] != '-';
                    UnlockBlock(fc.heap, next->mhText);
                }
            }
        }
        if (!rebreak) {
            bp->lSpare = bp->lLimit - lx;
            // Neither end flag set means the line stops within a word. BF_FORCED carries this to
            // FitLineHead, which may then pull up part of a word.
            const bool inWord = !(line->fLineFlags & (LF_HARDEND | LF_SOFTEND));
            bp->bFitFlags =
                static_cast<uint8_t>(inWord ? bp->bFitFlags | BF_FORCED : bp->bFitFlags & ~BF_FORCED);
            return 1;
        }
    }
    if (remembered > 0) {
        bp->bFitFlags &= static_cast<uint8_t>(~BF_FORCED);
        // Spaces after a break stay on the line, past the right indent if need be.
        while (src.text && remembered < used && src.text[remembered] == ' ') ++remembered;
        bp->Offset = static_cast<uint16_t>(remembered);
    } else {
        // With no break to use, the line is cut where measuring stopped, and BF_FORCED makes
        // TextWordDown leave LF_SOFTEND clear.
        bp->bFitFlags |= BF_FORCED;
        bp->Offset = offset;
    }
    if (bp->Offset > used) bp->Offset = used;
    // Nothing would move down: trailing spaces, a line one byte wide, and on the document's
    // last line the end mark alone stay.
    if (bp->Offset == 0 || bp->Offset >= used || (lastLine && bp->Offset + 1 >= used)) {
        bp->Offset = 0;
        bp->lSpare = 0;
        return 1;
    }
    return 0;
}

// Finds how many bytes from the head of the lower line fit into the room that FitLineSource left
// in lSpare, and puts the count in Offset for PullLineHeadUp. It relies on BF_FORCED and
// BF_OBJECTSTOP still standing as the upper line's fit left them.
int16_t FitLineHead(const FitContext& fc, BreakParam* bp, uint32_t lowerPos, const LineRecord* lower) {
    bp->Offset = 0;
    if (bp->lSpare <= 0) return 0;
    // An empty line returns 1 with Offset 0: there is no text to move, but PullLineHeadUp can
    // remove the line.
    if (lower->UsedLen == 0) {
        bp->bFitFlags &= static_cast<uint8_t>(~(BF_PARTWORD | BF_OBJECTSTOP40 | BF_OBJECTSTOP));
        return 1;
    }
    const uint8_t state = lower->bLineState;
    if (state != 0 && state != 5 && state != 7 && state != 8) return 0;
    LineScope scope(fc.doc, fc.es, fc.heap, fc.ps, lowerPos, lower);
    const int32_t start = scope.startsParagraph ? bp->lFirstIndent : bp->lLeftIndent;
    RunMeasure m = scope.Measure(MM_PULLUP);
    m.layoutOnly = true;
    m.layoutX = start;
    m.screenX = LayoutToScreen(start, scope.ps->lLayoutScale);
    // Measuring starts at the lower line's own indent, so the limit is moved by it: start 200 and
    // spare 500 give 700.
    m.limit = start + bp->lSpare;
    m.countLimit = lower->UsedLen;
    const bool forced = bp->bFitFlags & BF_FORCED;
    int32_t lx = m.layoutX, sx = m.screenX;
    uint16_t offset = 0, lastConsumed = 0;
    bool limitReached = false, moreRuns = false, foundBreak = false;
    int16_t objectStop = 0;
    RunCursor runs(fc.heap, fc.doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = lower->wFirstRunBlock, o = lower->wFirstRunOffset;
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        m.run = r;
        m.runPos = PackPos(b, o);
        m.offset = offset;
        m.screenX = sx;
        m.layoutX = lx;
        MeasureRun(&m);
        lx += m.layoutWidth;
        sx += m.screenWidth;
        if (m.breakPos > 0) {
            // Each later break replaces the earlier one, so the longest head that ends at a break
            // is taken.
            bp->Offset = static_cast<uint16_t>(offset + m.breakPos - 1);
            foundBreak = true;
        }
        objectStop = m.objectStop;
        lastConsumed = m.consumed;
        offset = static_cast<uint16_t>(offset + m.consumed);
        moreRuns = r->wNextOffset != 0;
        if (lx >= m.limit) {
            limitReached = true;
            break;
        }
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    bool stop = objectStop;
    if (forced) {
        if (objectStop && bp->Offset == 1 && moreRuns) bp->Offset = 0;
        // Reads the object stop left by the upper line's fit, so it must come before the flags are
        // rewritten below. A stop set here bars the part-word pull that follows.
        if ((bp->bFitFlags & BF_OBJECTSTOP) && !objectStop && bp->Offset == 0) stop = true;
    }
    bp->bFitFlags = static_cast<uint8_t>((bp->bFitFlags & ~(BF_OBJECTSTOP40 | BF_OBJECTSTOP | BF_PARTWORD)) |
                                         (stop ? BF_OBJECTSTOP40 | BF_OBJECTSTOP : 0));
    // The upper line already ends inside a word and no break was found, so as many bytes as were
    // measured within the room go up, and BF_PARTWORD records that the cut is not at a break.
    if (bp->Offset == 0 && forced && !stop && limitReached && lastConsumed > 0) {
        bp->Offset = offset;
        bp->bFitFlags |= BF_PARTWORD;
    } else if (!limitReached) {
        // The whole line fits, so all of it goes up regardless of the last break found. Without a
        // break or an end flag it is still only part of a word.
        bp->Offset = lower->UsedLen;
        if (!foundBreak && !(lower->fLineFlags & (LF_SOFTEND | LF_HARDEND))) bp->bFitFlags |= BF_PARTWORD;
    }
    if (bp->Offset > lower->UsedLen) bp->Offset = lower->UsedLen;
    return bp->Offset > 0 ? 1 : 0;
}

// Moves the head found by FitLineHead, removes the lower line if that empties it, and carries
// caret, selection, page and line counts along. Both positions are updated, and callers must go on
// with the new ones since a record may be gone.
int16_t PullLineHeadUp(const FitContext& fc, BreakParam* bp, uint32_t* upperPos, uint32_t* lowerPos) {
    EditState* es = fc.es;
    uint32_t survivor = *upperPos;
    {
        LineLock upper(fc, *upperPos), lower(fc, *lowerPos);
        if (!upper || !lower) return 0;
        const uint16_t n = lower->UsedLen ? (bp->Offset < lower->UsedLen ? bp->Offset : lower->UsedLen) : 0;
        const uint16_t oldUsed = upper->UsedLen;
        bool afterCode = false;
        // The bytes around the cut are looked at before the move, while their offsets still hold.
        if (const uint8_t* t = LockText(fc.heap, lower.get())) {
            if (lower->UsedLen) {
                const uint16_t at = n < lower->UsedLen ? n : static_cast<uint16_t>(lower->UsedLen - 1);
                afterCode = IsCodeByte(t[at]) || (t[at] != ' ' && at > 0 && IsCodeByte(t[at - 1]));
            }
            UnlockBlock(fc.heap, lower->mhText);
        }
        if (n && !MoveHeadToLineEnd(fc, upper.get(), lower.get(), n)) return 0;
        if ((bp->bFitFlags & BF_PARTWORD) || afterCode)
            upper->fLineFlags &= static_cast<uint16_t>(~LF_SOFTEND);
        else
            upper->fLineFlags |= LF_SOFTEND;
        const uint32_t upperLine = bp->dwLine, lowerLine = bp->dwLine + 1;
        const int16_t lineRemoved = lower->UsedLen > 0 ? 0 : 1;
        if (lower->UsedLen > 0) {
            if (CaretOn(es, *lowerPos)) {
                // With 10 bytes above and n = 4, a caret at column 2 goes to column 12 of the
                // upper line, while one at column 6 stays below at column 2. A caret exactly at n
                // becomes column 0 of the lower line.
                if (es->wCaretColumn < n) {
                    es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + oldUsed);
                    es->dwCaretLine = upperLine;
                    PutCaretAt(es, *upperPos);
                    if (IsPageEnd(*upper.get()) && es->wPage) --es->wPage;
                    const uint16_t up = LineHeight(*upper.get());
                    // Only when the caret's top can take the upper line's height off without going
                    // negative is it moved, and the view origin is raised by the same amount.
                    if (es->wCaretLineTop >= up) {
                        es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop - up);
                        Int64AddLongInPlace(&es->qwViewOrigin, up);
                    }
                } else {
                    es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn - n);
                }
            }
            // The line count is unchanged in this branch, so ends on other lines keep their
            // numbers and are left alone.
            ForEachSelectionEnd(fc.sel, [&](uint32_t& line, uint16_t& column) {
                if (line != lowerLine) return;
                if (column < n) {
                    column = static_cast<uint16_t>(column + oldUsed);
                    line = upperLine;
                } else {
                    column = static_cast<uint16_t>(column - n);
                }
            });
        } else {
            // The joined line ends where the lower one did, so its end flags replace the soft end
            // chosen above.
            const uint16_t ends = lower->fLineFlags & (LF_HARDEND | LF_SOFTEND);
            upper->fLineFlags =
                static_cast<uint16_t>((upper->fLineFlags & ~(LF_HARDEND | LF_SOFTEND)) | ends);
            if (upper->bLineState == 7) upper->bLineState = lower->bLineState == 8 ? 5 : 8;
            // Noted before any record is swapped or removed, since both change what the caret's
            // stored position refers to.
            const bool caretOnLower = CaretOn(es, *lowerPos), caretOnUpper = CaretOn(es, *upperPos);
            const bool upperEndsPage = IsPageEnd(*upper.get());
            int16_t pageEnd = 0;
            uint16_t removed = 0;
            if (*lowerPos == 0) {
                // The document's last line stays at block 0 offset 0.
                SwapLineState(upper.get(), lower.get());
                removed = RemoveLineRecordBefore(fc.doc, fc.heap, 0, 0, &pageEnd);
                survivor = 0;
                if (caretOnUpper) PutCaretAt(es, 0);
            } else {
                // The record in front of the lower line's successor is the lower line itself.
                removed =
                    RemoveLineRecordBefore(fc.doc, fc.heap, lower->wNextBlock, lower->wNextOffset, &pageEnd);
            }
            if (pageEnd && es->wPageCount) --es->wPageCount;
            if (es->dwLineCount) --es->dwLineCount;
            AddDocHeight(es, -static_cast<int32_t>(removed));
            if (caretOnLower) {
                PutCaretAt(es, survivor);
                es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + oldUsed);
                es->dwCaretLine = upperLine;
                // The lower line's own page end was the caret line's; the upper line's is passed.
                if (upperEndsPage && es->wPage) --es->wPage;
            } else if (es->dwCaretLine > lowerLine) {
                --es->dwCaretLine;
                if (pageEnd && es->wPage) --es->wPage;
            }
            // Unlike the branch above, a line has gone, so ends on the lower line join the upper
            // one and ends below it are renumbered.
            ForEachSelectionEnd(fc.sel, [&](uint32_t& line, uint16_t& column) {
                if (line == lowerLine) {
                    line = upperLine;
                    column = static_cast<uint16_t>(column + oldUsed);
                } else if (line > lowerLine) {
                    --line;
                }
            });
        }
        if (UndoOn(fc) && CurrentLayoutHooks().undoAdjustForRemove)
            CurrentLayoutHooks().undoAdjustForRemove(fc.doc, es, bp, oldUsed, n, lineRemoved);
    }
    *upperPos = survivor;
    // Locked anew, as the old locks have ended and the survivor may be record 0. Its link gives
    // the next candidate for pulling up.
    LineLock upper(fc, survivor);
    *lowerPos = upper ? PackPos(upper->wNextBlock, upper->wNextOffset) : 0;
    bp->bFitFlags |= BF_CHANGED;
    return 1;
}

// Carries out the break chosen by FitLineSource: the bytes from Offset on go to the head of the
// next line, and caret, selection and undo data follow. A result of 0 means a lock or the move
// failed, or the window went away.
int16_t TextWordDown(const FitContext& fc, BreakParam* bp, uint32_t linePos, uint32_t nextPos) {
    EditState* es = fc.es;
    LineLock a(fc, linePos), next(fc, nextPos);
    if (!a || !next) return 0;
    if (bp->Offset > a->UsedLen) {
        TraceLayout("TextWordDown: Offset %u past UsedLen %u\r\n", bp->Offset, a->UsedLen);
        bp->Offset = a->UsedLen;
    }
    const uint16_t k = bp->Offset;
    const uint16_t moveLen = static_cast<uint16_t>(a->UsedLen - k);
    if (k < moveLen)
        bp->bFitFlags |= BF_LONGTAIL;
    else
        bp->bFitFlags &= static_cast<uint8_t>(~BF_LONGTAIL);
    if (moveLen == 0) {
        TraceLayout("TextWordDown: nothing to move\r\n");
        return 1;
    }
    const bool forced = bp->bFitFlags & BF_FORCED;
    bool afterCode = false;
    // Checked before the move takes the bytes behind k off this line. A forced cut skips the
    // check, as it clears the soft end anyway.
    if (!forced && k > 0) {
        if (const uint8_t* t = LockText(fc.heap, a.get())) {
            afterCode = BreaksAfterCode(t, k);
            UnlockBlock(fc.heap, a->mhText);
        }
    }
    if (!MoveTailToNextLine(fc, a.get(), next.get(), k)) return 0;
    // The text now goes on in the next line, so this line can no longer carry the hard end.
    a->fLineFlags &= static_cast<uint16_t>(~LF_HARDEND);
    if (forced || afterCode)
        a->fLineFlags &= static_cast<uint16_t>(~LF_SOFTEND);
    else
        a->fLineFlags |= LF_SOFTEND;

    const uint32_t line = bp->dwLine;
    const bool continuation = bp->bFitFlags & BF_CONTINUATION;
    // Read after the move, which has remeasured both lines.
    const uint16_t heightA = LineHeight(*a.get()), heightNext = LineHeight(*next.get());
    const bool fieldEditor = (es->wStateFlags & SF_HOSTSTYLE) && (es->wOptionFlags & OF_NOFITONDELETE);
    auto moveTopDown = [&](uint16_t by) { MoveCaretTopDown(es, bp, fieldEditor, heightA, heightNext, by); };
    // With BF_CONTINUATION the next line counts as newly inserted, so the caret and selection ends
    // on lines below this one go up by one number before the moved text is dealt with.
    if (continuation) {
        if (line < es->dwCaretLine) {
            ++es->dwCaretLine;
            moveTopDown(heightNext);
        }
        ForEachSelectionEnd(fc.sel, [&](uint32_t& l, uint16_t&) {
            if (l > line) ++l;
        });
    }
    bool placed = false;
    if (CaretOn(es, linePos)) {
        // With k = 10, a caret at column 13 goes to column 3 of the next line, while one at column
        // 10 stays at the end of this line.
        if (es->wCaretColumn > k) {
            es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn - k);
            es->dwCaretLine = line + 1;
            PutCaretAt(es, nextPos);
            if (IsPageEnd(*a.get())) ++es->wPage;
            moveTopDown(heightA);
            // A caret pushed onto a hidden line is put where it may stand; that drops the selection.
            if (!(next->fLineFlags & LF_VISIBLE)) {
                SelectRange(fc.hwnd, fc.doc, es, fc.heap, fc.sel, const_cast<PageSetup*>(fc.ps),
                            es->wCaretColumn, es->dwCaretLine);
                if (WindowGone(fc)) return 0;
                placed = true;
            }
        }
    } else if (!continuation && CaretOn(es, nextPos)) {
        es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + moveLen);
    }
    // After SelectRange has placed the caret, the old selection no longer exists and must not be
    // adjusted again.
    if (!placed)
        ForEachSelectionEnd(fc.sel, [&](uint32_t& l, uint16_t& column) {
            if (l == line && column > k) {
                l = line + 1;
                column = static_cast<uint16_t>(column - k);
            } else if (!continuation && l == line + 1) {
                column = static_cast<uint16_t>(column + moveLen);
            }
        });
    if (UndoOn(fc) && CurrentLayoutHooks().undoAdjustForInsert)
        CurrentLayoutHooks().undoAdjustForInsert(fc.doc, es, bp, moveLen);
    return 1;
}

// Adds an empty line behind *linePos for TextWordDown to fill. Both positions are outputs too: on
// the last line the text changes record, and the caller has to use the returned pair.
int16_t InsertContinuationLine(const FitContext& fc, BreakParam*, uint32_t* linePos, uint32_t* newPos) {
    EditState* es = fc.es;
    const bool last = *linePos == 0;
    uint16_t flags = 0;
    MemHandle ruler = 0;
    uint8_t mark = 0, state = 0;
    uint32_t target = *linePos;
    {
        // What the new line inherits is copied out here so that no lock is held while
        // InsertBareLine changes the line table.
        LineLock a(fc, *linePos);
        if (!a) return 0;
        flags = a->fLineFlags & kContinuedFlags;
        ruler = a->mhRuler;
        mark = a->bLineMark;
        state = a->bLineState;
        if (!last) target = PackPos(a->wNextBlock, a->wNextOffset);
        // Before the last line the new line goes in front of the line itself.
        if (last && LineShown(es, *a.get())) flags |= LF_VISIBLE;
    }
    if (!last) {
        LineLock t(fc, target);
        if (t && LineShown(es, *t.get())) flags |= LF_VISIBLE;
    }
    // The tail that moves down brings the line its runs.
    uint16_t b = PosBlock(target), o = PosOffset(target);
    if (!InsertBareLine(fc.hwnd, fc.doc, es, fc.heap, &b, &o, ruler, flags)) return 0;
    const uint32_t fresh = PackPos(b, o);
    {
        LineLock a(fc, *linePos), n(fc, fresh);
        if (!a || !n) return 0;
        n->bLineMark = mark;
        // A line in state 5 becomes 7 followed by 8, and one in state 8 becomes 0 followed by 8.
        // PullLineHeadUp turns a joined 7 and 8 back into 5.
        if (state == 5 || state == 8) n->bLineState = 8;
        if (state == 5)
            a->bLineState = 7;
        else if (state == 8)
            a->bLineState = 0;
        // The new record stands in front of record 0, so the contents are exchanged: the old text
        // goes to the new record, and record 0 becomes the empty line that follows it.
        if (last) SwapLineState(a.get(), n.get());
    }
    if (last) {
        // The caret stays with its text, which has just moved to the new record.
        if (CaretOn(es, 0)) PutCaretAt(es, fresh);
        *linePos = fresh;
        *newPos = 0;
    } else {
        *newPos = fresh;
    }
    return 1;
}

} // namespace kw::rtc
