/*
 * Removes text, pictures and whole lines at the caret or over a selection, and keeps the
 * document's counts, caret and undo list in step. Each edit checks protection, marks the document
 * modified, records its undo step while the old text still stands, changes the line records, and
 * ends in Finish or FinishRangeRemoval for layout and repainting. Joins go through JoinIntoLower,
 * where the lower record survives, so the caret must be moved to it. Entry points return 0 for a
 * failure and 1 for work done or refused. Notifications can destroy the window, so its existence
 * is tested again after them.
 */
#include "richtext/engine/deletion.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "richtext/engine/field_editor.h"
#include "richtext/engine/field_joins.h"
#include "richtext/engine/fragment_reader.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/undo_records.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Control bytes that stand in a line's text for something other than a character. Unremovable
// refuses them all, so the delete keys must pick out the pictures and field markers they can
// handle before asking it.
constexpr uint8_t kCodeField = 1, kCodeFieldBegin = 2, kCodeFieldEnd = 3, kCodePicture = 4, kCodeObject = 6;

// The pointers every helper needs, none of them owned. LockedLine keeps a reference to it, so a
// Work must outlive the lines locked through it.
struct Work {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    Selection* sel;
    PageSetup* ps;
};

// Holds a line record locked for the length of a scope. The pointer is null when the lock failed,
// so test it before use. Copying is barred because each copy would unlock the block once more.
class LockedLine {
public:
    LockedLine(const Work& w, uint32_t pos)
        : w_(w), pos_(pos), line_(LockLineRecord(w.doc, w.heap, PosBlock(pos), PosOffset(pos))) {}
    ~LockedLine() {
        if (line_) UnlockLineRecord(w_.doc, w_.heap, PosBlock(pos_));
    }
    LockedLine(const LockedLine&) = delete;
    LockedLine& operator=(const LockedLine&) = delete;
    LineRecord* operator->() const { return line_; }
    LineRecord* get() const { return line_; }
    explicit operator bool() const { return line_ != nullptr; }
    uint32_t pos() const { return pos_; }

private:
    const Work& w_;
    uint32_t pos_;
    LineRecord* line_;
};

uint32_t CaretPos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

bool Protected(const EditState* es, const LineRecord* line) {
    return (line->fLineFlags & LF_PROTECTED) && !(es->wOptionFlags & OF_IGNOREPROTECT);
}

bool EndsPage(const LineRecord* line) {
    return line->fLineFlags & (LF_PAGEEND | LF_FORCEDPAGEEND);
}

uint8_t ByteAt(const Work& w, const LineRecord* line, uint16_t column) {
    // A missing text block, a column past the end and a failed lock all give 0, which matches none
    // of the control codes.
    if (!line->mhText || column >= line->UsedLen) return 0;
    const auto* t = static_cast<const uint8_t*>(LockBlock(w.heap, line->mhText));
    const uint8_t b = t ? t[column] : 0;
    if (t) UnlockBlock(w.heap, line->mhText);
    return b;
}

void SetByte(const Work& w, LineRecord* line, uint16_t column, uint8_t value) {
    // The column is not checked here: callers must have found it to be below UsedLen.
    if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
        t[column] = value;
        UnlockBlock(w.heap, line->mhText);
    }
}

// The kind of the run that holds byte `column`, 0xFFFF when no run does.
uint16_t RunKindAt(const Work& w, const LineRecord* line, uint16_t column) {
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(w.doc, w.heap, line, column, &start, &rb, &ro);
    if (!ro) return 0xFFFF;
    const TextRun* run = LockRunRecord(w.doc, w.heap, rb, ro);
    const uint16_t kind = run ? run->wKind : 0xFFFF;
    if (run) UnlockRunRecord(w.doc, w.heap, rb);
    return kind;
}

// Bytes and runs that cannot go as an ordinary byte: fields, their markers and objects.
void ShareJoinedFormat(const Work& w, const LineRecord* joined);

bool Unremovable(uint8_t b, uint16_t kind) {
    return b == kCodeField || b == kCodeObject || b == kCodeFieldBegin || b == kCodeFieldEnd ||
           b == kCodePicture || kind == RK_LINE || kind == RK_PICTURE ||
           (kind != 0xFFFF && kind >= RK_OBJECT);
}

// Needs at < UsedLen, since the count of bytes to move is UsedLen - at - 1. An emptied line gives
// up its text block instead of keeping one of no length.
bool RemoveByte(const Work& w, LineRecord* line, uint16_t at) {
    if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
        std::memmove(t + at, t + at + 1, static_cast<size_t>(line->UsedLen - at - 1));
        UnlockBlock(w.heap, line->mhText);
    }
    --line->UsedLen;
    if (line->UsedLen == 0) {
        FreeBlock(w.heap, line->mhText);
        line->mhText = 0;
    } else if (line->UsedLen % 16 == 0) {
        const MemHandle h = GrowBlock16(w.hwnd, w.doc, w.heap, line->mhText, line->UsedLen);
        if (!h) return false;
        line->mhText = h;
    }
    // The runs follow the text: the one that held the byte loses a place.
    AdjustRunsAfterEdit(w.hwnd, w.doc, w.es, w.heap, line, at, -1, 0);
    return true;
}

uint32_t LastRunOf(const Work& w, const LineRecord* line) {
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    // The step limit ends the walk even if the chain runs in a circle. 0 stands for no runs, a
    // failed lock or the limit reached.
    for (uint32_t left = RunWalkLimit(w.doc->hglbRunTable); o && left > 0; --left) {
        const TextRun* run = LockRunRecord(w.doc, w.heap, b, o);
        if (!run) return 0;
        const uint16_t nb = run->wNextBlock, no = run->wNextOffset;
        UnlockRunRecord(w.doc, w.heap, b);
        if (!no) return PackPos(b, o);
        b = nb;
        o = no;
    }
    return 0;
}

// Joins `upper` onto the front of `lower`, with `fill` blanks between them, and removes the upper
// record: the lower record survives with its own flags.
bool JoinIntoLower(const Work& w, LineRecord* upper, LineRecord* lower, uint32_t lowerPos, uint16_t fill) {
    // Blanks need a run to belong to; an upper line without runs gets none.
    if (fill && !upper->wFirstRunOffset) fill = 0;
    const uint32_t total = static_cast<uint32_t>(upper->UsedLen) + fill + lower->UsedLen;
    // Line lengths are 16-bit, so a join that would grow too long is turned down before either
    // line changes.
    if (total > 0xFFF0) return false;
    if (total) {
        // Memory is claimed before the runs or text are touched, so a failure here leaves both
        // lines whole.
        const MemHandle h = GrowBlock16(w.hwnd, w.doc, w.heap, lower->mhText, total);
        if (!h) return false;
        lower->mhText = h;
    }
    // The upper line's runs are stretched over the blanks while they are still its own; its text
    // block is left alone, as the blanks are written straight into the joined text.
    if (fill)
        AdjustRunsAfterEdit(w.hwnd, w.doc, w.es, w.heap, upper, upper->UsedLen, static_cast<int16_t>(fill),
                            0);
    const uint16_t head = static_cast<uint16_t>(upper->UsedLen + fill);
    if (total) {
        auto* to = static_cast<uint8_t*>(LockBlock(w.heap, lower->mhText));
        const auto* from =
            upper->mhText ? static_cast<const uint8_t*>(LockBlock(w.heap, upper->mhText)) : nullptr;
        if (to) {
            // The lower text must move away before the upper text is written over its place. With
            // 10 upper bytes, 3 blanks and 5 lower bytes, the lower text moves to 13, the upper
            // goes to 0 and the blanks fill 10 to 12, 18 bytes in all.
            std::memmove(to + head, to, lower->UsedLen);
            if (from) std::memcpy(to, from, upper->UsedLen);
            std::memset(to + upper->UsedLen, ' ', fill);
        }
        if (from) UnlockBlock(w.heap, upper->mhText);
        if (to) UnlockBlock(w.heap, lower->mhText);
    }
    lower->UsedLen = static_cast<uint16_t>(total);
    // The upper chain is hung in front of the lower one and the lower record takes its head. The
    // upper record then names no runs, so removing it cannot touch the ones that moved.
    if (const uint32_t tail = LastRunOf(w, upper)) {
        if (TextRun* run = LockRunRecord(w.doc, w.heap, PosBlock(tail), PosOffset(tail))) {
            run->wNextBlock = lower->wFirstRunBlock;
            run->wNextOffset = lower->wFirstRunOffset;
            UnlockRunRecord(w.doc, w.heap, PosBlock(tail));
        }
        const bool lowerHadRuns = lower->wFirstRunOffset != 0;
        lower->wFirstRunBlock = upper->wFirstRunBlock;
        lower->wFirstRunOffset = upper->wFirstRunOffset;
        upper->wFirstRunBlock = upper->wFirstRunOffset = 0;
        // An emptied upper line leaves its empty run behind, which goes.
        if (lowerHadRuns) TidyRuns(w.doc, w.heap, lower);
    }
    // The store leaves rulers to their paragraphs: one no neighbour names goes with the record.
    if ((upper->fLineFlags & LF_RULER) && upper->mhRuler && upper->mhRuler != lower->mhRuler) {
        const MemHandle ruler = upper->mhRuler;
        bool shared = false;
        // If the upper line's link back leads to the lower line, that line's ruler has been
        // compared already.
        if (const uint32_t abovePos = PackPos(upper->wPrevBlock, upper->wPrevOffset); abovePos != lowerPos) {
            LockedLine above(w, abovePos);
            shared = above && (above->fLineFlags & LF_RULER) && above->mhRuler == ruler;
        }
        if (!shared) FreeBlock(w.heap, ruler);
        upper->mhRuler = 0;
        upper->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
    }
    // The page end reported here is not used: callers settle the page counts before they join.
    int16_t pageEnd = 0;
    const uint16_t removed =
        RemoveLineRecordBefore(w.doc, w.heap, PosBlock(lowerPos), PosOffset(lowerPos), &pageEnd);
    // The removed record's height comes off, then the lower line is measured again with its new
    // text and the change is added to the document height.
    AddDocHeight(w.es, -static_cast<int64_t>(removed));
    AddDocHeight(w.es, CALCLINEHEIGHT(w.doc, w.es, w.heap, lower, 1));
    if (w.es->dwLineCount) --w.es->dwLineCount;
    return true;
}

// Works out the caret's x position and the format at the caret again. Call it once the caret's
// line and column are final and the text and runs agree.
void CaretXAndContext(const Work& w) {
    LockedLine line(w, CaretPos(w.es));
    if (!line) return;
    w.es->dwCaretX = static_cast<uint32_t>(
        LineColumnToX(w.doc, w.es, w.heap, w.ps, line.pos(), line.get(), w.es->wCaretColumn));
    UpdateCaretContext(w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps, line.get(), 0, 0, 0, 0);
}

// Marks the document modified; false when the parent destroyed the window meanwhile.
bool MarkModified(const Work& w) {
    SetModifiedFlag(w.hwnd, w.es, 1);
    // On false, callers return 1 at once and do not go on with the edit.
    return StillHasBlock(w.hwnd);
}

// Takes ownership of the record in either case: it is pushed when undo is on and deleted
// otherwise, so callers can build it without asking.
void Record(const Work& w, int16_t fUndo, UndoRecord* record) {
    UndoList* list = fUndo ? RecordingUndoList(w.doc, w.es) : nullptr;
    if (list)
        UndoPush(list, record);
    else
        delete record;
}

int32_t CaretLineHeight(const Work& w) {
    LockedLine line(w, CaretPos(w.es));
    // The -1 for a line that cannot be locked is also what Finish takes as a request to repaint
    // everything.
    return line ? static_cast<int32_t>(LineHeight(*line.get())) : -1;
}

// oldHeight is the caret line's height before the deletion, -1 when the whole view must be
// repainted; after a join the lines below the caret line are repainted too.
int16_t Finish(const Work& w, uint32_t oldCount, uint32_t oldLine, int32_t oldHeight = -1,
               bool joined = false) {
    EditState* es = w.es;
    int16_t repainted = 0;
    MarkRelayoutFromCaret(es);
    if (es->wViewFlags & VF_WRAP) {
        // The result is -1 for a failure and 0 when no line changed; otherwise the view has been
        // repainted already.
        repainted = ReformatFrom(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, 0);
        if (repainted == -1) return 0;
    }
    if (!StillHasBlock(w.hwnd)) return 1;
    const bool drawing = es->wStateFlags & SF_DRAWING;
    if (!repainted) {
        const bool editor = (es->wStateFlags & SF_HOSTSTYLE) &&
                            ((es->wOptionFlags & OF_NOFITONDELETE) || (es->wMiscFlags & MF_FITPARENT));
        if (drawing && !editor && oldHeight >= 0 && CaretLineHeight(w) == oldHeight)
            ScrollAndRepaint(w.hwnd, nullptr, w.doc, es, w.heap, w.sel, w.ps, CaretPos(es),
                             CaretLineWindowY(es), 0, es->dwCaretLine, joined ? kRepaintFrom : kRepaintLine);
        else if (drawing)
            RefreshView(w.hwnd, es, 0);
        if (!StillHasBlock(w.hwnd)) return 1;
        if ((es->wStateFlags & SF_HOSTSTYLE) && (es->wOptionFlags & OF_NOFITONDELETE))
            FieldEditorFitHeight(w.hwnd, w.doc, es, w.heap);
        else
            FieldEditorFitAfterEdit(w.hwnd, w.doc, es, w.heap, w.ps);
    } else if (drawing && oldHeight < 0) {
        RefreshView(w.hwnd, es, 0);
    }
    // The scroll bar depends on the caret's line and the line count, so typing within one line
    // leaves it alone.
    if (es->dwCaretLine != oldLine || es->dwLineCount != oldCount) {
        if (joined) NoOpHook3(0, 0, 0);
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
    }
    return 1;
}

} // namespace

// Take this before a range is removed: working out the caret context afterwards can change the
// caret's format, and FinishRangeRemoval puts the saved one back.
CaretStyle CaretStyleOf(const EditState* es) {
    return CaretStyle{es->wCaretFont, es->bCaretAttr, es->bCaretColor};
}

// The counterpart of Finish for ranges: it restores the caret's style, always refreshes the whole
// view when layout has not, and updates the status numbers. The old count and line must be from
// before the removal.
int16_t FinishRangeRemoval(const FitContext& w, uint32_t oldCount, uint32_t oldLine,
                           const CaretStyle& style) {
    EditState* es = w.es;
    es->wCaretFont = style.wCaretFont;
    es->bCaretAttr = style.bCaretAttr;
    es->bCaretColor = style.bCaretColor;
    int16_t repainted = 0;
    MarkRelayoutFromCaret(es);
    if (es->wViewFlags & VF_WRAP) {
        repainted = ReformatFrom(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, 0);
        if (repainted == -1) return 0;
    }
    if (!StillHasBlock(w.hwnd)) return 1;
    RememberViewTop(w.doc, es, w.heap);
    const bool drawing = es->wStateFlags & SF_DRAWING;
    // A re-layout that changed lines has repainted the view and fitted an editor already.
    if (!repainted) {
        if (drawing) {
            RefreshView(w.hwnd, es, 0);
            NoOpHook3(0, 0, 0);
            if (!StillHasBlock(w.hwnd)) return 1;
        }
        if ((es->wStateFlags & SF_HOSTSTYLE) && (es->wOptionFlags & OF_NOFITONDELETE))
            FieldEditorFitHeight(w.hwnd, w.doc, es, w.heap);
        else
            FieldEditorFitAfterEdit(w.hwnd, w.doc, es, w.heap, w.ps);
        if (!StillHasBlock(w.hwnd)) return 1;
    }
    // With drawing off, the scroll bar and status numbers are left to the caller.
    if (!drawing) return 1;
    if ((es->dwCaretLine != oldLine || es->dwLineCount != oldCount) && View().updateVScrollBar)
        View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
    DrawStatusNumbers(w.hwnd, es);
    return 1;
}

namespace {

// Answers a refused key: the 1 tells callers that the key was dealt with, not that text changed.
int16_t Beep() {
    MessageBeep(0);
    return 1;
}

// A field's text joined over a line break; the older undo steps would land in the wrong place
// afterwards, so they go.
int16_t FinishFieldJoin(const Work& w, FieldJoin join, int16_t fUndo, uint32_t oldCount, uint32_t oldLine) {
    // Running out of memory is the one failure. A refused join has changed nothing, so the undo
    // steps stay.
    if (join == FieldJoin::NoMemory) return 0;
    if (join == FieldJoin::Refused || !StillHasBlock(w.hwnd)) return 1;
    if (UndoList* list = fUndo ? RecordingUndoList(w.doc, w.es) : nullptr) UndoListReset(list);
    CaretXAndContext(w);
    return Finish(w, oldCount, oldLine);
}

// Removes the byte under the caret, whatever its run holds. In overwrite mode a plain byte with
// text behind it becomes a blank, so the columns after it stay put.
int16_t ObjectAtCaret(const Work& w, int16_t fUndo, int16_t fAdvanceCaret) {
    EditState* es = w.es;
    const uint32_t oldCount = es->dwLineCount, oldLine = es->dwCaretLine;
    const int32_t oldHeight = CaretLineHeight(w);
    {
        // The lock ends with this block, before the caret is worked out and layout runs.
        LockedLine line(w, CaretPos(es));
        if (!line) return 0;
        if (Protected(es, line.get())) return Beep();
        if (!MarkModified(w)) return 1;
        const uint16_t column = es->wCaretColumn;
        if (column >= line->UsedLen) return 1;
        // A blank typed over a picture would stay in the picture's run: in overwrite mode too
        // the picture goes, and can be had back.
        if ((es->wViewFlags & VF_INSERT) || column == line->UsedLen - 1 ||
            IsObjectKind(RunKindAt(w, line.get(), column))) {
            uint16_t start = 0, rb = 0, ro = 0;
            LocateTextPos(w.doc, w.heap, line.get(), column, &start, &rb, &ro);
            MemHandle record = 0;
            if (ro) {
                if (const TextRun* run = LockRunRecord(w.doc, w.heap, rb, ro)) {
                    if (run->wKind == RK_PICTURE) record = run->mhObject;
                    UnlockRunRecord(w.doc, w.heap, rb);
                }
            }
            UndoList* list = fUndo ? RecordingUndoList(w.doc, es) : nullptr;
            std::vector<uint8_t> object;
            // The picture is saved while its run still names it. If it cannot be saved, it is
            // deleted all the same, without an undo step.
            if (list && record && EditsForUndo().savePictureObject &&
                EditsForUndo().savePictureObject(w.heap, record, object))
                UndoPush(list, new UndoDeleteObject(std::move(object), fAdvanceCaret));
            if (!RemoveByte(w, line.get(), column)) return 0;
        } else {
            SetByte(w, line.get(), column, ' ');
        }
    }
    CaretXAndContext(w);
    return Finish(w, oldCount, oldLine, oldHeight);
}

// Delete and Backspace on a picture: plain keys cut it to the clipboard unless the option swaps
// the roles of plain and shifted keys.
int16_t CutPictureAtCaret(const Work& w, int16_t fUndo) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // With the option off, the plain key copies to the clipboard and the shifted one only deletes;
    // with it on, the shifted key copies.
    if (shift == ((w.es->wOptionFlags & OF_SHIFTDELETECUTS) != 0)) {
        // Backspace has just moved the caret onto the picture without a new context, so the kind
        // of object is set by hand for the copy.
        w.es->wCaretObject = RK_PICTURE;
        CopySelectionToClipboard(w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps, 0);
    }
    return ObjectAtCaret(w, fUndo, 0);
}

} // namespace

int16_t DeleteObjectAtCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps, int16_t fUndo, int16_t fAdvanceCaret) {
    return ObjectAtCaret(Work{hwnd, doc, es, heap, sel, ps}, fUndo, fAdvanceCaret);
}

// The Delete key: takes the byte at the caret, or at the line's end joins the next line on.
// Pictures and field ends are only noted while the line is locked and handled afterwards, by
// functions that lock lines themselves.
int16_t DeleteForward(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, int16_t fUndo) {
    const Work w{hwnd, doc, es, heap, sel, ps};
    const uint32_t oldCount = es->dwLineCount, oldLine = es->dwCaretLine;
    const int32_t oldHeight = CaretLineHeight(w);
    const bool insert = es->wViewFlags & VF_INSERT;
    const uint32_t caretPos = CaretPos(es);
    bool picture = false, joined = false, fieldEnd = false;
    {
        LockedLine line(w, caretPos);
        if (!line) return 0;
        if (Protected(es, line.get())) return Beep();
        // Position 0 is the last line's record, which has no line below to join.
        const bool last = caretPos == 0;
        const uint16_t column = es->wCaretColumn;
        const uint16_t limit = TextEndOf(*line.get(), caretPos);
        if (column < limit) {
            const uint8_t b = ByteAt(w, line.get(), column);
            const uint16_t kind = RunKindAt(w, line.get(), column);
            picture = b == kCodePicture && kind == RK_PICTURE;
            // Only insert mode joins a field onwards; in overwrite mode the marker falls through
            // to the beep.
            fieldEnd = b == kCodeFieldEnd && insert;
            if (picture || fieldEnd) {
                // done below, with the line unlocked
            } else if (Unremovable(b, kind)) {
                return Beep();
            } else if (!MarkModified(w)) {
                return 1;
            } else if (insert || column + 1 == TextEndOf(*line.get(), caretPos) || b == TC_TAB) {
                // A blank would stand in the tab's run: overwrite mode takes a tab out.
                Record(w, fUndo, new UndoDeleteRun(b, ByteStyleAt(doc, heap, line.get(), column)));
                // The byte's style has been read for the undo step before this, as the removal
                // changes the runs it is found in.
                if (!RemoveByte(w, line.get(), column)) return 0;
            } else {
                // In the middle of a line, overwrite mode puts a blank in the byte's place.
                Record(w, fUndo, new UndoBlank(1, b, ByteStyleAt(doc, heap, line.get(), column)));
                SetByte(w, line.get(), column, ' ');
            }
        } else {
            if (!insert || last) return 1;
            const uint32_t nextPos = PackPos(line->wNextBlock, line->wNextOffset);
            LockedLine next(w, nextPos);
            if (!next) return 0;
            // Layout would break the paragraph at the join point again: the join would change
            // nothing, and its step would push out the older ones as that layout ran.
            const bool wrapped = (line->fLineFlags & LF_SOFTEND) && !(line->fLineFlags & LF_HARDEND);
            if ((es->wViewFlags & VF_WRAP) && wrapped && column == line->UsedLen && next->UsedLen) return 1;
            if (!MarkModified(w)) return 1;
            // The line's page end goes with its record. The test for zero keeps the unsigned count
            // from wrapping round.
            if (EndsPage(line.get()) && es->wPageCount) --es->wPageCount;
            // A caret past the text keeps its distance: at column 12 of an 8-byte line, 4 blanks
            // go in before the next line's text. An empty next line needs none.
            const uint16_t fill =
                column > line->UsedLen && next->UsedLen ? static_cast<uint16_t>(column - line->UsedLen) : 0;
            // Two empty lines join too, and their undo puts the empty line back.
            auto* join = new UndoJoinLines(0, line->wFirstRunOffset ? fill : 0);
            // The paragraph data of both lines is kept before the join removes one record and
            // changes the other.
            join->KeepParagraphs(heap, *line.get(), *next.get());
            Record(w, fUndo, join);
            if (!JoinIntoLower(w, line.get(), next.get(), nextPos, fill)) return 0;
            ShareJoinedFormat(w, next.get());
            // The record changes but the line number and column do not: the next line has moved up
            // into the caret line's place.
            es->wCaretLineBlock = PosBlock(nextPos);
            es->wCaretLineOffset = PosOffset(nextPos);
            joined = true;
        }
    }
    if (picture) return CutPictureAtCaret(w, fUndo);
    if (fieldEnd)
        return FinishFieldJoin(w, JoinFieldFromNextLine(hwnd, doc, es, heap), fUndo, oldCount, oldLine);
    CaretXAndContext(w);
    return Finish(w, oldCount, oldLine, oldHeight, joined);
}

// The Backspace key: takes the byte before the caret, steps back through empty space past the
// text, or at column 0 joins the line onto the one above. Overwrite mode blanks bytes and only
// moves the caret at column 0.
int16_t DeleteBackward(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, int16_t fUndo) {
    const Work w{hwnd, doc, es, heap, sel, ps};
    const uint32_t oldCount = es->dwLineCount, oldLine = es->dwCaretLine;
    int32_t oldHeight = CaretLineHeight(w);
    const bool insert = es->wViewFlags & VF_INSERT;
    const uint32_t caretPos = CaretPos(es);
    bool picture = false, joined = false, fieldBegin = false;
    {
        LockedLine line(w, caretPos);
        if (!line) return 0;
        if (Protected(es, line.get())) return Beep();
        const uint16_t column = es->wCaretColumn;
        if (column > 0 && column <= line->UsedLen &&
            RunKindAt(w, line.get(), static_cast<uint16_t>(column - 1)) == RK_PICTURE)
            picture = true;
    }
    if (picture) {
        // The caret steps onto the picture, because the code that cuts it works on the byte at the
        // caret.
        --es->wCaretColumn;
        return CutPictureAtCaret(w, fUndo);
    }
    {
        LockedLine line(w, caretPos);
        if (!line) return 0;
        const uint16_t column = es->wCaretColumn;
        // Past the end of the text there is no byte to remove: the caret moves one column left by
        // the width of a blank.
        if (column > line->UsedLen) {
            if (!MarkModified(w)) return 1;
            --es->wCaretColumn;
            if (LockedFontEntry entry(FontTableOf(doc), es->wCaretFont); entry)
                es->dwCaretX -= entry->ScreenHalf.awWidths[uint8_t{' '}];
            return Finish(w, oldCount, oldLine, oldHeight);
        }
        if (column > 0) {
            const uint8_t b = ByteAt(w, line.get(), static_cast<uint16_t>(column - 1));
            // The test comes before Unremovable, which would turn the marker away with a beep.
            if (b == kCodeFieldBegin) {
                fieldBegin = true; // joined below, with the line unlocked
            } else if (Unremovable(b, RunKindAt(w, line.get(), static_cast<uint16_t>(column - 1)))) {
                return Beep();
            } else if (!MarkModified(w)) {
                return 1;
            } else if (insert || column == TextEndOf(*line.get(), caretPos) || b == TC_TAB) {
                const uint16_t at = static_cast<uint16_t>(column - 1);
                Record(w, fUndo, new UndoDeleteBack(b, ByteStyleAt(doc, heap, line.get(), at)));
                if (!RemoveByte(w, line.get(), static_cast<uint16_t>(column - 1))) return 0;
                --es->wCaretColumn;
            } else {
                // The caret moves first, so its new column is the one that is recorded and
                // blanked.
                --es->wCaretColumn;
                Record(w, fUndo, new UndoBlank(3, b, ByteStyleAt(doc, heap, line.get(), es->wCaretColumn)));
                SetByte(w, line.get(), es->wCaretColumn, ' ');
            }
        } else {
            if (es->dwCaretLine == 0) return 1;
            const uint32_t abovePos = PackPos(line->wPrevBlock, line->wPrevOffset);
            LockedLine above(w, abovePos);
            if (!above) return 0;
            // Measured now because the record above is gone after a join.
            const int16_t aboveHeight = static_cast<int16_t>(LineHeight(*above.get()));
            // A line above the window comes in with the whole view.
            if (!insert || es->wCaretLineTop < aboveHeight) oldHeight = -1;
            if (!insert) {
                es->wCaretColumn = above->UsedLen;
                --es->dwCaretLine;
                es->wCaretLineBlock = PosBlock(abovePos);
                es->wCaretLineOffset = PosOffset(abovePos);
                // The caret rises by the height of the line above but stays in the window: 40 less
                // 16 gives 24, while 10 less 16 gives 0.
                es->wCaretLineTop = static_cast<int16_t>(
                    es->wCaretLineTop > aboveHeight ? es->wCaretLineTop - aboveHeight : 0);
            } else {
                if (Protected(es, above.get())) return Beep();
                if (!MarkModified(w)) return 1;
                auto* join = new UndoJoinLines(1, 0);
                join->KeepParagraphs(heap, *above.get(), *line.get());
                // The caret moves up over a page end, so it is now on the page before.
                if (EndsPage(above.get()) && es->wPage) --es->wPage;
                // The lower record survives, so it must take over the paragraph's ruler when it
                // has none of its own.
                if ((above->fLineFlags & LF_RULER) && !(line->fLineFlags & LF_RULER)) {
                    const MemHandle ruler = above->mhRuler;
                    auto take = [ruler](LineRecord* l) {
                        if (l->fLineFlags & LF_RULER) return;
                        l->fLineFlags |= LF_RULER;
                        l->mhRuler = ruler;
                    };
                    take(line.get());
                    // The wrapped lines of the lower paragraph go on with it too.
                    ForOtherParagraphLines(FitContext{w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps}, caretPos,
                                           line.get(), take);
                    // With the flag gone, the join no longer counts the ruler as the upper line's
                    // and does not free it under its new holders.
                    above->fLineFlags &= ~LF_RULER;
                }
                // An ordinary page end moves down to the surviving line. If that line had one as
                // well, two ends become one and the count drops. A forced page end is not carried
                // over, so it costs a page.
                if (above->fLineFlags & LF_PAGEEND) {
                    if (EndsPage(line.get()) && es->wPageCount) --es->wPageCount;
                    line->fLineFlags =
                        static_cast<uint16_t>((line->fLineFlags | LF_PAGEEND) & ~LF_FORCEDPAGEEND);
                } else if ((above->fLineFlags & LF_FORCEDPAGEEND) && es->wPageCount) {
                    --es->wPageCount;
                }
                // The joined text continues where the upper text ended; the length must be read
                // before the join removes that record.
                es->wCaretColumn = above->UsedLen;
                Record(w, fUndo, join);
                if (!JoinIntoLower(w, above.get(), line.get(), caretPos, 0)) return 0;
                ShareJoinedFormat(w, line.get());
                joined = true;
                --es->dwCaretLine;
                es->wCaretLineTop = static_cast<int16_t>(
                    es->wCaretLineTop > aboveHeight ? es->wCaretLineTop - aboveHeight : 0);
            }
        }
    }
    if (fieldBegin)
        return FinishFieldJoin(w, JoinFieldIntoLineAbove(hwnd, doc, es, heap), fUndo, oldCount, oldLine);
    CaretXAndContext(w);
    return Finish(w, oldCount, oldLine, oldHeight, joined);
}

namespace {

// Removes bytes [from, to) of a line with their runs.
bool CutBytes(const Work& w, LineRecord* line, uint16_t from, uint16_t to) {
    if (to <= from) return true;
    // The runs are adjusted first, while the line still has its old length. The change is
    // negative: cutting from 3 up to 8 passes -5.
    AdjustRunsAfterEdit(w.hwnd, w.doc, w.es, w.heap, line, from, static_cast<int16_t>(from - to), 0);
    if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
        std::memmove(t + from, t + to, static_cast<size_t>(line->UsedLen - to));
        UnlockBlock(w.heap, line->mhText);
    }
    // The end must not lie past UsedLen, which is why callers clamp their columns first.
    line->UsedLen = static_cast<uint16_t>(line->UsedLen - (to - from));
    if (line->UsedLen == 0) {
        FreeBlock(w.heap, line->mhText);
        line->mhText = 0;
    } else {
        FitTextBlock(w.heap, line);
    }
    return true;
}

uint32_t NextOf(const LineRecord* line) {
    return PackPos(line->wNextBlock, line->wNextOffset);
}

// The wrapped lines in front of a joined line take its paragraph format and ruler, so that the
// lines up to its end agree; a ruler none of them holds any longer goes. A line break in front
// ends the walk: the lines before it keep the format their own end shows.
void ShareJoinedFormat(const Work& w, const LineRecord* joined) {
    constexpr uint16_t kFormat = LF_ALIGNMASK | LF_SPACINGMASK;
    // Only alignment and spacing are shared; a joined line without a ruler takes the ruler away
    // from the lines in front too.
    const uint16_t format = joined->fLineFlags & kFormat;
    const MemHandle ruler = (joined->fLineFlags & LF_RULER) ? joined->mhRuler : 0;
    std::vector<MemHandle> dropped;
    ForWrappedLinesInFront(FitContext{w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps}, joined, [&](LineRecord* l) {
        if ((l->fLineFlags & LF_RULER) && l->mhRuler && l->mhRuler != ruler)
            dropped.push_back(MemHandle{l->mhRuler}); // by value: the record is packed
        l->mhRuler = ruler;
        l->fLineFlags =
            static_cast<uint16_t>((l->fLineFlags & ~(kFormat | LF_RULER)) | format | (ruler ? LF_RULER : 0));
        // New spacing can change the line's height, so the document height is corrected line by
        // line.
        AddDocHeight(w.es, CALCLINEHEIGHT(w.doc, w.es, w.heap, l, 1));
    });
    std::sort(dropped.begin(), dropped.end());
    // Several lines can name one ruler, and each handle may be freed only once: 7, 7, 9 becomes 7,
    // 9. Freeing waits until the walk is over and none of the walked lines names them.
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    for (MemHandle h : dropped) FreeBlock(w.heap, h);
}

} // namespace

// Call this before the range is removed, since it copies the text from the document. Once pushed,
// the record keeps both blocks.
void RecordRangeRemoval(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                        const Selection& range, int16_t fUndo) {
    UndoList* list = fUndo ? RecordingUndoList(doc, es) : nullptr;
    if (!list) return;
    Selection copy = range;
    copy.lpNextRange = nullptr;
    HGLOBAL text = 0, fragment = 0;
    // Undo data leaves an object selection as it is: the record keeps it.
    if (CopyRangeToGlobal(hwnd, doc, es, heap, &copy, ps, &text, &fragment, nullptr, nullptr, nullptr,
                          nullptr, kCopyForUndo) &&
        text && fragment) {
        UndoPush(list,
                 new UndoClearRange(copy, text, fragment, (es->wStateFlags & SF_OBJECTSELECTED) ? 1 : 0));
        return;
    }
    if (text) GlobalFree(text);
    if (fragment) GlobalFree(fragment);
    // The removal goes ahead without a step of its own, and the older steps would no longer fit
    // the text it leaves, so the list is emptied.
    UndoListReset(list);
}

// Removes a selection that spans at least two lines; one within a single line, or one ending past
// the last line, returns 0 untouched. A protected line at either end refuses everything, while one
// in between makes the deletion stop there. An object selection overrides protection.
int16_t DeleteSelectedLines(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps, int16_t fUndo, uint16_t* pfRefused) {
    const Work w{hwnd, doc, es, heap, sel, ps};
    const CaretStyle style = CaretStyleOf(es);
    if (pfRefused) *pfRefused = 0;
    // The selection may have been made in either direction; from here on start comes before end.
    const bool aFirst =
        sel->dwLineA < sel->dwLineB || (sel->dwLineA == sel->dwLineB && sel->wColumnA <= sel->wColumnB);
    const uint32_t startLine = aFirst ? sel->dwLineA : sel->dwLineB,
                   endLine = aFirst ? sel->dwLineB : sel->dwLineA;
    uint16_t startColumn = aFirst ? sel->wColumnA : sel->wColumnB,
             endColumn = aFirst ? sel->wColumnB : sel->wColumnA;
    if (startLine == endLine || endLine >= es->dwLineCount) return 0;
    const bool ignoreProtection = es->wStateFlags & SF_OBJECTSELECTED;
    uint16_t b = 0, o = 0;
    int16_t pageEnds = 0;
    Int64 delta{};
    const int32_t steps = StepLinesByCount(doc, es, heap, static_cast<int32_t>(startLine - es->dwCaretLine),
                                           &b, &o, &pageEnds, &delta, 1);
    if (static_cast<int64_t>(es->dwCaretLine) + steps != startLine) return 0;
    const uint32_t startPos = PackPos(b, o);
    uint32_t endPos = startPos, stopLine = 0;
    {
        // Protection is looked at before anything changes or is recorded.
        LockedLine start(w, startPos);
        if (!start) return 0;
        uint32_t pos = NextOf(start.get());
        for (uint32_t n = startLine + 1; n <= endLine; ++n) {
            LockedLine line(w, pos);
            if (!line) return 0;
            if (n == endLine) endPos = pos;
            // Only the first protected line counts, as nothing behind it will be removed.
            if (n < endLine && stopLine == 0 && !ignoreProtection && Protected(es, line.get())) stopLine = n;
            pos = NextOf(line.get());
        }
        LockedLine end(w, endPos);
        if (!end || endPos == startPos) return 0;
        if (!ignoreProtection && (Protected(es, start.get()) || Protected(es, end.get()))) {
            if (pfRefused) *pfRefused = 1;
            return 1;
        }
    }
    // Only what goes is recorded: up to a protected line between the ends, when there is one.
    if (stopLine)
        RecordRangeRemoval(hwnd, doc, es, heap, ps, Selection{startColumn, startLine, 0, stopLine, nullptr},
                           fUndo);
    else
        RecordRangeRemoval(hwnd, doc, es, heap, ps,
                           Selection{startColumn, startLine, endColumn, endLine, nullptr}, fUndo);
    if (!MarkModified(w)) return 1;
    const uint32_t oldCount = es->dwLineCount, oldLine = es->dwCaretLine;
    // The lines are let go before the finish: its notifications may close the window.
    {
        LockedLine start(w, startPos);
        LockedLine end(w, endPos);
        if (!start || !end) return 0;
        // A selection can reach past the text, but the cuts and the caret column need real
        // positions.
        if (startColumn > start->UsedLen) startColumn = start->UsedLen;
        if (endColumn > end->UsedLen) endColumn = end->UsedLen;
        // The lines between go one by one; a protected one stops the deletion in front of it.
        bool stopped = false;
        uint32_t stopPos = 0;
        for (;;) {
            // Each removal links the start line to the one after it, so its next line is always
            // the next candidate, until the end line is reached.
            const uint32_t pos = NextOf(start.get());
            if (pos == endPos) break;
            LockedLine line(w, pos);
            if (!line) return 0;
            if (!ignoreProtection && Protected(es, line.get())) {
                stopped = true;
                stopPos = pos;
                break;
            }
            // Removal works on the record in front of a given one, so the line behind must be
            // known first.
            const uint32_t after = NextOf(line.get());
            int16_t pageEnd = 0;
            const uint16_t removed =
                RemoveLineRecordBefore(doc, heap, PosBlock(after), PosOffset(after), &pageEnd);
            AddDocHeight(es, -static_cast<int64_t>(removed));
            if (es->dwLineCount) --es->dwLineCount;
            if (pageEnd && es->wPageCount) --es->wPageCount;
        }
        if (stopped) {
            // The caret stays at the cut, on a line whose number it carries.
            if (startColumn > 0) {
                CutBytes(w, start.get(), startColumn, start->UsedLen);
                start->fLineFlags = static_cast<uint16_t>((start->fLineFlags | LF_HARDEND) & ~LF_SOFTEND);
                AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, start.get(), 1));
                es->wCaretLineBlock = PosBlock(startPos);
                es->wCaretLineOffset = PosOffset(startPos);
                es->wCaretColumn = startColumn;
            } else {
                // From column 0 nothing of the start line is left, so its record goes too and the
                // caret moves to the protected line, which takes over its number.
                int16_t pageEnd = 0;
                AddDocHeight(es, -static_cast<int64_t>(RemoveLineRecordBefore(doc, heap, PosBlock(stopPos),
                                                                              PosOffset(stopPos), &pageEnd)));
                if (es->dwLineCount) --es->dwLineCount;
                if (pageEnd && es->wPageCount) --es->wPageCount;
                es->wCaretLineBlock = PosBlock(stopPos);
                es->wCaretLineOffset = PosOffset(stopPos);
                es->wCaretColumn = 0;
            }
        } else {
            // What stays is the start line's head and the end line's tail. With "abcdef" cut from
            // column 2 and "uvwxyz" cut up to column 4, the join gives "abyz" with the caret at 2.
            CutBytes(w, start.get(), startColumn, start->UsedLen);
            CutBytes(w, end.get(), 0, endColumn);
            // The joined line keeps the end line's flags: a page end of the start line goes.
            if (EndsPage(start.get()) && es->wPageCount) --es->wPageCount;
            if (!ignoreProtection && (end->bLineState == 0 || end->bLineState == 2)) {
                // The paragraph data moves to the line that stays; the end line's own goes.
                if ((end->fLineFlags & LF_PARADATA) && end->mhParaData) FreeBlock(heap, end->mhParaData);
                end->bLineState = start->bLineState;
                end->bLineMark = start->bLineMark;
                end->mhParaData = start->mhParaData;
                end->fLineFlags = static_cast<uint16_t>((end->fLineFlags & ~LF_PARADATA) |
                                                        (start->fLineFlags & LF_PARADATA));
                // The handle now belongs to the end line alone; the start record must not name it
                // when it is removed.
                start->mhParaData = 0;
                start->fLineFlags &= ~LF_PARADATA;
            }
            end->fLineFlags |= LF_VISIBLE;
            if (!JoinIntoLower(w, start.get(), end.get(), endPos, 0)) return 0;
            ShareJoinedFormat(w, end.get());
            es->wCaretLineBlock = PosBlock(endPos);
            es->wCaretLineOffset = PosOffset(endPos);
            es->wCaretColumn = startColumn;
        }
    }
    es->dwCaretLine = startLine;
    es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
    // The caret line now stands where the start line stood; above the window it becomes the top.
    const int64_t top = std::max<int64_t>(0, es->wCaretLineTop + Int64Value(delta));
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - (top - es->wCaretLineTop));
    es->wCaretLineTop = static_cast<int16_t>(top);
    es->wStateFlags &= ~SF_OBJECTSELECTED;
    // The selected lines are gone, so the selection is ended before the caret's context is worked
    // out.
    SetSelectionActive(es, sel, 0);
    CaretXAndContext(w);
    return FinishRangeRemoval(FitContext{hwnd, doc, es, heap, sel, ps}, oldCount, oldLine, style);
}

namespace {

// Shortens the caret line by `count` bytes at its end. Layout may have taken some of them up to
// the ends of the lines above in the paragraph: the rest come off there.
int16_t TrimCaretLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, uint16_t count) {
    const Work w{hwnd, doc, es, heap, sel, ps};
    {
        LockedLine line(w, CaretPos(es));
        if (!line) return 0;
        const uint16_t here = std::min(count, line->UsedLen);
        struct Take {
            uint32_t pos;
            uint16_t n;
        };
        // The plan is made in full before any byte goes, so a paragraph too short for the count
        // returns 0 with nothing changed.
        std::vector<Take> above;
        uint16_t rest = static_cast<uint16_t>(count - here);
        uint32_t pos = PackPos(line->wPrevBlock, line->wPrevOffset);
        // The caret's line number bounds the walk, so it cannot run past the first line. Taking 5
        // bytes from a caret line of 2 leaves 3 for the line above.
        for (uint32_t n = es->dwCaretLine; rest && n > 0; --n) {
            LockedLine prev(w, pos);
            // A line with a hard end belongs to another paragraph, whose text must not be taken.
            if (!prev || !(prev->fLineFlags & LF_SOFTEND) || (prev->fLineFlags & LF_HARDEND)) return 0;
            const uint16_t take = std::min(rest, prev->UsedLen);
            above.push_back({pos, take});
            rest = static_cast<uint16_t>(rest - take);
            pos = PackPos(prev->wPrevBlock, prev->wPrevOffset);
        }
        if (rest) return 0;
        // Bytes go from the end, so the runs in front keep their places.
        for (uint16_t i = 0; i < here; ++i)
            if (!RemoveByte(w, line.get(), static_cast<uint16_t>(line->UsedLen - 1))) return 0;
        for (const Take& t : above) {
            LockedLine prev(w, t.pos);
            if (!prev) return 0;
            for (uint16_t i = 0; i < t.n; ++i)
                if (!RemoveByte(w, prev.get(), static_cast<uint16_t>(prev->UsedLen - 1))) return 0;
        }
    }
    CaretXAndContext(w);
    return 1;
}

int16_t JoinUndo(HINSTANCE) {
    // Undo reaches the deletions through this table of functions.
    UndoEdits& e = EditsForUndo();
    e.deleteForward = &DeleteForward;
    e.deleteBackward = &DeleteBackward;
    e.trimCaretLine = &TrimCaretLine;
    return 1;
}

// The initialiser runs at load and queues JoinUndo for startup; the value itself is not read here.
const bool kJoined = AddRoomStartup(JoinUndo, nullptr);

} // namespace

} // namespace kw::rtc
