/*
 * Turns the stored lines and runs into one flat text and back. Both readers walk the ring of lines
 * with EachLine: one copies each line into the caller's buffer, the other adds up line lengths,
 * line ends and field texts without building the text. Replacing the text goes through the
 * ordinary editing path, select all, delete and insert, with drawing and notifications held back
 * until the end. The caret style is saved before the deletion and put back before the insertion,
 * so that order must stay.
 */
#include "richtext/engine/document_text.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/selection_messages.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/field_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Calls visit(line, pos) for every line, first to last.
template <class Visit> void EachLine(DocContext* doc, MemoryManager* heap, EditState* es, Visit&& visit) {
    // The record at (0, 0) is the last line, and its next link leads to the first, so the lines
    // form a ring. The walk starts at that link and stops after visiting (0, 0); if the link is
    // itself (0, 0), the one line is visited once.
    if (!doc || !doc->hglbLineTable) return;
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return;
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    // The guard allows dwLineCount + 1 visits, so a chain that never comes back to (0, 0) still
    // ends.
    for (uint32_t guard = 0; guard <= es->dwLineCount; ++guard) {
        const LineRecord* line = lines.At(b, o);
        if (!line) return;
        // Visiting a copy means that nothing here depends on the cursor's pointer once visit has
        // run; the links to the next line come from the copy too.
        const LineRecord copy = *line;
        visit(copy, PackPos(b, o));
        if (b == 0 && o == 0) return;
        b = copy.wNextBlock;
        o = copy.wNextOffset;
    }
}

// What the line's objects change in its length as text: a field stands for its text, the
// other objects for nothing.
int64_t ObjectTextDelta(RunCursor& runs, uint32_t runLimit, MemoryManager* heap, const LineRecord& line) {
    // An object takes one byte of the line's UsedLen, which is why 1 comes off each time. A field
    // with 5 bytes of text gives +4 and another object -1, so a line with UsedLen 10 holding both
    // counts 10 + 4 - 1 = 13.
    int64_t delta = 0;
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    // Offset 0 ends the run chain, and runLimit stops a chain that never reaches it.
    for (uint32_t steps = 0; o && steps < runLimit; ++steps) {
        const TextRun* r = runs.At(b, o);
        if (!r) break;
        if (r->wKind >= RK_FIELD) {
            const auto* field =
                r->mhObject ? static_cast<const FieldRecord*>(LockBlock(heap, r->mhObject)) : nullptr;
            // A field whose record is absent or can't be locked adds nothing, so its own byte goes
            // on counting as 1.
            if (field) {
                delta += static_cast<int64_t>(field->wTextLen) - 1;
                UnlockBlock(heap, r->mhObject);
            }
        } else if (IsObjectKind(r->wKind)) {
            delta -= 1;
        }
        b = r->wNextBlock;
        o = r->wNextOffset;
    }
    return delta;
}

} // namespace

uint32_t GetDocumentText(DocContext* doc, EditState* es, MemoryManager* heap, char* buffer, uint32_t size) {
    // Without a buffer the answer is 0, while a missing document answers 1: an empty text plus its
    // NUL.
    if (!buffer || size == 0) return 0;
    std::optional<WaitCursor> wait;
    // The optional lives to the end of the function, so the wait cursor covers the whole copy;
    // under SF_HOSTSTYLE it isn't shown at all.
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    uint32_t total = 0;
    // Written first, so the buffer holds an ended string even when no line is copied.
    buffer[0] = 0;
    if (!doc) return 1;
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    std::vector<uint8_t> scratch;
    EachLine(doc, heap, es, [&](const LineRecord& line, uint32_t pos) {
        // The last line's final byte and its end are not part of the text.
        const bool last = pos == 0;
        // A full buffer takes nothing more: the lines after it are not copied.
        if ((last && line.UsedLen == 0) || total + 1 >= size) return;
        const uint16_t end = static_cast<uint16_t>(last ? line.UsedLen - 1 : line.UsedLen);
        // Each line is given only the room that is left: with size 100 and 40 bytes already
        // copied, it starts at byte 40 and may use 60. The run cursor and the scratch vector are
        // shared by all the lines.
        total += CopyTextRange(doc, heap, buffer + total, &line, end, size - total, &runs, &scratch);
    });
    return total + 1;
}

uint32_t GetDocumentTextLength(DocContext* doc, EditState* es, MemoryManager* heap) {
    // Signed and 64 bits wide, because a line's object delta can be negative. For two lines "ab"
    // and "c" that both carry an end flag, the sum is (2 + 2) + (2 + 2) = 8, the "c" line counting
    // its end mark; taking off 2 gives 6, which is the 5 bytes of text and the NUL.
    int64_t sum = 0;
    if (!doc) return 1;
    // One cursor for the whole walk, as for the text: one a line would lock the table once a line.
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    const uint32_t runLimit = RunWalkLimit(doc->hglbRunTable);
    EachLine(doc, heap, es, [&](const LineRecord& line, uint32_t) {
        sum += line.UsedLen;
        // A line with both end flags still adds only 2, for one carriage return and line feed.
        if (line.fLineFlags & (LF_HARDEND | LF_SOFTEND)) sum += 2;
        if (line.fLineFlags & LF_PAGEEND) sum += 1;
        sum += ObjectTextDelta(runs, runLimit, heap, line);
    });
    // The last line's end is no text; its end mark's byte stands for the NUL.
    return static_cast<uint32_t>(std::max<int64_t>(sum - 2, 1));
}

LRESULT SetDocumentText(HWND hwnd, EngineBlock* b, const char* text) {
    EditState* es = &b->edit;
    // A refusal and a success both answer 0, so the caller can't tell them apart by the result.
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & (OF_DISPLAYONLY | OF_NOEDITS)) || !text)
        return 0;
    const uint16_t font = es->wCaretFont;
    const uint8_t attr = es->bCaretAttr, color = es->bCaretColor, align = es->bCaretAlign,
                  spacing = es->bCaretSpacing;
    // Only these two bits are put back at the end; what the editing calls change in the other
    // state flags stays.
    const uint16_t kept = es->wStateFlags & (SF_DRAWING | SF_DEFERNOTIFY);
    PageSetup ps{};
    // The worker context points at this local copy of the page setup, so the context must not
    // outlive this call.
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    FitContext w = WorkerOf(hwnd, b);
    w.ps = &ps;
    // With drawing off and notifications deferred, the short-lived empty document between deletion
    // and insertion isn't painted.
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags | SF_DEFERNOTIFY) & ~SF_DRAWING);
    SelectAllHandler(w);
    // Selecting all may leave no selection, and then there is nothing to delete.
    if (es->wStateFlags & SF_SELECTION) {
        bool refused = false;
        DeleteSelection(w, 1, 1, &refused);
    }
    // Selecting and deleting can move the caret into other formatting, so the saved style is put
    // back here, before InsertText needs it.
    es->wCaretFont = font;
    es->bCaretAttr = attr;
    es->bCaretColor = color;
    es->bCaretAlign = align;
    es->bCaretSpacing = spacing;
    // The text width is stored in layout units and converted to screen units for the insertion; a
    // negative result becomes 0 before the cast, which would otherwise make it huge.
    const auto width =
        static_cast<uint32_t>(std::max<int32_t>(0, LayoutToScreen(es->wTextWidth, ps.lLayoutScale)));
    InsertText(w, width, 0, text, 0xFFFFFFFF, 0, 1);
    // Restores the two bits exactly as they were, so a caller that had drawing off keeps it off.
    // This comes before RefreshView, which should find the restored state.
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~(SF_DRAWING | SF_DEFERNOTIFY)) | kept);
    // Drops formatting that was waiting for the next typed text, so it isn't applied after the
    // replacement.
    es->wMiscFlags &= static_cast<uint16_t>(
        ~(MF_PENDINGCHARFORMAT | MF_PENDINGFONT | MF_PENDINGFONTSIZE | MF_PENDINGALIGN | MF_PENDINGSPACING));
    RefreshView(hwnd, es, 0);
    return 0;
}

} // namespace kw::rtc
