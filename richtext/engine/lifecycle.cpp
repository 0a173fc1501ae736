/*
 * Creates, rebuilds, resizes and tears down an engine window together with the global block kept
 * in its window word 0. OnEngineCreate leads through EngineCreate, which sets up the block, to
 * BuildView, which makes an empty document; ResetView runs ReleaseView and BuildView again on the
 * same block. OnEngineNcDestroy lets go of the window side first and then passes the block on to
 * be freed. Notifications and child destruction can end in the window being destroyed, which is
 * why StillHasBlock is asked after them, before the block is read again.
 */
#include "richtext/engine/lifecycle.h"

#include "richtext/engine/view_helpers.h"

#include <cstring>

#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/header_footer.h"
#include "richtext/engine/pane_layout.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_defaults.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/char_format.h"
#include "richtext/store/colour_table.h"
#include "richtext/store/date_number.h"
#include "richtext/store/font_table.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/picture_lists.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kCharWidthBytes = 256;
constexpr uint16_t kJustifyBytes = 2322;
constexpr uint16_t kFieldTableBytes = 10;
constexpr uint16_t kFillChar = 0xA4;
constexpr uint16_t kMarginCursor = 10;

// A pane is told by its control id alone. The test needs no EditState, so BuildView can use it to
// work out hwndBody.
bool IsPaneChild(HWND hwnd) {
    const int id = GetDlgCtrlID(hwnd);
    return id == IDC_HEADERENGINE || id == IDC_FOOTERENGINE;
}

// A mark that does not load is simply not drawn.
void LoadMarkBitmaps(EngineModuleData& mod) {
    mod.hbmTabMark = LoadBitmap(mod.hInstance, MAKEINTRESOURCE(kTabMarkBitmap));
    mod.hbmBreakMark = LoadBitmap(mod.hInstance, MAKEINTRESOURCE(kBreakMarkBitmap));
}

// The handle is taken by reference and zeroed, so releasing the same field twice does nothing the
// second time. ResizeView and FreeEngineBlock both drop the line bitmaps this way.
void DeleteIfSet(HGDIOBJ& obj) {
    if (obj) DeleteObject(obj);
    obj = 0;
}

// The window is destroyed only while the handle still names a child of hwnd; a stale value that
// now belongs to some other window is merely forgotten.
void DestroyChild(HWND hwnd, EditState* es, HWND& child) {
    if (child && IsWindow(child) && IsChild(hwnd, child)) {
        es->wStateFlags |= SF_CLOSINGCHILDREN;
        const HWND h = child;
        // Cleared before DestroyWindow, because a dying pane runs ForgetPane on its body: with the
        // field already 0 it finds no match and leaves the active part alone. ReleaseViewWindow
        // sets that part itself afterwards.
        child = 0;
        DestroyWindow(h);
        if (StillHasBlock(hwnd)) es->wStateFlags &= ~SF_CLOSINGCHILDREN;
    }
    child = 0;
}

// A pane that goes while its body lives (its own WM_CLOSE, DestroyWindow) is forgotten by the
// body, and an active pane hands the activity back.
void ForgetPane(HWND pane, const EditState* es) {
    // The pane's own state names the body window; the body's block is then reached through window
    // word 0, where EngineCreate stored it.
    const HWND body = es->hwndBody;
    if (!body || body == pane || !IsWindow(body)) return;
    const HGLOBAL h = GetWindowWord(body, 0);
    auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!b) return;
    EditState& bodyState = b->edit;
    // Read before either handle is cleared, so both tests below judge the same active part.
    const uint16_t part = ActivePart(&bodyState);
    if (bodyState.hwndHeader == pane) {
        bodyState.hwndHeader = 0;
        if (part == kPartHeader) SetActivePart(&bodyState, kPartBody);
    }
    if (bodyState.hwndFooter == pane) {
        bodyState.hwndFooter = 0;
        if (part == kPartFooter) SetActivePart(&bodyState, kPartBody);
    }
    UnlockEngineBlock(body, h);
}

} // namespace

// Returns 0 when the view could not be built or the block was lost on the way; 1 can also mean
// that the window went during BuildView's closing notifications. Once the block exists, a failure
// does not undo what was allocated: the block stays with the window and goes when the window is
// destroyed.
int16_t EngineCreate(HWND hwnd, HGLOBAL* phBlock, WPARAM wParam, const CREATESTRUCT* cs) {
    WaitCursor wait;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(EngineBlock));
    auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!b) {
        if (h) GlobalFree(h);
        NotifyParent(hwnd, VXN_VIEWFAILED, nullptr);
        return 0;
    }
    *phBlock = h;
    // Stored before the first notification, so messages that come back into the window during
    // creation already find the block.
    SetWindowWord(hwnd, 0, h);
    EditState* es = &b->edit;
    DocContext* doc = &b->doc;
    // A manager that was never opened must not look as if it held file handle 0.
    b->heap.hSwapFile = HFILE_ERROR;
    b->heap.hBackingFile = HFILE_ERROR;
    es->wPageSetupIndex = kNoPageSetup;
    es->hwndBody = hwnd;

    EngineModuleData& mod = EngineModule();
    uint16_t index = kNoPageSetup;
    // A table that could not grow leaves the window without a page set-up (index 0xFFFF).
    if (PageSetupAcquire(cs->hInstance, &index, mod.lpPageSetupTable) == 1) {
        // With result 1 the entry is filled from the default printer. In the other branch a valid
        // index is taken as it stands, without asking the printer.
        es->wPageSetupIndex = index;
        uint16_t changed = 0;
        GetDefaultPrinter(hwnd, doc, es, &b->heap, index, &changed);
        if (!StillHasBlock(hwnd)) return 0;
    } else if (index != kNoPageSetup) {
        es->wPageSetupIndex = index;
    }

    const auto style = static_cast<uint32_t>(cs->style);
    // The creation parameter is then a manager owned by someone else. MF_SHAREDHEAP keeps
    // BuildView from opening a swap file for it and ReleaseViewMemory from releasing its blocks,
    // so the owner must keep it alive as long as this window uses it.
    if ((style & VXS_SHAREDHEAP) && cs->lpCreateParams) {
        es->wMiscFlags |= MF_SHAREDHEAP;
        es->lpHeap = static_cast<MemoryManager*>(cs->lpCreateParams);
    } else {
        es->wMiscFlags &= ~MF_SHAREDHEAP;
        es->lpHeap = &b->heap;
    }
    es->wOptionFlags &= ~OF_SHIFTDELETECUTS;
    es->wPaneFlags |= PF_TYPEREPLACES;
    if (style & VXS_NOTIFY) es->wOptionFlags |= OF_NOTIFY;

    // The right and bottom of rcView hold a width and a height, as ResizeView stores them, so the
    // far corner is the sum: left 10 and right 200 give an edge at 210.
    es->hrgnView = CreateRectRgn(es->rcView.left, es->rcView.top, es->rcView.left + es->rcView.right,
                                 es->rcView.top + es->rcView.bottom);
    es->wGdiMinPercent = 0xFFFF;
    es->wPaneFlags |= PF_TRACKPERCENT;

    char decimal[4] = {};
    GetProfileString("intl", "sDecimal", ",", decimal, sizeof decimal);
    // Only the first byte of the setting counts; a setting that is present but blank falls back to
    // the comma.
    es->bDecimalChar = static_cast<uint8_t>(decimal[0] ? decimal[0] : ',');

    HDC hdc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (hdc) {
        // Twelve points in device pixels: 96 dots per inch give 96 * 12 / 72 = 16. The low byte
        // alone is kept, so results above 255 would wrap. The horizontal range is 22 inches, here
        // 96 * 22 = 2112, and must be known before the WS_HSCROLL branch below uses it.
        es->wSpacingBase = LOBYTE(static_cast<WORD>(GetDeviceCaps(hdc, LOGPIXELSY) * 12 / 72));
        es->wHScrollRange = static_cast<uint16_t>(GetDeviceCaps(hdc, LOGPIXELSX) * 22);
        if (!es->hdcForeign) ReleaseDC(hwnd, hdc);
    }
    GetMarkBitmapSize(0, es);
    GetMarkBitmapSize2(0, es);

    if (style & WS_VSCROLL) {
        es->wStateFlags |= SF_OWNVSCROLL;
        SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
        if (!StillHasBlock(hwnd)) return 0;
    } else {
        es->wStateFlags &= ~SF_OWNVSCROLL;
    }
    if (style & WS_HSCROLL) {
        es->wStateFlags |= SF_OWNHSCROLL;
        SetScrollRange(hwnd, SB_HORZ, 0, es->wHScrollRange, FALSE);
        if (!StillHasBlock(hwnd)) return 0;
    } else {
        es->wStateFlags &= ~SF_OWNHSCROLL;
    }
    if (style & VXS_UNDO) es->wOptionFlags |= OF_UNDO;
    if (style & VXS_HEADERFOOTER) es->wPaneFlags |= PF_HEADERFOOTER;

    if (style & VXS_FIELDEDITOR) {
        if (style & VXS_FITPARENT) es->wMiscFlags |= MF_FITPARENT;
        if (style & VXS_NOFITONDELETE) es->wOptionFlags |= OF_NOFITONDELETE;
        // Has to be settled before BuildView, which skips the memory reserve for windows with
        // SF_HOSTSTYLE. OnEngineNcDestroy also reads the flag and then leaves the cursor as it is.
        es->wStateFlags |= SF_HOSTSTYLE;
        es->wMiscFlags &= ~MF_STYLE80;
        es->hcurMargin = 0;
        es->wFillChar = 0x20;
    } else {
        es->wStateFlags &= ~SF_HOSTSTYLE;
        if (style & VXS_STYLE80) es->wMiscFlags |= MF_STYLE80;
        es->hcurMargin = LoadCursor(mod.hInstance, MAKEINTRESOURCE(kMarginCursor));
        es->wFillChar = kFillChar;
    }
    // Critical device errors now come back to the failing call instead of raising a system message
    // box. This precedes BuildView, where the swap file is opened.
    SetErrorMode(SEM_FAILCRITICALERRORS);

    if (!ApplyViewDefaults(hwnd, doc, es, es->lpHeap, nullptr, 1)) return 0;
    if (!BuildView(hwnd, doc, es, es->lpHeap, &b->selection, nullptr)) {
        // es lies inside the block, so this test must come before the flag is changed and the
        // parent is told.
        if (!StillHasBlock(hwnd)) return 0;
        es->wStateFlags &= ~SF_READY;
        NotifyParent(hwnd, VXN_VIEWFAILED, es);
        return 0;
    }
    return 1;
}

// Returns 0 on all paths, which for WM_CREATE means that creation goes on. A view that failed to
// build therefore leaves a window standing, and the parent learns of it by notification.
LRESULT OnEngineCreate(HGLOBAL* phBlock, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    EngineModuleData& mod = EngineModule();
    // Only the creation itself builds a window; a WM_CREATE sent later is ignored.
    const bool created = *phBlock || (mod.lpEngineWindows && GArrayFind(&hwnd, mod.lpEngineWindows) >= 0);
    if (created || !lParam) return 0;
    if (mod.wEngineWindowCount == 0) {
        LoadMarkBitmaps(mod);
        mod.hpalHalftone = CreateHalftonePalette();
    }
    // Counted before EngineCreate, because a window destroyed inside it passes through
    // OnEngineNcDestroy, which takes one off again.
    mod.wEngineWindowCount += 1;
    EngineCreate(hwnd, phBlock, wParam, reinterpret_cast<const CREATESTRUCT*>(lParam));
    // A parent may have destroyed the window inside one of the creation notifications.
    if (IsWindow(hwnd) && mod.lpEngineWindows) GArrayAdd(&hwnd, mod.lpEngineWindows);
    return 0;
}

// Puts an empty one-line document into a block that is new or has been through ReleaseView. A 0
// means failure or a lost block, while 1 is also returned when the parent destroys the window in
// the last notifications, so callers must ask StillHasBlock either way. What a failed build has
// already allocated is left for ReleaseViewMemory, which checks the pointers one by one.
int16_t BuildView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) {
    EngineModuleData& mod = EngineModule();
    // Both fields are zeroed with the rest of the caret state below and put back after
    // ApplyViewDefaults, so the alignment and spacing in force before a reset carry over into the
    // new document.
    const uint8_t savedAlign = es->bCaretAlign;
    const uint8_t savedSpacing = es->bCaretSpacing;
    PageSetup copy{};
    if (!ps) {
        // The copy starts as zeros. If it is not filled in, the resolution test further down fails
        // and the margins are left as they were.
        ReadPageSetup(es->wPageSetupIndex, &copy, mod.lpPageSetupTable);
        ps = &copy;
    }
    std::memset(es->amhDocInfo, 0, sizeof es->amhDocInfo);
    es->dwSaveCount = 0;
    es->dwSavedWithVersion = 0;

    if (!(es->wMiscFlags & MF_SHAREDHEAP) && !OpenSwapFile(hwnd, heap, kSegmentData)) {
        // Without its memory manager the window can hold no document.
        es->wStateFlags &= ~SF_READY;
        NotifyParent(hwnd, VXN_VIEWBUILT, es);
        return 0;
    }
    es->dwSaveCount = 1;
    es->dwSavedWithVersion = VELLUMIXVERSION();
    // A document without its creation date is still a document.
    FormatDateTimeText(heap, &es->amhDocInfo[kDocInfoCreated]);

    if (!(es->wStateFlags & SF_HOSTSTYLE)) {
        doc->hglbReserve = GlobalAlloc(GMEM_MOVEABLE, kEmergencyReserveBytes);
        if (!doc->hglbReserve) return 0;
    }
    doc->lpCharWidths = static_cast<uint8_t*>(AllocCHeap(0, 0, kCharWidthBytes));
    doc->lpJustifyTable = AllocCHeap(0, 0, kJustifyBytes);
    if (!doc->lpCharWidths || !doc->lpJustifyTable) return 0;
    auto* fonts = static_cast<FontTable*>(AllocCHeap(0, 0, sizeof(FontTable)));
    if (!fonts) return 0;
    doc->lpFontTable = InitFontTable(hwnd, doc, es, heap, 0, fonts);

    es->hwndBody = IsPaneChild(hwnd) ? GetParent(hwnd) : hwnd;
    es->hwndHeader = es->hwndFooter = 0;
    // Panes get no field table of their own here. fOwnFieldTable marks the body as the one that
    // may free the table, so that ReleaseViewMemory, run for a pane, does not free it a second
    // time.
    if (!IsPaneChild(hwnd)) {
        doc->hglbFieldTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFieldTableBytes);
        if (!doc->hglbFieldTable) return 0;
        es->wFieldTableBytes = kFieldTableBytes;
        es->fOwnFieldTable = 1;
    }
    doc->lpUndoList = nullptr;
    doc->lpSnapshots = nullptr;
    doc->lpObjectValues = nullptr;
    doc->lpDibList = nullptr;
    doc->lpMetafileList = nullptr;
    if (!ResetColorTable(doc, es)) return 0;
    es->wCharWidthCap = 128;
    es->wJustifyCap = 128;
    if (!CreateLineStore(hwnd, doc, es, heap)) return 0;
    // Without a list the window still edits; it only cannot undo.
    doc->lpUndoList = UndoListInit(hwnd, doc, es, heap, sel);

    if (es->wStateFlags & SF_RESTORECURSOR) {
        // The cursor is a property of the window class, so this changes it for the other windows
        // of that class as well.
        SetClassWord(hwnd, GCW_HCURSOR, es->hcurSaved);
        es->wStateFlags &= ~SF_RESTORECURSOR;
    }
    es->wPage = 0;
    es->wPageCount = 1;
    es->wCaretColumn = 0;
    es->dwCaretLine = 0;
    // The new document's one line is the record at 0:0; a view reset must not keep the old place.
    es->wCaretLineBlock = es->wCaretLineOffset = 0;
    es->wViewTopBlock = es->wViewTopOffset = 0;
    es->wCaretLineTop = 0;
    es->dwCaretX = 0;
    es->dwLineCount = 1;
    es->dwViewTopLine = 0;
    es->wViewTopY = 0;
    es->qwViewY = Int64{0, 0};
    es->qwViewOrigin = Int64{0, 0};
    es->dwScrollX = 0;
    es->bCaretAttr = es->bCaretColor = es->bCaretSpacing = es->bCaretAlign = 0;
    // With SF_READY set, ResizeView stops ignoring size messages, although margins, panes and
    // notifications are still to come. If a later step fails, EngineCreate and ResetView clear the
    // flag again.
    es->wStateFlags |= SF_DRAWING | SF_READY | SF_HEIGHTCHANGED;
    es->wStateFlags &= ~(SF_OBJECTSELECTED | SF_MODIFIED | SF_FIELDEDITOR | SF_DEFERNOTIFY |
                         SF_CLOSINGCHILDREN | SF_SELECTION);
    es->wMiscFlags &= ~MF_OBJECTFRAME;
    es->wMiscFlags |= MF_FIELDBARRIER;
    *sel = Selection{};

    // Both resolutions are needed to turn layout units into document units. When either is 0, all
    // eight margin and text size fields keep their values.
    if (ps->wLayoutDpiX && ps->wLayoutDpiY) {
        es->wLeftMargin = static_cast<uint16_t>(ps->ptPrintOffset.x);
        es->wTopMargin = static_cast<uint16_t>(ps->ptPrintOffset.y);
        es->wTextWidth = static_cast<uint16_t>(ps->rcPrintable.right - ps->rcPrintable.left);
        es->wTextHeight = static_cast<uint16_t>(ps->rcPrintable.bottom - ps->rcPrintable.top);
        es->wLeftMarginDoc = static_cast<uint16_t>(LayoutToDoc(es->wLeftMargin, ps->wLayoutDpiX, es->wUnit));
        es->wTextWidthDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextWidth, ps->wLayoutDpiX, es->wUnit));
        es->wTopMarginDoc = static_cast<uint16_t>(LayoutToDoc(es->wTopMargin, ps->wLayoutDpiY, es->wUnit));
        es->wTextHeightDoc = static_cast<uint16_t>(LayoutToDoc(es->wTextHeight, ps->wLayoutDpiY, es->wUnit));
    }
    if (!ApplyViewDefaults(hwnd, doc, es, heap, ps, 0)) return 0;
    // The height of the single line is measured after ApplyViewDefaults and then becomes the
    // height of the whole document. If the record cannot be locked, the previous caret line height
    // is used.
    if (LineRecord* first = LockLineRecord(doc, heap, 0, 0)) {
        SetHeightsInCaretStyle(doc, es, first);
        es->wCaretLineHeight = static_cast<uint16_t>(first->wAscent + first->wDescent);
        UnlockLineRecord(doc, heap, 0);
    }
    es->qwDocHeight = Int64{es->wCaretLineHeight, 0};
    es->bCaretAlign = savedAlign;
    es->bCaretSpacing = savedSpacing;
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 0, 0);
    if (!StillHasBlock(hwnd)) return 0;

    if (es->wPaneFlags & PF_HEADERFOOTER) {
        // A pane is an engine window too and runs through its own creation inside this call, so
        // the body's state has to be complete by now.
        CreateHeaderFooterPanes(hwnd, doc, es, heap);
        if (!StillHasBlock(hwnd)) return 0;
    }
    SetActivePart(es, kPartBody);
    for (uint16_t code : {VXN_FONTCHANGED, VXN_CHARFORMATCHANGED, VXN_VIEWREADY, VXN_NEWDOCUMENT}) {
        NotifyParent(hwnd, code, es);
        // A parent that destroys the window here ends the build; the freed block is not touched.
        if (!StillHasBlock(hwnd)) return 1;
    }
    // While this marker stands, the next ResizeView announces the caret ruler to the parent and
    // then sets the handle to 0, so the announcement is made once.
    es->mhCaretRuler = kNoCaretRuler;
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 0, 0);
    if (!StillHasBlock(hwnd)) return 1;
    SetPaginationHeight(es, 0, 0);
    ClearRelayoutMark(es);
    return 1;
}

namespace {

// What the view holds of its window: the device context's selections and the child windows.
// False when the window lost its block while its children went.
bool ReleaseViewWindow(HWND hwnd, EditState* es) {
    EngineModuleData& mod = EngineModule();
    HDC hdc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (hdc) {
        // GDI objects must not be deleted while they are selected into a device context. The stock
        // font replaces whatever font was selected before FreeFontTable runs.
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        SelectClipRgn(hdc, 0);
    }
    // The device contexts of the page set-up are kept while the module still counts a print job.
    if (mod.wPrintJobs == 0 && es->wPageSetupIndex != kNoPageSetup)
        PageSetupDeleteDCs(es->wPageSetupIndex, mod.lpPageSetupTable);
    if (hdc && !es->hdcForeign) ReleaseDC(hwnd, hdc);

    DestroyChild(hwnd, es, es->hwndFieldEditor);
    DestroyChild(hwnd, es, es->hwndHeader);
    DestroyChild(hwnd, es, es->hwndFooter);
    // Destroying the children may have taken this window's block along; the result tells the
    // caller to leave the memory alone.
    if (!StillHasBlock(hwnd)) return false;
    SetActivePart(es, kPartBody);
    if (es->hwndToolsPane && IsWindow(es->hwndToolsPane)) ShowWindow(es->hwndToolsPane, SW_HIDE);
    return true;
}

// What the view holds in memory; hwnd is 0 once the window is gone.
void ReleaseViewMemory(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    // Pointers and handles are cleared as they are freed, so this can run again on the same block:
    // once for a reset and once more from FreeEngineBlock when the build after the reset failed.
    DeleteIfSet(es->hbrErase);
    DeleteIfSet(es->hbrField);
    if (doc->lpColorTable) FreeCHeap(0, doc->lpColorTable);
    if (doc->lpCharWidths) FreeCHeap(0, doc->lpCharWidths);
    if (doc->lpJustifyTable) FreeCHeap(0, doc->lpJustifyTable);
    doc->lpColorTable = nullptr;
    doc->lpCharWidths = nullptr;
    doc->lpJustifyTable = nullptr;
    if (auto* fonts = FontTableOf(doc)) {
        // The contents go before the structure that lists them; FreeFontTable still reads the
        // memory that FreeCHeap gives back. The lists below follow the same order.
        FreeFontTable(fonts);
        FreeCHeap(0, fonts);
        doc->lpFontTable = nullptr;
    }
    FreeFormatSnapshotStack(doc);
    UndoListDestroy(static_cast<UndoList*>(doc->lpUndoList));
    doc->lpUndoList = nullptr;
    if (doc->lpDibList) {
        DibListFree(doc->lpDibList);
        FreeCHeap(0, doc->lpDibList);
        doc->lpDibList = nullptr;
    }
    if (doc->lpMetafileList) {
        MetafileListFree(doc->lpMetafileList);
        FreeCHeap(0, doc->lpMetafileList);
        doc->lpMetafileList = nullptr;
    }
    if (doc->lpObjectValues) {
        FreeArray16(static_cast<GArray*>(doc->lpObjectValues));
        FreeCHeap(0, doc->lpObjectValues);
        doc->lpObjectValues = nullptr;
    }
    if (doc->hglbReserve) GlobalFree(doc->hglbReserve);
    doc->hglbReserve = 0;
    // A table shared with the window (the panes use the body's) is its owner's to free.
    if (doc->hglbFieldTable && es->fOwnFieldTable) GlobalFree(doc->hglbFieldTable);
    doc->hglbFieldTable = 0;
    es->fOwnFieldTable = 0;
    FreeLineStore(doc, es);
    // A field text locked in the old document names nothing in the next one.
    doc->mhFieldValue = 0;
    doc->fFieldRefHoldsReady = 0;
    // A window destroyed before its view was built has no manager yet.
    if (heap && !(es->wMiscFlags & MF_SHAREDHEAP) && !ReleaseAllBlocks(heap))
        NotifyParent(hwnd, VXN_VIEWRELEASING, es);
}

// Two conditions must hold: no window is counted, and no block is held for a handler that is still
// running. The function is therefore tried both at window destruction and after a block is freed,
// and whichever comes last deletes the objects. The next first window loads them anew.
void FreeModuleMarksIfLast() {
    EngineModuleData& mod = EngineModule();
    if (mod.wEngineWindowCount != 0 || HasHeldBlocks()) return;
    DeleteIfSet(mod.hbmTabMark);
    DeleteIfSet(mod.hbmBreakMark);
    DeleteIfSet(mod.hpalHalftone);
}

} // namespace

void ReleaseView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    if (ReleaseViewWindow(hwnd, es)) ReleaseViewMemory(hwnd, doc, es, heap);
}

// Frees what belongs to the block rather than to one document: pictures, view region and page
// set-up survive a ResetView and go here. The block's fields must be read before the locks are
// dropped and the memory is freed.
void FreeEngineBlock(HWND hwnd, HGLOBAL h) {
    if (auto* b = static_cast<EngineBlock*>(GlobalLock(h))) {
        EditState* es = &b->edit;
        ReleaseItemBlock(es);
        ReleaseViewMemory(hwnd, &b->doc, es, es->lpHeap);
        DeleteIfSet(es->hbmDottedLine);
        DeleteIfSet(es->hbmDashedLine);
        DeleteIfSet(es->hbmFieldBackground);
        DeleteIfSet(es->hbmBackground);
        // A window destroyed while its drawing is off still holds the picture of its client area.
        DeleteIfSet(es->hbmSnapshot);
        // A window destroyed while its thumb is dragged still holds the percentage box.
        DeleteIfSet(es->hbmTrackBox);
        DeleteIfSet(es->hbmTrackStrip);
        DeleteIfSet(es->hrgnView);
        if (es->wPageSetupIndex != kNoPageSetup)
            PageSetupRelease(es->wPageSetupIndex, EngineModule().lpPageSetupTable);
    }
    while (GlobalFlags(h) & GMEM_LOCKCOUNT) GlobalUnlock(h);
    // Earlier locks, such as the one EngineCreate took, would still count at this point; the loop
    // above brings the count to 0 first.
    GlobalFree(h);
    FreeModuleMarksIfLast();
}

void ResetView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
               PageSetup* ps) {
    WaitCursor wait;
    // BuildView sets the scroll position to 0, so the old one is kept for the notification: a view
    // that stood at 300 reports a move from 300 after the reset.
    const uint32_t oldScrollX = es->dwScrollX;
    // Open edits are committed while the old document still exists. If that fails, the reset is
    // given up and the document stays.
    if (!CommitOpenEdits({hwnd, doc, es, heap, sel, ps}) || !StillHasBlock(hwnd)) return;
    ReleaseView(hwnd, doc, es, heap);
    if (!StillHasBlock(hwnd)) return;
    // Passing no page set-up makes BuildView read it afresh from the module's table; the ps
    // argument serves CommitOpenEdits alone.
    if (!BuildView(hwnd, doc, es, heap, sel, nullptr)) {
        if (!StillHasBlock(hwnd)) return;
        es->wStateFlags &= ~SF_READY;
        NotifyParent(hwnd, VXN_VIEWFAILED, es);
        if (!StillHasBlock(hwnd)) return;
    }
    if (!StillHasBlock(hwnd)) return;
    RefreshView(hwnd, es, 1);
    if (!StillHasBlock(hwnd)) return;
    DrawStatusNumbers(hwnd, es);
    if (!StillHasBlock(hwnd)) return;
    if (es->dwScrollX != oldScrollX) {
        NotifyHScrolled(hwnd, es, oldScrollX);
        if (!StillHasBlock(hwnd)) return;
    }
    UpdateHScrollBar(hwnd, es);
    UpdateVScrollBar(hwnd, es);
}

LRESULT OnResetView(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    ResetView(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection, nullptr);
    return 0;
}

void ResizeView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                uint16_t sizeType, int16_t cx, int16_t cy) {
    if (!(es->wStateFlags & SF_READY)) return;
    if (sizeType != SIZE_RESTORED && sizeType != SIZE_MAXIMIZED) return;
    // Empty or oversized areas are ignored, and rcView keeps its last usable size.
    if (cx <= 0 || cy <= 0 || cx >= 32000 || cy >= 32000) return;
    // rcView is kept in logical units, whereas cx and cy stay in device units for moving the
    // preview and laying out the panes.
    POINT size{cx, cy};
    HDC hdc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (hdc) {
        DPtoLP(hdc, &size, 1);
        if (!es->hdcForeign) ReleaseDC(hwnd, hdc);
    }
    es->rcView.right = size.x;
    es->rcView.bottom = size.y;
    PageSetup copy{};
    if (!ps) {
        ReadPageSetup(es->wPageSetupIndex, &copy, EngineModule().lpPageSetupTable);
        ps = &copy;
    }
    if (static_cast<int16_t>(es->wTextWidth) <= 0) {
        // Without a text width the view's width stands in for it, scaled by lLayoutScale in
        // thousandths. A width of 640 at scale 1000 gives 6400000, then 6400005 / 10000 = 640. The
        // product is formed in 64 bits because it can exceed 32.
        const int64_t v = static_cast<int64_t>(es->rcView.right) * ps->lLayoutScale * 10;
        es->wTextWidth = static_cast<uint16_t>((v + (v < 0 ? -5 : 5)) / 10000);
        if (ps->wLayoutDpiX)
            es->wTextWidthDoc =
                static_cast<uint16_t>(LayoutToDoc(es->wTextWidth, ps->wLayoutDpiX, es->wUnit));
    }
    if (es->mhCaretRuler == kNoCaretRuler) {
        NotifyCaretRulerChanged(hwnd, doc, es, heap);
        if (!StillHasBlock(hwnd)) return;
        es->mhCaretRuler = 0;
    }
    DeleteIfSet(es->hbmDottedLine);
    DeleteIfSet(es->hbmDashedLine);
    if (!(es->wOptionFlags & OF_FREESCROLL) && es->wCaretLineTop + es->wCaretLineHeight > es->rcView.bottom) {
        const int top =
            es->wCaretLineHeight > es->rcView.bottom ? 0 : es->rcView.bottom - es->wCaretLineHeight;
        const int moved = top - es->wCaretLineTop;
        es->wCaretLineTop = static_cast<int16_t>(top);
        if (es->wMiscFlags & MF_OBJECTFRAME) OffsetRect(&es->rcObjectFrame, 0, moved);
        RefreshView(hwnd, es, 0);
        if (!StillHasBlock(hwnd)) return;
    }
    if (es->hwndPreview) {
        MoveWindow(es->hwndPreview, 0, 0, cx, cy, TRUE);
        return;
    }
    if (es->wPaneFlags & PF_PANESSHOWN) {
        // The split must lie between 1 and cy - 4, otherwise it goes to the middle: with cy 300, a
        // split of 298 exceeds 296 and becomes 150.
        if (es->wSplitPos <= 0 || es->wSplitPos > cy - 4) es->wSplitPos = static_cast<int16_t>(cy / 2);
        LayoutPanes(hwnd, es, cx, cy);
        return;
    }
    DrawStatusNumbers(hwnd, es);
    if (StillHasBlock(hwnd) && (es->wOptionFlags & OF_FREESCROLL)) PlaceCaret(hwnd, doc, es, heap);
}

namespace {

// The manager's blocks are gone and the next build hands their handles out again: whatever
// named one of them must not reach the block that takes its place.
void ForgetReleasedBlocks(DocContext* doc, EditState* es) {
    FreeLineStore(doc, es);
    std::memset(es->amhDocInfo, 0, sizeof es->amhDocInfo);
    es->mhCaretRuler = 0;
    doc->mhFieldValue = 0;
    doc->fFieldRefHoldsReady = 0;
    UndoListDestroy(static_cast<UndoList*>(doc->lpUndoList));
    doc->lpUndoList = nullptr;
}

void EndSessionOfPart(HWND hwnd, DocContext* doc, EditState* es) {
    // Cleared first, so that size messages arriving from here on are ignored by ResizeView.
    es->wStateFlags &= ~SF_READY;
    // A pane lives in its body's manager, which the body releases.
    if (es->lpHeap && !IsPaneChild(hwnd)) ReleaseAllBlocks(es->lpHeap);
    ForgetReleasedBlocks(doc, es);
    if (es->wPageSetupIndex != kNoPageSetup) {
        PageSetupRelease(es->wPageSetupIndex, EngineModule().lpPageSetupTable);
        // Marks the entry as given back, so that FreeEngineBlock does not release it a second
        // time.
        es->wPageSetupIndex = kNoPageSetup;
    }
}

void EndSessionOfWindow(HWND hwnd) {
    // Used for windows other than the one that got the message, whose blocks must be fetched and
    // locked first. A window that is gone or has no block is passed over.
    const HGLOBAL h = hwnd && IsWindow(hwnd) ? GetWindowWord(hwnd, 0) : 0;
    auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!b) return;
    EndSessionOfPart(hwnd, &b->doc, &b->edit);
    UnlockEngineBlock(hwnd, h);
}

} // namespace

// The message reaches the active part only, but the session ends for the body and both panes.
LRESULT OnEndSession(HWND hwnd, DocContext* doc, EditState* es, WPARAM wParam) {
    // A zero wParam means that the session goes on after all, so nothing may be released.
    if (!wParam) return 0;
    const HWND body = IsPaneChild(hwnd) && es->hwndBody ? es->hwndBody : hwnd;
    HWND header = 0, footer = 0;
    if (body == hwnd) {
        header = es->hwndHeader;
        footer = es->hwndFooter;
        EndSessionOfPart(hwnd, doc, es);
    } else {
        EndSessionOfWindow(body);
        // EndSessionOfWindow has unlocked the body's block again, so it is locked once more to
        // read the pane handles, which ending the session leaves in place.
        const HGLOBAL h = IsWindow(body) ? GetWindowWord(body, 0) : 0;
        if (auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr) {
            header = b->edit.hwndHeader;
            footer = b->edit.hwndFooter;
            UnlockEngineBlock(body, h);
        }
    }
    for (HWND pane : {header, footer})
        if (pane && pane != hwnd) EndSessionOfWindow(pane);
    // The pane that received the message comes last, after the body has released the manager its
    // blocks live in; its state is already at hand and needs no second lock.
    if (body != hwnd) EndSessionOfPart(hwnd, doc, es);
    return 0;
}

LRESULT OnEngineNcDestroy(HGLOBAL* phBlock, HWND hwnd, DocContext*, EditState* es) {
    EngineModuleData& mod = EngineModule();
    bool viewReleased = true;
    if (es) {
        if (IsPaneChild(hwnd)) ForgetPane(hwnd, es);
        const bool fieldEditorMode = (es->wStateFlags & SF_HOSTSTYLE) != 0;
        HCURSOR old = fieldEditorMode ? 0 : SetCursor(LoadCursor(0, IDC_WAIT));
        if (es->wMiscFlags & MF_STATUSSHOWN) {
            // Cleared before the parent is called, so the parent already sees the status as taken
            // down.
            es->wMiscFlags &= ~MF_STATUSSHOWN;
            NotifyParentText(hwnd, es, "", 0);
        }
        viewReleased = ReleaseViewWindow(hwnd, es);
        if (!fieldEditorMode) SetCursor(old);
    }
    // The test keeps the count from wrapping below 0. It has to drop before FreeModuleMarksIfLast
    // runs, which looks for 0.
    if (mod.wEngineWindowCount > 0) mod.wEngineWindowCount -= 1;
    if (mod.lpEngineWindows) GArrayRemove(&hwnd, mod.lpEngineWindows);
    const HGLOBAL h = *phBlock;
    // Without viewReleased the block already went while the children were destroyed, and it must
    // not be handed on again.
    if (!h || !viewReleased) {
        FreeModuleMarksIfLast();
        return 0;
    }
    *phBlock = 0;
    // The window lets go of the block before it is freed, so messages that still arrive find none.
    SetWindowWord(hwnd, 0, 0);
    // Destroyed from inside one of its own handlers: those still read the block, so the last
    // of them frees it.
    FreeOrHoldEngineBlock(hwnd, h);
    return 0;
}

} // namespace kw::rtc
