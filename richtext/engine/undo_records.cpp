/*
 * Turns each kind of recorded edit back. A record holds the caret position and style it took in
 * SaveState; its Undo places the caret and runs the opposite edit through the table of
 * EditsForUndo, so that a typed run is deleted, a deleted byte put back, joined lines split and a
 * range removed or reinserted. The table is filled from outside, and an Undo that lacks the
 * function it needs answers 0. Between recording and undoing, AdjustForInsert and AdjustForRemove
 * keep the stored positions in step with text that layout moves across lines.
 */
#include "richtext/engine/undo_records.h"

#include <cstring>

#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/paragraph_flags.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/ruler_ops.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

// The table is built on the first call, so it is ready whichever file's startup code asks for it
// first. Entries may be null, and the records test one before calling it.
UndoEdits& EditsForUndo() {
    static UndoEdits edits{};
    return edits;
}

namespace {

// Every undo first puts back the caret line top it recorded, then the caret; a position the
// document no longer has fails the record.
bool CaretTo(const UndoRecord& r, HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
             Selection* sel, PageSetup* ps, uint32_t line, uint16_t column) {
    es->wCaretLineTop = r.wLineTop;
    if (line >= es->dwLineCount) return false;
    return SelectRange(hwnd, doc, es, heap, sel, ps, column, line) != 0;
}

void RestoreStyle(const UndoRecord& r, EditState* es) {
    es->wCaretFont = r.wFont;
    es->bCaretAttr = r.bAttr;
    es->bCaretColor = r.bColor;
}

// Needed wherever an undo leaves a caret column whose x has not been measured, as when
// UndoDeleteRun steps the column back directly. If the line cannot be locked, x keeps its old
// value.
void RecomputeCaretX(DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return;
    es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
        doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line, es->wCaretColumn));
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
}

// A byte put back takes the style and kind of the run it was taken from, not those of whatever
// the caret stands beside now (a picture or field there would swallow it).
int16_t ReinsertByte(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     PageSetup* ps, uint16_t ch, const ByteStyle& style) {
    es->wCaretFont = style.wFont;
    es->bCaretAttr = style.bAttr;
    es->bCaretColor = style.bColor;
    es->wCaretObject = IsObjectKind(style.wKind) ? RK_TEXT : style.wKind;
    const UndoEdits& e = EditsForUndo();
    // A tab is a control code, which typing does not store as a character, so it takes its own way
    // in. The last 0 in both calls keeps the replay from being recorded.
    if (ch == '\t') return e.insertTab ? e.insertTab(hwnd, doc, es, heap, sel, ps, 0, 0) : 0;
    return e.insertChar ? e.insertChar(hwnd, doc, es, heap, sel, ps, ch, 0) : 0;
}

// A caret at the end of a line that ends softly stands before the first byte of the next line:
// there it goes, so that a forward deletion takes that byte instead of joining the lines.
bool PastSoftEnd(const UndoRecord& r, HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                 Selection* sel, PageSetup* ps) {
    const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return false;
    const bool soft = (line->fLineFlags & LF_SOFTEND) && es->wCaretColumn >= line->UsedLen;
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    // True means the deletion may go ahead, also when no move was needed or no line follows; false
    // is left for a failed lock or caret move.
    if (!soft || es->dwCaretLine + 1 >= es->dwLineCount) return true;
    return CaretTo(r, hwnd, doc, es, heap, sel, ps, es->dwCaretLine + 1, 0);
}

} // namespace

// --- typing ---

UndoTyping::UndoTyping(uint16_t pad, int16_t overwrittenByte, ByteStyle style) : wPad(pad) {
    // A negative byte means nothing was overwritten and leaves both lists empty. Otherwise byte
    // and style go in together and share an index.
    if (overwrittenByte < 0) return;
    overwritten.push_back(static_cast<char>(overwrittenByte));
    overwrittenStyles.push_back(style);
}

void UndoTyping::SaveState(UndoList& list) {
    UndoRecord* head = list.HeadRecord();
    // A record with fill of its own starts a new run, because wPad counts the blanks in front of a
    // run's first byte and TryMerge carries over no fill. After a merge this object is deleted, so
    // nothing but the return may follow.
    if (head && wPad == 0 && head->TryMerge(list, *this) == 1) {
        delete this;
        return;
    }
    SaveBase(list);
}

int16_t UndoTyping::TryMerge(UndoList& list, UndoRecord& incoming) {
    const EditState* es = list.lpEditState;
    // The caret must stand right behind the run. With wColumn 4 and wCount 3, an edit at column 7
    // of the same line joins it, while one at column 9 gets a record of its own.
    if (dwLine != es->dwCaretLine || static_cast<uint32_t>(wColumn) + wCount != es->wCaretColumn) return 0;
    ++wCount;
    if (auto* typed = dynamic_cast<UndoTyping*>(&incoming)) {
        // Both lists grow in typing order, so Undo can put the bytes back from left to right, each
        // with its own style.
        overwritten += typed->overwritten;
        overwrittenStyles.insert(overwrittenStyles.end(), typed->overwrittenStyles.begin(),
                                 typed->overwrittenStyles.end());
    }
    return 1;
}

void UndoTyping::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    // The position followed is the start of the fill, not that of the first typed byte, because
    // Undo deletes from there. With wColumn 12 and wPad 2 the start is 10; when layout moves the
    // line down from Offset 10, the start becomes column 0 of the next line and wColumn becomes 2.
    uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    AdjustPosForInsert(dwLine, start, count, bp, true);
    wColumn = static_cast<uint16_t>(start + wPad);
}

void UndoTyping::AdjustForRemove(uint16_t, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                                 uint16_t moved, const BreakParam& bp) {
    // As in AdjustForInsert, the start of the fill is what follows the text, and wColumn is set
    // again from it.
    uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    AdjustPosForRemove(dwLine, start, fLineRemoved, srcColumn, destColumn, moved, bp);
    wColumn = static_cast<uint16_t>(start + wPad);
}

uint16_t UndoTyping::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps) {
    // A column smaller than the fill would wrap round to a large 16-bit start.
    if (wColumn < wPad) return 0;
    const uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, start)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.deleteForward) return 0;
    // The typed bytes follow each other in the paragraph, whichever lines layout put them on.
    for (uint32_t i = 0; i < static_cast<uint32_t>(wCount) + wPad; ++i)
        if (!PastSoftEnd(*this, hwnd, doc, es, heap, sel, ps) ||
            !e.deleteForward(hwnd, doc, es, heap, sel, ps, 0))
            return 0;
    // In a run that overwrote nothing, deleting the typed bytes is the whole undo.
    if (overwritten.empty()) return 1;
    for (size_t i = 0; i < overwritten.size(); ++i)
        if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, static_cast<uint8_t>(overwritten[i]),
                          i < overwrittenStyles.size() ? overwrittenStyles[i] : ByteStyle{}))
            return 0;
    // Each byte put back moves the caret on, so it is returned to where the run began.
    return CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, start) ? 1 : 0;
}

// --- deletions ---

void UndoDeleteRun::SaveState(UndoList& list) {
    EditState* es = list.lpEditState;
    // This comes before SaveBase, which copies the caret's style into the record. The live caret
    // changes too, and so keeps the style of the byte just deleted. For an object the caret's own
    // style stays.
    if (!IsObjectKind(byteStyle.wKind)) {
        es->wCaretFont = byteStyle.wFont;
        es->bCaretAttr = byteStyle.bAttr;
        es->bCaretColor = byteStyle.bColor;
    }
    SaveBase(list);
}

uint16_t UndoDeleteRun::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, wChar, byteStyle)) return 0;
    // The insertion leaves the caret behind the byte, but this deletion was made with the caret in
    // front of it. The column is unsigned, so a caret at 0 is left there.
    if (es->wCaretColumn) --es->wCaretColumn;
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

// wColumn is where the caret stood before the byte in front of it went. With wColumn 6 the byte
// goes back in at column 5, and the insertion leaves the caret at 6 again. Column 0 has no byte in
// front of it on its line and fails.
uint16_t UndoDeleteBack::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                              PageSetup* ps) {
    if (wColumn == 0 ||
        !CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, static_cast<uint16_t>(wColumn - 1)))
        return 0;
    if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, wChar, byteStyle)) return 0;
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

// To be called before the join, while both lines still exist. The upper ruler is kept as bytes
// rather than as a handle, because the join may free the block. Of the lower paragraph only
// whether it had a ruler is noted, and fKept tells Undo that there is something to restore.
void UndoJoinLines::KeepParagraphs(MemoryManager* heap, const LineRecord& upper, const LineRecord& lower) {
    wUpperFlags = upper.fLineFlags;
    upperRuler.clear();
    if (const uint8_t* ruler = LockLineRuler(heap, &upper)) {
        upperRuler.assign(ruler, ruler + kRulerHeadBytes + RulerEntriesInBlock(ruler) * kRulerEntryBytes);
        UnlockBlock(heap, upper.mhRuler);
    }
    fLowerRuler = (lower.fLineFlags & LF_RULER) != 0;
    fKept = true;
}

namespace {

// Gives the caret paragraph `bytes` as its ruler (none when empty) and frees the one it had.
bool PutParagraphRuler(const FitContext& fc, const std::vector<uint8_t>& bytes) {
    // The old handle has to be read before ApplyParagraphRuler puts the new one in its place.
    MemHandle old = 0;
    if (const LineRecord* line =
            LockLineRecord(fc.doc, fc.heap, fc.es->wCaretLineBlock, fc.es->wCaretLineOffset)) {
        if (line->fLineFlags & LF_RULER) old = line->mhRuler;
        UnlockLineRecord(fc.doc, fc.heap, fc.es->wCaretLineBlock);
    }
    MemHandle ruler = 0;
    if (!bytes.empty()) {
        ruler = AllocBlock(fc.heap, static_cast<uint32_t>(bytes.size()));
        if (!ruler) return false;
        if (void* p = LockBlock(fc.heap, ruler)) {
            std::memcpy(p, bytes.data(), bytes.size());
            UnlockBlock(fc.heap, ruler);
        }
    }
    // A handle of 0, from empty bytes, takes the ruler away.
    if (!ApplyParagraphRuler(fc, ruler, 1)) return false;
    // The old block goes only after the new ruler is in, as the line refers to it until then. On a
    // failure above, it stays in use.
    if (old && old != ruler) FreeBlock(fc.heap, old);
    return true;
}

} // namespace

bool UndoJoinLines::RestoreParagraphs(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                      Selection* sel, PageSetup* ps) {
    // The split leaves the caret on the lower line, and always ends the upper one as a paragraph:
    // a join at a line end inside a paragraph gets that line end back.
    const FitContext fc{hwnd, doc, es, heap, sel, ps};
    if (LineRecord* lower = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        // The link is copied out because the lower line may not be read once it is unlocked.
        const uint16_t hb = lower->wPrevBlock, ho = lower->wPrevOffset;
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        if (LineRecord* upper = LockLineRecord(doc, heap, hb, ho)) {
            constexpr uint16_t kEnds = LF_HARDEND | LF_SOFTEND;
            // Only the two line end bits come from the record; the upper line's other flags stay
            // as the split left them.
            upper->fLineFlags = static_cast<uint16_t>((upper->fLineFlags & ~kEnds) | (wUpperFlags & kEnds));
            UnlockLineRecord(doc, heap, hb);
        }
    }
    const bool inParagraph = (wUpperFlags & LF_SOFTEND) && !(wUpperFlags & LF_HARDEND);
    // This must run before the caret moves up, since PutParagraphRuler works on the caret's
    // paragraph. The split kept the ruler, so a lower paragraph that had none of its own loses it
    // here.
    if (!inParagraph && !fLowerRuler && !PutParagraphRuler(fc, {})) return false;
    // wBack is the distance from the recorded caret line up to the upper line of the join.
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine - wBack, 0)) return false;
    // Two lines of one paragraph joined: no paragraph took another's format, and layout takes the
    // line end back where it likes.
    if (inParagraph)
        return !(es->wViewFlags & VF_WRAP) || ReformatFrom(hwnd, doc, es, heap, sel, ps, 1) != -1;
    // The caret now stands in the upper paragraph, which gets back the flags and ruler
    // KeepParagraphs stored. An empty upperRuler leaves it without one.
    ApplyParagraphFlags(fc, PC_SETALL | (wUpperFlags & kParagraphFlagBits), 1, 1);
    return PutParagraphRuler(fc, upperRuler);
}

namespace {

// The length of the line in front of the caret line when that line ends softly, else -1.
int32_t SoftLineInFront(DocContext* doc, EditState* es, MemoryManager* heap) {
    const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return -1;
    const uint16_t pb = line->wPrevBlock, po = line->wPrevOffset;
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    // The first line has none in front of it. The answer is -1 and not 0, because 0 is a possible
    // line length.
    if (es->dwCaretLine == 0) return -1;
    const LineRecord* prev = LockLineRecord(doc, heap, pb, po);
    if (!prev) return -1;
    const bool soft = (prev->fLineFlags & LF_SOFTEND) && !(prev->fLineFlags & LF_HARDEND);
    const int32_t used = prev->UsedLen;
    UnlockLineRecord(doc, heap, pb);
    return soft ? used : -1;
}

} // namespace

uint16_t UndoJoinLines::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps) {
    if (dwLine < wBack || !CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine - wBack, wColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    // A Delete past the end of a wrapped line joined two lines of one paragraph; when layout has
    // broken the paragraph at the join point again, only the fill blanks in front of it go. A
    // split there would leave an empty line that layout takes away, and the trim its neighbour.
    const bool inParagraph = fKept && (wUpperFlags & LF_SOFTEND) && !(wUpperFlags & LF_HARDEND);
    // Column 0 is what AdjustForInsert makes of the join point when layout moves the bytes down
    // from exactly there, so it is the sign that the paragraph may be broken at that point again.
    if (wBack == 0 && wPad && inParagraph && wColumn == 0) {
        const int32_t above = SoftLineInFront(doc, es, heap);
        if (above >= 0) {
            // The fill blanks now end the line above, so the caret goes to that line's end before
            // they are trimmed.
            if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine - 1, static_cast<uint16_t>(above)))
                return 0;
            return e.trimCaretLine && e.trimCaretLine(hwnd, doc, es, heap, sel, ps, wPad) ? 1 : 0;
        }
    }
    if (!e.insertBreak || !e.insertBreak(hwnd, doc, es, heap, sel, ps)) return 0;
    // RestoreParagraphs counts on the caret being on the lower line, where the split has just left
    // it, so no caret move may come between the two.
    if (fKept && !RestoreParagraphs(hwnd, doc, es, heap, sel, ps)) return 0;
    if (wBack) return CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, 0) ? 1 : 0;
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    // Trimming comes last, because only after the split are the fill blanks at the end of the
    // upper line.
    if (wPad && (!e.trimCaretLine || !e.trimCaretLine(hwnd, doc, es, heap, sel, ps, wPad))) return 0;
    return 1;
}

void UndoJoinLines::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    if (dwLine < wBack) return;
    uint32_t line = dwLine - wBack;
    AdjustPosForInsert(line, wColumn, count, bp, true);
    dwLine = line + wBack;
}

void UndoJoinLines::AdjustForRemove(uint16_t, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                                    uint16_t moved, const BreakParam& bp) {
    if (dwLine < wBack) return;
    // The upper line is followed here too, as wColumn is a column of that line.
    uint32_t line = dwLine - wBack;
    AdjustPosForRemove(line, wColumn, fLineRemoved, srcColumn, destColumn, moved, bp);
    dwLine = line + wBack;
}

// --- breaks ---

uint16_t UndoInsert::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps) {
    // The deletion works backward from the recorded caret, so the record must hold the position
    // behind the break, not the one where it was typed.
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    const int16_t r = e.deleteBackward ? e.deleteBackward(hwnd, doc, es, heap, sel, ps, 0) : 0;
    // Set after the deletion so that whatever line top and style it left are overwritten, also
    // when it failed.
    es->wCaretLineTop = wLineTop;
    RestoreStyle(*this, es);
    return static_cast<uint16_t>(r);
}

uint16_t UndoInsertParagraph::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps) {
    // One forward deletion at column 0 of dwLine takes the empty paragraph away. wColumn is used
    // only after that, when the line it counts in is back at dwLine.
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, 0)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.deleteForward || !e.deleteForward(hwnd, doc, es, heap, sel, ps, 0)) return 0;
    const bool placed = CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn);
    RestoreStyle(*this, es);
    return placed ? 1 : 0;
}

// --- ranges ---

void UndoRangeRecord::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    // The two ends and the recorded caret are separate positions and each is moved. Text that
    // leaves exactly at an end does not take that end along here; UndoInsertRange treats its start
    // differently.
    AdjustPosForInsert(rRange.dwLineA, rRange.wColumnA, count, bp);
    AdjustPosForInsert(rRange.dwLineB, rRange.wColumnB, count, bp);
    UndoRecord::AdjustForInsert(count, bp);
}

void UndoRangeRecord::AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                      uint16_t destColumn, uint16_t moved, const BreakParam& bp) {
    AdjustPosForRemove(rRange.dwLineA, rRange.wColumnA, fLineRemoved, srcColumn, destColumn, moved, bp);
    AdjustPosForRemove(rRange.dwLineB, rRange.wColumnB, fLineRemoved, srcColumn, destColumn, moved, bp);
    UndoRecord::AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
}

UndoClearRange::~UndoClearRange() {
    // The record owns both blocks, so the function that puts the fragment back must leave them
    // allocated.
    if (hglbFragment) GlobalFree(hglbFragment);
    if (hglbText) GlobalFree(hglbText);
}

void UndoClearRange::SaveState(UndoList& list) {
    const EditState* es = list.lpEditState;
    const uint32_t start = rRange.dwLineA < rRange.dwLineB ? rRange.dwLineA : rRange.dwLineB;
    // A range within one line leaves its paragraph and ruler standing. Only one that spans lines
    // needs the ruler of the paragraph it starts in, and it has to be read while those lines still
    // exist.
    if (rRange.dwLineA != rRange.dwLineB && es && list.lpDocContext && list.lpHeap) {
        LineCursor lines(list.lpHeap, list.lpDocContext->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* line = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        for (uint32_t n = es->dwCaretLine; line && n > start; --n)
            line = lines.At(line->wPrevBlock, line->wPrevOffset);
        for (uint32_t n = es->dwCaretLine; line && n < start; ++n)
            line = lines.At(line->wNextBlock, line->wNextOffset);
        if (line) {
            const LineRecord copy = *line;
            // Set even when no ruler is found: an empty startRuler then says the paragraph had
            // none, and Undo restores that as well.
            fStartKept = true;
            if (const uint8_t* ruler = LockLineRuler(list.lpHeap, &copy)) {
                startRuler.assign(ruler,
                                  ruler + kRulerHeadBytes + RulerEntriesInBlock(ruler) * kRulerEntryBytes);
                UnlockBlock(list.lpHeap, copy.mhRuler);
            }
        }
    }
    SaveBase(list);
}

namespace {

// Whether the caret paragraph's ruler holds `bytes` (none when empty).
bool CaretRulerIs(DocContext* doc, EditState* es, MemoryManager* heap, const std::vector<uint8_t>& bytes) {
    const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    // A line that cannot be locked counts as a match, so the caller leaves the ruler alone.
    if (!line) return true;
    const LineRecord copy = *line;
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    const uint8_t* ruler = LockLineRuler(heap, &copy);
    if (!ruler) return bytes.empty();
    const size_t n = kRulerHeadBytes + RulerEntriesInBlock(ruler) * kRulerEntryBytes;
    // The lengths are compared first, so memcmp cannot read past the end of `bytes`.
    const bool same = n == bytes.size() && std::memcmp(ruler, bytes.data(), n) == 0;
    UnlockBlock(heap, copy.mhRuler);
    return same;
}

} // namespace

uint16_t UndoClearRange::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                              PageSetup* ps) {
    if (!hglbFragment || !hglbText) return 0;
    const bool aFirst = rRange.dwLineA < rRange.dwLineB ||
                        (rRange.dwLineA == rRange.dwLineB && rRange.wColumnA <= rRange.wColumnB);
    const uint32_t startLine = aFirst ? rRange.dwLineA : rRange.dwLineB;
    const uint16_t startColumn = aFirst ? rRange.wColumnA : rRange.wColumnB;
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, startLine, startColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.insertNativeFragment ||
        !e.insertNativeFragment(hwnd, doc, es, heap, sel, ps, hglbText, hglbFragment, 0, 0))
        return 0;
    // The insertion leaves the caret at the start of what went back in.
    if (fStartKept && !CaretRulerIs(doc, es, heap, startRuler) &&
        !PutParagraphRuler(FitContext{hwnd, doc, es, heap, sel, ps}, startRuler))
        return 0;
    // The range as the insertion leaves it in the Selection (B its start), which the layout kept
    // true; the recorded end may have drifted while the text was out.
    Selection range = rRange;
    if (sel) {
        // The recorded direction is kept. With A first, A takes the Selection's B, which is the
        // start, and B takes its A; otherwise each end is copied to its own name.
        const bool bFirst = !aFirst;
        (bFirst ? range.dwLineB : range.dwLineA) = sel->dwLineB;
        (bFirst ? range.wColumnB : range.wColumnA) = sel->wColumnB;
        (bFirst ? range.dwLineA : range.dwLineB) = sel->dwLineA;
        (bFirst ? range.wColumnA : range.wColumnB) = sel->wColumnA;
    }
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, range.dwLineB, range.wColumnB)) return 0;
    // With the caret at the upper end when the range went, the record holds the format of the
    // paragraph the range starts in.
    if (rRange.dwLineA > rRange.dwLineB) {
        const FitContext fc{hwnd, doc, es, heap, sel, ps};
        ApplyParagraphFlags(fc, PC_ALIGNMENT | (bAlign & LF_ALIGNMASK), 1, 1);
        // The spacing is stored as one byte and has to be shifted back to its place in the flags:
        // a bSpacing of 2 becomes 0x200 before the mask.
        ApplyParagraphFlags(fc, PC_SPACING | ((static_cast<uint32_t>(bSpacing) << 8) & LF_SPACINGMASK), 1, 1);
    }
    if (sel) {
        // The range carries a link of its own, so the Selection's link is saved over the copy;
        // otherwise the ranges chained behind it would be lost.
        Selection* next = sel->lpNextRange;
        *sel = range;
        sel->lpNextRange = next;
    }
    es->wStateFlags |= SF_SELECTION;
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_OBJECTSELECTED) |
                                            (wObjectSelected ? SF_OBJECTSELECTED : 0));
    RestoreStyle(*this, es);
    es->wCaretLineTop = wLineTop;
    return 1;
}

uint16_t UndoInsertRange::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                               PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, rRange.dwLineB, rRange.wColumnB)) return 0;
    // The deletion works on the Selection, so the inserted range is written there first, again
    // without losing the link to the next range.
    if (sel) {
        Selection* next = sel->lpNextRange;
        *sel = rRange;
        sel->lpNextRange = next;
    }
    es->wStateFlags |= SF_SELECTION | SF_OBJECTSELECTED;
    const UndoEdits& e = EditsForUndo();
    uint16_t refused = 0;
    // A refused range can still give a non-zero result although its text is in place, so `refused`
    // counts as a failure too.
    if (!e.deleteSelection || !e.deleteSelection(hwnd, doc, es, heap, sel, ps, 0, 0, &refused) || refused)
        return 0;
    RestoreStyle(*this, es);
    es->wCaretLineTop = wLineTop;
    AfterRangeRemoved(doc, es, heap);
    // The deletion that made room for the insertion is undone second, as its positions count in
    // the text without the inserted range.
    return pDeletion ? pDeletion->Undo(hwnd, doc, es, heap, sel, ps) : 1;
}

void UndoInsertRange::SaveState(UndoList& list) {
    // When the insertion replaced a selection, the head is the record of that deletion. It leaves
    // the list and belongs to this record, so one undo turns back both steps. This has to happen
    // before SaveState makes this record the head.
    if (fTakesDeletion && list.HeadRecord()) pDeletion.reset(static_cast<UndoRecord*>(list.RemoveHead()));
    UndoRangeRecord::SaveState(list);
}

void UndoInsertRange::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    // The start of the inserted text goes along when the moved bytes begin right at it, while the
    // other end stays on the upper line in that case. fStartA tells which end is the start.
    AdjustPosForInsert(rRange.dwLineA, rRange.wColumnA, count, bp, fStartA);
    AdjustPosForInsert(rRange.dwLineB, rRange.wColumnB, count, bp, !fStartA);
    UndoRecord::AdjustForInsert(count, bp);
    // The owned deletion is no longer in the list, so no one else would adjust it.
    if (pDeletion) pDeletion->AdjustForInsert(count, bp);
}

void CloseInsertRange(UndoList* list, const UndoRecord* record, const EditState* es) {
    // `record` is only compared with the head. If another record has taken the head since, the
    // call changes nothing.
    if (!list || !record || list->HeadRecord() != record) return;
    auto* range = dynamic_cast<UndoInsertRange*>(list->HeadRecord());
    if (!range) return;
    uint32_t& line = range->fStartA ? range->rRange.dwLineB : range->rRange.dwLineA;
    uint16_t& column = range->fStartA ? range->rRange.wColumnB : range->rRange.wColumnA;
    // The insertion is over and the caret stands behind it, so the caret gives both the open end
    // of the range and the record's own position.
    line = range->dwLine = es->dwCaretLine;
    column = range->wColumn = es->wCaretColumn;
}

void UndoInsertRange::AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                      uint16_t destColumn, uint16_t moved, const BreakParam& bp) {
    UndoRangeRecord::AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
    // The owned deletion follows this move as well, for the same reason as in AdjustForInsert.
    if (pDeletion) pDeletion->AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
}

// --- pictures ---

UndoDeleteObject::~UndoDeleteObject() {
    // A record that still holds object bytes when it goes, for example because it fell off the end
    // of the list, releases the object they stand for.
    if (!abObject.empty() && EditsForUndo().releasePictureObject)
        EditsForUndo().releasePictureObject(abObject);
}

uint16_t UndoDeleteObject::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                Selection* sel, PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    RestoreStyle(*this, es);
    const UndoEdits& e = EditsForUndo();
    if (!e.replacePictureObject ||
        !e.replacePictureObject(hwnd, doc, es, heap, sel, ps, abObject, fAdvanceCaret))
        return 0;
    // The caret may now stand on the other side of the picture, so its x is measured again from
    // the column.
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

} // namespace kw::rtc
