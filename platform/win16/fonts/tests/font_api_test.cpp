/*
 * Checks the text queries a program makes through a DC: font enumeration, the face in use,
 * extents, character widths and metrics. The fixture turns the synthetic test fonts on and opens
 * an information context for a display and for a printer, so a test can put the same question to
 * both. Use creates and selects a font and remembers its handle, which teardown deletes once the
 * DCs are gone. Enum sends the address of a vector through the LPARAM, and the Collect callback
 * appends one Seen record per reported font for the test to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/gdi/gdi_objects.h"

namespace {

using namespace win16;

struct Seen {
    std::string face;
    int type;
    int height;
    int tmHeight;
};

// Returns 0 once the hundredth record is stored, so an enumeration that fails to end by itself
// still stops.
int Collect(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
    auto* seen = reinterpret_cast<std::vector<Seen>*>(data);
    seen->push_back({lf->lfFaceName, type, lf->lfHeight, tm->tmHeight});
    return seen->size() < 100 ? 1 : 0;
}

// Counts before it compares: the first call makes the counter 1 and returns 1 to go on, the second
// makes it 2 and returns 0 to stop.
int StopAtSecond(const LOGFONT*, const TEXTMETRIC*, int, LPARAM data) {
    return ++*reinterpret_cast<int*>(data) < 2 ? 1 : 0;
}

class FontQueries : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        // The expected face lists and the hand-computed widths below hold only with the test fonts
        // on.
        ext::UseTestFonts(true);
        display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        printerIC = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
        ASSERT_NE(display, 0);
        ASSERT_NE(printerIC, 0);
    }
    void TearDown() override {
        DeleteDC(display);
        DeleteDC(printerIC);
        // Fonts go after the DCs, because GDI does not allow deleting a font that is still
        // selected into a DC.
        for (HFONT f : fonts) DeleteObject(f);
        Desktop::TearDown();
    }
    // Selects a new font; the previous one is the stock font, so nothing needs restoring.
    void Use(HDC dc, const char* face, int height, int weight = FW_NORMAL) {
        HFONT f = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
        fonts.push_back(f);
        SelectObject(dc, f);
    }
    std::vector<Seen> Enum(HDC dc, const char* face) {
        std::vector<Seen> seen;
        EnumFonts(dc, face, Collect, reinterpret_cast<LPARAM>(&seen));
        return seen;
    }
    HDC display = 0;
    HDC printerIC = 0;
    std::vector<HFONT> fonts;
};

std::vector<std::string> Faces(const std::vector<Seen>& seen) {
    std::vector<std::string> out;
    for (const Seen& s : seen) out.push_back(s.face);
    return out;
}

TEST_F(FontQueries, EnumFontsListsEachDevicesFacesInCatalogOrder) {
    auto shown = Enum(display, nullptr);
    EXPECT_EQ(Faces(shown), (std::vector<std::string>{"MS Sans Serif", "Small Fonts", "System", "Courier",
                                                      "Tms Rmn", "Helv", "Arial", "Courier New",
                                                      "Times New Roman", "Test Mono", "Test Prop"}));
    // Six raster faces come first in the display list, so index 0 is a raster face and index 6,
    // Arial, is the first TrueType one.
    EXPECT_EQ(shown[0].type, RASTER_FONTTYPE);
    EXPECT_EQ(shown[6].type, TRUETYPE_FONTTYPE);

    auto printed = Enum(printerIC, nullptr);
    EXPECT_EQ(Faces(printed), (std::vector<std::string>{"Arial", "Courier New", "Times New Roman",
                                                        "Line Printer", "Test Mono", "Test Prop"}));
    EXPECT_EQ(printed[3].type, DEVICE_FONTTYPE);
    // A display raster face asked for by name on the printer yields no callback at all.
    EXPECT_TRUE(Enum(printerIC, "MS Sans Serif").empty());
}

TEST_F(FontQueries, EnumFontsGivesARasterFaceOncePerSizeAndStopsOnZero) {
    // The name is given in lower case on purpose: faces match without regard to case.
    auto sizes = Enum(display, "ms sans serif");
    ASSERT_EQ(sizes.size(), 6u);
    for (const Seen& s : sizes) EXPECT_EQ(s.height, s.tmHeight); // reported as cell heights
    EXPECT_EQ(sizes[0].tmHeight, 13);                            // 11 ppem
    EXPECT_EQ(sizes[5].tmHeight, 39);                            // 32 ppem
    // A scalable face has no size list, so asking for it by name reports it once.
    EXPECT_EQ(Enum(display, "Arial").size(), 1u);
    EXPECT_TRUE(Enum(display, "Nonesuch").empty());
    int calls = 0;
    // EnumFonts hands back the last value of the callback, here the 0 that ended it at the second
    // size.
    EXPECT_EQ(EnumFonts(display, "Tms Rmn", StopAtSecond, reinterpret_cast<LPARAM>(&calls)), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(FontQueries, TextFaceTellsTheFaceUsedOnTheDevice) {
    char face[LF_FACESIZE];
    Use(display, "MS Sans Serif", -13);
    // The result counts the 13 characters of the name without the terminator.
    EXPECT_EQ(GetTextFace(display, sizeof face, face), 13);
    EXPECT_STREQ(face, "MS Sans Serif");
    Use(printerIC, "MS Sans Serif", -50);
    GetTextFace(printerIC, sizeof face, face);
    EXPECT_STREQ(face, "Arial");
    // A buffer of 4 holds three characters and the terminator, so the name is cut to fit.
    EXPECT_EQ(GetTextFace(printerIC, 4, face), 3);
    EXPECT_STREQ(face, "Ari");
    Use(printerIC, "Fantasy Face", -50);
    GetTextFace(printerIC, sizeof face, face);
    EXPECT_STREQ(face, "Test Prop");
}

TEST_F(FontQueries, ExtentsAndWidthsAreLogical) {
    Use(display, "Test Prop", -16); // a b c d: 10 12 14 8
    // The high word is the cell height: at 16 ppem ascent 14.4 rounds to 14 and descent 4.8 to 5,
    // together 19.
    EXPECT_EQ(GetTextExtent(display, "abcd", 4), MAKELONG(44, 19));
    EXPECT_EQ(LOWORD(GetTextExtent(display, "", 0)), 0);
    int widths[4] = {};
    ASSERT_TRUE(GetCharWidth(display, 'a', 'd', widths));
    EXPECT_EQ(std::vector<int>(widths, widths + 4), (std::vector<int>{10, 12, 14, 8}));
    // A range whose first code lies above its last is refused.
    EXPECT_FALSE(GetCharWidth(display, 'd', 'a', widths));
    // Only the low word of a wide extent survives.
    std::string wide(5000, 'c');
    // 5000 * 14 is 70000, of which the low 16 bits are 4464.
    EXPECT_EQ(LOWORD(GetTextExtent(display, wide.data(), 5000)), (5000 * 14) & 0xFFFF);

    // Two logical units a pixel: the font realises at half the height, extents come back doubled.
    SetMapMode(display, MM_ANISOTROPIC);
    SetWindowExt(display, 2, 2);
    SetViewportExt(display, 1, 1);
    Use(display, "Test Prop", -16); // 8 ppem: 5 6 7 4 pixels
    EXPECT_EQ(LOWORD(GetTextExtent(display, "abcd", 4)), 44);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(display, &tm));
    // Leading is 9 - 8 = 1 pixel, or 2 logical units, so cell less leading gives back the 16 asked
    // for.
    EXPECT_EQ(tm.tmHeight, 18); // 7 + 2 pixels
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
}

TEST_F(FontQueries, BadHandlesAreRefused) {
    TEXTMETRIC tm{};
    char face[8];
    // Each of the three calls must report the bad handle once as well as return its failure value.
    EXPECT_EQ(kw::test::MisuseIn([&] {
                  EXPECT_FALSE(GetTextMetrics(0x7777, &tm));
                  EXPECT_EQ(GetTextFace(0x7777, sizeof face, face), 0);
                  EXPECT_EQ(GetTextExtent(0x7777, "a", 1), 0u);
              }),
              3u);
}

} // namespace
