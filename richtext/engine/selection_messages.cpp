/*
 * Handles the messages that select text, report the selection and caret position, and insert or
 * overwrite text at the caret. The On... handlers unpack the message parameters, most of them
 * build a FitContext with WorkerOf, and the work is then done on the shared EditState and
 * Selection. Side B of a selection made here is the caret and side A the other end, which may lie
 * before or after it. Line position 0 is treated as the document's last line, whose final byte is
 * kept out of selections and overwriting.
 */
#include "richtext/engine/selection_messages.h"

#include <cstring>
#include <vector>

#include "richtext/engine/field_editor.h"
#include "richtext/engine/line_copy.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

bool MaySelect(const EditState* es) {
    return !(es->wOptionFlags & OF_DISPLAYONLY) || (es->wOptionFlags & OF_CARETINDISPLAYONLY);
}

// The copy starts zeroed, and callers check the scale for 0 before dividing by it.
PageSetup OwnPageSetup(const EditState* es) {
    PageSetup copy{};
    ReadPageSetup(es->wPageSetupIndex, &copy, EngineModule().lpPageSetupTable);
    return copy;
}

int32_t RoundedDiv(int64_t num, int64_t den) {
    const int64_t half = num >= 0 ? 5 : -5;
    return static_cast<int32_t>((num * 10 + half) / (den * 10));
}

} // namespace

// Selects from the caret to a place b lines away. The meaning of a depends on b: an offset from
// the line's end when b is negative, a column when b is positive, and an offset from the caret
// when b is 0. The old selection is dropped first, so a later 0 result still leaves it gone.
int16_t SetSelection(const FitContext& w, int16_t a, int32_t b) {
    EditState* es = w.es;
    Selection* sel = w.sel;
    if (!MaySelect(es)) return 0;
    if (es->wStateFlags & SF_SELECTION) {
        SetSelectionActive(es, sel, 0);
        RefreshView(w.hwnd, es, 0);
    }
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    // Two zeros just clear the selection, and that counts as success.
    if (a == 0 && b == 0) return 1;
    const uint32_t caretPos = CaretLinePos(es);
    const LineCopy caret = ReadLineCopy(w, caretPos);
    if (!caret.ok) return 0;
    // The caret column may lie beyond the text of its line; it becomes an end of the selection, so
    // it is brought back to the last valid column first.
    if (b != 0 && es->wCaretColumn > caret.rec.UsedLen) {
        es->wCaretColumn = caret.rec.UsedLen;
        SetCaretX(w, &caret.rec);
    }
    int32_t anchor = 0;
    int32_t walked = b; // the walk stops at the document's first line: the anchor is where it ends
    if (b < 0) {
        if (es->dwCaretLine == 0) return 0;
        uint16_t tb = 0, to = 0;
        int16_t pageEnds = 0;
        Int64 delta{};
        walked = StepLinesByCount(w.doc, es, w.heap, b, &tb, &to, &pageEnds, &delta, 1);
        const LineCopy target = ReadLineCopy(w, PackPos(tb, to));
        if (!target.ok) return 0;
        // With 20 bytes in the line and a = -5 the anchor is column 15. An offset reaching before
        // the line's start gives column 0.
        anchor = target.rec.UsedLen + a;
        if (PackPos(tb, to) == 0) --anchor;
        if (anchor < 0) anchor = 0;
    } else if (b > 0) {
        if (caretPos == 0 || es->dwCaretLine + static_cast<uint32_t>(b) >= es->dwLineCount) return 0;
        uint16_t tb = 0, to = 0;
        int16_t pageEnds = 0;
        Int64 delta{};
        StepLinesByCount(w.doc, es, w.heap, b, &tb, &to, &pageEnds, &delta, 1);
        const LineCopy target = ReadLineCopy(w, PackPos(tb, to));
        if (!target.ok) return 0;
        const int32_t limit = PackPos(tb, to) == 0 ? target.rec.UsedLen - 1 : target.rec.UsedLen;
        anchor = a < limit ? a : limit;
        if (anchor < 0) anchor = 0;
    } else {
        // Within the line an anchor out of range is refused, not clamped as it is for b above 0.
        // From column 8, a = -3 selects columns 5 to 8.
        anchor = es->wCaretColumn + a;
        const int32_t limit = caretPos == 0 ? caret.rec.UsedLen - 1 : caret.rec.UsedLen;
        if (anchor > limit || anchor < 0) return 0;
    }
    sel->wColumnA = static_cast<uint16_t>(anchor);
    sel->dwLineA = static_cast<uint32_t>(static_cast<int64_t>(es->dwCaretLine) + walked);
    sel->wColumnB = es->wCaretColumn;
    sel->dwLineB = es->dwCaretLine;
    SetSelectionActive(es, sel, (b != 0 || sel->wColumnA != sel->wColumnB) ? 1 : 0);
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, sel, const_cast<PageSetup*>(w.ps), nullptr, 0, 0, 0, 0);
    if (es->wStateFlags & SF_DRAWING) RefreshView(w.hwnd, es, 0);
    return 1;
}

// Selects the word under the caret with one following space and moves the caret to its end. In
// "the cat sat" with the caret at column 5 the ends are 4 and 8. A caret at the line's end or on a
// byte outside a word gives 0. Display-only mode is not tested here but in OnSelectWord.
int16_t SelectWord(const FitContext& w) {
    EditState* es = w.es;
    const LineCopy line = ReadLineCopy(w, CaretLinePos(es));
    if (!line.ok || es->wCaretColumn >= line.rec.UsedLen) return 0;
    // Underscore and apostrophe count as word bytes here, unlike in the whole-word search of
    // search_pattern.cpp.
    auto isWord = [](uint8_t c) { return IsCharAlphaNumeric(static_cast<char>(c)) || c == '_' || c == '\''; };
    const uint16_t col = es->wCaretColumn;
    if (!isWord(line.text[col])) return 0;
    uint16_t start = col;
    while (start > 0 && isWord(line.text[start - 1])) --start;
    uint16_t end = col;
    while (end < line.rec.UsedLen && isWord(line.text[end])) ++end;
    if (end < line.rec.UsedLen && line.text[end] == ' ') ++end;
    if (start >= end) return 0;
    // Kept from before the scrolling so that the horizontal scroll is reported only when the
    // caret's move really changed it.
    const uint32_t oldScrollX = es->dwScrollX;
    es->wCaretColumn = end;
    SetCaretX(w, &line.rec);
    ScrollCaretXIntoView(es);
    UpdateCaretContext(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), nullptr, 0, 0, 0, 0);
    w.sel->wColumnA = start;
    w.sel->dwLineA = es->dwCaretLine;
    w.sel->wColumnB = end;
    w.sel->dwLineB = es->dwCaretLine;
    SetSelectionActive(es, w.sel, 1);
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    if (es->wStateFlags & SF_DRAWING) {
        if (es->dwScrollX != oldScrollX) {
            NotifyHScrolled(w.hwnd, es, oldScrollX);
            if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
        }
        RefreshView(w.hwnd, es, 0);
        NoOpHook3(0, 0, 0);
        PlaceCaret(w.hwnd, w.doc, es, w.heap);
        DrawStatusNumbers(w.hwnd, es);
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
    }
    return 1;
}

// Puts the caret at the document's start and lets SetSelection place the other end on the last
// line, so the caret stays at the top of the selection.
int16_t SelectAllHandler(const FitContext& w) {
    EditState* es = w.es;
    if (!MaySelect(es) || !CommitOpenEdits(w)) return 0;
    const uint32_t oldScrollX = es->dwScrollX;
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(es, w.sel, 0);
    CaretToDocumentStart(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), 1);
    ScrollCaretXIntoView(es);
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(w.hwnd, es, 0);
        if (es->dwScrollX != oldScrollX) NotifyHScrolled(w.hwnd, es, oldScrollX);
        NoOpHook3(0, 0, 0);
        if (View().updateVScrollBar) View().updateVScrollBar(w.hwnd, w.doc, es, w.heap);
        if (View().updateHScrollBar) View().updateHScrollBar(w.hwnd, w.doc, es, w.heap);
        DrawStatusNumbers(w.hwnd, es);
    }
    const LineCopy last = ReadLineCopy(w, 0);
    if (!last.ok) return 0;
    // Leaves out the last line's final byte, the same limit SetSelection applies. With a single
    // line b is 0, and a counts from the caret at the start.
    SetSelection(w, static_cast<int16_t>(last.rec.UsedLen ? last.rec.UsedLen - 1 : 0),
                 static_cast<int32_t>(es->dwLineCount - 1));
    // The flag is asked instead of SetSelection's result, because for an empty document both
    // arguments are 0 and SetSelection reports success without selecting anything.
    return (es->wStateFlags & SF_SELECTION) ? 1 : 0;
}

ResultPos* GetSelectionLength(const EditState* es, const Selection* sel, ResultPos* out) {
    if (!(es->wStateFlags & SF_SELECTION)) return nullptr;
    *out = ResultPos{};
    if (sel->dwLineA < sel->dwLineB) {
        out->wColumn = sel->wColumnB;
        out->dwLine = sel->dwLineB - sel->dwLineA;
    } else if (sel->dwLineA == sel->dwLineB) {
        out->wColumn = static_cast<uint16_t>(sel->wColumnB > sel->wColumnA ? sel->wColumnB - sel->wColumnA
                                                                           : sel->wColumnA - sel->wColumnB);
    } else {
        out->wColumn = sel->wColumnA;
        out->dwLine = sel->dwLineA - sel->dwLineB;
    }
    return out;
}

// Scales the caret's place in two steps, with products in 64 bits. Scroll 500 plus caret 1500
// gives 2000; a scale of 1500 makes that 3000, and with unit 1000 and 96 dots the result is 31250.
// A zero scale or resolution gives 0 instead of a division by zero.
int32_t GetCaretXPos(const EditState* es, const PageSetup* ps) {
    const PageSetup own = ps ? *ps : OwnPageSetup(es);
    if (own.lLayoutScale == 0 || own.wLayoutDpiX == 0) return 0;
    const int64_t p = static_cast<int32_t>(es->dwScrollX) + static_cast<int32_t>(es->dwCaretX);
    const int32_t e = RoundedDiv(p * own.lLayoutScale, 1000);
    const int64_t unit = es->wUnit ? es->wUnit : 1000;
    return RoundedDiv(static_cast<int64_t>(e) * unit, own.wLayoutDpiX);
}

int16_t InsertTextMsg(const FitContext& w, uint32_t length, const char* text) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_READY) || (es->wStateFlags & SF_FIELDEDITOR) ||
        (es->wOptionFlags & OF_NOEDITS))
        return 0;
    const PageSetup own = w.ps ? *w.ps : OwnPageSetup(es);
    const int64_t scale = own.lLayoutScale ? own.lLayoutScale : 1;
    // Undoes the layout scale: a text width of 6000 at scale 1500 is passed on as 4000.
    const auto width =
        static_cast<uint32_t>((static_cast<int64_t>(es->wTextWidth) * 10000 + 5) / (scale * 10));
    // A length of 0 does not mean an empty insertion; InsertText then gets the largest 32-bit
    // value.
    const uint32_t n = length ? length : 0xFFFFFFFFu;
    if (InsertText(w, width, text && *text ? 1 : 0, text, n, 0, 1)) return 1;
    // Any failure of InsertText is reported as lack of memory. With SF_READY cleared, later calls
    // are turned away by the first test above.
    es->wStateFlags &= static_cast<uint16_t>(~SF_READY);
    NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
    return 0;
}

// The column is taken as a signed 16-bit value, so offsets may be negative. Caret and status are
// refreshed even on a 0 result, since SetSelection may have dropped the old selection or moved the
// caret column by then.
LRESULT OnSelectRange(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    const FitContext w = WorkerOf(hwnd, b);
    const int16_t r = SetSelection(w, static_cast<int16_t>(wParam), static_cast<int32_t>(lParam));
    PlaceCaret(hwnd, w.doc, w.es, w.heap);
    DrawStatusNumbers(hwnd, w.es);
    return r;
}

LRESULT OnSelectWord(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    if ((b->edit.wOptionFlags & OF_DISPLAYONLY) && !(b->edit.wOptionFlags & OF_CARETINDISPLAYONLY)) return 0;
    return SelectWord(WorkerOf(hwnd, b));
}

LRESULT OnSelectAll(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    return SelectAllHandler(WorkerOf(hwnd, b));
}

// The answer points into the block itself, so the next call that finds a selection overwrites it.
LRESULT OnGetSelExtent(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(GetSelectionLength(&b->edit, &b->selection, &b->result));
}

LRESULT OnGetCaretXPos(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return GetCaretXPos(&b->edit, nullptr);
}

LRESULT OnReplaceSelection(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return InsertTextMsg(WorkerOf(hwnd, b), static_cast<uint32_t>(wParam),
                         reinterpret_cast<const char*>(lParam));
}

namespace {

// Without a selection nothing is touched, not even SF_OBJECTSELECTED, which SetSelection clears in
// either case.
void DropSelection(HWND hwnd, EngineBlock* b) {
    EditState* es = &b->edit;
    if (!(es->wStateFlags & SF_SELECTION)) return;
    es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(es, &b->selection, 0);
    RefreshView(hwnd, es, 0);
}

} // namespace

// The break goes after the caret line's text; moving the caret there ends a selection, which
// would otherwise keep ends on a line the caret has left.
LRESULT OnInsertBreakMsg(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    const FitContext w = WorkerOf(hwnd, b);
    EditState* es = w.es;
    const uint32_t caretPos = CaretLinePos(es);
    const LineCopy line = ReadLineCopy(w, caretPos);
    // If the line cannot be read the caret stays where it is, and the break is still inserted.
    if (line.ok)
        CaretToLineEnd(hwnd, w.doc, es, w.heap, w.sel, nullptr, const_cast<PageSetup*>(w.ps), caretPos,
                       &line.rec, 0);
    DropSelection(hwnd, b);
    return InsertBreak(w, 1, 1, 0, 1);
}

LRESULT OnInsertTabMsg(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    DropSelection(hwnd, b);
    return InsertTab(WorkerOf(hwnd, b), 0, 0);
}

// Replaces bytes in place, so the line keeps its length and the caret its column. It is all or
// nothing: both byte ranges are checked in full before anything is written, and a refusal leaves
// the line as it was.
LRESULT OnOverwriteText(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    const FitContext w = WorkerOf(hwnd, b);
    EditState* es = w.es;
    const auto* bytes = reinterpret_cast<const uint8_t*>(lParam);
    const uint32_t n = static_cast<uint16_t>(wParam);
    if (!bytes || n == 0) return 0;
    LineRecord* line = LockLineRecord(w.doc, w.heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    // On the last line the final byte may not be overwritten. With a room of 12 and the caret at
    // column 7, five bytes still fit and six do not.
    const uint32_t room = CaretLinePos(es) == 0 && line->UsedLen ? line->UsedLen - 1u : line->UsedLen;
    int16_t result = 0;
    // The fit is tested in 32 bits; the range must hold plain text only.
    if (static_cast<uint32_t>(es->wCaretColumn) + n <= room && line->mhText) {
        if (auto* t = static_cast<uint8_t*>(LockBlock(w.heap, line->mhText))) {
            bool plain = true;
            for (uint32_t i = 0; i < n && plain; ++i)
                plain = !(bytes[i] >= TC_FIELD && bytes[i] <= TC_OBJECT);
            for (uint32_t i = 0; i < n && plain; ++i) {
                const uint8_t old = t[es->wCaretColumn + i];
                // A tab may replace only a tab, and other text only other text, so the line's tabs
                // stay where they are.
                plain = !(old >= TC_FIELD && old <= TC_OBJECT) && (old == TC_TAB) == (bytes[i] == TC_TAB);
            }
            if (plain) {
                MarkDocumentModified(hwnd, es);
                std::memcpy(t + es->wCaretColumn, bytes, n);
                result = 1;
            }
            UnlockBlock(w.heap, line->mhText);
        }
    }
    // The line is released before the repaint below, which is given the document and heap again.
    // The early return above needs no release because the lock had failed.
    UnlockLineRecord(w.doc, w.heap, es->wCaretLineBlock);
    if (result)
        ScrollAndRepaint(hwnd, nullptr, w.doc, es, w.heap, w.sel, nullptr, CaretLinePos(es),
                         CaretLineWindowY(es), 0, es->dwCaretLine, kRepaintLine);
    return result;
}

} // namespace kw::rtc
