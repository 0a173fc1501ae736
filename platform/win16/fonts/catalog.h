#pragma once
// The fixed list of faces the layer knows; no host font is ever looked up.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "win16/fonts/font_records.h"
#include "win16/fonts/glyph_source.h"
#include "win16/fonts/realize.h"

namespace win16::fonts {

enum class FaceKind : uint8_t { TrueType, Raster, Device, Test };

struct FaceFiles {
    const char* regular;
    const char* bold;
    const char* italic;
    const char* boldItalic;
};

struct CatalogFace {
    const char* name;
    FaceKind kind;
    BYTE family; // FF_* value
    bool fixedPitch;
    // Outline files in the font folder (none for the test faces). Raster faces are drawn
    // from the outlines of their TrueType counterpart.
    const FaceFiles* files;
    const char* trueTypeFace; // raster faces: the face used where raster faces are not
    int8_t points[8];         // raster and device raster faces: the sizes offered in points, 0-ended
    int8_t cellHeight;        // a raster face of one size given by its cell ("System")
    int16_t weight;           // a face of one weight whatever is asked ("System"), else 0
};

std::span<const CatalogFace> CatalogFaces();
// A face offered in fixed sizes only: a raster face, or a printer's own raster face (a device
// face with sizes).
bool FixedSizes(const CatalogFace& face);

// Faces offered now: the test faces only while test fonts are on, device faces only on printers.
bool FaceAvailable(const CatalogFace& face, const FontDevice& device);
const CatalogFace* FindFace(std::string_view name, const FontDevice& device); // case ignored

// The face a LOGFONT gets on a device: by name, then its TrueType counterpart where raster
// faces are not wanted (printer, TrueType-only precision), else by family.
const CatalogFace& ResolveFace(const LOGFONT& lf, const FontDevice& device);

// What draws the face in the style asked; the synthetic formulas while test fonts are on.
std::shared_ptr<const GlyphSource> SourceFor(const CatalogFace& face, bool bold, bool italic);

bool TestFontsOn();

// The folder of the pinned font files (a configure-time setting).
const char* FontFolder();

} // namespace win16::fonts
