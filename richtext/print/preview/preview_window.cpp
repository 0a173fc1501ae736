// The preview window over the engine's client area and its page monitor: opening and closing from
// the engine, placing the monitor in the paper's proportions, and drawing the current page.
#include <algorithm>

#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/pane_layout.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/print/pages/pagination.h"
#include "richtext/print/preview/preview.h"
#include "richtext/print/preview/tool_button_setup.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/print/printer/printer_select.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Holds a global block locked for one scope. A zero handle or a failed lock gives a null pointer,
// so callers test the object before using it. The release goes through UnlockHeldBlock, the
// counterpart of the FreeOrHoldBlock call in DestroyPreviewBlock, so a block given up during a
// paint lasts until this lock ends.
template <class T> class Locked {
public:
    explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<T*>(GlobalLock(h)) : nullptr) {}
    ~Locked() {
        if (p_) UnlockHeldBlock(h_);
    }
    // A copy would unlock the same block a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    HGLOBAL h_;
    T* p_;
};

constexpr DWORD kScrollBits = WS_VSCROLL | WS_HSCROLL;

PageSetup SetupOf(const EditState* es) {
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    return ps;
}

// The physical page in printer pixels; false without a printer or with an empty page.
bool PhysicalPage(const EditState* es, POINT* page) {
    const HDC ic = GetPrinterIC(es->wPageSetupIndex);
    if (!ic) return false;
    *page = POINT{0, 0};
    // The size is zeroed beforehand, so a driver that does not answer this escape fails the test
    // below. Without a printer the caller's POINT is left untouched.
    Escape(ic, GETPHYSPAGESIZE, 0, nullptr, page);
    return page->x > 0 && page->y > 0;
}

// The engine window at its own place and size again, so that a changed frame shows.
void Reframe(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's,
    // hence the conversion.
    POINT origin{r.left, r.top};
    if (const HWND parent = GetParent(hwnd)) ScreenToClient(parent, &origin);
    HDWP batch = BeginDeferWindowPos(1);
    batch = DeferWindowPos(batch, hwnd, 0, origin.x, origin.y, r.right - r.left, r.bottom - r.top,
                           SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    EndDeferWindowPos(batch);
}

// Takes the complete new style, not just the scroll bits. SetWindowLong alone does not recalculate
// the frame, so Reframe has to follow.
void SetScrollStyle(HWND hwnd, DWORD style) {
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    Reframe(hwnd);
}

// Undoes OpenPreview: scroll bars back, window gone, redraw on. Calls that can reach the parent
// are followed by StillHasBlock, because once the engine is destroyed doc, es and sel no longer
// point at anything valid.
void ClosePreview(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps) {
    const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // Only the style changes here; the bars appear with the Reframe after the preview is gone.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style | es->dwPreviewScrollStyle));
    // Cleared first: the panel's fields lose the focus while they go and must not act on it.
    const HWND preview = es->hwndPreview;
    es->hwndPreview = 0;
    DestroyWindow(preview);
    if (!StillHasBlock(hwnd)) return;
    Reframe(hwnd);
    // PaintMonitor sets the caret line to the start of the page it shows, so closing lands the
    // caret on the page last viewed. If the line cannot be read, the caret stays unplaced and the
    // rest still runs.
    const uint32_t caret = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    LineRecord line;
    if (ReadLineRecord(doc, heap, caret, &line)) PlaceCaretAtLineStart(hwnd, doc, es, heap, sel, ps, caret, &line);
    if (!StillHasBlock(hwnd)) return;
    SetRedraw(hwnd, doc, es, heap, 1);
    if (!StillHasBlock(hwnd)) return;
    DrawStatusNumbers(hwnd, es);
    SetFocus(hwnd);
}

// Returns 1 with the preview standing, or 0 if its window could not be made or the engine was
// destroyed on the way.
int16_t OpenPreview(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                    PreviewParams* params) {
    const HGLOBAL handle = GetWindowWord(hwnd, 0);
    if (es->wPaneFlags & PF_PANESSHOWN) {
        Locked<EngineBlock> b(handle);
        if (b) ShowHeaderFooterPanes(hwnd, b.get(), 0);
        if (!StillHasBlock(hwnd)) return 0;
    }
    SetSelectionActive(es, sel, 0);
    // Must be set before CreateWindow, since CreatePreview reads it from the same structure while
    // that call is still running.
    params->hEngineBlock = handle;
    const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // Saved before the bits are stripped, so a window that had only a vertical bar gets only that
    // one back.
    es->dwPreviewScrollStyle = style & kScrollBits;
    SetScrollStyle(hwnd, style & ~kScrollBits);
    SetRedraw(hwnd, doc, es, heap, 0);
    // Measured after the scroll bars have gone, so the preview also covers the strips they
    // occupied.
    RECT client{};
    GetClientRect(hwnd, &client);
    const HWND preview = CreateWindow(kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                      client.right, client.bottom, hwnd, IDC_PREVIEW, EngineModule().hInstance,
                                      params);
    if (!StillHasBlock(hwnd)) return 0;
    // Takes back the two steps already done, the scroll style and the redraw state; the caret has
    // not been touched yet.
    if (!preview) {
        SetScrollStyle(hwnd, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) | es->dwPreviewScrollStyle);
        SetRedraw(hwnd, doc, es, heap, 1);
        return 0;
    }
    es->hwndPreview = preview;
    if (es->wStateFlags & SF_CARET) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_CARET);
        HideCaret(hwnd);
        DestroyCaret();
    }
    return 1;
}

// The monitor's DC maps the whole physical page onto its client area, one unit a printer pixel.
void MapMonitor(HWND monitor, const EditState* es, int cx, int cy) {
    // The factor 10 keeps one decimal of the scale: a page 2500 wide on 400 pixels gives a window
    // extent of 62 against a viewport of 10, or 6.2 printer pixels to one on screen. The mode is
    // set first because extents are ignored in MM_TEXT. These settings outlive ReleaseDC only in a
    // window class with a private DC, and PaintMonitor sets no mapping itself.
    POINT page{};
    if (cx <= 0 || cy <= 0 || !PhysicalPage(es, &page)) return;
    WaitCursor wait;
    const HDC dc = GetDC(monitor);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, static_cast<int>(10L * page.x / cx), static_cast<int>(10L * page.y / cy));
    SetViewportExt(dc, 10, 10);
    ReleaseDC(monitor, dc);
}

// Does nothing until the monitor exists, as sizing can come earlier. A changed size sends the
// monitor WM_SIZE, whose handler renews the mapping.
void SizeFrame(HWND preview, const EditState* es, const PreviewBlock* pb) {
    POINT page{};
    if (!pb->hwndMonitor || !PhysicalPage(es, &page)) return;
    WaitCursor wait;
    RECT client{};
    GetClientRect(preview, &client);
    MonitorPlace at{};
    if (PlaceMonitor(client.right, client.bottom, pb->panelRight, page.x, page.y, &at))
        MoveWindow(pb->hwndMonitor, at.x, at.y, at.cx, at.cy, TRUE);
}

// Returns 0 on every path, which lets window creation go on, so a preview can stand without a
// panel or monitor when a block or the printer is missing.
LRESULT CreatePreview(HWND hwnd, const PreviewParams* params) {
    // GHND fills the block with zeros, so handles not yet set read as null in SizeFrame and
    // ReleasePreviewBlock.
    const HGLOBAL handle = GlobalAlloc(GHND, sizeof(PreviewBlock));
    if (!handle) return 0;
    WaitCursor wait;
    Locked<EngineBlock> b(params->hEngineBlock);
    Locked<PreviewBlock> pb(handle);
    // Both handles are stored before the first check, so WM_NCDESTROY finds the block and frees it
    // even after an early return.
    SetWindowWord(hwnd, 0, params->hEngineBlock);
    SetWindowWord(hwnd, 2, handle);
    if (!b || !pb) return 0;
    EditState* es = &b->edit;
    if (!GetPrinterIC(es->wPageSetupIndex)) return 0;
    pb->lpfnDrawPage = params->lpfnDrawPage;
    POINT page{};
    PhysicalPage(es, &page);
    pb->range.header = params->hwndHeader;
    pb->range.footer = params->hwndFooter;
    // A missing header or footer window counts as height 0.
    const auto height = [](HWND part) {
        return part ? static_cast<uint16_t>(SendMessage(part, VXM_GETDOCUMENTHEIGHT, 0, 0)) : uint16_t{0};
    };
    SetPaginationHeight(es, height(params->hwndHeader), height(params->hwndFooter));
    GetPageRect(es, reinterpret_cast<LPARAM>(&pb->range), 0, 0, 1, 1);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    // The procedure instance must live as long as the dialog, so it is kept in the block and freed
    // with it.
    pb->lpfnPanel = MakeProcInstance(reinterpret_cast<FARPROC>(VXPREVIEWPANELWNDFN), EngineModule().hInstance);
    // Makes the first paint fill the panel's measure fields.
    pb->fStale = 1;
    PreviewPanelParams panel{params->hEngineBlock, handle};
    pb->hwndPanel = CreateDialogParam(EngineModule().hInstance, MAKEINTRESOURCE(kPreviewPanelDialog), hwnd,
                                      reinterpret_cast<DLGPROC>(pb->lpfnPanel), reinterpret_cast<LPARAM>(&panel));

    RECT client{};
    GetClientRect(GetParent(hwnd), &client);
    const int cy = client.bottom;
    // Full height, width in proportion: 600 high with a 2400 by 3300 page gives 436. The product
    // needs 32 bits. SizeFrame later replaces this placement with one that leaves room for the
    // panel.
    const int cx = page.y > 0 ? static_cast<int>(static_cast<int32_t>(cy) * page.x / page.y) : 0;
    // The monitor copies both handles out of the local structure in WM_CREATE, so it need not
    // outlive this call.
    pb->hwndMonitor = CreateWindow(kPreviewMonitorClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                                   (client.right - cx) / 2, (client.bottom - cy) / 2, cx, cy, hwnd,
                                   IDC_PREVIEWMONITOR, EngineModule().hInstance, &panel);
    if (pb->hwndMonitor) MapMonitor(pb->hwndMonitor, es, cx, cy);
    // Posted rather than sent, so the focus moves only after creation has finished.
    PostMessage(hwnd, PREVIEW_FOCUSPAGE, 0, 0);
    return 0;
}

// The bitmaps and the procedure instance go first, because the block holds the handles needed to
// free them. The block itself is freed even if it cannot be locked.
void ReleasePreviewBlock(HGLOBAL handle) {
    if (auto* pb = static_cast<PreviewBlock*>(GlobalLock(handle))) {
        for (HBITMAP& bm : pb->hbmButtons)
            if (bm) DeleteObject(bm);
        if (pb->lpfnPanel) FreeProcInstance(pb->lpfnPanel);
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
}

// A parent may destroy the engine, and the preview with it, in a notification of the preview's
// own paint: the paint still holds the block then and frees it as it lets go.
void DestroyPreviewBlock(HWND hwnd) {
    const HGLOBAL handle = GetWindowWord(hwnd, 2);
    if (!handle) return;
    // Cleared before the release, so later messages find no block and a second call returns at
    // once.
    SetWindowWord(hwnd, 2, 0);
    FreeOrHoldBlock(handle, ReleasePreviewBlock);
}

// Pagination has not passed the page shown: the caret line beyond the paginated lines, or the
// page after it not yet known.
bool BehindShownPage(const EditState* es) {
    // wPage counts from 0. On page index 2 with three pages known, 3 >= 3 holds, so pagination
    // goes on until a fourth page is known or the document ends.
    return es->dwRelayoutLine <= es->dwCaretLine || es->wPage + 1u >= es->wPageCount ||
           es->wPage + 1u >= es->wRelayoutPage;
}

// Paginates step by step until the shown page is passed, pagination is done, or RF_FORCE is set.
// With nothing to do it returns before any status is begun.
void CatchUp(HWND engine, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    const auto more = [&] { return !(es->bRelayoutFlags & RF_FORCE) && !PaginationDone(es) && BehindShownPage(es); };
    if (!more()) return;
    BeginPaginationStatus(engine, es);
    if (!StillHasBlock(engine)) return;
    // The step limit, derived from the line table, ends the loop even if pagination stops
    // advancing. The block test must come before the next call of more(), which reads es.
    for (uint32_t left = 2 * LineWalkLimit(doc->hglbLineTable) + 2; left > 0 && more(); --left)
        if (!PaginateView(engine, doc, es, heap, ps, 0, 1) || !StillHasBlock(engine)) break;
    if (StillHasBlock(engine)) EndPaginationStatus(engine, es);
}

// Right and bottom margins are not stored but are what the paper leaves over: width 12240, text
// 9000 and left margin 1440 give a right margin of 1800. Clearing fStale keeps later paints from
// rewriting the fields until a printer change sets it again.
void ShowStoredValues(HWND panel, EditState* es, PreviewBlock* pb, PageSetup* ps) {
    const uint32_t paper = QueryPrinterPageSize(es, ps);
    pb->paperWidth = LOWORD(paper);
    pb->paperHeight = HIWORD(paper);
    pb->leftMargin = es->wLeftMarginDoc;
    pb->topMargin = es->wTopMarginDoc;
    pb->rightMargin = static_cast<uint16_t>(pb->paperWidth - es->wTextWidthDoc - pb->leftMargin);
    pb->bottomMargin = static_cast<uint16_t>(pb->paperHeight - es->wTextHeightDoc - pb->topMargin);
    SetMeasureText(panel, kPanelWidth, pb->paperWidth);
    SetMeasureText(panel, kPanelHeight, pb->paperHeight);
    SetMeasureText(panel, kPanelLeft, pb->leftMargin);
    SetMeasureText(panel, kPanelRight, pb->rightMargin);
    SetMeasureText(panel, kPanelTop, pb->topMargin);
    SetMeasureText(panel, kPanelBottom, pb->bottomMargin);
    pb->fStale = 0;
}

// Brings pagination up to the page, updates the panel, moves the caret line to the page start and
// then draws. BeginPaint runs even when a block cannot be locked, since an unvalidated area would
// bring WM_PAINT back endlessly.
void PaintMonitor(HWND monitor) {
    WaitCursor wait;
    PAINTSTRUCT paint{};
    BeginPaint(monitor, &paint);
    Locked<EngineBlock> b(GetWindowWord(monitor, 0));
    Locked<PreviewBlock> pb(GetWindowWord(monitor, 2));
    // Two levels up: the monitor's parent is the preview, whose parent is the engine. It is
    // fetched now because the monitor may be gone later.
    const HWND engine = GetParent(GetParent(monitor));
    if (b && pb) {
        DocContext* doc = &b->doc;
        EditState* es = &b->edit;
        MemoryManager* heap = es->lpHeap;
        PageSetup ps = SetupOf(es);
        const HDC dc = GetDC(monitor);
        pb->range.dc = dc;
        es->hdcPreview = dc;
        CatchUp(engine, doc, es, heap, &ps);
        if (StillHasBlock(engine)) {
            const HWND button = GetDlgItem(pb->hwndPanel, kPanelButton);
            // Part 0 is enabled when a page comes before, part 1 when one follows. With three
            // pages known, page index 1 enables both and index 2 only part 0.
            SendMessage(button, BTM_ENABLE, es->wPage > 0, 0);
            SendMessage(button, BTM_ENABLE, es->wPage + 1u < es->wPageCount, 1);
            if (pb->fStale) ShowStoredValues(pb->hwndPanel, es, pb.get(), &ps);
            SetDlgItemInt(pb->hwndPanel, kPanelPage, es->wPage + 1u, FALSE);
            // The range counts pages from 1 and includes both ends, so page index 4 is drawn as 5
            // to 5.
            pb->range.first = pb->range.last = static_cast<uint16_t>(es->wPage + 1);
            // Steps from the caret line to the start of its page and stores that as the new caret
            // line, which ClosePreview later uses.
            const NumberedLine start =
                FindPageStart(doc, heap, {PackPos(es->wCaretLineBlock, es->wCaretLineOffset), es->dwCaretLine});
            es->wCaretLineBlock = PosBlock(start.pos);
            es->wCaretLineOffset = PosOffset(start.pos);
            es->dwCaretLine = start.number;
            DrawStatusNumbers(engine, es);
            GetPageRect(es, reinterpret_cast<LPARAM>(&pb->range), 0, 0, 0, 1);
            // A drawing routine supplied by the opener takes precedence; otherwise the engine's
            // own print command draws the page.
            if (pb->lpfnDrawPage)
                pb->lpfnDrawPage(engine, &pb->range);
            else
                PrintDocumentCmd(engine, doc, es, heap, &b->selection, &ps, 5, reinterpret_cast<LPARAM>(&pb->range));
        }
        // es may be read or written only while the engine still has its block.
        if (StillHasBlock(engine)) es->hdcPreview = 0;
        // A parent that destroyed the engine in a notice of the page took the monitor and its DC.
        if (!IsWindow(monitor)) return;
        ReleaseDC(monitor, dc);
    }
    EndPaint(monitor, &paint);
}

// Another printer can mean another paper size, so the fields are marked stale and the monitor is
// placed again. With no preview open, hwndPreview is 0, no block is found and nothing happens.
void ResizeAfterPrinterChange(HWND, EditState* es) {
    const HWND preview = es->hwndPreview;
    Locked<PreviewBlock> pb(GetWindowWord(preview, 2));
    if (!pb) return;
    pb->fStale = 1;
    SizeFrame(preview, es, pb.get());
}

int16_t JoinPreview(HINSTANCE) {
    PrinterChangeSteps steps{};
    steps.resizePreview = ResizeAfterPrinterChange;
    SetPrinterChangeSteps(steps);
    return 1;
}

// Exists for its initializer, which registers JoinPreview during static initialization.
const bool kJoined = AddRoomStartup(JoinPreview, nullptr);

} // namespace

// Fits the page by height, then by width if it is too wide for the room beside the panel. For a
// client of 500 by 610, panelRight 200 and a page of 2400 by 3200, height 600 gives width 450,
// over the room of 290, so the result is 290 by 386 at 200, 112. On false, out is unchanged.
bool PlaceMonitor(int clientRight, int clientBottom, int panelRight, int pageW, int pageH, MonitorPlace* out) {
    if (pageW <= 0 || pageH <= 0 || clientRight <= 0 || clientBottom <= 0) return false;
    int32_t h = std::max(clientBottom - 10, 10);
    int32_t w = h * pageW / pageH;
    const int room = clientRight - panelRight - 10;
    if (w > room) {
        w = std::max(room, 10);
        h = w * pageH / pageW;
    }
    // Neither side below ten pixels, still in proportion.
    if (w < 10) {
        w = 10;
        h = w * pageH / pageW;
    }
    if (h < 10) {
        h = 10;
        w = h * pageW / pageH;
    }
    out->cx = static_cast<int>(w);
    out->cy = static_cast<int>(h);
    // Centred in the whole client area, but pushed right where that would overlap the panel: here
    // 105 becomes 200.
    out->x = std::max(static_cast<int>((clientRight - w) / 2), panelRight);
    out->y = static_cast<int>((clientBottom - h) / 2);
    return true;
}

// Toggles the preview. Pending edits are committed first; if a commit fails or costs the engine
// its block, it returns 0 and leaves *result unwritten.
int16_t ShowPreview(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps,
                    uint16_t* result, LPARAM parameter) {
    WaitCursor wait;
    const int16_t wrap = (es->wViewFlags & VF_WRAP) ? 1 : 0;
    if (!FieldEditCommit(hwnd, doc, es, heap, sel, ps, wrap) || !StillHasBlock(hwnd)) return 0;
    if (!CommitPendingEdit({hwnd, doc, es, heap, sel, ps}) || !StillHasBlock(hwnd)) return 0;
    int16_t done = 1;
    if (es->hwndPreview) {
        ClosePreview(hwnd, doc, es, heap, sel, ps);
    } else {
        PreviewParams none{};
        // Without a parameter an empty local set serves, so there is no header, footer or drawing
        // routine. It may be local because CreatePreview reads it before CreateWindow returns.
        auto* params = parameter ? reinterpret_cast<PreviewParams*>(parameter) : &none;
        done = OpenPreview(hwnd, doc, es, heap, sel, params);
    }
    if (result) *result = static_cast<uint16_t>(done);
    return done;
}

// WM_CREATE and WM_NCDESTROY are handled before the lock: at the first no block exists yet, and at
// the second a lock taken here would hold the block being freed.
LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        return CreatePreview(hwnd,
                             static_cast<const PreviewParams*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    case WM_NCDESTROY: DestroyPreviewBlock(hwnd); return 0;
    default: break;
    }
    Locked<PreviewBlock> pb(GetWindowWord(hwnd, 2));
    if (!pb) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            Locked<EngineBlock> b(GetWindowWord(hwnd, 0));
            if (b) SizeFrame(hwnd, &b->edit, pb.get());
        }
        return 0;
    case WM_SETFOCUS: SetFocus(pb->hwndPanel); return 0;
    case PREVIEW_FOCUSPAGE: SetFocus(GetDlgItem(pb->hwndPanel, kPanelPage)); return 0;
    case PREVIEW_REFRESH: {
        const HWND monitor = pb->hwndMonitor;
        InvalidateRect(monitor, nullptr, TRUE);
        // Paints at once, so the new page is drawn before the sender gets control back.
        UpdateWindow(monitor);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const auto* handles =
            static_cast<const PreviewPanelParams*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowWord(hwnd, 0, handles->hEngineBlock);
        SetWindowWord(hwnd, 2, handles->hPreviewBlock);
        return 0;
    }
    case WM_SIZE: {
        Locked<EngineBlock> b(GetWindowWord(hwnd, 0));
        if (b && GetWindowWord(hwnd, 2)) MapMonitor(hwnd, &b->edit, LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    case WM_PAINT: {
        Locked<PreviewBlock> pb(GetWindowWord(hwnd, 2));
        if (!pb) return DefWindowProc(hwnd, msg, wParam, lParam);
        const HWND panel = pb->hwndPanel;
        // The panel is painted before the page, whose pagination can take a while.
        UpdateWindow(panel);
        PaintMonitor(hwnd);
        return 0;
    }
    // The monitor only borrows the block, so it drops the handle without freeing it; the preview
    // window does that.
    case WM_DESTROY: SetWindowWord(hwnd, 2, 0); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
