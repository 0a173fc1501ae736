/*
 * Edits a field's value in place, in a child window laid over the field at the caret. A typed
 * character goes through FieldEditorChar to FieldEditBegin, which fills, places and shows the
 * child; FieldEditorKey and CommitOpenEdits end the edit. A commit runs FieldEditTakeText,
 * FieldEditClose and FieldEditRepaint in that order: the text is stored before the child is
 * hidden, and the repaint uses up the saved bitmap. SF_FIELDEDITOR in EditState marks an open
 * editor, and hbmFieldBackground keeps the picture beneath it. The parent can destroy the window
 * while it handles a notification, hence the StillHasBlock tests.
 */
#include "richtext/engine/field_editor.h"

#include <cstring>
#include <string>

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_attributes.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/date_number.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// WS_VISIBLE is left out, so the child stays hidden from its creation until FieldEditBegin has
// placed and filled it.
constexpr uint32_t kEditorStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | 0x0030;

struct CaretLine {
    uint16_t ascent = 0;
    uint16_t descent = 0;
};

// Copies the two heights out so that the line record is locked only briefly. Both stay 0 when the
// record cannot be locked, and CoveredOrigin then falls back to the plain top of the line.
CaretLine CaretLineHeights(DocContext* doc, EditState* es, MemoryManager* heap) {
    CaretLine out;
    if (const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        out.ascent = line->wAscent;
        out.descent = line->wDescent;
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    return out;
}

// The stored value of the caret field: the entry's data for a linked field, else the own text.
std::string StoredValue(DocContext* doc, EditState* es, MemoryManager* heap, const FieldSpot& at,
                        const FieldRecord& fr) {
    if (!(fr.fOptions & FO_LINKED)) return FieldRecordText(heap, at.object);
    std::string value;
    // A linked field without an entry, or whose entry cannot be locked, reads as an empty value.
    const MemHandle h = FindFieldValue(doc, es, at.kind);
    if (h && SegmentOfHandle(heap, h)) {
        if (const auto* p = static_cast<const char*>(LockBlock(heap, h))) {
            // The block's size bounds the scan, so data without a closing NUL is not read past its
            // end.
            value.assign(p, strnlen(p, LockedBlockBytes(p)));
            UnlockBlock(heap, h);
        }
    }
    return value;
}

// Lines of a value are parted by a carriage return: "Smith\rLondon" gives "Smith", and a value
// without one comes back whole.
std::string FirstLine(const std::string& s) {
    const size_t cr = s.find('\r');
    return cr == std::string::npos ? s : s.substr(0, cr);
}

// The text of a global block, up to its NUL or its end.
std::string GlobalText(HGLOBAL h) {
    std::string out;
    if (!h) return out;
    if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
        out.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    return out;
}

// The caller owns the block and frees it. One byte is added for the NUL, so even an empty text
// gets a real block and a 0 result means that memory ran out.
HGLOBAL NewGlobalText(const std::string& text) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (!h) return 0;
    if (auto* p = static_cast<char*>(GlobalLock(h))) {
        std::memcpy(p, text.data(), text.size());
        p[text.size()] = 0;
        GlobalUnlock(h);
    }
    return h;
}

// Top left corner of the area the editor covers: one pixel left of the caret and an eighth of the
// ascent above the line. With a line top of 40 and an ascent of 16 the y is 40 - 2 = 38. Opening,
// closing and repainting all take the corner from here, so the saved picture goes back to where it
// was taken.
POINT CoveredOrigin(const EditState* es, uint16_t ascent) {
    return POINT{static_cast<int16_t>(static_cast<int32_t>(es->dwCaretX) - 1),
                 static_cast<int16_t>(es->wCaretLineTop - ascent / 8)};
}

} // namespace

// Opens the editor on the caret field and returns 1, or returns 0 when there is no editor window,
// no field, no permission or no memory. A space opens it with the present value; a character above
// the space replaces that value.
int16_t FieldEditBegin(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint8_t typed) {
    // The child is created once and kept; closing only hides it. A window with SF_HOSTSTYLE does
    // not create an editor of its own.
    if (!es->hwndFieldEditor && !(es->wStateFlags & SF_HOSTSTYLE))
        es->hwndFieldEditor = CreateWindow(kProtectEditClass, "", kEditorStyle, 0, 0, 0, 0, hwnd,
                                           IDC_FIELDEDITOR, GetWindowWord(hwnd, GWW_HINSTANCE), heap);
    const HWND editor = es->hwndFieldEditor;
    if (!editor) return 0;
    FieldSpot at;
    FieldRecord fr;
    if (!FindRunAtCaret(doc, es, heap, &at) || at.kind == 0xFFFF || at.kind < RK_FIELD ||
        !CopyFieldRecord(heap, at.object, &fr))
        return 0;
    const bool linked = fr.fOptions & FO_LINKED;
    const bool numbers = es->wOptionFlags & OF_FIELDNUMBERS;
    // In number mode an unlinked field can be opened whatever its options, because its number is
    // edited and not its value. Otherwise the field must be both editable and visible, and a
    // linked field is refused while names are shown in place of values.
    if (!(numbers && !linked) && (!(fr.fOptions & FO_EDITABLE) || !(fr.fOptions & FO_VISIBLE) ||
                                  (linked && (es->wViewFlags & VF_FIELDNAMES)))) {
        MessageBeep(0);
        return 0;
    }
    std::string value;
    if (!linked && numbers) {
        char digits[13];
        LongToDecimalText(digits, fr.bNumber);
        value = digits;
    } else {
        value = StoredValue(doc, es, heap, at, fr);
        // A single-line field shows just its first line here; FieldEditTakeText puts the remaining
        // lines back.
        if (!(fr.fOptions & FO_MULTILINE)) value = FirstLine(value);
    }
    SendMessage(editor, VXM_SETEDITFLAG08, linked && !(fr.fOptions & FO_FIXEDWIDTH) ? 1 : 0, 0);
    if (!numbers) SendMessage(editor, VXM_SETVIEWFLAG10, fr.fOptions & FO_MULTILINE, 0);
    SendMessage(editor, VXM_SELECTALL, 0, 0);
    // The child still holds the text of its last use, so an empty value has to clear it. For a
    // character above the space the old text is left for now and cleared just before the character
    // is sent.
    if (value.empty()) {
        SendMessage(editor, WM_CLEAR, 0, 0);
    } else if (typed == ' ') {
        const HGLOBAL text = NewGlobalText(value);
        if (!text) return 0;
        if (auto* p = static_cast<char*>(GlobalLock(text))) {
            SendMessage(editor, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(p));
            GlobalUnlock(text);
        }
        GlobalFree(text);
    }

    const CaretLine line = CaretLineHeights(doc, es, heap);
    TEXTMETRIC tm{};
    LOGFONT printerFont{};
    if (FontTable* table = FontTableOf(doc)) {
        LockedFontEntry entry(table, CheckedFontIndex(table, fr.wFont));
        if (entry) {
            tm = entry->ScreenHalf.tm;
            printerFont = entry->PrinterHalf.lf;
        }
    }
    const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    // MoveWindow takes client pixels, while drawing on the dc is shifted by its viewport origin.
    // The origin is therefore added for the window but not for the BitBlt below.
    const DWORD org = GetViewportOrg(dc);
    const int orgX = static_cast<int16_t>(LOWORD(org)), orgY = static_cast<int16_t>(HIWORD(org));
    const int width = es->wCaretObjectWidth + 5;
    // The editor is a little taller than the line: with a font ascent of 13, a descent of 3 and a
    // line height of 16 it is 16 / 4 + 16 = 20 pixels.
    const int height = (tm.tmAscent + tm.tmDescent) / 4 + es->wCaretLineHeight;
    const POINT covered = CoveredOrigin(es, line.ascent);
    // Puts the editor's text on the baseline of the line below it. With a line ascent of 16 and a
    // font ascent of 13, y0 is 2 + 16 - 13 - 1 = 4. The two attribute bits shift it by equal
    // amounts in opposite directions: an internal leading of 2 gives 0 for 0x20 and 8 for 0x10.
    int y0 = line.ascent / 8 + line.ascent - tm.tmAscent - 1;
    if (fr.bAttr & 0x20) y0 += tm.tmInternalLeading - tm.tmAscent / 2;
    if (fr.bAttr & 0x10) y0 += tm.tmAscent / 2 - tm.tmInternalLeading;

    // Set before the child is moved and given the focus, so code run by those messages already
    // sees an open editor.
    es->wStateFlags |= SF_FIELDEDITOR;
    MoveWindow(editor, covered.x + orgX, covered.y + orgY, width, height, TRUE);
    // Only a multi-line field of fixed width wraps at the field's width. The others get a width of
    // 4096 pixels, so that usual text stays on one line.
    const bool wrapAtWidth = !numbers && (fr.fOptions & FO_FIXEDWIDTH) && (fr.fOptions & FO_MULTILINE);
    SendMessage(editor, VXM_SETWORDWRAP, wrapAtWidth ? 1 : 0, 0);
    SendMessage(editor, VXM_SETTEXTWIDTHPIXELS, wrapAtWidth ? es->wCaretObjectWidth : 0x1000, 0);
    SendMessage(editor, VXM_SETRETURNSVISIBLE, (es->wViewFlags & VF_SHOWRETURNS) ? 1 : 0, 0);
    HideCaret(hwnd);
    // The picture must be taken while the child is still hidden, or it would show the editor
    // instead of the field. Any bitmap left from an earlier edit is freed first.
    if (es->hbmFieldBackground) DeleteObject(es->hbmFieldBackground);
    const HDC mem = CreateCompatibleDC(dc);
    es->hbmFieldBackground = CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                                          static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
    if (mem && es->hbmFieldBackground) {
        const HGDIOBJ old = SelectObject(mem, es->hbmFieldBackground);
        BitBlt(mem, 0, 0, width, height, dc, covered.x, covered.y, SRCCOPY);
        // The old bitmap goes back into the memory dc because GDI will not free a bitmap that is
        // still selected.
        SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
    if (!es->hdcForeign) ReleaseDC(hwnd, dc);
    const HFONT font = FontServiceCreate(&printerFont);
    SetFocus(editor);
    SendMessage(editor, VXM_SELECTALL, 0, 0);
    if (typed > ' ') SendMessage(editor, WM_CLEAR, 0, 0);
    SendMessage(editor, VXM_SETDEFAULTFONT, reinterpret_cast<WPARAM>(font), MAKELONG(0, 1));
    // Sent after the font is set, and as an ordinary keystroke, so the first character takes the
    // same path as those typed later.
    if (typed > ' ') SendMessage(editor, WM_CHAR, typed, 0);
    ShowWindow(editor, SW_SHOW);
    SendMessage(editor, VXM_SETVIEWORIGIN, 1, MAKELONG(1, y0));
    ValidateRect(hwnd, nullptr);
    if (font) DeleteObject(font);
    return 1;
}

// Reads the editor's text and stores it in the caret field; the window itself stays open. Returns
// 0 when memory runs out, the parent refuses the change or the window is gone, and the caller must
// then not go on to close the editor. relayout tells FieldEditRepaint that more than the field may
// have changed.
int16_t FieldEditTakeText(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, int16_t* relayout) {
    const HWND editor = es->hwndFieldEditor;
    *relayout = 0;
    std::string text;
    // A zero answer means that nothing could be selected, and the new value is then the empty
    // text.
    if (editor && SendMessage(editor, VXM_SELECTALL, 0, 0)) {
        HGLOBAL h = 0;
        if (!SendMessage(editor, VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&h)) || !h) {
            // The edit stays in the open editor rather than being lost.
            NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
            return 0;
        }
        text = GlobalText(h);
        GlobalFree(h);
    }
    FieldSpot at;
    FieldRecord fr;
    const bool onField = FindRunAtCaret(doc, es, heap, &at) && at.kind != 0xFFFF && at.kind >= RK_FIELD &&
                         CopyFieldRecord(heap, at.object, &fr);
    if (onField && !(fr.fOptions & FO_MULTILINE)) {
        // The lines the editor did not show stay part of the value.
        const std::string stored = StoredValue(doc, es, heap, at, fr);
        const size_t cr = stored.find('\r');
        if (cr != std::string::npos) {
            *relayout = 1;
            // The tail is taken from the first carriage return on, separator included: "Jones"
            // typed over a stored "Smith\rLondon" becomes "Jones\rLondon".
            text += stored.substr(cr);
        }
    }
    SetModifiedFlag(hwnd, es, 1);
    if (!StillHasBlock(hwnd)) return 0;
    const HGLOBAL block = NewGlobalText(text);
    if (!block) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
        return 0;
    }
    const int16_t names = (es->wViewFlags & VF_FIELDNAMES) ? 1 : 0;
    // A zero answer means the parent does not want to be asked about the change, so the text is
    // stored as it is.
    if (NotifyParent(hwnd, VXN_QUERYFIELDCHANGE, es) == 0) {
        SetFieldValueText(hwnd, doc, es, heap, sel, ps, -1, text.c_str(), names);
    } else {
        // The parent answers with a pointer to two words: the block holding the text to store, and
        // whether that block is to be freed here. A null pointer or a zero block refuses the
        // change.
        const LRESULT answer = NotifyParent(hwnd, VXN_FIELDCHANGING, es, static_cast<uint32_t>(block));
        const auto* pair = reinterpret_cast<const uint16_t*>(answer);
        const HGLOBAL chosen = pair ? static_cast<HGLOBAL>(pair[0]) : 0;
        const bool freeIt = pair && pair[1];
        if (!chosen) {
            GlobalFree(block);
            return 0;
        }
        const std::string stored = GlobalText(chosen);
        SetFieldValueText(hwnd, doc, es, heap, sel, ps, -1, stored.c_str(), names);
        // The parent may hand back the very block it was given. That one is freed at the end, so
        // freeing it here as well would free it twice.
        if (freeIt && chosen != block) GlobalFree(chosen);
    }
    if (es->wViewFlags & VF_WRAP) *relayout = 1;
    GlobalFree(block);
    return 1;
}

// Hides the editor without storing anything, so a commit calls FieldEditTakeText first and Esc
// does not. The saved bitmap is left for FieldEditRepaint. With fFinish 0 the caret and the line
// heights are not brought up to date.
void FieldEditClose(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                    int16_t fFinish) {
    const HWND editor = es->hwndFieldEditor;
    // Stands only while the child is being hidden, so that code run by the resulting messages can
    // tell this from an ordinary change of focus.
    es->wStateFlags |= SF_CLOSINGCHILDREN;
    if (editor) {
        SendMessage(editor, VXM_SETWORDWRAP, 0, 0);
        ShowWindow(editor, SW_HIDE);
    }
    es->wStateFlags &= ~(SF_FIELDEDITOR | SF_CLOSINGCHILDREN);
    const CaretLine line = CaretLineHeights(doc, es, heap);
    if (es->hbmFieldBackground) {
        BITMAP bm{};
        GetObject(es->hbmFieldBackground, sizeof bm, &bm);
        const POINT o = CoveredOrigin(es, line.ascent);
        const RECT r{o.x, o.y, static_cast<int16_t>(o.x + bm.bmWidth),
                     static_cast<int16_t>(o.y + bm.bmHeight)};
        // Hiding the child makes Windows invalidate the area under it. FieldEditRepaint draws that
        // area itself, so the pending paint is dropped.
        ValidateRect(hwnd, &r);
    } else {
        ValidateRect(hwnd, nullptr);
    }
    FieldSpot at;
    FindRunAtCaret(doc, es, heap, &at);
    es->wCaretObject = at.kind == 0xFFFF ? 0 : at.kind;
    if (!(es->wOptionFlags & OF_FIELDNUMBERS)) {
        FieldRecord fr;
        HGLOBAL name = 0;
        if (at.kind != 0xFFFF && at.kind >= RK_FIELD && CopyFieldRecord(heap, at.object, &fr))
            name = NewGlobalText(FieldRecordText(heap, at.object));
        // Sent even when the caret is on no field or the copy failed, with 0 in place of the text
        // block. The block is freed right after the call, so the parent cannot keep the handle.
        NotifyParent(hwnd, VXN_FIELDEDITDONE, es, static_cast<uint32_t>(name));
        if (name) GlobalFree(name);
        if (!StillHasBlock(hwnd)) return;
    }
    if (!fFinish) return;
    const uint32_t scrollX = es->dwScrollX;
    // A new value can change the field's width and the line's height, so the caret's x and the
    // document height are worked out again before the caret is placed.
    es->wStateFlags |= SF_CARET | SF_HEIGHTCHANGED;
    if (LineRecord* l = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
            doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), l, es->wCaretColumn));
        AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, l, 0));
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    // Working out the caret may have scrolled the view sideways, in which case both the picture
    // and the scroll bar are out of date.
    if ((es->wStateFlags & SF_DRAWING) && es->dwScrollX != scrollX) {
        RefreshView(hwnd, es, 0);
        if (View().updateHScrollBar) View().updateHScrollBar(hwnd, doc, es, heap);
    }
    if (View().placeCaret) View().placeCaret(hwnd, doc, es, heap);
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
}

// Ends the use of the saved bitmap. With fField 0 it copies the old picture back, which is right
// only if the value did not change; otherwise the view is drawn again.
void FieldEditRepaint(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection*, PageSetup*,
                      int16_t fField, int16_t fFull) {
    // In wrap mode a full change can move any line, so the picture is useless. It is dropped and
    // the drawing is left to the caller, as FieldEditCommit does through fRefresh.
    if ((es->wViewFlags & VF_WRAP) && fFull) {
        if (es->hbmFieldBackground) DeleteObject(es->hbmFieldBackground);
        es->hbmFieldBackground = 0;
        return;
    }
    if (!es->hbmFieldBackground) return;
    HideCaret(hwnd);
    if (!fField) {
        const CaretLine line = CaretLineHeights(doc, es, heap);
        const POINT o = CoveredOrigin(es, line.ascent);
        BITMAP bm{};
        GetObject(es->hbmFieldBackground, sizeof bm, &bm);
        const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
        const HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            const HGDIOBJ old = SelectObject(mem, es->hbmFieldBackground);
            BitBlt(dc, o.x, o.y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        if (!es->hdcForeign) ReleaseDC(hwnd, dc);
    } else {
        // The new value may show in other lines too: the view is drawn again.
        RefreshView(hwnd, es, 0);
        if (View().placeCaret) View().placeCaret(hwnd, doc, es, heap);
    }
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) ShowCaret(hwnd);
    DeleteObject(es->hbmFieldBackground);
    // Cleared so that a second call finds nothing to do and the handle is not deleted twice.
    es->hbmFieldBackground = 0;
}

// Returns 1 when no editor is open and also when the window vanished on the way, so a caller that
// goes on using the window must test StillHasBlock itself. A 0 means the text was not taken and
// the editor is still open, unless the window is gone.
int16_t FieldEditCommit(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, int16_t fRefresh) {
    if (!(es->wStateFlags & SF_FIELDEDITOR)) return 1;
    int16_t relayout = 0;
    if (!FieldEditTakeText(hwnd, doc, es, heap, sel, ps, &relayout)) return 0;
    if (!StillHasBlock(hwnd)) return 1;
    FieldEditClose(hwnd, doc, es, heap, ps, 1);
    if (!StillHasBlock(hwnd)) return 1;
    FieldEditRepaint(hwnd, doc, es, heap, sel, ps, 1, relayout);
    if (fRefresh) {
        // While the body reports that a header or footer is shown, the body is asked to refresh
        // its parts instead of this view being redrawn alone.
        if (es->hwndBody && SendMessage(es->hwndBody, VXM_ISHEADERFOOTERSHOWN, 0, 0))
            SendMessage(es->hwndBody, VXM_REFRESHPARTS, 0, 0);
        else
            RefreshView(hwnd, es, 0);
    }
    return 1;
}

int16_t CommitOpenEdits(const FitContext& w) {
    if (w.es->wStateFlags & SF_FIELDEDITOR) {
        // The wrap bit serves as fRefresh because in wrap mode FieldEditRepaint draws nothing
        // itself.
        const int16_t wrap = (w.es->wViewFlags & VF_WRAP) ? 1 : 0;
        if (!FieldEditCommit(w.hwnd, w.doc, w.es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), wrap) ||
            !StillHasBlock(w.hwnd))
            return 0;
    }
    return CommitPendingEdit(w);
}

void FieldEditorMoveBy(EditState* es, int16_t dx, int16_t dy) {
    const HWND editor = es->hwndFieldEditor;
    if (!editor) return;
    RECT r{};
    GetWindowRect(editor, &r);
    // GetWindowRect gives screen coordinates but MoveWindow wants a child's place in its parent's
    // client area, hence the conversion. The size stays as it was.
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(editor), &p);
    MoveWindow(editor, p.x + dx, p.y + dy, r.right - r.left, r.bottom - r.top, TRUE);
}

// Here doc and es belong to the editor window, not to its parent. The window is made as wide as
// its line plus the same 5 pixels that FieldEditBegin allows.
void FieldEditorFitWidth(HWND editor, DocContext* doc, EditState* es, MemoryManager* heap,
                         const PageSetup* ps) {
    const HWND parent = GetParent(editor);
    RECT win{}, client{};
    GetWindowRect(editor, &win);
    GetClientRect(parent, &client);
    POINT right{client.right, 0};
    ClientToScreen(parent, &right);
    const HDC dc = GetDC(editor);
    const int orgX = static_cast<int16_t>(LOWORD(GetViewportOrg(dc)));
    ReleaseDC(editor, dc);
    // Once the caret reaches the parent's right edge, the parent is scrolled instead of the child
    // being widened. With the child at 300, an origin of 1, a caret x of 120 and the edge at 420,
    // 421 >= 420 scrolls.
    if (orgX + static_cast<int32_t>(es->dwCaretX) + win.left >= right.x) {
        SendMessage(parent, WM_HSCROLL, SB_LINEDOWN, 0);
        return;
    }
    const int32_t w = FieldLineMeasure(doc, es, heap, ps);
    POINT p{win.left, win.top};
    ScreenToClient(parent, &p);
    MoveWindow(editor, p.x, p.y, w + 5, win.bottom - win.top, TRUE);
    UpdateWindow(parent);
}

void FieldEditorFitAfterEdit(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                             const PageSetup* ps) {
    if ((es->wStateFlags & SF_HOSTSTYLE) && (es->wMiscFlags & MF_FITPARENT) &&
        !(es->wOptionFlags & OF_NOFITONDELETE))
        FieldEditorFitWidth(hwnd, doc, es, heap, ps);
}

void FieldEditorFitHeight(HWND editor, DocContext* doc, EditState* es, MemoryManager* heap) {
    const HWND parent = GetParent(editor);
    // The caret line's top already accounts for what lies above it in the view, so only the lines
    // after it are still to be added.
    int32_t h = es->wCaretLineHeight + es->wCaretLineTop + 1;
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    // The walk ends at a zero link. The guard, one more than the line count, also ends it if the
    // links should form a ring.
    for (uint32_t guard = es->dwLineCount + 1; guard && PackPos(b, o) != 0; --guard) {
        const LineRecord* line = LockLineRecord(doc, heap, b, o);
        if (!line) break;
        const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
        UnlockLineRecord(doc, heap, b);
        b = nb;
        o = no;
        if (const LineRecord* next = LockLineRecord(doc, heap, b, o)) {
            h += LineHeight(*next);
            UnlockLineRecord(doc, heap, b);
        }
    }
    RECT win{}, client{};
    GetWindowRect(editor, &win);
    GetClientRect(parent, &client);
    const HDC dc = GetDC(editor);
    const int orgY = static_cast<int16_t>(HIWORD(GetViewportOrg(dc)));
    ReleaseDC(editor, dc);
    int32_t height = orgY + h + 1;
    // Limits the height to the parent's client area: with a client height of 200 and an origin of
    // 2 it is at most 194.
    const int32_t most = client.bottom - orgY - 4;
    if (height > most) height = most;
    if (height == win.bottom - win.top) return;
    POINT p{win.left, win.top};
    ScreenToClient(parent, &p);
    MoveWindow(editor, p.x, p.y, win.right - win.left, height, TRUE);
    // The amount sent is how far the editor must move, negative for upwards: a client height of
    // 200, a top of 170 and a height of 53 give -23, passed as a 16-bit word.
    if (p.y + height > client.bottom)
        SendMessage(parent, VXM_SCROLLFIELDEDITOR,
                    static_cast<WPARAM>(static_cast<uint16_t>(client.bottom - height - p.y)), 0);
}

bool FieldEditorKey(HWND hwnd, EngineBlock* block, WPARAM vk) {
    EditState* es = &block->edit;
    if (!(es->wStateFlags & SF_FIELDEDITOR)) return false;
    DocContext* doc = &block->doc;
    MemoryManager* heap = es->lpHeap;
    Selection* sel = &block->selection;
    switch (vk) {
    case VK_RETURN:
        FieldEditCommit(hwnd, doc, es, heap, sel, nullptr, (es->wViewFlags & VF_WRAP) ? 1 : 0);
        return true;
    case VK_ESCAPE:
        FieldEditClose(hwnd, doc, es, heap, nullptr, 1);
        // The value was not changed, so fField 0 puts the saved picture back without drawing the
        // view again.
        if (StillHasBlock(hwnd)) FieldEditRepaint(hwnd, doc, es, heap, sel, nullptr, 0, 0);
        return true;
    case VK_TAB: {
        // Tab without Ctrl is taken and does nothing, so it does not reach the document.
        if (GetKeyState(VK_CONTROL) >= 0) return true;
        int16_t relayout = 0;
        if (!FieldEditTakeText(hwnd, doc, es, heap, sel, nullptr, &relayout) || !StillHasBlock(hwnd))
            return true;
        const uint8_t flags =
            static_cast<uint8_t>((GetKeyState(VK_SHIFT) < 0 ? 0 : LFS_FORWARD) | LFS_EDITABLE | LFS_VISIBLE);
        uint16_t column = 0;
        uint32_t line = 0;
        // The text has been stored by now. If no other field is found, the editor just stays open
        // on this one.
        if (!LocateField(hwnd, doc, es, heap, nullptr, &column, &line, flags)) return true;
        FieldEditClose(hwnd, doc, es, heap, nullptr, 1);
        if (!StillHasBlock(hwnd)) return true;
        FieldEditRepaint(hwnd, doc, es, heap, sel, nullptr, 1, relayout);
        SelectRange(hwnd, doc, es, heap, sel, nullptr, column, line);
        // A space makes FieldEditBegin open the next field with its present value instead of
        // replacing it.
        if (es->wCaretObject != RK_TEXT2) SendMessage(hwnd, WM_CHAR, ' ', 0);
        return true;
    }
    default: return false;
    }
}

bool FieldEditorChar(HWND hwnd, EngineBlock* block, WPARAM ch) {
    EditState* es = &block->edit;
    // Control characters are left to the caller, among them 0x7F, which Windows sends for
    // Ctrl+Backspace.
    if (es->wCaretObject < RK_FIELD || ch < 0x20 || ch > 0xFF || ch == 0x7F) return false;
    if (es->wStateFlags & (SF_FIELDEDITOR | SF_HOSTSTYLE)) return false;
    FieldEditBegin(hwnd, &block->doc, es, es->lpHeap, static_cast<uint8_t>(ch));
    // Taken even when FieldEditBegin refuses, so that a character typed on a locked field is not
    // inserted into the document.
    return true;
}

} // namespace kw::rtc
