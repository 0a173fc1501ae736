/*
 * Receives the window's messages and decides who handles each: this engine, its active header or
 * footer child, or all three. The window procedure locks the block, asks RoutingOf for the route,
 * and lets DispatchLocal split engine messages, which go through the message table, from standard
 * ones. A handler can create or destroy the block, so its handle is passed by address and the
 * final unlock follows what came back. After a handler or a sent message, the block may be read
 * again only once it is known to be still there.
 */
#include "richtext/engine/engine_window.h"

#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/lifecycle.h"
#include "richtext/engine/window_messages.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The standard messages that go to the active header or footer engine; no standard message
// is broadcast.
bool IsActivePartStandard(uint16_t msg) {
    // The first range takes in WM_SETTEXT and WM_GETTEXT, the last one WM_COPY and WM_PASTE.
    return (msg >= WM_SETREDRAW && msg <= WM_GETTEXTLENGTH) || msg == WM_ENDSESSION || msg == WM_SETFONT ||
           msg == WM_GETFONT || msg == WM_CHAR || msg == WM_HSCROLL || msg == WM_VSCROLL ||
           (msg >= WM_CUT && msg <= WM_CLEAR);
}

// Has no destructor, so whoever fills it must unlock. The handle can be set while block is null,
// when GlobalLock fails, and in that case there is no lock to give back.
struct LockedBlock {
    HGLOBAL handle = 0;
    EngineBlock* block = nullptr;
};

LockedBlock LockWindowBlock(HWND hwnd) {
    LockedBlock b;
    // Window word 0 holds the block's handle; it is 0 while the window has no block, as when
    // WM_CREATE arrives.
    b.handle = GetWindowWord(hwnd, 0);
    if (b.handle) b.block = static_cast<EngineBlock*>(GlobalLock(b.handle));
    return b;
}

// A pane works in its body's memory manager, so the body's block stays while a pane's handler
// runs, even if the body is destroyed meanwhile.
class BodyHold {
public:
    BodyHold(HWND hwnd, const EngineBlock* b) {
        // Only a pane that shares another window's heap needs the hold. A missing body, the window
        // itself or a dead window leaves both members 0.
        if (!b || !(b->edit.wMiscFlags & MF_SHAREDHEAP)) return;
        const HWND owner = b->edit.hwndBody;
        if (!owner || owner == hwnd || !IsWindow(owner)) return;
        const HGLOBAL h = GetWindowWord(owner, 0);
        // The members are set only after this lock succeeds, so the destructor never gives back a
        // lock that wasn't taken.
        if (!h || !GlobalLock(h)) return;
        body_ = owner;
        handle_ = h;
    }
    ~BodyHold() { UnlockEngineBlock(body_, handle_); }
    // A copy would release the same lock a second time.
    BodyHold(const BodyHold&) = delete;
    BodyHold& operator=(const BodyHold&) = delete;

private:
    HWND body_ = 0;
    HGLOBAL handle_ = 0;
};

void UnlockIfStillOurs(HWND hwnd, HGLOBAL handle, bool locked) {
    if (locked) UnlockEngineBlock(hwnd, handle);
}

// Hands on either the addresses of the block's members or all nulls. The null form is needed
// because WM_CREATE arrives before there is a block.
LRESULT DispatchLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HGLOBAL* phBlock, EngineBlock* b) {
    if (msg >= WM_USER)
        return b ? DispatchEngineMessage(hwnd, msg, wParam, lParam, &b->doc, &b->edit, &b->selection,
                                         &b->format, &b->result)
                 : DispatchEngineMessage(hwnd, msg, wParam, lParam, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
    return b ? DispatchWindowMessage(phBlock, hwnd, msg, wParam, lParam, &b->doc, &b->edit, &b->selection)
             : DispatchWindowMessage(phBlock, hwnd, msg, wParam, lParam, nullptr, nullptr, nullptr);
}

} // namespace

// An engine message that has no table row stays local and ends in DefWindowProc.
Routing RoutingOf(uint16_t msg) {
    if (msg >= WM_USER) {
        const MessageRow* row = FindMessageRow(msg);
        return row ? row->routing : Routing::Local;
    }
    return IsActivePartStandard(msg) ? Routing::ActivePart : Routing::Local;
}

LRESULT VELLUMIXWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LockedBlock lb = LockWindowBlock(hwnd);
    EngineBlock* b = lb.block;
    HGLOBAL handle = lb.handle;
    const bool locked = b != nullptr;
    // Must be made before any handler runs, while b can still be read. Its destructor runs at
    // return, after the explicit unlock of this window's own block.
    const BodyHold bodyHold(hwnd, b);
    const uint16_t part = b ? ActivePart(&b->edit) : kPartBody;

    Routing routing = RoutingOf(msg);
    if (routing == Routing::Broadcast) {
        if (b && (b->edit.wPaneFlags & PF_HEADERFOOTER)) {
            // The active part is set to the body while the local handler runs, so the handler
            // works on the body itself, and is put back afterwards.
            const uint16_t saved = b->edit.wPaneFlags & PF_ACTIVEPART;
            SetActivePart(&b->edit, kPartBody);
            HGLOBAL h = handle;
            const LRESULT result = DispatchLocal(hwnd, msg, wParam, lParam, &h, b);
            // The handler may have destroyed or replaced the block; b is read again only if the
            // window still holds the same handle.
            if (h && GetWindowWord(hwnd, 0) == h) {
                b->edit.wPaneFlags = static_cast<uint16_t>((b->edit.wPaneFlags & ~PF_ACTIVEPART) | saved);
                // Both handles are read before the first send, since handling it in the header
                // could destroy this block. The footer gets the message only if the block is still
                // there.
                const HWND header = b->edit.hwndHeader;
                const HWND footer = b->edit.hwndFooter;
                if (header) SendMessage(header, msg, wParam, lParam);
                if (footer && StillHasBlock(hwnd)) SendMessage(footer, msg, wParam, lParam);
            }
            UnlockIfStillOurs(hwnd, h, locked);
            // The answer is the body's own; those of the header and footer are dropped.
            return result;
        }
        // Without header and footer panes, a broadcast message is treated like one for the active
        // part.
        routing = Routing::ActivePart;
    }
    if (routing == Routing::ActivePart && part != kPartBody) {
        const HWND child = part == kPartHeader ? b->edit.hwndHeader : b->edit.hwndFooter;
        // If the active part has no window the answer is 0; the body doesn't handle the message in
        // its place.
        const LRESULT result = child ? SendMessage(child, msg, wParam, lParam) : 0;
        UnlockIfStillOurs(hwnd, handle, locked);
        return result;
    }
    // On WM_CREATE handle is 0 and h comes back as the new block, so h != handle causes the unlock
    // although nothing was locked on entry. On WM_NCDESTROY h comes back 0, and the lock taken on
    // entry is released through the old handle.
    HGLOBAL h = handle;
    const LRESULT result = DispatchLocal(hwnd, msg, wParam, lParam, &h, b);
    // WM_CREATE hands back the new block locked; WM_NCDESTROY hands back none.
    UnlockIfStillOurs(hwnd, h ? h : handle, locked || h != handle);
    return result;
}

// Works from es alone and gets the whole block back from it by a cast, so es must be the member of
// a real EngineBlock, never a separate copy.
LRESULT DispatchEngineMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DocContext* doc,
                              EditState* es, Selection* sel, FormatState* fs, ResultPos* rp) {
    const MessageRow* row = FindMessageRow(msg);
    if (!row || !es) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The records are the members of one EngineBlock, the EditState first.
    auto* block = reinterpret_cast<EngineBlock*>(es);
    // A refused message answers its refusal value whether or not its row has a handler.
    if (!MessageGuardPasses(*row, *block)) return row->refusal;
    if (!row->handler) return DefWindowProc(hwnd, msg, wParam, lParam);
    return ExtendResult(*row, row->handler(hwnd, block, wParam, lParam));
}

LRESULT DispatchWindowMessage(HGLOBAL* phBlock, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                              DocContext* doc, EditState* es, Selection* sel) {
    // These cases come before the test of es: creation runs without a block, and creation and
    // destruction both report the block's new state through phBlock.
    switch (msg) {
    case WM_CREATE: return OnEngineCreate(phBlock, hwnd, wParam, lParam);
    case WM_NCDESTROY: return OnEngineNcDestroy(phBlock, hwnd, doc, es);
    case WM_GETDLGCODE: return 0x84;
    default: break;
    }
    if (!es) return DefWindowProc(hwnd, msg, wParam, lParam);
    return HandleWindowMessage(hwnd, msg, wParam, lParam, doc, es, sel);
}

} // namespace kw::rtc
