#pragma once
// What line painting and caret placement call of the rooms above the store: the picture
// drawing and frames of the print room and the window-level view operations of the engine.
// Each room fills its part when the library starts; an empty link is skipped.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

struct ViewLinks {
    // Pictures.
    void (*drawPicture)(win16::HWND, win16::HDC, EditState*, const win16::RECT* box,
                        const void* pictureRecord, int16_t x, int16_t topY);
    void (*pictureClipRect)(const win16::RECT* lineBox, const void* pictureRecord, int16_t x, int16_t topY,
                            win16::RECT* out);
    void (*drawBackgroundBitmap)(win16::HDC, const win16::RECT* rect, int32_t scrollX, const Int64* viewY,
                                 win16::HBITMAP bitmap, win16::HBRUSH brush);
    void (*drawPictureFrame)(win16::HDC, EditState*);
    // Puts the rectangle of the object or sized field at the caret into rcObjectFrame: 1, or 0.
    int16_t (*caretObjectRect)(DocContext*, EditState*, MemoryManager*, PageSetup*);

    // The view.
    void (*refreshView)(win16::HWND, EditState*, int16_t fErase);
    void (*placeCaret)(win16::HWND, DocContext*, EditState*, MemoryManager*);
    void (*rememberViewTop)(win16::HWND, DocContext*, EditState*, MemoryManager*);
    void (*updateVScrollBar)(win16::HWND, DocContext*, EditState*, MemoryManager*);
    void (*updateHScrollBar)(win16::HWND, DocContext*, EditState*, MemoryManager*);
};

// Sets the links that are not null, keeping the others.
KW_RTC_API void SetViewLinks(const ViewLinks& links);
KW_RTC_API const ViewLinks& View();

} // namespace kw::rtc
