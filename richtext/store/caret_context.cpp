/*
 * Works out which style, object and width the caret has at its column and tells the parent what
 * changed. ScanLine walks the line's run chain once and copies out the run that reaches the column
 * and the one after it; UpdateCaretContext chooses between them, reads object records where a run
 * has one, and stores the result in the edit state. Notifications go out last, as the parent may
 * destroy the window while handling one. After each, StillHasBlock decides whether the edit state
 * may still be touched.
 */
#include "richtext/store/caret_context.h"

#include <cstring>

#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// A copy of one run that stays good after the cursor moves on. Either mhObject or the three style
// fields are filled, depending on the kind; the rest keep their zeros.
struct RunInfo {
    uint16_t kind = RK_TEXT;
    uint16_t length = 0;
    uint8_t bAttr = 0;
    uint8_t bColor = 0;
    uint16_t wFont = 0;
    MemHandle mhObject = 0;
};

RunInfo InfoOf(const TextRun& run) {
    RunInfo info;
    info.kind = run.wKind;
    info.length = run.wStyleLen;
    // An object run carries a handle and no style of its own; its style sits in the object's
    // record, where StyleOfRun fetches it.
    if (IsObjectKind(run.wKind)) {
        info.mhObject = run.mhObject;
    } else {
        info.bAttr = run.bAttr;
        info.bColor = run.bColor;
        info.wFont = run.wFont;
    }
    return info;
}

// What one walk over a line finds out about a column. All of it is copied, so no lock is needed to
// use it.
struct Scan {
    RunInfo style; // the run whose end reaches the column, or the last run
    uint16_t styleEnd = 0;
    bool hasNext = false;
    RunInfo next;
    bool inFieldText = false; // a begin marker was passed without its end marker
    bool haveByte = false;
    uint8_t byteAtColumn = 0;
};

// Finds the run whose end reaches the column, so at a border the run before the caret wins. With
// runs of 5 and 3 bytes and column 5, style is the first run, styleEnd is 5 and next is the
// second. Column 0 gives the first run.
Scan ScanLine(DocContext* doc, MemoryManager* heap, const LineRecord& line, uint16_t column) {
    Scan scan;
    const uint8_t* text = line.mhText ? static_cast<const uint8_t*>(LockBlockToRead(heap, line.mhText)) : nullptr;
    // A column at the line's end has no byte, so haveByte stays false and no object can be found
    // there.
    if (text && column < line.UsedLen) {
        scan.haveByte = true;
        scan.byteAtColumn = text[column];
    }
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    uint32_t start = 0;
    // Offset 0 ends the chain. The walk limit stops the loop should the links run in a circle.
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        const TextRun* run = runs.At(b, o);
        // A run that can't be read or whose slot is free ends the walk; what was found up to there
        // is kept.
        if (!run || run->wNextOffset == kFreeSlot) break;
        // Field markers sit in tab runs, so the first byte of such a run tells a marker from a
        // real tab.
        if (run->wKind == RK_TAB && text && start < line.UsedLen) {
            if (text[start] == TC_FIELDBEGIN) scan.inFieldText = true;
            if (text[start] == TC_FIELDEND) scan.inFieldText = false;
        }
        const uint32_t end = start + run->wStyleLen;
        scan.style = InfoOf(*run);
        scan.styleEnd = static_cast<uint16_t>(end);
        // The last run is taken even when it ends short of the column, so a column behind all runs
        // still gets a style.
        if (end >= column || run->wNextOffset == 0) {
            if (run->wNextOffset != 0) {
                if (const TextRun* next = runs.At(run->wNextBlock, run->wNextOffset)) {
                    scan.hasNext = true;
                    scan.next = InfoOf(*next);
                }
            }
            break;
        }
        start = end;
        b = run->wNextBlock;
        o = run->wNextOffset;
    }
    if (text) UnlockBlock(heap, line.mhText);
    return scan;
}

// Copies n bytes of an object or field record; false when the handle names no block or the block
// is shorter.
bool ReadObject(MemoryManager* heap, MemHandle h, uint8_t* out, uint16_t n, uint16_t* textLen = nullptr,
                char* text = nullptr, uint16_t textCap = 0) {
    // Checks the handle before locking, and then the block's size before any byte is read.
    if (!h || !SegmentOfHandle(heap, h)) return false;
    const auto* rec = static_cast<const uint8_t*>(LockBlockToRead(heap, h));
    if (!rec) return false;
    const uint32_t room = LockedBlockBytes(rec);
    if (room < n) {
        UnlockBlock(heap, h);
        return false;
    }
    std::memcpy(out, rec, n);
    if (textLen && text) {
        // The text length is in bytes 6 and 7 and the text starts at 12. A length of 30 in a block
        // of 20 bytes is cut to 8, then to one less than the buffer so that the NUL fits. Callers
        // who want the text must ask for at least 8 bytes, so that the length is known to be
        // there.
        uint16_t len = static_cast<uint16_t>(rec[6] | (rec[7] << 8));
        if (12u + len > room) len = room > 12 ? static_cast<uint16_t>(room - 12) : 0;
        if (len >= textCap) len = static_cast<uint16_t>(textCap - 1);
        std::memcpy(text, rec + 12, len);
        text[len] = 0;
        *textLen = len;
    }
    UnlockBlock(heap, h);
    return true;
}

struct Style {
    uint8_t bAttr = 0;
    uint8_t bColor = 0;
    uint16_t wFont = 0;
};

// Objects keep attribute, colour and font in the first four bytes of their record, the font low
// byte first. A record that can't be read gives the zero style.
Style StyleOfRun(MemoryManager* heap, const RunInfo& run) {
    Style s;
    if (IsObjectKind(run.kind)) {
        uint8_t rec[4] = {};
        if (ReadObject(heap, run.mhObject, rec, 4))
            s = Style{rec[0], rec[1], static_cast<uint16_t>(rec[2] | (rec[3] << 8))};
    } else {
        s = Style{run.bAttr, run.bColor, run.wFont};
    }
    return s;
}

// A colour index from a document is used only when the table has it.
uint8_t CheckedColor(const EditState* es, uint8_t color) {
    // 0xFF passes whatever the count. With 16 colours, 15 stays and 16 becomes 0.
    return color == 0xFF || color < es->wColorCount ? color : 0;
}

// Uses the set-up passed in, or else a copy of the module's table entry. 0 means that there is no
// set-up, and the caller must not divide by it.
int32_t LayoutScale(const EditState* es, const PageSetup* ps) {
    if (ps) return ps->lLayoutScale;
    EngineModuleData& module = EngineModule();
    if (es->wPageSetupIndex == kNoPageSetup || !module.lpPageSetupTable) return 0;
    PageSetup copy{};
    ReadPageSetup(es->wPageSetupIndex, &copy, module.lpPageSetupTable);
    return copy.lLayoutScale;
}

// True when end A lies behind end B in the document; for equal ends it is false.
bool IsPriorSelectionEnd(const Selection* sel) {
    return sel->dwLineA > sel->dwLineB || (sel->dwLineA == sel->dwLineB && sel->wColumnA > sel->wColumnB);
}

} // namespace

void UpdateCaretContext(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, const LineRecord* caretLine, int16_t fNoLookBack1,
                        int16_t fNoLookBack2, int16_t fObjectAtCaret, int16_t fKeepStyle) {
    // The line is copied and the cursor let go before runs are read or the parent is called. If
    // the line can't be found, nothing is changed and nobody is told.
    LineRecord caret{};
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        if (caretLine) {
            caret = *caretLine;
        } else if (const LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) {
            caret = *l;
        } else {
            return;
        }
    }
    // Kept from before the edit state is overwritten, as the notifications below depend on the
    // difference.
    const Style oldStyle{es->bCaretAttr, es->bCaretColor, es->wCaretFont};
    const uint16_t oldObject = es->wCaretObject;
    const uint16_t oldWidth = es->wCaretObjectWidth;
    const uint16_t oldHeight = es->wCaretLineHeight;

    // A line of one byte takes its style from the end of the line before it.
    LineRecord styleLine = caret;
    uint16_t column = es->wCaretColumn;
    bool lookBack = false;
    // A previous link of 0, 0 means that there is no line before, since that address belongs to
    // the document's last line.
    const bool looksBack = !fNoLookBack1 && !fNoLookBack2 && caret.UsedLen == 1 &&
                           !(caret.wPrevBlock == 0 && caret.wPrevOffset == 0);
    if (looksBack && fKeepStyle) {
        // The line before would be read only for a style that is kept.
        lookBack = true;
    } else if (looksBack) {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        if (const LineRecord* prev = lines.At(caret.wPrevBlock, caret.wPrevOffset)) {
            styleLine = *prev;
            // The column behind the last byte makes ScanLine return the run that closes the line.
            column = prev->UsedLen;
            lookBack = true;
        }
    }
    // Looking back, the caret holds no object; the line is read only for a style it takes.
    const Scan scan = lookBack && fKeepStyle ? Scan{} : ScanLine(doc, heap, styleLine, column);

    // Stays as it is when the caller keeps the style, or when a field's record can't be read.
    Style style = oldStyle;
    uint16_t object = 0, width = 2;
    bool statusSent = false;
    char status[80] = {};
    uint16_t statusLen = 0;
    bool objectCase = false;
    if (fObjectAtCaret && scan.haveByte && !lookBack) {
        const uint8_t code = scan.byteAtColumn;
        // An object starts at the caret, so the run before it is the one that reaches the column
        // and the object is the next. At column 0 nothing comes before, and the first run is the
        // object itself.
        const RunInfo& objRun = column == 0 ? scan.style : scan.next;
        const bool haveObjRun = column == 0 || scan.hasNext;
        if (haveObjRun && code == TC_FIELD && objRun.kind >= RK_FIELD) {
            objectCase = true;
            uint8_t rec[12] = {};
            char name[64] = {};
            uint16_t nameLen = 0;
            if (ReadObject(heap, objRun.mhObject, rec, 12, &nameLen, name, sizeof(name))) {
                const uint16_t options = static_cast<uint16_t>(rec[8] | (rec[9] << 8));
                const uint16_t fixed = static_cast<uint16_t>(rec[4] | (rec[5] << 8));
                const bool showsName = options & FO_LINKED;
                if ((options & FO_VISIBLE) || (es->wViewFlags & VF_SHOWHIDDENFIELDS)) {
                    object = objRun.kind;
                    if (showsName && !(es->wViewFlags & VF_FIELDNAMES)) {
                        const int n = LoadString(EngineModule().hInstance, IDS_FIELD, status, sizeof(status));
                        statusLen = static_cast<uint16_t>(n > 0 ? n : 0);
                        // Leaves a byte for the NUL: a loaded string of 7 characters leaves 72 for
                        // the name, and a longer name is cut.
                        const uint16_t room = static_cast<uint16_t>(sizeof(status) - 1 - statusLen);
                        const uint16_t take = nameLen < room ? nameLen : room;
                        std::memcpy(status + statusLen, name, take);
                        statusLen = static_cast<uint16_t>(statusLen + take);
                        status[statusLen] = 0;
                        statusSent = es->wStateFlags & SF_DRAWING;
                    }
                    const int32_t scale = LayoutScale(es, ps);
                    if (!(showsName && !(options & FO_FIXEDWIDTH)) && scale > 0) {
                        // Turns layout pixels into screen pixels: a width of 300 at scale 3125
                        // gives 3000005 / 31250 = 96. Results under 2 are raised to 2, the width
                        // of a plain caret. Even 65535 * 10000 fits in 32 bits.
                        const int32_t px = (static_cast<int32_t>(fixed) * 10000 + 5) / (10 * scale);
                        width = static_cast<uint16_t>(px < 2 ? 2 : px);
                    }
                } else {
                    // A field that is not shown counts as an object only if it is neither linked
                    // nor of fixed width; the caret stays 2 wide.
                    object = !showsName && !(options & FO_FIXEDWIDTH) ? objRun.kind : 0;
                }
                if (!fKeepStyle) style = Style{rec[0], rec[1], static_cast<uint16_t>(rec[2] | (rec[3] << 8))};
            }
        } else if (haveObjRun && (code == TC_PICTURE || code == TC_LINE || code == TC_OBJECT) &&
                   IsObjectKind(objRun.kind)) {
            objectCase = true;
            object = objRun.kind;
            uint8_t rec[6] = {};
            // This width is taken from the record unscaled, unlike a field's.
            if (ReadObject(heap, objRun.mhObject, rec, sizeof rec))
                width = static_cast<uint16_t>(rec[4] | (rec[5] << 8));
            if (!fKeepStyle) style = StyleOfRun(heap, objRun);
        }
    }
    if (!objectCase) {
        // 2 marks a caret in the text of a field, between its markers.
        object = scan.inFieldText ? 2 : 0;
        width = 2;
        if (!fKeepStyle) {
            // At a border between runs the earlier one normally gives the style. While a selection
            // has end A behind end B, the later one does: with runs of 5 and 3 bytes and column 5,
            // the second.
            const bool useNext = (es->wStateFlags & SF_SELECTION) && IsPriorSelectionEnd(sel) &&
                                 column == scan.styleEnd && scan.hasNext;
            style = StyleOfRun(heap, useNext ? scan.next : scan.style);
        }
    }
    if (lookBack) {
        object = 0;
        width = 2;
    }
    // Indexes come from the document, so they are checked before anything looks them up.
    style.bColor = CheckedColor(es, style.bColor);
    if (FontTableOf(doc)) style.wFont = CheckedFontIndex(FontTableOf(doc), style.wFont);
    es->bCaretAttr = style.bAttr;
    es->bCaretColor = style.bColor;
    es->wCaretFont = style.wFont;
    es->wCaretObject = object;
    es->wCaretObjectWidth = width;
    es->wCaretLineHeight = LineHeight(caret);
    if (es->wCaretLineHeight != oldHeight || width != oldWidth ||
        ((es->wMiscFlags & MF_OBJECTFRAME) && IsObjectKind(object)))
        es->wStateFlags |= SF_HEIGHTCHANGED;

    // The style, object and sizes are stored by now, so a parent that asks during a notification
    // gets the new values.
    if (statusSent) {
        NotifyParentText(hwnd, es, status, statusLen);
        if (!StillHasBlock(hwnd)) return;
        es->wMiscFlags |= MF_STATUSSHOWN;
    } else if (es->wMiscFlags & MF_STATUSSHOWN) {
        // The flag goes down before the call, so the empty text is sent once and not again at each
        // later move.
        es->wMiscFlags &= static_cast<uint16_t>(~MF_STATUSSHOWN);
        NotifyParentText(hwnd, es, "", 0);
        if (!StillHasBlock(hwnd)) return;
    }
    if (style.wFont != oldStyle.wFont) {
        // Without a table every change counts as a change of face.
        const uint16_t diff =
            FontTableOf(doc) ? CompareFontEntries(FontTableOf(doc), style.wFont, oldStyle.wFont) : FC_FACE;
        // One font notification at most: a change of face hides a change of size.
        if (diff & FC_FACE) {
            NotifyParent(hwnd, VXN_FONTCHANGED, es);
            if (!StillHasBlock(hwnd)) return;
        } else if (diff & FC_SIZE) {
            NotifyParent(hwnd, VXN_FONTSIZECHANGED, es);
            if (!StillHasBlock(hwnd)) return;
        }
    }
    if (style.bAttr != oldStyle.bAttr || object != oldObject || style.bColor != oldStyle.bColor) {
        NotifyParent(hwnd, VXN_CHARFORMATCHANGED, es);
        if (!StillHasBlock(hwnd)) return;
    }
    // Paragraph state comes from the caret's own line, even when the style was taken from the line
    // before.
    const auto align = static_cast<uint8_t>(caret.fLineFlags & LF_ALIGNMASK);
    if (align != es->bCaretAlign) {
        es->bCaretAlign = align;
        NotifyParent(hwnd, VXN_ALIGNMENTCHANGED, es);
        if (!StillHasBlock(hwnd)) return;
    }
    const auto spacing = static_cast<uint8_t>((caret.fLineFlags & LF_SPACINGMASK) >> LF_SPACINGSHIFT);
    if (spacing != es->bCaretSpacing) {
        es->bCaretSpacing = spacing;
        NotifyParent(hwnd, VXN_SPACINGCHANGED, es);
        if (!StillHasBlock(hwnd)) return;
    }
    if (caret.mhRuler != es->mhCaretRuler) {
        es->mhCaretRuler = caret.mhRuler;
        NotifyRulerChanged(hwnd, doc, es, heap, &caret);
    }
}

} // namespace kw::rtc
