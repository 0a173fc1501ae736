/*
 * Draws one laid-out line, showing text, marks, page-end line and selection in the order in which
 * they must cover each other. PaintLine turns the clip's left edge into a column, finds the run
 * holding it and follows the run chain, filling a RunPaint for PaintRun and moving its positions
 * on by the widths that come back. Small scope classes hold each run's record and font, so both
 * are given back however a pass ends. The selection is inverted last because it works on finished
 * pixels. The dotted and dashed patterns are made on first use and kept in the EditState.
 */
#include "richtext/store/line_paint.h"

#include <algorithm>

#include "richtext/store/caret_context.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/module_data.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_draw.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Serves both as the byte that is drawn and as the index into a font's width table, so an empty
// selected line is widened by exactly this character.
constexpr uint8_t kPilcrow = 0xB6;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast to 16 bits would give
// -25536 and turn a rectangle inside out.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

RECT MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) {
    return RECT{Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}

// The object or field record of a run, locked while the scope lives.
class LockedRecord {
public:
    // Leaves get() null for a text or tab run, a run without a handle, and a handle that has no
    // segment or cannot be locked, so callers test the pointer and not the run's kind.
    LockedRecord(MemoryManager* heap, const TextRun* run) : heap_(heap) {
        if (!run || !IsObjectKind(run->wKind) || !run->mhObject || !SegmentOfHandle(heap, run->mhObject))
            return;
        bytes_ = static_cast<const uint8_t*>(LockBlock(heap, run->mhObject));
        if (!bytes_) return;
        handle_ = run->mhObject;
        size_ = LockedBlockBytes(bytes_);
        // StyleOf reads bytes 1 to 3 without a check of its own, so a record shorter than four
        // bytes is unlocked at once and treated as absent.
        if (size_ < 4) Release();
    }
    ~LockedRecord() { Release(); }
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;
    const uint8_t* get() const { return bytes_; }
    uint32_t size() const { return size_; }

private:
    // Clearing bytes_ makes a second call harmless, which matters because the constructor may
    // already have released the block when the destructor runs.
    void Release() {
        if (bytes_) UnlockBlock(heap_, handle_);
        bytes_ = nullptr;
        size_ = 0;
    }
    MemoryManager* heap_;
    MemHandle handle_ = 0;
    const uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

// A font of the run made from its screen LOGFONT, selected for as long as the scope lives.
class RunFont {
public:
    RunFont(HDC hdc, const FontEntry* entry) : hdc_(hdc) {
        if (!entry) return;
        font_ = FontServiceCreate(&entry->ScreenHalf.lf);
        // When no font could be created the DC keeps the font it had, and the destructor then has
        // nothing to undo.
        if (font_) old_ = SelectObject(hdc, font_);
    }
    ~RunFont() {
        if (!font_) return;
        // The old font goes back first, since GDI does not delete an object properly while it is
        // selected into a DC.
        SelectObject(hdc_, old_);
        DeleteObject(font_);
    }
    RunFont(const RunFont&) = delete;
    RunFont& operator=(const RunFont&) = delete;

private:
    HDC hdc_;
    HFONT font_ = 0;
    HGDIOBJ old_ = 0;
};

// The paragraph mark or the line-break mark at the end of a line that ends hard.
void DrawReturnMark(HDC hdc, const RECT* clip, EditState* es, const LineRecord* line, int32_t x, int32_t top,
                    const FontEntry* font, COLORREF colour, COLORREF background) {
    if (line->fLineFlags & LF_SOFTEND) {
        DrawLineBreakMark(hdc, es, line, x, top);
        return;
    }
    if (!font) return;
    RunFont selected(hdc, font);
    const COLORREF oldText = SetTextColor(hdc, colour);
    const COLORREF oldBack = SetBkColor(hdc, background);
    const char mark = static_cast<char>(kPilcrow);
    // Puts the mark on the baseline shared by the line: with a line ascent of 20 and a font ascent
    // of 12 the character cell starts 8 pixels below the line's top.
    const int32_t y = top + line->wAscent - font->ScreenHalf.tm.tmAscent;
    ExtTextOut(hdc, static_cast<int>(x), static_cast<int>(y), ETO_CLIPPED, clip, &mark, 1, nullptr);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBack);
}

// The font and colour bytes of a run: its own for text and tabs, its record's for the others.
struct RunStyle {
    uint16_t font = 0;
    uint8_t colour = 0;
};
RunStyle StyleOf(const TextRun* run, const uint8_t* record) {
    if (!IsObjectKind(run->wKind)) return {run->wFont, run->bColor};
    if (!record) return {};
    // The font index is stored low byte first, so bytes 0x02 and 0x01 give 0x0102, which is 258.
    return {static_cast<uint16_t>(record[2] | (record[3] << 8)), record[1]};
}

// Takes 64-bit edges so that a sum such as top plus line height cannot overflow before MakeRect
// clamps it. An empty or reversed cell paints nothing, which lets callers pass an x outside the
// clip without testing it.
void FillCell(HDC hdc, EditState* es, int64_t left, int64_t top, int64_t right, int64_t bottom,
              HBRUSH brush) {
    if (right <= left || bottom <= top) return;
    const RECT r = MakeRect(left, top, right, bottom);
    FillBackground(hdc, &r, es, brush);
}

} // namespace

COLORREF ColourOf(const DocContext* doc, const EditState* es, uint8_t index) {
    if (!doc->lpColorTable || index >= es->wColorCount) return 0;
    return static_cast<const uint32_t*>(doc->lpColorTable)[index];
}

bool LineShown(const EditState* es, const LineRecord* line) {
    if (!(line->fLineFlags & LF_VISIBLE)) return false;
    return !(line->fLineFlags & LF_HIDDEN) || (es->wViewFlags & VF_SHOWHIDDEN);
}

// The brush alone is used when there is no background bitmap, and also when no drawing hook is
// installed. The hook receives the scroll position along with the rectangle.
void FillBackground(HDC hdc, const RECT* rect, EditState* es, HBRUSH brush) {
    if (!es->hbmBackground) {
        FillRect(hdc, rect, brush);
        return;
    }
    if (View().drawBackgroundBitmap)
        View().drawBackgroundBitmap(hdc, rect, static_cast<int32_t>(es->dwScrollX), &es->qwViewY,
                                    es->hbmBackground, brush);
    else
        FillRect(hdc, rect, brush);
}

void FillLineLeft(HDC hdc, const RECT* clip, EditState* es, const LineRecord* line, int32_t x, int32_t top,
                  HBRUSH brush) {
    FillCell(hdc, es, std::max<int32_t>(clip->left, 0), top, x, int64_t{top} + LineHeight(*line), brush);
}

void FillLineRight(HDC hdc, const RECT* clip, EditState* es, const LineRecord* line, int32_t x, int32_t top,
                   HBRUSH brush) {
    FillCell(hdc, es, x, top, clip->right, int64_t{top} + LineHeight(*line), brush);
}

namespace {

// Builds a one-pixel-high monochrome strip as wide as the view, white with a black dash at each
// multiple of period. The caller owns the result, and 0 means the view has no width or GDI failed.
HBITMAP MakePatternBitmap(HDC hdc, EditState* es, int period, int dark) {
    const int width = es->rcView.right;
    if (width <= 0) return 0;
    HBITMAP bitmap = CreateBitmap(width, 1, 1, 1, nullptr);
    if (!bitmap) return 0;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) {
        DeleteObject(bitmap);
        return 0;
    }
    const HGDIOBJ old = SelectObject(mem, bitmap);
    PatBlt(mem, 0, 0, width, 1, WHITENESS);
    // The last dash is cut at the right edge: with width 9, period 4 and dark 2, dashes start at
    // 0, 4 and 8, and the one at 8 is a single pixel.
    for (int x = 0; x < width; x += period) PatBlt(mem, x, 0, std::min(dark, width - x), 1, BLACKNESS);
    // The bitmap must leave the memory DC before the DC goes, because it is selected into another
    // one when it is blitted.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bitmap;
}

// A monochrome mark blitted in black with SRCAND; nothing when no memory DC can be made.
void BlitMark(HDC hdc, HBITMAP mark, int x, int y, int width, int height, int sourceX) {
    if (!mark || width <= 0 || height <= 0) return;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return;
    const HGDIOBJ old = SelectObject(mem, mark);
    // Blitting a monochrome bitmap to a colour DC maps 0 bits to the text colour and 1 bits to the
    // background colour. With black and white set, SRCAND blackens the mark's pixels and leaves
    // the rest of the destination as it was.
    const COLORREF oldText = SetTextColor(hdc, 0);
    const COLORREF oldBack = SetBkColor(hdc, 0xFFFFFF);
    BitBlt(hdc, x, y, width, height, mem, sourceX, 0, SRCAND);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBack);
    SelectObject(mem, old);
    DeleteDC(mem);
}

} // namespace

HBITMAP MakeDottedLineBitmap(HDC hdc, EditState* es) {
    return MakePatternBitmap(hdc, es, 2, 1);
}

HBITMAP MakeDashedLineBitmap(HDC hdc, EditState* es) {
    return MakePatternBitmap(hdc, es, 4, 2);
}

void DrawPageEndLine(HDC hdc, const RECT* clip, EditState* es, const LineRecord* line, int32_t top) {
    const bool dotted = (line->fLineFlags & LF_PAGEEND) != 0;
    // A reference, so the strip made below is stored in the EditState and reused for later lines.
    // If making it fails the field stays 0 and the next call tries again.
    HBITMAP& pattern = dotted ? es->hbmDottedLine : es->hbmDashedLine;
    if (!pattern) pattern = dotted ? MakeDottedLineBitmap(hdc, es) : MakeDashedLineBitmap(hdc, es);
    if (!pattern) return;
    const int left = std::max<int>(clip->left, 0);
    const int y = top + LineHeight(*line) - 1;
    BITMAP bm{};
    GetObject(pattern, sizeof bm, &bm);
    // Limited by the strip's own width as well as the clip, so the blit does not read past the end
    // of the bitmap.
    const int width = std::min<int>(clip->right, bm.bmWidth) - left;
    // The source x equals the window x, which keeps the dots in phase when only part of a line is
    // repainted: a clip starting at 3 continues with pixel 3 of the pattern.
    BlitMark(hdc, pattern, left, y, width, 1, left);
}

void DrawLineBreakMark(HDC hdc, EditState* es, const LineRecord* line, int32_t x, int32_t top) {
    // Centres the mark in the text height: ascent 12, descent 4 and a mark 6 high give top + 8 -
    // 3, so top + 5.
    const int y = top + (line->wAscent + line->wDescent) / 2 - es->bBreakMarkHeight / 2;
    BlitMark(hdc, EngineModule().hbmBreakMark, x, y, es->bBreakMarkWidth, es->bBreakMarkHeight, 0);
}

void PaintLine(HWND hwnd, HDC hdc, const RECT* clip, DocContext* doc, EditState* es, MemoryManager* heap,
               Selection* sel, const PageSetup* ps, uint32_t linePos, const LineRecord* line, int32_t top,
               uint32_t lineNumber, HBRUSH brush, COLORREF background) {
    if (!(es->wStateFlags & SF_DRAWING) || !LineShown(es, line)) return;
    // Position 0 is the last line of the document, and it gets no return mark.
    const bool lastLine = linePos == 0;
    const bool returnMark = (es->wViewFlags & VF_SHOWRETURNS) && (line->fLineFlags & LF_HARDEND) && !lastLine;
    int32_t x = 0, layoutX = 0, alignS = 0, alignL = 0;
    // Gives the first column to paint and, through the pointers, where that column starts in
    // window and layout units. The column can begin left of the clip, when the clip edge cuts
    // through a character.
    const uint16_t column =
        LineXToColumn(doc, es, heap, ps, linePos, line, clip->left, &x, &layoutX, &alignS, &alignL, 1);
    FontTable* table = FontTableOf(doc);
    if (column < line->UsedLen) {
        LineScope scope(doc, es, heap, ps, linePos, line);
        uint16_t runStart = 0, rb = 0, ro = 0;
        LocateTextPos(doc, heap, line, column, &runStart, &rb, &ro);
        const uint16_t align = line->fLineFlags & LF_ALIGNMASK;
        const bool justified = scope.IsJustified() && BuildJustifyTable(scope);
        if (align == 1 || align == 2 || x >= 1) FillLineLeft(hdc, clip, es, line, x, top, brush);

        RunPaint p;
        p.hwnd = hwnd;
        p.hdc = hdc;
        p.clip = *clip;
        p.doc = doc;
        p.es = es;
        p.heap = heap;
        p.ps = scope.ps;
        p.scope = &scope;
        p.line = line;
        p.linePos = linePos;
        p.x = x;
        // Undoes scrolling and alignment to get the measurer's coordinate: x 50, scroll 100 and
        // alignment 30 give 120.
        p.screenX = x + static_cast<int32_t>(es->dwScrollX) - alignS;
        p.layoutX = layoutX;
        p.alignScreen = alignS;
        p.alignLayout = alignL;
        p.top = top;
        p.offset = column;
        p.brush = brush;
        p.justified = justified;

        RunCursor runs(heap, doc->hglbRunTable);
        // Bytes of the first run that lie before the starting column. It is reset to 0 after that
        // run, as later runs are painted from their beginning.
        uint16_t inRun = static_cast<uint16_t>(column - runStart);
        // Bounds the walk, so a run chain that loops back on itself still ends.
        uint32_t left = runs.WalkLimit();
        bool reachedEnd = false;
        RunStyle lastStyle;
        int32_t xBeforeLast = x;
        bool lastIsEndMarker = false;
        while (ro != 0 && left-- > 0) {
            const TextRun* found = runs.At(rb, ro);
            if (!found) break;
            // p.run points at this copy, which lives for one pass of the loop, so a run painter
            // must not keep the pointer.
            const TextRun run = *found;
            LockedRecord record(heap, &run);
            const bool object = IsObjectKind(run.wKind);
            p.run = &run;
            p.runPos = PackPos(rb, ro);
            p.record = record.get();
            p.recordBytes = record.size();
            p.lastRun = run.wNextOffset == 0;
            if (object) {
                // An object takes one byte of the line, so it is painted whole or not at all. A
                // text run of 10 bytes entered at byte 4 has 6 left.
                p.count = static_cast<uint16_t>(inRun < 1 ? 1 - inRun : 0);
            } else {
                p.count = static_cast<uint16_t>(run.wStyleLen > inRun ? run.wStyleLen - inRun : 0);
            }
            const RunStyle style = StyleOf(&run, record.get());
            LockedFontEntry font(table, CheckedFontIndex(table, style.font));
            p.font = font.get();
            // Set afresh for each run, so the shade of one field does not carry over to the run
            // behind it.
            p.background = background;
            // The options word sits in bytes 8 and 9, hence the size test before it is read.
            if (run.wKind >= RK_FIELD && record.get() && record.size() >= 12) {
                const uint16_t options = static_cast<uint16_t>(record.get()[8] | (record.get()[9] << 8));
                if ((options & FO_VISIBLE) && (es->wViewFlags & VF_SHADEFIELDS)) {
                    HBRUSH unused = 0;
                    GetEraseBrush(hwnd, hdc, es, &unused, &p.background);
                }
            }
            {
                RunFont selected(hdc, font.get());
                const COLORREF oldText = SetTextColor(hdc, ColourOf(doc, es, style.colour));
                const COLORREF oldBack = SetBkColor(hdc, p.background);
                // Remembered for the return mark, which goes in front of the last run when that
                // run is a field's end marker.
                xBeforeLast = p.x;
                PaintRun(&p);
                SetTextColor(hdc, oldText);
                SetBkColor(hdc, oldBack);
            }
            // Screen and layout positions advance by separate widths, and PaintRun has to have set
            // both before this point.
            p.x += p.screenWidth;
            p.screenX += p.screenWidth;
            p.layoutX += p.layoutWidth;
            p.offset = static_cast<uint16_t>(p.offset + p.count);
            inRun = 0;
            if (p.lastRun) {
                reachedEnd = true;
                lastStyle = style;
                // p.offset has already moved past the run, so offset - 1 is its last byte.
                lastIsEndMarker = run.wKind == RK_TAB && scope.text && p.offset >= 1 &&
                                  p.offset <= line->UsedLen && scope.text[p.offset - 1] == TC_FIELDEND;
                break;
            }
            // Tested after the last-run case, so a line whose final run crosses the clip edge
            // still reaches the mark code, while an earlier stop leaves reachedEnd false.
            if (p.x > clip->right) break;
            rb = run.wNextBlock;
            ro = run.wNextOffset;
        }
        if (reachedEnd && returnMark) {
            LockedFontEntry font(table, CheckedFontIndex(table, lastStyle.font));
            DrawReturnMark(hdc, clip, es, line, lastIsEndMarker ? xBeforeLast : p.x, top, font.get(),
                           ColourOf(doc, es, lastStyle.colour), background);
        }
    } else {
        // No text lies at or right of the clip's left edge, so the full clip width is background.
        FillLineRight(hdc, clip, es, line, clip->left, top, brush);
        if (returnMark && line->UsedLen == 0) {
            const int32_t start = LineColumnToX(doc, es, heap, ps, linePos, line, 0);
            RunCursor runs(heap, doc->hglbRunTable);
            const TextRun* first = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
            if (start >= 0) {
                // No record is locked here, so a line that starts with an object gets font 0 and
                // colour 0 for its mark.
                const RunStyle style = first ? StyleOf(first, nullptr) : RunStyle{};
                LockedFontEntry font(table, CheckedFontIndex(table, style.font));
                DrawReturnMark(hdc, clip, es, line, start, top, font.get(), ColourOf(doc, es, style.colour),
                               background);
            }
        }
    }
    if (IsPageEnd(*line)) DrawPageEndLine(hdc, clip, es, line, top);
    // Has to follow all other drawing: a run or fill painted after the inversion would wipe out
    // the highlight.
    if (es->wStateFlags & SF_SELECTION) {
        const RECT band = MakeRect(clip->left, top, clip->right, int64_t{top} + LineHeight(*line));
        InvertLineRange(hdc, &band, doc, es, heap, sel, ps, linePos, line, lineNumber);
    }
}

int16_t InvertLineRange(HDC hdc, const RECT* lineRect, DocContext* doc, EditState* es, MemoryManager* heap,
                        Selection* sel, const PageSetup* ps, uint32_t linePos, const LineRecord* line,
                        uint32_t lineNumber) {
    if (!(es->wStateFlags & SF_DRAWING) || !sel || !LineShown(es, line)) return 0;
    auto xOf = [&](uint16_t column) { return LineColumnToX(doc, es, heap, ps, linePos, line, column); };
    // Gives an empty line a visible highlight as wide as a paragraph mark in its first run's font.
    // The result is 0 when there is no such run, it is an object, or its font cannot be had.
    auto emptyWidth = [&]() -> int32_t {
        RunCursor runs(heap, doc->hglbRunTable);
        const TextRun* first = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
        if (!first || IsObjectKind(first->wKind)) return 0;
        FontTable* table = FontTableOf(doc);
        LockedFontEntry font(table, CheckedFontIndex(table, first->wFont));
        return font ? font->ScreenHalf.awWidths[kPilcrow] : 0;
    };
    // Ends the walk after 65536 ranges should the list be circular.
    uint32_t guard = 0x10000;
    for (const Selection* range = sel; range && guard-- > 0; range = range->lpNextRange) {
        uint32_t startLine = range->dwLineA, endLine = range->dwLineB;
        uint16_t startColumn = range->wColumnA, endColumn = range->wColumnB;
        if (startLine > endLine || (startLine == endLine && startColumn > endColumn)) {
            std::swap(startLine, endLine);
            std::swap(startColumn, endColumn);
        }
        if (lineNumber < startLine || lineNumber > endLine) continue;
        int32_t left = 0, right = 0;
        bool widen = false;
        if (startLine == endLine) {
            left = xOf(startColumn);
            right = xOf(endColumn);
        } else if (lineNumber == startLine) {
            left = xOf(startColumn);
            right = xOf(line->UsedLen);
            widen = true;
        } else if (lineNumber == endLine) {
            left = xOf(0);
            right = xOf(endColumn);
        } else {
            left = xOf(0);
            right = xOf(line->UsedLen);
            widen = true;
        }
        if (widen && line->UsedLen == 0 && left == right) right += emptyWidth();
        if (right <= 0) continue;
        RECT r = MakeRect(std::max<int32_t>(left, lineRect->left), lineRect->top,
                          std::min<int32_t>(right, lineRect->right), lineRect->bottom);
        // Inverting the same pixels twice restores them, so a second call with an unchanged
        // selection removes the highlight.
        if (r.left < r.right) InvertRect(hdc, &r);
    }
    return 0;
}

} // namespace kw::rtc
