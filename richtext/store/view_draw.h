#pragma once
// The small drawing operations of the view that line painting and the engine window share: the
// drawing DC, clipping to the view, the background brushes, greyed and multi-line field text and
// a few GDI shapes.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The DC an operation draws on: the foreign drawing DC when one is set (never released here),
// else a DC of the window released again when the scope ends.
class KW_RTC_API DrawingDC {
public:
    DrawingDC(win16::HWND hwnd, const EditState* es);
    ~DrawingDC();
    DrawingDC(const DrawingDC&) = delete;
    DrawingDC& operator=(const DrawingDC&) = delete;
    win16::HDC get() const { return dc_; }
    operator win16::HDC() const { return dc_; }

private:
    win16::HWND hwnd_;
    win16::HDC dc_ = 0;
    bool own_ = false;
};

// The record GrayString hands to its output callback.
struct GrayOutputData {
    win16::HDC hdcSource;
    int16_t x;
    int16_t y;
    uint16_t wOptions;
    const win16::RECT* lpRect;
    const char* lpText;
    const int16_t* lpWidths;
};
KW_RTC_API win16::BOOL GRAYOUTPUTFUNC(win16::HDC hdc, win16::LPARAM lpData, int cch);

// rcView as a rectangle (its right and bottom hold the client width and height).
KW_RTC_API win16::RECT ViewRect(const EditState* es);

KW_RTC_API void SetClipToRect(win16::HDC hdc, EditState* es, const win16::RECT* rect);
KW_RTC_API void GetBackgroundBrush(win16::HWND hwnd, win16::HDC hdc, EditState* es, win16::HBRUSH* brush,
                                   win16::COLORREF* colour);
KW_RTC_API void GetEraseBrush(win16::HWND hwnd, win16::HDC hdc, EditState* es, win16::HBRUSH* brush,
                              win16::COLORREF* colour);
KW_RTC_API int16_t DrawGrayText(win16::HDC hdc, int32_t x, int32_t y, uint16_t options,
                                const win16::RECT* rect, const char* text, int16_t count,
                                const int16_t* widths);
// The text buffer is written while drawing (CR shown as 182 and put back), so it must be writable.
KW_RTC_API void DrawTextWithMarks(EditState* es, const FontEntry* font, int32_t alignWidth, int32_t wrapWidth,
                                  win16::HDC hdc, int32_t x, int32_t y, uint16_t options,
                                  const win16::RECT* rect, char* text, int16_t count, int32_t lineHeight,
                                  int16_t fGray, int16_t fRightAlign);

// b becomes the overlap of a and b, without an emptiness test; answers b.
KW_RTC_API win16::RECT* IntersectRect2(const win16::RECT* a, win16::RECT* b);
KW_RTC_API void InvertRectClamped(win16::HDC hdc, win16::RECT rect);
KW_RTC_API void Draw3DFrame(win16::HDC hdc, const win16::RECT* rect, win16::HPEN light, win16::HPEN dark);
// PATINVERT with the stock grey brush over right - left + 1 pixels from (left, top), height high.
KW_RTC_API void InvertGrayBar(win16::HDC hdc, int16_t left, int16_t top, int16_t right, int16_t height);

} // namespace kw::rtc
