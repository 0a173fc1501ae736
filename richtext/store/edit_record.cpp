/*
 * Tracks the modified state, reads the style at a column and forwards edits to a recorder. That
 * recorder is a single pointer shared by all documents, and edits are dropped while none is set.
 */
#include "richtext/store/edit_record.h"

#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

namespace {
EditRecorder gRecorder = nullptr;
}

EditRecorder SetEditRecorder(EditRecorder recorder) {
    const EditRecorder old = gRecorder;
    gRecorder = recorder;
    return old;
}

bool MarkDocumentModified(win16::HWND hwnd, EditState* es) {
    // Only the step from unmodified to modified is announced, not each later edit.
    const bool tell = (es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED);
    if (tell) NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
    // The window may lose its block during the notification; false tells the caller so.
    return !tell || !hwnd || StillHasBlock(hwnd);
}

ByteStyle ByteStyleAt(DocContext* doc, MemoryManager* heap, const LineRecord* line, uint16_t column) {
    ByteStyle style;
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(doc, heap, line, column, &start, &rb, &ro);
    if (!ro) return style;
    if (const TextRun* run = LockRunRecord(doc, heap, rb, ro)) {
        style.wKind = run->wKind;
        // An object reports just its kind; the other style fields keep their defaults.
        if (!IsObjectKind(run->wKind)) {
            style.wFont = run->wFont;
            style.bAttr = run->bAttr;
            style.bColor = run->bColor;
        }
        UnlockRunRecord(doc, heap, rb);
    }
    return style;
}

void RecordEdit(win16::HWND hwnd, DocContext* doc, EditState* es, const EditRecord& record) {
    if (!(es->wOptionFlags & OF_UNDO) || !doc->lpUndoList || !gRecorder) return;
    gRecorder(hwnd, doc, es, record);
}

} // namespace kw::rtc
