/*
 * Carries out the cursor keys on the caret's line, column and window row kept in EditState.
 * BeginMove records the old state, sets SF_DEFERNOTIFY and opens a selection for Shift; the key's
 * own code then changes line and column; EndMove works out the new x, brings the row into the
 * window, updates the highlight or repaints, and clears the flag. So a path that has called
 * BeginMove must reach EndMove, unless the window's block went away during a scroll. A packed line
 * position of 0 stands for the document's last line.
 */
#include "richtext/engine/caret_move.h"

#include <algorithm>
#include <vector>

#include "richtext/engine/field_editor.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/line_copy.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The calls here pass false for the apostrophe, so "don't" counts as two words, "don" and "t".
bool IsWordByte(uint8_t c, bool apostrophe) {
    return IsCharAlphaNumeric(static_cast<char>(c)) || c == '_' || (apostrophe && c == '\'');
}

int32_t XOf(const FitContext& w, uint32_t pos, const LineRecord& line, uint16_t column) {
    return LineColumnToX(w.doc, w.es, w.heap, w.ps, pos, &line, column);
}

// The caret does not go behind the last byte of the last line: with UsedLen 12 the result is 11
// there and 12 on other lines.
uint16_t LastColumn(uint32_t pos, const LineRecord& line) {
    return pos == 0 && line.UsedLen ? static_cast<uint16_t>(line.UsedLen - 1) : line.UsedLen;
}

// The next (or previous) visible line; false at the document's end.
bool StepVisible(const FitContext& w, bool forward) {
    EditState* es = w.es;
    uint16_t b = 0, o = 0;
    uint32_t number = es->dwCaretLine;
    int16_t pageEnds = 0;
    if (!StepToVisibleLine(w.doc, es, w.heap, &b, &o, &number, &pageEnds, forward ? 1 : 0)) return false;
    // The caret fields are written here only after the step succeeded. The page count is signed,
    // so page 3 with -1 page ends becomes 2.
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
    es->dwCaretLine = number;
    es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
    return true;
}

// What BeginMove saw before the move. Shift and Ctrl are read once, so the whole move works with
// the same keys, and EndMove compares the old offset and line with the new ones.
struct MoveFrame {
    bool shift;
    bool ctrl;
    bool hadSelection;
    uint32_t oldScrollX;
    uint32_t oldLine;
    bool scrolled = false; // the view already moved to show the caret line, with its selection
};

MoveFrame BeginMove(const FitContext& w, CaretSnapshot* snapshot) {
    EditState* es = w.es;
    MoveFrame f{ShiftHeld(es), GetKeyState(VK_CONTROL) < 0, (es->wStateFlags & SF_SELECTION) != 0,
                es->dwScrollX, es->dwCaretLine};
    es->wStateFlags |= SF_DEFERNOTIFY;
    if (f.shift) {
        const LineCopy line = ReadLineCopy(w, CaretLinePos(es));
        // A selection must not start in the free space behind the text. With UsedLen 10 a caret at
        // column 14 goes back to 10, and the snapshot is changed with it because the inverted band
        // is measured from the snapshot.
        if (line.ok && es->wCaretColumn > line.rec.UsedLen) {
            es->wCaretColumn = line.rec.UsedLen;
            es->dwCaretX = static_cast<uint32_t>(XOf(w, CaretLinePos(es), line.rec, es->wCaretColumn));
            snapshot->wColumn = es->wCaretColumn;
            snapshot->lX = static_cast<int32_t>(es->dwCaretX);
        }
        // A selection that already exists keeps its A end as the anchor; EndMove moves only the B
        // end.
        if (!(es->wStateFlags & SF_SELECTION)) {
            // Both ends start at the caret: a repaint during the move must not show an old end.
            w.sel->wColumnA = w.sel->wColumnB = es->wCaretColumn;
            w.sel->dwLineA = w.sel->dwLineB = es->dwCaretLine;
            SetSelectionActive(es, w.sel, 1);
        }
    }
    return f;
}

// Keeps the caret line inside the window, shows the selection and the caret context.
void EndMove(const FitContext& w, const MoveFrame& f, const CaretSnapshot* snapshot) {
    EditState* es = w.es;
    const uint32_t pos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, pos);
    if (line.ok) {
        // The x has to be current before ScrollCaretXIntoView, which gets nothing but the edit
        // state to work from.
        es->dwCaretX = static_cast<uint32_t>(XOf(w, pos, line.rec, es->wCaretColumn));
        UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), nullptr, 0, 0,
                           f.shift ? 0 : 1, 0);
    }
    const int16_t height = line.ok ? static_cast<int16_t>(LineHeight(line.rec)) : 0;
    bool repaint = false;
    if (es->wCaretLineTop < 0) {
        es->wCaretLineTop = 0;
        repaint = true;
    } else if (es->wCaretLineTop + height > es->rcView.bottom) {
        es->wCaretLineTop = static_cast<int16_t>(es->rcView.bottom > height ? es->rcView.bottom - height : 0);
        repaint = true;
    }
    ScrollCaretXIntoView(es);
    // After ScrollLineIn the highlight is already up to date; inverting the same band again would
    // undo it.
    if (f.scrolled) {
    } else if (f.shift) {
        // The B end is stored before the band is inverted, so the selection and the caret agree
        // while it is drawn.
        w.sel->wColumnB = es->wCaretColumn;
        w.sel->dwLineB = es->dwCaretLine;
        InvertMovedBand(w, snapshot, 5);
    } else if (f.hadSelection) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
        SetSelectionActive(es, w.sel, 0);
        repaint = true;
    }
    // A changed horizontal offset shifts every line, so the band alone is not enough and the view
    // is repainted.
    if (es->dwScrollX != f.oldScrollX) {
        repaint = true;
        NotifyHScrolled(w.hwnd, es, f.oldScrollX);
        if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
    }
    if (repaint && (es->wStateFlags & SF_DRAWING)) {
        RefreshView(w.hwnd, es, 0);
        NoOpHook3(0, 0, 0);
    }
    if (es->dwCaretLine != f.oldLine && View().updateVScrollBar)
        View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
    // The flag is cleared last and so stays set through the notification, the repaint and the
    // scroll bar updates above.
    es->wStateFlags &= static_cast<uint16_t>(~SF_DEFERNOTIFY);
}

// Row and view origin change by opposite amounts, so their sum stays the same: row 40 and origin
// 1000 with a delta of 20 become 60 and 980. Calling it with the negated delta takes a move back.
void MoveTopBy(EditState* es, int32_t delta) {
    es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + delta);
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) - delta);
}

// After a step to the next or previous line that left the window, the window's pixels move to
// bring the line in, unless the horizontal offset has to change as well (EndMove then repaints).
// True when it scrolled; the frame then says so.
bool ScrollLineIn(const FitContext& w, MoveFrame* f, CaretSnapshot* snapshot, int16_t oldTop,
                  int32_t leftHeight, bool down) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_DRAWING) || (es->wOptionFlags & OF_FREESCROLL)) return false;
    const uint32_t pos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, pos);
    if (!line.ok) return false;
    const int32_t h = LineHeight(line.rec);
    const bool outside = down ? oldTop + leftHeight + h > es->rcView.bottom : oldTop < h;
    // A line taller than the window cannot be brought in by moving pixels; EndMove places and
    // repaints it.
    if (!outside || h > es->rcView.bottom) return false;
    es->dwCaretX = static_cast<uint32_t>(XOf(w, pos, line.rec, es->wCaretColumn));
    if (!ScrollCaretXIntoView(es)) return false;
    // The step has already changed the row. This sets it back to oldTop, with the origin, so that
    // the scroll helpers start from the state the pixels on screen still show.
    MoveTopBy(es, oldTop - es->wCaretLineTop);
    if (down)
        ScrollCaretLineDown(w, snapshot, static_cast<int16_t>(leftHeight), static_cast<int16_t>(h), f->shift);
    else
        ScrollCaretLineUp(w, snapshot, static_cast<int16_t>(h), f->shift);
    f->scrolled = true;
    return true;
}

// Goes to the end of the previous visible line; false on the first line.
bool ToPreviousLine(const FitContext& w) {
    EditState* es = w.es;
    if (es->dwCaretLine == 0) return false;
    if (!StepVisible(w, false)) return false;
    const LineCopy prev = ReadLineCopy(w, CaretLinePos(es));
    es->wCaretColumn = prev.rec.UsedLen;
    // Going up, the row changes by the height of the line entered; going down, ToNextLine uses the
    // height of the line left.
    MoveTopBy(es, -static_cast<int32_t>(LineHeight(prev.rec)));
    return true;
}

bool ToNextLine(const FitContext& w) {
    EditState* es = w.es;
    // Read before the step, because afterwards the caret position names the next line and this
    // height is still needed.
    const LineCopy cur = ReadLineCopy(w, CaretLinePos(es));
    if (CaretLinePos(es) == 0 || !StepVisible(w, true)) return false;
    es->wCaretColumn = 0;
    MoveTopBy(es, LineHeight(cur.rec));
    return true;
}

} // namespace

bool ShiftHeld(const EditState* es) {
    if ((es->wOptionFlags & OF_DISPLAYONLY) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY)) return false;
    return GetKeyState(VK_SHIFT) < 0;
}

CaretSnapshot TakeCaretSnapshot(const EditState* es) {
    return CaretSnapshot{es->wCaretColumn, static_cast<int32_t>(es->dwCaretX), es->dwCaretLine,
                         es->wCaretLineTop, es->dwScrollX};
}

int16_t CaretLeft(const FitContext& w, CaretSnapshot* snapshot) {
    // Tested before anything is changed, so a refused commit leaves caret and selection as this
    // function found them.
    if (!CommitOpenEdits(w)) return 0;
    EditState* es = w.es;
    MoveFrame f = BeginMove(w, snapshot);
    bool shown = false;
    const LineCopy line = ReadLineCopy(w, CaretLinePos(es));
    const uint16_t col = es->wCaretColumn;
    if (!line.ok) {
    } else if (f.ctrl) {
        // A word starts after a non-word byte that precedes word bytes; '_' is part of a word.
        int32_t from = static_cast<int32_t>(col) - 1;
        // The caret may stand in the free space behind the text. With UsedLen 5 and column 9 the
        // search starts at byte 4, the last one.
        if (from > static_cast<int32_t>(line.rec.UsedLen) - 1) from = line.rec.UsedLen - 1;
        const std::vector<uint8_t>* text = &line.text;
        LineCopy prev;
        for (;;) {
            // In "ab cd" with the caret at column 5, the scan passes d and c, meets the space at 2
            // and stops at column 3.
            bool word = false;
            int32_t stop = -1;
            for (int32_t i = from; i >= 0; --i) {
                if (IsWordByte((*text)[i], false))
                    word = true;
                else if (word) {
                    stop = i + 1;
                    break;
                }
            }
            // A word that reaches back to the line's first byte has no separator before it and
            // starts at column 0.
            if (stop < 0 && word) stop = 0;
            if (stop >= 0) {
                es->wCaretColumn = static_cast<uint16_t>(stop);
                break;
            }
            if (!ToPreviousLine(w)) {
                // On the first line with no word before the caret, the caret goes to the line's
                // start.
                if (es->dwCaretLine == 0) es->wCaretColumn = 0;
                break;
            }
            // The copy is declared outside the loop because text points into it during the next
            // pass. For an empty line the start index becomes -1, so the scan is skipped and the
            // search goes on a line further up.
            prev = ReadLineCopy(w, CaretLinePos(es));
            text = &prev.text;
            from = static_cast<int32_t>(prev.text.size()) - 1;
        }
    } else if (es->wCaretObject >= RK_LINE && !f.shift) {
        // A plain Left on an object only drops its selection.
    } else if (col == 0) {
        // The row is kept from before the step, since ToPreviousLine changes it and ScrollLineIn
        // must know where the old line was drawn.
        const int16_t oldTop = es->wCaretLineTop;
        if (ToPreviousLine(w)) shown = ScrollLineIn(w, &f, snapshot, oldTop, LineHeight(line.rec), false);
    } else if (col > line.rec.UsedLen) {
        // In the free space the caret goes back by bCaretStep, where 0 counts as 1, and stops at
        // 0: with a step of 8, column 20 becomes 12 and column 5 becomes 0.
        es->wCaretColumn = static_cast<uint16_t>(col - (es->bCaretStep ? es->bCaretStep : 1) > 0
                                                     ? col - (es->bCaretStep ? es->bCaretStep : 1)
                                                     : 0);
    } else {
        // Column 0 and the columns past the end were taken by the branches above, so col - 1 is a
        // byte of the line's text. Under the barrier a field marker there keeps the caret where it
        // is.
        const uint8_t before = line.text[col - 1];
        const bool marker = before == TC_FIELDBEGIN || before == TC_FIELDEND;
        if (!(marker && (es->wMiscFlags & MF_FIELDBARRIER)))
            es->wCaretColumn = static_cast<uint16_t>(col - 1);
        // A line of only an empty field keeps the caret after it, with nothing selected.
        if (es->wCaretColumn == 0 && !marker && IsLineObjectOnly(w.doc, w.heap, &line.rec))
            es->wCaretColumn = col;
    }
    // Scrolling can lead to the window being destroyed. Its edit state is then gone, so the
    // function leaves without EndMove, which would use it.
    if (shown && w.hwnd && !StillHasBlock(w.hwnd)) return 0;
    EndMove(w, f, snapshot);
    return 1;
}

namespace {

bool FieldShown(const FitContext& w, const LineRecord& line, uint16_t column) {
    // With this view flag even a field without FO_VISIBLE counts as shown, so the run need not be
    // looked up.
    if (w.es->wViewFlags & VF_SHOWHIDDENFIELDS) return true;
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(w.doc, w.heap, &line, column, &start, &rb, &ro);
    // The offset was set to 0 before the lookup; if it is still 0 there is no run to examine.
    if (!ro) return false;
    MemHandle object = 0;
    {
        RunCursor runs(w.heap, w.doc->hglbRunTable);
        const TextRun* r = runs.At(rb, ro);
        // Runs of a kind below RK_FIELD have no field record to read. The object handle is copied
        // out because the run pointer is not used once the cursor is gone.
        if (!r || r->wKind < RK_FIELD) return false;
        object = r->mhObject;
    }
    FieldRecord fr{};
    return CopyFieldRecord(w.heap, object, &fr) && (fr.fOptions & FO_VISIBLE);
}

} // namespace

int16_t CaretRight(const FitContext& w, CaretSnapshot* snapshot) {
    if (!CommitOpenEdits(w)) return 0;
    EditState* es = w.es;
    MoveFrame f = BeginMove(w, snapshot);
    const uint32_t pos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, pos);
    const uint16_t col = es->wCaretColumn;
    const uint16_t used = line.rec.UsedLen;
    const bool last = pos == 0;
    // On the last line with 10 bytes used, column 9 is the furthest the caret goes, so Right
    // changes nothing there but still ends the move properly.
    if (!line.ok || (last && col + 1 >= used)) {
        EndMove(w, f, snapshot);
        return 1;
    }
    uint16_t next = static_cast<uint16_t>(col + 1);
    if (f.ctrl && col < used) {
        bool passed = false;
        // Without a further word on this line Ctrl+Right stops at the line's end; pressed again
        // there, it goes on to the next line. In "ab cd" from column 0 the space at 2 is passed
        // and the caret lands on 3.
        next = used;
        for (uint16_t i = col; i < used; ++i) {
            if (!IsWordByte(line.text[i], false))
                passed = true;
            else if (passed) {
                next = i;
                break;
            }
        }
    } else if (!f.ctrl && col < used && es->wCaretObject < RK_LINE) {
        const uint8_t at = line.text[col];
        // Under the barrier the caret does not step over a field's begin or end marker.
        if ((at == TC_FIELDBEGIN || at == TC_FIELDEND) && (es->wMiscFlags & MF_FIELDBARRIER)) next = col;
        // Without Shift the caret stays on a field or object in front of it, which selects it.
        if (!f.shift && ((at == TC_FIELD && FieldShown(w, line.rec, col)) || at == TC_PICTURE ||
                         at == TC_LINE || at == TC_OBJECT))
            next = col;
    }
    // Keeps the caret before the last byte of the last line: with 10 bytes used, 10 becomes 9.
    if (last && next + 1 > used) next = static_cast<uint16_t>(used - 1);
    es->wCaretColumn = next;
    // Past the end a plain Right stays in the free space; Shift, Ctrl and a wrapped line go on.
    const bool wrapped = (es->wViewFlags & VF_WRAP) && (line.rec.fLineFlags & LF_SOFTEND);
    const int16_t oldTop = es->wCaretLineTop;
    // The test of f.ctrl comes last on purpose: Shift and wrapped lines also need the step that
    // ToNextLine makes, but only Ctrl then looks for a word.
    if (next > used && (f.shift || f.ctrl || wrapped) && ToNextLine(w) && f.ctrl) {
        for (;;) {
            const LineCopy cur = ReadLineCopy(w, CaretLinePos(es));
            uint16_t i = 0;
            while (i < cur.text.size() && !IsWordByte(cur.text[i], false)) ++i;
            // The order matters, since ToNextLine moves the caret: it is called only when this
            // line has no word and is not the last. If no line further on can be reached, the
            // caret goes to this line's last column.
            if (i < cur.text.size() || CaretLinePos(es) == 0 || !ToNextLine(w)) {
                es->wCaretColumn = i < cur.text.size() ? i : LastColumn(CaretLinePos(es), cur.rec);
                break;
            }
        }
    }
    // Pixels are moved only when the caret ended exactly one line further, as leftHeight covers
    // just the line left. For a longer jump EndMove repaints if the row is outside the window.
    if (es->dwCaretLine == f.oldLine + 1 &&
        ScrollLineIn(w, &f, snapshot, oldTop, LineHeight(line.rec), true) && w.hwnd && !StillHasBlock(w.hwnd))
        return 0;
    EndMove(w, f, snapshot);
    return 1;
}

namespace {

// States 0 and 2 let a Shift move through. DocumentWalkBarred tests 1 and 3 before calling this,
// since each ends its walk in one direction without barring it.
bool PassableState(uint8_t state) {
    return state == 0 || state == 2;
}

bool BarrierHolds(const FitContext& w, const LineRecord& line, bool down) {
    // Going up, the caret's own line decides; going down, the line after it does. A next line that
    // cannot be read does not bar the move.
    if (!down) return !PassableState(line.bLineState);
    if (w.es->wCaretObject == RK_TEXT2) return true;
    const LineCopy next = ReadLineCopy(w, PackPos(line.wNextBlock, line.wNextOffset));
    return next.ok && !PassableState(next.rec.bLineState);
}

// Shift+Ctrl+End and Shift+Ctrl+Home under the field barrier walk the line states from the caret
// line; true when a state bars the way (the key then beeps and does nothing).
bool DocumentWalkBarred(const FitContext& w, bool forward) {
    EditState* es = w.es;
    uint32_t pos = CaretLinePos(es);
    if (forward && es->wCaretObject == RK_TEXT2 && pos != 0) return true;
    // The count limits the walk to two steps more than there are lines, so it ends even if the
    // links form a ring; the way then counts as free.
    for (uint32_t guard = es->dwLineCount + 2; guard; --guard) {
        const LineCopy line = ReadLineCopy(w, pos);
        if (!line.ok) return false;
        const uint8_t state = line.rec.bLineState;
        if (state == (forward ? 1 : 3)) return false;
        if (!PassableState(state)) return true;
        // Position 0 means the last line here, but after a step back it means there was no
        // previous line. The backward test therefore comes after the step, and a walk may start on
        // the last line.
        if (forward && pos == 0) return false;
        pos = forward ? PackPos(line.rec.wNextBlock, line.rec.wNextOffset)
                      : PackPos(line.rec.wPrevBlock, line.rec.wPrevOffset);
        if (!forward && pos == 0) return false; // the first line was the last to pass
    }
    return false;
}

int16_t VerticalMove(const FitContext& w, CaretSnapshot* snapshot, bool down) {
    if (!CommitOpenEdits(w)) return 0;
    EditState* es = w.es;
    if (down ? es->dwCaretLine + 1 >= es->dwLineCount : es->dwCaretLine == 0) return 0;
    const MoveFrame f = BeginMove(w, snapshot);
    const LineCopy old = ReadLineCopy(w, CaretLinePos(es));
    int16_t result = 1;
    if (f.shift && (es->wMiscFlags & MF_FIELDBARRIER) && old.ok && BarrierHolds(w, old.rec, down)) {
        // A selection does not reach into or out of a field's text; inside it the caret goes to the
        // window's left edge.
        if (es->wCaretObject == RK_TEXT2) {
            int32_t x = 0;
            es->wCaretColumn = LineXToColumn(w.doc, es, w.heap, w.ps, CaretLinePos(es), &old.rec, 0, &x,
                                             nullptr, nullptr, nullptr, 0);
        }
        EndMove(w, f, snapshot);
        return 0;
    }
    if (!StepVisible(w, down)) {
        EndMove(w, f, snapshot);
        return 0;
    }
    const uint32_t pos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, pos);
    int32_t x = 0;
    uint16_t column = LineXToColumn(w.doc, es, w.heap, w.ps, pos, &line.rec,
                                    static_cast<int32_t>(es->dwGoalX), &x, nullptr, nullptr, nullptr, 0);
    // With Shift the caret stops at the line's end; without it, the goal x may put the caret in
    // the free space behind the text.
    if (f.shift && column > line.rec.UsedLen) column = line.rec.UsedLen;
    if (pos == 0 && line.rec.UsedLen && column >= line.rec.UsedLen - 1)
        column = static_cast<uint16_t>(line.rec.UsedLen - 1);
    es->wCaretColumn = column;
    es->wCaretObject = 0;
    const int32_t oldHeight = LineHeight(old.rec), newHeight = LineHeight(line.rec);
    const int16_t oldTop = es->wCaretLineTop;
    // The result is 0 when the new line did not fit the window at the old scroll position,
    // although the caret does move. A 0 therefore does not mean that nothing happened.
    if (down ? oldTop + oldHeight + newHeight > es->rcView.bottom : oldTop < newHeight) result = 0;
    MoveTopBy(es, down ? oldHeight : -newHeight);
    // A copy, because the frame is constant and ScrollLineIn has to mark it as scrolled for
    // EndMove.
    MoveFrame shown = f;
    if (ScrollLineIn(w, &shown, snapshot, oldTop, oldHeight, down) && w.hwnd && !StillHasBlock(w.hwnd))
        return 0;
    EndMove(w, shown, snapshot);
    // The goal x stays for the next line step; the caret x follows the column reached.
    return result;
}

int16_t PageMove(const FitContext& w, CaretSnapshot* snapshot, bool down) {
    EditState* es = w.es;
    // On the last or the first line nothing has been changed yet, so the selection survives.
    if (down ? CaretLinePos(es) == 0 : es->dwCaretLine == 0) return 0;
    const MoveFrame f = BeginMove(w, snapshot);
    if (!f.shift) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
        SetSelectionActive(es, w.sel, 0);
    }
    uint16_t b = 0, o = 0;
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    const int16_t height = static_cast<int16_t>(es->rcView.bottom);
    int32_t distance = down ? height : -height;
    const bool free = (es->wOptionFlags & OF_FREESCROLL) != 0;
    if (free) {
        // The page is counted from the view's own top line; the caret keeps its row in the window.
        es->wCaretLineBlock = es->wViewTopBlock;
        es->wCaretLineOffset = es->wViewTopOffset;
        es->dwCaretLine = es->dwViewTopLine;
        // The distance from the top line includes the caret's row. With a height of 300, a row of
        // 40 and wViewTopY 0 it is 340 going down and -260 going up.
        distance += es->wCaretLineTop + es->wViewTopY;
    }
    // The distance is clamped before the cast, as a sum beyond 16 bits would change its sign.
    StepLinesByHeight(w.doc, es, w.heap, static_cast<int16_t>(std::clamp<int32_t>(distance, -32768, 32767)),
                      &b, &o, &overshoot, &lines, &pageEnds, f.shift ? 1 : 0);
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
    const uint32_t steps = static_cast<uint32_t>(lines < 0 ? -lines : lines);
    const uint32_t ends = static_cast<uint32_t>(pageEnds < 0 ? -pageEnds : pageEnds);
    es->dwCaretLine =
        lines >= 0 ? es->dwCaretLine + steps : (es->dwCaretLine > steps ? es->dwCaretLine - steps : 0);
    es->wPage =
        static_cast<uint16_t>(pageEnds >= 0 ? es->wPage + ends : (es->wPage > ends ? es->wPage - ends : 0));
    es->qwViewOrigin = MakeInt64(Int64Value(es->qwViewOrigin) + (down ? height : -height));
    if (free) {
        // Near the document's start the caret's row moves up to where its line now lies.
        uint16_t tb = 0, to = 0;
        int16_t over = 0, ends2 = 0;
        int32_t up = 0;
        // Measures back from the new caret line by the caret's row. A negative remainder shortens
        // the row: row 40 with -15 gives 25. The view top is remembered only after that
        // correction.
        StepLinesByHeight(w.doc, es, w.heap, static_cast<int16_t>(-es->wCaretLineTop), &tb, &to, &over, &up,
                          &ends2, 0);
        if (over < 0) MoveTopBy(es, over);
        RememberViewTop(w.doc, es, w.heap);
    }
    const uint32_t pos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, pos);
    int32_t x = 0;
    uint16_t column = LineXToColumn(w.doc, es, w.heap, w.ps, pos, &line.rec,
                                    static_cast<int32_t>(es->dwGoalX), &x, nullptr, nullptr, nullptr, 0);
    if (f.shift && column > line.rec.UsedLen) column = line.rec.UsedLen;
    if (pos == 0 && line.rec.UsedLen && column >= line.rec.UsedLen - 1)
        column = static_cast<uint16_t>(line.rec.UsedLen - 1);
    // On a line that holds only an object the caret stands behind it, as CaretLeft also leaves it.
    if (column == 0 && line.ok && IsLineObjectOnly(w.doc, w.heap, &line.rec)) column = 1;
    es->wCaretColumn = column;
    EndMove(w, f, snapshot);
    if (es->wStateFlags & SF_DRAWING) RefreshView(w.hwnd, es, 0);
    // Sent last, because the parent may destroy the window in its handler and nothing here uses
    // the edit state afterwards.
    if (down && PosOffset(pos) == 0) NotifyParent(w.hwnd, VXN_CARETLIMIT, es);
    return 1;
}

} // namespace

int16_t CaretUp(const FitContext& w, CaretSnapshot* snapshot) {
    return VerticalMove(w, snapshot, false);
}
int16_t CaretDown(const FitContext& w, CaretSnapshot* snapshot) {
    return VerticalMove(w, snapshot, true);
}
int16_t CaretPageUp(const FitContext& w, CaretSnapshot* snapshot) {
    return PageMove(w, snapshot, false);
}
int16_t CaretPageDown(const FitContext& w, CaretSnapshot* snapshot) {
    return PageMove(w, snapshot, true);
}

int16_t CaretHome(const FitContext& w, CaretSnapshot* snapshot, bool ctrl) {
    EditState* es = w.es;
    // Tested before BeginMove, so a barred key leaves the caret, the selection and the flags
    // alone.
    if (ctrl && ShiftHeld(es) && (es->wMiscFlags & MF_FIELDBARRIER) && DocumentWalkBarred(w, false)) {
        MessageBeep(0);
        return 1;
    }
    const MoveFrame f = BeginMove(w, snapshot);
    if (ctrl) {
        // The view's place is saved first, because the calls below may change it and the
        // comparison needs the old values.
        const int64_t viewY = Int64Value(es->qwViewY), origin = Int64Value(es->qwViewOrigin);
        const uint32_t viewTop = PackPos(es->wViewTopBlock, es->wViewTopOffset);
        const int16_t viewTopY = es->wViewTopY;
        CaretToDocumentStart(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), 1);
        es->wCaretLineTop = 0;
        const LineCopy first = ReadLineCopy(w, CaretLinePos(es));
        // When the first line is hidden, the caret goes on to the first visible one. In a
        // free-scrolling view that line also becomes the top line, so the two stay together.
        if (first.ok && !LineShown(es, &first.rec) && StepVisible(w, true) &&
            (es->wOptionFlags & OF_FREESCROLL)) {
            es->wViewTopBlock = es->wCaretLineBlock;
            es->wViewTopOffset = es->wCaretLineOffset;
            es->dwViewTopLine = es->dwCaretLine;
        }
        // With Shift and the view standing still only the band the second end crossed changes.
        const bool still = f.shift && Int64Value(es->qwViewY) == viewY &&
                           Int64Value(es->qwViewOrigin) == origin && es->wViewTopY == viewTopY &&
                           PackPos(es->wViewTopBlock, es->wViewTopOffset) == viewTop &&
                           es->dwScrollX == f.oldScrollX;
        if (!still && (es->wStateFlags & SF_DRAWING)) RefreshView(w.hwnd, es, 0);
    } else {
        const LineCopy line = ReadLineCopy(w, CaretLinePos(es));
        if (line.ok)
            PlaceCaretAtLineStart(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps),
                                  CaretLinePos(es), &line.rec);
    }
    EndMove(w, f, snapshot);
    return 1;
}

int16_t CaretEnd(const FitContext& w, CaretSnapshot* snapshot, bool ctrl) {
    EditState* es = w.es;
    if (ctrl && ShiftHeld(es) && DocumentWalkBarred(w, true)) {
        MessageBeep(0);
        return 1;
    }
    const MoveFrame f = BeginMove(w, snapshot);
    if (ctrl) {
        // Saved before the jump: only an unchanged view may be left to EndMove's band inversion,
        // and otherwise it is repainted whole.
        const int64_t viewY = Int64Value(es->qwViewY);
        CaretToDocumentEnd(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps));
        // With Shift and the view standing still only the band the second end crossed changes.
        const bool still = f.shift && Int64Value(es->qwViewY) == viewY && es->dwScrollX == f.oldScrollX;
        if (!still && (es->wStateFlags & SF_DRAWING)) RefreshView(w.hwnd, es, 0);
    } else {
        const LineCopy line = ReadLineCopy(w, CaretLinePos(es));
        if (line.ok)
            CaretToLineEnd(w.hwnd, w.doc, es, w.heap, w.sel, snapshot, const_cast<PageSetup*>(w.ps),
                           CaretLinePos(es), &line.rec, f.shift ? 1 : 0);
    }
    // EndMove takes the selection's B end from the caret the calls above have placed, so it has to
    // follow them.
    EndMove(w, f, snapshot);
    return 1;
}

} // namespace kw::rtc
