/*
 * Reports caret-related changes to the parent window and keeps the caret's x position inside the
 * view. Ruler reports go through one path: a caret line is looked up and copied, a global block is
 * built from it, and its handle is sent. The deferred flush uses that path first, then sends the
 * remaining pending notifications. Since a parent can destroy the window while handling one, the
 * flush checks the window before it touches the edit state again.
 */
#include "richtext/store/notify_helpers.h"

#include "richtext/store/notify.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc {

using namespace win16;

void NotifyRulerChanged(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                        const LineRecord* line) {
    HGLOBAL h = 0;
    if (!BuildRulerBlock(doc, es, heap, line, &h) || !h) return;
    // The parent gets the block's handle, locked for the time of the notification: a pointer of
    // this host does not fit the notification's dword.
    if (GlobalLock(h)) {
        NotifyParent(hwnd, VXN_RULERCHANGED, es, h);
        GlobalUnlock(h);
    }
    // Freed whether or not the lock succeeded, so a parent that wants the ruler later has to copy
    // it while handling the notification.
    GlobalFree(h);
}

void NotifyCaretRulerChanged(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return;
    // The parent may edit the document while it handles the notification.
    const LineRecord copy = *line;
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    NotifyRulerChanged(hwnd, doc, es, heap, &copy);
}

// The difference is cut to 16 bits: moving from 100 to 150 sends 0xFFCE, which is -50 as a signed
// word.
void NotifyHScrolled(HWND hwnd, EditState* es, uint32_t oldScrollX) {
    NotifyParent(hwnd, VXN_HSCROLLED, es, 0, static_cast<uint16_t>(es->rcView.right),
                 static_cast<uint16_t>(oldScrollX - es->dwScrollX));
}

void SendDeferredNotifications(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    es->wStateFlags &= static_cast<uint16_t>(~SF_DEFERNOTIFY);
    // A parent that destroys the window inside one of them ends the flush: es lies in the freed block.
    if (es->wStateFlags & SF_PENDINGRULER) {
        // Each pending bit is cleared before its notification goes out, because es may be gone
        // afterwards and a bit set again by the parent must survive.
        es->wStateFlags &= static_cast<uint16_t>(~SF_PENDINGRULER);
        NotifyCaretRulerChanged(hwnd, doc, es, heap);
        if (!StillHasBlock(hwnd)) return;
    }
    struct Pending {
        uint16_t bit;
        uint16_t code;
    };
    static constexpr Pending kOrder[] = {{MF_PENDINGCHARFORMAT, VXN_CHARFORMATCHANGED},
                                         {MF_PENDINGALIGN, VXN_ALIGNMENTCHANGED},
                                         {MF_PENDINGSPACING, VXN_SPACINGCHANGED}};
    for (const Pending& p : kOrder) {
        if (es->wMiscFlags & p.bit) {
            es->wMiscFlags &= static_cast<uint16_t>(~p.bit);
            NotifyParent(hwnd, p.code, es);
            if (!StillHasBlock(hwnd)) return;
        }
    }
    // A font change covers a pending size change: both bits are dropped and one notification goes
    // out.
    if (es->wMiscFlags & MF_PENDINGFONT) {
        es->wMiscFlags &= static_cast<uint16_t>(~(MF_PENDINGFONT | MF_PENDINGFONTSIZE));
        NotifyParent(hwnd, VXN_FONTCHANGED, es);
        if (!StillHasBlock(hwnd)) return;
    } else if (es->wMiscFlags & MF_PENDINGFONTSIZE) {
        es->wMiscFlags &= static_cast<uint16_t>(~MF_PENDINGFONTSIZE);
        NotifyParent(hwnd, VXN_FONTSIZECHANGED, es);
        if (!StillHasBlock(hwnd)) return;
    }
    // While wTypeAhead is not zero the bit stays set, leaving this notification for a later flush.
    if ((es->wOptionFlags & OF_PENDINGPOSITION) && es->wTypeAhead == 0) {
        es->wOptionFlags &= static_cast<uint16_t>(~OF_PENDINGPOSITION);
        NotifyParent(hwnd, VXN_POSITIONSETTLED, es);
    }
}

int16_t ScrollCaretXIntoView(EditState* es) {
    const int32_t w = static_cast<uint16_t>(es->rcView.right); // the client width
    const auto scroll = static_cast<int32_t>(es->dwScrollX);
    const int32_t a = static_cast<int32_t>(es->dwCaretX) + scroll;
    if (scroll <= a && a <= scroll + w) return 1;
    // Past the first screenful, the caret lands about two thirds across: with w 300, scroll 0 and
    // caret 350, a is 350, the caret becomes 200 and the scroll 150. Their sum stays a.
    if (a > w) {
        const int32_t caret = w - w / 3;
        es->dwCaretX = static_cast<uint32_t>(caret);
        es->dwScrollX = static_cast<uint32_t>(a - caret);
    } else if (a < 0) {
        es->dwScrollX = static_cast<uint32_t>(a);
        es->dwCaretX = 0;
    } else {
        es->dwScrollX = 0;
        es->dwCaretX = static_cast<uint32_t>(a);
    }
    return 0;
}

void NoOpHook3(uint16_t, uint16_t, uint16_t) {}
void NoOpHook11(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                uint16_t, uint16_t) {}

} // namespace kw::rtc
