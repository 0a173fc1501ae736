// The three line steppers: by pixels, by a count of lines, and to the next visible line, each
// starting at the caret line and walking the circular line chain.
#include "richtext/store/engine_block.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/line_store.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

// Start value for the block last asked about, so that the first block of a walk is asked too.
constexpr uint16_t kNoBlock = 0xFFFF;

// The last line is the one stored at block 0, offset 0, so its position alone identifies it and no
// record has to be read.
bool IsLastLine(uint16_t block, uint16_t offset) {
    return block == 0 && offset == 0;
}
// In the circular chain the first line's previous link leads to the last line.
bool IsFirstLine(const LineRecord& line) {
    return IsLastLine(line.wPrevBlock, line.wPrevOffset);
}

bool Visible(const EditState* es, const LineRecord& line) {
    return (line.fLineFlags & LF_VISIBLE) &&
           (!(line.fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN));
}

// A field stop ends a walk in front of a line that its continuation state bars, and at once while
// the caret stands inside a field's text, where the per-line hook has no further line to offer.
bool FieldStop(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line) {
    // Looks at the run at the line's start. Classes 0 and 2 let the walk pass, and any other class
    // stops it.
    uint8_t mark = 0;
    const uint8_t cls = ClassifyRunAt(doc, heap, line, 0, &mark);
    if (cls != 0 && cls != 2) return true;
    if (es->wCaretObject == 2) {
        uint16_t a = 0, b = 0;
        if (GetLineHookZero(nullptr, &a, &b) == 0) return true;
    }
    return false;
}

} // namespace

int16_t StepLinesByHeight(DocContext* doc, EditState* es, MemoryManager* heap, int16_t pixels,
                          uint16_t* outBlock, uint16_t* outOffset, int16_t* outOvershoot, int32_t* outLines,
                          int16_t* outPageEnds, int16_t fFieldStops) {
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    *outBlock = b;
    *outOffset = o;
    *outLines = 0;
    *outPageEnds = 0;
    *outOvershoot = 0;
    const bool stops = fFieldStops && (es->wMiscFlags & MF_FIELDBARRIER);
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    LineRecord* cur = lines.At(b, o);
    if (!cur) return 0;
    int32_t sum = 0, count = 0, pageEnds = 0;
    // Widened before the sign change, because -32768 has no positive counterpart in 16 bits.
    const int32_t want = pixels > 0 ? pixels : -static_cast<int32_t>(pixels);
    int16_t result = 0;
    if (pixels > 0) {
        for (;;) {
            if (Visible(es, *cur)) {
                sum += LineHeight(*cur);
                *outBlock = b;
                *outOffset = o;
                *outLines = count;
                *outPageEnds = static_cast<int16_t>(pageEnds);
            }
            // Counted after the outputs were stored, so the reported number covers page ends above
            // the reported line and not its own.
            if (IsPageEnd(*cur) && sum < want) ++pageEnds;
            // The chain is circular: the last line's next link is the first line.
            if (sum >= want || IsLastLine(b, o)) break;
            const uint16_t nb = cur->wNextBlock, no = cur->wNextOffset;
            LineRecord* next = lines.At(nb, no);
            if (!next) break;
            // The next line is tested before the walk moves, so the caller is left in front of the
            // barrier.
            if (stops && FieldStop(doc, es, heap, next)) {
                result = 1;
                break;
            }
            b = nb;
            o = no;
            cur = next;
            ++count;
        }
    } else {
        while (sum < want && !IsFirstLine(*cur)) {
            const uint16_t pb = cur->wPrevBlock, po = cur->wPrevOffset;
            LineRecord* prev = lines.At(pb, po);
            if (!prev) break;
            if (stops && FieldStop(doc, es, heap, prev)) {
                result = 1;
                break;
            }
            b = pb;
            o = po;
            cur = prev;
            --count;
            // Going up, the page end belongs to the line just reached and lies between it and the
            // start, so it is counted before the outputs are stored.
            if (IsPageEnd(*cur)) --pageEnds;
            if (Visible(es, *cur)) {
                sum += LineHeight(*cur);
                *outBlock = b;
                *outOffset = o;
                *outLines = count;
                *outPageEnds = static_cast<int16_t>(pageEnds);
            }
        }
    }
    *outOvershoot = static_cast<int16_t>(sum - want);
    return result;
}

// Returns the signed number of lines to the reported position. Hidden lines use up the count n as
// well, but without fAllLines they add no height and do not move the outputs themselves.
int32_t StepLinesByCount(DocContext* doc, EditState* es, MemoryManager* heap, int32_t n, uint16_t* outBlock,
                         uint16_t* outOffset, int16_t* outPageEnds, Int64* pixelDelta, int16_t fAllLines) {
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    *outBlock = b;
    *outOffset = o;
    *outPageEnds = 0;
    int64_t delta = 0;
    int32_t result = 0, pageEnds = 0;
    const int mode = ShownMode(es);
    // A stretch whose every line counts is passed whole when the walk goes beyond it.
    auto passes = [&](const LineStretch& s, int64_t left) {
        // A stretch that is too long, or that mixes shown and hidden lines, has to be walked line
        // by line. With 100 lines left a stretch of 40 shown lines is passed in one step and
        // leaves 60.
        return s.dwLines <= left && (fAllLines || AllShown(s, mode));
    };
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    LineRecord* cur = lines.At(b, o);
    LineStretch s{};
    if (cur && n >= 1) {
        uint16_t asked = kNoBlock;
        for (int32_t i = 0; i < n && !IsLastLine(b, o);) {
            // Summaries are used only while much of the walk is left, and each block is asked once
            // on entry, so a refused block is not summarised again for every line in it.
            if (static_cast<uint32_t>(n - i) >= kStretchSkipFrom && b != asked) {
                asked = b;
                // The block is summarised only while no other lock is on it, the walk's own neither.
                lines.Release();
                // The pointer is void once the lock is gone. If the stretch is refused, the line
                // is read again below.
                cur = nullptr;
                if (StretchStartingAt(doc, heap, b, o, &s) && passes(s, n - i)) {
                    i += static_cast<int32_t>(s.dwLines);
                    pageEnds += static_cast<int32_t>(s.dwPageEnds);
                    delta += s.dwHeight;
                    b = s.wNextBlock;
                    o = s.wNextOffset;
                    cur = nullptr;
                    *outBlock = b;
                    *outOffset = o;
                    result = i;
                    *outPageEnds = static_cast<int16_t>(pageEnds);
                    continue;
                }
            }
            if (!cur && !(cur = lines.At(b, o))) break;
            if (IsPageEnd(*cur)) ++pageEnds;
            const bool counts = fAllLines || Visible(es, *cur);
            // Going down, the line being left adds its height; going up, the line being reached
            // subtracts its own. Both give the distance between line tops.
            if (counts) delta += LineHeight(*cur);
            b = cur->wNextBlock;
            o = cur->wNextOffset;
            cur = lines.At(b, o);
            if (!cur) break;
            ++i;
            if (counts) {
                *outBlock = b;
                *outOffset = o;
                result = i;
                *outPageEnds = static_cast<int16_t>(pageEnds);
            }
        }
    } else if (cur) {
        // Negated in 64 bits so that the smallest 32-bit n does not overflow. An n of 0 also comes
        // here and leaves the loop at once.
        const int64_t want = -static_cast<int64_t>(n);
        uint16_t pb = cur->wPrevBlock, po = cur->wPrevOffset;
        for (int64_t i = 0; i < want && !IsLastLine(pb, po);) {
            // The links to the previous line are held ahead of the walk, so a block can be
            // summarised before it is entered. This is tried only where that line lies in another
            // block.
            if (static_cast<uint64_t>(want - i) >= kStretchSkipFrom && pb != b &&
                StretchEndingAt(doc, heap, pb, po, &s) && passes(s, want - i)) {
                i += s.dwLines;
                pageEnds -= static_cast<int32_t>(s.dwPageEnds);
                delta -= s.dwHeight;
                // Must come before pb is replaced: the new position is the first line of the
                // stretch, in the block that pb still names.
                b = pb;
                o = s.wFirst;
                pb = s.wPrevBlock;
                po = s.wPrevOffset;
                *outBlock = b;
                *outOffset = o;
                result = static_cast<int32_t>(-i);
                *outPageEnds = static_cast<int16_t>(pageEnds);
                continue;
            }
            b = pb;
            o = po;
            cur = lines.At(b, o);
            if (!cur) break;
            pb = cur->wPrevBlock;
            po = cur->wPrevOffset;
            ++i;
            if (IsPageEnd(*cur)) --pageEnds;
            if (fAllLines || Visible(es, *cur)) {
                *outBlock = b;
                *outOffset = o;
                result = static_cast<int32_t>(-i);
                delta -= LineHeight(*cur);
                *outPageEnds = static_cast<int16_t>(pageEnds);
            }
        }
    }
    *pixelDelta = MakeInt64(delta);
    return result;
}

// The line number and page-end count are adjusted in place, so the caller must set them to the
// caret line's values first. A result of 0 means no visible line was found that way, though the
// outputs may have moved to a hidden one.
int16_t StepToVisibleLine(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t* outBlock,
                          uint16_t* outOffset, uint32_t* lineNumber, int16_t* pageEnds, int16_t fForward) {
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    *outBlock = b;
    *outOffset = o;
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    LineRecord* cur = lines.At(b, o);
    int16_t result = 0;
    while (cur) {
        if (fForward) {
            // Tested before stepping, since the next link would wrap round to the first line.
            if (IsLastLine(b, o)) break;
            if (IsPageEnd(*cur)) ++*pageEnds;
            b = cur->wNextBlock;
            o = cur->wNextOffset;
            ++*lineNumber;
        } else {
            if (IsFirstLine(*cur)) break;
            b = cur->wPrevBlock;
            o = cur->wPrevOffset;
            --*lineNumber;
        }
        cur = lines.At(b, o);
        if (!cur) break;
        if (!fForward && IsPageEnd(*cur)) --*pageEnds;
        *outBlock = b;
        *outOffset = o;
        if (Visible(es, *cur)) {
            result = 1;
            break;
        }
    }
    return result;
}

// Measures the lines above the caret line against the space above it. With the caret line at 50
// and only 30 pixels of lines above, the overshoot is -20.
void CloseGapAboveFirstLine(DocContext* doc, EditState* es, MemoryManager* heap) {
    uint16_t b = 0, o = 0;
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-es->wCaretLineTop), &b, &o, &overshoot, &lines,
                      &pageEnds, 0);
    if (overshoot < 0) {
        // In that example the line moves to 30 and the origin grows by 20, so their sum, and with
        // it the line's place in the document, is unchanged.
        es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + overshoot);
        es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - overshoot);
    }
}

} // namespace kw::rtc
