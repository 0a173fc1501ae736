/*
 * Paints the view from its top line down. FindTopLine says where to start, and PaintVisibleLines
 * follows the chain of lines and fills what they leave free with background. PaintView answers the
 * window's own paint request, PaintViewIntoDC and PaintViewForeign draw into other DCs, and
 * PaintViewRect repaints one rectangle through ScrollAndRepaint. These four draw no lines while
 * SF_DRAWING is clear; PaintView then shows the snapshot, if there is one.
 */
#include "richtext/engine/view_paint.h"

#include <algorithm>

#include "richtext/engine/lifecycle.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Line positions are 32-bit but a RECT here takes 16-bit values. Without the limit, 40000 would
// wrap to -25536 and the band would land above the window.
int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// The line at the window top, its top y and its line number.
struct TopLine {
    uint16_t block = 0;
    uint16_t offset = 0;
    // Negative when the line begins above the window top, positive when there is a gap above it.
    int32_t y = 0;
    uint32_t number = 0;
};

TopLine FindTopLine(DocContext* doc, EditState* es, MemoryManager* heap) {
    TopLine top;
    if (es->wOptionFlags & OF_FREESCROLL) {
        top.block = es->wViewTopBlock;
        top.offset = es->wViewTopOffset;
        top.y = -es->wViewTopY;
        top.number = es->dwViewTopLine;
        return top;
    }
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    StepLinesByHeight(doc, es, heap, static_cast<int16_t>(-es->wCaretLineTop), &top.block, &top.offset,
                      &overshoot, &lines, &pageEnds, 0);
    top.y = -overshoot;
    top.number = es->dwCaretLine + static_cast<uint32_t>(lines);
    return top;
}

} // namespace

void PaintVisibleLines(HWND hwnd, HDC hdc, DocContext* doc, EditState* es, MemoryManager* heap,
                       Selection* sel, const RECT* clipBox) {
    HBRUSH brush = 0;
    COLORREF background = 0;
    GetBackgroundBrush(hwnd, hdc, es, &brush, &background);
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    if (!LineStoreExists(doc, heap)) {
        FillBackground(hdc, clipBox, es, brush);
        return;
    }
    TopLine top = FindTopLine(doc, es, heap);
    if (top.y > clipBox->top) {
        const RECT gap{clipBox->left, clipBox->top, clipBox->right,
                       Clamp16(std::min<int32_t>(top.y, clipBox->bottom))};
        FillBackground(hdc, &gap, es, brush);
    }
    LineCursor lines(heap, doc->hglbLineTable);
    uint16_t b = top.block, o = top.offset;
    int32_t y = top.y;
    uint32_t number = top.number;
    // The guard ends the walk after at most dwLineCount + 1 steps, even if the links run in a
    // circle.
    for (uint32_t guard = 0; guard <= es->dwLineCount && y < clipBox->bottom; ++guard) {
        const LineRecord* found = lines.At(b, o);
        if (!found) break;
        const LineRecord line = *found;
        // A line that is not shown takes no height, but it still counts in number below.
        if (LineShown(es, &line)) {
            const int32_t bottom = y + LineHeight(line);
            if (bottom > clipBox->top) {
                // The band is the part of the line inside the clip box: a line from 90 to 110 with
                // the box starting at 100 gives 100 to 110.
                const RECT band{clipBox->left, Clamp16(std::max<int32_t>(y, clipBox->top)), clipBox->right,
                                Clamp16(std::min<int32_t>(bottom, clipBox->bottom))};
                // The cursor lets go of the table before PaintLine works on the same heap; from
                // here on only the copy in line is used.
                lines.Release();
                PaintLine(hwnd, hdc, &band, doc, es, heap, sel, &ps, PackPos(b, o), &line, y, number, brush,
                          background);
            }
            y = bottom;
        }
        // Position 0:0 is the end of the chain: that line is painted like the others, but its
        // links are not followed.
        if (b == 0 && o == 0) break;
        b = line.wNextBlock;
        o = line.wNextOffset;
        ++number;
    }
    if (y < clipBox->bottom) {
        const RECT rest{clipBox->left, Clamp16(std::max<int32_t>(y, clipBox->top)), clipBox->right,
                        clipBox->bottom};
        FillBackground(hdc, &rest, es, brush);
    }
}

void PaintView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup*) {
    if (!IsWindowVisible(hwnd)) return;
    PAINTSTRUCT paint{};
    HDC hdc = BeginPaint(hwnd, &paint);
    // BeginPaint and EndPaint run even when nothing is drawn; otherwise the area would stay
    // invalid and paint messages would keep coming.
    if (!hdc || es->hwndPreview || (es->wPaneFlags & PF_PANESSHOWN)) {
        EndPaint(hwnd, &paint);
        return;
    }
    if (!(es->wStateFlags & SF_DRAWING)) {
        if (es->hbmSnapshot) {
            HDC mem = CreateCompatibleDC(hdc);
            if (mem) {
                const HGDIOBJ old = SelectObject(mem, es->hbmSnapshot);
                BitBlt(hdc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
                       paint.rcPaint.bottom - paint.rcPaint.top, mem, paint.rcPaint.left, paint.rcPaint.top,
                       SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
            }
        }
        EndPaint(hwnd, &paint);
        return;
    }
    {
        // The DC from BeginPaint may be another one than the window's own, so it takes over that
        // origin. This comes before GetClipBox, which answers in logical units.
        HDC own = GetDC(hwnd);
        if (own && own != hdc) {
            const DWORD origin = GetViewportOrg(own);
            SetViewportOrg(hdc, static_cast<int16_t>(LOWORD(origin)), static_cast<int16_t>(HIWORD(origin)));
        }
        if (own) ReleaseDC(hwnd, own);
    }
    SetClipToRect(hdc, es, nullptr);
    RECT box{};
    GetClipBox(hdc, &box);
    PaintVisibleLines(hwnd, hdc, doc, es, heap, sel, &box);
    if (!StillHasBlock(hwnd)) return;
    // The frame goes on after the lines, which would otherwise cover it.
    if (es->wMiscFlags & MF_OBJECTFRAME) DrawPictureFrame(hdc, es);
    SelectClipRgn(hdc, 0);
    EndPaint(hwnd, &paint);
    PlaceCaret(hwnd, doc, es, heap);
}

// The caller's DC is used with the origin it already has, and it comes back without a clip region.
void PaintViewIntoDC(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     PageSetup*, HDC hdc) {
    if (!(es->wStateFlags & SF_DRAWING)) return;
    SetClipToRect(hdc, es, nullptr);
    RECT box{};
    GetClipBox(hdc, &box);
    PaintVisibleLines(hwnd, hdc, doc, es, heap, sel, &box);
    SelectClipRgn(hdc, 0);
}

void PaintViewForeign(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup*) {
    // The empty pair only marks the window as painted; the drawing itself goes to the foreign DC.
    PAINTSTRUCT paint{};
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    if (!(es->wStateFlags & SF_DRAWING) || !es->hdcForeign) return;
    HDC own = GetDC(hwnd);
    if (own) {
        const DWORD origin = GetViewportOrg(own);
        SetViewportOrg(es->hdcForeign, static_cast<int16_t>(LOWORD(origin)),
                       static_cast<int16_t>(HIWORD(origin)));
        ReleaseDC(hwnd, own);
    }
    PaintViewRect(hwnd, doc, es, heap, sel, nullptr);
}

void PaintViewRect(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                   const RECT* rect) {
    if (!(es->wStateFlags & SF_DRAWING)) return;
    const RECT box = rect ? *rect : ViewRect(es);
    const bool store = LineStoreExists(doc, heap);
    // Without a line store the top is put at the bottom of the box, so the gap below covers the
    // whole box with background.
    const TopLine top = store ? FindTopLine(doc, es, heap) : TopLine{0, 0, box.bottom, 0};
    if (top.y > box.top) {
        // The document starts below the window top.
        DrawingDC dc(hwnd, es);
        if (dc.get()) {
            HBRUSH brush = 0;
            COLORREF background = 0;
            GetBackgroundBrush(hwnd, dc, es, &brush, &background);
            const RECT gap{box.left, box.top, box.right, Clamp16(std::min<int32_t>(top.y, box.bottom))};
            FillBackground(dc, &gap, es, brush);
        }
    }
    if (!store) return;
    ScrollAndRepaint(hwnd, &box, doc, es, heap, sel, nullptr, PackPos(top.block, top.offset), top.y, 0,
                     top.number, kRepaintFrom);
}

} // namespace kw::rtc
