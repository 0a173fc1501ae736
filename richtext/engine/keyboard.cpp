/*
 * Turns key and character messages into edits, caret moves and clipboard actions. The message
 * entry points build a FitContext with WorkerOf and hand it to the Process functions. A key-down
 * goes through the command table, and its result decides between an out-of-memory notice and
 * placing the caret anew. Typed characters take a separate path, so a command that uses up its key
 * must also remove the character message already queued for it. Alt+Backspace arrives as system
 * messages and runs the undo list.
 */
#include "richtext/engine/keyboard.h"

#include "richtext/engine/caret_move.h"
#include "richtext/engine/cut.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/field_attributes.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/paste.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

bool DisplayOnly(const EditState* es) {
    return es->wOptionFlags & OF_DISPLAYONLY;
}

// Ends the selection without calling any deletion, and does nothing when there is none. The object
// flag is cleared before the selection is switched off and the view redrawn.
void DropSelection(const FitContext& w) {
    if (!(w.es->wStateFlags & SF_SELECTION)) return;
    w.es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
    SetSelectionActive(w.es, w.sel, 0);
    RefreshView(w.hwnd, w.es, 0);
}

// The character the key produced is not typed.
void DropChar(const FitContext& w) {
    // The WM_CHAR is queued before the key-down is dispatched, so it can be taken out here. At
    // most one message is removed. With no window the filter would match messages of other
    // windows, hence the test.
    MSG m{};
    if (w.hwnd) PeekMessage(&m, w.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
}

// The editing calls return 0 for failure, but 0 from a key handler would read as "not a command
// key". So 0 becomes -1, which ProcessKeyDown reports as out of memory.
int16_t Result(int16_t r) {
    return r ? 1 : -1;
}

// Ctrl+Tab with the field editor closed: the caret to the next visible editable field (Shift: the
// previous one). The open editor handles the key itself.
void NextFieldByTab(const FitContext& w) {
    // A negative key state means the key is down. With Shift held LFS_FORWARD is left out and the
    // search runs backwards. When no field is found the caret stays where it is.
    const uint8_t flags =
        static_cast<uint8_t>((GetKeyState(VK_SHIFT) < 0 ? 0 : LFS_FORWARD) | LFS_EDITABLE | LFS_VISIBLE);
    uint16_t column = 0;
    uint32_t line = 0;
    if (LocateField(w.hwnd, w.doc, w.es, w.heap, nullptr, &column, &line, flags))
        SelectRange(w.hwnd, w.doc, w.es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), column, line);
}

int16_t KeyTab(const FitContext& w, CaretSnapshot*) {
    EditState* es = w.es;
    if (DisplayOnly(es)) {
        DropChar(w);
        return 1;
    }
    // Set only after the display-only return and cleared on the one way out below; a return added
    // in between would leave the bit set.
    es->wStateFlags |= SF_DEFERNOTIFY;
    int16_t r = 1;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (ctrl) {
        if (!(es->wStateFlags & SF_FIELDEDITOR)) NextFieldByTab(w);
    } else if (!(es->wStateFlags & SF_FIELDEDITOR)) {
        // The line is locked only for the protection test and must be released before InsertTab
        // works on the text. If the lock gives null, there is nothing to unlock and the paragraph
        // is not taken as protected.
        LineRecord* line = LockLineRecord(w.doc, w.heap, es->wCaretLineBlock, es->wCaretLineOffset);
        // A protected paragraph refuses a typed tab as it refuses a typed character.
        const bool refuses = line && CaretLineRefusesTyping(w, line);
        if (line) UnlockLineRecord(w.doc, w.heap, es->wCaretLineBlock);
        // Shift+Tab beeps like a tab on a line object or in an engine that is not ready. None of
        // these counts as a failure, so r stays 1.
        if (!(es->wStateFlags & SF_READY) || es->wCaretObject >= RK_LINE || ShiftHeld(es) || refuses) {
            MessageBeep(0);
        } else {
            DropSelection(w);
            r = Result(InsertTab(w, 1, 1));
        }
    }
    es->wStateFlags &= static_cast<uint16_t>(~SF_DEFERNOTIFY);
    DropChar(w);
    return r;
}

int16_t KeyReturn(const FitContext& w, CaretSnapshot*) {
    EditState* es = w.es;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int16_t r = 1;
    // Ctrl+Return is refused with a beep unless OF_NOFITONDELETE is set; with it, the key goes on
    // as a plain Return.
    if (ctrl && !(es->wOptionFlags & OF_NOFITONDELETE)) {
        MessageBeep(0);
    } else if (!DisplayOnly(es)) {
        // What the caret stands on picks the action: a picture or field notifies the parent, an
        // object runs its hook, and text gets a break. A kind that matches no branch does nothing,
        // yet its character is still dropped.
        const uint16_t object = es->wCaretObject;
        if (object == RK_PICTURE)
            NotifyParent(w.hwnd, VXN_KEY89, es);
        else if (object == RK_OBJECT)
            ObjectActivateHook(w.doc, es, w.heap);
        else if (object >= 10)
            NotifyParent(w.hwnd, VXN_FIELDACTIVATE, es);
        else if (object < RK_LINE && (es->wStateFlags & SF_READY)) {
            DropSelection(w);
            r = Result(InsertBreak(w, 1, 1, 1, GetKeyState(VK_SHIFT) < 0 ? 0 : 1));
        }
    }
    DropChar(w);
    return r;
}

// Returns 0 on failure, which both callers report themselves. A selection takes precedence, and
// the direction then plays no part.
int16_t DeleteAtCaret(const FitContext& w, bool forward) {
    EditState* es = w.es;
    PageSetup* ps = const_cast<PageSetup*>(w.ps);
    if (es->wStateFlags & SF_SELECTION) {
        // The option swaps which of the plain and shifted keys puts the selection on the clipboard.
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        // With the option clear, plain Delete gives false == false and cuts, while Shift+Delete
        // only deletes. With it set, Shift+Delete gives true == true and cuts, and the plain key
        // deletes.
        if (shift == ((es->wOptionFlags & OF_SHIFTDELETECUTS) != 0)) return CutSelection(w, 1);
        bool refused = false;
        return DeleteSelection(w, 1, 1, &refused);
    }
    return forward ? DeleteForward(w.hwnd, w.doc, es, w.heap, w.sel, ps, 1)
                   : DeleteBackward(w.hwnd, w.doc, es, w.heap, w.sel, ps, 1);
}

int16_t KeyBack(const FitContext& w, CaretSnapshot*) {
    EditState* es = w.es;
    // The caret is tested even when there is a selection, unlike in KeyDelete. Failure is notified
    // here and 1 returned, so that ProcessKeyDown does not notify a second time.
    if (!DisplayOnly(es) && (es->wCaretObject >= RK_LINE || !(es->wStateFlags & SF_READY)))
        MessageBeep(0);
    else if (!DisplayOnly(es) && !(es->wOptionFlags & OF_NOEDITS) && !DeleteAtCaret(w, false))
        NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
    DropChar(w);
    return 1;
}

int16_t KeyEscape(const FitContext& w, CaretSnapshot*) {
    // Escape has work to do only while OF_NOEDITS is set; otherwise it counts as handled without
    // effect.
    if (w.es->wOptionFlags & OF_NOEDITS) CommitPendingEdit(w);
    return 1;
}

int16_t KeyInsert(const FitContext& w, CaretSnapshot*) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_READY)) return 1;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // Shift is tested before Ctrl, so Ctrl+Shift+Insert pastes in an editable document.
    if (shift && !DisplayOnly(es)) return Result(PasteFromClipboard(w));
    // A display-only document gets past this point only if it may show a caret; then Ctrl+Insert
    // can still copy.
    if (DisplayOnly(es) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY)) return 1;
    if (GetKeyState(VK_CONTROL) < 0) {
        // A picture at the caret can be copied without a selection. Anything else without one is
        // reported to the parent and is not an error.
        if (!(es->wStateFlags & SF_SELECTION) && es->wCaretObject != RK_PICTURE) {
            NotifyParent(w.hwnd, VXN_NOSELECTION, es);
            return 1;
        }
        if (!CopySelectionToClipboard(w.hwnd, w.doc, es, w.heap, w.sel, w.ps, 1)) return -1;
        DrawStatusNumbers(w.hwnd, es);
        return 1;
    }
    // The insert mode is not switched here; the parent is told its present state and the key's
    // effect is left to it.
    if (!shift && !DisplayOnly(es)) NotifyParent(w.hwnd, VXN_INSERTKEY, es, es->wViewFlags & VF_INSERT);
    return 1;
}

int16_t KeyDelete(const FitContext& w, CaretSnapshot*) {
    EditState* es = w.es;
    if (DisplayOnly(es)) return 1;
    // A selection bypasses the caret tests. Without one, a picture is the only kind from RK_LINE
    // up that Delete may remove.
    if (!(es->wStateFlags & SF_SELECTION) &&
        ((es->wCaretObject >= RK_LINE && es->wCaretObject != RK_PICTURE) || !(es->wStateFlags & SF_READY)))
        MessageBeep(0);
    else if (!(es->wStateFlags & SF_SELECTION) && (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0))
        return 1; // Shift or Ctrl+Delete acts only on a selection
    else if (!(es->wOptionFlags & OF_NOEDITS) && !DeleteAtCaret(w, true))
        NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
    return 1;
}

// The caret keys pass on the snapshot taken before the key acted, and return 1 even if the caret
// could not move, so the caret is placed again either way.
int16_t KeyLeft(const FitContext& w, CaretSnapshot* s) {
    CaretLeft(w, s);
    return 1;
}
int16_t KeyRight(const FitContext& w, CaretSnapshot* s) {
    CaretRight(w, s);
    return 1;
}
int16_t KeyUp(const FitContext& w, CaretSnapshot* s) {
    CaretUp(w, s);
    return 1;
}
int16_t KeyDown(const FitContext& w, CaretSnapshot* s) {
    CaretDown(w, s);
    return 1;
}
int16_t KeyPrior(const FitContext& w, CaretSnapshot* s) {
    CaretPageUp(w, s);
    return 1;
}
int16_t KeyNext(const FitContext& w, CaretSnapshot* s) {
    CaretPageDown(w, s);
    return 1;
}
int16_t KeyHome(const FitContext& w, CaretSnapshot* s) {
    CaretHome(w, s, GetKeyState(VK_CONTROL) < 0);
    return 1;
}
int16_t KeyEnd(const FitContext& w, CaretSnapshot* s) {
    CaretEnd(w, s, GetKeyState(VK_CONTROL) < 0);
    return 1;
}

// Pairs a virtual key with its handler. A handler returns 1 or -1 and must not return 0, which is
// kept for a key missing from the table.
struct KeyCommand {
    uint16_t vk;
    int16_t (*run)(const FitContext& w, CaretSnapshot* snapshot);
};

// The key-command table. Delete and Backspace remove text with the deletion code; here they
// only refuse what they cannot act on.
constexpr KeyCommand kKeyCommands[] = {
    {VK_BACK, KeyBack},     {VK_TAB, KeyTab},       {VK_RETURN, KeyReturn}, {VK_ESCAPE, KeyEscape},
    {VK_PRIOR, KeyPrior},   {VK_NEXT, KeyNext},     {VK_END, KeyEnd},       {VK_HOME, KeyHome},
    {VK_LEFT, KeyLeft},     {VK_UP, KeyUp},         {VK_RIGHT, KeyRight},   {VK_DOWN, KeyDown},
    {VK_INSERT, KeyInsert}, {VK_DELETE, KeyDelete},
};

} // namespace

int16_t HandleCommandKey(const FitContext& w, uint16_t vk) {
    // Taken before any handler runs, so that a move can be compared with the state before the key.
    CaretSnapshot snapshot = TakeCaretSnapshot(w.es);
    for (const KeyCommand& k : kKeyCommands)
        if (k.vk == vk) return k.run(w, &snapshot);
    return 0;
}

void ProcessKeyDown(const FitContext& w, uint16_t vk) {
    const int16_t r = HandleCommandKey(w, vk);
    // On failure the caret is not placed again. On success the window is tested first, since a
    // handler may have notified a parent that closed it.
    if (r < 0)
        NotifyParent(w.hwnd, VXN_OUTOFMEMORY, w.es);
    else if (r == 1 && IsWindow(w.hwnd)) {
        PlaceCaret(w.hwnd, w.doc, w.es, w.heap);
        DrawStatusNumbers(w.hwnd, w.es);
    }
}

// Returns 0 when the character was dealt with and 1 when it was not taken. A refused character in
// a locked or unready engine is kept in wEventWParam.
int16_t ProcessChar(const FitContext& w, uint16_t ch) {
    EditState* es = w.es;
    if (!(es->wStateFlags & SF_READY) || (es->wOptionFlags & (OF_DISPLAYONLY | OF_NOEDITS))) {
        es->wEventWParam = ch;
        return 1;
    }
    // The byte that would be stored decides, so a wide character never becomes a code.
    const auto byte = static_cast<uint8_t>(ch);
    // Only the low byte is compared, so 0x010E takes this branch as well as 0x0E. If the paragraph
    // cannot be inserted, SF_READY is cleared and later characters are turned away by the first
    // test.
    if (byte == 0x0E) {
        if (!InsertEmptyParagraph(w, 1)) {
            es->wStateFlags &= static_cast<uint16_t>(~SF_READY);
            NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
        }
        return 0;
    }
    if (!IsTypedByte(byte)) return 1;
    if (es->wCaretObject < RK_LINE) {
        // The parent may close the window in any notification the typing sends.
        const auto gone = [&w] { return w.hwnd && !IsWindow(w.hwnd); };
        // Typing, the failure notice and the status drawing are each followed by a test for a
        // closed window, because es must not be touched after that. An engine with no window never
        // counts as gone.
        const int16_t typed = InsertChar(w, byte, 1);
        if (gone()) return 0;
        if (!typed) NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
        if (gone()) return 0;
        // False here only for an engine without a window, which has no caret to place but still
        // reaches the flag update below.
        if (IsWindow(w.hwnd)) {
            PlaceCaret(w.hwnd, w.doc, es, w.heap);
            DrawStatusNumbers(w.hwnd, es);
            if (gone()) return 0;
        }
        es->wOptionFlags &= static_cast<uint16_t>(~OF_PENDINGPOSITION);
        return 0;
    }
    if (es->wCaretObject == RK_OBJECT) {
        // The object receives the byte first; its caret is updated afterwards, from the state the
        // input left.
        ObjectInputHook(w, byte);
        ObjectCaretHook(w.doc, es, w.heap);
        return 0;
    }
    // Line objects and pictures take no characters; the field editor opens with the field code.
    return es->wCaretObject < RK_OBJECT ? 1 : 0;
}

LRESULT ProcessSysKeyDown(const FitContext& w, WPARAM vk, LPARAM data) {
    if (vk == VK_BACK) {
        // Alt+Backspace undoes one step.
        auto* list = RecordingUndoList(w.doc, w.es);
        if (list && UndoCanUndo(list)) {
            // Open edits must be committed before the undo step runs. If that fails nothing is
            // undone, but the key is still used up. With no list or nothing to undo, it beeps and
            // goes on to default handling.
            if (CommitOpenEdits(w)) UndoRun(list, 0);
            return 0;
        }
        MessageBeep(0);
    }
    return DefWindowProc(w.hwnd, WM_SYSKEYDOWN, vk, data);
}

LRESULT ProcessSysKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, WM_SYSKEYUP, wParam, lParam);
}

LRESULT ProcessSysChar(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // Alt+Backspace also produces this character after its key-down. Swallowing it keeps the
    // default procedure from looking for a menu mnemonic.
    if (wParam == 0x08) return 0;
    return DefWindowProc(hwnd, WM_SYSCHAR, wParam, lParam);
}

// Passes on ProcessChar's result, so the sender learns whether the character was taken.
LRESULT OnCharMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return ProcessChar(WorkerOf(hwnd, b), static_cast<uint16_t>(wParam));
}

LRESULT OnKeyDownMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    // HandleCommandKey's result is not passed on: the sender gets 0 for a key outside the table
    // too.
    ProcessKeyDown(WorkerOf(hwnd, b), static_cast<uint16_t>(wParam));
    return 0;
}

LRESULT OnSysCharMsg(HWND hwnd, EngineBlock*, WPARAM wParam, LPARAM lParam) {
    return ProcessSysChar(hwnd, wParam, lParam);
}

LRESULT OnSysKeyDownMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return ProcessSysKeyDown(WorkerOf(hwnd, b), wParam, lParam);
}

LRESULT OnSysKeyUpMsg(HWND hwnd, EngineBlock*, WPARAM wParam, LPARAM lParam) {
    return ProcessSysKeyUp(hwnd, wParam, lParam);
}

} // namespace kw::rtc
