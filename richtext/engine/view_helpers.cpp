/*
 * Carries out what the view shows on screen: repaints, drawing switched off and on, the caret or
 * the object frame in its place, the mouse cursor and the marker bar. The functions share the
 * EditState, whose flag words record which of these is showing. Sending a message or notifying the
 * parent can destroy the window, so StillHasBlock has to be asked before the EditState is used
 * again. The link table at the end hands the repaint, the caret and the object measuring to the
 * store.
 */
#include "richtext/engine/view_helpers.h"

#include <cstdio>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/store/format_links.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/view_draw.h"
#include "richtext/store/view_links.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr uint16_t kFrameCursorBase = 10;

bool CaretAllowed(const EditState* es) {
    return !(es->wOptionFlags & OF_DISPLAYONLY) || (es->wOptionFlags & OF_CARETINDISPLAYONLY);
}

// A RECT lies in memory as two POINTs, so one call converts both corners in place.
void DeviceRect(HDC hdc, RECT* r) {
    LPtoDP(hdc, reinterpret_cast<POINT*>(r), 2);
}

// The arrow is loaded on first use and kept. Storing 0 through SetTextCursor therefore brings the
// arrow back at the next call.
HCURSOR TextCursor(EditState* es) {
    if (!es->hcurText) es->hcurText = LoadCursor(0, IDC_ARROW);
    return es->hcurText;
}

void RunScrollBarLink(void (*link)(HWND, DocContext*, EditState*, MemoryManager*), HWND hwnd, DocContext* doc,
                      EditState* es) {
    if (link) link(hwnd, doc, es, es->lpHeap);
}

// The store also works without a window (hwnd 0); there is nothing to show then.
void RefreshLink(HWND hwnd, EditState* es, int16_t fErase) {
    if (IsWindow(hwnd)) RefreshView(hwnd, es, fErase);
}

void RefreshFormatLink(HWND hwnd, DocContext*, EditState* es, MemoryManager*, Selection*) {
    if (IsWindow(hwnd)) RefreshView(hwnd, es, 0);
}

// An object at the caret keeps its own look: only its line is measured again. The measuring has no
// failure of its own, so the format counts as applied.
int16_t FormatCaretObjectLink(HWND hwnd, DocContext*, EditState* es, MemoryManager*, uint8_t, const void*) {
    // The cast works only while the EditState lies at the very start of the EngineBlock.
    RemeasureCaretLine(WorkerOf(hwnd, reinterpret_cast<EngineBlock*>(es)));
    return 1;
}

void PlaceCaretLink(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    if (IsWindow(hwnd)) PlaceCaret(hwnd, doc, es, heap);
}

} // namespace

// A nonzero fErase erases and repaints the whole client area; zero repaints the view rectangle
// over what is there. The result is 0 on every path, so it tells the caller nothing about the
// window still existing.
int16_t RefreshView(HWND hwnd, EditState* es, int16_t fErase) {
    // A document worked on without a window has nothing to repaint.
    if (!hwnd) return 0;
    if (es->hwndPreview) {
        // The preview's page notifies the parent, which may destroy the window there.
        SendMessage(es->hwndPreview, PREVIEW_REFRESH, 0, 0);
        if (!StillHasBlock(hwnd)) return 0;
    }
    // With a DC supplied from outside, invalidating the window would not reach it. The message
    // carries a null rectangle, which PaintViewRect takes as the whole view.
    if (es->hdcForeign) {
        SendMessage(hwnd, VXM_PAINTRECT, 0, 0);
        return 0;
    }
    if (fErase) {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        return 0;
    }
    // rcView is in logical units and InvalidateRect wants client pixels. With an origin of 40 and
    // one unit per pixel, a view width of 600 becomes 640, so the strip left of the origin is
    // included. The inner scope ends the DrawingDC before any painting starts.
    POINT corner{es->rcView.right, es->rcView.bottom};
    {
        DrawingDC dc(hwnd, es);
        if (dc.get()) LPtoDP(dc, &corner, 1);
    }
    const RECT r{0, 0, static_cast<int16_t>(corner.x), static_cast<int16_t>(corner.y)};
    // Whatever was already pending is painted first with its own erase setting; the second
    // UpdateWindow then paints this rectangle at once.
    UpdateWindow(hwnd);
    InvalidateRect(hwnd, &r, FALSE);
    UpdateWindow(hwnd);
    return 0;
}

// The rectangle comes in logical units. A null one counts as empty on the window route, but means
// the whole view when it is passed on for a foreign DC.
int16_t InvalidateDocRect(HWND hwnd, EditState* es, const RECT* rect, int16_t fErase) {
    if (!hwnd) return 0;
    if (es->hdcForeign) {
        SendMessage(hwnd, VXM_PAINTRECT, 0, reinterpret_cast<LPARAM>(rect));
        return 0;
    }
    HDC hdc = GetDC(hwnd);
    RECT r = rect ? *rect : RECT{};
    if (hdc) DeviceRect(hdc, &r);
    if (!fErase) UpdateWindow(hwnd);
    InvalidateRect(hwnd, &r, fErase);
    // The caret has left the framed object. The flag is cleared before the update, because
    // PaintView would draw the frame again while it is set.
    if ((es->wMiscFlags & MF_OBJECTFRAME) && es->wCaretObject != RK_PICTURE &&
        es->wCaretObject != RK_OBJECT) {
        es->wMiscFlags &= ~MF_OBJECTFRAME;
        RECT frame = es->rcObjectFrame;
        if (hdc) DeviceRect(hdc, &frame);
        InvalidateRect(hwnd, &frame, FALSE);
    }
    if (hdc) ReleaseDC(hwnd, hdc);
    UpdateWindow(hwnd);
    return 0;
}

namespace {

// The scroll position is remembered so that DrawingOn can report the total movement in one
// notification. A second call while drawing is off starts that count afresh.
void DrawingOff(EditState* es) {
    es->wStateFlags &= ~SF_DRAWING;
    es->wStateFlags |= SF_DEFERNOTIFY;
    es->dwFrozenScrollX = es->dwScrollX;
}

// Copies the client area into the bitmap that PaintView shows while drawing is off. The old
// snapshot is deleted before the new one is made, so a failure after that leaves none.
void TakeSnapshot(HWND hwnd, EditState* es) {
    HDC mem = CreateCompatibleDC(0);
    if (!mem) return;
    {
        DrawingDC dc(hwnd, es);
        RECT client{};
        GetClientRect(hwnd, &client);
        if (es->hbmSnapshot) DeleteObject(es->hbmSnapshot);
        es->hbmSnapshot = 0;
        if (dc.get()) {
            const auto planes = static_cast<uint8_t>(GetDeviceCaps(dc, PLANES));
            const auto bits = static_cast<uint8_t>(GetDeviceCaps(dc, BITSPIXEL));
            HBITMAP bitmap = CreateBitmap(client.right, client.bottom, planes, bits, nullptr);
            if (bitmap) {
                const HGDIOBJ old = SelectObject(mem, bitmap);
                BitBlt(mem, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
                // A bitmap can be selected into one DC at a time, so it has to leave this one
                // before PaintView can use it.
                SelectObject(mem, old);
                es->hbmSnapshot = bitmap;
            }
        }
    }
    DeleteDC(mem);
}

// Drawing back on: close a gap above the document start, then optionally repaint and flush.
void DrawingOn(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, bool redraw) {
    // The flag has to be set before RefreshView, since PaintView draws no lines without it.
    es->wStateFlags |= SF_DRAWING;
    if (LineStoreExists(doc, heap)) CloseGapAboveFirstLine(doc, es, heap);
    if (!redraw) return;
    RefreshView(hwnd, es, 0);
    if (!StillHasBlock(hwnd)) return;
    SendDeferredNotifications(hwnd, doc, es, heap);
    if (!StillHasBlock(hwnd)) return;
    NoOpHook3(0, 0, 0);
    DrawStatusNumbers(hwnd, es);
    if (!StillHasBlock(hwnd)) return;
    // The difference is cut to 16 bits: 100 when drawing stopped and 160 now gives 65476, which is
    // -60 read as signed. The horizontal bar is updated only after such a change, the vertical one
    // on every redraw.
    if (es->dwFrozenScrollX != es->dwScrollX) {
        NotifyParent(hwnd, VXN_HSCROLLED, es, 0, static_cast<uint16_t>(es->rcView.right),
                     static_cast<uint16_t>(es->dwFrozenScrollX - es->dwScrollX));
        if (!StillHasBlock(hwnd)) return;
        RunScrollBarLink(View().updateHScrollBar, hwnd, doc, es);
    }
    RunScrollBarLink(View().updateVScrollBar, hwnd, doc, es);
}

} // namespace

// Unlike EnableDrawing this takes no snapshot, leaves an existing one alone and repaints whenever
// drawing comes back on.
void SetRedraw(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, int16_t fOn) {
    if (!fOn)
        DrawingOff(es);
    else
        DrawingOn(hwnd, doc, es, heap, true);
}

// A zero wParam switches drawing off, and the high word of lParam then asks for a snapshot.
// Otherwise drawing goes on, and the low word asks for the repaint.
int16_t EnableDrawing(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, WPARAM wParam,
                      LPARAM lParam) {
    if (!wParam) {
        if (HIWORD(lParam)) TakeSnapshot(hwnd, es);
        DrawingOff(es);
        return 0;
    }
    if (es->hbmSnapshot) {
        DeleteObject(es->hbmSnapshot);
        es->hbmSnapshot = 0;
    }
    DrawingOn(hwnd, doc, es, heap, LOWORD(lParam) != 0);
    return 0;
}

void ShowObjectFrame(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    // A field without a fixed width has no frame and keeps its caret.
    if ((es->wMiscFlags & MF_OBJECTFRAME) || !GetCaretObjectRect(doc, es, heap, nullptr)) return;
    // With no hit recorded, UpdateClassCursor keeps to the ordinary cursors until the pointer is
    // tested against the new frame.
    es->wFrameHit = 0;
    HideCaret(hwnd);
    UpdatePictureFrame(hwnd, doc, es, heap, nullptr);
}

// Settles frame or caret first, then rebuilds the caret if the line height changed, and last sets
// its position. Outside free scrolling it stops early while SF_CARET or SF_DRAWING is clear, and
// SF_HEIGHTCHANGED then stays set for a later call.
void PlaceCaret(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    if (!(es->wOptionFlags & OF_DISPLAYONLY) && IsObjectKind(es->wCaretObject)) {
        if ((es->wMiscFlags & MF_OBJECTFRAME) && (es->wStateFlags & SF_HEIGHTCHANGED))
            SetEngineCursor(hwnd, es, 1);
        ShowObjectFrame(hwnd, doc, es, heap);
    } else if ((es->wMiscFlags & MF_OBJECTFRAME) && es->wCaretObject != RK_OBJECT && es->wCaretObject <= 10) {
        SetEngineCursor(hwnd, es, 1);
    }
    const bool freeScroll = (es->wOptionFlags & OF_FREESCROLL) != 0;
    const bool shown = (es->wStateFlags & SF_CARET) && (es->wStateFlags & SF_DRAWING);
    if (!shown && !freeScroll) return;
    const bool frame = (es->wMiscFlags & MF_OBJECTFRAME) != 0;
    // A caret's size is fixed when it is created, so a new height needs a new caret. It starts
    // hidden and is shown after SetCaretPos below, unless a frame stands in for it.
    if (es->wStateFlags & SF_HEIGHTCHANGED) {
        if (!frame) HideCaret(hwnd);
        DestroyCaret();
        if (CaretAllowed(es)) CreateCaret(hwnd, 0, es->wCaretObjectWidth, es->wCaretLineHeight);
    }
    int y = es->wCaretLineTop;
    // Here the caret's y is the negated qwViewOrigin: -120 puts it at 120. With a view height of
    // 400, an origin of 30 or -500 lies outside, so the caret is destroyed and SF_CARET cleared;
    // it is created again once y is back within 0 to 400.
    if (freeScroll) {
        const int64_t origin = Int64Value(es->qwViewOrigin);
        if (origin <= 0 && -origin <= es->rcView.bottom) {
            if (!(es->wStateFlags & SF_CARET) && !frame && CaretAllowed(es)) {
                CreateCaret(hwnd, 0, es->wCaretObjectWidth, es->wCaretLineHeight);
                es->wStateFlags |= SF_CARET;
                ShowCaret(hwnd);
            }
            y = static_cast<int16_t>(-origin);
        } else {
            if (es->wStateFlags & SF_CARET) {
                es->wStateFlags &= ~SF_CARET;
                DestroyCaret();
            }
            y = 0;
        }
    }
    const auto caretX = static_cast<int32_t>(es->dwCaretX);
    // For kinds below RK_LINE the caret stands one unit to the left, so 50 becomes 49, while 0
    // stays 0 and does not turn negative.
    const int x = es->wCaretObject < RK_LINE && caretX > 0 ? caretX - 1 : static_cast<int16_t>(caretX);
    SetCaretPos(x, y);
    if (es->wStateFlags & SF_HEIGHTCHANGED) {
        es->wStateFlags &= ~SF_HEIGHTCHANGED;
        if (!frame) ShowCaret(hwnd);
    }
}

// A hit on the frame wins over display-only, then comes the margin at negative x, then the text
// cursor. Hits share cursors in pairs: 6 and 8 both load resource 14. The cursor is stored in the
// window class, so it applies to every window of that class until the next call.
void UpdateClassCursor(HWND hwnd, EditState* es, int16_t x, int16_t) {
    HCURSOR cursor = 0;
    if ((es->wMiscFlags & MF_OBJECTFRAME) && es->wFrameHit) {
        uint16_t id = 0;
        switch (es->wFrameHit) {
        case 1:
        case 3: id = kFrameCursorBase + 2; break;
        case 2:
        case 4: id = kFrameCursorBase + 1; break;
        case 5:
        case 7: id = kFrameCursorBase + 3; break;
        case 6:
        case 8: id = kFrameCursorBase + 4; break;
        case 9: id = kFrameCursorBase + 5; break;
        default: break;
        }
        cursor = id ? LoadCursor(EngineModule().hInstance, MAKEINTRESOURCE(id)) : LoadCursor(0, IDC_ARROW);
    } else if (es->wOptionFlags & OF_DISPLAYONLY) {
        cursor = LoadCursor(0, IDC_ARROW);
    } else if (!(es->wStateFlags & SF_HOSTSTYLE) && x < 0) {
        cursor = es->hcurMargin;
    } else {
        cursor = TextCursor(es);
    }
    SetClassWord(hwnd, GCW_HCURSOR, cursor);
}

// Only stores the cursor; UpdateClassCursor puts it to use. Under SF_RESTORECURSOR both fields
// take the new value, so restoring hcurSaved later does not undo the change.
HCURSOR SetTextCursor(HWND, EditState* es, HCURSOR cursor) {
    if (es->wStateFlags & SF_RESTORECURSOR) {
        const HCURSOR previous = es->hcurSaved;
        es->hcurSaved = cursor;
        es->hcurText = cursor;
        return previous;
    }
    const HCURSOR previous = es->hcurText;
    es->hcurText = cursor;
    return previous;
}

// The point stays unconverted when no DC can be had.
void PointToLogical(HWND hwnd, EditState* es, POINT* pt) {
    DrawingDC dc(hwnd, es);
    if (dc.get()) DPtoLP(dc, pt, 1);
}

// PtInRect leaves out the right and bottom edges, so a point exactly on them is outside.
int16_t PointInView(HWND hwnd, EditState* es, int16_t x, int16_t y) {
    POINT pt{x, y};
    PointToLogical(hwnd, es, &pt);
    const RECT view = ViewRect(es);
    return PtInRect(&view, pt) ? 1 : 0;
}

// Both halves are read as signed because screen positions can be negative. The result packs them
// as words again: an x of -5 comes back as 65531, so the caller has to sign-extend it.
uint32_t MessagePosToLogical(HWND hwnd, EditState* es) {
    const DWORD pos = GetMessagePos();
    POINT pt{static_cast<int16_t>(LOWORD(pos)), static_cast<int16_t>(HIWORD(pos))};
    ScreenToClient(hwnd, &pt);
    PointToLogical(hwnd, es, &pt);
    return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

namespace {

// Without a bitmap the old sizes stay as they are. The sizes are kept in bytes, so a mark has to
// be smaller than 256 pixels each way.
void MarkBitmapSize(HBITMAP mark, uint8_t* width, uint8_t* height) {
    BITMAP bm{};
    if (!mark || !GetObject(mark, sizeof bm, &bm)) return;
    *width = static_cast<uint8_t>(bm.bmWidth);
    *height = static_cast<uint8_t>(bm.bmHeight);
}

} // namespace

void GetMarkBitmapSize(uint16_t, EditState* es) {
    MarkBitmapSize(EngineModule().hbmTabMark, &es->bTabMarkWidth, &es->bTabMarkHeight);
}

void GetMarkBitmapSize2(uint16_t, EditState* es) {
    MarkBitmapSize(EngineModule().hbmBreakMark, &es->bBreakMarkWidth, &es->bBreakMarkHeight);
}

// Inverting the same bar twice restores the screen, so MarkerBar has to hold exactly the bar now
// showing. A new bar first takes the old one off; a null bar only takes it off. Without a DC
// nothing is changed, so flag and screen still agree.
int16_t SetMarkerBar(HWND hwnd, EditState* es, const int16_t* bar) {
    DrawingDC dc(hwnd, es);
    if (!dc.get()) return 0;
    auto invert = [&](const int16_t* b) { InvertGrayBar(dc, b[0], b[1], b[2], b[3]); };
    if (es->wOptionFlags & OF_MARKERBAR) {
        invert(es->MarkerBar);
        if (bar) {
            invert(bar);
            std::memcpy(es->MarkerBar, bar, sizeof es->MarkerBar);
        } else {
            es->wOptionFlags &= ~OF_MARKERBAR;
        }
    } else if (bar) {
        invert(bar);
        std::memcpy(es->MarkerBar, bar, sizeof es->MarkerBar);
        es->wOptionFlags |= OF_MARKERBAR;
    }
    return 0;
}

namespace {

// The initializer runs for its side effect, while static objects are being set up. Static
// initializers in other source files cannot count on the links, as the order between files is not
// defined.
const bool kLinked = [] {
    ViewLinks links{};
    links.refreshView = &RefreshLink;
    links.placeCaret = &PlaceCaretLink;
    SetViewLinks(links);
    FormatLinks format{};
    format.refreshView = &RefreshFormatLink;
    format.formatCaretObject = &FormatCaretObjectLink;
    SetFormatLinks(format);
    return true;
}();

} // namespace

} // namespace kw::rtc
