// The font queries of a DC: metrics, face, extents, widths and enumeration.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "win16/fonts/catalog.h"
#include "win16/fonts/fonts.h"
#include "win16/fonts/realize.h"
#include "win16/gdi/dc_internal.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16 {
namespace {

// Answers questions about a DC's font. The public calls get their DC from FontDC, which reports a
// bad handle and turns metafile DCs away. The metric, extent and width queries read the DC's
// current realised font, whose lengths are device pixels, and bring them back to logical units
// through LogicalX and LogicalY. EnumFonts instead realises catalogue faces for the DC's font
// device and hands their metrics to the callback unconverted.
gdi::DC* FontDC(HDC hdc, const char* call) {
    gdi::DC* dc = gdi::LookupDC(hdc);
    if (!dc) {
        ext::ReportMisuse(std::string(call) + " on a bad DC handle");
        return nullptr;
    }
    if (dc->kind == gdi::DcKind::Metafile) return nullptr; // a metafile DC has no font metrics
    return dc;
}

// Device lengths back into logical ones, magnitudes only.
int LogicalX(const gdi::DC& dc, int v) {
    // Subtracting the mapped zero point removes the window and viewport origins, so only the scale
    // is left.
    return std::abs(gdi::DpToLp(dc, v, 0).x - gdi::DpToLp(dc, 0, 0).x);
}
int LogicalY(const gdi::DC& dc, int v) {
    return std::abs(gdi::DpToLp(dc, 0, v).y - gdi::DpToLp(dc, 0, 0).y);
}

TEXTMETRIC LogicalMetrics(const gdi::DC& dc, const TEXTMETRIC& d) {
    // Starting from a copy keeps the fields that are not lengths, such as weight and character
    // range. Each length is converted by itself, so rounding can leave ascent plus descent
    // slightly off the height.
    TEXTMETRIC tm = d;
    tm.tmHeight = clamp16(LogicalY(dc, d.tmHeight));
    tm.tmAscent = clamp16(LogicalY(dc, d.tmAscent));
    tm.tmDescent = clamp16(LogicalY(dc, d.tmDescent));
    tm.tmInternalLeading = clamp16(LogicalY(dc, d.tmInternalLeading));
    tm.tmExternalLeading = clamp16(LogicalY(dc, d.tmExternalLeading));
    tm.tmAveCharWidth = clamp16(LogicalX(dc, d.tmAveCharWidth));
    tm.tmMaxCharWidth = clamp16(LogicalX(dc, d.tmMaxCharWidth));
    tm.tmOverhang = clamp16(LogicalX(dc, d.tmOverhang));
    return tm;
}

// What an enumeration reports for one realisation: the cell height and average width.
LOGFONT EnumLogFont(const fonts::CatalogFace& face, const fonts::RealizedFont& rf) {
    LOGFONT lf{};
    lf.lfHeight = rf.tm.tmHeight;
    lf.lfWidth = rf.tm.tmAveCharWidth;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    bool raster = face.kind == fonts::FaceKind::Raster;
    lf.lfOutPrecision = raster ? OUT_STRING_PRECIS : OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = static_cast<BYTE>((face.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | face.family);
    // The zeroed structure supplies the final null, since strncpy adds none when the name fills
    // the space.
    std::strncpy(lf.lfFaceName, face.name, LF_FACESIZE - 1);
    return lf;
}

// `height` follows lfHeight: positive asks for a cell height, negative for a character height, and
// 0 for the default size.
LOGFONT Request(const fonts::CatalogFace& face, int16_t height) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfOutPrecision = fonts::FixedSizes(face) ? OUT_STRING_PRECIS : OUT_DEFAULT_PRECIS;
    std::strncpy(lf.lfFaceName, face.name, LF_FACESIZE - 1);
    return lf;
}

} // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    gdi::DC* dc = FontDC(hdc, "GetTextMetrics");
    if (!dc || !tm) return FALSE;
    *tm = LogicalMetrics(*dc, gdi::CurrentFont(*dc).tm);
    return TRUE;
}

int GetTextFace(HDC hdc, int count, char* face) {
    gdi::DC* dc = FontDC(hdc, "GetTextFace");
    if (!dc || !face || count <= 0) return 0;
    return ext::CopyBounded(gdi::CurrentFont(*dc).face, face, count);
}

DWORD GetTextExtent(HDC hdc, const char* text, int count) {
    gdi::DC* dc = FontDC(hdc, "GetTextExtent");
    // A null text is accepted when there is nothing to measure; the result then has width 0 but
    // still the font's height.
    if (!dc || (!text && count > 0)) return 0;
    count = std::max(count, 0);
    const fonts::RealizedFont& rf = gdi::CurrentFont(*dc);
    long device = rf.Extent(reinterpret_cast<const uint8_t*>(text), count);
    // The extra spacing is added after the conversion, once per character and in logical units: 3
    // characters with an extra of 2 add 6.
    long width = LogicalX(*dc, static_cast<int>(std::min(device, 0x7FFFFFFFL))) +
                 static_cast<long>(count) * dc->s.textCharExtra;
    return MAKELONG(wrap16(width), wrap16(LogicalY(*dc, rf.tm.tmHeight)));
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
    gdi::DC* dc = FontDC(hdc, "GetCharWidth");
    // The upper limit keeps the index into the advance table within a byte. `widths` needs room
    // for last - first + 1 values.
    if (!dc || !widths || first > last || last > 0xFF) return FALSE;
    const fonts::RealizedFont& rf = gdi::CurrentFont(*dc);
    for (UINT c = first; c <= last; ++c) widths[c - first] = LogicalX(*dc, rf.advance[c] + rf.tm.tmOverhang);
    return TRUE;
}

int EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, LPARAM data) {
    gdi::DC* dc = FontDC(hdc, "EnumFonts");
    if (!dc || !proc) return 0;
    const fonts::FontDevice device = dc->device.fontDevice;
    // This is the result when no font is reported; otherwise the callback's latest return value
    // replaces it, and 0 stops the enumeration.
    int last = 1;
    auto report = [&](const fonts::CatalogFace& f, int16_t height) {
        auto rf = fonts::RealizeFont(Request(f, height), device);
        LOGFONT lf = EnumLogFont(f, *rf);
        // The callback gets pointers to local copies, so changes it makes do not reach the
        // realised font.
        TEXTMETRIC tm = rf->tm;
        last = proc(&lf, &tm, rf->fontType, data);
        return last != 0;
    };
    if (!face) {
        for (const fonts::CatalogFace& f : fonts::CatalogFaces())
            if (fonts::FaceAvailable(f, device) && !report(f, 0)) break;
        return last;
    }
    const fonts::CatalogFace* f = fonts::FindFace(face, device);
    if (!f) return last;
    // A scalable face, or one with a single cell height, is reported once. Other fixed-size faces
    // go through their list of point sizes.
    if (!fonts::FixedSizes(*f) || f->cellHeight > 0) {
        report(*f, f->cellHeight);
        return last;
    }
    for (int8_t pt : f->points) {
        if (pt <= 0) break;
        // At 96 dpi, 12 points become 12 * 96 / 72 = 16 pixels. The value is passed as -16 because
        // a point size measures the character height and not the cell.
        int16_t ppem = static_cast<int16_t>(fonts::ScaleRound(pt, device.dpiY, 72));
        if (!report(*f, static_cast<int16_t>(-ppem))) break;
    }
    return last;
}

} // namespace win16
