/*
 * Answers window messages about one engine's state, working directly on the EngineBlock passed in.
 * Position queries share the block's single result slot through ReturnPos, and paragraph flags go
 * through WithCaretLine, which locks the caret's line record around a callback. Header and footer
 * are separate engine windows, so changes that concern them too are sent on as messages. Sending
 * or notifying can run other code, so values are copied beforehand or the block is checked
 * afterwards.
 */
#include "richtext/engine/settings.h"

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "win16/user/clipboard.h"
#include "win16/user/queue.h"
#include "win16/user/window.h"

namespace kw::rtc {

using namespace win16;

namespace {

LRESULT ReturnPos(EngineBlock* block, uint16_t column, uint32_t line) {
    // There is one slot per block, so the next position query overwrites this answer; callers that
    // need it longer must copy it.
    block->result = TextPos{column, 0, line};
    return reinterpret_cast<LRESULT>(&block->result);
}

// Reads or changes the flag word of the caret line; false when the line cannot be had.
template <class Fn> bool WithCaretLine(EngineBlock* block, Fn fn) {
    EditState& es = block->edit;
    LineRecord* line = LockLineRecord(&block->doc, es.lpHeap, es.wCaretLineBlock, es.wCaretLineOffset);
    if (!line) return false;
    // The record is only valid between lock and unlock, so the callback must not keep the
    // reference. It does not run when the lock fails, which is why callers preset their answer.
    fn(*line);
    UnlockLineRecord(&block->doc, es.lpHeap, es.wCaretLineBlock);
    return true;
}

LRESULT CaretLineFlag(EngineBlock* block, uint16_t flag) {
    bool set = false;
    WithCaretLine(block, [&](LineRecord& line) { set = line.fLineFlags & flag; });
    return set ? 1 : 0;
}

} // namespace

// Only queues a repaint of the whole client area; the drawing happens when the window next handles
// its paint message.
void RefreshAfterSetting(HWND hwnd, EngineBlock*, bool erase) {
    InvalidateRect(hwnd, nullptr, erase ? TRUE : FALSE);
}

LRESULT SetParaEditableMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    WithCaretLine(block, [&](LineRecord& line) {
        // The stored bit means the opposite of the message: a non-zero wParam clears LF_PROTECTED,
        // and 0 sets it.
        line.fLineFlags =
            static_cast<uint16_t>(wParam ? line.fLineFlags & ~LF_PROTECTED : line.fLineFlags | LF_PROTECTED);
    });
    return 0;
}

LRESULT GetParaEditableMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    // Stays false if the line cannot be locked, so a failure reads as not editable.
    bool editable = false;
    WithCaretLine(block, [&](LineRecord& line) { editable = !(line.fLineFlags & LF_PROTECTED); });
    return editable ? 1 : 0;
}

LRESULT SetParaFlag2000Msg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    WithCaretLine(block, [&](LineRecord& line) {
        line.fLineFlags =
            static_cast<uint16_t>(wParam ? line.fLineFlags | LF_NOPRINT : line.fLineFlags & ~LF_NOPRINT);
    });
    EditState& es = block->edit;
    // Unlike the protection flag, this one also marks the layout for renewal, starting at the
    // caret line.
    MarkRelayoutFrom(&es, es.dwCaretLine, es.wPage, es.wCaretLineBlock, es.wCaretLineOffset);
    return 0;
}

LRESULT GetParaFlag2000Msg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return CaretLineFlag(block, LF_NOPRINT);
}
LRESULT GetParaFlag10Msg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return CaretLineFlag(block, LF_HARDEND);
}
LRESULT GetParaFlag08Msg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return CaretLineFlag(block, LF_SOFTEND);
}

LRESULT GetCaretPosMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return ReturnPos(block, block->edit.wCaretColumn, block->edit.dwCaretLine);
}

LRESULT GetPrintPosMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return ReturnPos(block, block->edit.tpPrintPos.wColumn, block->edit.tpPrintPos.dwLine);
}

LRESULT GetSelStartMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    // Without a selection the answer is 0, not a position, so callers must test it before
    // dereferencing.
    if (!(block->edit.wStateFlags & SF_SELECTION)) return 0;
    return ReturnPos(block, block->selection.wColumnA, block->selection.dwLineA);
}

LRESULT GetEventPosMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return ReturnPos(block, block->edit.wEventColumn, block->edit.dwEventLine);
}

LRESULT MoveCaretByMsg(HWND hwnd, EngineBlock*, WPARAM wParam, LPARAM lParam) {
    const auto* pos = reinterpret_cast<const TextPos*>(SendMessage(hwnd, VXM_GETCARETPOS, 0, 0));
    if (!pos) return 0;
    // Copied because pos points into the block's shared result slot, which handling the next
    // message may overwrite.
    const TextPos at = *pos;
    const auto column = static_cast<WPARAM>(at.wColumn + wParam);
    const auto line = static_cast<int32_t>(at.dwLine + static_cast<uint32_t>(lParam));
    SendMessage(hwnd, VXM_SETCARETPOS, column, line);
    return 0;
}

LRESULT GetHeaderBandMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(&block->edit.rcHeaderBand);
}
LRESULT GetFooterBandMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(&block->edit.rcFooterBand);
}
LRESULT GetStatusTextMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(block->edit.szNotifyText);
}

LRESULT IsHeaderFooterShownMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    const uint16_t part = ActivePart(&block->edit);
    // An engine that is itself the header or footer part answers 1 whatever its pane flag says.
    if (part == kPartHeader || part == kPartFooter) return 1;
    return (block->edit.wPaneFlags & PF_PANESSHOWN) ? 1 : 0;
}

LRESULT SetActivePartMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    // Read before the change so that the caller gets the previous part back and can restore it.
    // The mask below keeps 0 to 3, so 5 selects part 1.
    const uint16_t old = ActivePart(&block->edit);
    SetActivePart(&block->edit, static_cast<uint16_t>(wParam & 3));
    return old;
}

LRESULT GetActivePartMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return ActivePart(&block->edit);
}

LRESULT GetPartWindowsMsg(HWND, EngineBlock* block, WPARAM, LPARAM lParam) {
    // The buffer must hold two 16-bit words, header first. A null pointer skips the writing and
    // comes back as 0.
    if (auto* out = reinterpret_cast<uint16_t*>(lParam)) {
        out[0] = block->edit.hwndHeader;
        out[1] = block->edit.hwndFooter;
    }
    return lParam;
}

LRESULT RefreshPartsMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    // A null window means all windows to InvalidateRect, so an absent part has to be skipped.
    for (HWND part : {block->edit.hwndHeader, block->edit.hwndFooter})
        if (part) InvalidateRect(part, nullptr, FALSE);
    return 0;
}

LRESULT ShareFieldTableMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    const HGLOBAL shared = LOWORD(lParam);
    // Frees the old table only if this block owns it and it is not the very handle being
    // installed, which would otherwise be stored after being freed. Clearing the ownership flag
    // then keeps a later call from freeing the shared table.
    if (block->edit.fOwnFieldTable && block->doc.hglbFieldTable && block->doc.hglbFieldTable != shared)
        GlobalFree(block->doc.hglbFieldTable);
    block->edit.fOwnFieldTable = 0;
    block->doc.hglbFieldTable = shared;
    block->edit.wFieldTableBytes = wParam;
    return 0;
}

LRESULT GrowFieldTableMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    // Only the byte count changes here, modulo 65536, so a wrapped negative amount shrinks it: 40
    // plus 0xFFF6 gives 30. Header and footer get the same amount to stay in step.
    block->edit.wFieldTableBytes = static_cast<uint16_t>(block->edit.wFieldTableBytes + wParam);
    const HWND header = block->edit.hwndHeader, footer = block->edit.hwndFooter;
    if (header) SendMessage(header, VXM_GROWFIELDTABLE, wParam, 0);
    if (footer) SendMessage(footer, VXM_GROWFIELDTABLE, wParam, 0);
    return 0;
}

LRESULT NopMsg(HWND, EngineBlock*, WPARAM, LPARAM) {
    return 0;
}

LRESULT SetStatusValuesMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    // The pointer is stored as it is, without copying what it points to, and both fields are set
    // before the numbers are drawn from them.
    block->edit.lpStatusPane = reinterpret_cast<void*>(lParam);
    block->edit.hwndStatus = wParam;
    DrawStatusNumbers(hwnd, &block->edit);
    return 0;
}

LRESULT CanCopyMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return (block->edit.wStateFlags & SF_SELECTION) || block->edit.wCaretObject == RK_PICTURE ? 1 : 0;
}

LRESULT CanPasteMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    const UINT native = RegisterClipboardFormat("Vellumix");
    const EditState& es = block->edit;
    // An engine that is not ready, is a field editor or does not accept edits answers 0 whatever
    // the clipboard holds.
    if (!(es.wStateFlags & SF_READY) || (es.wStateFlags & SF_FIELDEDITOR) ||
        (es.wOptionFlags & (OF_NOEDITS | OF_DISPLAYONLY)))
        return 0;
    // Registration yields 0 on failure, hence the test of format before asking the clipboard.
    for (UINT format : {native, CF_TEXT, CF_BITMAP, CF_DIB, CF_METAFILEPICT})
        if (format && IsClipboardFormatAvailable(format)) return 1;
    return 0;
}

LRESULT SetModifiedMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState& es = block->edit;
    // The parent hears only of the change from unmodified to modified, not of repeated sets, and
    // before the flag is stored.
    if ((es.wOptionFlags & OF_NOTIFY) && wParam && !(es.wStateFlags & SF_MODIFIED)) {
        NotifyParent(hwnd, VXN_MODIFIED, &es);
        // The parent may destroy the window while handling the notification; es would then refer
        // to a block that is gone.
        if (!StillHasBlock(hwnd)) return 0;
    }
    es.wStateFlags =
        static_cast<uint16_t>(wParam ? es.wStateFlags | SF_MODIFIED : es.wStateFlags & ~SF_MODIFIED);
    // Only clearing is passed on. GetModifiedMsg also counts the header's and footer's flags, so
    // leaving theirs set would keep the document modified.
    if (!wParam && (es.wPaneFlags & PF_HEADERFOOTER)) {
        const HWND header = es.hwndHeader, footer = es.hwndFooter;
        if (header) SendMessage(header, VXM_SETMODIFIED, 0, 0);
        if (footer) SendMessage(footer, VXM_SETMODIFIED, 0, 0);
    }
    return 0;
}

LRESULT GetModifiedMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    const EditState& es = block->edit;
    if (es.wStateFlags & SF_MODIFIED) return 1;
    if (!(es.wPaneFlags & PF_HEADERFOOTER)) return 0;
    const HWND header = es.hwndHeader, footer = es.hwndFooter;
    if (header && SendMessage(header, VXM_GETMODIFIED, 0, 0)) return 1;
    if (footer && SendMessage(footer, VXM_GETMODIFIED, 0, 0)) return 1;
    return 0;
}

LRESULT SetFillCharMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    const uint8_t c = LOBYTE(wParam);
    // Control characters are refused: 0x1F is rejected, while 0x20, the space, is the lowest value
    // accepted.
    if (c < 0x20 || wParam == 0x7F) return 0;
    EditState& es = block->edit;
    MemoryManager* heap = es.lpHeap;
    LineRecord* last = LockLineRecord(&block->doc, heap, 0, 0);
    if (!last) return 0;
    es.wFillChar = c;
    // The character replaces the last used byte, index 11 when UsedLen is 12. An empty line must
    // be skipped, as the index would fall before the text.
    if (last->UsedLen && last->mhText) {
        if (auto* text = static_cast<uint8_t*>(LockBlock(heap, last->mhText))) {
            text[last->UsedLen - 1] = c;
            UnlockBlock(heap, last->mhText);
        }
    }
    UnlockLineRecord(&block->doc, heap, 0);
    RefreshAfterSetting(hwnd, block, false);
    return 0;
}

LRESULT SetWordWrapMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState& es = block->edit;
    // Only bit 0 counts, so a wParam of 2 turns wrapping off, unlike SetFlagMsg, where any
    // non-zero value sets the bit.
    es.wViewFlags = static_cast<uint16_t>((wParam & 1) ? es.wViewFlags | VF_WRAP : es.wViewFlags & ~VF_WRAP);
    return 0;
}

LRESULT GetFieldBackColorMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    // Without a field brush the stored colour is ignored and a light grey, 192 in each channel, is
    // reported.
    return static_cast<int32_t>(block->edit.hbrField ? block->edit.rgbField : 0x00C0C0C0u);
}

LRESULT GetFieldCountMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    if (!block->doc.hglbFieldTable) return 0xFFFF;
    // Counts 10 bytes per entry and leaves one entry out: 40 bytes give 3. Fewer than 10 bytes
    // wrap to 0xFFFF, the same answer as having no table.
    return static_cast<uint16_t>(block->edit.wFieldTableBytes / 10 - 1);
}

LRESULT IsPreviewMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    return block->edit.hwndPreview ? 1 : 0;
}

LRESULT GetGlobalPairMsg(HWND, EngineBlock*, WPARAM, LPARAM lParam) {
    if (auto* out = reinterpret_cast<uint16_t*>(lParam)) {
        // These handles belong to the module, not to the window asked, so each engine window
        // reports the same pair. They are copied out and the module keeps its own.
        const EngineModuleData& module = EngineModule();
        out[0] = module.ahglbDelayedClip[0];
        out[1] = module.ahglbDelayedClip[1];
    }
    return lParam;
}

LRESULT ReportRulerMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    NotifyCaretRulerChanged(hwnd, &block->doc, &block->edit, block->edit.lpHeap);
    return 0;
}

} // namespace kw::rtc
