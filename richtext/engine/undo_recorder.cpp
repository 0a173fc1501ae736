// Where the typing code's steps become undo records, and where the undo records find the edits
// they replay.
#include <new>

#include "richtext/engine/paste.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_records.h"
#include "richtext/store/edit_record.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Null means an unknown kind or no memory. Recorder then pushes nothing, and the edit stands
// without an undo step.
UndoRecord* RecordFor(const EditRecord& r) {
    switch (r.kind) {
    case EditKind::Typing: return new (std::nothrow) UndoTyping(r.wFill, r.nReplaced, r.replacedStyle);
    case EditKind::Tab: return new (std::nothrow) UndoTab(r.wFill);
    case EditKind::Break: return new (std::nothrow) UndoInsert();
    case EditKind::EmptyParagraph: return new (std::nothrow) UndoInsertParagraph();
    case EditKind::InsertRange:
        return new (std::nothrow) UndoInsertRange(
            Selection{r.wColumn, r.dwLine, r.wEndColumn, r.dwEndLine, nullptr}, r.fTakesDeletion);
    }
    return nullptr;
}

void Recorder(HWND, DocContext* doc, EditState*, const EditRecord& r) {
    // UndoPush owns the record from here and deletes it when there is no list or an undo is
    // running, so replayed edits do not record themselves.
    if (UndoRecord* record = RecordFor(r)) UndoPush(static_cast<UndoList*>(doc->lpUndoList), record);
}

// The undo records pass the window's parts one by one, while the typing code takes them as one
// FitContext.
FitContext Worker(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) {
    return FitContext{hwnd, doc, es, heap, sel, ps};
}

int16_t ReplayChar(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                   PageSetup* ps, uint16_t ch, int16_t fUndo) {
    return InsertChar(Worker(hwnd, doc, es, heap, sel, ps), ch, fUndo);
}

int16_t ReplayTab(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps, int16_t fArg, int16_t fUndo) {
    return InsertTab(Worker(hwnd, doc, es, heap, sel, ps), fArg, fUndo);
}

int16_t ReplayBreak(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                    PageSetup* ps) {
    // No repaint, the ruler kept, nothing recorded and a hard break. UndoJoinLines relies on this
    // and afterwards corrects the line end and the rulers itself.
    return InsertBreak(Worker(hwnd, doc, es, heap, sel, ps), 0, 1, 0, 1);
}

int16_t RemoveSelection(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, int16_t, int16_t fUndo, uint16_t* pfRefused) {
    bool refused = false;
    // DeleteSelection also answers 1 for a range it refuses, so the refusal travels separately
    // through pfRefused, which may be null.
    const int16_t r = DeleteSelection(Worker(hwnd, doc, es, heap, sel, ps), 1, fUndo, &refused);
    if (pfRefused) *pfRefused = refused ? 1 : 0;
    return r;
}

int16_t PutFragmentBack(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, HGLOBAL text, HGLOBAL fragment, int16_t fNotify, int16_t fUndo) {
    return InsertNativeFragment(Worker(hwnd, doc, es, heap, sel, ps), text, fragment, fNotify, fUndo);
}

int16_t JoinTyping(HINSTANCE) {
    SetEditRecorder(&Recorder);
    // Only the entries the typing code can serve are set; the others, such as deleteForward, are
    // left as they are.
    UndoEdits& e = EditsForUndo();
    e.insertChar = &ReplayChar;
    e.insertTab = &ReplayTab;
    e.insertBreak = &ReplayBreak;
    e.deleteSelection = &RemoveSelection;
    e.insertNativeFragment = &PutFragmentBack;
    return 1;
}

int16_t LeaveTyping() {
    SetEditRecorder(nullptr);
    return 1;
}

const bool kJoined = AddRoomStartup(JoinTyping, LeaveTyping);

} // namespace

} // namespace kw::rtc
