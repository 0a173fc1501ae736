#pragma once
// Font sizes between quarter points and the pixels of a device, rounded as the font dialog does.
#include <cstdint>

namespace kw::rtc {

int32_t RtcQuarterPointsToPixels(int32_t quarterPoints, int dpi);
int32_t RtcPixelsBetweenDevices(int32_t pixels, int fromDpi, int toDpi);
int32_t RtcPixelsToQuarterPoints(int32_t pixels, int dpi);

} // namespace kw::rtc
