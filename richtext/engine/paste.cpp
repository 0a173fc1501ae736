/*
 * Carries content between a document and global memory blocks, both for the clipboard and for
 * messages that pass handles. Going in, a native fragment is preferred to plain text, and it is
 * checked for soundness and line length before the document is touched. An insertion that returns
 * 0 ends in the failure routine, which clears SF_READY, and later pastes are refused while that
 * flag stays clear. Going out, the selection is copied into blocks whose handles are given to the
 * sender. A refusal is kept apart from a failure: it leaves the window's state as it was.
 */
#include "richtext/engine/paste.h"

#include <cstring>
#include <vector>

#include "richtext/engine/fragment_insert.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/line_store.h"
#include "richtext/store/notify.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Gates reading the selection's data and RTF as well as insertion, so those two messages also get
// nothing in a window with OF_NOEDITS. OF_DISPLAYONLY is not part of it; the clipboard paste tests
// that itself.
bool MayPaste(const EditState* es) {
    return (es->wStateFlags & SF_READY) && !(es->wStateFlags & SF_FIELDEDITOR) &&
           !(es->wOptionFlags & OF_NOEDITS);
}

// Scales the text width by 1000 over the layout scale, cutting off the fraction: a width of 1000
// at scale 2000 gives 10000005 / 20000 = 500. Without a page set-up, or with a scale of zero or
// less, the answer is 0, which also avoids dividing by zero.
uint32_t TextWidthPixels(const FitContext& w) {
    const int32_t scale = w.ps ? w.ps->lLayoutScale : 0;
    if (scale <= 0) return 0;
    return static_cast<uint32_t>((static_cast<int32_t>(w.es->wTextWidth) * 10000 + 5) / (scale * 10));
}

// The text of a block up to its NUL or its end, whichever comes first.
int16_t InsertTextBlock(const FitContext& w, HGLOBAL text, int16_t fUndo) {
    const auto* p = text ? static_cast<const char*>(GlobalLock(text)) : nullptr;
    if (!p) return 0;
    const size_t size = GlobalSize(text);
    // The text is copied so that the block can be unlocked before the insertion runs. strnlen
    // stops at the block's size, so a block of 8 bytes with no NUL gives 8 characters, and the
    // terminator is added to the copy rather than written past the block.
    const std::vector<char> copy(p, p + strnlen(p, size));
    GlobalUnlock(text);
    std::vector<char> terminated(copy);
    terminated.push_back(0);
    return InsertText(w, TextWidthPixels(w), 0, terminated.data(), 0xFFFFFFFF, 0, fUndo);
}

uint16_t UsedLenAt(const FitContext& w, uint32_t lineNumber) {
    uint16_t b = 0, o = 0;
    int16_t pageEnds = 0;
    Int64 delta{};
    EditState* es = w.es;
    const int32_t want = static_cast<int32_t>(lineNumber - es->dwCaretLine);
    if (StepLinesByCount(w.doc, es, w.heap, want, &b, &o, &pageEnds, &delta, 1) != want) return 0;
    const LineRecord* line = LockLineRecord(w.doc, w.heap, b, o);
    if (!line) return 0;
    const uint16_t used = line->UsedLen;
    UnlockLineRecord(w.doc, w.heap, b);
    return used;
}

// A paste of several lines joins its first line to the text in front of where it goes and its
// last line to the text behind; it is refused up front when either join would reach the line
// limit, since the lines could not all go in.
bool EndsFitLineLimit(const FitContext& w, const FragmentShape& shape) {
    if (shape.dwLines < 2) return true;
    const EditState* es = w.es;
    uint32_t headLine = es->dwCaretLine, tailLine = es->dwCaretLine;
    uint16_t headColumn = es->wCaretColumn, tailColumn = es->wCaretColumn;
    if ((es->wStateFlags & SF_SELECTION) && w.sel) {
        const Selection& s = *w.sel;
        // The selection's two ends may be stored in either order, so they are sorted by line and
        // then by column. The earlier end bounds the text kept in front, the later one the text
        // kept behind; what lies between is going to be deleted and doesn't count.
        const bool aFirst = s.dwLineA < s.dwLineB || (s.dwLineA == s.dwLineB && s.wColumnA <= s.wColumnB);
        headLine = aFirst ? s.dwLineA : s.dwLineB;
        headColumn = aFirst ? s.wColumnA : s.wColumnB;
        tailLine = aFirst ? s.dwLineB : s.dwLineA;
        tailColumn = aFirst ? s.wColumnB : s.wColumnA;
    }
    const uint16_t headUsed = UsedLenAt(w, headLine);
    const uint16_t tailUsed = tailLine == headLine ? headUsed : UsedLenAt(w, tailLine);
    // Columns are held to the line's used length so that the subtraction can't go below zero. With
    // 50 used and the later end at column 45, 5 remain behind; a last fragment line of 20 then
    // needs 5 + 20 + 16 = 41 to be under the limit.
    const uint32_t head = headColumn < headUsed ? headColumn : headUsed;
    const uint32_t tail = tailUsed - (tailColumn < tailUsed ? tailColumn : tailUsed);
    return head + shape.wFirstLength + 16 < kMaxTypedLine && tail + shape.wLastLength + 16 < kMaxTypedLine;
}

// The flags are cleared before the parent is told, so a parent that reacts to the notice finds the
// window already not ready and without a selection.
void Failed(const FitContext& w) {
    EditState* es = w.es;
    es->wStateFlags &= static_cast<uint16_t>(~(SF_READY | SF_OBJECTSELECTED | SF_SELECTION));
    NotifyParent(w.hwnd, VXN_OUTOFMEMORY, es);
    RefreshView(w.hwnd, es, 0);
}

} // namespace

// Returns 0 for a failure that callers pass to Failed, and 1 when done or when the caret's line is
// protected, since that refusal must not put the window out of use. The text block may be null;
// its size is then taken as 0. Neither block is freed here.
int16_t InsertNativeFragment(const FitContext& w, HGLOBAL text, HGLOBAL fragment, int16_t fNotify,
                             int16_t fUndo) {
    const auto* frag = fragment ? static_cast<const uint8_t*>(GlobalLock(fragment)) : nullptr;
    if (!frag) return 0;
    const auto* chars = text ? static_cast<const uint8_t*>(GlobalLock(text)) : nullptr;
    FragmentShape shape{};
    const int16_t sound = CheckFragment(frag, static_cast<uint32_t>(GlobalSize(fragment)), chars,
                                        chars ? static_cast<uint32_t>(GlobalSize(text)) : 0, &shape);
    if (chars) GlobalUnlock(text);
    GlobalUnlock(fragment);
    if (!sound) return 0;
    if (!(w.es->wOptionFlags & OF_IGNOREPROTECT)) {
        const LineRecord* line = LockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock, w.es->wCaretLineOffset);
        const bool locked = line && (line->fLineFlags & LF_PROTECTED);
        if (line) UnlockLineRecord(w.doc, w.heap, w.es->wCaretLineBlock);
        if (locked) return 1;
    }
    if (!EndsFitLineLimit(w, shape)) return 0;
    // A replaced selection and the fragment are taken back by one undo.
    const UndoRecord* newest = NewestUndoRecord(w.doc, w.es);
    if (w.es->wStateFlags & SF_SELECTION) {
        bool refused = false;
        if (!DeleteSelection(w, fNotify, fUndo, &refused) && !refused) return 0;
    }
    // The deletion left an undo record only if the newest record is now a different one from
    // before. InsertFragment is told so, letting it join its own undo to that record; with fUndo
    // off this is false.
    const UndoRecord* deletion = fUndo ? NewestUndoRecord(w.doc, w.es) : nullptr;
    const bool deletionRecorded = deletion && deletion != newest;
    w.es->wStateFlags &= static_cast<uint16_t>(~(SF_OBJECTSELECTED | SF_SELECTION));
    // Both blocks were unlocked after the check and stay so through the deletion, so the pointers
    // are taken afresh. If the fragment can't be locked now, the result is 0 although the
    // selection is already gone.
    const auto* f = static_cast<const uint8_t*>(GlobalLock(fragment));
    chars = text ? static_cast<const uint8_t*>(GlobalLock(text)) : nullptr;
    int16_t ok = 0;
    if (f)
        ok = InsertFragment(w, f, static_cast<uint32_t>(GlobalSize(fragment)), chars,
                            chars ? static_cast<uint32_t>(GlobalSize(text)) : 0, fUndo, deletionRecorded);
    if (chars) GlobalUnlock(text);
    if (f) GlobalUnlock(fragment);
    return ok;
}

// Returns 1 also when pasting is not allowed or the clipboard can't be opened, as nothing was
// attempted. Only an insertion that failed gives 0, and Failed has then already run, so callers
// need not report it.
int16_t PasteFromClipboard(const FitContext& w) {
    EditState* es = w.es;
    if (!MayPaste(es) || (es->wOptionFlags & OF_DISPLAYONLY)) return 1;
    if (!OpenClipboard(w.hwnd)) return 1;
    HGLOBAL fragment = 0, text = 0, rtf = 0, metafilePict = 0, dib = 0;
    HBITMAP bitmap = 0;
    ReadClipboardHandles(&fragment, &text, &rtf, &bitmap, &metafilePict, &dib);
    PageSetup* ps = const_cast<PageSetup*>(w.ps);
    int16_t ok = 1;
    if (fragment) {
        ok = InsertNativeFragment(w, text, fragment, 1, 1);
    } else if (text) {
        ok = InsertTextBlock(w, text, 1);
    } else if (metafilePict && !dib && !bitmap) {
        // A metafile is used only when no bitmap form is offered; with both present, one of the
        // bitmap branches below takes the paste.
        ok = InsertMetafileHandle(w.hwnd, w.doc, es, w.heap, w.sel, ps, metafilePict, 0);
    } else if (dib) {
        // The picture takes the copy over only when it is inserted.
        const HGLOBAL copy = CopyGlobalBlock(dib);
        ok = copy ? InsertBitmapObject(w.hwnd, w.doc, es, w.heap, w.sel, ps, copy, 0, 1, 0, 0) : 0;
        if (copy && !ok) GlobalFree(copy);
    } else if (bitmap) {
        ok = InsertBitmapHandle(w.hwnd, w.doc, es, w.heap, w.sel, ps, bitmap, 0, 1, 0, 0);
    } else {
        MessageBeep(0);
    }
    // The clipboard is closed before the failure notice or the redraw, so the parent's handler
    // doesn't run while this window holds it open.
    CloseClipboard();
    if (!ok) {
        Failed(w);
        return 0;
    }
    DrawStatusNumbers(w.hwnd, es);
    return 1;
}

// The handle is stored through lParam only on success; with no selection or a failed copy, the
// sender's variable keeps its old value. The block is not freed here, so it is left to the sender.
LRESULT GetSelectionTextMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    auto* out = reinterpret_cast<HGLOBAL*>(lParam);
    const FitContext w = WorkerOf(hwnd, block);
    if (!out || !(w.es->wStateFlags & SF_SELECTION)) return 0;
    HGLOBAL text = 0;
    if (!CopyRangeToGlobal(hwnd, w.doc, w.es, w.heap, w.sel, w.ps, &text, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 1)) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, w.es);
        return 0;
    }
    *out = text;
    return 1;
}

// Fills two WORDs, the text handle and then the fragment handle, in the order
// InsertNativeFragmentMsg reads them, and answers with lParam itself. With no selection, a picture
// at the caret serves as a range one column wide: at column 4 it runs from 4 to 5.
LRESULT GetSelectionDataMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    auto* record = reinterpret_cast<WORD*>(lParam);
    const FitContext w = WorkerOf(hwnd, block);
    if (!record || !MayPaste(w.es)) return 0;
    const bool selection = (w.es->wStateFlags & SF_SELECTION) != 0;
    if (!selection && w.es->wCaretObject != RK_PICTURE) {
        NotifyParent(hwnd, VXN_NOSELECTION, w.es);
        return 0;
    }
    // Without a selection the range is the picture at the caret, not what the Selection last held.
    Selection picture{w.es->wCaretColumn, w.es->dwCaretLine, static_cast<uint16_t>(w.es->wCaretColumn + 1),
                      w.es->dwCaretLine, nullptr};
    HGLOBAL text = 0, fragment = 0;
    if (!CopyRangeToGlobal(hwnd, w.doc, w.es, w.heap, selection ? w.sel : &picture, w.ps, &text, &fragment,
                           nullptr, nullptr, nullptr, nullptr, 1)) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, w.es);
        return 0;
    }
    record[0] = static_cast<WORD>(text);
    record[1] = static_cast<WORD>(fragment);
    DrawStatusNumbers(hwnd, w.es);
    return lParam;
}

// The reply is the RTF block's handle, left for the sender to release. A save that reports success
// but yields no handle is treated as out of memory, since 0 already means nothing was returned.
LRESULT GetSelectionRtfMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    const FitContext w = WorkerOf(hwnd, block);
    if (!MayPaste(w.es)) return 0;
    if (!(w.es->wStateFlags & SF_SELECTION)) {
        NotifyParent(hwnd, VXN_NOSELECTION, w.es);
        return 0;
    }
    HGLOBAL rtf = 0;
    if (!SaveRtfToMemory(hwnd, w.doc, w.es, w.heap, w.sel, 0, 0, &rtf) || !rtf) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, w.es);
        return 0;
    }
    DrawStatusNumbers(hwnd, w.es);
    return rtf;
}

LRESULT PasteMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    PasteFromClipboard(WorkerOf(hwnd, block));
    return 0;
}

// Nonzero wParam makes the insertion undoable. A null pair, two null handles or a window that may
// not be edited answer 1 with nothing done. When a fragment is given, the text handle goes along
// with it instead of being inserted by itself.
LRESULT InsertNativeFragmentMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    const FitContext w = WorkerOf(hwnd, block);
    if (!MayPaste(w.es)) return 1;
    const auto* pair = reinterpret_cast<const WORD*>(lParam);
    if (!pair) return 1;
    const HGLOBAL text = pair[0], fragment = pair[1];
    int16_t ok = 1;
    if (fragment)
        ok = InsertNativeFragment(w, text, fragment, 1, static_cast<int16_t>(wParam != 0));
    else if (text)
        ok = InsertTextBlock(w, text, static_cast<int16_t>(wParam != 0));
    if (!ok) Failed(w);
    return ok;
}

} // namespace kw::rtc
