/*
 * Switches a body engine between its own text view and a stack of header, tools and footer panes
 * laid over it. ShowHeaderFooterPanes commits pending edits, then takes the frame styles off the
 * body and places the panes, or hides them and puts the styles back. PaneNotify takes the panes'
 * notifications: it moves the split, keeps each pane's scroll position and notes which part is
 * active. Chosen codes go on to the body's parent, so that it sees one engine. The two paths share
 * the pane flags, split and scroll positions in EditState.
 */
#include "richtext/engine/pane_layout.h"

#include <bitset>

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint32_t kFrameStyles = 0x00B00000; // WS_BORDER | WS_VSCROLL | WS_HSCROLL

// The codes a shown pane passes on to the body's parent.
const std::bitset<92>& ForwardedCodes() {
    // Built on first use. It covers codes 0 to 91, and test() throws beyond that, so callers
    // compare with size() first.
    static const std::bitset<92> codes = [] {
        std::bitset<92> c;
        // Both ends are included: {1, 16} sets sixteen codes, {20, 20} one.
        const int ranges[][2] = {{1, 16},  {20, 20}, {22, 22}, {24, 30}, {32, 32},
                                 {34, 37}, {39, 44}, {46, 46}, {49, 50}, {52, 52},
                                 {60, 61}, {64, 69}, {72, 82}, {86, 86}, {89, 91}};
        for (const auto& r : ranges)
            for (int i = r[0]; i <= r[1]; ++i) c.set(static_cast<size_t>(i));
        return c;
    }();
    return codes;
}

// The difference is the old position minus the new one, sent as 16 bits: a move from 20 to 50
// gives -30 and arrives as 65506.
void SendHScrolled(HWND body, EditState* es, uint32_t difference) {
    NotifyParent(body, VXN_HSCROLLED, es, 0, static_cast<uint16_t>(es->rcView.right),
                 static_cast<uint16_t>(difference));
}

// The frame change at the window's own place and size.
void Reframe(HWND body, UINT flags) {
    RECT r{};
    GetWindowRect(body, &r);
    POINT origin{r.left, r.top};
    // GetWindowRect answers in screen coordinates but a child is placed in its parent's; without
    // the conversion the window would jump.
    if (const HWND parent = GetParent(body)) ScreenToClient(parent, &origin);
    SetWindowPos(body, 0, origin.x, origin.y, r.right - r.left, r.bottom - r.top, flags);
}

// The lower limit comes last and wins in a tiny window: height 100 turns 98 into 96, height 3
// gives -1 and then 1.
int16_t ClampSplit(int split, int height) {
    if (split > height - 4) split = height - 4;
    if (split <= 0) split = 1;
    return static_cast<int16_t>(split);
}

} // namespace

void LayoutPanes(HWND, EditState* es, int cx, int cy) {
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW;
    // Each DeferWindowPos may return a different handle, so the result has to replace the old one.
    HDWP batch = BeginDeferWindowPos(3);
    const int split = es->wSplitPos;
    if (es->hwndHeader) batch = DeferWindowPos(batch, es->hwndHeader, 0, 0, 0, cx, split, kFlags);
    // Neighbours overlap by one pixel. With split 100 and cy 300 the header takes 0 to 99, the
    // tools pane 99 to 103 and the footer starts at 103 with height 197. Without a header the
    // tools pane starts at -1 and the footer at 3.
    const int toolsTop = es->hwndHeader ? split - 1 : -1;
    if (es->hwndToolsPane) batch = DeferWindowPos(batch, es->hwndToolsPane, 0, 0, toolsTop, cx, 5, kFlags);
    const int footerTop = es->hwndToolsPane ? toolsTop + 4 : split;
    if (es->hwndFooter)
        batch = DeferWindowPos(batch, es->hwndFooter, 0, 0, footerTop, cx, cy - footerTop, kFlags);
    EndDeferWindowPos(batch);
}

// Returns 0 when the engine has no panes, an edit cannot be committed or the block is gone; 1
// otherwise, also when the panes already stand as asked.
int16_t ShowHeaderFooterPanes(HWND body, EngineBlock* b, int16_t fShow) {
    EditState* es = &b->edit;
    if (!(es->wPaneFlags & PF_HEADERFOOTER)) return 0;
    if (es->hwndPreview) {
        uint16_t result = 0;
        ShowPreview(body, &b->doc, es, es->lpHeap, &b->selection, nullptr, &result, 0);
        if (!StillHasBlock(body)) return 0;
    }
    const int16_t wrap = (es->wViewFlags & VF_WRAP) ? 1 : 0;
    if (!FieldEditCommit(body, &b->doc, es, es->lpHeap, &b->selection, nullptr, wrap)) return 0;
    if (!StillHasBlock(body) || !CommitPendingEdit(WorkerOf(body, b))) return 0;
    const auto style = static_cast<uint32_t>(GetWindowLong(body, GWL_STYLE));
    if (fShow && !(es->wPaneFlags & PF_PANESSHOWN)) {
        // Set before the frame and focus change, because notifications are forwarded only while
        // this flag is on.
        es->wPaneFlags |= PF_PANESSHOWN;
        // Only the frame bits that were really set are saved, so the later OR restores those and
        // adds no scroll bar the body never had.
        es->dwPaneStyle = style & kFrameStyles;
        SetWindowLong(body, GWL_STYLE, static_cast<LONG>(style & ~kFrameStyles));
        Reframe(body, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        const bool shown = (es->hwndHeader && IsWindowVisible(es->hwndHeader)) ||
                           (es->hwndFooter && IsWindowVisible(es->hwndFooter));
        if (!shown) {
            RECT r{};
            GetWindowRect(body, &r);
            const int height = r.bottom - r.top;
            // A split that is unset or too low for this height falls back to the middle: at height
            // 300, values 1 to 296 are kept and others become 150.
            if (es->wSplitPos <= 0 || es->wSplitPos > height - 4)
                es->wSplitPos = static_cast<int16_t>(height / 2);
            LayoutPanes(body, es, r.right - r.left, height);
        }
        SetFocus((es->wPaneFlags & PF_FOOTERFOCUS) ? es->hwndFooter : es->hwndHeader);
    } else if (!fShow && (es->wPaneFlags & PF_PANESSHOWN)) {
        es->wPaneFlags &= static_cast<uint16_t>(~PF_PANESSHOWN);
        // Noted before the active part is cleared, so that the next showing gives the focus back
        // to the same pane.
        if (ActivePart(es) == 2)
            es->wPaneFlags |= PF_FOOTERFOCUS;
        else
            es->wPaneFlags &= static_cast<uint16_t>(~PF_FOOTERFOCUS);
        SetActivePart(es, 0);
        SetWindowLong(body, GWL_STYLE, static_cast<LONG>(style | es->dwPaneStyle));
        constexpr UINT kHide = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW;
        HDWP batch = BeginDeferWindowPos(3);
        for (HWND w : {es->hwndHeader, es->hwndToolsPane, es->hwndFooter})
            if (w) batch = DeferWindowPos(batch, w, 0, 0, 0, 0, 0, kHide);
        EndDeferWindowPos(batch);
        Reframe(body, SWP_NOZORDER | SWP_FRAMECHANGED);
        UpdateWindow(body);
        SetFocus(body);
        // The flag just updated tells whose scroll position the parent last followed; the body's
        // own position takes over from it.
        const uint32_t part = (es->wPaneFlags & PF_FOOTERFOCUS) ? es->dwFooterScrollX : es->dwHeaderScrollX;
        if (part != es->dwScrollX) SendHScrolled(body, es, part - es->dwScrollX);
        NotifyCaretRulerChanged(body, &b->doc, es, b->edit.lpHeap);
        NotifyParent(body, VXN_FONTCHANGED, es);
        NotifyParent(body, VXN_CHARFORMATCHANGED, es);
    }
    return 1;
}

LRESULT ForwardPaneNotification(HWND body, EditState* es, uint16_t code) {
    if (!(es->wPaneFlags & PF_PANESSHOWN) || code >= ForwardedCodes().size() || !ForwardedCodes().test(code))
        return 0;
    // Sent with the body's own id and handle, so the parent takes the code as the body's.
    return SendMessage(GetParent(body), WM_COMMAND, static_cast<WPARAM>(GetWindowWord(body, GWW_ID)),
                       MAKELPARAM(body, code));
}

LRESULT PaneNotify(HWND body, EditState* es, uint16_t id, uint16_t code, HWND child) {
    if (id == IDC_TOOLSPANE) {
        if (code != 1 || !es->hwndToolsPane) return 0;
        RECT r{};
        GetClientRect(body, &r);
        // The tools pane's answer is limited to the client height before it is stored and the
        // panes are placed by it.
        es->wSplitPos = ClampSplit(
            static_cast<int16_t>(SendMessage(es->hwndToolsPane, kToolsPaneGetSplit, 0, 0)), r.bottom);
        LayoutPanes(body, es, r.right, r.bottom);
        return 0;
    }
    const bool header = id == IDC_HEADERENGINE;
    if (!header && id != IDC_FOOTERENGINE) return 0;
    HWND& pane = header ? es->hwndHeader : es->hwndFooter;
    // A child may notify before its handle has been stored; the reference writes the sender into
    // the edit state.
    if (!pane) pane = child;
    uint32_t& own = header ? es->dwHeaderScrollX : es->dwFooterScrollX;
    if (code == VXN_HSCROLLED) {
        own = static_cast<uint32_t>(SendMessage(pane, VXM_GETHSCROLLPOS, 0, 0));
        return ForwardPaneNotification(body, es, code);
    }
    if (code != VXN_SETFOCUS) return ForwardPaneNotification(body, es, code);
    const uint16_t other = header ? 2 : 1;
    const uint32_t otherX = header ? es->dwFooterScrollX : es->dwHeaderScrollX;
    // The parent hears of a scroll only when the focus really changes parts. From a header at 30
    // to a footer at 10 the difference is 20; a pane that is already active sends none.
    if (ActivePart(es) == 0 && own != es->dwScrollX) {
        SendHScrolled(body, es, es->dwScrollX - own);
    } else if (ActivePart(es) == other && otherX != own) {
        SetActivePart(es, 0);
        SendHScrolled(body, es, otherX - own);
    }
    SetActivePart(es, header ? 1 : 2);
    if (header)
        es->wPaneFlags &= static_cast<uint16_t>(~PF_FOOTERFOCUS);
    else
        es->wPaneFlags |= PF_FOOTERFOCUS;
    // The parent's ruler, font and format displays must now follow the newly focused pane.
    SendMessage(pane, VXM_REPORTRULER, 0, 0);
    NotifyParent(body, VXN_FONTCHANGED, es);
    NotifyParent(body, VXN_CHARFORMATCHANGED, es);
    return 0;
}

LRESULT OnShowHeaderFooter(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return ShowHeaderFooterPanes(hwnd, b, wParam ? 1 : 0);
}

} // namespace kw::rtc
