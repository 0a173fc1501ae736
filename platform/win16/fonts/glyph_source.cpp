/*
 * Supplies character widths and draws glyph runs, either from a TrueType file or from simple
 * formulas. Outline reads a file once into tables indexed by cp1252 code, so later width queries
 * need only arithmetic. Synthetic computes the same answers from the code and the size. Callers
 * get shared, immutable sources: outlines from a cache keyed by path, synthetic ones from two
 * static instances.
 */
#include "win16/fonts/glyph_source.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <string>
#include <vector>

#include "win16/fonts/realize.h"
#include "win16/kernel/strings.h"

namespace win16::fonts {
namespace {

// Started on first use and kept. A failed start is remembered as null, and then every Load returns
// null.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

class Outline final : public GlyphSource {
public:
    // Gives null for a file that cannot be opened or lacks what the metrics need. On success the
    // new object keeps the FreeType face open, because the cairo face draws through it.
    static std::shared_ptr<Outline> Load(const std::string& path) {
        FT_Library lib = Library();
        if (!lib) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        // The OS/2 and hhea tables are read below, and units_per_EM is the divisor in every
        // scaling, so a zero would divide by zero.
        if (!FT_IS_SCALABLE(face) || !os2 || !hhea || face->units_per_EM == 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        auto src = std::shared_ptr<Outline>(new Outline);
        src->face_ = face;
        FaceMetrics& m = src->metrics_;
        m.unitsPerEm = face->units_per_EM;
        m.winAscent = os2->usWinAscent;
        m.winDescent = os2->usWinDescent;
        m.lineGap = hhea->Line_Gap;
        m.xAvgCharWidth = os2->xAvgCharWidth;
        m.underlinePosition = face->underline_position;
        m.underlineThickness = face->underline_thickness;
        m.strikeoutPosition = os2->yStrikeoutPosition;
        m.strikeoutSize = os2->yStrikeoutSize;
        for (int code = 0; code < 256; ++code) {
            // A character the font lacks gets index 0, the font's missing-glyph shape, and still
            // has a width and a drawing.
            FT_UInt index = FT_Get_Char_Index(face, ext::Cp1252ToUnicode(static_cast<uint8_t>(code)));
            src->glyph_[code] = index;
            FT_Fixed adv = 0;
            // Without scaling the advance comes back in design units, so one table serves every
            // size. It stays 0 if the call fails.
            FT_Get_Advance(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv);
            src->units_[code] = static_cast<int>(adv);
        }
        src->cairoFace_ = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
        return src;
    }

    int Advance(uint8_t code, int ppem) const override {
        // With 1139 units in an em of 2048, 16 pixels per em gives 18224 / 2048 = 8.9, rounded to
        // 9.
        return ScaleRound(units_[code], ppem, metrics_.unitsPerEm);
    }

    void Draw(cairo_t* cr, int ppem, int ppemX, int, int, const uint8_t* bytes, int count, const int* x,
              int baseline) const override {
        if (count <= 0) return;
        std::vector<cairo_glyph_t> glyphs(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            glyphs[i].index = glyph_[bytes[i]];
            glyphs[i].x = x[i];
            glyphs[i].y = baseline;
        }
        cairo_save(cr);
        cairo_set_font_face(cr, cairoFace_);
        cairo_matrix_t size;
        // Separate scales stretch the glyphs sideways: ppemX sets the width and ppem the height.
        cairo_matrix_init_scale(&size, ppemX, ppem);
        cairo_set_font_matrix(cr, &size);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_NONE);
        // Widths come from unhinted advances, so the shapes are left unhinted as well.
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, opts);
        // cairo keeps its own copy of the options, so they can be freed at once.
        cairo_font_options_destroy(opts);
        // The characters travel with the glyphs, so a PDF of the page can be searched.
        std::string utf8;
        std::vector<cairo_text_cluster_t> clusters(static_cast<size_t>(count));
        bool plain = true;
        for (int i = 0; i < count && plain; ++i) {
            // One control code in the run ends the loop, and the whole run is drawn without text.
            plain = bytes[i] >= 0x20;
            std::string one =
                ext::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes + i), 1));
            utf8 += one;
            // One character to one glyph. The byte count varies: "é" takes two bytes in UTF-8 and
            // gives {2, 1}. The clusters together must cover all the text and all the glyphs.
            clusters[i] = {static_cast<int>(one.size()), 1};
        }
        if (plain)
            cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), count,
                                   clusters.data(), count, cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(cr, glyphs.data(), count);
        cairo_restore(cr);
    }

private:
    Outline() = default;
    FT_Face face_ = nullptr; // kept for the life of the process with its cairo face
    cairo_font_face_t* cairoFace_ = nullptr;
    std::array<FT_UInt, 256> glyph_{};
    std::array<int, 256> units_{};
};

class Synthetic final : public GlyphSource {
public:
    explicit Synthetic(SyntheticKind kind) : kind_(kind) {
        metrics_.unitsPerEm = 1000;
        metrics_.winAscent = 900;
        metrics_.winDescent = 300;
        metrics_.lineGap = 100;
        metrics_.xAvgCharWidth = kind == SyntheticKind::Mono ? 500 : 600;
        metrics_.underlinePosition = -100;
        metrics_.underlineThickness = 50;
        metrics_.strikeoutPosition = 300;
        metrics_.strikeoutSize = 50;
    }

    int Advance(uint8_t code, int ppem) const override {
        if (kind_ == SyntheticKind::Mono) return ppem / 2;
        // Between 4/8 and 7/8 of the em, rounded down: "A" is code 65, 65 % 4 is 1, and at 16
        // pixels that gives 16 * 5 / 8 = 10.
        return ppem * (4 + code % 4) / 8;
    }

    int AveCharWidth(int ppem) const override {
        // The base formula would round 6.5 up to 7 at 13 pixels, while Advance gives 6; this keeps
        // the average equal to the advance.
        return kind_ == SyntheticKind::Mono ? ppem / 2 : GlyphSource::AveCharWidth(ppem);
    }

    // Each glyph is the outline of its cell; blanks draw nothing.
    void Draw(cairo_t* cr, int, int ppemX, int ascent, int descent, const uint8_t* bytes, int count,
              const int* x, int baseline) const override {
        cairo_save(cr);
        // cairo_save does not cover the current path, so one left by the caller would be stroked
        // too.
        cairo_new_path(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int i = 0; i < count; ++i) {
            int w = Advance(bytes[i], ppemX);
            // Below two pixels the rectangle's width, w - 1, would be zero or less.
            if (bytes[i] == ' ' || bytes[i] == 0xA0 || w < 2) continue;
            // The half pixel centres the one-pixel line on whole pixels, and the minus one keeps
            // it in the cell: x 10 with w 8 marks columns 10 to 17.
            cairo_rectangle(cr, x[i] + 0.5, baseline - ascent + 0.5, w - 1, ascent + descent - 1);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }

private:
    SyntheticKind kind_;
};

} // namespace

std::shared_ptr<const GlyphSource> OutlineSource(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const GlyphSource>> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second;
    std::shared_ptr<const GlyphSource> src = Outline::Load(path);
    // A null result is stored too, so a missing file is tried once and one added later is not
    // noticed.
    loaded.emplace(path, src);
    return src;
}

std::shared_ptr<const GlyphSource> SyntheticSource(SyntheticKind kind) {
    static const auto mono = std::make_shared<const Synthetic>(SyntheticKind::Mono);
    static const auto prop = std::make_shared<const Synthetic>(SyntheticKind::Prop);
    return kind == SyntheticKind::Mono ? mono : prop;
}

} // namespace win16::fonts
