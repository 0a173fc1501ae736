/*
 * Turns a font request and a device into a ready font with its metrics, width table and glyph
 * source. RealizeFont looks in a process-wide cache first; on a miss, Build resolves the face,
 * picks the pixel size, applies any stretch and fills in the text metrics. Vertical figures come
 * from ppem and horizontal ones from ppemX. The finished font is shared as const, and it measures
 * and draws runs from what Build stored.
 */
#include "win16/fonts/realize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "win16/fonts/catalog.h"
#include "win16/fonts/fonts.h"
#include "win16/fonts/glyph_source.h"
#include "win16/layer.h"

namespace win16::fonts {
namespace {

std::map<std::string, std::shared_ptr<const RealizedFont>>& Cache() {
    static std::map<std::string, std::shared_ptr<const RealizedFont>> cache;
    return cache;
}

// Each test starts on the Liberation faces; the fixture switches to the synthetic ones.
const ext::ResetHook kReset(ext::ResetOrder::Gdi, [] {
    ext::UseTestFonts(false);
    // UseTestFonts returns early when the flag is already off, so the cache has to be emptied here
    // as well.
    ForgetRealizedFonts();
});

std::string CacheKey(const LOGFONT& lf, const FontDevice& device) {
    LOGFONT clean = lf;
    // Bytes after the terminator do not name a different font.
    size_t len = strnlen(clean.lfFaceName, LF_FACESIZE);
    std::memset(clean.lfFaceName + len, 0, LF_FACESIZE - len);
    // LOGFONT is packed, so its bytes hold fields only and no padding that could make equal
    // requests differ.
    std::string key(reinterpret_cast<const char*>(&clean), sizeof clean);
    key.append(reinterpret_cast<const char*>(&device.dpiX), sizeof device.dpiX);
    key.append(reinterpret_cast<const char*>(&device.dpiY), sizeof device.dpiY);
    key.push_back(device.rasterFaces ? 1 : 0);
    return key;
}

int CellOf(const FaceMetrics& m, int ppem) {
    // Ascent and descent are rounded apart, as in the text metrics. The synthetic face at 12
    // pixels gives 11 + 4 = 15, where rounding the sum 14.4 would give 14.
    return ScaleRound(m.winAscent, ppem, m.unitsPerEm) + ScaleRound(m.winDescent, ppem, m.unitsPerEm);
}

int PpemForCell(const FaceMetrics& m, int cell) {
    // For the synthetic face a cell of 16 gives 16000 / 1200 = 13.3, so 13 pixels per em.
    return ScaleRound(cell, m.unitsPerEm, m.winAscent + m.winDescent);
}

int DefaultPpem(const FontDevice& device) {
    // 12 points, which is 16 pixels at 96 dots per inch.
    return ScaleRound(12, device.dpiY, 72);
}

int TrueTypePpem(const FaceMetrics& m, int lfHeight, const FontDevice& device) {
    if (lfHeight < 0) return -lfHeight;
    if (lfHeight > 0) return PpemForCell(m, lfHeight);
    return DefaultPpem(device);
}

// The largest listed size not above the request, else the smallest; positive heights
// compare cells, negative ones (and the default) em heights.
int RasterPpem(const CatalogFace& face, const FaceMetrics& m, int lfHeight, const FontDevice& device) {
    // "System" has a single size, so the requested height is not looked at.
    if (face.cellHeight > 0) return PpemForCell(m, face.cellHeight);
    int want = lfHeight < 0 ? -lfHeight : (lfHeight > 0 ? lfHeight : DefaultPpem(device));
    int chosen = 0;
    for (int8_t pt : face.points) {
        // The list ends at its first zero.
        if (pt <= 0) break;
        int ppem = ScaleRound(pt, device.dpiY, 72);
        int size = lfHeight > 0 ? CellOf(m, ppem) : ppem;
        // At 96 dpi, 8, 10 and 12 points are 11, 13 and 16 pixels. A height of -15 takes 13, and
        // -8 takes 11 because the first size is accepted even when too big.
        if (chosen == 0 || size <= want) chosen = ppem;
        // Stopping here relies on the sizes in the catalog being in ascending order.
        if (size >= want) break;
    }
    return chosen;
}

BYTE PitchAndFamily(const CatalogFace& face) {
    BYTE bits = face.family;
    if (!face.fixedPitch) bits |= TMPF_FIXED_PITCH; // set means variable pitch
    if (face.kind == FaceKind::TrueType || face.kind == FaceKind::Test) bits |= TMPF_VECTOR | TMPF_TRUETYPE;
    // Of the device faces, only a scalable one has the vector bit: "Draft" gives 0x38 and "Line
    // Printer" 0x3A.
    if (face.kind == FaceKind::Device) bits |= FixedSizes(face) ? TMPF_DEVICE : TMPF_VECTOR | TMPF_DEVICE;
    return bits;
}

int FontTypeOf(const CatalogFace& face) {
    switch (face.kind) {
    case FaceKind::Raster: return RASTER_FONTTYPE;
    case FaceKind::Device: return FixedSizes(face) ? DEVICE_FONTTYPE | RASTER_FONTTYPE : DEVICE_FONTTYPE;
    case FaceKind::TrueType:
    case FaceKind::Test: return TRUETYPE_FONTTYPE;
    }
    return 0;
}

std::shared_ptr<RealizedFont> Build(const LOGFONT& lf, const FontDevice& device) {
    const CatalogFace& face = ResolveFace(lf, device);
    // A face of one weight is drawn from its regular outlines: "System" keeps its 8-pixel
    // average width, which dialog base units come from.
    bool bold = face.weight == 0 ? lf.lfWeight >= FW_SEMIBOLD : face.weight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    std::shared_ptr<const GlyphSource> src = SourceFor(face, face.weight == 0 && bold, italic);
    const FaceMetrics& m = src->Metrics();

    int ppem =
        FixedSizes(face) ? RasterPpem(face, m, lf.lfHeight, device) : TrueTypePpem(m, lf.lfHeight, device);
    // A height of zero pixels would leave nothing to draw, and the upper limit bounds extreme
    // requests.
    ppem = std::clamp(ppem, 1, 16384);

    auto rf = std::make_shared<RealizedFont>();
    rf->asked = lf;
    rf->face = face.name;
    rf->fontType = FontTypeOf(face);
    rf->ppem = ppem;
    rf->glyphs = src;
    // A TrueType face is stretched so that its average width is |lfWidth|; raster faces keep theirs.
    int ppemX = ppem;
    const int natural = src->AveCharWidth(ppem);
    // Mono at 16 pixels averages 8, so a width of 10 gives ppemX 10 * 16 / 8 = 20 and an advance
    // of 10. The average can be 0 at one pixel, hence the check before dividing.
    if (lf.lfWidth != 0 && !FixedSizes(face) && natural > 0)
        ppemX = std::clamp(ScaleRound(std::abs(lf.lfWidth), ppem, natural), 1, 16384);
    rf->ppemX = ppemX;

    int maxAdvance = 0;
    for (int code = 0; code < 256; ++code) {
        int a = src->Advance(static_cast<uint8_t>(code), ppemX);
        // The table is narrowed to 16 bits, while the maximum is taken from the full value and
        // narrowed later.
        rf->advance[code] = clamp16(a);
        maxAdvance = std::max(maxAdvance, a);
    }

    TEXTMETRIC& tm = rf->tm;
    int ascent = ScaleRound(m.winAscent, ppem, m.unitsPerEm);
    int descent = ScaleRound(m.winDescent, ppem, m.unitsPerEm);
    tm.tmAscent = clamp16(ascent);
    tm.tmDescent = clamp16(descent);
    tm.tmHeight = clamp16(ascent + descent);
    // What the cell has beyond the em: 15 - 12 = 3 for the synthetic face at 12 pixels.
    tm.tmInternalLeading = clamp16(ascent + descent - ppem);
    tm.tmExternalLeading = clamp16(ScaleRound(m.lineGap, ppem, m.unitsPerEm));
    tm.tmAveCharWidth = clamp16(src->AveCharWidth(ppemX));
    tm.tmMaxCharWidth = clamp16(maxAdvance);
    // Only two weights are reported: a request for 800 comes back as 700.
    tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    tm.tmItalic = italic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool raster = face.kind == FaceKind::Raster;
    tm.tmFirstChar = raster ? 0x20 : 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = raster ? 0x80 : 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily = PitchAndFamily(face);
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmOverhang =
        raster && bold && face.weight == 0 ? 1 : 0; // raster bold is synthesised: one pixel smeared right
    tm.tmDigitizedAspectX = clamp16(device.dpiX);
    tm.tmDigitizedAspectY = clamp16(device.dpiY);

    // Design units count upwards and pixels downwards, hence the sign change: -100 units at 20
    // pixels become 2 below the baseline.
    rf->underlineOffset = -ScaleRound(m.underlinePosition, ppem, m.unitsPerEm);
    // At small sizes the thickness rounds to 0, and the line would vanish without this minimum.
    rf->underlineThickness = std::max(1, ScaleRound(m.underlineThickness, ppem, m.unitsPerEm));
    rf->strikeoutOffset = -ScaleRound(m.strikeoutPosition, ppem, m.unitsPerEm);
    rf->strikeoutThickness = std::max(1, ScaleRound(m.strikeoutSize, ppem, m.unitsPerEm));
    return rf;
}

} // namespace

long RealizedFont::Extent(const uint8_t* bytes, int count) const {
    if (count <= 0) return 0;
    // The overhang counts once for the run, not once per character; an empty run has none.
    long sum = tm.tmOverhang;
    for (int i = 0; i < count; ++i) sum += advance[bytes[i]];
    return sum;
}

void RealizedFont::DrawRun(cairo_t* cr, const uint8_t* bytes, int count, const int* x, int baseline) const {
    if (!cr || !bytes || !x || count <= 0 || !glyphs) return;
    // x holds one position per byte. The glyphs go exactly there, and the advance table is not
    // consulted.
    glyphs->Draw(cr, ppem, ppemX, tm.tmAscent, tm.tmDescent, bytes, count, x, baseline);
}

std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONT& lf, const FontDevice& device) {
    std::string key = CacheKey(lf, device);
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::shared_ptr<const RealizedFont> rf = Build(lf, device);
    // The key is moved away here, so it must not be used after this line.
    cache.emplace(std::move(key), rf);
    return rf;
}

void ForgetRealizedFonts() {
    // Fonts that callers still hold live on through their shared pointers. Loaded outline files
    // stay in their own cache, so building again does not read them again.
    Cache().clear();
}

} // namespace win16::fonts
