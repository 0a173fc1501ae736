/*
 * Cuts by copying the selection to global blocks, recording an undo step, deleting, and only then
 * handing the blocks to the clipboard. A failed or refused deletion therefore leaves the clipboard
 * as it was, and the record and blocks are taken back. Drawing is switched off meanwhile and the
 * view is refreshed once at the end. At load time the undo code is also given the function that
 * puts a cut fragment back.
 */
#include "richtext/engine/cut.h"

#include <optional>

#include "richtext/engine/deletion.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/paste.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_records.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/notify.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

void FreeCopies(HGLOBAL text, HGLOBAL fragment) {
    if (text) GlobalFree(text);
    if (fragment) GlobalFree(fragment);
}

// The undo record keeps its own blocks: the clipboard's may be replaced by anyone, and they lack
// ruler entries the undo must bring back. It goes in before the deletion, so that the layout after
// it keeps the range true.
const UndoRecord* RecordCut(const FitContext& w, const Selection& range, uint16_t objectSelected) {
    // Null means that nothing was recorded: recording is off, a copy failed, or the push left the
    // list's head as it was. The cut goes on regardless.
    UndoList* list = RecordingUndoList(w.doc, w.es);
    if (!list) return nullptr;
    HGLOBAL textCopy = 0, fragmentCopy = 0;
    if (!CopyRangeToGlobal(w.hwnd, w.doc, w.es, w.heap, w.sel, w.ps, &textCopy, &fragmentCopy, nullptr, nullptr,
                           nullptr, nullptr, kCopyForUndo) ||
        !textCopy || !fragmentCopy) {
        FreeCopies(textCopy, fragmentCopy);
        return nullptr;
    }
    const UndoRecord* before = list->HeadRecord();
    UndoPush(list, new UndoCut(range, textCopy, fragmentCopy, objectSelected));
    return list->HeadRecord() != before ? list->HeadRecord() : nullptr;
}

// A deletion that did not happen takes its record back.
void DropRecord(const FitContext& w, const UndoRecord* record) {
    UndoList* list = RecordingUndoList(w.doc, w.es);
    // Only the head can be taken off, so the record is dropped only while nothing has been pushed
    // on top of it.
    if (list && record && list->HeadRecord() == record) delete static_cast<UndoRecord*>(list->RemoveHead());
}

} // namespace

int16_t CutSelection(const FitContext& w, int16_t fUndo) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_SELECTION)) {
        // Without a selection just a picture at the caret can be cut; anything else is a success
        // with nothing done. The picture's deletion records its own undo step.
        if (es->wCaretObject != RK_PICTURE) return 1;
        if (!CopySelectionToClipboard(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, 0)) return 0;
        return DeleteObjectAtCaret(w.hwnd, w.doc, es, w.heap, w.sel, nullptr, fUndo, 0);
    }
    const uint16_t drawing = es->wStateFlags & SF_DRAWING;
    const uint16_t objectSelected = es->wStateFlags & SF_OBJECTSELECTED;
    // Taken by value before the deletion changes the selection; the record describes one range, so
    // the link to a next one is cut.
    Selection range = *w.sel;
    range.lpNextRange = nullptr;
    std::optional<WaitCursor> wait;
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    HGLOBAL text = 0, fragment = 0;
    // The copy must not end the selection the deletion is about to remove.
    if (!CopyRangeToGlobal(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, &text, &fragment, nullptr, nullptr,
                           nullptr, nullptr, 0)) {
        es->wStateFlags |= drawing;
        return 0;
    }
    const UndoRecord* record =
        fUndo && text && fragment ? RecordCut(w, range, objectSelected) : nullptr;
    bool refused = false;
    if (!DeleteSelection(w, 1, 0, &refused)) {
        DropRecord(w, record);
        FreeCopies(text, fragment);
        es->wStateFlags |= drawing;
        return 0;
    }
    if (refused) {
        DropRecord(w, record);
        FreeCopies(text, fragment);
    } else if (text || fragment) {
        // From here on the blocks are no longer freed by this function. Note the order: the
        // fragment goes before the text.
        CopyToClipboard(w.hwnd, es, fragment, text, 0, 0, 0, 0);
    }
    es->wStateFlags |= drawing;
    if (drawing) {
        RefreshView(w.hwnd, es, 0);
        DrawStatusNumbers(w.hwnd, es);
    }
    return 1;
}

namespace {

int16_t ReplayFragment(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, HGLOBAL text, HGLOBAL fragment, int16_t fNotify, int16_t fUndo) {
    // Undo passes the pieces one by one; they are packed into the context that the paste code
    // takes.
    return InsertNativeFragment(FitContext{hwnd, doc, es, heap, sel, ps}, text, fragment, fNotify, fUndo);
}

int16_t JoinCut(HINSTANCE) {
    EditsForUndo().insertNativeFragment = &ReplayFragment;
    return 1;
}

const bool kJoined = AddRoomStartup(JoinCut, nullptr);

} // namespace

} // namespace kw::rtc
