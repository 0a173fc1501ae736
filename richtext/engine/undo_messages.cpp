/*
 * Answers the undo messages by passing them on to the undo list kept in the window's block.
 */
#include "richtext/engine/undo_messages.h"

#include "richtext/engine/field_editor.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

UndoList* ListOf(EngineBlock* block) {
    return static_cast<UndoList*>(block->doc.lpUndoList);
}

} // namespace

LRESULT UndoMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    // The block is read again only after StillHasBlock, since the commit may have taken the window
    // away.
    if (!CommitOpenEdits(WorkerOf(hwnd, block)) || !StillHasBlock(hwnd)) return 0;
    return UndoRun(ListOf(block), static_cast<uint16_t>(wParam));
}

LRESULT CanUndoMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    if (block->edit.hwndPreview) return 0;
    return UndoCanUndo(ListOf(block));
}

LRESULT GetUndoKindMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    return UndoGetKind(ListOf(block), static_cast<int16_t>(wParam));
}

LRESULT GetUndoDepthMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return ListOf(block)->wDepth;
}

LRESULT SetUndoDepthMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    // The cast keeps 16 signed bits: 40000 turns negative and ends as depth 1, the least the list
    // accepts.
    UndoListSetDepth(ListOf(block), static_cast<int16_t>(wParam));
    return 0;
}

LRESULT ClearUndoMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    UndoListReset(ListOf(block));
    return 0;
}

} // namespace kw::rtc
