/*
 * These handlers unpack a picture message, pass the engine block's document, edit state, heap and
 * selection to a worker, and return its answer. Size and offset requests go through PartFirst,
 * which asks the active header or footer window before the body; the other handlers act on the
 * block they were given. Each request carries its own "no picture" value, and only that value lets
 * the body's worker run.
 */
#include "richtext/engine/picture_messages.h"

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Both 16-bit halves are 0x8000, or -32768 each, which leaves 0 free as a real size or offset. The
// getters below cast through int32_t too, so sign extension cannot make an equal answer compare as
// different.
constexpr LRESULT kNoPictureWords = static_cast<int32_t>(0x80008000u);

// The active header or footer engine answers first; its "no picture" sends the message on to
// the body.
template <class Fn>
LRESULT PartFirst(HWND hwnd, EngineBlock* b, UINT msg, WPARAM w, LPARAM l, LRESULT none, Fn body) {
    const uint16_t part = ActivePart(&b->edit);
    const HWND child = part == kPartHeader   ? b->edit.hwndHeader
                       : part == kPartFooter ? b->edit.hwndFooter
                                             : 0;
    // With no part active the handle is 0, and the message goes straight to the body.
    if (child && IsWindow(child)) {
        const LRESULT answer = SendMessage(child, msg, w, l);
        if (answer != none) return answer;
        // The child's handler can run code that destroys this window. The body's worker uses the
        // block, so it must not run once the window or its window word 0 is gone.
        if (!IsWindow(hwnd) || GetWindowWord(hwnd, 0) == 0) return none;
    }
    return body();
}

} // namespace

LRESULT InsertBitmapMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return InsertBitmapHandle(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, wParam, 0,
                              1 /* resizable */, 0, 0);
}

LRESULT InsertPictureFileMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    const int16_t done = InsertPictureFile(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr,
                                           reinterpret_cast<const char*>(lParam), "BMP", wParam);
    // The caret goes one position on only after a successful insertion. The answer is already in a
    // local, so the block is not needed after this call.
    if (done) SendMessage(hwnd, VXM_MOVECARETBY, 1, 0);
    return done;
}

LRESULT SetPictureSizingMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    return SetPictureSizeMode(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, wParam);
}

LRESULT GetPictureSizingMsg(HWND hwnd, EngineBlock* b, WPARAM, LPARAM) {
    return GetPictureSizeMode(hwnd, &b->doc, &b->edit, b->edit.lpHeap);
}

LRESULT SetPictureSizeMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    // The setters use 0 as "none", so a part that answers 0 hands the same change on to the body.
    return PartFirst(hwnd, b, VXM_SETPICTURESIZE, wParam, lParam, 0, [&]() -> LRESULT {
        return SetPictureDimension(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, lParam);
    });
}

LRESULT SetPictureOffsetMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return PartFirst(hwnd, b, VXM_SETPICTUREOFFSET, wParam, lParam, 0, [&]() -> LRESULT {
        return SetPictureOffset(hwnd, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, lParam);
    });
}

LRESULT GetPictureSizeMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return PartFirst(hwnd, b, VXM_GETPICTURESIZE, wParam, lParam, kNoPictureWords, [&]() -> LRESULT {
        return static_cast<int32_t>(GetPictureDimension(hwnd, &b->doc, &b->edit, b->edit.lpHeap));
    });
}

LRESULT GetPictureOffsetMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    return PartFirst(hwnd, b, VXM_GETPICTUREOFFSET, wParam, lParam, kNoPictureWords, [&]() -> LRESULT {
        return static_cast<int32_t>(GetPictureOffset(hwnd, &b->doc, &b->edit, b->edit.lpHeap));
    });
}

LRESULT SetBackgroundBitmapMsg(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM) {
    // The copy is made before the old bitmap is deleted, so even the current background's own
    // handle can be passed in. A zero wParam removes the background.
    const HBITMAP copy = wParam ? CopyBitmapToBitmap(hwnd, &b->edit, wParam) : 0;
    if (b->edit.hbmBackground) DeleteObject(b->edit.hbmBackground);
    b->edit.hbmBackground = copy;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    return 0;
}

} // namespace kw::rtc
