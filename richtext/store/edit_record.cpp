#include "richtext/store/edit_record.h"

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
    const bool tell = (es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED);
    if (tell) NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
    return !tell || !hwnd || StillHasBlock(hwnd);
}

void RecordEdit(win16::HWND hwnd, DocContext* doc, EditState* es, const EditRecord& record) {
    if (!(es->wOptionFlags & OF_UNDO) || !doc->lpUndoList || !gRecorder) return;
    gRecorder(hwnd, doc, es, record);
}

} // namespace kw::rtc
