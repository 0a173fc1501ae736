/*
 * Handles the standard messages of an engine window that already has its block:
 * HandleWindowMessage switches on the message and passes the longer cases to file-local handlers,
 * which tell the parent and then work on the view through the engine's helpers. The handlers share
 * the EditState, whose flag words carry focus, caret, key and pane state from one message to the
 * next. A notification can end with the window destroyed, so a handler asks StillHasBlock before
 * it goes on using the state. Typing, cutting, pasting and scrolling also need an existing line
 * store.
 */
#include "richtext/engine/window_messages.h"

#include <algorithm>
#include <cstring>

#include "richtext/engine/clip_viewer.h"
#include "richtext/engine/cut.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/document_text.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/keyboard.h"
#include "richtext/engine/lifecycle.h"
#include "richtext/engine/mouse.h"
#include "richtext/engine/pane_layout.h"
#include "richtext/engine/paste.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/font_messages.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// An array rather than a pointer, so that sizeof in CopyFormatName counts the text and its NUL: 12
// letters make 13.
constexpr const char kClipFormatName[] = "RichTextEdit";

// Both focus handlers leave at once when this is true, so such a window neither records the focus
// nor tells the parent of it.
bool DisplayOnlyWithoutCaret(const EditState* es) {
    return (es->wOptionFlags & OF_DISPLAYONLY) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY);
}

// Records the focus, tells the parent, then hands the focus to the child that should hold it: a
// shown pane first, then the field editor, then the preview. The first state that applies decides,
// even when its window handle is null; the engine's own caret is placed only when none applies.
LRESULT OnSetFocus(HWND hwnd, EditState* es, WPARAM wParam, LPARAM lParam) {
    if (DisplayOnlyWithoutCaret(es)) return 0;
    es->wMiscFlags |= MF_FOCUS;
    es->wMiscFlags &= ~MF_USERBUSY;
    // MF_FOCUS is already recorded here, but with this flag set the parent is not told and no
    // focus is handed on.
    if (es->wStateFlags & SF_CLOSINGCHILDREN) return 0;
    NotifyParent(hwnd, VXN_SETFOCUS, es, wParam, static_cast<uint32_t>(lParam));
    if (!StillHasBlock(hwnd)) return 0;
    NotifyParent(hwnd, VXN_ALIGNMENTCHANGED, es);
    if (!StillHasBlock(hwnd)) return 0;
    if (es->wPaneFlags & PF_PANESSHOWN) {
        const HWND pane = (es->wPaneFlags & PF_FOOTERFOCUS) ? es->hwndFooter : es->hwndHeader;
        if (pane) SetFocus(pane);
    } else if (es->wStateFlags & SF_FIELDEDITOR) {
        if (es->hwndFieldEditor) SetFocus(es->hwndFieldEditor);
    } else if (es->hwndPreview) {
        SetFocus(es->hwndPreview);
    } else {
        // SF_CARET is what OnKillFocus tests before it destroys the caret, so it has to be set
        // whenever the caret is placed here.
        es->wStateFlags |= SF_CARET | SF_HEIGHTCHANGED;
        PlaceCaret(hwnd, &reinterpret_cast<EngineBlock*>(es)->doc, es, es->lpHeap);
        DrawStatusNumbers(hwnd, es);
    }
    return 0;
}

LRESULT OnKillFocus(HWND hwnd, EditState* es, WPARAM wParam, LPARAM lParam) {
    if (DisplayOnlyWithoutCaret(es)) return 0;
    es->wMiscFlags &= ~MF_FOCUS;
    // Windows has a single caret for all windows to share, so it is given up only when SF_CARET
    // says that this window put it up. The flag goes first, and a second WM_KILLFOCUS then leaves
    // the caret alone.
    if (es->wStateFlags & SF_CARET) {
        es->wStateFlags &= ~SF_CARET;
        if (!(es->wMiscFlags & MF_OBJECTFRAME)) HideCaret(hwnd);
        DestroyCaret();
    }
    // Told last: the parent may destroy the window here, and nothing below reads the state again.
    NotifyParent(hwnd, VXN_KILLFOCUS, es, wParam, static_cast<uint32_t>(lParam));
    return 0;
}

LRESULT OnCtlColor(HWND hwnd, EditState* es, WPARAM wParam, LPARAM lParam) {
    const HWND child = LOWORD(lParam);
    const int id = GetDlgCtrlID(child);
    // A pane engine's question goes on to this window's parent with both parameters unchanged, so
    // the parent still sees the pane's own handle and DC and can colour it like the main view.
    if (id == IDC_HEADERENGINE || id == IDC_FOOTERENGINE)
        return SendMessage(GetParent(hwnd), WM_CTLCOLOR, wParam, lParam);
    // The field editor is filled with the same erase brush as the view, or with white when none is
    // set.
    if (id == IDC_FIELDEDITOR && (es->wStateFlags & SF_FIELDEDITOR))
        return es->hbrErase ? es->hbrErase : GetStockObject(WHITE_BRUSH);
    return 0;
}

// A click in the client area of an inactive top-level window is eaten and posted again as an
// ordinary mouse message, so the engine handles it only after the activation has finished.
LRESULT OnMouseActivate(HWND hwnd, EditState* es, WPARAM wParam, LPARAM lParam) {
    // PeekMessage below can let sent messages in, so another WM_MOUSEACTIVATE may arrive before
    // this one is done. PF_ACTIVATING sends that one to DefWindowProc instead of posting the click
    // twice.
    if (wParam == GetActiveWindow() || (es->wPaneFlags & PF_ACTIVATING))
        return DefWindowProc(hwnd, WM_MOUSEACTIVATE, wParam, lParam);
    if (LOWORD(lParam) == HTCLIENT) {
        es->wPaneFlags |= PF_ACTIVATING;
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        // GetKeyState is negative while a button is down. The left button is assumed unless the
        // middle or, after it, the right one is held.
        WPARAM buttons = MK_LBUTTON;
        if (GetKeyState(VK_MBUTTON) < 0)
            buttons = MK_MBUTTON;
        else if (GetKeyState(VK_RBUTTON) < 0)
            buttons = MK_RBUTTON;
        MSG m{};
        // A double-click already queued for this window would follow the posted click and act on
        // the text, so it is removed first.
        PeekMessage(&m, hwnd, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE);
        PeekMessage(&m, hwnd, WM_RBUTTONDBLCLK, WM_RBUTTONDBLCLK, PM_REMOVE);
        // The high word of lParam is the mouse message that caused the activation, such as
        // WM_LBUTTONDOWN. The position is taken from the cursor, because WM_MOUSEACTIVATE carries
        // none, and is turned into client coordinates.
        PostMessage(hwnd, HIWORD(lParam), buttons,
                    MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        es->wPaneFlags &= ~PF_ACTIVATING;
    }
    return MA_ACTIVATEANDEAT;
}

// WM_WININICHANGE: a change of the [windows] section may change the default printer.
LRESULT OnWinIniChange(HWND hwnd, DocContext* doc, EditState* es, LPARAM lParam) {
    const auto* section = reinterpret_cast<const char*>(lParam);
    // The null test must come first, since lstrcmpi would read the name. The comparison ignores
    // case, so "Windows" matches too.
    if (!section || lstrcmpi(section, "windows") != 0 || !UsesDefaultPrinter(es->wPageSetupIndex)) return 0;
    uint16_t changed = 0;
    GetDefaultPrinter(hwnd, doc, es, es->lpHeap, es->wPageSetupIndex, &changed);
    // Without a change there is nothing to broadcast, which also keeps the windows that get this
    // message later from repeating the work.
    if (!StillHasBlock(hwnd) || !changed) return 0;
    // The set-up is shared: every engine window of the module, panes included, follows it now,
    // since the others will find no change when their own WM_WININICHANGE comes.
    BroadcastPrinterChange(hwnd);
    return 0;
}

// Marks the user as busy until OnKeyUp, then lets the parent see the key before the engine does: a
// nonzero answer swallows it.
LRESULT OnKeyDown(HWND hwnd, EditState* es, WPARAM wParam, LPARAM lParam) {
    es->wMiscFlags |= MF_USERBUSY;
    if (NotifyParent(hwnd, VXN_KEYDOWN, es, wParam, static_cast<uint32_t>(lParam)) != 0) return 0;
    if (!StillHasBlock(hwnd)) return 0;
    // Only the first key-down of a held key takes the caret's x as the goal for vertical moves;
    // repeats find the flag set. With the caret at x 500, a repeat that finds it at 200 on a short
    // line does not make 200 the goal.
    if (!(es->wPaneFlags & PF_GOALX)) {
        es->wPaneFlags |= PF_GOALX;
        es->dwGoalX = es->dwCaretX;
    }
    // The cast holds only while the EditState lies at the very start of the EngineBlock.
    auto* block = reinterpret_cast<EngineBlock*>(es);
    if (LineStoreExists(&block->doc, es->lpHeap))
        ProcessKeyDown(WorkerOf(hwnd, block), static_cast<uint16_t>(wParam));
    return 0;
}

// Ends what OnKeyDown began: the goal x follows the caret again and the caret step returns to 1.
// Deferred notifications go out while MF_USERBUSY is still set, and the flag is cleared before the
// parent hears of the key.
LRESULT OnKeyUp(HWND hwnd, DocContext* doc, EditState* es, WPARAM wParam, LPARAM lParam) {
    es->wPaneFlags &= ~PF_GOALX;
    es->bCaretStep = 1;
    es->dwGoalX = es->dwCaretX;
    SendDeferredNotifications(hwnd, doc, es, es->lpHeap);
    if (!StillHasBlock(hwnd)) return 0;
    es->wMiscFlags &= ~MF_USERBUSY;
    NotifyParent(hwnd, VXN_KEYUP, es, wParam, static_cast<uint32_t>(lParam));
    return 0;
}

// Pairs each mouse message with its notification. HandleWindowMessage calls OnMouse only for the
// messages listed here, so the 0 is never sent from there.
uint16_t EchoOfMouse(UINT msg) {
    switch (msg) {
    case WM_MOUSEMOVE: return VXN_MOUSEMOVE;
    case WM_LBUTTONDOWN: return VXN_LBUTTONDOWN;
    case WM_LBUTTONUP: return VXN_LBUTTONUP;
    case WM_LBUTTONDBLCLK: return VXN_LBUTTONDBLCLK;
    case WM_RBUTTONDOWN: return VXN_RBUTTONDOWN;
    case WM_RBUTTONUP: return VXN_RBUTTONUP;
    case WM_RBUTTONDBLCLK: return VXN_RBUTTONDBLCLK;
    case WM_MBUTTONDOWN: return VXN_MBUTTONDOWN;
    case WM_MBUTTONUP: return VXN_MBUTTONUP;
    case WM_MBUTTONDBLCLK: return VXN_MBUTTONDBLCLK;
    default: return 0;
    }
}

// The parent hears of each mouse message first, but its answer is not used, unlike that for a key.
// Right and middle buttons are only echoed; moves and the left button go on to the selection code.
LRESULT OnMouse(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, UINT msg,
                WPARAM wParam, LPARAM lParam) {
    NotifyParent(hwnd, EchoOfMouse(msg), es, wParam, static_cast<uint32_t>(lParam));
    if (!StillHasBlock(hwnd)) return 0;
    // The words are read as signed, because a captured mouse can be left of or above the window:
    // 0xFFF6 has to become -10, not 65526.
    const POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    const bool store = LineStoreExists(doc, heap);
    if (msg == WM_MOUSEMOVE && store) TrackMouseSelection(hwnd, doc, es, heap, sel, nullptr, wParam, at);
    if (msg == WM_LBUTTONDOWN && store) {
        // A click that leaves an object of a locked view repaints it whole.
        const bool lockedObject = es->wCaretObject == RK_OBJECT && (es->wOptionFlags & OF_NOEDITS);
        // The test above has to come before this call, since the click can move the caret off the
        // object.
        LeftButtonDown(hwnd, doc, es, heap, sel, nullptr, at);
        if (!StillHasBlock(hwnd)) return 0;
        if (lockedObject) RefreshView(hwnd, es, 1);
    }
    if (msg == WM_LBUTTONDBLCLK) LeftDoubleClick(hwnd, es, at);
    if (msg != WM_LBUTTONUP) return 0;
    if (es->wOptionFlags & OF_NOTIFY) {
        const POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        // rcView keeps a width in right and a height in bottom, while PtInRect wants corners: left
        // 10 and right 300 give a right edge of 310, which itself counts as outside.
        const RECT view{es->rcView.left, es->rcView.top,
                        static_cast<int16_t>(es->rcView.left + es->rcView.right),
                        static_cast<int16_t>(es->rcView.top + es->rcView.bottom)};
        if (PtInRect(&view, pt))
            NotifyParent(hwnd, VXN_LBUTTONRELEASE, es, wParam, static_cast<uint32_t>(lParam));
        if (!StillHasBlock(hwnd)) return 0;
    }
    // Runs wherever the button was released, so a drag that ends outside the view is finished too.
    LeftButtonUp(hwnd, doc, es, heap, sel);
    return 0;
}

LRESULT OnCutCopyClear(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       UINT msg) {
    if (!EditGuardPasses(es)) return 0;
    if (msg == WM_CLEAR && (es->wOptionFlags & OF_DISPLAYONLY)) return 0;
    const bool selection = (es->wStateFlags & SF_SELECTION) != 0;
    const bool picture = es->wCaretObject == 6;
    // The command needs a selection or a picture at the caret. With neither, the parent is told
    // and the text and the clipboard stay as they are.
    if (!selection && !picture) {
        NotifyParent(hwnd, VXN_NOSELECTION, es);
        return 0;
    }
    if (msg == WM_CLEAR && LineStoreExists(doc, heap)) {
        // LayoutPageSetup fills this local copy, so it has to outlive the context that is built
        // from it.
        PageSetup copy;
        const FitContext w{hwnd, doc, es, heap, sel, LayoutPageSetup(es, nullptr, &copy)};
        bool refused = false;
        // A selection takes precedence over the object at the caret. Either call answers false
        // when it fails.
        if (selection ? !DeleteSelection(w, 1, 1, &refused)
                      : !DeleteObjectAtCaret(hwnd, doc, es, heap, sel, nullptr, 1, 0)) {
            // A failed deletion leaves the view marked as not ready, and InsertDocumentCmd then
            // refuses it. The flag is cleared before the notification, because the block may be
            // gone after it.
            es->wStateFlags &= static_cast<uint16_t>(~SF_READY);
            NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
            if (StillHasBlock(hwnd)) RefreshView(hwnd, es, 0);
        }
        return 0;
    }
    if (msg == WM_CUT && LineStoreExists(doc, heap)) {
        PageSetup copy;
        // Unlike a failed deletion, a failed cut leaves SF_READY alone and only tells the parent.
        if (!CutSelection({hwnd, doc, es, heap, sel, LayoutPageSetup(es, nullptr, &copy)}, 1))
            NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
        return 0;
    }
    if (msg != WM_COPY || !LineStoreExists(doc, heap)) return 0;
    PageSetup copy;
    if (!CopySelectionToClipboard(hwnd, doc, es, heap, sel, LayoutPageSetup(es, nullptr, &copy), 1)) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
        return 0;
    }
    DrawStatusNumbers(hwnd, es);
    return 0;
}

LRESULT OnScrollBar(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, UINT msg,
                    uint16_t code, uint16_t position) {
    // A scroll bar click brings the focus here, except while a foreign DC is set. SetFocus runs
    // OnSetFocus before it returns, and its notifications can destroy the window, hence the test
    // that follows.
    if (!(es->wMiscFlags & MF_FOCUS) && !es->hdcForeign) SetFocus(hwnd);
    if (!StillHasBlock(hwnd) || !LineStoreExists(doc, heap)) return 0;
    PageSetup copy;
    LayoutPageSetup(es, nullptr, &copy);
    PageSetup* ps = &copy;
    const bool free = (es->wOptionFlags & OF_FREESCROLL) != 0;
    // Free scrolling needs no page set-up and leaves open edits alone. The other mode works with
    // the caret and the selection, so open edits are committed first, and the scroll is dropped
    // when that fails.
    if (free) {
        if (msg == WM_VSCROLL)
            VScrollFree(hwnd, doc, es, heap, code, position);
        else
            HScrollFree(hwnd, doc, es, heap, sel, code, position);
    } else {
        if (!CommitOpenEdits({hwnd, doc, es, heap, sel, ps})) return 0;
        if (msg == WM_VSCROLL)
            VScrollCaret(hwnd, doc, es, heap, sel, ps, code, position);
        else
            HScrollCaret(hwnd, doc, es, heap, sel, ps, code, position);
    }
    if (!StillHasBlock(hwnd)) return 0;
    // The caret's place on the screen depends on the scroll position, so it is set again in both
    // modes.
    PlaceCaret(hwnd, doc, es, heap);
    DrawStatusNumbers(hwnd, es);
    return 0;
}

} // namespace

// Shortens the name to fit: size 5 gives "Rich" and the NUL, size 100 gives all 12 letters, size 1
// just the NUL. Size 0 leaves before the subtraction, which would wrap round to a huge count.
void CopyFormatName(char* buffer, uint16_t size) {
    if (!buffer || size == 0) return;
    const size_t n = std::min<size_t>(sizeof kClipFormatName - 1, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, kClipFormatName, n);
    buffer[n] = 0;
}

// The state must belong to the window's own live block, since several cases cast it back to the
// EngineBlock and the heap is read from it at once.
LRESULT HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DocContext* doc, EditState* es,
                            Selection* sel) {
    MemoryManager* heap = es->lpHeap;
    switch (msg) {
    case WM_DESTROY:
        // A pending edit is committed while the window and its document still exist. That can
        // notify the parent, so the block is tested before the clipboard view is taken down.
        CommitPendingEdit({hwnd, doc, es, heap, sel, nullptr});
        if (!StillHasBlock(hwnd)) return 0;
        DestroyClipViewEngine(es);
        return 0;
    case WM_SIZE:
        ResizeView(hwnd, doc, es, heap, nullptr, wParam, static_cast<int16_t>(LOWORD(lParam)),
                   static_cast<int16_t>(HIWORD(lParam)));
        if (!StillHasBlock(hwnd)) return 0;
        // A new size can move every line, so the whole client area is erased and painted at once
        // instead of when the queue runs dry.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        return 0;
    case WM_SETFOCUS: return OnSetFocus(hwnd, es, wParam, lParam);
    case WM_KILLFOCUS: return OnKillFocus(hwnd, es, wParam, lParam);
    case WM_PAINT:
        // A DC passed in wParam wins over the foreign DC, and the window's own painting is used
        // only when there is neither.
        if (wParam)
            PaintViewIntoDC(hwnd, doc, es, heap, sel, nullptr, wParam);
        else if (es->hdcForeign)
            PaintViewForeign(hwnd, doc, es, heap, sel, nullptr);
        else
            PaintView(hwnd, doc, es, heap, sel, nullptr);
        return 0;
    case WM_ERASEBKGND: {
        if (!wParam) return 0;
        HBRUSH brush = 0;
        COLORREF colour = 0;
        GetBackgroundBrush(hwnd, wParam, es, &brush, &colour);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        // The client rectangle is in pixels, while the fill uses the DC's mapping mode. The RECT
        // is converted as two points, its top left and bottom right corners.
        DPtoLP(wParam, reinterpret_cast<POINT*>(&rc), 2);
        FillBackground(wParam, &rc, es, brush);
        return 1;
    }
    case WM_ENDSESSION: return OnEndSession(hwnd, doc, es, wParam);
    case WM_CTLCOLOR: return OnCtlColor(hwnd, es, wParam, lParam);
    case WM_WININICHANGE: return OnWinIniChange(hwnd, doc, es, lParam);
    case WM_SETFONT: return OnWmSetFont(hwnd, reinterpret_cast<EngineBlock*>(es), wParam, lParam);
    case WM_GETFONT: return OnWmGetFont(hwnd, reinterpret_cast<EngineBlock*>(es), wParam, lParam);
    case WM_DEVMODECHANGE: return 0;
    case WM_CANCELMODE:
    case WM_ENTERIDLE: es->wMiscFlags |= MF_USERBUSY; return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_MENUSELECT:
        // A flag word of 0xFFFF with a null menu is how Windows says that the menu has closed; any
        // other selection means that the user is still in it.
        if (LOWORD(lParam) == 0xFFFF && HIWORD(lParam) == 0)
            es->wMiscFlags &= ~MF_USERBUSY;
        else
            es->wMiscFlags |= MF_USERBUSY;
        return 0;
    case WM_MOUSEACTIVATE: return OnMouseActivate(hwnd, es, wParam, lParam);
    case WM_SETCURSOR:
        // wParam is the window under the cursor, so a child's cursor is left alone. The class
        // cursor is updated first because DefWindowProc sets that one again for the client area.
        if (wParam == hwnd && LOWORD(lParam) == HTCLIENT) {
            const uint32_t pt = MessagePosToLogical(hwnd, es);
            UpdateClassCursor(hwnd, es, static_cast<int16_t>(LOWORD(pt)), static_cast<int16_t>(HIWORD(pt)));
            if (IsWindowVisible(hwnd)) SetCursor(static_cast<HCURSOR>(GetClassWord(hwnd, GCW_HCURSOR)));
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETREDRAW: SetRedraw(hwnd, doc, es, heap, wParam ? 1 : 0); return 0;
    case WM_KEYDOWN:
        // The field editor gets the key before the parent hears of it; for WM_CHAR the order is
        // reversed.
        if (FieldEditorKey(hwnd, reinterpret_cast<EngineBlock*>(es), wParam)) return 0;
        return OnKeyDown(hwnd, es, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(hwnd, doc, es, wParam, lParam);
    case WM_CHAR:
        // The order of the tests matters: the notification may destroy the window, and the
        // document may be read only once the block is known to be there.
        if (NotifyParent(hwnd, VXN_CHAR, es, wParam, static_cast<uint32_t>(lParam)) != 0 ||
            !StillHasBlock(hwnd) || !LineStoreExists(doc, heap))
            return 0;
        // A character typed on a field goes to the field editor, not into the text.
        if (FieldEditorChar(hwnd, reinterpret_cast<EngineBlock*>(es), wParam)) return 0;
        return ProcessChar(WorkerOf(hwnd, reinterpret_cast<EngineBlock*>(es)), static_cast<uint16_t>(wParam));
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: {
        const uint16_t echo =
            msg == WM_SYSKEYDOWN ? VXN_SYSKEYDOWN : (msg == WM_SYSKEYUP ? VXN_SYSKEYUP : VXN_SYSCHAR);
        if (NotifyParent(hwnd, echo, es, wParam, static_cast<uint32_t>(lParam)) != 0 || !StillHasBlock(hwnd))
            return 0;
        if (msg == WM_SYSKEYDOWN)
            return ProcessSysKeyDown(WorkerOf(hwnd, reinterpret_cast<EngineBlock*>(es)), wParam, lParam);
        if (msg == WM_SYSCHAR) return ProcessSysChar(hwnd, wParam, lParam);
        return ProcessSysKeyUp(hwnd, wParam, lParam);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return OnMouse(hwnd, doc, es, heap, sel, msg, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        return OnScrollBar(hwnd, doc, es, heap, sel, msg, static_cast<uint16_t>(wParam), LOWORD(lParam));
    case WM_CUT:
    case WM_COPY:
    case WM_CLEAR: return OnCutCopyClear(hwnd, doc, es, heap, sel, msg);
    case WM_PASTE: {
        if (!LineStoreExists(doc, heap)) return 0;
        PageSetup copy;
        PasteFromClipboard({hwnd, doc, es, heap, sel, LayoutPageSetup(es, nullptr, &copy)});
        return 0;
    }
    case WM_SETTEXT:
        return SetDocumentText(hwnd, reinterpret_cast<EngineBlock*>(es),
                               reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return static_cast<LRESULT>(
            GetDocumentText(doc, es, heap, reinterpret_cast<char*>(lParam), static_cast<uint32_t>(wParam)));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(GetDocumentTextLength(doc, es, heap));
    case WM_COMMAND: {
        const uint16_t code = HIWORD(lParam);
        if (wParam == IDC_RTFFILTER) return RtfImportSink(hwnd, doc, es, heap, sel, nullptr, code);
        if (wParam == IDC_CLIPVIEWER) return ClipViewNotify(es, code, static_cast<HWND>(LOWORD(lParam)));
        // This range test relies on the pane identifiers being consecutive from the header engine
        // to the tools pane.
        if (wParam >= IDC_HEADERENGINE && wParam <= IDC_TOOLSPANE)
            return PaneNotify(hwnd, es, wParam, code, static_cast<HWND>(LOWORD(lParam)));
        return 0;
    }
    case WM_TIMER: NotifyParent(hwnd, VXN_TIMER, es); return 0;
    case WM_CLOSE:
        // An open preview is closed before DefWindowProc destroys the window; closing it can
        // already cost the window its block.
        if (es->hwndPreview) {
            uint16_t result = 0;
            ShowPreview(hwnd, doc, es, heap, sel, nullptr, &result, 0);
            if (!StillHasBlock(hwnd)) return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ASKCBFORMATNAME: CopyFormatName(reinterpret_cast<char*>(lParam), wParam); return 0;
    case WM_PAINTCLIPBOARD:
        // The clipboard messages for owner-drawn data carry the viewer's window in wParam; it is
        // kept here for the clipboard view code.
        es->hwndCbViewer = wParam;
        PaintClipViewEngine(hwnd, es, LOWORD(lParam));
        return 0;
    case WM_SIZECLIPBOARD:
        es->hwndCbViewer = wParam;
        SizeClipViewEngine(hwnd, es, LOWORD(lParam));
        return 0;
    case WM_HSCROLLCLIPBOARD:
    case WM_VSCROLLCLIPBOARD:
        es->hwndCbViewer = wParam;
        ScrollClipViewEngine(es, msg, lParam);
        return 0;
    case WM_RENDERFORMAT: RenderClipboardFormat(wParam); return 0;
    // Windows sends this before the clipboard owner goes away: formats promised but not yet
    // rendered would otherwise be lost with the window.
    case WM_RENDERALLFORMATS: RenderAllClipboardFormats(hwnd, es); return 0;
    case WM_DESTROYCLIPBOARD: ForgetClipboardData(es); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
