/*
 * Carries out the commands that change a document's page measures, its unit and what its view
 * shows. Page measures are held twice, in document units and in layout units, and a setter writes
 * both, converting with the resolution from a copy of the page setup. A new text width goes on to
 * AfterWidth, which reflows wrapped text and then has pagination start again; a new top margin or
 * text height only restarts pagination. The display switches change a flag bit and bring caret and
 * view into line with it. Right and bottom margins are not stored but worked out from the
 * printer's paper size.
 */
#include "richtext/engine/document_commands.h"

#include <cstring>

#include "richtext/engine/services_print.h"
#include "richtext/engine/view_defaults.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

bool EditRefused(const EditState* es) {
    return (es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS);
}

// The copy is the caller's own, so it can be passed on by pointer without exposing the module's
// table to changes.
PageSetup CopyOf(const EditState* es) {
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    return ps;
}

// Keeps the low 16 bits, so -1 is stored as 0xFFFF; casting the field back to int16_t restores the
// sign.
uint16_t Low(int32_t v) {
    return static_cast<uint16_t>(v);
}

// Pagination starts again from the first line; the lines keep their breaks.
void MarkRelayout(DocContext* doc, EditState* es, MemoryManager* heap) {
    // The record at block 0, offset 0 is the last line, and the lines form a ring: its next link
    // leads to the first line.
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* last = lines.At(0, 0);
    if (!last) return;
    MarkRelayoutFrom(es, 0, 0, last->wNextBlock, last->wNextOffset);
}

// A width of 0 follows the window's client width.
void PutTextWidth(EditState* es, const PageSetup& ps, int32_t w, bool pixels) {
    if (w == 0) {
        es->wTextWidth = Low(ScreenToLayout(es->rcView.right, ps.lLayoutScale));
        // The document width is worked back from the stored layout width, so the two fields agree
        // after the cut to 16 bits. Only a width given in document units is converted the other
        // way.
        w = LayoutToDoc(static_cast<int16_t>(es->wTextWidth), ps.wLayoutDpiX, es->wUnit);
    } else if (pixels) {
        es->wTextWidth = Low(ScreenToLayout(w, ps.lLayoutScale));
        w = LayoutToDoc(static_cast<int16_t>(es->wTextWidth), ps.wLayoutDpiX, es->wUnit);
    } else {
        es->wTextWidth = Low(DocToLayout(w, ps.wLayoutDpiX, es->wUnit));
    }
    es->wTextWidthDoc = Low(w);
}

void AfterWidth(HWND hwnd, EngineBlock* b, PageSetup* ps) {
    NotifyCaretRulerChanged(hwnd, &b->doc, &b->edit, b->edit.lpHeap);
    // Without wrapping, a new width moves no line break and the reflow is skipped. Pagination is
    // marked after the reflow so that the first line is looked up among the lines it leaves
    // behind.
    if (b->edit.wViewFlags & VF_WRAP) ReformatAll(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, ps);
    MarkRelayout(&b->doc, &b->edit, b->edit.lpHeap);
}

LRESULT SetTextWidthFrom(HWND hwnd, EngineBlock* b, WPARAM wParam, bool pixels) {
    EditState* es = &b->edit;
    if (EditRefused(es)) return 0;
    PageSetup ps = CopyOf(es);
    // The cast makes the 16-bit parameter signed: 0xFFFF arrives as -1, not 65535.
    PutTextWidth(es, ps, static_cast<int16_t>(wParam), pixels);
    AfterWidth(hwnd, b, &ps);
    return 0;
}

void DropCaret(HWND hwnd, EditState* es) {
    es->wStateFlags &= static_cast<uint16_t>(~SF_CARET);
    // With an object frame up, HideCaret is left out; the caret is destroyed either way.
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) HideCaret(hwnd);
    DestroyCaret();
}

void ShowOwnCaret(HWND hwnd, EngineBlock* b) {
    b->edit.wStateFlags |= SF_CARET | SF_HEIGHTCHANGED;
    PlaceCaret(hwnd, &b->doc, &b->edit, b->edit.lpHeap);
}

// A page value in document units and its layout-unit twin.
void PutPageValue(EngineBlock* b, uint16_t EditState::*docValue, uint16_t EditState::*layoutValue,
                  uint16_t PageSetup::*dpi, uint16_t v, bool relayout) {
    // The member pointers name the pair of fields and the resolution of the matching axis, so one
    // body serves the left margin, the top margin and the text height.
    EditState* es = &b->edit;
    const PageSetup ps = CopyOf(es);
    es->*docValue = v;
    es->*layoutValue = Low(DocToLayout(v, ps.*dpi, es->wUnit));
    if (relayout) MarkRelayout(&b->doc, es, b->edit.lpHeap);
}

} // namespace

void ReformatAll(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                 PageSetup* ps) {
    // Also the way out after an earlier failure, since running out of memory below clears
    // SF_READY.
    if (!(es->wStateFlags & SF_READY) || EditRefused(es)) return;
    PageSetup own{};
    if (!ps) {
        own = CopyOf(es);
        ps = &own;
    }
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    const uint32_t oldScrollX = es->dwScrollX;
    // Wrapping is forced on for the pass, and the old bit is kept to be put back at the end.
    const uint16_t wrap = es->wViewFlags & VF_WRAP;
    es->wViewFlags |= VF_WRAP;
    CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 0);
    // After a failure the method still runs to its end, because the cursor and the wrap bit have
    // to be restored in any case.
    if (ReformatDocument(hwnd, doc, es, heap, sel, ps, 0) == -1) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_READY);
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
    }
    // The reflow may have moved the line breaks, so the caret is set to the start once more before
    // anything is drawn from it.
    CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 1);
    if (es->wStateFlags & SF_DRAWING) {
        RefreshView(hwnd, es, 0);
        // The notice carries the old scroll position, which is why it was saved before the caret
        // moved.
        if (es->dwScrollX != oldScrollX) NotifyHScrolled(hwnd, es, oldScrollX);
        NoOpHook3(0, 0, 0);
        if (View().updateVScrollBar) View().updateVScrollBar(hwnd, doc, es, heap);
        if (View().updateHScrollBar) View().updateHScrollBar(hwnd, doc, es, heap);
        DrawStatusNumbers(hwnd, es);
    }
    SetCursor(old);
    // Takes only the wrap bit from the saved value; other view flags changed during the pass keep
    // their new state.
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_WRAP) | wrap);
}

LRESULT OnReformatAll(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    ReformatAll(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr);
    return 0;
}

LRESULT OnSetUnit(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    if (wParam == es->wUnit || wParam == 0) return 0;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    const PageSetup ps = CopyOf(es);
    // Must come before wUnit is set: here the new unit is the argument while the block still holds
    // the old one.
    RescalePageValues(es, wParam);
    es->wUnit = wParam;
    if (b->doc.hglbLineTable && ps.wLayoutDpiX) {
        LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
        const LineRecord* last = lines.At(0, 0);
        uint16_t lb = last ? last->wNextBlock : 0, lo = last ? last->wNextOffset : 0;
        // The count bounds the walk in case the ring never comes back to block 0, offset 0: with
        // dwLineCount 3 the body runs at most four times.
        for (uint32_t guard = 0; last && guard <= es->dwLineCount; ++guard) {
            const LineRecord* line = lines.At(lb, lo);
            if (!line) break;
            // Rulers are converted only at lines that end a paragraph, meaning a hard end without
            // a soft one.
            const bool paragraphEnd = (line->fLineFlags & LF_HARDEND) && !(line->fLineFlags & LF_SOFTEND);
            if (paragraphEnd && (line->fLineFlags & LF_RULER) && line->mhRuler)
                if (auto* r = static_cast<uint8_t*>(LockBlock(b->edit.lpHeap, line->mhRuler))) {
                    // The first byte of the ruler block is its number of entries. The layout
                    // position lPos stays as it is and only its document twin is recomputed, so
                    // the text does not move.
                    for (unsigned i = 0; i < r[0]; ++i) {
                        RulerEntry* e = RulerEntryAt(r, i);
                        e->lPosDoc = LayoutToDoc(e->lPos, ps.wLayoutDpiX, es->wUnit);
                    }
                    UnlockBlock(b->edit.lpHeap, line->mhRuler);
                }
            // Tested after the ruler work because this record is the last line and needs
            // converting too.
            if (lb == 0 && lo == 0) break;
            const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
            lb = nb;
            lo = no;
        }
    }
    NotifyCaretRulerChanged(hwnd, &b->doc, es, b->edit.lpHeap);
    SetCursor(old);
    return 0;
}

LRESULT OnSetLeftMargin(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    // The left margin is horizontal and leaves the page breaks alone, so no new pagination is
    // asked for.
    PutPageValue(b, &EditState::wLeftMarginDoc, &EditState::wLeftMargin, &PageSetup::wLayoutDpiX, wParam,
                 false);
    return 0;
}

LRESULT OnSetTopMargin(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    PutPageValue(b, &EditState::wTopMarginDoc, &EditState::wTopMargin, &PageSetup::wLayoutDpiY, wParam, true);
    return 0;
}

LRESULT OnSetTextHeight(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    PutPageValue(b, &EditState::wTextHeightDoc, &EditState::wTextHeight, &PageSetup::wLayoutDpiY, wParam,
                 true);
    return 0;
}

LRESULT OnSetMargins(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    const PageSetup ps = CopyOf(es);
    // The low word is the left margin and the high word the top one: 0x00C80064 sets left 100 and
    // top 200.
    es->wLeftMarginDoc = LOWORD(lParam);
    es->wTopMarginDoc = HIWORD(lParam);
    es->wLeftMargin = Low(DocToLayout(es->wLeftMarginDoc, ps.wLayoutDpiX, es->wUnit));
    es->wTopMargin = Low(DocToLayout(es->wTopMarginDoc, ps.wLayoutDpiY, es->wUnit));
    MarkRelayout(&b->doc, es, b->edit.lpHeap);
    MarkDocumentModified(hwnd, es);
    return 0;
}

LRESULT OnSetTextWidth(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return SetTextWidthFrom(hwnd, b, wParam, false);
}

LRESULT OnSetTextWidthPixels(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return SetTextWidthFrom(hwnd, b, wParam, true);
}

LRESULT OnSetTextArea(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    if (EditRefused(es)) return 0;
    PageSetup ps = CopyOf(es);
    PutTextWidth(es, ps, static_cast<int16_t>(LOWORD(lParam)), false);
    const auto h = static_cast<int16_t>(HIWORD(lParam));
    // A height of 0 keeps the present height, whereas a width of 0 follows the window.
    if (h != 0) {
        es->wTextHeight = Low(DocToLayout(h, ps.wLayoutDpiY, es->wUnit));
        es->wTextHeightDoc = Low(h);
    }
    AfterWidth(hwnd, b, &ps);
    MarkDocumentModified(hwnd, es);
    return 0;
}

LRESULT OnPing(HWND, EngineBlock*, WPARAM, LPARAM) {
    return 1;
}

LRESULT OnSetDisplayOnly(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    const bool on = es->wOptionFlags & OF_DISPLAYONLY;
    if (wParam && !on) {
        // Both are read before the calls that end them, because the repaint below depends on
        // whether either was there.
        const bool frame = es->wMiscFlags & MF_OBJECTFRAME, selection = es->wStateFlags & SF_SELECTION;
        es->wCaretObject = 0;
        if (frame) SetEngineCursor(hwnd, es, 1);
        if (selection) SetSelectionActive(es, &b->selection, 0);
        es->wOptionFlags |= OF_DISPLAYONLY;
        if ((es->wStateFlags & SF_CARET) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY)) DropCaret(hwnd, es);
        if (frame || selection) RefreshView(hwnd, es, 0);
    } else if (!wParam && on) {
        es->wOptionFlags &= static_cast<uint16_t>(~OF_DISPLAYONLY);
        // With OF_CARETINDISPLAYONLY set the caret was not taken away on entry, so there is none
        // to bring back. Without the focus none is shown.
        if ((es->wMiscFlags & MF_FOCUS) && !(es->wOptionFlags & OF_CARETINDISPLAYONLY)) ShowOwnCaret(hwnd, b);
    }
    return 0;
}

LRESULT OnSetCaretInDisplayOnly(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    const bool on = es->wOptionFlags & OF_CARETINDISPLAYONLY;
    if (wParam && !on) {
        es->wOptionFlags |= OF_CARETINDISPLAYONLY;
        // The option shows its effect at once only in display-only mode with the focus; the
        // SF_CARET test keeps a second caret from being made.
        if ((es->wOptionFlags & OF_DISPLAYONLY) && (es->wMiscFlags & MF_FOCUS) &&
            !(es->wStateFlags & SF_CARET))
            ShowOwnCaret(hwnd, b);
    } else if (!wParam && on) {
        es->wOptionFlags &= static_cast<uint16_t>(~OF_CARETINDISPLAYONLY);
        if ((es->wStateFlags & SF_CARET) && (es->wOptionFlags & OF_DISPLAYONLY)) DropCaret(hwnd, es);
    }
    return 0;
}

LRESULT OnSetViewFlag100(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    if (EditRefused(es)) return 0;
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_SHOWHIDDENFIELDS) |
                                           ((wParam & 1) ? VF_SHOWHIDDENFIELDS : 0));
    // A caret on a field no longer shown takes its style from the text.
    if (!wParam) {
        PageSetup ps = CopyOf(es);
        UpdateCaretContext(hwnd, &b->doc, es, b->edit.lpHeap, &b->selection, &ps, nullptr, 0, 0, 0, 0);
    }
    // Lines are not reflowed for this switch; the view is only drawn again.
    RefreshView(hwnd, es, 1);
    return 0;
}

LRESULT OnGetColorTableEntry(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    const EditState* es = &b->edit;
    // While edits are off and a range is pending, the answer is the first four bytes of that range
    // and wParam is not looked at. They are copied out, so the pointer needs no alignment.
    if ((es->wOptionFlags & OF_NOEDITS) && es->lpPendingRange) {
        uint32_t first = 0;
        std::memcpy(&first, es->lpPendingRange, sizeof first);
        return static_cast<LRESULT>(first);
    }
    // 0xFFFF asks for the caret's colour. An index past the table gives 0xFFFFFFFF: with 16
    // colours, 15 is the last valid one.
    const uint16_t index = wParam == 0xFFFF ? es->bCaretColor : wParam;
    const auto* table = static_cast<const uint32_t*>(b->doc.lpColorTable);
    if (index >= es->wColorCount || !table) return static_cast<LRESULT>(0xFFFFFFFF);
    return static_cast<LRESULT>(table[index]);
}

LRESULT OnSetFieldBackColor(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (es->hbrField) DeleteObject(es->hbrField);
    // Rounded to a colour the device can show, so rgbField may differ from the colour passed in,
    // and the brush is made from the same rounded value.
    es->rgbField = GetNearestColor(dc, static_cast<COLORREF>(lParam));
    es->hbrField = CreateSolidBrush(es->rgbField);
    // Only a DC obtained here is released; hdcForeign belongs to someone else.
    if (!es->hdcForeign) ReleaseDC(hwnd, dc);
    RefreshView(hwnd, es, 0);
    return 0;
}

LRESULT OnSetShowHidden(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    EditState* es = &b->edit;
    if (EditRefused(es)) return 0;
    es->wViewFlags =
        static_cast<uint16_t>((es->wViewFlags & ~VF_SHOWHIDDEN) | ((wParam & 1) ? VF_SHOWHIDDEN : 0));
    bool stranded = false;
    {
        LineCursor lines(b->edit.lpHeap, b->doc.hglbLineTable);
        const LineRecord* line = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        // Judged with the new flag already set. The caret is stranded on a line that is not
        // visible, or on a hidden one now that hidden text is not shown.
        stranded = line && (!(line->fLineFlags & LF_VISIBLE) ||
                            ((line->fLineFlags & LF_HIDDEN) && !(es->wViewFlags & VF_SHOWHIDDEN)));
    }
    if (stranded) {
        uint16_t block = 0, offset = 0;
        uint32_t number = es->dwCaretLine;
        int16_t pageEnds = 0;
        StepToVisibleLine(&b->doc, es, b->edit.lpHeap, &block, &offset, &number, &pageEnds, 1);
        es->wCaretLineBlock = block;
        es->wCaretLineOffset = offset;
        es->dwCaretLine = number;
        // pageEnds is signed and counts the page ends passed on the way: from page 3, a count of
        // -1 gives page 2.
        es->wPage = static_cast<uint16_t>(es->wPage + pageEnds);
        // The old column counted within the line just left and may not exist in the new one.
        es->wCaretColumn = 0;
    }
    CloseGapAboveFirstLine(&b->doc, es, b->edit.lpHeap);
    PageSetup ps = CopyOf(es);
    // Comes after the caret has been moved, so that its style is taken from the line it now stands
    // on.
    UpdateCaretContext(hwnd, &b->doc, es, b->edit.lpHeap, &b->selection, &ps, nullptr, 0, 0, 0, 0);
    RefreshView(hwnd, es, 1);
    PlaceCaret(hwnd, &b->doc, es, b->edit.lpHeap);
    DrawStatusNumbers(hwnd, es);
    return 0;
}

LRESULT OnSetRightBottomMargins(HWND hwnd, EngineBlock* b, WPARAM, LPARAM lParam) {
    EditState* es = &b->edit;
    if (EditRefused(es)) return 0;
    PageSetup ps = CopyOf(es);
    const uint32_t paper = QueryPrinterPageSize(es, &ps);
    // Paper 2100 wide with a left margin of 200 and a right margin of 150 leaves a text width of
    // 1750.
    const auto w = static_cast<uint16_t>(LOWORD(paper) - es->wLeftMarginDoc - LOWORD(lParam));
    const auto h = static_cast<uint16_t>(HIWORD(paper) - es->wTopMarginDoc - HIWORD(lParam));
    // Goes through the text area command, so the reflow, the new pagination and the modified mark
    // come with it.
    return OnSetTextArea(hwnd, b, 0, MAKELPARAM(w, h));
}

LRESULT OnGetRightBottomMargins(HWND, EngineBlock* b, WPARAM, LPARAM) {
    const EditState* es = &b->edit;
    PageSetup ps = CopyOf(es);
    const uint32_t paper = QueryPrinterPageSize(&b->edit, &ps);
    // The reverse sum: 2100 less a width of 1750 and a left margin of 200 gives 150. As the paper
    // size is asked for each time, the answer changes with the printer's paper.
    const auto right = static_cast<uint16_t>(LOWORD(paper) - es->wTextWidthDoc - es->wLeftMarginDoc);
    const auto bottom = static_cast<uint16_t>(HIWORD(paper) - es->wTextHeightDoc - es->wTopMarginDoc);
    return static_cast<LRESULT>(MAKELONG(right, bottom));
}

} // namespace kw::rtc
