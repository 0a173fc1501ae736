/*
 * Answers questions about a line's geometry by walking its chain of runs and adding up what
 * MeasureRun reports for them, with screen and layout units carried side by side. A LineScope pins
 * the line's text and ruler and hands out the RunMeasure that the walks fill in run by run.
 * Justified lines need a second pass: BuildJustifyTable first writes the stretched spaces to the
 * one table in the DocContext, and that table describes the line it was last built for. Heights
 * take their own path: ExtentReader gathers the largest ascent and descent, SetLineHeight stores
 * them in the record, and the returned change has to reach the document height through
 * AddDocHeight.
 */
#include "richtext/store/line_measure.h"

#include <algorithm>
#include <cstring>

#include "richtext/store/field_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

// A missing predecessor, or a line that is its own predecessor, counts as a paragraph end, so the
// first line of a text gets the first-line indent. A hard end counts only while the soft-end flag
// is clear.
bool EndsParagraph(const LineRecord* prev, const LineRecord* line) {
    if (!prev || prev == line) return true;
    return (prev->fLineFlags & LF_HARDEND) && !(prev->fLineFlags & LF_SOFTEND);
}

} // namespace

bool StartsParagraph(DocContext* doc, MemoryManager* heap, const LineRecord* line) {
    const uint16_t b = line->wPrevBlock, o = line->wPrevOffset;
    // Every line measured asks: in the table the store holds, the block is read without a cursor.
    if (const BlockTableEntry* e = heap ? record_lock::HeldEntry<false>(doc, b) : nullptr) {
        // A previous-line offset that falls between records or past the block's slots is treated
        // as no previous line, so a damaged link is not followed into foreign bytes.
        if (!OnRecordStart<LineRecord>(o) || o >= e->wSlots * sizeof(LineRecord)) return true;
        const auto* base = static_cast<const uint8_t*>(LockBlockToRead(heap, e->mhBlock));
        if (!base) return true;
        const bool starts = EndsParagraph(reinterpret_cast<const LineRecord*>(base + o), line);
        UnlockBlock(heap, e->mhBlock);
        return starts;
    }
    // Reached when there is no heap or no held table entry for the block; the cursor then finds
    // the previous line and the same test decides.
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    return EndsParagraph(lines.At(b, o), line);
}

// The order matters here: the page set-up must be chosen before the start is scaled to screen
// units, and the indents and the paragraph test must be known before the start is picked. The line
// record is kept by pointer, so it has to outlive the scope.
LineScope::LineScope(DocContext* d, EditState* e, MemoryManager* h, const PageSetup* given, uint32_t linePos,
                     const LineRecord* l)
    : doc(d), es(e), heap(h), line(l), linePos_(linePos) {
    ps = LayoutPageSetup(es, given, &copy_);
    // The text is accepted only if its block holds at least UsedLen bytes. A shorter block is
    // unlocked at once and text goes back to null, which also keeps the destructor from unlocking
    // it a second time.
    if (line->mhText && line->UsedLen && SegmentOfHandle(heap, line->mhText)) {
        text = static_cast<const uint8_t*>(LockBlockToRead(heap, line->mhText));
        if (text && LockedBlockBytes(text) < line->UsedLen) {
            UnlockBlock(heap, line->mhText);
            text = nullptr;
        }
    }
    // Measurers read up to UsedLen bytes: a line whose text is gone measures as that many zeros.
    if (!text) blanks_.assign(line->UsedLen + 1u, 0);
    ruler = LockLineRuler(heap, line);
    GetRulerIndents(es, ruler, &left, &right, &first);
    startsParagraph = StartsParagraph(doc, heap, line);
    // Both starts come from the same indent: the first-line indent for a paragraph's first line,
    // the left indent for the others. Widths measured from here therefore include the indent.
    startLayout = startsParagraph ? first : left;
    startScreen = LayoutToScreen(startLayout, ps->lLayoutScale);
}

// Unlocks just what the constructor left locked. A copied scope would unlock the same blocks
// twice, which is why copying is deleted.
LineScope::~LineScope() {
    if (text) UnlockBlock(heap, line->mhText);
    if (ruler) UnlockBlock(heap, line->mhRuler);
}

// A line with a hard end is not stretched even when its alignment code is 3, so the last line of a
// justified paragraph keeps its natural spaces.
bool LineScope::IsJustified() const {
    return (line->fLineFlags & LF_ALIGNMASK) == 3 && !(line->fLineFlags & LF_HARDEND);
}

// Fills in what stays the same for the whole line. The caller still sets the run, its position,
// the offset and the count or x limit before each MeasureRun. The text pointer may lead into
// blanks_, so the measure must not be used after the scope is gone.
RunMeasure LineScope::Measure(uint16_t mode) const {
    RunMeasure m;
    m.doc = doc;
    m.es = es;
    m.heap = heap;
    m.ps = ps;
    m.ruler = ruler;
    m.screenX = startScreen;
    m.layoutX = startLayout;
    m.line = line;
    m.linePos = linePos_;
    m.text = text ? text : blanks_.data();
    m.mode = mode;
    return m;
}

// Both widths are set to 0 first, so a font that cannot be locked gives 0. A null run, or an
// object whose record is gone or shorter than 4 bytes, is measured with font index 0.
void RunSpaceWidths(DocContext* doc, EditState* es, MemoryManager* heap, const TextRun* run, int32_t* screen,
                    int32_t* layout) {
    *screen = 0;
    *layout = 0;
    uint16_t font = 0;
    if (run && IsObjectKind(run->wKind)) {
        if (run->mhObject && SegmentOfHandle(heap, run->mhObject)) {
            if (const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, run->mhObject))) {
                // An object's font index is stored low byte first in bytes 2 and 3 of its record.
                if (LockedBlockBytes(rec) >= 4) font = static_cast<uint16_t>(rec[2] | (rec[3] << 8));
                UnlockBlock(heap, run->mhObject);
            }
        }
    } else if (run) {
        font = run->wFont;
    }
    FontTable* table = FontTableOf(doc);
    LockedFontEntry entry(table, CheckedFontIndex(table, font));
    if (!entry) return;
    // With spaces shown, a space is drawn as the character 0xB7, so that character's width is the
    // one that counts. The other walks make the same swap and would disagree with this one if it
    // changed here alone.
    uint8_t b = ' ';
    if (es->wViewFlags & VF_SHOWSPACES) b = 0xB7;
    *screen = entry->ScreenHalf.awWidths[b];
    *layout = entry->PrinterHalf.awWidths[b];
}

// Measures the first n bytes. The results include the start indent, so a caller that wants the
// bare text width subtracts startScreen and startLayout, as AlignmentOffsets does.
void MeasureLineWidth(const LineScope& scope, uint16_t n, int32_t* screen, int32_t* layout) {
    RunMeasure m = scope.Measure(MM_COUNT);
    int32_t sw = m.screenX, lw = m.layoutX;
    RunCursor runs(scope.heap, scope.doc->hglbRunTable);
    uint16_t b = scope.line->wFirstRunBlock, o = scope.line->wFirstRunOffset;
    uint16_t counted = 0;
    const TextRun* last = nullptr;
    // A run offset of 0 ends the chain. The countdown from WalkLimit stops the walk even if
    // damaged links form a ring.
    for (uint32_t left = runs.WalkLimit(); o != 0 && counted < n && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        m.run = r;
        m.runPos = PackPos(b, o);
        m.offset = counted;
        // The run may count no more than what is still missing from n, so the walk can end in the
        // middle of a run: with n 10 and 7 bytes counted, the next run may give 3.
        m.countLimit = static_cast<uint16_t>(n - counted);
        m.screenX = sw;
        m.layoutX = lw;
        MeasureRun(&m);
        sw += m.screenWidth;
        lw += m.layoutWidth;
        counted = static_cast<uint16_t>(counted + m.consumed);
        last = r;
        if (m.consumed == 0 && r->wNextOffset == 0) break;
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    // A trailing space of a wrapped line does not count toward alignment.
    if (last && counted > 0 && !(scope.line->fLineFlags & LF_HARDEND) && last->wKind == RK_TEXT &&
        counted <= scope.line->UsedLen && m.text[counted - 1] == ' ') {
        // The space is taken off in the font of the last run counted, since that run holds the
        // byte just tested.
        int32_t ss = 0, sl = 0;
        RunSpaceWidths(scope.doc, scope.es, scope.heap, last, &ss, &sl);
        sw -= ss;
        lw -= sl;
    }
    *screen = sw;
    *layout = lw;
}

// Code 1 aligns right and code 2 centres; left-aligned and justified lines leave with 0. The free
// width runs from the line's own start to the right indent, so a first-line indent narrows it.
void AlignmentOffsets(const LineScope& scope, int32_t* screen, int32_t* layout) {
    *screen = 0;
    *layout = 0;
    const uint16_t align = scope.line->fLineFlags & LF_ALIGNMASK;
    if (align != 1 && align != 2) return;
    const int32_t freeLayout = scope.right - scope.startLayout;
    const int32_t freeScreen = LayoutToScreen(freeLayout, scope.ps->lLayoutScale);
    uint16_t n = scope.line->UsedLen;
    // The document's last line has one closing byte that is not part of the visible text, so it is
    // left out of the width.
    if (scope.IsLastLine() && n > 0) --n;
    int32_t ws = 0, wl = 0;
    MeasureLineWidth(scope, n, &ws, &wl);
    ws -= scope.startScreen;
    wl -= scope.startLayout;
    // Right alignment keeps one unit free at the edge. With 400 free and text 100 wide, the
    // right-aligned offset is 299 and the centred one 150. Text wider than the free room gets 0
    // rather than a negative offset.
    if (align == 1) {
        *screen = freeScreen >= ws + 1 ? freeScreen - ws - 1 : 0;
        *layout = freeLayout >= wl + 1 ? freeLayout - wl - 1 : 0;
    } else {
        *screen = freeScreen >= ws ? (freeScreen - ws) / 2 : 0;
        *layout = freeLayout >= wl ? (freeLayout - wl) / 2 : 0;
    }
}

// Column 0 needs no walk: its x is the line's start. Alignment is returned apart from x, and
// scrolling is not applied, so callers can combine them as they need.
ColumnX MeasureColumnX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                       uint32_t linePos, const LineRecord* line, uint16_t column) {
    LineScope scope(doc, es, heap, ps, linePos, line);
    RunMeasure m = scope.Measure(MM_COUNT);
    int32_t x = m.screenX, lx = m.layoutX;
    if (column > 0) {
        // The table is built before the walk, because the justified flag promises that its entries
        // belong to this line. If it cannot be built, the flag stays false and the line is
        // measured with natural spaces.
        m.justified = scope.IsJustified() && BuildJustifyTable(scope);
        RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
        uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
        uint16_t counted = 0;
        const TextRun* last = nullptr;
        for (uint32_t left = runs.WalkLimit(); o != 0 && counted < column && left > 0;
             --left) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            m.run = r;
            m.runPos = PackPos(b, o);
            m.offset = counted;
            m.countLimit = static_cast<uint16_t>(column - counted);
            m.screenX = x;
            m.layoutX = lx;
            MeasureRun(&m);
            x += m.screenWidth;
            lx += m.layoutWidth;
            counted = static_cast<uint16_t>(counted + m.consumed);
            last = r;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        // Columns beyond the line's bytes are placed as if spaces followed in the last run's font.
        // With 10 bytes counted, column 13 and a space 4 wide, x moves on by 12.
        if (counted < column) {
            int32_t ss = 0, sl = 0;
            // When the walk visited no run, the line's first run is tried; if that is null too,
            // RunSpaceWidths falls back to font index 0.
            if (!last) last = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
            RunSpaceWidths(doc, es, heap, last, &ss, &sl);
            x += ss * (column - counted);
            lx += sl * (column - counted);
        }
    }
    ColumnX c{x, lx, 0, 0};
    AlignmentOffsets(scope, &c.alignScreen, &c.alignLayout);
    return c;
}

// Turns the text position into a view position by taking off the scroll and adding the alignment
// offset. LineXToColumn applies the same two terms the other way round.
int32_t LineColumnToX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                      uint32_t linePos, const LineRecord* line, uint16_t column) {
    const ColumnX c = MeasureColumnX(doc, es, heap, ps, linePos, line, column);
    return c.screen - static_cast<int32_t>(es->dwScrollX) + c.alignScreen;
}

// Walks the runs until one reaches the wanted x, then decides on which side of the last counted
// byte the column falls. The four output pointers may be null.
uint16_t LineXToColumn(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                       uint32_t linePos, const LineRecord* line, int32_t x, int32_t* outX,
                       int32_t* outLayoutX, int32_t* alignScreen, int32_t* alignLayout, int16_t fVirtual) {
    LineScope scope(doc, es, heap, ps, linePos, line);
    int32_t alignS = 0, alignL = 0;
    AlignmentOffsets(scope, &alignS, &alignL);
    if (alignScreen) *alignScreen = alignS;
    if (alignLayout) *alignLayout = alignL;
    // The view x is brought into the coordinates the runs are measured in: the scroll is added and
    // the alignment offset removed. This must come after AlignmentOffsets, which supplies that
    // offset.
    const int32_t target = x + static_cast<int32_t>(es->dwScrollX) - alignS;
    RunMeasure m = scope.Measure(fVirtual ? MM_HITTESTVIRTUAL : MM_HITTEST);
    m.justified = scope.IsJustified() && BuildJustifyTable(scope);
    m.limit = target;
    int32_t sx = m.screenX, lx = m.layoutX;
    uint16_t column = 0;
    RunCursor runs(heap, doc->hglbRunTable);
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        const int32_t runStartS = sx, runStartL = lx;
        const uint16_t runStartColumn = column;
        m.run = r;
        m.runPos = PackPos(b, o);
        m.offset = column;
        // The stop is set by m.limit here, so the byte count is left wide open.
        m.countLimit = 0xFFFF;
        m.screenX = sx;
        m.layoutX = lx;
        MeasureRun(&m);
        sx += m.screenWidth;
        lx += m.layoutWidth;
        column = static_cast<uint16_t>(column + m.consumed);
        const bool last = r->wNextOffset == 0;
        // The walk also ends at the last run, even if the target lies further right; the column
        // then stays at the end of the text.
        if (last || sx >= target || m.objectStop) {
            const bool tabMarker = r->wKind == RK_TAB && runStartColumn < line->UsedLen && scope.text &&
                                   scope.text[runStartColumn] == TC_FIELDBEGIN;
            // With nothing consumed there is no byte to step back over, and column minus 1 would
            // point before the run. A tab run that stands on a field-begin byte keeps its position
            // without the half-width test.
            if (m.consumed == 0 || tabMarker) break;
            // The last counted byte's widths; any other run kind is one byte, its whole width.
            int32_t ws = sx - runStartS, wl = lx - runStartL;
            const uint16_t at = static_cast<uint16_t>(column - 1);
            if (IsTextKind(r->wKind)) {
                ws = wl = 0;
                // A byte past UsedLen, or one whose text is gone, is given the width of a space.
                if (at >= line->UsedLen || !scope.text) {
                    RunSpaceWidths(doc, es, heap, r, &ws, &wl);
                } else {
                    FontTable* table = FontTableOf(doc);
                    LockedFontEntry font(table, CheckedFontIndex(table, r->wFont));
                    uint8_t ch = scope.text[at];
                    if (ch == ' ' && (es->wViewFlags & VF_SHOWSPACES)) ch = 0xB7;
                    if (font) {
                        ws = font->ScreenHalf.awWidths[ch];
                        wl = font->PrinterHalf.awWidths[ch];
                    }
                    // A stretched space is wider on screen than its font says, so the half-way
                    // point must come from the justify table; the natural width would move it to
                    // the right.
                    if (scope.text[at] == ' ' && m.justified)
                        if (const JustifyEntry* j = FindJustifyEntry(doc, at)) ws = j->lScreenStretched;
                }
            }
            // A target in the left half of that byte places the column in front of it.
            const bool overshoot = static_cast<int64_t>(sx - target) * 2 > ws;
            // With fVirtual the last byte is given back whichever half was hit. A run that is not
            // text is given back whole, down to its starting column and x.
            if (fVirtual || overshoot) {
                if (IsTextKind(r->wKind)) {
                    sx -= ws;
                    lx -= wl;
                    column = at;
                } else {
                    column = runStartColumn;
                    sx = runStartS;
                    lx = runStartL;
                }
            }
            break;
        }
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    // The screen x is returned in view coordinates, with alignment and scroll applied; the layout
    // x has neither.
    if (outX) *outX = alignS + sx - static_cast<int32_t>(es->dwScrollX);
    if (outLayoutX) *outLayoutX = lx;
    return column;
}

namespace {

// Adds room for kWidthStep more entries. The block may move, so pointers into the table must be
// fetched again after a successful call. On failure the table pointer and the capacity keep their
// values.
bool GrowJustifyTable(DocContext* doc, EditState* es) {
    const uint32_t bytes =
        kJustifyHeadBytes + (static_cast<uint32_t>(es->wJustifyCap) + kWidthStep) * kJustifyEntryBytes;
    // The new size is passed on as 16 bits; a larger one would be cut and the block would end up
    // too small for its capacity.
    if (bytes > 0xFFFF) return false;
    void* grown = ReAllocCHeap(0, doc->lpJustifyTable, static_cast<uint16_t>(bytes), 0);
    if (!grown) return false;
    doc->lpJustifyTable = grown;
    es->wJustifyCap = static_cast<uint16_t>(es->wJustifyCap + kWidthStep);
    return true;
}

// ((natural × total × 10) / sum + 5) / 10 each; with no natural width to weigh by, the spaces
// share the total equally. What the rounding leaves over or takes too much is a pixel for each of
// the last entries, never a pile on the last one: a line of many blanks stays even and its sum
// exact.
void Distribute(JustifyEntry* e, uint16_t count, int32_t natural, int32_t total, bool layout) {
    // The entries are packed: their fields are read and written by value, never bound to.
    auto add = [&](uint16_t i, int64_t v) {
        if (layout)
            e[i].lLayoutStretched = static_cast<int32_t>(e[i].lLayoutStretched + v);
        else
            e[i].lScreenStretched = static_cast<int32_t>(e[i].lScreenStretched + v);
    };
    // The count must be at least 1: the equal share divides by it and the last line of this
    // function uses count - 1 as an index. BuildJustifyTable returns before calling when it has no
    // entries.
    int64_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const int32_t own = layout ? e[i].lLayout : e[i].lScreen;
        // Three spaces of 4 that must fill 20 have a natural width of 12: 4 * 20 * 10 / 12 is 66,
        // which rounds to 7 each. The sum is 21, so one unit too many is taken from the last
        // entry, giving 7, 7 and 6. The 64-bit product keeps large layout widths from overflowing.
        const int64_t v = natural != 0 ? (static_cast<int64_t>(own) * total * 10 / natural + 5) / 10
                                       : static_cast<int64_t>(total) / count;
        (layout ? e[i].lLayoutStretched : e[i].lScreenStretched) = static_cast<int32_t>(v);
        sum += v;
    }
    int64_t rest = total - sum;
    for (uint16_t i = count; i > 0 && rest != 0; --i) {
        const int64_t step = rest > 0 ? 1 : -1;
        add(static_cast<uint16_t>(i - 1), step);
        rest -= step;
    }
    add(static_cast<uint16_t>(count - 1), rest);
}

} // namespace

// Lists the line's stretchable spaces with their natural widths, sums the width of the whole line,
// and shares the slack up to the right indent among the spaces. Returns 0 when there is no table
// or it cannot grow, and 1 otherwise, even if no space was found. The table of the line measured
// before is overwritten.
int16_t BuildJustifyTable(const LineScope& scope) {
    DocContext* doc = scope.doc;
    EditState* es = scope.es;
    if (!doc->lpJustifyTable) return 0;
    auto* head = static_cast<JustifyHead*>(doc->lpJustifyTable);
    std::memset(head, 0, sizeof *head);
    RunMeasure m = scope.Measure(MM_COUNT);
    const int32_t startS = m.screenX, startL = m.layoutX;
    int32_t runS = 0, runL = 0;
    const uint16_t used = scope.line->UsedLen;
    RunCursor runs(scope.heap, doc->hglbRunTable);
    uint16_t b = scope.line->wFirstRunBlock, o = scope.line->wFirstRunOffset;
    uint16_t offset = 0;
    for (uint32_t left = runs.WalkLimit(); o != 0 && offset < used && left > 0; --left) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        m.run = r;
        m.runPos = PackPos(b, o);
        m.offset = offset;
        m.screenX = startS + runS;
        m.layoutX = startL + runL;
        if (IsTextKind(r->wKind)) {
            FontTable* table = FontTableOf(doc);
            LockedFontEntry font(table, CheckedFontIndex(table, r->wFont));
            const uint32_t end = static_cast<uint32_t>(offset) + r->wStyleLen;
            for (uint32_t at = offset; at < end && at < used; ++at) {
                const uint8_t ch = m.text[at];
                // A space that ends the line gets neither an entry nor a width, so the last
                // visible character, not the blank, reaches the right indent.
                if (at + 1 >= used && ch == ' ') break;
                // In an RK_TEXT2 run the byte just before a field-end byte is not measured, and
                // the rest of the run is skipped with it.
                if (r->wKind == RK_TEXT2 && at + 1 < used && m.text[at + 1] == TC_FIELDEND) break;
                uint8_t shown = ch;
                if (ch == ' ' && (es->wViewFlags & VF_SHOWSPACES)) shown = 0xB7;
                const int32_t ws = font ? font->ScreenHalf.awWidths[shown] : 0;
                const int32_t wl = font ? font->PrinterHalf.awWidths[shown] : 0;
                if (ch == ' ') {
                    if (head->wCount >= es->wJustifyCap && !GrowJustifyTable(doc, es)) {
                        // A failed growth empties the table, so that no half-built list is left
                        // for a lookup to find.
                        static_cast<JustifyHead*>(doc->lpJustifyTable)->wCount = 0;
                        return 0;
                    }
                    // The head is read again from the DocContext, because growing may have moved
                    // the table and left the old pointer dangling.
                    head = static_cast<JustifyHead*>(doc->lpJustifyTable);
                    auto* e = reinterpret_cast<JustifyEntry*>(head + 1) + head->wCount++;
                    *e = JustifyEntry{ws, 0, wl, 0, static_cast<uint16_t>(at)};
                    head->lScreenTotal += ws;
                    head->lLayoutTotal += wl;
                }
                runS += ws;
                runL += wl;
            }
            // The offset moves to the end of the run even when the byte loop stopped early, so the
            // next run starts at its own first byte. It is held to UsedLen for a run that claims
            // more.
            offset = static_cast<uint16_t>(end > used ? used : end);
        } else {
            if (r->wKind == RK_TAB) {
                // A tab fixes the position of what stands before it, so earlier spaces are dropped
                // and the slack goes to those after the last tab. The running widths are kept, as
                // the text before the tab still takes up room.
                head->wCount = 0;
                head->lScreenTotal = head->lLayoutTotal = 0;
            }
            m.mode = MM_COUNT;
            m.countLimit = 1;
            MeasureRun(&m);
            runS += m.screenWidth;
            runL += m.layoutWidth;
            offset = static_cast<uint16_t>(offset + 1);
        }
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    // A line without stretchable spaces is complete as it is, and leaving here keeps Distribute
    // from being called with a count of 0.
    if (head->wCount == 0) return 1;
    const int32_t span = scope.right - scope.startLayout;
    head->lLayoutAdd = span - runL;
    head->lScreenAdd = LayoutToScreen(span, scope.ps->lLayoutScale) - runS;
    // A line already wider on screen than its span keeps its natural spaces there instead of
    // having them squeezed.
    if (head->lScreenAdd < 0) head->lScreenAdd = 0;
    auto* entries = reinterpret_cast<JustifyEntry*>(head + 1);
    Distribute(entries, head->wCount, head->lScreenTotal, head->lScreenTotal + head->lScreenAdd, false);
    Distribute(entries, head->wCount, head->lLayoutTotal, head->lLayoutTotal + head->lLayoutAdd, true);
    return 1;
}

void AddDocHeight(EditState* es, int64_t delta) {
    if (delta) es->qwDocHeight = MakeInt64(Int64Value(es->qwDocHeight) + delta);
}

// The record is measured while locked, and the change is added to the document height here, so the
// caller must not add it again. If the line cannot be locked, nothing changes and 0 is returned.
int32_t MeasureCaretLineHeight(DocContext* doc, EditState* es, MemoryManager* heap, int16_t fRecount) {
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    const int32_t change = CALCLINEHEIGHT(doc, es, heap, line, fRecount);
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    AddDocHeight(es, change);
    return change;
}

uint16_t LineSpacingExtra(const EditState* es, const LineRecord* line) {
    const uint16_t code = (line->fLineFlags >> LF_SPACINGSHIFT) & 3;
    uint32_t base = 0;
    if (code == 1)
        base = es->wSpacingBase * 15u / 10u;
    else if (code == 2)
        base = es->wSpacingBase * 2u;
    const uint32_t height = static_cast<uint32_t>(line->wAscent) + line->wDescent;
    return static_cast<uint16_t>(height < base ? base - height : 0);
}

// The order is fixed: the old height is read before it is overwritten, and both plain values are
// stored before the spacing is worked out from them. Because they start afresh from the extent,
// repeated calls do not pile up the extra room.
int32_t SetLineHeight(const EditState* es, LineRecord* line, const LineExtent& extent) {
    const int32_t old = LineHeight(*line);
    line->wAscent = static_cast<uint16_t>(std::clamp(extent.ascent, 0, 0xFFFF));
    line->wDescent = static_cast<uint16_t>(std::clamp(extent.descent, 0, 0xFFFF));
    line->wAscent = static_cast<uint16_t>(line->wAscent + LineSpacingExtra(es, line));
    // Added after the spacing; put in earlier, these 3 units would count as line height and reduce
    // the extra.
    if (line->fLineFlags & LF_PAGEEND) line->wDescent = static_cast<uint16_t>(line->wDescent + 3);
    return static_cast<int32_t>(LineHeight(*line)) - old;
}

namespace {

// The runs of one line after another read with one cursor, and each font's metrics read once
// for all of them.
class ExtentReader {
public:
    ExtentReader(DocContext* doc, EditState* es, MemoryManager* heap)
        : doc_(doc), es_(es), heap_(heap), table_(FontTableOf(doc)),
          runs_(heap, doc->hglbRunTable, RunCursor::ToRead{}) {}

    // What the line's runs ask of its height; a field's line count is counted again on fRecount.
    LineExtent Read(const LineRecord* line, int16_t fRecount);

private:
    // Gives the metrics for a font index already passed through CheckedFontIndex, or null when the
    // font cannot be locked. The pointer leads into seen_, so a later call may overwrite what it
    // shows.
    const TextHeights* HeightsOf(uint16_t index);

    struct Metrics {
        uint16_t font;
        TextHeights heights;
    };
    DocContext* doc_;
    EditState* es_;
    MemoryManager* heap_;
    FontTable* table_;
    RunCursor runs_;
    Metrics seen_[4];
    size_t seenCount_ = 0, nextSeen_ = 0;
};

const TextHeights* ExtentReader::HeightsOf(uint16_t index) {
    for (size_t i = 0; i < seenCount_; ++i)
        if (seen_[i].font == index) return &seen_[i].heights;
    LockedFontEntry font(table_, index);
    if (!font) return nullptr;
    // The first four fonts fill the slots in turn; after that the slots are reused round and
    // round, starting with slot 0.
    Metrics& slot = seen_[seenCount_ < 4 ? seenCount_++ : nextSeen_++ % 4];
    slot = Metrics{index, TextHeightsOf(*font.get())};
    return &slot.heights;
}

// Takes the largest ascent and descent over the runs. The two references point into the extent
// itself, so AddText and the object branches raise the same values. A line without readable runs
// yields 0 and 0.
LineExtent ExtentReader::Read(const LineRecord* line, int16_t fRecount) {
    LineExtent extent;
    int32_t& asc = extent.ascent;
    int32_t& desc = extent.descent;
    FontTable* table = table_;
    MemoryManager* heap = heap_;
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    for (uint32_t left = runs_.WalkLimit(); o != 0 && left > 0; --left) {
        const TextRun* r = runs_.At(b, o);
        if (!r) break;
        if (r->wKind <= RK_MARK4) {
            if (const TextHeights* h = HeightsOf(CheckedFontIndex(table, r->wFont))) extent.AddText(*h, r->bAttr);
        } else if (r->mhObject && SegmentOfHandle(heap, r->mhObject)) {
            auto* rec = static_cast<uint8_t*>(LockBlock(heap, r->mhObject));
            const uint32_t room = rec ? LockedBlockBytes(rec) : 0;
            // An object that is not a field carries its ascent in bytes 6 and 7 and its descent in
            // bytes 8 and 9, low byte first, hence the need for 10 bytes.
            if (rec && r->wKind < RK_FIELD && room >= 10) {
                asc = std::max<int32_t>(asc, rec[6] | (rec[7] << 8));
                desc = std::max<int32_t>(desc, rec[8] | (rec[9] << 8));
            } else if (rec && room >= sizeof(FieldRecord)) {
                auto* fr = reinterpret_cast<FieldRecord*>(rec);
                LockedFontEntry font(table, CheckedFontIndex(table, fr->wFont));
                if (font && fRecount) {
                    uint8_t lines = 1;
                    if (fr->fOptions & FO_MULTILINE) {
                        if (fr->fOptions & FO_LINKED) {
                            // A linked field shows a value kept elsewhere, so that text is the one
                            // to wrap. Its length runs to the first zero byte, the end of the
                            // block or 0xFFFF, whichever comes first.
                            const MemHandle value = FindFieldValue(doc_, es_, r->wKind);
                            const auto* v =
                                value ? static_cast<const uint8_t*>(LockBlock(heap, value)) : nullptr;
                            if (v) {
                                const uint32_t vroom = LockedBlockBytes(v);
                                uint16_t len = 0;
                                while (len < vroom && len < 0xFFFF && v[len]) ++len;
                                const int32_t wrap = (fr->fOptions & FO_FIXEDWIDTH) ? fr->wFixedWidth : -1;
                                lines = MeasureWrappedText(font.get(), v, len, fr->bAttr, wrap).lines;
                                UnlockBlock(heap, value);
                            }
                        } else if (fr->wFixedWidth) {
                            // The field's own text follows its record in the same block; the
                            // length is cut to what the block really holds.
                            const uint32_t own = std::min<uint32_t>(fr->wTextLen, room - sizeof(FieldRecord));
                            lines = MeasureWrappedText(font.get(), rec + sizeof(FieldRecord),
                                                       static_cast<uint16_t>(own), fr->bAttr, fr->wFixedWidth)
                                        .lines;
                        }
                    }
                    // The count is kept in the record, so a later read without fRecount can use it
                    // and skip the wrapping. After a change to the field's text, width or font,
                    // fRecount is needed to renew it.
                    fr->bFormat = lines;
                }
                if (font) {
                    const auto& tm = font->ScreenHalf.tm;
                    const int32_t A = tm.tmAscent, D = tm.tmDescent, I = tm.tmInternalLeading;
                    const int32_t n = fr->bFormat ? fr->bFormat : 1;
                    asc = std::max(asc, A);
                    // The first line stands on the baseline and the others hang below it. With
                    // ascent 12, descent 4 and 3 lines, the descent is 12 + 24 = 36; with the
                    // ascent of 12 that makes 48, three lines of 16.
                    desc = std::max(desc, n * D + (n - 1) * A);
                    if (fr->bAttr & FS_SUPERSCRIPT) asc = std::max(asc, (A / 2 + A - I) * n);
                    if (fr->bAttr & FS_SUBSCRIPT) desc = std::max(desc, (A / 2 + D - I) * n);
                }
            }
            if (rec) UnlockBlock(heap, r->mhObject);
        }
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    return extent;
}

} // namespace

// Stores the new height in the record and returns the change, but leaves the document height
// alone; the caller passes the change to AddDocHeight, as MeasureCaretLineHeight does.
int32_t CALCLINEHEIGHT(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                       int16_t fRecount) {
    const LineExtent extent = ExtentReader(doc, es, heap).Read(line, fRecount);
    return SetLineHeight(es, line, extent);
}

// Field line counts are renewed for both lines. The document height is not touched here, so the
// caller has to add the returned sum.
int32_t MeasureBrokenLineHeights(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* head,
                                 LineRecord* rest) {
    ExtentReader reader(doc, es, heap);
    const LineExtent headExtent = reader.Read(head, 1);
    const LineExtent restExtent = reader.Read(rest, 1);
    return SetLineHeight(es, head, headExtent) + SetLineHeight(es, rest, restExtent);
}

// Returns the widest line in screen units, start indent included, or 0 when the line table cannot
// be read. The lines form a ring: the walk starts at position 0/0, the document's last line, whose
// next link leads on, and ends when it comes back there.
int32_t FieldLineMeasure(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps) {
    int32_t widest = 0;
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return 0;
    uint16_t b = 0, o = 0;
    for (;;) {
        const LineRecord* l = lines.At(b, o);
        if (!l) break;
        // Working on a copy keeps the length and the next link at hand while the scope locks other
        // blocks and looks up the previous line.
        const LineRecord copy = *l;
        uint16_t n = copy.UsedLen;
        // The line at 0/0 is the document's last, and its closing byte is left out as in
        // AlignmentOffsets.
        if (b == 0 && o == 0 && n > 0) --n;
        {
            LineScope scope(doc, es, heap, ps, PackPos(b, o), &copy);
            int32_t sw = 0, lw = 0;
            MeasureLineWidth(scope, n, &sw, &lw);
            widest = std::max(widest, sw);
        }
        b = copy.wNextBlock;
        o = copy.wNextOffset;
        if (b == 0 && o == 0) break;
    }
    return widest;
}

} // namespace kw::rtc
