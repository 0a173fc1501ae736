// The object frame in the engine window: its rectangle from the caret, drawing, the dotted drag
// outline, hit testing and the commit of a dragged frame.
#include <algorithm>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/print/pictures/frame_geometry.h"
#include "richtext/print/pictures/picture_caret.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kFieldFixedWidthMask = FO_FIXEDWIDTH;

// The object record's width, ascent and descent (bytes 4, 6 and 8 of line, picture and object records).
struct ObjectSize {
    uint16_t width = 0, ascent = 0, descent = 0;
};

// Succeeds only if the whole range lies inside the block: three words from byte 4 need 10 bytes.
// On failure the words are left as they were, so callers start them at zero. The block is unlocked
// either way.
bool ReadWords(MemoryManager* heap, MemHandle object, uint32_t at, uint16_t* words, uint32_t count) {
    if (!object || !SegmentOfHandle(heap, object)) return false;
    const auto* p = static_cast<const uint8_t*>(LockBlock(heap, object));
    if (!p) return false;
    const bool whole = LockedBlockBytes(p) >= at + count * 2;
    if (whole) std::memcpy(words, p + at, count * 2);
    UnlockBlock(heap, object);
    return whole;
}

// Makes no size check of its own: the range must already have passed ReadWords, as it has in
// ResizePictureByDrag.
bool WriteWords(MemoryManager* heap, MemHandle object, uint32_t at, const uint16_t* words, uint32_t count) {
    auto* p = static_cast<uint8_t*>(LockBlock(heap, object));
    if (!p) return false;
    std::memcpy(p + at, words, count * 2);
    UnlockBlock(heap, object);
    return true;
}

// Fixed-width fields: FO_FIXEDWIDTH set, or not linked to a value.
bool FieldWidth(MemoryManager* heap, MemHandle field, uint16_t* width) {
    // Bytes 4 to 9 are read in one go: the width is the first word and the options the third.
    uint16_t words[3] = {};
    if (!ReadWords(heap, field, 4, words, 3)) return false;
    const uint16_t options = words[2];
    if (!(options & kFieldFixedWidthMask) && (options & FO_LINKED)) return false;
    *width = words[0];
    return true;
}

// The frame moved from document to window position while the view scrolls freely; false when
// it lies off the window.
bool WindowFrame(const EditState* es, RECT* r) {
    *r = es->rcObjectFrame;
    if (!(es->wOptionFlags & OF_FREESCROLL)) return true;
    // The origin is measured from the caret line's top. Once it exceeds the frame's height the
    // frame has gone off above, and once it is further negative than the view's bottom it lies
    // below.
    const int64_t p = Int64Value(es->qwViewOrigin);
    const int32_t h = int32_t{r->bottom} - r->top;
    if (p > h || -p > es->rcView.bottom) return false;
    // With frame top 120, bottom 170, line top 120 and origin 30, the shift is 150 and the frame
    // stands at -30 to 20. The range test comes first because only the low 16 bits of the origin
    // are used here.
    const auto shift =
        static_cast<int16_t>(static_cast<int16_t>(es->qwViewOrigin.low & 0xFFFF) + es->wCaretLineTop);
    r->top = static_cast<int16_t>(r->top - shift);
    r->bottom = static_cast<int16_t>(r->bottom - shift);
    return true;
}

// The parent hears of the first change only, since the flag then stays set. The flag must be
// tested before it is set, and it is set even when notifications are off.
void NotifyModified(HWND hwnd, EditState* es) {
    if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
        NotifyParent(hwnd, VXN_MODIFIED, es);
    es->wStateFlags |= SF_MODIFIED;
}

} // namespace

// Stores the result in es->rcObjectFrame, the rectangle that drawing, hit testing and dragging
// share. It relies on the caret position in es being current, and leaves the stored frame alone
// when it returns 0.
int16_t GetCaretObjectRect(DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    CaretRun run;
    if (!FindCaretRun(doc, es, heap, &run)) return 0;
    const auto left = static_cast<int16_t>(es->dwCaretX & 0xFFFF);
    int16_t top = es->wCaretLineTop;
    RECT& r = es->rcObjectFrame;
    if (run.kind == RK_LINE || run.kind == RK_PICTURE || run.kind == RK_OBJECT) {
        uint16_t size[3] = {};
        if (!ReadWords(heap, run.object, 4, size, 3)) return 0;
        // Objects stand on the baseline, so one with less ascent than its line starts lower: line
        // top 100, line ascent 40 and object ascent 30 put its top at 110.
        if (run.lineAscent > size[1]) top = static_cast<int16_t>(top + run.lineAscent - size[1]);
        r = RECT{left, top, clamp16(left + size[0]), clamp16(int32_t{top} + size[1] + size[2])};
        return 1;
    }
    if (run.kind >= RK_FIELD) {
        uint16_t width = 0;
        if (!FieldWidth(heap, run.object, &width)) return 0;
        const PageSetup setup = PageSetupOf(es, ps);
        // FieldFrameWidth gives 0 for a zero scale, which would collapse the frame, so no frame is
        // reported.
        if (setup.lLayoutScale == 0) return 0;
        r = RECT{left, top, clamp16(left + FieldFrameWidth(width, setup.lLayoutScale)),
                 clamp16(int32_t{top} + run.lineAscent + run.lineDescent)};
        return 1;
    }
    return 0;
}

// PATINVERT flips the pixels, so a second call with the same rectangle removes the outline. Each
// pixel must therefore be touched once per call: the sides run between the top and bottom rows,
// and the size tests keep thin frames from drawing one row or column twice.
void DrawDottedFrame(HDC dc, const RECT* r) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    const int w = r->right - r->left, h = r->bottom - r->top;
    if (w > 0 && h > 0) {
        PatBlt(dc, r->left, r->top, w, 1, PATINVERT);
        if (h > 1) PatBlt(dc, r->left, r->bottom - 1, w, 1, PATINVERT);
        if (h > 2) {
            PatBlt(dc, r->left, r->top + 1, 1, h - 2, PATINVERT);
            if (w > 1) PatBlt(dc, r->right - 1, r->top + 1, 1, h - 2, PATINVERT);
        }
    }
    SelectObject(dc, old);
}

void DrawPictureFrame(HDC dc, EditState* es) {
    RECT r;
    if (!dc || !es || !WindowFrame(es, &r)) return;
    // Saving the DC lets one RestoreDC undo the clipping and the selected brush and pen.
    const int saved = SaveDC(dc);
    // The null brush keeps Rectangle from painting over the object inside the frame.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // Clipping to the frame also holds back handle squares that stick out of a frame smaller than
    // they are.
    IntersectClipRect(dc, std::max<int16_t>(r.left, 0), std::max<int16_t>(r.top, 0), r.right, r.bottom);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (es->wFrameHandles == kFrameNineHandles) {
        for (uint16_t code = 1; code <= 9; ++code) {
            const RECT sq = FrameHandleRect(r, code);
            FillRect(dc, &sq, black);
        }
    } else if (es->wFrameHandles == kFrameWidthHandle) {
        // Code 2 is the middle of the right edge, the one handle that changes only the width.
        const RECT sq = FrameHandleRect(r, 2);
        FillRect(dc, &sq, black);
    }
    RestoreDC(dc, saved);
}

// Inverts the outline, so a caller erases it by calling again before the frame or the view origin
// changes.
int16_t DrawObjectOutline(HDC dc, EditState* es) {
    RECT r;
    if (!dc || !es || !WindowFrame(es, &r)) return 0;
    DrawDottedFrame(dc, &r);
    return 1;
}

// The point is in window coordinates, as WindowFrame shifts the frame to match. The offsets are
// zero unless a handle was hit, and they aren't written at all when the frame is off the window.
int16_t HitTestPictureFrame(EditState* es, POINT pt, int16_t* offsets) {
    RECT r;
    if (!es || !WindowFrame(es, &r)) return 0;
    int16_t grab[2] = {0, 0};
    const uint16_t code = FrameHitTest(r, es->wFrameHandles, pt, grab);
    if (offsets) {
        offsets[0] = grab[0];
        offsets[1] = grab[1];
    }
    return static_cast<int16_t>(code);
}

int16_t PtInPictureFrame(EditState* es, POINT pt) {
    RECT r;
    if (!es || !WindowFrame(es, &r)) return 0;
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom ? 1 : 0;
}

// Frames the object at the caret: the rectangle is computed first, then the handle mode chosen, as
// DrawPictureFrame needs both. MF_OBJECTFRAME then records that a frame is up, for SetEngineCursor
// to take down.
int16_t UpdatePictureFrame(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    if (!GetCaretObjectRect(doc, es, heap, ps)) return 0;
    es->wFrameHandles = es->wCaretObject >= RK_FIELD ? kFrameWidthHandle : kFrameNineHandles;
    // A foreign DC is borrowed, so only one obtained here is released.
    HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
    if (dc) {
        DrawPictureFrame(dc, es);
        if (!es->hdcForeign) ReleaseDC(hwnd, dc);
    }
    es->wMiscFlags |= MF_OBJECTFRAME;
    const auto arrow = LoadCursor(0, IDC_ARROW);
    const auto previous = static_cast<HCURSOR>(SetClassWord(hwnd, GCW_HCURSOR, arrow));
    // On a repeated call the class cursor is already the arrow; skipping it keeps the cursor that
    // was saved first.
    if (previous != arrow) es->hcurSaved = previous;
    return 1;
}

// Puts back the saved cursor if asked and there is one, otherwise the arrow. If a frame is up it
// also clears the flag and invalidates the frame's area, so that the next paint removes it.
int16_t SetEngineCursor(HWND hwnd, EditState* es, uint16_t restore) {
    SetClassWord(hwnd, GCW_HCURSOR, restore && es->hcurSaved ? es->hcurSaved : LoadCursor(0, IDC_ARROW));
    if (!(es->wMiscFlags & MF_OBJECTFRAME)) return 1;
    es->wMiscFlags &= ~MF_OBJECTFRAME;
    const RECT frame = es->rcObjectFrame;
    return InvalidateDocRect(hwnd, es, &frame, TRUE);
}

// Turns the dragged es->rcObjectFrame into new measures for the object at the caret, then rebuilds
// the frame from the resulting layout. Pictures and objects are written directly; fields go
// through a window message.
int16_t ResizePictureByDrag(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                            PageSetup* ps) {
    CaretRun run;
    if (!FindCaretRun(doc, es, heap, &run)) return 0;
    const RECT& frame = es->rcObjectFrame;
    const int32_t caretX = static_cast<int16_t>(es->dwCaretX & 0xFFFF);
    bool refresh = true;
    if (run.kind == RK_PICTURE || run.kind == RK_OBJECT) {
        // Counting from byte 4, words 6 and 7 are the picture offsets at bytes 16 and 18. Words 3
        // to 5 are not changed, only carried along so the run can be written back whole.
        uint16_t words[8] = {}; // width, ascent, descent, then for pictures up to the size option
        const uint32_t count = run.kind == RK_PICTURE ? 8 : 3;
        if (!ReadWords(heap, run.object, 4, words, count)) return 0;
        ObjectMetrics m{words[0], words[1], words[2], 0, 0, 0};
        if (run.kind == RK_PICTURE) {
            m.offsetX = static_cast<int16_t>(words[6]);
            m.offsetY = static_cast<int16_t>(words[7]);
            uint16_t mode = 0;
            ReadWords(heap, run.object, 20, &mode, 1);
            m.sizeMode = mode;
        }
        CommitObjectFrame(run.kind, frame, caretX, es->wCaretLineTop, run.lineAscent, &m);
        words[0] = static_cast<uint16_t>(std::clamp(m.width, 0, 0xFFFF));
        words[1] = static_cast<uint16_t>(std::clamp(m.ascent, 0, 0xFFFF));
        words[2] = static_cast<uint16_t>(std::clamp(m.descent, 0, 0xFFFF));
        words[6] = static_cast<uint16_t>(clamp16(m.offsetX));
        words[7] = static_cast<uint16_t>(clamp16(m.offsetY));
        WriteWords(heap, run.object, 4, words, count);
        // The new ascent can change the line's own ascent, so the line is measured and the run
        // looked up again before the frame is placed.
        RemeasurePictureLine(doc, es, heap);
        CaretRun after;
        if (!FindCaretRun(doc, es, heap, &after)) after = run;
        const int32_t left = static_cast<int16_t>(es->dwCaretX & 0xFFFF);
        int16_t top = es->wCaretLineTop;
        if (after.lineAscent > words[1]) top = static_cast<int16_t>(top + after.lineAscent - words[1]);
        es->rcObjectFrame = RECT{static_cast<int16_t>(left), top, clamp16(left + words[0]),
                                 clamp16(int32_t{top} + words[1] + words[2])};
    } else if (run.kind >= RK_FIELD) {
        uint16_t width = 0;
        if (!FieldWidth(heap, run.object, &width)) return 0;
        const PageSetup setup = PageSetupOf(es, ps);
        const int32_t fresh = FieldWidthFromFrame(int32_t{frame.right} - frame.left, setup.lLayoutScale);
        // Equal widths send no message, so a drag that leaves the width as it was costs no new
        // layout.
        if (fresh != width) {
            // The field-list width operation takes document units; it lays out and redraws by itself.
            uint16_t ids[2] = {1, run.kind};
            const int32_t units = LayoutToDoc(std::clamp(fresh, 0, 0xFFFF), setup.wLayoutDpiX, es->wUnit);
            SendMessage(hwnd, VXM_SETFIELDSWIDTH, static_cast<WPARAM>(std::clamp(units, 0, 0xFFFF)),
                        reinterpret_cast<LPARAM>(ids));
            // Handlers of the message may have destroyed the window and its data, so this must be
            // checked before es is touched again.
            if (hwnd && !StillHasBlock(hwnd)) return 0;
            refresh = false;
            // The layout may have moved the field: the frame follows it where it now stands.
            CaretRun after;
            if (FindCaretRun(doc, es, heap, &after) && after.kind == run.kind) {
                run = after;
                // The width is read back because the trip through document units can store a
                // slightly different value from the one asked for.
                FieldWidth(heap, run.object, &width);
            }
        }
        const int32_t left = static_cast<int16_t>(es->dwCaretX & 0xFFFF);
        es->rcObjectFrame = RECT{static_cast<int16_t>(left), es->wCaretLineTop,
                                 clamp16(left + FieldFrameWidth(width, setup.lLayoutScale)),
                                 clamp16(int32_t{es->wCaretLineTop} + run.lineAscent + run.lineDescent)};
    } else if (run.kind != RK_LINE) {
        return 0;
    }
    // Skipped after a field width change, as the message has already redrawn the view.
    if (refresh) RefreshPictureView(hwnd, doc, es, heap, sel);
    NotifyModified(hwnd, es);
    return 1;
}

} // namespace kw::rtc
