#pragma once
// The sizing frame of the object at the caret: its handles, hit test, the edge moves of a drag
// and the arithmetic that writes a dragged frame back into the object. The engine's mouse code
// calls the operations of richtext/engine/services_print.h, which are built on these.
#include <cstdint>

#include "richtext/engine/services_print.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr int16_t kFrameHandleSize = 6;
constexpr uint16_t kFrameNineHandles = 0;
constexpr uint16_t kFrameWidthHandle = 1;
constexpr uint16_t kFrameOutside = 0;
constexpr uint16_t kFrameInside = 10;

// The square of handle code 1-9 of a frame.
KW_RTC_API win16::RECT FrameHandleRect(const win16::RECT& frame, uint16_t code);

// Code 0-10 of the point; grab gets the offsets from the point to the grabbed handle's edges.
KW_RTC_API uint16_t FrameHitTest(const win16::RECT& frame, uint16_t handleMode, win16::POINT pt,
                                 int16_t grab[2]);

// What a commit changes of an object: sizes in pixels (picture units on the screen).
struct ObjectMetrics {
    int32_t width;
    int32_t ascent;
    int32_t descent;
    int32_t offsetX;
    int32_t offsetY;
    uint16_t sizeMode;
};

// Writes the dragged frame into the metrics of a picture (kind 6) or other object (kind 7)
// standing at caretX on a line with top lineTop and ascent lineAscent.
KW_RTC_API void CommitObjectFrame(uint16_t kind, const win16::RECT& frame, int32_t caretX, int32_t lineTop,
                                  int32_t lineAscent, ObjectMetrics* m);

// Pixel width of a fixed-width field from its width in layout units, and back; 0 for a zero scale.
KW_RTC_API int32_t FieldFrameWidth(int32_t fieldWidth, int32_t widthScale);
KW_RTC_API int32_t FieldWidthFromFrame(int32_t pixels, int32_t widthScale);

} // namespace kw::rtc
