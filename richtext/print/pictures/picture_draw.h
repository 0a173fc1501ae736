#pragma once
// Drawing a picture record, its visible part and the aspect fitting of keep-ratio pictures.
// DrawPicture, PictureClipRect, DrawBackgroundBitmap, CopyBitmapToBitmap and the halftone
// palette are the engine's services (richtext/engine/services_print.h).
#include <cstdint>

#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Visible width and height of the picture at its natural size; (0, 0) for none.
KW_RTC_API void PictureVisibleSize(const PictureObject* picture, int32_t* width, int32_t* height);

// The target shrunk to the source's aspect ratio; false (nothing to draw) for an empty source
// or target.
KW_RTC_API bool FitAspect(int32_t sourceWidth, int32_t sourceHeight, win16::RECT* target);

} // namespace kw::rtc
