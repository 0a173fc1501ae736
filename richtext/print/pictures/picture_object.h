#pragma once
// The picture record of a document: one 36-byte heap block per picture run, written as it is
// into native documents, and the unit conversions of its sizes.
#include <cstdint>

#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

enum PictureSizeMode : uint16_t {
    kPictureOriginalSize = 0,
    kPictureResizable = 1,
    kPictureKeepRatio = 2,
};

#pragma pack(push, 1)
struct PictureObject {
    uint8_t attributes;
    uint8_t colour;
    uint16_t font;
    uint16_t width; // picture units
    uint16_t ascent;
    uint16_t descent;
    win16::HGLOBAL dib;    // packed DIB, or 0 for a metafile picture
    uint16_t naturalWidth; // device pixels
    uint16_t naturalHeight;
    int16_t offsetX; // negative: the left part is cut off
    int16_t offsetY;
    uint16_t sizeMode;
    win16::HMETAFILE metafile; // or 0 for a DIB picture
    int16_t bounds[4];         // placeable box: left, top, right, bottom
    uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(PictureObject) == 36);

inline bool HasPlaceableBounds(const PictureObject& p) {
    return p.bounds[0] != p.bounds[2] && p.bounds[1] != p.bounds[3];
}

// (10n + 5) / (10d) rounded half away from zero; 0 for a zero divisor.
KW_RTC_API int32_t RoundedQuotient(int64_t n, int32_t d);

// The four conversions between document units, device pixels and picture units; the
// scale is per thousand, the resolution in pixels per inch, the unit per inch.
struct PictureAxis {
    int32_t resolution;
    int32_t scale;
    int32_t unit;
};
KW_RTC_API PictureAxis HorizontalAxis(const PageSetup& ps, uint16_t unit);
KW_RTC_API PictureAxis VerticalAxis(const PageSetup& ps, uint16_t unit);
KW_RTC_API int32_t DocumentToPicture(int32_t v, const PictureAxis& axis);
KW_RTC_API int32_t PictureToDocument(int32_t v, const PictureAxis& axis);

} // namespace kw::rtc
