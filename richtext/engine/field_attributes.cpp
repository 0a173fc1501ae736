/*
 * Reads and changes the options and fixed width of fields, for the one at the caret or for those
 * whose kind is in a list. A change copies the field's record out, alters the copy and writes it
 * back; only then are line heights, hidden flags and the caret brought into line with it. The
 * caret context is updated next, and drawing comes last. Calls that can reach the parent window
 * may cost the engine its block, so StillHasBlock is asked before es is used again.
 */
#include "richtext/engine/field_attributes.h"

#include <cstring>

#include "richtext/engine/fields.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

uint32_t CaretLinePos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

// A hidden line still counts as shown under VF_SHOWHIDDEN, so hiding a line in that view doesn't
// move the caret off it.
bool LineShown(const EditState* es, const LineRecord& line) {
    return (line.fLineFlags & LF_VISIBLE) &&
           (!(line.fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN));
}

// The record of the run at the caret when its kind is at least `minKind`.
bool CaretRecord(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t minKind, FieldSpot* run,
                 FieldRecord* fr) {
    // Kind 0xFFFF has to be excluded by name, since it would pass any minimum. The two outputs may
    // be used only when the result is true.
    return FindRunAtCaret(doc, es, heap, run) && run->kind != 0xFFFF && run->kind >= minKind &&
           CopyFieldRecord(heap, run->object, fr);
}

void StoreHidden(LineRecord* line, uint32_t linePos, int16_t hidden) {
    // Position 0 is the last line, which is never marked hidden here, so hiding fields can't leave
    // the document without an unhidden line.
    if (hidden && linePos != 0)
        line->fLineFlags |= LF_HIDDEN;
    else
        line->fLineFlags &= ~LF_HIDDEN;
}

// Works out the caret's x again from its column, which is needed whenever a width or the caret's
// line has changed. If the line can't be locked, the old x stays.
void CaretXFromColumn(DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    if (const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        es->dwCaretX =
            static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, CaretLinePos(es), line, es->wCaretColumn));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
}

// The caret leaves a line that is no longer shown for the next visible one; its column follows x.
void CaretToShownLine(DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    uint16_t b = 0, o = 0;
    // The line number goes in as the caret's and comes back as that of the line found. The page
    // ends passed on the way are added to the page: from page 3 across two of them gives 5.
    uint32_t number = es->dwCaretLine;
    int16_t pageEnds = 0;
    StepToVisibleLine(doc, es, heap, &b, &o, &number, &pageEnds, 1);
    es->wCaretLineBlock = b;
    es->wCaretLineOffset = o;
    es->dwCaretLine = number;
    es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
    if (const LineRecord* line = LockLineRecord(doc, heap, b, o)) {
        int32_t x = 0, lx = 0, as = 0, al = 0;
        // Uses the x from the old line, so the caret stays at about the same horizontal place.
        es->wCaretColumn = LineXToColumn(doc, es, heap, ps, PackPos(b, o), line,
                                         static_cast<int32_t>(es->dwCaretX), &x, &lx, &as, &al, 0);
        // The last byte of the last line is the end mark, and the caret may not stand behind it:
        // with UsedLen 6, column 6 becomes 5.
        if (PackPos(b, o) == 0 && line->UsedLen && es->wCaretColumn >= line->UsedLen)
            es->wCaretColumn = static_cast<uint16_t>(line->UsedLen - 1);
        UnlockLineRecord(doc, heap, b);
    }
    // The old x may fall inside a character of the new line, so x is set again from the column
    // chosen.
    CaretXFromColumn(doc, es, heap, ps);
}

// Calls fn(linePos, line, runPos, run) for every run of every line from the first line.
template <class F> void ForEachRun(DocContext* doc, MemoryManager* heap, F fn) {
    uint32_t pos = 0;
    {
        const LineRecord* last = LockLineRecord(doc, heap, 0, 0);
        if (!last) return;
        // The last line's next link is the first line; the walk runs from there and ends after the
        // line at position 0.
        pos = PackPos(last->wNextBlock, last->wNextOffset);
        UnlockLineRecord(doc, heap, 0);
    }
    for (;;) {
        LineRecord* line = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
        if (!line) return;
        {
            // The run cursor has a scope of its own, so it is gone before the line is unlocked and
            // the next one locked.
            RunCursor runs(heap, doc->hglbRunTable);
            uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
            for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left; --left) {
                TextRun* run = runs.At(b, o);
                if (!run) break;
                const TextRun copy = *run;
                // The line is passed locked and may be changed in place. The run is a copy, so a
                // change to it would be lost; field data has to be written through the run's
                // object handle.
                fn(pos, line, copy);
                b = copy.wNextBlock;
                o = copy.wNextOffset;
            }
        }
        // Read before the unlock, after which the line pointer must not be used.
        const uint32_t next = PackPos(line->wNextBlock, line->wNextOffset);
        UnlockLineRecord(doc, heap, PosBlock(pos));
        if (pos == 0) return;
        pos = next;
    }
}

} // namespace

void ApplyFieldOptions(uint16_t* options, int16_t* hidden, uint16_t mask, int16_t mode) {
    const uint16_t o = *options;
    const bool linked = o & FO_LINKED;
    // Only a linked field can switch its fixed width on or off; for the others that bit is taken
    // out of the mask.
    const uint16_t m = linked ? mask : static_cast<uint16_t>(mask & ~FO_FIXEDWIDTH);
    switch (mode) {
    // Replacing touches only the bits in set and keeps the rest. A field with FO_LINKED and
    // FO_VISIBLE, given FO_EDITABLE and FO_HIDESLINE, ends with FO_LINKED, FO_EDITABLE and
    // FO_HIDESLINE, and *hidden becomes 1. Adding and clearing aren't limited to set.
    case FOM_REPLACE: {
        const uint16_t set =
            FO_ALIGN | FO_EDITABLE | FO_VISIBLE | FO_HIDESLINE | FO_MULTILINE | (linked ? FO_FIXEDWIDTH : 0);
        *options = static_cast<uint16_t>((o & ~set) | (mask & set));
        break;
    }
    case FOM_ADD: *options = static_cast<uint16_t>(o | m); break;
    case FOM_CLEAR: *options = static_cast<uint16_t>(o & ~m); break;
    default: break;
    }
    // A field without FO_HIDESLINE has no say in this, and *hidden stays as it came in.
    if (*options & FO_HIDESLINE) *hidden = (*options & FO_VISIBLE) ? 0 : 1;
}

int16_t SetFieldOptions(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, uint16_t mask, int16_t mode) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretRecord(doc, es, heap, RK_FIELD, &at, &fr)) return 0;
    SetModifiedFlag(hwnd, es, 1);
    // Setting the modified flag can notify the parent, which may destroy the window; es and the
    // line are used only if the block is still there.
    if (!StillHasBlock(hwnd)) return 0;
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return 0;
    // Taken before the flags change, to tell afterwards whether the caret's line has appeared or
    // vanished.
    const bool shownBefore = LineShown(es, *line);
    const bool hadFixed = fr.fOptions & FO_FIXEDWIDTH;
    int16_t hidden = (line->fLineFlags & LF_HIDDEN) ? 1 : 0;
    ApplyFieldOptions(&fr.fOptions, &hidden, mask, mode);
    StoreHidden(line, at.linePos, hidden);
    // A linked field that has just become fixed starts with the printer width of its present text.
    // One that was fixed already keeps the width it has.
    if (!hadFixed && (fr.fOptions & FO_LINKED) && (fr.fOptions & FO_FIXEDWIDTH)) {
        const std::string text = FieldRecordText(heap, at.object);
        fr.wFixedWidth = PrinterTextWidth(doc, fr.wFont, text.data(), static_cast<uint16_t>(text.size()));
    }
    // The record is written before the line is measured, so that the measurement finds the new
    // options and width. What CALCLINEHEIGHT returns is then added to the document's height.
    WriteFieldRecord(heap, at.object, fr);
    AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
    const bool shownAfter = LineShown(es, *line);
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    // If the line is shown or not shown just as before, the caret can stay and only its context is
    // updated.
    if (shownBefore == shownAfter) {
        UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
        return 1;
    }
    CaretToShownLine(doc, es, heap, ps);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    if (es->wStateFlags & SF_DRAWING) {
        if (View().placeCaret) View().placeCaret(hwnd, doc, es, heap);
        DrawStatusNumbers(hwnd, es);
    }
    return 1;
}

int16_t SetFieldsOptions(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, const uint16_t* list, uint16_t mask, int16_t mode) {
    if (!list) return 0;
    const FieldKindList kinds(list);
    ForEachRun(doc, heap, [&](uint32_t linePos, LineRecord* line, const TextRun& run) {
        if (run.wKind < RK_FIELD || !kinds.Has(run.wKind)) return;
        FieldRecord fr;
        if (!CopyFieldRecord(heap, run.mhObject, &fr)) return;
        // The flag is read from the line again for each field, so when several matching fields on
        // one line carry FO_HIDESLINE, the last one decides.
        int16_t hidden = (line->fLineFlags & LF_HIDDEN) ? 1 : 0;
        ApplyFieldOptions(&fr.fOptions, &hidden, mask, mode);
        WriteFieldRecord(heap, run.mhObject, fr);
        StoreHidden(line, linePos, hidden);
    });
    // Starts as true, so the caret stays where it is if its line can't be locked.
    bool shown = true;
    if (const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        shown = LineShown(es, *line);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    // Waits until all the fields are done, because the search for a visible line depends on the
    // final hidden flags.
    if (!shown) CaretToShownLine(doc, es, heap, ps);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(hwnd, es, 0);
        if (View().placeCaret) View().placeCaret(hwnd, doc, es, heap);
        DrawStatusNumbers(hwnd, es);
        if (View().updateVScrollBar) View().updateVScrollBar(hwnd, doc, es, heap);
    }
    return 1;
}

uint16_t GetFieldOptions(HWND, DocContext* doc, EditState* es, MemoryManager* heap) {
    FieldSpot at;
    FieldRecord fr;
    // Asks for kinds from RK_LINE up, where the other functions ask for RK_FIELD. The answer
    // 0xFFFF means that there is no such record at the caret.
    if (!CaretRecord(doc, es, heap, RK_LINE, &at, &fr)) return 0xFFFF;
    return fr.fOptions;
}

int32_t GetFieldWidth(HWND, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretRecord(doc, es, heap, RK_FIELD, &at, &fr)) return -1;
    // A linked field without FO_FIXEDWIDTH has no width of its own, so it answers -1, just as when
    // there is no field.
    if (!(fr.fOptions & FO_FIXEDWIDTH) && (fr.fOptions & FO_LINKED)) return -1;
    PageSetup copy;
    const PageSetup* setup = LayoutPageSetup(es, ps, &copy);
    // Without a layout resolution or a unit nothing can be converted, and the stored layout value
    // is returned as it is.
    if (!setup->wLayoutDpiX || !es->wUnit) return fr.wFixedWidth;
    return LayoutToDoc(fr.wFixedWidth, setup->wLayoutDpiX, es->wUnit);
}

namespace {

uint16_t StoredWidth(const EditState* es, PageSetup* ps, uint16_t width, int16_t fConvert) {
    // With fConvert 0 the caller's width is already in layout units. A converted value is held to
    // 16 bits: 70000 becomes 65535 and -5 becomes 0, where a bare cast would wrap.
    if (!fConvert) return width;
    PageSetup copy;
    const PageSetup* setup = LayoutPageSetup(es, ps, &copy);
    if (!setup->wLayoutDpiX || !es->wUnit) return width;
    const int32_t w = DocToLayout(width, setup->wLayoutDpiX, es->wUnit);
    return static_cast<uint16_t>(w < 0 ? 0 : (w > 0xFFFF ? 0xFFFF : w));
}

// A field that isn't linked always has a fixed width; a linked one has it only with FO_FIXEDWIDTH.
bool HasFixedWidth(const FieldRecord& fr) {
    return (fr.fOptions & FO_FIXEDWIDTH) || !(fr.fOptions & FO_LINKED);
}

} // namespace

int16_t SetFieldWidth(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, uint16_t width, int16_t fConvert) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretRecord(doc, es, heap, RK_FIELD, &at, &fr) || !HasFixedWidth(fr)) return 0;
    fr.wFixedWidth = StoredWidth(es, ps, width, fConvert);
    WriteFieldRecord(heap, at.object, fr);
    if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    // The caret may stand behind the resized field on the same line, so its x is worked out again
    // before the context and the view use it.
    CaretXFromColumn(doc, es, heap, ps);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    SetModifiedFlag(hwnd, es, 1);
    // The width is already stored by now, so the answer is 1 even if the window went away during
    // the notification.
    if (!StillHasBlock(hwnd)) return 1;
    RefreshView(hwnd, es, 0);
    return 1;
}

int16_t SetFieldsWidth(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, const uint16_t* list, uint16_t width, int16_t fConvert) {
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    if (!list) {
        SetCursor(old);
        return 0;
    }
    // Converted once, since the same stored value goes into each field that matches.
    const uint16_t stored = StoredWidth(es, ps, width, fConvert);
    // The parent is told the width in document units in both cases: as passed when fConvert is
    // set, otherwise converted back from layout units.
    uint32_t reported = width;
    if (!fConvert) {
        PageSetup copy;
        const PageSetup* setup = LayoutPageSetup(es, ps, &copy);
        if (setup->wLayoutDpiX && es->wUnit)
            reported = static_cast<uint32_t>(LayoutToDoc(width, setup->wLayoutDpiX, es->wUnit));
    }
    const FieldKindList kinds(list);
    ForEachRun(doc, heap, [&](uint32_t, LineRecord*, const TextRun& run) {
        if (run.wKind < RK_FIELD || (list && !kinds.Has(run.wKind))) return;
        FieldRecord fr;
        // Linked fields without a fixed width are passed over, not turned into fixed ones.
        if (!CopyFieldRecord(heap, run.mhObject, &fr) || !HasFixedWidth(fr)) return;
        fr.wFixedWidth = stored;
        WriteFieldRecord(heap, run.mhObject, fr);
    });
    // Measured in a second pass over the lines, so a line with three changed fields is measured
    // once, with all its widths final.
    ForEachLine(doc, heap,
                [&](LineRecord* line) { AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1)); });
    if (CaretLinePos(es) == 0) {
        if (const LineRecord* line = LockLineRecord(doc, heap, 0, 0)) {
            // Keeps the caret in front of the end mark on the last line, as CaretToShownLine does.
            if (line->UsedLen && es->wCaretColumn >= line->UsedLen)
                es->wCaretColumn = static_cast<uint16_t>(line->UsedLen - 1);
            UnlockLineRecord(doc, heap, 0);
        }
    }
    CaretXFromColumn(doc, es, heap, ps);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    if ((es->wMiscFlags & MF_OBJECTFRAME) && View().caretObjectRect)
        View().caretObjectRect(doc, es, heap, ps);
    // Sent after the stored data and the caret agree, so a parent that queries the engine from
    // here sees the finished state. The block may be gone afterwards, hence the test before
    // drawing.
    NotifyParent(hwnd, VXN_FIELDWIDTHSSET, es, reported);
    if (StillHasBlock(hwnd) && (es->wStateFlags & SF_DRAWING)) {
        RefreshView(hwnd, es, 0);
        if (View().placeCaret) View().placeCaret(hwnd, doc, es, heap);
        DrawStatusNumbers(hwnd, es);
        if (View().updateVScrollBar) View().updateVScrollBar(hwnd, doc, es, heap);
    }
    // Needs no block, so the cursor comes back even if the window was destroyed.
    SetCursor(old);
    return 0;
}

} // namespace kw::rtc
