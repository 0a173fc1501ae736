/*
 * Tests RealizeFont directly, without a DC, against numbers that can be worked out by hand from
 * the synthetic font formulas. The tests build a LOGFONT with Font, realise it for a display or
 * printer FontDevice and inspect the face, size, metrics and advances that come back. Between them
 * they cover scaling, run extents, stretching by lfWidth, snapping to raster sizes, and
 * substitution of absent faces. The fixture turns the test fonts on before each test; the last
 * test switches them off and on again itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testkit/desktop.h"
#include "win16/fonts/fonts.h"
#include "win16/fonts/realize.h"

namespace {

using namespace win16;
using fonts::RealizeFont;

// Negative heights are em heights, positive ones cell heights, and 0 takes the default. Copying
// one byte less than the field into a zeroed record keeps the name terminated.
LOGFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE pitchAndFamily = 0,
             BYTE outPrecision = OUT_DEFAULT_PRECIS) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfOutPrecision = outPrecision;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

class TestFontRealization : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        ext::UseTestFonts(true);
    }
};

// Hand-computed from the synthetic formulas: 1000 units per em, ascent 900, descent 300,
// line gap 100; Test Mono advance ppem / 2, Test Prop ppem * (4 + code % 4) / 8.
TEST_F(TestFontRealization, MetricsFollowTheFormulas) {
    // Ascent, descent and external leading round to nearest, while advances drop the fraction:
    // Test Mono at 13 ppem has ascent 11.7, so 12, but advance 13 / 2 = 6. 'a' is code 97 and 97 %
    // 4 = 1, so Test Prop at 50 ppem gives 50 * 5 / 8 = 31. A cell height of 24 means 24 * 1000 /
    // 1200 = 20 ppem. Height 0 is 12 points, which is 16 pixels at 96 dpi and 50 at 300.
    struct Case {
        const char* face;
        int height;
        fonts::FontDevice device;
        const char* used;
        int ppem, ascent, descent, internal, external, ave, advA, advSpace;
    } cases[] = {
        {"Test Mono", -20, fonts::kDisplayDevice, "Test Mono", 20, 18, 6, 4, 2, 10, 10, 10},
        {"Test Mono", -13, fonts::kDisplayDevice, "Test Mono", 13, 12, 4, 3, 1, 6, 6, 6},
        {"test prop", 24, fonts::kDisplayDevice, "Test Prop", 20, 18, 6, 4, 2, 12, 12, 10},
        {"Test Prop", 0, fonts::kDisplayDevice, "Test Prop", 16, 14, 5, 3, 2, 10, 10, 8},
        {"Test Prop", 0, fonts::PrinterDevice(300, 300), "Test Prop", 50, 45, 15, 10, 5, 30, 31, 25},
        {"Arial", -10, fonts::kDisplayDevice, "Arial", 10, 9, 3, 2, 1, 6, 6, 5},
        {"Courier New", -10, fonts::kDisplayDevice, "Courier New", 10, 9, 3, 2, 1, 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        auto rf = RealizeFont(Font(c.face, c.height), c.device);
        // The face comes back in the catalog's spelling, so "test prop" is reported as "Test
        // Prop".
        EXPECT_EQ(rf->face, c.used);
        EXPECT_EQ(rf->ppem, c.ppem);
        EXPECT_EQ(+rf->tm.tmAscent, c.ascent);
        EXPECT_EQ(+rf->tm.tmDescent, c.descent);
        EXPECT_EQ(+rf->tm.tmHeight, c.ascent + c.descent);
        EXPECT_EQ(+rf->tm.tmInternalLeading, c.internal);
        // Cell height less internal leading must give back the em height exactly, in spite of the
        // rounding.
        EXPECT_EQ(+rf->tm.tmHeight - rf->tm.tmInternalLeading, c.ppem);
        EXPECT_EQ(+rf->tm.tmExternalLeading, c.external);
        EXPECT_EQ(+rf->tm.tmAveCharWidth, c.ave);
        EXPECT_EQ(rf->advance['a'], c.advA);
        EXPECT_EQ(rf->advance[' '], c.advSpace);
        EXPECT_EQ(rf->fontType, TRUETYPE_FONTTYPE);
        EXPECT_EQ(+rf->tm.tmDigitizedAspectY, c.device.dpiY);
    }
}

TEST_F(TestFontRealization, ExtentSumsAdvancesAndBoldRasterAddsOverhang) {
    auto prop = RealizeFont(Font("Test Prop", -16), fonts::kDisplayDevice);
    const uint8_t text[] = {'a', 'b', 'c', 'd'}; // codes 97..100: 10 + 12 + 14 + 8
    EXPECT_EQ(prop->Extent(text, 4), 44);
    EXPECT_EQ(prop->Extent(text, 0), 0);
    // The widest glyphs are those with code % 4 == 3: 16 * 7 / 8 = 14.
    EXPECT_EQ(+prop->tm.tmMaxCharWidth, 14);
    EXPECT_EQ(+prop->tm.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH); // set: variable pitch

    auto boldRaster = RealizeFont(Font("MS Sans Serif", -13, FW_BOLD), fonts::kDisplayDevice);
    EXPECT_EQ(+boldRaster->tm.tmOverhang, 1);
    EXPECT_EQ(+boldRaster->tm.tmWeight, FW_BOLD);
    // The overhang counts once for the whole run, not once per character.
    EXPECT_EQ(boldRaster->Extent(text, 4), 1 + boldRaster->advance['a'] + boldRaster->advance['b'] +
                                               boldRaster->advance['c'] + boldRaster->advance['d']);
    // A bold TrueType face has no overhang, so Extent is the plain sum of its advances.
    EXPECT_EQ(+RealizeFont(Font("Arial", -13, FW_BOLD), fonts::kDisplayDevice)->tm.tmOverhang, 0);
}

TEST_F(TestFontRealization, WidthStretchesTrueTypeAdvancesButNotRasterFaces) {
    // An expected value of -1 stands for "the same as without lfWidth" and is used for the raster
    // face, which ignores the width. The sign of lfWidth does not matter: -5 gives the same result
    // as 5.
    struct Case {
        const char* face;
        int width;
        int ave; // tmAveCharWidth
        int a;   // advance of 'a'
    };
    // Test Mono at 20 ppem: average and advance 10 unstretched.
    const Case cases[] = {
        {"Test Mono", 0, 10, 10},  {"Test Mono", 5, 5, 5},    {"Test Mono", -5, 5, 5},
        {"Test Mono", 30, 30, 30}, {"Test Mono", 11, 11, 11}, {"MS Sans Serif", 30, -1, -1},
    };
    for (const Case& c : cases) {
        LOGFONT lf = Font(c.face, -20);
        lf.lfWidth = static_cast<int16_t>(c.width);
        auto rf = RealizeFont(lf, fonts::kDisplayDevice);
        // The same request with width 0 serves as the reference, so any difference comes from
        // lfWidth alone.
        lf.lfWidth = 0;
        auto plain = RealizeFont(lf, fonts::kDisplayDevice);
        EXPECT_EQ(rf->ppem, plain->ppem) << c.face << " " << c.width << ": the height stays";
        EXPECT_EQ(rf->tm.tmHeight, plain->tm.tmHeight);
        EXPECT_EQ(+rf->tm.tmAveCharWidth, c.ave < 0 ? +plain->tm.tmAveCharWidth : c.ave)
            << c.face << " " << c.width;
        EXPECT_EQ(rf->advance['a'], c.a < 0 ? plain->advance['a'] : c.a) << c.face << " " << c.width;
    }
    LOGFONT arial = Font("Arial", -20);
    // The natural advance has to be taken before lfWidth is set on the same record.
    const int natural = RealizeFont(arial, fonts::kDisplayDevice)->advance['W'];
    arial.lfWidth = static_cast<int16_t>(2 * RealizeFont(arial, fonts::kDisplayDevice)->tm.tmAveCharWidth);
    // Asking for twice the average width doubles the other advances too; one pixel of slack allows
    // for the fraction dropped from each advance.
    EXPECT_NEAR(RealizeFont(arial, fonts::kDisplayDevice)->advance['W'], 2 * natural, 1);
}

TEST_F(TestFontRealization, RasterFacesSnapToTheirSizes) {
    // MS Sans Serif offers 8..24 pt: 11, 13, 16, 19, 24, 32 pixels; cells 13, 16, 19, 23, 29, 39.
    struct Case {
        // The largest size not above the request wins, and the smallest one if all are larger: -12
        // gives 11, and -5 also gives 11. Positive heights are compared with the cells, so 18
        // takes the 16-pixel cell of 13 ppem, and 15 the 13-pixel cell of 11 ppem. Height 0 is 12
        // points, 16 pixels at 96 dpi.
        int height;
        int ppem;
    } cases[] = {
        {-13, 13}, {-12, 11}, {-14, 13}, {-5, 11}, {-100, 32}, {0, 16}, // em heights
        {16, 13},  {15, 11},  {18, 13},  {19, 16},                      // cell heights
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto rf = RealizeFont(Font("MS Sans Serif", c.height), fonts::kDisplayDevice);
        EXPECT_EQ(rf->ppem, c.ppem);
        EXPECT_EQ(rf->face, "MS Sans Serif");
        EXPECT_EQ(rf->fontType, RASTER_FONTTYPE);
        EXPECT_EQ(+rf->tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    }
    // Each raster face has its own range: a request below it gets the smallest size, here 3, and
    // Courier stops at 20 though 40 is asked.
    EXPECT_EQ(RealizeFont(Font("Small Fonts", -1), fonts::kDisplayDevice)->ppem, 3);
    EXPECT_EQ(RealizeFont(Font("Small Fonts", -8), fonts::kDisplayDevice)->ppem, 8);
    EXPECT_EQ(RealizeFont(Font("Courier", -40), fonts::kDisplayDevice)->ppem, 20);
    // System has one size, whatever is asked.
    auto system = RealizeFont(Font("System", -40), fonts::kDisplayDevice);
    EXPECT_EQ(+system->tm.tmHeight, 16);
    // System reports bold although normal weight was asked, yet it has no overhang, so Extent adds
    // nothing for it.
    EXPECT_EQ(+system->tm.tmWeight, FW_BOLD);
    EXPECT_EQ(+system->tm.tmOverhang, 0);
}

TEST_F(TestFontRealization, FacesAreSubstitutedWhereAbsent) {
    // An unknown name falls back by family and pitch: either FF_MODERN or FIXED_PITCH leads to the
    // monospaced face. Printers replace raster faces by their TrueType counterparts, and
    // OUT_TT_PRECIS brings about the same on the display, while OUT_STROKE_PRECIS leaves the
    // raster face in place. "Line Printer" exists on the printer only; on the display it is
    // handled like an unknown name.
    struct Case {
        const char* face;
        fonts::FontDevice device;
        BYTE pitchAndFamily;
        BYTE outPrecision;
        const char* used;
    } cases[] = {
        {"Zapf Fancy", fonts::kDisplayDevice, FF_ROMAN, 0, "Test Prop"},
        {"Zapf Fancy", fonts::kDisplayDevice, FF_DONTCARE | FIXED_PITCH, 0, "Test Mono"},
        {"", fonts::kDisplayDevice, FF_MODERN, 0, "Test Mono"},
        {"MS Sans Serif", fonts::PrinterDevice(300, 300), 0, 0, "Arial"},
        {"Helv", fonts::PrinterDevice(300, 300), 0, 0, "Arial"},
        {"Tms Rmn", fonts::PrinterDevice(300, 300), 0, 0, "Times New Roman"},
        {"courier", fonts::PrinterDevice(600, 600), 0, 0, "Courier New"},
        {"MS Sans Serif", fonts::kDisplayDevice, 0, OUT_TT_PRECIS, "Arial"},
        {"MS Sans Serif", fonts::kDisplayDevice, 0, OUT_STROKE_PRECIS, "MS Sans Serif"},
        {"Line Printer", fonts::kDisplayDevice, FF_MODERN, 0, "Test Mono"},
        {"Line Printer", fonts::PrinterDevice(300, 300), 0, 0, "Line Printer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " -> " + c.used);
        auto rf = RealizeFont(Font(c.face, -13, FW_NORMAL, c.pitchAndFamily, c.outPrecision), c.device);
        EXPECT_EQ(rf->face, c.used);
    }
    auto printerRaster = RealizeFont(Font("MS Sans Serif", -50), fonts::PrinterDevice(300, 300));
    // On the display the same face would stop at its largest size, 32.
    EXPECT_EQ(printerRaster->ppem, 50); // scaled freely, no size list
    EXPECT_EQ(printerRaster->fontType, TRUETYPE_FONTTYPE);
    // A device face carries neither the raster nor the TrueType flag here.
    EXPECT_EQ(RealizeFont(Font("Line Printer", -50), fonts::PrinterDevice(300, 300))->fontType,
              DEVICE_FONTTYPE);
}

TEST_F(TestFontRealization, TestFacesExistOnlyWhileTestFontsAreOn) {
    ext::UseTestFonts(false);
    auto rf = RealizeFont(Font("Test Mono", -13, FW_NORMAL, FF_SWISS), fonts::kDisplayDevice);
    EXPECT_EQ(rf->face, "Arial");
    // The synthetic formula would give 13 * 5 / 8 = 8, so a 7 shows that the advance comes from
    // the real file and not from a font realised while test fonts were on.
    EXPECT_EQ(rf->advance['a'], 7); // Liberation Sans
    ext::UseTestFonts(true);
    EXPECT_EQ(RealizeFont(Font("Test Mono", -13), fonts::kDisplayDevice)->face, "Test Mono");
}

} // namespace
