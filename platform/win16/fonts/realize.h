#pragma once
// A LOGFONT made concrete for one device: the face used, its metrics, an advance per
// cp1252 code and the means to draw a run of bytes. Inside the layer only; the DC code
// asks here for everything about text, and only this folder touches FreeType.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "win16/fonts/font_records.h"

typedef struct _cairo cairo_t;

namespace win16::fonts {

// What realisation needs to know of the device a DC draws on.
struct FontDevice {
    int dpiX = 96;
    int dpiY = 96;
    bool rasterFaces = true;        // false on printers: raster faces map to their TrueType counterparts
    bool deviceRasterFaces = false; // a printer with raster faces of its own in fixed sizes
    bool operator==(const FontDevice&) const = default;
};
constexpr FontDevice kDisplayDevice{96, 96, true};
constexpr FontDevice PrinterDevice(int dpiX, int dpiY, bool deviceRasterFaces = false) {
    return FontDevice{dpiX, dpiY, false, deviceRasterFaces};
}

class GlyphSource; // outlines of one face file or the synthetic formulas

struct RealizedFont {
    LOGFONT asked{}; // as passed, heights already in device pixels
    TEXTMETRIC tm{};
    std::string face; // catalog name of the face used (GetTextFace)
    int fontType = 0; // RASTER_FONTTYPE or TRUETYPE_FONTTYPE, plus DEVICE_FONTTYPE for device faces
    int ppem = 0;     // pixels per em the glyphs are drawn at
    int ppemX = 0;    // horizontally: differs from ppem when lfWidth asks for another average width
    std::array<int16_t, 256> advance{}; // device pixels per cp1252 code, tmOverhang not included
    // Decorations drawn by text output, in pixels relative to the baseline (positive is down).
    int underlineOffset = 0;
    int underlineThickness = 1;
    int strikeoutOffset = 0;
    int strikeoutThickness = 1;

    std::shared_ptr<const GlyphSource> glyphs;

    // Sum of the advances, plus tmOverhang when there is any text (bold raster faces).
    long Extent(const uint8_t* bytes, int count) const;
    // Fills the glyphs of `bytes` with the cairo source of `cr`, the origin of byte i at
    // (x[i], baseline) in the current user space of `cr`. Draws no background, underline
    // or strike-out; leaves the path empty.
    void DrawRun(cairo_t* cr, const uint8_t* bytes, int count, const int* x, int baseline) const;
};

// Realises `lf` for `device`; never fails, unknown faces are substituted by family. The
// caller has already taken lfHeight and lfWidth through the DC's mapping. Results are
// shared and cached until the layer resets.
std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONT& lf, const FontDevice& device);

// Drops the cache (layer reset, test fonts switched); fonts already handed out stay valid.
void ForgetRealizedFonts();

} // namespace win16::fonts
