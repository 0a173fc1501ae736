/*
 * Answers the window messages that read the engine's fonts and those that replace its default
 * font. The readers turn wParam into a table entry, lock it, and return a cached handle, a flag or
 * a filled FontRecord. Both setters go through SetFontMsg, which puts the font into entry 0, or
 * adds it to an empty table, then formats a selection, measures the lines again and renews the
 * caret context. Drawing is held off during that work and the view is refreshed only on request.
 */
#include "richtext/store/font_messages.h"

#include <cstring>

#include "richtext/store/caret_context.h"
#include "richtext/store/char_format.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_devices.h"
#include "richtext/store/format_links.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kScreenHalf = 0;
constexpr uint16_t kPrinterHalf = 1;

// wParam names an entry, or the caret font with -1; false when the index names none.
bool EntryIndex(const EditState* es, const FontTable* t, WPARAM w, uint16_t* index) {
    // Only the low 16 bits count, so 0xFFFF also means the caret font. In a table of 3 entries, 2
    // is accepted and 3 refused.
    const uint16_t n = static_cast<int16_t>(w) == -1 ? es->wCaretFont : static_cast<uint16_t>(w);
    if (!t || n >= t->wCount) return false;
    *index = n;
    return true;
}

// One handle per half stays with the table; it is made again when the half's LOGFONT changed.
HFONT HandOut(FontTable* t, uint16_t half, const LOGFONT& lf) {
    HFONT& cached = t->ahfontHandedOut[half];
    if (cached && std::memcmp(&t->alfHandedOut[half], &lf, sizeof lf) == 0) return cached;
    // The table owns the handle, so a caller must not delete it. A handle given out earlier
    // becomes invalid here once the same half is asked for with another LOGFONT.
    if (cached) DeleteObject(cached);
    cached = FontServiceCreate(&lf);
    t->alfHandedOut[half] = lf;
    return cached;
}

LRESULT StyleFont(EngineBlock* b, WPARAM w, uint16_t half) {
    FontTable* t = FontTableOf(&b->doc);
    uint16_t n = 0;
    // The half can come straight from a message's lParam and indexes the cached handles, so it is
    // checked before use.
    if (half > kPrinterHalf || !EntryIndex(&b->edit, t, w, &n)) return 0;
    LockedFontEntry e(t, n);
    if (!e) return 0;
    return HandOut(t, half, half == kScreenHalf ? e->ScreenHalf.lf : e->PrinterHalf.lf);
}

// Fills the record from one half; the face is the one the device realises for it.
LRESULT DescribeFont(EngineBlock* b, WPARAM w, LPARAM l, bool printer) {
    FontTable* t = FontTableOf(&b->doc);
    auto* record = reinterpret_cast<FontRecord*>(l);
    uint16_t n = 0;
    if (!record || !EntryIndex(&b->edit, t, w, &n)) return 0;
    {
        // The entry is locked only while it is copied; the device work below uses the caller's
        // record alone.
        LockedFontEntry e(t, n);
        if (!e) return 0;
        record->nSize = e.key()->nSize;
        record->lf = printer ? e->PrinterHalf.lf : e->ScreenHalf.lf;
    }
    record->crColor = 0;
    const EditState& es = b->edit;
    if (auto* colours = static_cast<const COLORREF*>(b->doc.lpColorTable);
        colours && es.bCaretColor < es.wColorCount)
        record->crColor = colours[es.bCaretColor];
    const HDC device = printer ? PrinterIC(t) : CreateIC("DISPLAY", "", "", nullptr);
    if (device) {
        {
            SelectedFont font(device, FontServiceCreate(&record->lf), true);
            GetTextFace(device, LF_FACESIZE, record->lf.lfFaceName);
        }
        // The inner scope has already taken the font out of the device. Only the screen context
        // was created here; the printer's is borrowed from PrinterIC and must stay.
        if (!printer) DeleteDC(device);
    }
    return 1;
}

uint8_t StyleOfLogFont(const LOGFONT& lf) {
    return static_cast<uint8_t>((lf.lfUnderline ? FS_UNDERLINE : 0) | (lf.lfItalic ? FS_ITALIC : 0) |
                                (lf.lfStrikeOut ? FS_STRIKEOUT : 0) |
                                (lf.lfWeight > FW_NORMAL ? FS_BOLD : 0));
}

} // namespace

void SetFontMsg(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, HFONT font,
                uint16_t redraw, uint16_t sizeMode) {
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS)) return;
    FontTable* t = FontTableOf(doc);
    FontRecord record{};
    // A null font, or a handle that does not yield a whole LOGFONT, changes nothing, but the
    // refresh at the end still runs if asked for.
    if (font && t && GetObject(font, sizeof record.lf, &record.lf) == sizeof record.lf) {
        // The earlier state of the bit is kept and put back later, so a window whose drawing was
        // already off stays that way.
        const uint16_t drawing = es->wStateFlags & SF_DRAWING;
        es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
        record.lf.lfFaceName[LF_FACESIZE - 1] = 0;
        const uint8_t mask = static_cast<uint8_t>((sizeMode & FM_SIZEMODE) | FM_ALL);
        const ATOM atom = record.lf.lfFaceName[0] ? AddAtom(record.lf.lfFaceName) : 0;
        if (atom && t->wCount == 0) {
            // FindOrAddFont works from the record and is not given this atom, so the reference
            // taken above is returned here.
            DeleteAtom(atom);
            const int16_t n = FindOrAddFont(&record, StyleOfLogFont(record.lf), sizeMode & FM_SIZEMODE, t);
            if (n >= 0) {
                es->wCaretFont = static_cast<uint16_t>(n);
                es->bCaretAttr = StyleOfLogFont(record.lf);
            }
        } else if (atom) {
            LockedArray array(t);
            if (array) {
                ScreenDevice screen(t);
                const HDC ic = (sizeMode & kSizePrinterPixels) ? PrinterIC(t) : 0;
                // This reference into the array stays good because the LockedArray above keeps the
                // array from growing.
                FontTableEntry& first = t->lpEntries[0];
                // The entry held one reference of the face it names; it now holds the new one.
                const ATOM replaced = first.wFaceAtom;
                first.bStyle = StyleOfLogFont(record.lf);
                // The height must be converted on the device whose pixels it is in: the printer
                // when sizeMode says so and a context exists, else the screen.
                first.nSize = FontHeightToSize(ic ? ic : screen.hdc(), record.lf.lfHeight);
                first.wFaceAtom = atom;
                // The new reference was taken before the old one is dropped. When the same face is
                // set again, a count of 1 goes to 2 and back to 1, so the atom survives.
                if (replaced) DeleteAtom(replaced);
                es->wCaretFont = 0;
                es->bCaretAttr = first.bStyle;
                t->fMeasure = 0;
                RebuildFontEntry(t, 0, &record, mask);
                t->fMeasure = 1;
            } else {
                DeleteAtom(atom);
            }
        }
        if (es->wStateFlags & SF_SELECTION) {
            ApplyCharFormatToSelection(hwnd, doc, es, heap, sel, nullptr, mask, &record);
            if (es->wViewFlags & VF_WRAP) ReformatRange(hwnd, doc, es, heap, sel, nullptr);
        }
        ForEachLine(doc, heap, [&](LineRecord* line) {
            // The lines' heights follow their fonts, so each line is measured again and its change
            // is added to the document height, which keeps the total in step.
            const int32_t delta = CALCLINEHEIGHT(doc, es, heap, line, 1);
            AddDocHeight(es, delta);
        });
        UpdateCaretContext(hwnd, doc, es, heap, sel, nullptr, nullptr, 0, 0, 0, 0);
        es->wStateFlags |= drawing;
    }
    if (redraw && Links().refreshView) Links().refreshView(hwnd, doc, es, heap, sel);
}

LRESULT OnGetStyleFont(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return StyleFont(b, wParam, LOWORD(lParam));
}

LRESULT OnWmGetFont(HWND, EngineBlock* b, WPARAM, LPARAM) {
    return StyleFont(b, static_cast<WPARAM>(-1), kScreenHalf);
}

LRESULT OnGetPrinterFont(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    if (b->edit.wOptionFlags & OF_NOEDITS) return 0;
    return DescribeFont(b, wParam, lParam, true);
}

LRESULT OnGetScreenFont(HWND, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return DescribeFont(b, wParam, lParam, false);
}

LRESULT OnIsScreenFont(HWND, EngineBlock* b, WPARAM wParam, LPARAM) {
    FontTable* t = FontTableOf(&b->doc);
    uint16_t n = 0;
    if (!(b->edit.wViewFlags & VF_SCREENFONTS) || !EntryIndex(&b->edit, t, wParam, &n)) return 0;
    LockedFontEntry e(t, n);
    return e ? e->fScreenFont : 0;
}

LRESULT OnSetDefaultFont(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    SetFontMsg(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, static_cast<HFONT>(wParam),
               LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT OnWmSetFont(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    // WM_SETFONT carries only a redraw flag, so the size mode is 0 and the font's height is taken
    // as screen pixels.
    SetFontMsg(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, static_cast<HFONT>(wParam),
               LOWORD(lParam), 0);
    return 0;
}

} // namespace kw::rtc
