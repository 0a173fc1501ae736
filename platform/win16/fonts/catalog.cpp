/*
 * Maps a font request to one row of a fixed face table, and a row to the glyph source that draws
 * it. ResolveFace picks the row from name, device and family; SourceFor then picks an outline file
 * or the synthetic formulas. Both read one process-wide test-font flag, and UseTestFonts drops the
 * realized fonts when that flag changes.
 */
#include "win16/fonts/catalog.h"

#include <string>

#include "win16/fonts/fonts.h"
#include "win16/kernel/strings.h"

#ifndef KW_FONT_DIR
#error "KW_FONT_DIR names the folder of the pinned Liberation fonts"
#endif

namespace win16::fonts {
namespace {

constexpr FaceFiles kSerif{"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                           "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"};
constexpr FaceFiles kSans{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                          "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};
constexpr FaceFiles kMono{"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf",
                          "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"};

// Catalog order is the order EnumFonts reports: raster faces first, then TrueType.
const CatalogFace kFaces[] = {
    {"MS Sans Serif", FaceKind::Raster, FF_SWISS, false, &kSans, "Arial", {8, 10, 12, 14, 18, 24}, 0, 0},
    {"Small Fonts", FaceKind::Raster, FF_SWISS, false, &kSans, "Arial", {2, 3, 4, 5, 6, 7}, 0, 0},
    {"System", FaceKind::Raster, FF_SWISS, false, &kSans, "Arial", {}, 16, FW_BOLD},
    {"Courier", FaceKind::Raster, FF_MODERN, true, &kMono, "Courier New", {10, 12, 15}, 0, 0},
    {"Tms Rmn", FaceKind::Raster, FF_ROMAN, false, &kSerif, "Times New Roman", {8, 10, 12, 14, 18, 24}, 0, 0},
    {"Helv", FaceKind::Raster, FF_SWISS, false, &kSans, "Arial", {8, 10, 12, 14, 18, 24}, 0, 0},
    {"Arial", FaceKind::TrueType, FF_SWISS, false, &kSans, nullptr, {}, 0, 0},
    {"Courier New", FaceKind::TrueType, FF_MODERN, true, &kMono, nullptr, {}, 0, 0},
    {"Times New Roman", FaceKind::TrueType, FF_ROMAN, false, &kSerif, nullptr, {}, 0, 0},
    {"Line Printer", FaceKind::Device, FF_MODERN, true, &kMono, nullptr, {}, 0, 0},
    {"Draft", FaceKind::Device, FF_MODERN, true, &kMono, nullptr, {10, 12, 17}, 0, 0},
    {"Test Mono", FaceKind::Test, FF_MODERN, true, nullptr, nullptr, {}, 0, 0},
    {"Test Prop", FaceKind::Test, FF_SWISS, false, nullptr, nullptr, {}, 0, 0},
};

bool gTestFonts = false;

// Looks up a row without asking whether the device offers it. An unknown name yields the first
// row, so callers pass names that are in the table.
const CatalogFace& Named(std::string_view name) {
    for (const CatalogFace& f : kFaces)
        if (ext::FoldEqual(f.name, name)) return f;
    return kFaces[0];
}

} // namespace

std::span<const CatalogFace> CatalogFaces() {
    return kFaces;
}

bool FixedSizes(const CatalogFace& face) {
    // "Draft" lists 10, 12 and 17 points and so is fixed; "Line Printer" lists none and scales
    // like a TrueType face.
    return face.kind == FaceKind::Raster || (face.kind == FaceKind::Device && face.points[0] > 0);
}

bool TestFontsOn() {
    return gTestFonts;
}

const char* FontFolder() {
    return KW_FONT_DIR;
}

bool FaceAvailable(const CatalogFace& face, const FontDevice& device) {
    switch (face.kind) {
    case FaceKind::Raster: return device.rasterFaces;
    // Device faces need a device without the layer's raster faces, so the two kinds are never
    // offered together. One that lists sizes also needs deviceRasterFaces.
    case FaceKind::Device: return !device.rasterFaces && (face.points[0] == 0 || device.deviceRasterFaces);
    case FaceKind::Test: return gTestFonts;
    case FaceKind::TrueType: return true;
    }
    return false;
}

const CatalogFace* FindFace(std::string_view name, const FontDevice& device) {
    for (const CatalogFace& f : kFaces)
        if (ext::FoldEqual(f.name, name) && FaceAvailable(f, device)) return &f;
    return nullptr;
}

const CatalogFace& ResolveFace(const LOGFONT& lf, const FontDevice& device) {
    // A name that fills all 32 bytes has no terminator, so the scan is bounded by the field.
    size_t len = 0;
    while (len < LF_FACESIZE && lf.lfFaceName[len] != '\0') ++len;
    std::string_view name(lf.lfFaceName, len);
    bool ttOnly = lf.lfOutPrecision == OUT_TT_PRECIS || lf.lfOutPrecision == OUT_TT_ONLY_PRECIS;
    for (const CatalogFace& f : kFaces) {
        if (!ext::FoldEqual(f.name, name)) continue;
        // "Helv" on a printer becomes "Arial" here, before the family is looked at.
        if (f.kind == FaceKind::Raster && (!device.rasterFaces || ttOnly)) return Named(f.trueTypeFace);
        // A name that matches but is not offered, such as "Line Printer" on a screen, keeps
        // looping and ends in the family choice below.
        if (FaceAvailable(f, device)) return f;
    }
    // A byte of 0x31 splits into family 0x30 (FF_MODERN) and pitch 1 (FIXED_PITCH).
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    if (gTestFonts) return Named(family == FF_MODERN || fixed ? "Test Mono" : "Test Prop");
    // Fixed pitch outranks the family: FF_ROMAN with FIXED_PITCH gets "Courier New", not "Times
    // New Roman".
    if (family == FF_MODERN || fixed) return Named("Courier New");
    if (family == FF_ROMAN) return Named("Times New Roman");
    return Named("Arial");
}

std::shared_ptr<const GlyphSource> SourceFor(const CatalogFace& face, bool bold, bool italic) {
    // The test faces have no files, so this return also keeps the lookups below from a null
    // pointer. Bold and italic make no difference to the synthetic glyphs.
    if (gTestFonts || !face.files)
        return SyntheticSource(face.fixedPitch ? SyntheticKind::Mono : SyntheticKind::Prop);
    const char* file = bold ? (italic ? face.files->boldItalic : face.files->bold)
                            : (italic ? face.files->italic : face.files->regular);
    auto src = OutlineSource(std::string(FontFolder()) + "/" + file);
    // A missing style file falls back to the regular outlines; a missing regular one to the
    // synthetic formulas, so realisation never fails.
    if (!src) src = OutlineSource(std::string(FontFolder()) + "/" + face.files->regular);
    if (!src) src = SyntheticSource(face.fixedPitch ? SyntheticKind::Mono : SyntheticKind::Prop);
    return src;
}

} // namespace win16::fonts

namespace win16::ext {

void UseTestFonts(bool on) {
    if (fonts::gTestFonts == on) return;
    fonts::gTestFonts = on;
    // The cache key does not hold the flag, so fonts built under the old setting would otherwise
    // still be found.
    fonts::ForgetRealizedFonts();
}

bool UsingTestFonts() {
    return fonts::gTestFonts;
}

} // namespace win16::ext
