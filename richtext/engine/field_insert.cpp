/*
 * Inserts an input field at the caret as a single TC_FIELD byte in the line's text, with a run
 * whose object handle leads to a FieldRecord followed by the field's name. InsertInputField deals
 * with the selection first, then pads the line up to the caret column, inserts the byte like typed
 * text and hangs the record on the run that byte got. The caret's object, attribute, colour and
 * font in the edit state carry the field's kind and look into the insertion. Wrapping stays off
 * until the field is complete, and the parent is told before the line is laid out again.
 */
#include <cstring>

#include "richtext/engine/fields.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/char_format.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Blanks from the line's text end (before the end byte of the last line) up to the caret column.
bool PadToCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                bool lastLine) {
    // Example for a last line with UsedLen 6 and the caret at column 8: end is 5, gap 3 and total
    // 9, and the end byte moves from index 5 to 8.
    const uint16_t end = lastLine && line->UsedLen ? static_cast<uint16_t>(line->UsedLen - 1) : line->UsedLen;
    const uint16_t column = es->wCaretColumn;
    if (column <= end) return true;
    const uint16_t gap = static_cast<uint16_t>(column - end);
    const uint32_t total = static_cast<uint32_t>(line->UsedLen) + gap;
    // UsedLen has 16 bits, so the sum is made in 32 and tested before it is cast back.
    if (total + 1 > 0xFFF0) return false;
    const MemHandle h = GrowBlock16(hwnd, doc, heap, line->mhText, total + 1);
    if (!h) return false;
    line->mhText = h;
    if (auto* t = static_cast<uint8_t*>(LockBlock(heap, h))) {
        // The tail has to move before the blanks go in, which would otherwise overwrite the end
        // byte.
        std::memmove(t + column, t + end, static_cast<size_t>(line->UsedLen - end));
        std::memset(t + end, ' ', gap);
        UnlockBlock(heap, h);
    }
    line->UsedLen = static_cast<uint16_t>(total);
    // The runs must cover the new blanks as well, or their lengths would no longer add up to
    // UsedLen.
    AdjustRunsAfterEdit(hwnd, doc, es, heap, line, end, static_cast<int16_t>(gap), 0);
    return true;
}

} // namespace

int16_t InsertInputField(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, const char* name, uint16_t id, uint8_t attr, uint8_t color,
                         uint16_t options, uint16_t font, int16_t fNotify) {
    // The id doubles as the kind of the field's run, so ids too low are turned away before
    // anything changes.
    if (id < kFirstFieldId) return 0;
    const uint16_t wrap = es->wViewFlags & VF_WRAP;
    const uint16_t drawing = es->wStateFlags & SF_DRAWING;
    const uint32_t nameLen = name ? static_cast<uint32_t>(strnlen(name, 0xFFF0)) : 0;
    if ((es->wStateFlags & SF_SELECTION) && (es->wPaneFlags & PF_TYPEREPLACES)) {
        // The field replaces the selection: cut to the clipboard or deleted.
        bool refused = false;
        if (es->wOptionFlags & OF_SHIFTDELETECUTS)
            SendMessage(hwnd, WM_CUT, 0, 0);
        else if (!DeleteSelection(FitContext{hwnd, doc, es, heap, sel, ps}, 1, 1, &refused))
            return 0;
        // The cut can run other window code, so the block is tested first and es is read only if
        // it still exists.
        if (!StillHasBlock(hwnd) || refused || (es->wStateFlags & SF_SELECTION)) return 0;
    } else if (es->wStateFlags & SF_SELECTION) {
        es->wStateFlags &= ~SF_OBJECTSELECTED;
        SetSelectionActive(es, sel, 0);
        RefreshView(hwnd, es, 0);
    }
    SetModifiedFlag(hwnd, es, 1);
    if (!StillHasBlock(hwnd)) return 0;
    // `wrap` holds the old bit, so OR-ing it back leaves a view that did not wrap as it was.
    es->wViewFlags &= ~VF_WRAP;
    auto fail = [&] {
        es->wViewFlags |= wrap;
        return static_cast<int16_t>(0);
    };
    es->wCaretObject = id;
    es->bCaretAttr = attr;
    es->bCaretColor = color;
    es->wCaretFont = font;
    if (!SetFieldName(doc, es, heap, name, static_cast<int32_t>(nameLen), id)) return fail();
    options |= FO_LINKED;

    // Position 0 names the document's last line, the one whose text closes with the end byte.
    const uint32_t linePos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    {
        LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
        if (!line) return fail();
        const bool ok = PadToCaret(hwnd, doc, es, heap, line, linePos == 0);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        if (!ok) return fail();
    }
    const char code = static_cast<char>(TC_FIELD);
    if (!InsertTextAtCaret(hwnd, doc, es, heap, es->wCaretLineBlock, es->wCaretLineOffset, &code, 1))
        return fail();

    FieldSpot at;
    // The kind must match too, or the record could end up on a neighbouring run.
    const bool found = FindRunAtCaret(doc, es, heap, &at) && at.kind == id;
    // The name follows the header directly, without a closing zero; wTextLen gives its length.
    MemHandle record = found ? AllocBlock(heap, sizeof(FieldRecord) + nameLen) : 0;
    if (record) {
        FieldRecord fr{};
        fr.bAttr = attr;
        fr.bColor = color;
        fr.wFont = font;
        fr.wTextLen = static_cast<uint16_t>(nameLen);
        fr.fOptions = options;
        fr.bFormat = 1;
        fr.wFixedWidth =
            (options & FO_FIXEDWIDTH) ? PrinterTextWidth(doc, font, name, static_cast<uint16_t>(nameLen)) : 1;
        if (auto* p = static_cast<uint8_t*>(LockBlock(heap, record))) {
            std::memcpy(p, &fr, sizeof fr);
            if (nameLen) std::memcpy(p + sizeof fr, name, nameLen);
            UnlockBlock(heap, record);
        }
        RunCursor runs(heap, doc->hglbRunTable);
        if (TextRun* r = runs.At(PosBlock(at.runPos), PosOffset(at.runPos))) r->mhObject = record;
    } else {
        // No record: the byte and its run go again, so that no run carries style bytes as a handle.
        if (found) {
            RunCursor runs(heap, doc->hglbRunTable);
            if (TextRun* r = runs.At(PosBlock(at.runPos), PosOffset(at.runPos))) r->mhObject = 0;
            // The cursor lets go of the run table before the removal changes it.
            runs.Release();
            RemoveFieldOccurrence(hwnd, doc, es, heap, at.linePos, at.runPos, es->wCaretColumn);
        }
        // Back to plain text, so that the next character typed is not taken for a field.
        es->wCaretObject = RK_TEXT;
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
        return fail();
    }

    if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
        if (LineHeight(*line) != es->wCaretLineHeight) {
            es->wCaretLineHeight = LineHeight(*line);
            es->wStateFlags |= SF_HEIGHTCHANGED;
        }
        es->dwCaretX =
            static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps, linePos, line, es->wCaretColumn));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    es->mhCaretRuler = 0xFFFFFFFF;
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    es->wViewFlags |= wrap;
    if (fNotify) {
        NotifyParent(hwnd, VXN_FIELDINSERTED, es);
        // The parent may have destroyed the window while handling the notification; the field was
        // in by then, so the result is still 1.
        if (!StillHasBlock(hwnd)) return 1;
    }
    es->wStateFlags &= ~SF_DRAWING;
    // The relayout is marked from the caret line when wrapping is off or ReformatFrom returns 0.
    if (!(es->wViewFlags & VF_WRAP) || ReformatFrom(hwnd, doc, es, heap, sel, ps, 0) == 0)
        MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
    es->wStateFlags |= drawing;
    return 1;
}

} // namespace kw::rtc
