/*
 * Finds the run under the caret by going from the caret's line record to its text run, and copies
 * the picture record out of the run's memory block. Callers change that copy and write it back, so
 * no block stays locked between the steps. After a write the line has to be measured again and the
 * view refreshed, which the last helpers do.
 */
#include "richtext/print/pictures/picture_caret.h"

#include <cstring>

#include "richtext/store/format_links.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/module_data.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

bool FindCaretRun(DocContext* doc, EditState* es, MemoryManager* heap, CaretRun* out) {
    *out = CaretRun{};
    if (!doc || !es || !heap || !LineStoreExists(doc, heap)) return false;
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* line = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line || line->wNextOffset == kFreeSlot) return false;
    out->lineAscent = line->wAscent;
    out->lineDescent = line->wDescent;
    uint16_t start = 0, block = 0, offset = 0;
    LocateTextPos(doc, heap, line, es->wCaretColumn, &start, &block, &offset);
    // Offset 0 stands for no run at this column.
    if (offset == 0) return false;
    RunCursor runs(heap, doc->hglbRunTable);
    const TextRun* run = runs.At(block, offset);
    if (!run) return false;
    out->kind = run->wKind;
    // Other kinds report 0, so a caller can test the handle alone.
    out->object = IsObjectKind(run->wKind) ? run->mhObject : 0;
    return true;
}

bool ReadCaretPicture(DocContext* doc, EditState* es, MemoryManager* heap, CaretRun* run,
                      PictureObject* out) {
    if (!FindCaretRun(doc, es, heap, run) || run->kind != RK_PICTURE || !run->object) return false;
    if (!SegmentOfHandle(heap, run->object)) return false;
    const void* p = LockBlock(heap, run->object);
    if (!p) return false;
    // A block shorter than the record is refused, since the copy would read past its end.
    const bool whole = LockedBlockBytes(p) >= sizeof(PictureObject);
    if (whole) std::memcpy(out, p, sizeof *out);
    UnlockBlock(heap, run->object);
    return whole;
}

// Does not check the block's size; call it with the object of a run that ReadCaretPicture has
// accepted.
bool WritePicture(MemoryManager* heap, MemHandle object, const PictureObject& picture) {
    void* p = LockBlock(heap, object);
    if (!p) return false;
    std::memcpy(p, &picture, sizeof picture);
    UnlockBlock(heap, object);
    return true;
}

void RemeasurePictureLine(DocContext* doc, EditState* es, MemoryManager* heap) {
    MeasureCaretLineHeight(doc, es, heap, 1);
    // Locked after the measuring, so the caret x is worked out from the line as it now stands.
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return;
    es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
        doc, es, heap, nullptr, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line, es->wCaretColumn));
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
}

void RefreshPictureView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel) {
    if (const auto refresh = Links().refreshView)
        refresh(hwnd, doc, es, heap, sel);
    else if (hwnd && IsWindow(hwnd))
        InvalidateRect(hwnd, nullptr, TRUE);
}

PageSetup PageSetupOf(const EditState* es, const PageSetup* ps) {
    if (ps) return *ps;
    PageSetup own{};
    ReadPageSetup(es->wPageSetupIndex, &own, EngineModule().lpPageSetupTable);
    return own;
}

} // namespace kw::rtc
