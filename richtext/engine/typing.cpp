/*
 * Carries out typed characters, tabs and paragraph breaks at the caret and keeps text, runs,
 * heights, caret and window in step. An edit checks whether the line refuses it, changes the bytes
 * and then fits the runs to them through SplitMergeRuns; layout and painting follow in Reformat
 * and FinishEdit. InsertChar gathers waiting keystrokes so that this last stage runs once for a
 * batch. The methods share the caret fields of the EditState, which must name a real line. A
 * refused edit answers 1 like a finished one, so a caller that must know whether something changed
 * has to compare, as BreakForInsertion does.
 */
#include "richtext/engine/typing.h"

#include <cstring>

#include "richtext/engine/cut.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/char_format.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/rulers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The caret's LineRecord, locked for as long as the scope lives.
class LineLock {
public:
    // The block is kept from pos, so the unlock meets the same block even when the caret has moved
    // on meanwhile. The context is held by reference and must outlive the lock. A line that cannot
    // be locked leaves the pointer null, and then nothing is unlocked.
    LineLock(const FitContext& w, uint32_t pos)
        : w_(w), block_(PosBlock(pos)), line(LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos))) {}
    ~LineLock() {
        if (line) UnlockLineRecord(w_.doc, w_.heap, block_);
    }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;
    explicit operator bool() const { return line != nullptr; }

private:
    const FitContext& w_;
    uint16_t block_;

public:
    LineRecord* line;
};

bool IsProtected(const EditState* es, const LineRecord* line) {
    return !(es->wOptionFlags & OF_IGNOREPROTECT) && (line->fLineFlags & LF_PROTECTED);
}

// The line's text grown to hold at least `need` bytes; false when memory ran out.
bool GrowText(const FitContext& w, LineRecord* line, uint32_t need) {
    // Text that already has room stays where it is. Otherwise the handle may change, and it is
    // stored only after the growth succeeded, so a failure leaves the line with its old text.
    if (line->mhText) {
        if (const void* p = LockBlock(w.heap, line->mhText)) {
            const uint32_t room = LockedBlockBytes(p);
            UnlockBlock(w.heap, line->mhText);
            if (room >= need) return true;
        }
    }
    const MemHandle h = GrowBlock16(w.hwnd, w.doc, w.heap, line->mhText, need);
    if (!h) return false;
    line->mhText = h;
    return true;
}

void NoteHeight(EditState* es, const LineRecord* line) {
    const uint16_t h = LineHeight(*line);
    if (h != es->wCaretLineHeight) {
        es->wCaretLineHeight = h;
        es->wStateFlags |= SF_HEIGHTCHANGED;
    }
}

// Opens a gap of `n` bytes at `column` (blanks fill the space up to a column beyond the text)
// and answers the text, locked; the caller writes the gap and unlocks. Null on no memory.
uint8_t* OpenGap(const FitContext& w, LineRecord* line, uint16_t column, uint16_t n, uint16_t* fill) {
    // With 5 bytes used, column 8 and n 1 the fill is 3: blanks go to 5 to 7, the gap is byte 8
    // and UsedLen becomes 9. With column 2 the fill is 0 and bytes 2 to 4 move to 3 to 5. The runs
    // do not cover the new bytes yet; the caller must see to that.
    const uint16_t used = line->UsedLen;
    *fill = column > used ? static_cast<uint16_t>(column - used) : 0;
    if (!GrowText(w, line, static_cast<uint32_t>(used) + *fill + n)) return nullptr;
    auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText));
    if (!t) return nullptr;
    if (*fill)
        std::memset(t + used, ' ', *fill);
    else
        std::memmove(t + column + n, t + column, used - column);
    line->UsedLen = static_cast<uint16_t>(used + *fill + n);
    return t;
}

int16_t InsertCharCore(const FitContext& w, uint16_t ch, int16_t fUndo);

// How the run before the caret differs from the caret style (FC_* bits); an object's run always
// differs in style.
uint16_t TypedStyleChange(const FitContext& w, const LineRecord* line, uint16_t column) {
    // At column 0 there is no byte before the caret, so the run at the line's start is compared
    // instead.
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(w.doc, w.heap, line, column ? static_cast<uint16_t>(column - 1) : 0, &start, &rb, &ro);
    if (!ro) return 0;
    RunCursor runs(w.heap, w.doc->hglbRunTable);
    const TextRun* r = runs.At(rb, ro);
    if (!r) return 0;
    if (IsObjectKind(r->wKind)) return FC_STYLE;
    const EditState* es = w.es;
    uint16_t diff = 0;
    // Different font numbers may differ in face or only in size, so the table's entries are
    // compared. Without a table the change counts as one of face.
    if (r->wFont != es->wCaretFont)
        diff =
            FontTableOf(w.doc) ? CompareFontEntries(FontTableOf(w.doc), r->wFont, es->wCaretFont) : FC_FACE;
    if (r->bAttr != es->bCaretAttr || r->wKind != es->wCaretObject || r->bColor != es->bCaretColor)
        diff |= FC_STYLE;
    return diff;
}

void NotifyTypedStyle(const FitContext& w, uint16_t diff) {
    // A change of face is told in place of one of size, not besides it; a style change comes on
    // top. The first message may have closed the window, hence the check before the second.
    if (diff & FC_FACE)
        NotifyParent(w.hwnd, VXN_FONTCHANGED, w.es);
    else if (diff & FC_SIZE)
        NotifyParent(w.hwnd, VXN_FONTSIZECHANGED, w.es);
    if ((diff & FC_STYLE) && StillHasBlock(w.hwnd)) NotifyParent(w.hwnd, VXN_CHARFORMATCHANGED, w.es);
}

} // namespace

// The context points into the block and owns nothing, so it is good only as long as the block is.
// It carries no page setup.
FitContext WorkerOf(HWND hwnd, EngineBlock* b) {
    return FitContext{hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr};
}

bool IsFieldLine(const EditState* es, const LineRecord* line) {
    return (line->bLineState == 1 || line->bLineState == 6) && es->wCaretObject != RK_TEXT2;
}

bool LineHooksRefuse(const FitContext& w) {
    const EditState* es = w.es;
    const auto low = static_cast<uint16_t>(es->dwCaretLine),
               high = static_cast<uint16_t>(es->dwCaretLine >> 16);
    // Two questions are asked: a zero from the first means no objection, and only otherwise is the
    // second put, whose zero refuses.
    if (!HookZero4(es->wCaretLineBlock, es->wCaretLineOffset, es->wCaretColumn, es->wCaretObject))
        return false;
    return HookZero6(es->wCaretLineBlock, es->wCaretLineOffset, es->wCaretColumn, es->wCaretObject, low,
                     high) == 0;
}

// A caret of kind RK_TEXT2 passes both the protection and the field check, but not the hooks.
bool CaretLineRefusesTyping(const FitContext& w, const LineRecord* line) {
    return (IsProtected(w.es, line) && w.es->wCaretObject != RK_TEXT2) || IsFieldLine(w.es, line) ||
           LineHooksRefuse(w);
}

// A packed position of 0 names the last line; callers test for it to keep the caret in front of
// that line's end mark.
uint32_t CaretLinePos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

// Position and column are read from the EditState, so the line passed must be the caret's and the
// column already final.
void SetCaretX(const FitContext& w, const LineRecord* line) {
    w.es->dwCaretX = static_cast<uint32_t>(
        LineColumnToX(w.doc, w.es, w.heap, w.ps, CaretLinePos(w.es), line, w.es->wCaretColumn));
}

namespace {

// Moves the caret line's top up when its bottom would pass the window's; true when it moved.
bool KeepCaretLineInView(const FitContext& w) {
    EditState* es = w.es;
    uint16_t height = 0;
    {
        LineLock lock(w, CaretLinePos(es));
        if (lock) height = LineHeight(*lock.line);
    }
    if (es->wCaretLineTop + height <= es->rcView.bottom) return false;
    // With a bottom of 300, a height of 20 and a top of 290 the top becomes 280 and the origin
    // grows by 10, so their sum stays the same. A line taller than the window starts at 0.
    int16_t top = static_cast<int16_t>(es->rcView.bottom - height);
    if (top < 0) top = 0;
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - (top - es->wCaretLineTop));
    es->wCaretLineTop = top;
    return true;
}

void RepaintCaretLine(const FitContext& w) {
    EditState* es = w.es;
    ScrollAndRepaint(w.hwnd, nullptr, w.doc, es, w.heap, w.sel, w.ps, CaretLinePos(es), CaretLineWindowY(es),
                     0, es->dwCaretLine, kRepaintLine);
}

// Needs the scroll position from before the edit. With drawing off nobody is told.
void TellHScrolled(const FitContext& w, uint32_t oldScrollX) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_DRAWING) || es->dwScrollX == oldScrollX) return;
    NotifyHScrolled(w.hwnd, es, oldScrollX);
    if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
}

void TellLinesMoved(const FitContext& w, uint32_t oldLine, uint32_t oldCount) {
    EditState* es = w.es;
    if (es->dwCaretLine == oldLine && es->dwLineCount == oldCount) return;
    NoOpHook3(0, 0, 0);
    if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
}

// ReformatFrom when lines wrap: 1 when it repainted, 0 when not, -1 on failure.
int16_t Reformat(const FitContext& w) {
    // The mark is set even when lines do not wrap. The 0 answered then leaves the painting to the
    // caller.
    MarkRelayoutFromCaret(w.es);
    if (!(w.es->wViewFlags & VF_WRAP)) return 0;
    return ReformatFrom(w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps, 0);
}

// In free scrolling a caret outside the window brings the view back to it before a character
// goes in.
void BringFreeViewToCaret(const FitContext& w) {
    EditState* es = w.es;
    if (!(es->wOptionFlags & OF_FREESCROLL)) return;
    // An origin between minus the window's height and 0 leaves the view alone: with a height of
    // 300, -120 passes, while 40 or -301 brings the view back.
    const int64_t origin = Int64Value(es->qwViewOrigin);
    if (origin <= 0 && origin >= -static_cast<int64_t>(es->rcView.bottom)) return;
    if (!w.hwnd) {
        RememberViewTop(w.doc, es, w.heap);
        return;
    }
    SetFreeScroll(w.hwnd, w.doc, es, w.heap, 1);
    RefreshView(w.hwnd, es, 0);
}

// A typed tab past the window's right edge moves the view right far enough to show it.
void ShowTypedTab(const FitContext& w) {
    EditState* es = w.es;
    const int32_t width = static_cast<uint16_t>(es->rcView.right);
    const auto x = static_cast<int32_t>(es->dwCaretX);
    if (x <= width) return;
    if (!(es->wStateFlags & SF_DRAWING)) {
        ScrollCaretXIntoView(es);
        return;
    }
    const uint32_t old = es->dwScrollX;
    ScrollViewBy(w.hwnd, nullptr, w.doc, es, w.heap, es->wCaretLineTop, 2, static_cast<int16_t>(x - width),
                 0);
    if (!StillHasBlock(w.hwnd)) return;
    // The caret's x counts from the window's left edge, so it shrinks by what the view really
    // moved, not by what was asked. With a width of 500 and x 540, a move of 40 leaves it at 500.
    es->dwCaretX = static_cast<uint32_t>(x - static_cast<int32_t>(es->dwScrollX - old));
    if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
}

} // namespace

// Wants scroll position, line number and line count from before the edit, as it finds out what to
// paint and tell by comparing. When Reformat has repainted, only the news about lines is left to
// send; otherwise the caret is brought into view here. A window closed on the way ends it with 1,
// since the edit itself is done.
int16_t FinishEdit(const FitContext& w, uint32_t oldScrollX, uint32_t oldLine, uint32_t oldCount) {
    EditState* es = w.es;
    const int16_t repainted = Reformat(w);
    if (repainted < 0) return 0;
    if (!repainted) {
        // An editor that grows with its text takes its new width before the caret is kept in
        // view, so that the text does not scroll inside it.
        const bool fitsWidth = w.hwnd && (es->wStateFlags & SF_HOSTSTYLE) && (es->wMiscFlags & MF_FITPARENT);
        if (fitsWidth) {
            if (es->wStateFlags & SF_DRAWING) RepaintCaretLine(w);
            if (!StillHasBlock(w.hwnd)) return 1;
            FieldEditorFitWidth(w.hwnd, w.doc, es, w.heap, w.ps);
            if (!StillHasBlock(w.hwnd)) return 1;
        }
        const bool moved = KeepCaretLineInView(w);
        ScrollCaretXIntoView(es);
        if (es->wStateFlags & SF_DRAWING) {
            // A view that moved in either direction needs a full repaint. If it stood still the
            // caret line is enough, and a field editor fitted above has painted that line already.
            if (moved || es->dwScrollX != oldScrollX)
                RefreshView(w.hwnd, es, 0);
            else if (!fitsWidth)
                RepaintCaretLine(w);
        }
        if (w.hwnd && !StillHasBlock(w.hwnd)) return 1;
        TellHScrolled(w, oldScrollX);
    }
    TellLinesMoved(w, oldLine, oldCount);
    return 1;
}

int16_t InsertChar(const FitContext& w, uint16_t ch, int16_t fUndo) {
    EditState* es = w.es;
    // Taken before the first character, so that FinishEdit compares with the state before the
    // whole batch.
    const uint32_t oldScrollX = es->dwScrollX, oldLine = es->dwCaretLine, oldCount = es->dwLineCount;
    int16_t result = InsertCharCore(w, ch, fUndo);
    // A style notification may have closed the window.
    const auto alive = [&w] { return !w.hwnd || StillHasBlock(w.hwnd); };
    // Characters typed ahead go in as one batch, laid out and painted once before anything else
    // runs, through the same filter as a typed character.
    MSG m{};
    // alive() stands before anything read from es, which is part of the window's block. The key
    // press is only looked at and stays in the queue, while a waiting WM_CHAR is taken out; the
    // count of 100 bounds one batch.
    while (result && alive() && es->wTypeAhead < 100 && w.hwnd &&
           PeekMessage(&m, w.hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) &&
           PeekMessage(&m, w.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD)) {
        ++es->wTypeAhead;
        // A character the filter turns down has already left the queue and is dropped.
        if (IsTypedByte(static_cast<uint8_t>(m.wParam)) && es->wCaretObject < RK_LINE)
            result = InsertCharCore(w, static_cast<uint16_t>(m.wParam), fUndo);
    }
    if (!alive()) return result;
    es->wTypeAhead = 0;
    // Runs after a failed character too, since earlier ones of the batch may have gone in and must
    // be laid out and shown.
    if (!FinishEdit(w, oldScrollX, oldLine, oldCount)) return 0;
    return result;
}

namespace {

// Puts in one character and leaves the layout to FinishEdit, so that InsertChar can call it many
// times over. It answers 1 also when the line refuses, and 0 when a line cannot be locked or
// memory runs out.
int16_t InsertCharCore(const FitContext& w, uint16_t ch, int16_t fUndo) {
    EditState* es = w.es;
    {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return 0;
        // The refusal comes before anything has changed. The lock ends with this block because the
        // steps below may remove or split the line.
        if (CaretLineRefusesTyping(w, lock.line)) {
            MessageBeep(0);
            return 1;
        }
    }
    // Without PF_TYPEREPLACES the selection is only dropped and its text stays; with
    // OF_SHIFTDELETECUTS it is cut; otherwise it is deleted under the caller's undo setting.
    if (es->wStateFlags & SF_SELECTION) {
        if (!(es->wPaneFlags & PF_TYPEREPLACES)) {
            es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
            SetSelectionActive(es, w.sel, 0);
            RefreshView(w.hwnd, es, 0);
        } else if (es->wOptionFlags & OF_SHIFTDELETECUTS) {
            if (!CutSelection(w, 1)) return 0;
        } else {
            bool refused = false;
            if (!DeleteSelection(w, 1, fUndo, &refused)) return 0;
        }
    }
    if (!MarkDocumentModified(w.hwnd, es)) return 1;
    bool broke = false;
    {
        uint16_t used = 0, end = 0;
        {
            LineLock lock(w, CaretLinePos(es));
            if (!lock) return 0;
            used = lock.line->UsedLen;
            end = TextEndOf(*lock.line, CaretLinePos(es));
        }
        // The caret may stand beyond the text, where blanks will fill in, so the longer of the two
        // counts. The line is broken 16 bytes ahead of the limit: for a limit L, a length of L -
        // 16 breaks and L - 17 does not.
        const uint32_t longest = used > es->wCaretColumn ? used : es->wCaretColumn;
        if (longest + 16 >= kMaxTypedLine) {
            const uint16_t column = es->wCaretColumn;
            const uint32_t x = es->dwCaretX, number = es->dwCaretLine;
            const int16_t top = es->wCaretLineTop;
            const uint16_t object = es->wCaretObject;
            // At or past the end of the text the head keeps all of it, and typing goes on on the
            // new line; inside the text it goes on at the end of the head.
            const bool atEnd = column >= end;
            if (atEnd) es->wCaretColumn = end;
            // The break splits the line whatever the typing mode, and is a step of its own.
            const uint16_t mode = es->wViewFlags & VF_INSERT;
            es->wViewFlags |= VF_INSERT;
            const int16_t split = InsertBreak(w, 0, 1, fUndo, 1);
            // Only the insert bit is restored; the other view flags keep what the break left.
            es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_INSERT) | mode);
            if (!split) return 0;
            // InsertBreak leaves the caret at the start of the tail, and the head is the record
            // before it. The saved column is now the head's length, so the number, x and top from
            // before the break fit again.
            if (!atEnd) {
                LineLock tail(w, CaretLinePos(es));
                if (!tail) return 0;
                es->wCaretLineBlock = tail.line->wPrevBlock;
                es->wCaretLineOffset = tail.line->wPrevOffset;
                es->wCaretColumn = column;
                es->dwCaretX = x;
                es->dwCaretLine = number;
                es->wCaretLineTop = top;
            }
            // InsertBreak can clear the caret's object kind, which the character still needs.
            es->wCaretObject = object;
            broke = true;
        }
    }
    if (broke && (es->wStateFlags & SF_DRAWING)) RefreshView(w.hwnd, es, 0);
    BringFreeViewToCaret(w);
    // Read only now, for the break may have put the caret on another line.
    const uint32_t pos = CaretLinePos(es);
    LineLock lock(w, pos);
    if (!lock) return 0;
    LineRecord* line = lock.line;
    const bool last = pos == 0;
    // The last byte of the last line is its end mark, and typing stays in front of it: with 6
    // bytes used, column 6 becomes 5.
    if (last && line->UsedLen && es->wCaretColumn >= line->UsedLen)
        es->wCaretColumn = static_cast<uint16_t>(line->UsedLen - 1);
    uint16_t column = es->wCaretColumn;
    const bool overwrite = !(es->wViewFlags & VF_INSERT);
    const bool atEnd = column >= TextEndOf(*line, pos);
    // -1 stands for no byte replaced, as no byte has that value.
    int16_t replaced = -1;
    ByteStyle replacedStyle{};
    // The style must be read while a run still covers the byte.
    if (overwrite && !atEnd) replacedStyle = ByteStyleAt(w.doc, w.heap, line, column);
    // Typing over never consumes an object: the character goes in in front of it.
    if (overwrite && !atEnd && !IsObjectKind(replacedStyle.wKind)) {
        // The runs give up the byte first, while UsedLen still counts it; then the text closes
        // over it and the length follows.
        AdjustRunsAfterEdit(w.hwnd, w.doc, es, w.heap, line, column, -1, 0);
        if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
            replaced = t[column];
            std::memmove(t + column, t + column + 1, line->UsedLen - column - 1);
            UnlockBlock(w.heap, line->mhText);
        }
        --line->UsedLen;
    }
    const uint16_t usedBefore = line->UsedLen;
    uint16_t fill = 0;
    uint8_t* text = OpenGap(w, line, column, 1, &fill);
    if (!text) return 0;
    text[column] = static_cast<uint8_t>(ch);
    UnlockBlock(w.heap, line->mhText);
    // Recorded while column and line are still those the character was typed at. The record also
    // carries the number of blanks filled in and the replaced byte with its style, which the line
    // itself no longer shows.
    RecordEdit(w.hwnd, w.doc, es,
               EditRecord{EditKind::Typing, fill, column, es->dwCaretLine, 0, 0, replaced, replacedStyle});
    // OpenGap has counted blanks and character together. With 5 bytes used and the caret at 8,
    // UsedLen goes from 9 back to 8 while the runs take in 3 bytes at 5, and then to 9 again.
    if (fill) {
        // The runs first cover the blanks, then the character goes in at the caret.
        line->UsedLen = static_cast<uint16_t>(usedBefore + fill);
        if (line->wFirstRunOffset) AdjustRunsAfterEdit(w.hwnd, w.doc, es, w.heap, line, usedBefore, fill, 0);
        line->UsedLen = static_cast<uint16_t>(line->UsedLen + 1);
    }
    // Asked before SplitMergeRuns, which changes the runs around the new byte.
    const uint16_t styleChange = TypedStyleChange(w, line, column);
    // The document grows by the difference only, so the old height is needed first: a line going
    // from 16 to 20 adds 4.
    const int32_t before = LineHeight(*line);
    if (!SplitMergeRuns(w.hwnd, w.doc, es, w.heap, line, 1)) return 0;
    AddDocHeight(es, LineHeight(*line) - before);
    NoteHeight(es, line);
    // The column moves only after the runs are in, because SplitMergeRuns works at the caret's
    // column.
    es->wCaretColumn = static_cast<uint16_t>(column + 1);
    SetCaretX(w, line);
    NotifyTypedStyle(w, styleChange);
    return 1;
}

// What a break's split takes of memory, had before anything changes so that a break memory
// refuses leaves the line as it was: room for the runs the split makes, and the head's text block
// of k bytes (its text follows the text before it, as a load makes them one after another).
bool MakeSplitRoom(const FitContext& w, uint32_t pos, uint16_t k, MemHandle* headText) {
    *headText = 0;
    uint32_t slots[2] = {0, kHintTakenBefore};
    // The slots are handed back at once: only the room for them is wanted here, and the split
    // takes its own later.
    if (!TakeRunSlots(w.hwnd, w.doc, w.es, w.heap, slots, 2, slots)) return false;
    GiveBackSlots(w.doc, w.heap, true, slots, 2);
    // With nothing before the caret the head stays empty and needs no text block.
    if (k == 0) return true;
    MemHandle before = 0;
    {
        LineCursor lines(w.heap, w.doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
        if (!line) return false;
        if (const LineRecord* prev = lines.At(line->wPrevBlock, line->wPrevOffset)) before = prev->mhText;
    }
    *headText = GrowBlock16(w.hwnd, w.doc, w.heap, 0, k, before);
    return *headText != 0;
}

// The bytes before `k` move to the empty head line in front, into the block made for them; the
// line keeps the rest.
bool SplitLineText(const FitContext& w, LineRecord* head, LineRecord* line, uint16_t k, MemHandle headText) {
    if (k == 0) return true;
    uint32_t lastRun = 0;
    // Cutting the runs can fail, so it comes before any byte moves. The text block made for the
    // head belongs to this method until it is hung on the head, and is freed on failure.
    if (!CutRunsBefore(w.hwnd, w.doc, w.es, w.heap, head, line, k, &lastRun)) {
        FreeBlock(w.heap, headText);
        return false;
    }
    head->mhText = headText;
    auto* to = static_cast<uint8_t*>(LockBlock(w.heap, head->mhText));
    auto* from = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText));
    if (to && from) {
        // With 6 bytes of text and k 2, the head gets bytes 0 and 1, and the other 4 move to the
        // front of the line's own block.
        std::memcpy(to, from, k);
        std::memmove(from, from + k, line->UsedLen - k);
    }
    if (to) UnlockBlock(w.heap, head->mhText);
    if (from) UnlockBlock(w.heap, line->mhText);
    head->UsedLen = k;
    line->UsedLen = static_cast<uint16_t>(line->UsedLen - k);
    return true;
}

// A field line (state 1 or 6) whose next line is hidden.
bool FieldLineBeforeHiddenLine(const FitContext& w, uint32_t pos) {
    uint16_t nb = 0, no = 0;
    {
        LineLock lock(w, pos);
        if (!lock || (lock.line->bLineState != 1 && lock.line->bLineState != 6)) return false;
        nb = lock.line->wNextBlock;
        no = lock.line->wNextOffset;
    }
    // The lock on the first line has ended by now. A next line that cannot be locked counts as not
    // hidden.
    LineLock next(w, PackPos(nb, no));
    return next && !(next.line->fLineFlags & LF_VISIBLE);
}

// Answers the new state of the line behind the break and puts that of the one in front in
// headState. State 5 gives 7 in front and 8 behind, 7 gives 7 and 0, 8 gives 0 and 8 with a full
// repaint, and 1 takes the default with 1 in front and 2 behind.
uint8_t SplitState(uint8_t state, uint8_t* headState, bool* fullRefresh) {
    *headState = state;
    switch (state) {
    case 0: return 0;
    case 5: *headState = 7; return 8;
    case 7: return 0;
    case 8:
        *headState = 0;
        *fullRefresh = true;
        return 8;
    default: return 2;
    }
}

} // namespace

// Splits by putting a new record in front for the bytes before the caret, while the caret's record
// keeps the rest, so the caret's block and offset need no change. In overwrite mode, other than on
// the last line, nothing is split and the caret just goes to the start of the next line. With
// fKeepRuler the part behind the break gets its own copy of the ruler, otherwise none.
int16_t InsertBreak(const FitContext& w, int16_t fRepaint, int16_t fKeepRuler, int16_t fUndo,
                    int16_t fHardBreak) {
    EditState* es = w.es;
    const uint32_t pos = CaretLinePos(es);
    {
        LineLock lock(w, pos);
        if (!lock) return 0;
        if (IsProtected(es, lock.line)) {
            MessageBeep(0);
            return 1;
        }
    }
    if (es->wCaretObject > RK_MARK4) es->wCaretObject = 0;
    const uint32_t oldScrollX = es->dwScrollX, oldLine = es->dwCaretLine, oldCount = es->dwLineCount;
    const bool overwrite = !(es->wViewFlags & VF_INSERT);
    const bool last = pos == 0;
    if (!MarkDocumentModified(w.hwnd, es)) return 1;
    bool fullRefresh = false;
    uint16_t headHeight = 0;
    int32_t oldHeight = 0;
    uint32_t headPos = 0;
    bool split = false;
    if (overwrite && !last) {
        uint16_t nb = 0, no = 0, height = 0;
        {
            LineLock lock(w, pos);
            if (!lock) return 0;
            // Leaving a line that ends a page takes the caret on to the next page.
            if (IsPageEnd(*lock.line)) ++es->wPage;
            nb = lock.line->wNextBlock;
            no = lock.line->wNextOffset;
            height = LineHeight(*lock.line);
        }
        es->wCaretLineBlock = nb;
        es->wCaretLineOffset = no;
        es->wCaretColumn = 0;
        es->dwScrollX = 0;
        // Equal heights keep this plain move from asking for a full repaint further down.
        headHeight = height;
        oldHeight = height;
    } else {
        if (!last && FieldLineBeforeHiddenLine(w, pos)) {
            // The callback may move the caret; it goes back where the break was asked for.
            const uint16_t column = es->wCaretColumn;
            const uint32_t number = es->dwCaretLine;
            DefaultCallback13();
            SelectRange(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), column, number);
            fullRefresh = true;
        }
        uint16_t at = 0;
        {
            LineLock lock(w, pos);
            if (!lock) return 0;
            const uint16_t used = lock.line->UsedLen;
            // In overwrite mode on the last line the break goes in front of the end mark wherever
            // the caret stands: 6 bytes used give 5. Elsewhere it goes at the caret, held to the
            // text's length below.
            at = overwrite && last && used ? static_cast<uint16_t>(used - 1) : es->wCaretColumn;
            if (at > used) at = used;
            if (!used) at = 0;
        }
        MemHandle headText = 0;
        // A failure here leaves the line unsplit. The text block belongs to this method until
        // SplitLineText takes it over, so a failing InsertLineRecord must free it.
        if (!MakeSplitRoom(w, pos, at, &headText)) return 0;
        uint16_t hb = 0, ho = 0;
        if (!InsertLineRecord(w.hwnd, w.doc, es, w.heap, pos, PosBlock(pos), PosOffset(pos), &hb, &ho)) {
            if (headText) FreeBlock(w.heap, headText);
            return 0;
        }
        ++es->dwLineCount;
        LineLock headLock(w, PackPos(hb, ho));
        LineLock lock(w, pos);
        if (!headLock || !lock) return 0;
        LineRecord* head = headLock.line;
        LineRecord* line = lock.line;
        head->fLineFlags = SplitHeadFlags(*line, fHardBreak != 0);
        head->bLineMark = line->bLineMark;
        // The paragraph data moves to the head and is taken off the line, so that the two records
        // do not hold the same handle.
        head->mhParaData = line->mhParaData;
        line->mhParaData = 0;
        uint8_t headState = 0;
        line->bLineState = SplitState(line->bLineState, &headState, &fullRefresh);
        head->bLineState = headState;
        if (line->fLineFlags & LF_RULER) {
            // The head takes the old ruler, so the lines behind the break need one of their own or
            // none.
            head->mhRuler = line->mhRuler;
            if (fKeepRuler) {
                MemHandle copy = 0;
                if (CopyRuler(w.heap, line->mhRuler, &copy) && copy) {
                    const MemHandle old = line->mhRuler;
                    line->mhRuler = copy;
                    // The rest of the paragraph shares the caret line's ruler.
                    uint16_t b = line->wNextBlock, o = line->wNextOffset;
                    // A paragraph ends at a line with LF_HARDEND and without LF_SOFTEND. If the
                    // caret line is one, the walk is not entered.
                    bool ends = (line->fLineFlags & LF_HARDEND) && !(line->fLineFlags & LF_SOFTEND);
                    while (!ends) {
                        LineRecord* next = LockLineRecord(w.doc, w.heap, b, o);
                        if (!next) break;
                        // Lines with the old ruler and those with none change to the copy; a line
                        // with another ruler keeps it.
                        if (next->mhRuler == old || !next->mhRuler) next->mhRuler = copy;
                        // The last line, at packed position 0, stops the walk even without a hard
                        // end.
                        ends = ((next->fLineFlags & LF_HARDEND) && !(next->fLineFlags & LF_SOFTEND)) ||
                               PackPos(b, o) == 0;
                        // The link to the next line is read while this one is still locked.
                        const uint16_t nb = next->wNextBlock, no = next->wNextOffset;
                        UnlockLineRecord(w.doc, w.heap, b);
                        b = nb;
                        o = no;
                    }
                } else {
                    // Without a copy the rest goes without a ruler rather than sharing the head's.
                    line->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
                    line->mhRuler = 0;
                }
            } else {
                line->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
                line->mhRuler = 0;
            }
        }
        // Taken while the line still has its whole text, as the base for the change of document
        // height below.
        oldHeight = LineHeight(*line);
        if (at && !SplitLineText(w, head, line, at, headText)) return 0;
        // A break at column 0 leaves the head without a run, and one at the very end leaves the
        // rest without. Either gets a run over no bytes, made at the caret's column, which must be
        // 0 for it.
        if (!head->wFirstRunOffset) {
            es->wCaretColumn = 0;
            if (!SplitMergeRuns(w.hwnd, w.doc, es, w.heap, head, 0)) return 0;
        }
        if (!line->wFirstRunOffset) {
            es->wCaretColumn = 0;
            if (!SplitMergeRuns(w.hwnd, w.doc, es, w.heap, line, 0)) return 0;
        }
        MeasureBrokenLineHeights(w.doc, es, w.heap, head, line);
        // Two lines now stand for one: with 20 for the old line and 20 for each new one the
        // document grows by 20.
        AddDocHeight(es, LineHeight(*head) + LineHeight(*line) - oldHeight);
        NoteHeight(es, line);
        headHeight = LineHeight(*head);
        es->wCaretColumn = 0;
        es->dwScrollX = 0;
        headPos = PackPos(hb, ho);
        split = true;
    }
    // The head is painted while dwCaretLine is still its number; the increment follows.
    if (fRepaint && split)
        ScrollAndRepaint(w.hwnd, nullptr, w.doc, es, w.heap, w.sel, w.ps, headPos, CaretLineWindowY(es), 0,
                         es->dwCaretLine, kRepaintLine);
    if (w.hwnd && !StillHasBlock(w.hwnd)) return 1;
    ++es->dwCaretLine;
    bool mustScroll = false;
    LineRecord caretLine{};
    {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return 0;
        // A copy of the record lets the lock end before RecordEdit runs and still serves
        // UpdateCaretContext.
        caretLine = *lock.line;
        SetCaretX(w, lock.line);
        const uint16_t height = LineHeight(*lock.line);
        // With a top of 270, a head of 20, a line of 20 and a bottom of 300, 310 does not fit: top
        // and origin stay, and the caret line takes the head's place in the window. Otherwise both
        // move by the head's height, in opposite directions.
        mustScroll = es->wCaretLineTop + headHeight + height > es->rcView.bottom;
        if (!mustScroll) {
            es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + headHeight);
            es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - headHeight);
        }
    }
    // An Enter that only moved the caret to the next line has nothing to undo.
    if (fUndo && (!overwrite || last))
        RecordEdit(w.hwnd, w.doc, es, EditRecord{EditKind::Break, 0, 0, es->dwCaretLine, 0, 0});
    // Recording keeps to the undo list: the caret line just read is still the caret line.
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), &caretLine, 0, 0, 0, 1);
    // Only a bare caret move in overwrite mode that is not to be painted skips the layout.
    if (fRepaint || !overwrite || last) {
        const int16_t repainted = Reformat(w);
        if (repainted < 0) return 0;
        if (!repainted) {
            ScrollCaretXIntoView(es);
            const bool paint = fRepaint && (es->wStateFlags & SF_DRAWING);
            // A free view moves on its own and is repainted whole.
            if (!paint || es->dwScrollX != oldScrollX || headHeight != oldHeight || fullRefresh ||
                (es->wOptionFlags & OF_FREESCROLL)) {
                // The caret line is brought into view even when nothing is painted, so that a
                // later repaint finds top and origin right.
                KeepCaretLineInView(w);
                if (paint) {
                    RefreshView(w.hwnd, es, 0);
                    NoOpHook3(0, 0, 0);
                }
            } else {
                // The lines above keep their pixels; those below move down, or the window up.
                ScrollAndRepaint(w.hwnd, nullptr, w.doc, es, w.heap, w.sel, w.ps, CaretLinePos(es),
                                 es->wCaretLineTop, 0, es->dwCaretLine,
                                 mustScroll ? kRepaintSplit : kRepaintInserted);
            }
            if (w.hwnd && !StillHasBlock(w.hwnd)) return 1;
            FieldEditorFitAfterEdit(w.hwnd, w.doc, es, w.heap, w.ps);
        }
    }
    if (es->wStateFlags & SF_DRAWING) {
        TellLinesMoved(w, oldLine, oldCount);
        TellHScrolled(w, oldScrollX);
    }
    return 1;
}

// Insert mode is on so that InsertBreak splits rather than moves the caret, and wrapping is off so
// that the layout is left to the caller. Both bits are put back whether the break worked or not.
// No undo step is asked for.
bool BreakForInsertion(const FitContext& w, bool soft) {
    EditState* es = w.es;
    const uint16_t modes = es->wViewFlags & (VF_INSERT | VF_WRAP);
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags | VF_INSERT) & ~VF_WRAP);
    const uint32_t before = es->dwLineCount;
    const int16_t ok = InsertBreak(w, 0, 1, 0, 1);
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~(VF_INSERT | VF_WRAP)) | modes);
    // InsertBreak answers 1 for a refused break too, so only one line more than before proves that
    // it split.
    if (!ok || es->dwLineCount != before + 1) return false;
    if (soft) {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return false;
        LineLock head(w, PackPos(lock.line->wPrevBlock, lock.line->wPrevOffset));
        if (!head) return false;
        // With LF_SOFTEND in place of LF_HARDEND the head no longer ends its paragraph, by the
        // same test as the ruler walk in InsertBreak.
        head.line->fLineFlags = static_cast<uint16_t>((head.line->fLineFlags & ~LF_HARDEND) | LF_SOFTEND);
    }
    return true;
}

namespace {

// The tab's bytes and run at the caret, without the layout that follows.
int16_t PutTab(const FitContext& w, int16_t fUndo) {
    EditState* es = w.es;
    LineLock lock(w, CaretLinePos(es));
    if (!lock) return 0;
    LineRecord* line = lock.line;
    const uint16_t column = es->wCaretColumn;
    const uint16_t usedBefore = line->UsedLen;
    uint16_t fill = 0;
    if (fUndo) {
        // The record goes in before the text changes, so the blanks that OpenGap will add are
        // counted here by the same rule: column 8 with 5 bytes used gives 3.
        const uint16_t gap = column > usedBefore ? static_cast<uint16_t>(column - usedBefore) : 0;
        RecordEdit(w.hwnd, w.doc, es, EditRecord{EditKind::Tab, gap, column, es->dwCaretLine, 0, 0});
    }
    uint8_t* text = OpenGap(w, line, column, 1, &fill);
    if (!text) return 0;
    text[column] = TC_TAB;
    UnlockBlock(w.heap, line->mhText);
    // The runs must cover the blanks before the tab's own run goes in, so UsedLen leaves the tab
    // out for that step. A line without runs has nothing to extend.
    if (fill && line->wFirstRunOffset) {
        line->UsedLen = static_cast<uint16_t>(usedBefore + fill);
        AdjustRunsAfterEdit(w.hwnd, w.doc, es, w.heap, line, usedBefore, fill, 0);
        line->UsedLen = static_cast<uint16_t>(line->UsedLen + 1);
    }
    // The kind is set for this one call, so that the tab's run gets it and text put in afterwards
    // does not. It is cleared on failure too.
    es->wCaretObject = RK_TAB;
    const int16_t ok = SplitMergeRuns(w.hwnd, w.doc, es, w.heap, line, 1);
    es->wCaretObject = 0;
    if (!ok) return 0;
    es->wCaretColumn = static_cast<uint16_t>(column + 1);
    SetCaretX(w, line);
    return 1;
}

} // namespace

// The field check is made only on request. PutText asks for neither check nor undo, as its own
// insertion step covers the tab.
int16_t InsertTab(const FitContext& w, int16_t fRefuseOnField, int16_t fUndo) {
    EditState* es = w.es;
    if (fRefuseOnField) {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return 0;
        if (IsFieldLine(es, lock.line)) {
            MessageBeep(0);
            return 1;
        }
    }
    const uint32_t oldLine = es->dwCaretLine, oldCount = es->dwLineCount;
    if (!PutTab(w, fUndo)) return 0;
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), nullptr, 0, 0, 0, 0);
    const int16_t repainted = Reformat(w);
    if (repainted < 0) return 0;
    // Only a tab that the layout has not painted needs its line painted and the view moved to it.
    // Each of the two may end with the window gone.
    if (!repainted) {
        RepaintCaretLine(w);
        if (w.hwnd && !StillHasBlock(w.hwnd)) return 1;
        ShowTypedTab(w);
        if (w.hwnd && !StillHasBlock(w.hwnd)) return 1;
    }
    TellLinesMoved(w, oldLine, oldCount);
    MarkDocumentModified(w.hwnd, es);
    return 1;
}

int16_t InsertEmptyParagraph(const FitContext& w, int16_t fUndo) {
    EditState* es = w.es;
    uint16_t flags = 0;
    MemHandle ruler = 0, shared = 0;
    uint8_t state = 0, mark = 0;
    {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return 0;
        LineRecord* line = lock.line;
        // A protected line still takes a new paragraph in front when the line above can be locked
        // and is not protected, since the new one then stands at the edge of the protected part.
        if (IsProtected(es, line)) {
            LineLock prev(w, PackPos(line->wPrevBlock, line->wPrevOffset));
            if (!prev || IsProtected(es, prev.line)) {
                MessageBeep(0);
                return 1;
            }
        }
        // In front of a wrapped line too the new line is a paragraph, not a piece of one that the
        // layout takes away.
        flags = static_cast<uint16_t>((line->fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK)) | LF_VISIBLE |
                                      LF_HARDEND);
        if (line->fLineFlags & LF_RULER) {
            shared = line->mhRuler;
            // LF_RULER goes on only with a copy in hand; if copying fails the new line has no
            // ruler.
            if (CopyRuler(w.heap, line->mhRuler, &ruler) && ruler) flags |= LF_RULER;
        }
        // State 1 or 6 with mark 3 gives the new line state 2 and mark 2, and with mark 0 leaves
        // both at 0. State 8 passes on its mark under state 0, and states not listed give 2 with
        // the same mark.
        switch (line->bLineState) {
        case 0: break;
        case 8: mark = line->bLineMark; break;
        case 1:
        case 6:
            if (line->bLineMark) {
                state = 2;
                mark = static_cast<uint8_t>(line->bLineMark - 1);
            }
            break;
        default: state = 2; mark = line->bLineMark;
        }
    }
    // Recorded before the new line goes in, while column and number are those the caret had at the
    // call.
    if (fUndo)
        RecordEdit(w.hwnd, w.doc, es,
                   EditRecord{EditKind::EmptyParagraph, 0, es->wCaretColumn, es->dwCaretLine, 0, 0});
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(es, w.sel, 0);
    if (!MarkDocumentModified(w.hwnd, es)) return 1;
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    if (!SplitRunAt(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), &b, &o, 0, 0, ruler,
                    flags, 0))
        return 0;
    // SplitRunAt has put the new line's place in b and o. The caret's line number stays, since the
    // new line takes over the number of the one it pushed down.
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
    LineLock lock(w, CaretLinePos(es));
    if (!lock) return 0;
    // In front of a wrapped line the lines above end their paragraph with the new one: they take its
    // ruler, so none is shared with the paragraph below.
    if (shared && (flags & LF_RULER))
        ForOtherParagraphLines(w, CaretLinePos(es), lock.line, [&](LineRecord* other) {
            if ((other->fLineFlags & LF_RULER) && other->mhRuler == shared) other->mhRuler = ruler;
        });
    lock.line->bLineState = state;
    lock.line->bLineMark = mark;
    AddDocHeight(es, LineHeight(*lock.line));
    int32_t x = 0;
    // The caret keeps its x as nearly as the new line allows: the column is looked up from the old
    // x, and dwCaretX then takes the x that came back.
    es->wCaretColumn = LineXToColumn(w.doc, es, w.heap, w.ps, CaretLinePos(es), lock.line,
                                     static_cast<int32_t>(es->dwCaretX), &x, nullptr, nullptr, nullptr, 0);
    es->dwCaretX = static_cast<uint32_t>(x);
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), lock.line, 0, 0, 0, 0);
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(w.hwnd, es, 0);
        NoOpHook3(0, 0, 0);
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
    }
    return 1;
}

// Puts n bytes and their run at the caret, and leaves undo, layout and the caret's x to the
// caller, who must also keep the line locked. The kind stays set on the caret afterwards.
int16_t InsertParagraphBytes(const FitContext& w, LineRecord* line, const uint8_t* bytes, uint16_t n,
                             uint16_t kind) {
    EditState* es = w.es;
    if (!MarkDocumentModified(w.hwnd, es)) return 1;
    // An empty line given no bytes skips the text but still goes through SplitMergeRuns for its
    // run.
    if (n + line->UsedLen != 0) {
        // Held to the text's length, so that OpenGap has no blanks to fill in.
        const uint16_t column = es->wCaretColumn <= line->UsedLen ? es->wCaretColumn : line->UsedLen;
        // UsedLen has 16 bits: 65000 bytes and 600 more make 65600, above 65535, and are refused
        // before the text changes.
        if (static_cast<uint32_t>(line->UsedLen) + n > 0xFFFF) return 0;
        uint16_t fill = 0;
        uint8_t* text = OpenGap(w, line, column, n, &fill);
        if (!text) return 0;
        std::memcpy(text + column, bytes, n);
        UnlockBlock(w.heap, line->mhText);
    }
    es->wCaretObject = kind;
    if (!SplitMergeRuns(w.hwnd, w.doc, es, w.heap, line, n)) return 0;
    es->wCaretColumn = static_cast<uint16_t>(es->wCaretColumn + n);
    return 1;
}

int16_t CommitPendingEdit(const FitContext& w) {
    EditState* es = w.es;
    // Without OF_NOEDITS nothing is pending and the call is done at once.
    if (!(es->wOptionFlags & OF_NOEDITS)) return 1;
    const uint32_t oldScrollX = es->dwScrollX;
    es->lpPendingRange = nullptr;
    es->wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
    es->wStateFlags |= SF_HEIGHTCHANGED | SF_CARET;
    {
        LineLock lock(w, CaretLinePos(es));
        if (!lock) return 1;
        SetCaretX(w, lock.line);
        // The line's whole height is added here, not a difference as after an ordinary edit.
        AddDocHeight(es, CALCLINEHEIGHT(w.doc, es, w.heap, lock.line, 1));
        UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), lock.line, 0, 0, 0,
                           0);
    }
    NotifyParent(w.hwnd, VXN_FONTCHANGED, es);
    ScrollCaretXIntoView(es);
    // Only a view that scrolled sideways needs the repaint and the news about it.
    if ((es->wStateFlags & SF_DRAWING) && es->dwScrollX != oldScrollX) {
        RefreshView(w.hwnd, es, 0);
        NotifyHScrolled(w.hwnd, es, oldScrollX);
        if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
    }
    if (w.hwnd && IsWindow(w.hwnd)) SetFocus(w.hwnd);
    return 1;
}

// Answers 0 in every case, so the result says nothing about success.
int16_t RemeasureCaretLine(const FitContext& w) {
    MeasureCaretLineHeight(w.doc, w.es, w.heap, 0);
    UpdateCaretContext(w.hwnd, w.doc, w.es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), nullptr, 1, 0, 0, 0);
    return 0;
}

// Objects of kind 7 take no input in this engine: the hooks only answer "not handled".
int16_t ObjectInputHook(const FitContext& w, uint16_t) {
    // Deferred notifications go out even though the input itself is not taken.
    SendDeferredNotifications(w.hwnd, w.doc, w.es, w.heap);
    return 0;
}
int16_t ObjectActivateHook(DocContext*, EditState*, MemoryManager*) {
    return 0;
}
void ObjectScrollHook(DocContext*, EditState*, MemoryManager*) {}
void ObjectCaretHook(DocContext*, EditState*, MemoryManager*) {}

} // namespace kw::rtc
