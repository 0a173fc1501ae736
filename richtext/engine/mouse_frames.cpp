/*
 * Drags the frame around the caret's object: the press finds the handle, moves change
 * rcObjectFrame on screen only, and the release hands the result to ResizePictureByDrag. wFrameHit
 * and the grab offsets carry the state from press to release, and OF_BUTTONDOWN, set by the text
 * mouse code, tells a drag from mere hovering.
 */
#include "richtext/engine/mouse_frames.h"

#include "richtext/engine/services_print.h"
#include "richtext/store/view_draw.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The last point of a centre-handle drag; one mouse drags at a time, whatever the window.
POINT lastDragPoint{};

// While the view scrolls freely the frame is kept at its document position; the drag works
// on its window position.
int16_t FreeScrollShift(const EditState* es) {
    // Only the low 16 bits of the origin count: an origin of 1000 and a caret line top of 20 give
    // 1020, so a frame kept at 1050 is worked on at 30.
    if (!(es->wOptionFlags & OF_FREESCROLL)) return 0;
    return static_cast<int16_t>(static_cast<int16_t>(es->qwViewOrigin.low & 0xFFFF) + es->wCaretLineTop);
}

void ShiftVertically(RECT* r, int16_t by) {
    r->top = static_cast<int16_t>(r->top + by);
    r->bottom = static_cast<int16_t>(r->bottom + by);
}

void DrawOutline(HWND hwnd, EditState* es) {
    DrawingDC dc(hwnd, es);
    if (dc.get()) DrawObjectOutline(dc, es);
}

} // namespace

// True means the frame has used up the press and the text click must stop; false lets it go on as
// a click in the text.
bool FrameButtonDown(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps,
                     POINT pt) {
    if (!PtInPictureFrame(es, pt)) {
        es->wCaretObject = 0;
        SetEngineCursor(hwnd, es, 1);
        return false;
    }
    if (!GetCaretObjectRect(doc, es, heap, ps)) {
        es->wCaretObject = 0;
        SetEngineCursor(hwnd, es, 1);
        return true;
    }
    int16_t grab[2] = {0, 0};
    es->wFrameHit = static_cast<uint16_t>(HitTestPictureFrame(es, pt, grab));
    es->nFrameGrabX = grab[0];
    es->nFrameGrabY = grab[1];
    if (!FrameHandleHit(es)) return true;
    lastDragPoint = pt;
    DrawOutline(hwnd, es);
    return true;
}

bool PrimaryButtonDown() {
    // GetAsyncKeyState reads the physical buttons, so swapped buttons have to be allowed for here.
    return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
}

void FrameMouseMove(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps, POINT pt) {
    if (!(es->wOptionFlags & OF_BUTTONDOWN)) {
        es->wFrameHit = static_cast<uint16_t>(HitTestPictureFrame(es, pt, nullptr));
        return;
    }
    if (!FrameHandleHit(es)) return;
    DrawOutline(hwnd, es);
    // When the release was missed, the drag ends without a resize.
    if (GetCapture() != hwnd || !PrimaryButtonDown()) {
        es->wOptionFlags &= ~OF_BUTTONDOWN;
        es->wFrameHit = 0;
        if (GetCapture() == hwnd) ReleaseCapture();
        GetCaretObjectRect(doc, es, heap, ps);
        return;
    }
    const int16_t shift = FreeScrollShift(es);
    RECT r = es->rcObjectFrame;
    ShiftVertically(&r, static_cast<int16_t>(-shift));
    // The grab offset keeps the edge at its distance from the pointer: a grab of 3 and a pointer
    // at 200 put it at 203.
    const POINT edge{clamp16(pt.x + es->nFrameGrabX), clamp16(pt.y + es->nFrameGrabY)};
    MoveFrameEdges(&r, es->wFrameHit, es->wFrameHit == 9 ? pt : edge, lastDragPoint);
    ShiftVertically(&r, shift);
    es->rcObjectFrame = r;
    lastDragPoint = pt;
    DrawOutline(hwnd, es);
}

void FrameButtonUp(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                   PageSetup* ps) {
    // Only the release of a press that grabbed a handle commits.
    if (!(es->wMiscFlags & MF_OBJECTFRAME) || !(es->wOptionFlags & OF_BUTTONDOWN) || !FrameHandleHit(es))
        return;
    DrawOutline(hwnd, es);
    ResizePictureByDrag(hwnd, doc, es, heap, sel, ps);
}

} // namespace kw::rtc
