/*
 * Reads and changes the input field the caret stands on, and searches the document for a field
 * before or after it. The caret functions find the run first, copy its FieldRecord, work on the
 * copy and write it back. A linked field's text lives in the table entry whose id is the run's
 * kind; an unlinked one keeps its text in its own block, right behind the record. Resizing that
 * block can change its handle, and the run must then be given the new one.
 */
#include <cstring>
#include <string>
#include <vector>

#include "richtext/engine/field_attributes.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The kind 0xFFFF is what an unfilled FieldSpot holds; it would pass the minKind test, so it is
// ruled out by itself. fr is filled only when the result is true.
bool CaretField(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t minKind, FieldSpot* run,
                FieldRecord* fr) {
    return FindRunAtCaret(doc, es, heap, run) && run->kind != 0xFFFF && run->kind >= minKind &&
           CopyFieldRecord(heap, run->object, fr);
}

// The data text of the entry with the id, without its NUL; false when there is none.
bool LinkedValue(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t id, std::string* out) {
    const MemHandle h = FindFieldValue(doc, es, id);
    if (!h || !SegmentOfHandle(heap, h)) return false;
    const auto* p = static_cast<const char*>(LockBlock(heap, h));
    if (!p) return false;
    // The block's size bounds the scan, so data without a NUL ends at the end of its block.
    out->assign(p, strnlen(p, LockedBlockBytes(p)));
    UnlockBlock(heap, h);
    return true;
}

// The record resized to hold `length` bytes of own text; 0 when it cannot be.
MemHandle ResizeRecord(MemoryManager* heap, MemHandle record, FieldRecord* fr, const char* text,
                       uint16_t length) {
    // fr->wTextLen must still hold the old length here, as the comparison decides whether the
    // block is resized. A text of equal length keeps the block and its handle; otherwise the
    // handle may be a new one, which the caller has to put into the run.
    const MemHandle h =
        fr->wTextLen == length ? record : ReAllocBlock(heap, record, sizeof(FieldRecord) + length);
    if (!h) return 0;
    fr->wTextLen = length;
    if (auto* p = static_cast<uint8_t*>(LockBlock(heap, h))) {
        // Record and text are written together, so the length in the block agrees with the bytes
        // behind it. No NUL follows the text.
        std::memcpy(p, fr, sizeof *fr);
        if (length) std::memcpy(p + sizeof *fr, text, length);
        UnlockBlock(heap, h);
    }
    return h;
}

// Needed after ResizeRecord returned another handle: the run would otherwise go on naming the old
// block.
void SetRunObject(DocContext* doc, MemoryManager* heap, uint32_t runPos, MemHandle h) {
    RunCursor runs(heap, doc->hglbRunTable);
    if (TextRun* r = runs.At(PosBlock(runPos), PosOffset(runPos))) r->mhObject = h;
}

// After the field at the caret changed: its line measured again and the caret context taken
// with the field at the caret.
void RemeasureFieldLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, int16_t fRecount) {
    MeasureCaretLineHeight(doc, es, heap, fRecount);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
}

} // namespace

// Returns -1 when no field is at the caret. The two kinds of field count differently: for the text
// "abc" a linked field returns 4, its NUL included, and an unlinked one returns 3.
int32_t GetFieldText(DocContext* doc, EditState* es, MemoryManager* heap, char* buffer, uint32_t size) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr)) return -1;
    if (fr.fOptions & FO_LINKED) {
        std::string value;
        if (!LinkedValue(doc, es, heap, at.kind, &value)) return 0;
        if (buffer && size) {
            // A value that does not fit is cut to leave room for the NUL: "abc" into a size of 3
            // gives "ab" and a NUL. A size of 0 is kept out above, as size - 1 would wrap.
            const size_t n = value.size() < size ? value.size() : size - 1;
            std::memcpy(buffer, value.data(), n);
            buffer[n] = 0;
        }
        return static_cast<int32_t>(value.size() + 1);
    }
    const std::string own = FieldRecordText(heap, at.object);
    // An unlinked field's text is copied without a NUL, so the caller must go by the returned
    // length. That is the length in the record even when the buffer took fewer bytes.
    if (buffer) std::memcpy(buffer, own.data(), own.size() < size ? own.size() : size);
    return fr.wTextLen;
}

// Counts the text without a NUL for both kinds of field, so for a linked one the result is one
// less than GetFieldText returns. A linked field whose data cannot be read has length 0.
int32_t GetFieldTextLength(DocContext* doc, EditState* es, MemoryManager* heap) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr)) return -1;
    if (!(fr.fOptions & FO_LINKED)) return fr.wTextLen;
    std::string value;
    return LinkedValue(doc, es, heap, at.kind, &value) ? static_cast<int32_t>(value.size()) : 0;
}

// 255 means that no record was found at the caret. The kinds looked at start at RK_LINE, whereas
// SetFieldNumber starts at RK_FIELD.
int16_t GetFieldNumber(HWND, DocContext* doc, EditState* es, MemoryManager* heap) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_LINE, &at, &fr)) return 255;
    return fr.bNumber;
}

int16_t SetFieldNumber(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint8_t number) {
    SetModifiedFlag(hwnd, es, 1);
    // Setting the flag comes first and the window is then asked whether it still has its block;
    // doc and es must not be used before that answer.
    if (!StillHasBlock(hwnd)) return 0;
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr) || (fr.fOptions & FO_LINKED)) return 0;
    fr.bNumber = number;
    return WriteFieldRecord(heap, at.object, fr) ? 1 : 0;
}

// Sets the field's text to as many copies of one character as fit into its fixed width.
int16_t FillFieldWithChar(HWND, DocContext* doc, EditState* es, MemoryManager* heap, uint8_t character) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr)) return 0;
    // The width is asked for through a run made up here with the field's kind and object, so the
    // run in the document stays as it is.
    TextRun probe{};
    probe.wKind = at.kind;
    probe.mhObject = at.object;
    const uint16_t width = RunFontMetrics(doc, heap, &probe, character, 0);
    // A character that takes no room would fill the field without end.
    if (width == 0 || static_cast<int16_t>(width) < 0) return 0;
    // The division rounds down, so the text does not exceed the fixed width: 1000 / 120 gives 8
    // characters, and 40 units stay empty.
    uint32_t n = fr.wFixedWidth / width;
    // The cap keeps record and text together within 0xFFF0 bytes, which also lets n fit the 16-bit
    // length passed on below.
    if (n > 0xFFF0 - sizeof(FieldRecord)) n = 0xFFF0 - sizeof(FieldRecord);
    const std::string value(n, static_cast<char>(character));
    // A linked field is filled in the table, where other occurrences of the id find the same
    // value; its own record is left alone.
    if (fr.fOptions & FO_LINKED)
        return FillFieldData(doc, es, heap, at.kind, static_cast<char>(character), static_cast<uint16_t>(n))
                   ? 1
                   : 0;
    const MemHandle h = ResizeRecord(heap, at.object, &fr, value.data(), static_cast<uint16_t>(n));
    if (!h) return 0;
    if (h != at.object) SetRunObject(doc, heap, at.runPos, h);
    return 1;
}

int16_t DeleteFieldAtCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                           PageSetup* ps) {
    // Tested before the modified flag is set, so a caret that is on no such object leaves the
    // document's state as it was.
    if (es->wCaretObject <= RK_MARK4) return 0;
    SetModifiedFlag(hwnd, es, 1);
    if (!StillHasBlock(hwnd)) return 0;
    FieldSpot at;
    // Only the run is needed here, not a readable record, so a field whose record cannot be copied
    // can still be removed.
    if (!FindRunAtCaret(doc, es, heap, &at) || at.kind == 0xFFFF || at.kind < RK_FIELD) return 0;
    // The column passed is the start of the run, where the field's byte stands, not the caret
    // column taken from es.
    RemoveFieldOccurrence(hwnd, doc, es, heap, at.linePos, at.runPos, at.start);
    RemeasureFieldLine(hwnd, doc, es, heap, sel, ps, 0);
    return 1;
}

// Without fNamesShown, a linked field's text goes to its table entry through SetFieldData, which
// also measures the other lines showing the id. In the remaining cases the text goes into the
// record's own block and only the caret line is measured.
int16_t SetFieldValueText(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, int32_t length, const char* text, int16_t fNamesShown) {
    SetModifiedFlag(hwnd, es, 1);
    if (!StillHasBlock(hwnd)) return 0;
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr)) return 0;
    if ((fr.fOptions & FO_LINKED) && !fNamesShown)
        return SetFieldData(hwnd, doc, es, heap, sel, ps, at.kind, text, length);
    // A negative length means that the text ends with a NUL. The scan stops at 0xFFF0, so a text
    // with no NUL by then gets n = 0xFFF0, which is over the limit tested next, and the call
    // returns 0 with the text unchanged.
    const uint32_t n = !text        ? 0
                       : length < 0 ? static_cast<uint32_t>(strnlen(text, 0xFFF0))
                                    : static_cast<uint32_t>(length);
    if (n > 0xFFF0 - sizeof(FieldRecord)) return 0;
    const MemHandle h = ResizeRecord(heap, at.object, &fr, text, static_cast<uint16_t>(n));
    if (!h) return 0;
    if (h != at.object) SetRunObject(doc, heap, at.runPos, h);
    RemeasureFieldLine(hwnd, doc, es, heap, sel, ps, 1);
    return 1;
}

// The font, attribute and colour are changed in the copied record through the three pointers. The
// copy goes back to the block only when ApplyCharFormatToRun reports a result other than 0, while
// the line is measured again in either case.
int16_t ApplyCharFormatToField(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                               PageSetup* ps, uint8_t mask, const void* fontRecord) {
    FieldSpot at;
    FieldRecord fr;
    if (!CaretField(doc, es, heap, RK_FIELD, &at, &fr)) return 0;
    const int16_t result =
        ApplyCharFormatToRun(hwnd, doc, es, heap, mask, static_cast<const FontRecord*>(fontRecord), &fr.wFont,
                             &fr.bAttr, &fr.bColor);
    if (result) WriteFieldRecord(heap, at.object, fr);
    RemeasureFieldLine(hwnd, doc, es, heap, sel, ps, 1);
    return result;
}

namespace {

// A copy of what the search needs from one run, so that no line or run stays locked while
// LocateField goes through the list.
struct RunSpot {
    uint32_t line;
    uint16_t column;
    uint16_t kind;
    MemHandle object;
    bool lineVisible;
};

// Without a list the kinds from RK_FIELD up are accepted; with one, exactly the kinds it names.
// The flags then narrow the choice.
bool Accepts(DocContext*, EditState* es, MemoryManager* heap, const RunSpot& s, const FieldKindList* list,
             uint8_t flags) {
    if (s.kind < RK_FIELD && !list) return false;
    if (list && !list->Has(s.kind)) return false;
    FieldRecord fr{};
    const bool record = s.kind >= RK_LINE && CopyFieldRecord(heap, s.object, &fr);
    // OF_FIELDNUMBERS lifts the editable test altogether. While it is off, a run without a
    // readable record fails, since nothing says that it is editable.
    if ((flags & LFS_EDITABLE) && !(es->wOptionFlags & OF_FIELDNUMBERS) &&
        !(record && (fr.fOptions & FO_EDITABLE)))
        return false;
    if (flags & LFS_VISIBLE) {
        const bool fieldShown =
            (es->wViewFlags & VF_SHOWHIDDENFIELDS) || (record && (fr.fOptions & FO_VISIBLE));
        // Field and line must both be shown: a visible field on a hidden line is passed over, even
        // when hidden fields are being shown.
        if (!fieldShown || !s.lineVisible) return false;
    }
    return true;
}

} // namespace

// Returns the kind of the run found and fills outColumn and outLine; on 0 both are left untouched.
// It works in two passes: the runs are first copied into a flat list, then the list is searched
// from the caret's place.
uint16_t LocateField(HWND, DocContext* doc, EditState* es, MemoryManager* heap, const uint16_t* list,
                     uint16_t* outColumn, uint32_t* outLine, uint8_t flags) {
    // Every run of the document in order, with the caret's among them.
    std::vector<RunSpot> spots;
    size_t caret = 0;
    const uint32_t caretPos = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    uint32_t pos = 0, number = 0;
    // The lines form a ring in which position 0 is the last line, so its next link leads to the
    // first. Line numbers count from 0 at that first line.
    if (const LineRecord* last = LockLineRecord(doc, heap, 0, 0)) {
        pos = PackPos(last->wNextBlock, last->wNextOffset);
        UnlockLineRecord(doc, heap, 0);
    } else {
        return 0;
    }
    // The guard ends the walk if the links should never come back to position 0.
    for (uint32_t guard = es->dwLineCount + 2; guard; --guard, ++number) {
        const LineRecord* line = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
        if (!line) break;
        const bool visible = (line->fLineFlags & LF_VISIBLE) && !(line->fLineFlags & LF_HIDDEN);
        const bool caretLine = pos == caretPos;
        bool caretSet = false;
        RunCursor runs(heap, doc->hglbRunTable);
        uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset, column = 0;
        for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left; --left) {
            const TextRun* run = runs.At(b, o);
            if (!run) break;
            const bool lastRun = run->wNextOffset == 0;
            // The caret belongs to the first run that ends behind its column, or to the line's
            // last run. With runs of 5 and 1 bytes, column 5 gives the second run (5 < 6), and so
            // does column 6, as it is the last. caretSet is needed because later runs would pass
            // the test too.
            if (caretLine && !caretSet && (es->wCaretColumn < column + run->wStyleLen || lastRun)) {
                caret = spots.size();
                caretSet = true;
            }
            spots.push_back(
                {number, column, run->wKind, IsObjectKind(run->wKind) ? run->mhObject : 0, visible});
            column = static_cast<uint16_t>(column + run->wStyleLen);
            b = run->wNextBlock;
            o = run->wNextOffset;
        }
        runs.Release();
        const uint32_t next = PackPos(line->wNextBlock, line->wNextOffset);
        UnlockLineRecord(doc, heap, PosBlock(pos));
        // The last line has just been handled; following its link would start again at the first.
        if (pos == 0) break;
        pos = next;
    }
    if (spots.empty()) return 0;
    const size_t count = spots.size();
    const bool forward = flags & LFS_FORWARD;
    const bool wrap = !(flags & LFS_NOWRAP);
    size_t start = caret;
    if (forward) {
        const RunSpot& here = spots[caret];
        FieldRecord fr{};
        const bool hiddenField = here.kind >= RK_FIELD && CopyFieldRecord(heap, here.object, &fr) &&
                                 !(fr.fOptions & FO_VISIBLE) && !(es->wViewFlags & VF_SHOWHIDDENFIELDS);
        // A forward search tests the caret's own run first, because the caret may stand in front
        // of a field not yet entered. It moves on by one when that object is already the current
        // one or is a hidden field.
        if (here.kind == es->wCaretObject || hiddenField) {
            if (caret + 1 == count && !wrap) return 0;
            start = (caret + 1) % count;
        }
    } else {
        if (caret == 0 && !wrap) return 0;
        // A backward search starts one run earlier. Adding count first keeps the unsigned value
        // from going below zero: with 4 runs and the caret in run 0, (0 + 4 - 1) % 4 is 3.
        start = (caret + count - 1) % count;
    }
    size_t i = start;
    const FieldKindList kinds(list);
    for (size_t steps = 0; steps < count; ++steps) {
        // A null list and an empty one differ: null accepts any field, while a list with a count
        // of 0 accepts nothing.
        if (Accepts(doc, es, heap, spots[i], list ? &kinds : nullptr, flags)) {
            *outColumn = spots[i].column;
            *outLine = spots[i].line;
            return spots[i].kind;
        }
        if (forward) {
            if (i + 1 == count && !wrap) return 0;
            i = (i + 1) % count;
        } else {
            if (i == 0 && !wrap) return 0;
            i = (i + count - 1) % count;
        }
    }
    return 0;
}

namespace {

// Sets no mode itself: the callers change their flag first, and this brings caret and view in line
// with it. The caret keeps its column, but its x is worked out anew, since the text before it may
// now have another width. The caret context is taken after that.
void SetViewMode(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                 PageSetup* ps) {
    if (const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
            doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line, es->wCaretColumn));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    UpdateCaretContext(hwnd, doc, es, heap, sel, nullptr, nullptr, 0, 0, 1, 0);
    RefreshView(hwnd, es, 1);
}

} // namespace

void SetFieldNamesVisible(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, int16_t flag) {
    if (flag)
        es->wViewFlags |= VF_FIELDNAMES;
    else
        es->wViewFlags &= ~VF_FIELDNAMES;
    SetViewMode(hwnd, doc, es, heap, sel, ps);
}

// This flag lies in wOptionFlags, not in wViewFlags like the one for names. While it is set,
// LocateField no longer asks whether a field is editable.
void SetFieldNumbersMode(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                         PageSetup* ps, int16_t flag) {
    if (flag)
        es->wOptionFlags |= OF_FIELDNUMBERS;
    else
        es->wOptionFlags &= ~OF_FIELDNUMBERS;
    SetViewMode(hwnd, doc, es, heap, sel, ps);
}

} // namespace kw::rtc
