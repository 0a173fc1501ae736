/*
 * Joins the parts of a field's text that lie on two neighbouring lines, moving bytes together with
 * the runs that describe them. Both entry points look up the markers, get the document marked as
 * modified and hand a byte range to MoveBytes, which splits runs at the edges of the range,
 * relinks the two chains, shifts the bytes and measures both lines. If the source line is then
 * down to its two markers, DropFrontRecord lets the joined line live on in the record behind and
 * removes the one in front, and the caret is pointed at the survivor. Line and run positions are
 * packed block and offset pairs.
 */
#include "richtext/engine/field_joins.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "richtext/store/edit_record.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The bytes that open and close a field's text within a line.
constexpr uint8_t kBegin = 2, kEnd = 3;
// The part of a line record from UsedLen to its end, which DropFrontRecord swaps. The chain links
// must be declared before UsedLen, and the text handle, run chain and flags after it, or the swap
// would tear the line chain or leave text behind.
constexpr size_t kLineStateBytes = sizeof(LineRecord) - offsetof(LineRecord, UsedLen);

struct Ctx {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
};

// 0 is a real position here: it names the document's last line.
uint32_t CaretPos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

bool Protected(const EditState* es, const LineRecord* line) {
    return (line->fLineFlags & LF_PROTECTED) && !(es->wOptionFlags & OF_IGNOREPROTECT);
}

// Works on a copy, so the markers can be searched with the text block unlocked. A line without
// text, or a block that cannot be locked, gives an empty vector.
std::vector<uint8_t> TextOf(const Ctx& c, const LineRecord* line) {
    std::vector<uint8_t> out;
    if (!line->mhText || !line->UsedLen) return out;
    if (const auto* t = static_cast<const uint8_t*>(LockBlock(c.heap, line->mhText))) {
        out.assign(t, t + line->UsedLen);
        UnlockBlock(c.heap, line->mhText);
    }
    return out;
}

// The first `code` at or after `from` and before `limit`; `limit` when there is none.
uint16_t Find(const std::vector<uint8_t>& text, uint8_t code, size_t from, size_t limit) {
    for (size_t i = from; i < limit && i < text.size(); ++i)
        if (text[i] == code) return static_cast<uint16_t>(i);
    return static_cast<uint16_t>(limit);
}

// An object takes one byte of text whatever its style length field holds; run offsets in a line
// are sums of these values.
uint16_t RunBytes(const TextRun& r) {
    return IsObjectKind(r.wKind) ? 1 : r.wStyleLen;
}

// The run that ends at byte k of the line, splitting the one that runs across it: 0 when k is 0
// or no run does. False when the split failed.
bool RunEndingAt(const Ctx& c, LineRecord* line, uint16_t k, uint32_t* pos) {
    *pos = 0;
    if (k == 0) return true;
    uint32_t start = 0, found = 0, foundStart = 0, foundEnd = 0;
    {
        // The cursor has its own scope so that it is gone before SplitRun changes the run table.
        RunCursor runs(c.heap, c.doc->hglbRunTable);
        uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
        // Offset 0 ends the chain; the walk limit stops the loop should the links ever form a
        // ring.
        for (uint32_t left = RunWalkLimit(c.doc->hglbRunTable); o != 0 && left > 0; --left) {
            const TextRun* r = runs.At(b, o);
            if (!r) return false;
            found = PackPos(b, o);
            foundStart = start;
            foundEnd = start + RunBytes(*r);
            if (foundEnd >= k) break;
            start = foundEnd;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
    }
    // With runs of 4 and 6 bytes and k = 7, the second run is found with foundStart 4 and foundEnd
    // 10, and is split after 3 bytes so that it ends at 7. With k = 4 the first run already ends
    // there and nothing is split.
    if (found && foundEnd > k &&
        !SplitRun(c.hwnd, c.doc, c.es, c.heap, line, found, static_cast<uint16_t>(k - foundStart)))
        return false;
    *pos = found;
    return true;
}

// Position 0 stands for the spot in front of the first run, as in Link, so callers need no special
// case for the start of a line. The result is 0 at the end of the chain.
uint32_t NextRun(const Ctx& c, const LineRecord* line, uint32_t pos) {
    if (!pos) return PackPos(line->wFirstRunBlock, line->wFirstRunOffset);
    RunCursor runs(c.heap, c.doc->hglbRunTable);
    const TextRun* r = runs.At(PosBlock(pos), PosOffset(pos));
    return r ? PackPos(r->wNextBlock, r->wNextOffset) : 0;
}

// Makes `next` follow `pos` (0: the line's first run).
void Link(const Ctx& c, LineRecord* line, uint32_t pos, uint32_t next) {
    if (!pos) {
        line->wFirstRunBlock = PosBlock(next);
        line->wFirstRunOffset = PosOffset(next);
        return;
    }
    RunCursor runs(c.heap, c.doc->hglbRunTable);
    if (TextRun* r = runs.At(PosBlock(pos), PosOffset(pos))) {
        r->wNextBlock = PosBlock(next);
        r->wNextOffset = PosOffset(next);
    }
}

// Does nothing for position 0 or for the last run of the chain, which have no pair to merge.
void Merge(const Ctx& c, LineRecord* line, uint32_t pos) {
    if (pos && PosOffset(NextRun(c, line, pos))) MergeEqualRuns(c.doc, c.heap, line, pos);
}

// Bytes [from, to) of `src` go into `dst` in front of column `at`, their runs with them; both
// lines are measured again. False when `dst` could not grow (nothing has moved then).
bool MoveBytes(const Ctx& c, LineRecord* src, uint16_t from, uint16_t to, LineRecord* dst, uint16_t at) {
    const uint16_t n = static_cast<uint16_t>(to - from);
    if (n == 0) return true;
    const MemHandle grown =
        GrowBlock16(c.hwnd, c.doc, c.heap, dst->mhText, static_cast<uint32_t>(dst->UsedLen) + n);
    if (!grown) return false;
    dst->mhText = grown;
    uint32_t before = 0, lastMoved = 0, dstBefore = 0;
    // A source line without runs skips the splits; lastMoved then stays 0 and only bytes move.
    if (src->wFirstRunOffset) {
        // Splits leave both chains whole, so a failed one changes nothing that shows.
        if (!RunEndingAt(c, src, from, &before) || !RunEndingAt(c, src, to, &lastMoved) ||
            !RunEndingAt(c, dst, at, &dstBefore))
            return false;
    }
    if (lastMoved) {
        // The order matters. firstMoved is read before the source chain closes over the gap, and
        // the last moved run takes over dstBefore's old successor before dstBefore is pointed at
        // the moved runs; otherwise the rest of the destination chain would be lost.
        const uint32_t firstMoved = NextRun(c, src, before);
        Link(c, src, before, NextRun(c, src, lastMoved));
        Link(c, dst, lastMoved, NextRun(c, dst, dstBefore));
        Link(c, dst, dstBefore, firstMoved);
        // The rear seam is merged first: when a single run moved, merging at dstBefore could
        // swallow it and leave lastMoved pointing at a run that is gone.
        Merge(c, dst, lastMoved);
        Merge(c, dst, dstBefore);
        Merge(c, src, before);
    }
    auto* d = static_cast<uint8_t*>(LockBlock(c.heap, dst->mhText));
    auto* s = static_cast<uint8_t*>(LockBlock(c.heap, src->mhText));
    if (d && s) {
        // Opens the gap, fills it, then closes the hole in the source. With 5 bytes in `dst`, at =
        // 3 and n = 2, bytes 3 and 4 move to 5 and 6 and the new ones land at 3 and 4.
        std::memmove(d + at + n, d + at, dst->UsedLen - at);
        std::memcpy(d + at, s + from, n);
        std::memmove(s + from, s + to, src->UsedLen - to);
    }
    if (s) UnlockBlock(c.heap, src->mhText);
    if (d) UnlockBlock(c.heap, dst->mhText);
    dst->UsedLen = static_cast<uint16_t>(dst->UsedLen + n);
    src->UsedLen = static_cast<uint16_t>(src->UsedLen - n);
    // An emptied line keeps no text block. For any other, a failed shrink is ignored, since the
    // larger block still holds the text.
    if (src->UsedLen == 0) {
        FreeBlock(c.heap, src->mhText);
        src->mhText = 0;
    } else if (const MemHandle shrunk = GrowBlock16(c.hwnd, c.doc, c.heap, src->mhText, src->UsedLen)) {
        src->mhText = shrunk;
    }
    // Both lines are measured after their text and runs have settled, and the results go into the
    // document height.
    AddDocHeight(c.es, CALCLINEHEIGHT(c.doc, c.es, c.heap, src, 1));
    AddDocHeight(c.es, CALCLINEHEIGHT(c.doc, c.es, c.heap, dst, 1));
    return true;
}

// The size must be exactly 2, so a last line that still has its end byte behind the markers does
// not count and keeps its record.
bool OnlyMarkers(const Ctx& c, const LineRecord* line) {
    const std::vector<uint8_t> t = TextOf(c, line);
    return t.size() == 2 && t[0] == kBegin && t[1] == kEnd;
}

// The record behind, emptied down to its two markers, takes over the state of the one in front,
// which then goes: the record behind keeps its place in the chain.
void DropFrontRecord(const Ctx& c, LineRecord* front, LineRecord* behind, uint32_t behindPos) {
    uint8_t tmp[kLineStateBytes];
    // A swap rather than a copy: each text handle and run chain stays with exactly one record, and
    // the markers' own go with the record that is removed.
    std::memcpy(tmp, &front->UsedLen, kLineStateBytes);
    std::memcpy(&front->UsedLen, &behind->UsedLen, kLineStateBytes);
    std::memcpy(&behind->UsedLen, tmp, kLineStateBytes);
    int16_t pageEnd = 0;
    // The document height, line count and, if the removed record ended a page, page count follow
    // the removal; the tests keep the counters from passing below 0.
    AddDocHeight(c.es, -static_cast<int64_t>(RemoveLineRecordBefore(c.doc, c.heap, PosBlock(behindPos),
                                                                    PosOffset(behindPos), &pageEnd)));
    if (c.es->dwLineCount) --c.es->dwLineCount;
    if (pageEnd && c.es->wPageCount) --c.es->wPageCount;
}

// Keeps a line record locked for a scope, so that early returns unlock it too. Test it before use,
// as the lock can fail. The destructor goes by the block in the position and does not read the
// record.
class Locked {
public:
    Locked(const Ctx& c, uint32_t pos)
        : c_(c), pos_(pos), line_(LockLineRecord(c.doc, c.heap, PosBlock(pos), PosOffset(pos))) {}
    ~Locked() {
        if (line_) UnlockLineRecord(c_.doc, c_.heap, PosBlock(pos_));
    }
    // A copy would unlock the same block twice.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    LineRecord* operator->() const { return line_; }
    LineRecord* get() const { return line_; }
    explicit operator bool() const { return line_ != nullptr; }

private:
    // Held by reference, so the Ctx must outlive the lock.
    const Ctx& c_;
    uint32_t pos_;
    LineRecord* line_;
};

FieldJoin Beep() {
    MessageBeep(0);
    return FieldJoin::Refused;
}

} // namespace

FieldJoin JoinFieldFromNextLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    const Ctx c{hwnd, doc, es, heap};
    const uint32_t caretPos = CaretPos(es);
    // The caret is on the last line, so there is no next line to take text from.
    if (caretPos == 0) return Beep();
    Locked line(c, caretPos);
    if (!line) return FieldJoin::NoMemory;
    const uint32_t nextPos = PackPos(line->wNextBlock, line->wNextOffset);
    Locked next(c, nextPos);
    if (!next) return FieldJoin::NoMemory;
    const std::vector<uint8_t> text = TextOf(c, next.get());
    if (text.empty()) return Beep();
    // The last byte is left out of the search, as a begin marker there would have nothing behind
    // it.
    const uint16_t begin = Find(text, kBegin, 0, text.size() - 1);
    if (begin >= text.size() - 1) return Beep();
    // The end mark of the document's last line never moves.
    const size_t limit = nextPos == 0 ? text.size() - 1 : text.size();
    // The last point at which the join can be refused; the line flags change right after it.
    if (!MarkDocumentModified(hwnd, es)) return FieldJoin::Refused;
    const uint16_t column = es->wCaretColumn;
    // The ruler and paragraph-data bits speak for the line's own handles, so they stay its own.
    constexpr uint16_t kOwnHandles = LF_RULER | LF_PARADATA;
    // With begin 0 and column 1 a single byte stands before the caret, and the line takes over the
    // flags of the next one. In other cases only a hard line end is carried over, replacing a soft
    // one.
    if (column == begin + 1)
        line->fLineFlags =
            static_cast<uint16_t>((next->fLineFlags & ~kOwnHandles) | (line->fLineFlags & kOwnHandles));
    else if (next->fLineFlags & LF_HARDEND)
        line->fLineFlags = static_cast<uint16_t>((line->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
    // Without an end marker `end` is `limit`, so all the text behind the begin marker moves. For
    // begin, x, y, end the range is [1, 3), which leaves the two markers.
    const uint16_t end = Find(text, kEnd, begin + 1u, limit);
    if (!MoveBytes(c, next.get(), static_cast<uint16_t>(begin + 1), end, line.get(), column))
        return FieldJoin::NoMemory;
    if (begin == 0 && OnlyMarkers(c, next.get())) {
        // The next line's record stays, holding the joined line, and the caret goes with it.
        DropFrontRecord(c, line.get(), next.get(), nextPos);
        es->wCaretLineBlock = PosBlock(nextPos);
        es->wCaretLineOffset = PosOffset(nextPos);
    }
    return FieldJoin::Joined;
}

FieldJoin JoinFieldIntoLineAbove(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    const Ctx c{hwnd, doc, es, heap};
    const uint32_t caretPos = CaretPos(es);
    if (es->dwCaretLine == 0) return Beep();
    Locked line(c, caretPos);
    if (!line) return FieldJoin::NoMemory;
    const uint32_t abovePos = PackPos(line->wPrevBlock, line->wPrevOffset);
    Locked above(c, abovePos);
    if (!above) return FieldJoin::NoMemory;
    if (Protected(es, above.get())) return Beep();
    if (line->fLineFlags & LF_HARDEND)
        above->fLineFlags = static_cast<uint16_t>((above->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
    if (above->UsedLen == 0) return FieldJoin::Refused;
    const std::vector<uint8_t> text = TextOf(c, line.get());
    const std::vector<uint8_t> upper = TextOf(c, above.get());
    const size_t limit = caretPos == 0 && !text.empty() ? text.size() - 1 : text.size();
    // The caret must stand right behind the begin marker, so its column is at least 1; column 1
    // gives marker 0.
    const uint16_t marker = static_cast<uint16_t>(es->wCaretColumn - 1);
    const uint16_t end = Find(text, kEnd, marker + 1u, limit);
    uint16_t at = Find(upper, kEnd, 0, upper.size());
    // Without an end marker above, the text goes in front of that line's last byte.
    if (at >= upper.size()) at = static_cast<uint16_t>(upper.size() - 1);
    if (!MarkDocumentModified(hwnd, es)) return FieldJoin::Refused;
    if (!MoveBytes(c, line.get(), static_cast<uint16_t>(marker + 1), end, above.get(), at))
        return FieldJoin::NoMemory;
    // Read after MoveBytes, which has measured the line above with its new text. A caret top of 30
    // and a height of 20 give 10; a top of 15 stops at 0.
    const int16_t aboveHeight = static_cast<int16_t>(LineHeight(*above.get()));
    --es->dwCaretLine;
    es->wCaretLineBlock = PosBlock(abovePos);
    es->wCaretLineOffset = PosOffset(abovePos);
    es->wCaretColumn = at;
    es->wCaretLineTop =
        static_cast<int16_t>(es->wCaretLineTop > aboveHeight ? es->wCaretLineTop - aboveHeight : 0);
    // The caret line number was already lowered by one, which also fits this case: the record
    // keeps its place but has one line fewer before it.
    if (marker == 0 && OnlyMarkers(c, line.get())) {
        // The caret line's record keeps its place; the line above's record goes.
        DropFrontRecord(c, above.get(), line.get(), caretPos);
        es->wCaretLineBlock = PosBlock(caretPos);
        es->wCaretLineOffset = PosOffset(caretPos);
    }
    return FieldJoin::Joined;
}

} // namespace kw::rtc
