// Drawing the print stream's items on the target and carrying out its page ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "richtext/engine/services_print.h"
#include "richtext/print/pages/print_run.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Draws one print item at a time on its target DC and moves the page count on. RenderPage is the
// entry: it chooses a drawing routine by the item's kind, or only counts lines and pages while the
// page lies outside the range. Line ends add their height to prPrint.lUsed, and a line end that no
// longer fits, or an explicit page end, runs PageEndSequence, which closes the page and opens the
// next. Fonts made for text items are released once the item is handled, and the routines put the
// DC's selected objects back after use.
int32_t Left(const PrintItem* item) {
    return item->area.left + item->x;
}
int32_t Top(const PrintItem* item) {
    return item->area.top + item->y + item->yOffset;
}

// An index beyond the colour table, or a document without one, gives black.
COLORREF ItemColour(const DocContext* doc, const EditState* es, uint8_t index) {
    const auto* colours = static_cast<const COLORREF*>(doc->lpColorTable);
    return colours && index < es->wColorCount ? colours[index] : RGB(0, 0, 0);
}

// The fitted size of a source of sw x sh kept in its aspect inside w x h. The ratios are kept to
// millionths, so that a source of a few pixels in a box of thousands does not lose them.
void FitAspect(int32_t sw, int32_t sh, int32_t* w, int32_t* h) {
    // A size of 0 or below on either side leaves *w and *h as they are, which also keeps the
    // divisions below away from 0.
    if (*w <= 0 || *h <= 0 || sw <= 0 || sh <= 0) return;
    constexpr int64_t kScale = 1000000;
    const int64_t fx = sw * kScale / *w, fy = sh * kScale / *h;
    if (fx <= 0 || fy <= 0) return;
    // The larger ratio belongs to the side that fills the box, and the other side shrinks. A 100 x
    // 50 source in 200 x 200 gives fx 500000 and fy 250000, so the width stays 200 and the height
    // becomes 50000000 / 500000 = 100.
    if (fy > fx)
        *w = static_cast<int32_t>(sw * kScale / fy);
    else if (fx > fy)
        *h = static_cast<int32_t>(sh * kScale / fx);
}

void DrawTextItem(DocContext* doc, EditState* es, PrintItem* item) {
    if (item->width <= 0 || item->length == 0) return;
    const HDC dc = item->dc;
    const HGDIOBJ old = SelectObject(dc, item->handle);
    SetTextColor(dc, ItemColour(doc, es, item->colour));
    SetBkMode(dc, TRANSPARENT);
    LOGFONT lf{};
    GetObject(item->handle, sizeof lf, &lf);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    HFONT small = 0;
    // A real character height above the one asked for means the face does not come that small, so
    // Small Fonts is tried. A request of -6 answered by a height of 12 with internal leading 2
    // compares 6 with 10 and switches. If the new font cannot be made, the item's own stays
    // selected.
    if (std::abs(lf.lfHeight) < tm.tmHeight - tm.tmInternalLeading) {
        std::strncpy(lf.lfFaceName, "Small Fonts", LF_FACESIZE - 1);
        small = vm_font_create_indirect(&lf);
        if (small) {
            SelectObject(dc, small);
            GetTextMetrics(dc, &tm);
        }
    }
    const auto* widths = static_cast<const int16_t*>(item->widths);
    // With a2 at 0 the text is one unbroken line; otherwise a2 is the alignment and a1 the wrap
    // width.
    if (item->a2 == 0) {
        ExtTextOut(dc, Left(item), Top(item), 0, nullptr, PrintItemText(item), item->length, widths);
    } else {
        DrawWrappedText(static_cast<int16_t>(item->a2), item->a1, dc, Left(item), Top(item), PrintItemText(item),
                        item->length, tm.tmAscent + tm.tmDescent + tm.tmExternalLeading, widths);
    }
    // The old font is selected back before the small one is deleted, since a selected object must
    // not be deleted. The item's own font stays alive for ReleasePrintItemFont.
    SelectObject(dc, old);
    if (small) DeleteObject(small);
}

// The drawing's segments (the chain's head is in srcX), in printer pixels from the item's box.
void DrawLineItem(MemoryManager* heap, PrintItem* item) {
    const HDC dc = item->dc;
    const int saved = SaveDC(dc);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    const int32_t x = Left(item), y = Top(item);
    IntersectClipRect(dc, x, y, x + item->width, y + item->height);
    MemHandle segment = 0;
    // The handle is stored as four raw bytes starting at srcX, so it is copied out bytewise rather
    // than converted from a coordinate.
    std::memcpy(&segment, &item->srcX, 4);
    // A chain that links back into itself stops after as many segments as could exist.
    for (uint32_t guard = 0x10000; segment && guard > 0; --guard) {
        if (!SegmentOfHandle(heap, segment)) break;
        const auto* s = static_cast<const uint8_t*>(LockBlockToRead(heap, segment));
        if (!s) break;
        MemHandle next = 0;
        // 14 bytes cover the link at 0, the kind at 4 and four signed 16-bit coordinates at 6 to
        // 13, low byte first. A shorter block is not drawn and ends the chain, as next stays 0; a
        // kind other than 0 is skipped but its link is followed.
        if (LockedBlockBytes(s) >= 14) {
            std::memcpy(&next, s, 4);
            const auto coord = [&](int at) { return static_cast<int16_t>(s[at] | (s[at + 1] << 8)); };
            if (s[4] == 0) {
                MoveTo(dc, x + coord(6), y + coord(8));
                LineTo(dc, x + coord(10), y + coord(12));
            }
        }
        // The link was copied out first, because s must not be read after the unlock.
        UnlockBlock(heap, segment);
        segment = next;
    }
    SelectObject(dc, old);
    RestoreDC(dc, saved);
}

void DrawDibItem(HWND hwnd, EditState* es, PrintItem* item) {
    const HDC dc = item->dc;
    // The foreign DC is borrowed and never released here; one from GetDC is released as soon as
    // the resolution is read. Without either, 96 dots per inch is assumed.
    const HDC screen = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    const int32_t screenX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int32_t screenY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen && !es->hdcForeign) ReleaseDC(hwnd, screen);
    SelectClipRgn(dc, 0);
    HPALETTE oldPalette = 0;
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY && EngineModule().hpalHalftone) {
        oldPalette = SelectPalette(dc, EngineModule().hpalHalftone, FALSE);
        RealizePalette(dc);
    }
    int32_t w = item->width, h = item->height;
    if (item->kind == PI_DIB) {
        // Keeps the picture's physical size by scaling its pixels from screen to target
        // resolution: 480 pixels at 96 dots per inch become 480 * 300 / 96 = 1500 on a 300 dot
        // printer. PI_DIBSTRETCHED fills the item's box as it is.
        w = screenX > 0 ? item->a1 * GetDeviceCaps(dc, LOGPIXELSX) / screenX : item->a1;
        h = screenY > 0 ? item->a2 * GetDeviceCaps(dc, LOGPIXELSY) / screenY : item->a2;
    } else if (item->kind == PI_DIBKEEPRATIO) {
        FitAspect(item->a1, item->a2, &w, &h);
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    DrawDibStretched(dc, Left(item), Top(item), w, h, item->handle, item->srcX, item->srcY, item->a1, item->a2,
                     SRCCOPY);
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
}

// Plays the item's metafile with its box's top-left at device point (x, y) of dc.
void PlayMetafileItem(HDC dc, const PrintItem* item, int32_t x, int32_t y, bool clip) {
    // The mode is set first because window and viewport extents only take effect in a scalable
    // mapping mode.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, item->srcX, item->srcY);
    SetWindowExt(dc, item->a1, item->a2);
    if (item->kind == PI_METAFILE) {
        SetViewportOrg(dc, x + item->vpX, y + item->vpY);
        SetViewportExt(dc, item->vpWidth, item->vpHeight);
        // Clipping follows the mapping calls since IntersectClipRect takes logical coordinates,
        // here the metafile's own window.
        if (clip) IntersectClipRect(dc, item->srcX, item->srcY, item->srcX + item->a1, item->srcY + item->a2);
    } else {
        int32_t w = item->width, h = item->height;
        // Window extents may be negative to flip an axis; FitAspect does nothing for negative
        // sizes, so it gets the absolute values.
        if (item->kind == PI_METAKEEPRATIO) FitAspect(std::abs(item->a1), std::abs(item->a2), &w, &h);
        SetViewportOrg(dc, x, y);
        SetViewportExt(dc, w, h);
    }
    PlayMetaFile(dc, item->handle);
}

// A display target (the preview's monitor) maps printer pixels onto fewer device pixels, which the
// metafile's own mapping would replace: there the picture is played at printer size into a bitmap
// and the bitmap is copied through the target's mapping.
void DrawMetafileItem(PrintItem* item) {
    const HDC dc = item->dc;
    // The metafile's records can change mapping, clipping and selected objects, so the whole DC
    // state is saved and brought back at the end.
    const int saved = SaveDC(dc);
    const int32_t x = Left(item), y = Top(item);
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY) {
        PlayMetafileItem(dc, item, x, y, true);
    } else if (item->width > 0 && item->height > 0) {
        const HDC memory = CreateCompatibleDC(dc);
        const HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, item->width, item->height) : 0;
        if (bitmap) {
            const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
            const HPALETTE halftone = EngineModule().hpalHalftone;
            HPALETTE oldPalette = 0, oldMemoryPalette = 0;
            if (halftone) {
                oldPalette = SelectPalette(dc, halftone, FALSE);
                RealizePalette(dc);
                oldMemoryPalette = SelectPalette(memory, halftone, FALSE);
                RealizePalette(memory);
            }
            const RECT all{0, 0, static_cast<int16_t>(item->width), static_cast<int16_t>(item->height)};
            // A new bitmap has undefined contents, and a metafile need not paint its whole box, so
            // the ground is made white first.
            FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            const int memorySaved = SaveDC(memory);
            PlayMetafileItem(memory, item, 0, 0, false);
            // Brings the memory DC back to plain pixel mapping before BitBlt, which would
            // otherwise read its source through the metafile's mapping.
            RestoreDC(memory, memorySaved);
            BitBlt(dc, x, y, item->width, item->height, memory, 0, 0, SRCCOPY);
            if (oldMemoryPalette) SelectPalette(memory, oldMemoryPalette, FALSE);
            if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
            // The bitmap has to leave the memory DC before it can be deleted.
            SelectObject(memory, oldBitmap);
            DeleteObject(bitmap);
        }
        if (memory) DeleteDC(memory);
    }
    RestoreDC(dc, saved);
}

void CountPage(EditState* es) {
    es->prPrint.lUsed = 0;
    ++es->prPrint.wPage;
    ++es->wPrintPage;
}

void PageEndSequence(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PrintItem* item,
                     PageRangeRecord* range) {
    // The order gives each band its page number: the footer is printed before CountPage raises
    // wPrintPage, and the header of the next page after it.
    ReportPageItem(hwnd, doc, es, heap);
    if (!StillHasBlock(hwnd)) return;
    if (!PageFooter(hwnd, es, range)) return;
    CountPage(es);
    // Stops before NEWFRAME once the range is done, because PrintDocument ends the last page
    // itself; a second NEWFRAME would eject an empty sheet. Without a range there is no limit.
    if (range && es->prPrint.wPage > RangeLast(range)) return;
    Escape(item->dc, NEWFRAME, 0, nullptr, nullptr);
    if (!StillHasBlock(hwnd)) return;
    if (es->prPrint.bFlags & PRF_DIALOG) UpdatePrintProgress(es);
    PageHeader(hwnd, es, range);
}

// The abort procedure, where a progress dialog set one up; false when the window lost its block.
bool AskAbort(HWND hwnd, EditState* es, HDC dc) {
    if (!(es->prPrint.bFlags & PRF_DIALOG)) return true;
    // A refusal only sets the module's flag, which PrintDocument reads to choose ABORTDOC. The
    // return value speaks of the window alone, since the procedure may let messages through that
    // destroy it.
    if (!CallAbortProc(es, dc)) EngineModule().wPrintAbort = 1;
    return StillHasBlock(hwnd);
}

} // namespace

// Only text items own their handle; for the other kinds it is just cleared, not deleted. Clearing
// also makes a repeated call harmless.
void ReleasePrintItemFont(EditState* es) {
    auto* item = static_cast<PrintItem*>(es->prPrint.lpItem);
    if (!item) return;
    if (item->kind == PI_TEXT && item->handle) DeleteObject(item->handle);
    item->handle = 0;
}

void DrawWrappedText(int16_t alignment, int32_t wrap, HDC dc, int32_t x, int32_t y, const char* text,
                     uint16_t length, int32_t lineHeight, const int16_t* widths) {
    uint16_t start = 0;
    while (start < length) {
        uint16_t i = start, lastBreak = 0;
        int32_t width = 0, widthAtBreak = 0;
        bool hardEnd = false;
        for (; i < length; ++i) {
            if (text[i] == '\r') {
                hardEnd = true;
                break;
            }
            // Without a width table each character counts as 0, so lines end only at carriage
            // returns.
            const int32_t w = widths ? widths[i] : 0;
            // Asking for i > start puts at least one character on each line, so a wrap width below
            // a single character still ends. With widths of 10 and a wrap of 50, "ab cdef"
            // overflows at "e" and goes back to the break after the blank, leaving "ab " with
            // width 30.
            if (width + w > wrap && i > start) {
                if (lastBreak > start) {
                    i = lastBreak;
                    width = widthAtBreak;
                }
                break;
            }
            width += w;
            if (text[i] == ' ' || text[i] == '-') {
                lastBreak = static_cast<uint16_t>(i + 1);
                widthAtBreak = width;
            }
        }
        // A blank the line was broken after stands past the edge the line is aligned on.
        int32_t shown = width;
        if (i > start && text[i - 1] == ' ' && widths) shown -= widths[i - 1];
        // In that example the blank is taken off, shown is 20 and the right-aligned line starts at
        // x + 50 - 20 = x + 30. kNoWrap gives no edge to align on, so the line stays at x.
        const int32_t lineX = alignment == 2 && wrap != kNoWrap ? x + wrap - shown : x;
        ExtTextOut(dc, lineX, y, 0, nullptr, text + start, static_cast<UINT>(i - start),
                   widths ? widths + start : nullptr);
        y += lineHeight;
        start = i;
        // The carriage return and a line feed directly after it are consumed together, so the pair
        // makes one line end. Two returns in a row still move y down by an empty line.
        if (hardEnd) {
            ++start;
            if (start < length && text[start] == '\n') ++start;
        }
    }
}

void RenderPage(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PrintItem* item, PageSetup*,
                PageRangeRecord* range) {
    if (!item) return;
    PrintState& pr = es->prPrint;
    const int32_t areaH = item->area.bottom - item->area.top;
    // Pages outside the range are not drawn, yet their line and page ends still count, as
    // otherwise wPage would never reach the range's first page.
    if (OutsideRange(es, range)) {
        if (item->kind == PI_PAGEEND || item->kind == PI_LINEEND) {
            if (item->kind == PI_LINEEND) {
                if (!AskAbort(hwnd, es, item->dc)) return;
                // A line that fills the area exactly still fits: 980 used plus 20 in an area of
                // 1000 stays on the page, while 21 ends it. The sum is taken in 64 bits so that it
                // cannot overflow.
                if (int64_t{pr.lUsed} + item->height <= areaH) {
                    pr.lUsed += item->height;
                    ReleasePrintItemFont(es);
                    return;
                }
            }
            CountPage(es);
            if (pr.bFlags & PRF_DIALOG) UpdatePrintProgress(es);
        }
        // Only the run's own item has its font released; an item passed in from elsewhere leaves
        // its font with the caller.
        if (item == pr.lpItem) ReleasePrintItemFont(es);
        return;
    }
    switch (item->kind) {
    case PI_TEXT: DrawTextItem(doc, es, item); break;
    case PI_LINEEND:
        if (!AskAbort(hwnd, es, item->dc)) return;
        if (int64_t{pr.lUsed} + item->height <= areaH) {
            pr.lUsed += item->height;
            break;
        }
        PageEndSequence(hwnd, doc, es, heap, item, range);
        // Returns without touching the item, since pr belongs to an edit state whose window has
        // gone.
        if (!StillHasBlock(hwnd)) return;
        break;
    case PI_PAGEEND:
        PageEndSequence(hwnd, doc, es, heap, item, range);
        if (!StillHasBlock(hwnd)) return;
        break;
    case PI_DIB:
    case PI_DIBSTRETCHED:
    case PI_DIBKEEPRATIO: DrawDibItem(hwnd, es, item); break;
    case PI_LINEDRAWING: DrawLineItem(heap, item); break;
    case PI_METAFILE:
    case PI_METASTRETCHED:
    case PI_METAKEEPRATIO: DrawMetafileItem(item); break;
    default: break;
    }
    if (item == pr.lpItem) {
        ReleasePrintItemFont(es);
    }
}

} // namespace kw::rtc
