// The print stream: a cursor walks the lines and runs of a print run and fills the run's item
// block with one item per call, measured in printer pixels by the layout's own measurer.
#include <algorithm>
#include <cstring>
#include <string>

#include "richtext/engine/services_print.h"
#include "richtext/print/pages/print_run.h"
#include "richtext/print/pictures/picture_draw.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/field_record.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/run_measure.h"
#include "richtext/store/store_cursor.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The mark doubles as the heading's level: a smaller bLineMark ranks higher, and a mark of 0 is no
// heading at all.
bool IsHeading(const LineRecord& line) {
    return (line.bLineState == 1 || line.bLineState == 6) && line.bLineMark >= 1;
}

// Height of the body band in printer pixels, the limit that pr.lUsed is tested against.
int32_t AreaHeight(const EditState* es) {
    return es->rcBodyBand.bottom - es->rcBodyBand.top;
}

// The item block sized for `extra` bytes after the head, zeroed, with the target and the page
// position filled; null when it cannot grow.
PrintItem* NewItem(EditState* es, uint8_t kind, uint32_t extra) {
    PrintState& pr = es->prPrint;
    if (!pr.hglbItem) return nullptr;
    // All items share one block, so the previous item's pointer ends here. It is unlocked first
    // because GlobalReAlloc may move the block.
    if (pr.lpItem) {
        GlobalUnlock(pr.hglbItem);
        pr.lpItem = nullptr;
    }
    const DWORD bytes = static_cast<DWORD>(sizeof(PrintItem) + extra + 1);
    if (GlobalSize(pr.hglbItem) < bytes) {
        const HGLOBAL grown = GlobalReAlloc(pr.hglbItem, bytes, GMEM_MOVEABLE);
        // On failure the old handle stays in pr, so the block is not lost.
        if (!grown) return nullptr;
        pr.hglbItem = grown;
    }
    auto* item = static_cast<PrintItem*>(GlobalLock(pr.hglbItem));
    if (!item) return nullptr;
    pr.lpItem = item;
    std::memset(item, 0, sizeof *item);
    item->kind = kind;
    item->dc = pr.hdc;
    item->area = es->rcBodyBand;
    // The item's top is the height already used on the page; yOffset later lowers it within the
    // line.
    item->y = pr.lUsed;
    return item;
}

// Leaves the cursor where it is. PaginatePrint then meets the same line again on the next call,
// unless the line itself ends the page and NextLine steps on.
PrintItem* PageEnd(EditState* es) {
    return NewItem(es, PI_PAGEEND, 0);
}

// The arguments of one PaginatePrint call, bundled for the helpers. It must not outlive that call,
// as ps may point to a local copy.
struct Walk {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    const PageSetup* ps;
};

// How the look-ahead ended: Move when a line no longer fits, Hard when a line ends its page
// itself, Forced when the window asked for a break before a heading, End when the group closed or
// the lines ran out with no break needed.
enum class Ahead { Move, Hard, Forced, End };

// Measures ahead from the heading the cursor stands on whether its group still fits the page,
// and sets the line that a page must break before.
void LookAheadHeadingGroup(const Walk& w) {
    EditState* es = w.es;
    PrintState& pr = es->prPrint;
    const int32_t areaH = AreaHeight(es);
    uint32_t pos = PackPos(es->pcPrint.wLineBlock, es->pcPrint.wLineOffset);
    uint32_t number = es->pcPrint.dwLine;
    // These are line numbers counted from 0, while dwBreakBefore and dwAheadEnd count from 1 so
    // that 0 can mean none; hence the + 1 when they are stored.
    uint32_t candidate = number, stop = number, forced = 0;
    uint8_t level = pr.bLevel;
    int64_t used = pr.lUsed;
    Ahead outcome = Ahead::End;
    LineRecord line;
    // The walk limit stops the loop even if the line links form a ring.
    for (uint32_t left = LineWalkLimit(w.doc->hglbLineTable); left > 0; --left) {
        if (!ReadLineRecord(w.doc, w.heap, pos, &line)) break;
        const int32_t h = GetLineMetrics(w.doc, es, w.heap, w.ps, &line).height;
        stop = number;
        // With an area of 1000 and 900 used, a line of 150 calls for a move. A line of 1200
        // doesn't, since it would not fit an empty page either.
        if (used + h > areaH && h <= areaH) {
            outcome = Ahead::Move;
            break;
        }
        if (line.fLineFlags & LF_PAGEEND) {
            outcome = Ahead::Hard;
            stop = number + 1;
            break;
        }
        used += h;
        // Position 0 is the last line of the chain, so nothing follows it.
        if (pos == 0) break;
        pos = PackPos(line.wNextBlock, line.wNextOffset);
        ++number;
        if (!ReadLineRecord(w.doc, w.heap, pos, &line)) break;
        if (line.bLineState == 4) {
            // A line of state 4 sets the level that later headings are compared with, but doesn't
            // close the group or become a break candidate.
            level = line.bLineMark;
        } else if (IsHeading(line)) {
            const LRESULT answer = ReportLineItem(w.hwnd, w.doc, es, w.heap, &line, number, true);
            // The notification can destroy the control, and es with it, so nothing in es may be
            // touched before this check.
            if (!StillHasBlock(w.hwnd)) return;
            if (answer) {
                outcome = Ahead::Forced;
                forced = number;
                stop = number;
                break;
            }
            // A heading of equal or higher rank starts a new group: after level 2, a 2 or a 1
            // stops the walk, while a 3 continues it.
            if (line.bLineMark <= level) {
                stop = number;
                break;
            }
            level = line.bLineMark;
            candidate = number;
        } else if (line.bLineState == 3) {
            stop = number;
            break;
        }
    }
    switch (outcome) {
    // On an empty page a move would gain nothing and only leave a blank page, so no break is set.
    case Ahead::Move: pr.dwBreakBefore = pr.lUsed > 0 ? candidate + 1 : 0; break;
    case Ahead::Hard: pr.dwBreakBefore = stop + 1; break;
    case Ahead::Forced: pr.dwBreakBefore = forced + 1; break;
    case Ahead::End: break;
    }
    // Headings numbered below this are already covered, and PaginatePrint doesn't measure ahead
    // from them again.
    pr.dwAheadEnd = stop + 1;
}

// The text a field prints: its bound value, else its own text; a single-line field up to the
// first CR.
std::string FieldText(const Walk& w, const TextRun& run, const uint8_t* record, uint32_t room,
                      const FieldRecord& fr) {
    std::string text;
    // Only linked fields look for a bound value. If one is found but can't be locked, the text
    // stays empty; the field's own text is not used in its place.
    const MemHandle value = (fr.fOptions & FO_LINKED) ? FindFieldValue(w.doc, w.es, run.wKind) : 0;
    if (value) {
        if (const auto* v = static_cast<const char*>(LockBlockToRead(w.heap, value))) {
            const uint32_t vroom = LockedBlockBytes(v);
            uint32_t len = 0;
            while (len < vroom && len < 0xFFFF && v[len]) ++len;
            text.assign(v, len);
            UnlockBlock(w.heap, value);
        }
    } else {
        // The stored length is cut to the bytes really present after the head. The caller must
        // have checked that room covers a whole FieldRecord, or the subtraction would wrap.
        text.assign(reinterpret_cast<const char*>(record + sizeof fr),
                    std::min<uint32_t>(fr.wTextLen, room - sizeof fr));
    }
    if (!(fr.fOptions & FO_MULTILINE)) {
        const size_t cr = text.find('\r');
        if (cr != std::string::npos) text.resize(cr);
    }
    return text;
}

// A text item of the bytes with the printer half of the font: its font made from the printer
// LOGFONT, its advance widths from the printer width table (or the justified blanks' widths), and
// its baseline on the line's, moved for a script attribute as the screen moves it.
PrintItem* TextItem(const Walk& w, const uint8_t* bytes, uint16_t n, uint16_t font, uint8_t attr, uint8_t colour,
                    int32_t x, const JustifyEntry* (*blank)(const DocContext*, uint16_t), uint16_t column) {
    // Room for n characters, their NUL, a padding byte and n widths of two bytes. For n = 4 the
    // widths start at offset 6 and end at 14, which is 4 * 3 + 2.
    PrintItem* item = NewItem(w.es, PI_TEXT, static_cast<uint32_t>(n) * 3u + 2u);
    if (!item) return nullptr;
    LockedFontEntry entry(FontTableOf(w.doc), CheckedFontIndex(FontTableOf(w.doc), font));
    // The widths stand after the characters and their NUL, on an even offset.
    auto* widths = reinterpret_cast<int16_t*>(PrintItemText(item) + ((n + 2u) & ~1u));
    std::memcpy(PrintItemText(item), bytes, n);
    int32_t total = 0;
    for (uint16_t i = 0; i < n; ++i) {
        // Without a font entry the characters have zero width and the item gets no font.
        int32_t cw = entry ? entry->PrinterHalf.awWidths[bytes[i]] : 0;
        if (blank && bytes[i] == ' ')
            if (const JustifyEntry* j = blank(w.doc, static_cast<uint16_t>(column + i))) cw = j->lLayoutStretched;
        // Widths are stored in 16 bits and clamped, while the total adds the unclamped value.
        widths[i] = static_cast<int16_t>(std::clamp<int32_t>(cw, -32768, 32767));
        total += cw;
    }
    item->colour = colour;
    item->x = x;
    item->width = total;
    item->length = n;
    item->widths = widths;
    item->a1 = kNoWrap;
    if (entry) {
        const TEXTMETRIC& tm = entry->PrinterHalf.tm;
        // Puts the text's baseline on the line's: a line ascent of 40 and a font ascent of 30
        // lower the text by 10, plus any script drop.
        const int32_t drop = w.es->pcPrint.lLineAscent - tm.tmAscent + ScriptDrop(tm, attr);
        item->yOffset = static_cast<int16_t>(std::clamp<int32_t>(drop, -32768, 32767));
        // The font belongs to this item; PaginatePrint calls ReleasePrintItemFont before it builds
        // the next one.
        item->handle = vm_font_create_indirect(&entry->PrinterHalf.lf);
    }
    return item;
}

// Reads a little-endian 16-bit value byte by byte, so the address needs no alignment.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Builds a picture item in one of six kinds, metafile or DIB by sizing mode, standing on the
// line's baseline.
PrintItem* PictureItem(const Walk& w, const uint8_t* record, uint32_t room, MemHandle handle, int32_t x) {
    if (room < sizeof(PictureObject)) return nullptr;
    PictureObject pic;
    std::memcpy(&pic, record, sizeof pic);
    const PageSetup& ps = *w.ps;
    const int32_t sx = ps.lLayoutScale, sy = ps.lLayoutScaleY;
    // Scales are in thousandths: an ascent of 500 at a scale of 2000 gives 1000 printer pixels.
    const int32_t ascent = pic.ascent * sy / 1000, descent = pic.descent * sy / 1000;
    int32_t screen = 0, width = 0;
    RunObjectWidthPicture(w.heap, w.ps, handle, &screen, &width);
    // A picture that has both handles prints from its DIB.
    const bool metafile = pic.metafile && !pic.dib;
    // Modes above 2 fall back to kPictureResizable, because option indexes the three-entry kind
    // tables below.
    const uint16_t option = pic.sizeMode <= 2 ? pic.sizeMode : uint16_t{kPictureResizable};
    static constexpr uint8_t kDibKinds[] = {PI_DIB, PI_DIBSTRETCHED, PI_DIBKEEPRATIO};
    static constexpr uint8_t kMetaKinds[] = {PI_METAFILE, PI_METASTRETCHED, PI_METAKEEPRATIO};
    PrintItem* item = NewItem(w.es, metafile ? kMetaKinds[option] : kDibKinds[option], 0);
    if (!item) return nullptr;
    item->height = ascent + descent;
    item->width = width;
    item->x = x;
    const int32_t lineAscent = w.es->pcPrint.lLineAscent;
    // A picture lower than the line's ascent is moved down to the baseline: 60 - 45 = 15. A taller
    // one stays at the line's top.
    if (lineAscent - ascent > 0) item->yOffset = static_cast<int16_t>(lineAscent - ascent);
    // The item takes the picture's own handle, not a duplicate, so the picture has to exist until
    // the item is drawn.
    item->handle = metafile ? pic.metafile : pic.dib;
    if (metafile) {
        item->srcX = pic.bounds[0];
        item->srcY = pic.bounds[1];
        // The metafile's source extent is the span of its bounds: from 20 to 120 gives 100.
        item->a1 = pic.bounds[2] - pic.bounds[0];
        item->a2 = pic.bounds[3] - pic.bounds[1];
    }
    if (option == kPictureOriginalSize) {
        // A positive offset shifts the picture on the page, in printer pixels. For a DIB a
        // negative one crops the source instead: -12 leaves x alone and sets srcX to 12.
        if (pic.offsetX > 0) item->x += pic.offsetX * sx / 1000;
        if (pic.offsetY > 0) item->yOffset = static_cast<int16_t>(item->yOffset + pic.offsetY * sy / 1000);
        if (metafile) {
            item->vpX = pic.offsetX * sx / 1000;
            item->vpY = pic.offsetY * sy / 1000;
            item->vpWidth = pic.naturalWidth * sx / 1000;
            item->vpHeight = pic.naturalHeight * sy / 1000;
        } else {
            int32_t vw = 0, vh = 0;
            PictureVisibleSize(&pic, &vw, &vh);
            item->a1 = vw;
            item->a2 = vh;
            item->srcX = pic.offsetX < 0 ? -pic.offsetX : 0;
            item->srcY = pic.offsetY < 0 ? -pic.offsetY : 0;
        }
    } else if (!metafile && pic.dib) {
        if (const auto* bits = static_cast<const uint8_t*>(GlobalLock(pic.dib))) {
            BITMAPINFOHEADER h;
            std::memcpy(&h, bits, sizeof h);
            item->a1 = h.biWidth;
            // A top-down DIB has a negative height; its size is the absolute value.
            item->a2 = h.biHeight < 0 ? -h.biHeight : h.biHeight;
            GlobalUnlock(pic.dib);
        }
    }
    return item;
}

// The item of the cursor's run, or null when the run gives none (a mark) with *skip set.
PrintItem* RunItem(const Walk& w, const LineScope& scope, RunMeasure& m, const TextRun& run, uint16_t end,
                   bool* skip) {
    EditState* es = w.es;
    PrintCursor& c = es->pcPrint;
    PrintState& pr = es->prPrint;
    *skip = false;
    const int32_t x = c.lX;
    const uint16_t column = pr.wColumn;
    if (IsTextKind(run.wKind)) {
        // The caller ensures that the column lies before end, so the difference can't wrap.
        const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(run.wStyleLen, end - column));
        const bool justified = m.justified;
        PrintItem* item = TextItem(w, scope.text + column, n, run.wFont, run.bAttr, run.bColor, x,
                                   justified ? FindJustifyEntry : nullptr, column);
        if (item) {
            // The column moves by the whole run even when the text was cut. A run of 10 at column
            // 8 with end 12 prints 4 characters and sets 18, which ends the line's run loop.
            pr.wColumn = static_cast<uint16_t>(column + run.wStyleLen);
            // Advances by the item's own width, so stretched blanks of a justified line are
            // included.
            c.lX += item->width;
        }
        return item;
    }
    if (run.wKind == RK_TAB) {
        PrintItem* item = NewItem(es, PI_TAB, 0);
        if (!item) return nullptr;
        item->x = x;
        item->width = m.layoutWidth;
        pr.wColumn = static_cast<uint16_t>(column + 1);
        c.lX += m.layoutWidth;
        return item;
    }
    if (run.wKind == RK_MARK3 || run.wKind == RK_MARK4 || !run.mhObject) {
        // These runs print nothing, but the column must still pass the characters they occupy, at
        // least one for kinds from RK_LINE on, or later text would be taken from the wrong place.
        pr.wColumn = static_cast<uint16_t>(column + std::max<uint16_t>(run.wStyleLen, run.wKind >= RK_LINE ? 1 : 0));
        *skip = true;
        return nullptr;
    }
    const auto* record = static_cast<const uint8_t*>(LockBlockToRead(w.heap, run.mhObject));
    if (!record) {
        *skip = true;
        // An object that can't be read is passed over as its one character in the line.
        ++pr.wColumn;
        return nullptr;
    }
    const uint32_t room = LockedBlockBytes(record);
    PrintItem* item = nullptr;
    const int32_t sy = w.ps->lLayoutScaleY;
    if (run.wKind == RK_PICTURE) {
        item = PictureItem(w, record, room, run.mhObject, x);
    } else if (run.wKind == RK_LINE || run.wKind == RK_OBJECT) {
        item = NewItem(es, run.wKind == RK_LINE ? PI_LINEDRAWING : PI_OBJECT, 0);
        // The ascent and descent are two-byte values at offsets 6 and 8, so 10 bytes are needed.
        if (item && room >= 10) {
            const int32_t ascent = Word(record + 6) * sy / 1000, descent = Word(record + 8) * sy / 1000;
            item->height = ascent + descent;
            // A line drawing rests with its full height on the baseline, while an object keeps its
            // descent below it.
            const int32_t lift = c.lLineAscent - (run.wKind == RK_LINE ? item->height : ascent);
            if (lift > 0) item->yOffset = static_cast<int16_t>(lift);
            if (run.wKind == RK_OBJECT) item->widths = record;
            if (run.wKind == RK_LINE && room >= 16) std::memcpy(&item->srcX, record + 12, 4);
        }
        if (item) {
            item->x = x;
            item->width = m.layoutWidth;
        }
    } else if (room >= sizeof(FieldRecord)) {
        FieldRecord fr;
        std::memcpy(&fr, record, sizeof fr);
        const std::string text = FieldText(w, run, record, room, fr);
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0x3FFF));
        item = TextItem(w, reinterpret_cast<const uint8_t*>(text.data()), n, fr.wFont, fr.bAttr, fr.bColor, x,
                        nullptr, 0);
        if (item) {
            const bool multi = fr.fOptions & FO_MULTILINE;
            const bool right = (fr.fOptions & FO_ALIGN) == 1;
            // Kept before a fixed width replaces it, because right alignment needs the real text
            // width: fixed 200 and text 150 shift x by 50.
            const int32_t textWidth = item->width;
            if (fr.wFixedWidth) item->width = fr.wFixedWidth;
            if (multi) {
                item->a1 = fr.wFixedWidth ? fr.wFixedWidth : kNoWrap;
                item->a2 = right ? 2 : 1;
            } else if (right && fr.wFixedWidth) {
                item->x += fr.wFixedWidth - textWidth;
            }
            // A positive measured width wins, so the item is as wide as the step the cursor takes
            // below.
            item->width = m.layoutWidth > 0 ? m.layoutWidth : item->width;
        }
    }
    UnlockBlock(w.heap, run.mhObject);
    if (item) {
        // An object or field counts as one character of the line, however long its printed text
        // is.
        ++pr.wColumn;
        c.lX += m.layoutWidth;
    }
    return item;
}

// Moves the cursor on to the next line that takes printer height.
void NextLine(const Walk& w, const LineRecord& line) {
    EditState* es = w.es;
    PrintCursor& c = es->pcPrint;
    PrintState& pr = es->prPrint;
    ++c.dwLine;
    if (pr.bFlags & PRF_DIALOG) {
        // The abort procedure runs once per finished line. It may dispatch messages that close the
        // control, so es is checked again before further use.
        if (!CallAbortProc(es, pr.hdc)) EngineModule().wPrintAbort = 1;
        if (!StillHasBlock(w.hwnd)) return;
    }
    uint32_t pos = PackPos(line.wNextBlock, line.wNextOffset);
    LineRecord next;
    // Lines without printer height are skipped but still counted, so dwLine keeps matching the
    // position.
    while (c.dwLine < c.dwLineCount && ReadLineRecord(w.doc, w.heap, pos, &next) &&
           !TakesPrinterHeight(es, next)) {
        ++c.dwLine;
        if (pos == 0) break;
        pos = PackPos(next.wNextBlock, next.wNextOffset);
    }
    c.wLineBlock = PosBlock(pos);
    c.wLineOffset = PosOffset(pos);
    pr.wColumn = 0;
    // The next PaginatePrint call tests c.lLineHeight before anything is placed, so the new line's
    // metrics have to be ready now.
    if (c.dwLine < c.dwLineCount) PrepareLineMetrics(w.doc, es, w.heap, w.ps, &c);
}

} // namespace

// Returns one item per call: a page end, the next run of the line, or a line end after its last
// run. Null means the lines, the page range or the job have ended, or that an item could not be
// made. The item lives in the shared block until the next call. This code only reads pr.lUsed and
// pr.wPage, so they must be current before each call.
PrintItem* PaginatePrint(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* given,
                         PageRangeRecord* range) {
    PrintCursor& c = es->pcPrint;
    PrintState& pr = es->prPrint;
    if (c.dwLine >= c.dwLineCount) return nullptr;
    if ((pr.bFlags & PRF_DIALOG) && EngineModule().wPrintAbort) return nullptr;
    if (range && pr.wPage > RangeLast(range)) return nullptr;
    ReleasePrintItemFont(es);
    PageSetup copy;
    const Walk w{hwnd, doc, es, heap, LayoutPageSetup(es, given, &copy)};
    const uint32_t pos = PackPos(c.wLineBlock, c.wLineOffset);
    LineRecord line;
    if (!ReadLineRecord(doc, heap, pos, &line)) return nullptr;
    const int32_t areaH = AreaHeight(es);
    // Counted from 1 to match dwHeadingDone, dwBreakBefore and dwAheadEnd.
    const uint32_t number = c.dwLine + 1;
    const bool finalOnly = pos == 0 && line.UsedLen <= 1;
    // With an area of 1000 and 950 used, a line of 80 starts a new page. A line of 1100 doesn't,
    // or it would ask for page ends forever.
    if (c.lLineHeight + static_cast<int64_t>(pr.lUsed) > areaH && areaH >= c.lLineHeight && !finalOnly) {
        // This page end also serves a break planned before the same line, so the plan is dropped.
        if (pr.dwBreakBefore == number) pr.dwBreakBefore = 0;
        return PageEnd(es);
    }
    if (pr.wColumn == 0 && pr.dwHeadingDone != number && IsHeading(line)) {
        // Set before the page ends below: the same heading comes back on the next call and must
        // not be reported twice.
        pr.dwHeadingDone = number;
        pr.bLevel = line.bLineMark;
        const LRESULT answer = ReportLineItem(hwnd, doc, es, heap, &line, c.dwLine, true);
        if (!StillHasBlock(hwnd)) return nullptr;
        if (answer) return PageEnd(es);
        ReportLineItem(hwnd, doc, es, heap, &line, c.dwLine, false);
        if (!StillHasBlock(hwnd)) return nullptr;
        // If dwAheadEnd is 20, a heading numbered 15 relies on the earlier look-ahead, while one
        // numbered 20 or more measures anew.
        if (pr.dwAheadEnd <= number) LookAheadHeadingGroup(w);
        if (!StillHasBlock(hwnd)) return nullptr;
        if (pr.dwBreakBefore == number) {
            pr.dwBreakBefore = 0;
            // At the top of a page the planned break is already met and needs no item.
            if (pr.lUsed > 0) return PageEnd(es);
        }
    }
    const uint16_t end = TextEndOf(line, pos);
    // A run offset of 0 marks the end of the run chain; an exhausted line falls through to its
    // line end.
    if (c.wRunOffset != 0 && pr.wColumn < end) {
        LineScope scope(doc, es, heap, w.ps, pos, &line);
        RunMeasure m = scope.Measure(MM_COUNT);
        m.justified = scope.IsJustified() && BuildJustifyTable(scope);
        int32_t alignS = 0, alignL = 0;
        AlignmentOffsets(scope, &alignS, &alignL);
        RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
        for (uint32_t left = RunWalkLimit(doc->hglbRunTable); c.wRunOffset != 0 && pr.wColumn < end && left > 0;
             --left) {
            const TextRun* at = runs.At(c.wRunBlock, c.wRunOffset);
            if (!at) break;
            const TextRun run = *at;
            m.run = at;
            m.runPos = PackPos(c.wRunBlock, c.wRunOffset);
            m.offset = pr.wColumn;
            m.countLimit = static_cast<uint16_t>(end - pr.wColumn);
            // The cursor's x includes the alignment offset, while the measurer works from the
            // line's unshifted start: 340 with an offset of 100 gives 240.
            m.layoutX = c.lX - alignL;
            m.screenWidth = m.layoutWidth = 0;
            m.consumed = 0;
            MeasureRun(&m);
            // The cursor steps on before the item is built, so the next call continues with the
            // following run and a skipped run isn't met again.
            c.wRunBlock = run.wNextBlock;
            c.wRunOffset = run.wNextOffset;
            bool skip = false;
            PrintItem* item = RunItem(w, scope, m, run, end, &skip);
            if (item) return item;
            // No item and no skip means the item could not be built, which ends the stream.
            if (!skip) return nullptr;
        }
    }
    if (pr.dwAheadEnd == number) pr.dwAheadEnd = 0;
    PrintItem* item;
    // A line that ends its page gives a page end in place of a line end, and that fulfils any
    // planned break.
    if (line.fLineFlags & LF_PAGEEND) {
        pr.dwBreakBefore = 0;
        item = PageEnd(es);
    } else {
        // A last line of only the final character takes no room, as pagination counts it.
        item = NewItem(es, PI_LINEEND, 0);
        if (item) item->height = finalOnly ? 0 : c.lLineHeight;
    }
    if (!item) return nullptr;
    NextLine(w, line);
    if (!StillHasBlock(hwnd)) return nullptr;
    // Taken from pr again, because NextLine may have let message handlers run since the item was
    // built.
    return static_cast<PrintItem*>(pr.lpItem);
}

} // namespace kw::rtc
