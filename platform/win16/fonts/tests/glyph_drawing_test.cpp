#include <gtest/gtest.h>

#include "testkit/desktop.h"
#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/gdi/gdi_objects.h"

namespace {

using namespace win16;

// A white memory bitmap with one font selected and transparent text; all of it goes at teardown.
class GlyphDrawing : public kw::test::Desktop {
protected:
    void Canvas(int width, int height, const char* face, int lfHeight, BYTE pitch) {
        mem = CreateCompatibleDC(0);
        bitmap = CreateCompatibleBitmap(mem, width, height);
        oldBitmap = SelectObject(mem, bitmap);
        PatBlt(mem, 0, 0, width, height, WHITENESS);
        font = CreateFont(lfHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch, face);
        oldFont = SelectObject(mem, font);
        SetBkMode(mem, TRANSPARENT);
    }
    void TearDown() override {
        if (mem) {
            SelectObject(mem, oldFont);
            DeleteObject(font);
            SelectObject(mem, oldBitmap);
            DeleteObject(bitmap);
            DeleteDC(mem);
        }
        Desktop::TearDown();
    }
    HDC mem = 0;
    HBITMAP bitmap = 0;
    HFONT font = 0;
    HGDIOBJ oldBitmap = 0, oldFont = 0;
};

// Test Mono at 20 ppem: cells 10 wide, ascent 18 and descent 6, each glyph its cell's outline.
TEST_F(GlyphDrawing, SyntheticGlyphsOutlineTheirCells) {
    ext::UseTestFonts(true);
    Canvas(40, 30, "Test Mono", -20, FIXED_PITCH);
    TextOut(mem, 2, 3, "A B", 3);

    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    struct Probe {
        int x, y;
        COLORREF want;
    } probes[] = {
        {2, 3, black},   {11, 3, black},  {2, 26, black},  {11, 26, black}, // corners of 'A'
        {6, 10, white},  {12, 10, white},                                   // inside 'A', past it
        {17, 10, white}, {22, 3, black},  {31, 26, black},                  // blank, then 'B'
        {2, 27, white},  {1, 10, white},
    };
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(mem, p.x, p.y), p.want) << p.x << "," << p.y;
}

// Liberation glyphs land inside the cell text output measured for them.
TEST_F(GlyphDrawing, OutlineGlyphsStayInsideTheirCell) {
    ext::UseTestFonts(false);
    Canvas(60, 40, "Arial", -26, VARIABLE_PITCH);
    TextOut(mem, 10, 5, "H", 1);
    TEXTMETRIC tm{};
    GetTextMetrics(mem, &tm);
    const int width = LOWORD(GetTextExtent(mem, "H", 1));

    int inked = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            if (GetPixel(mem, x, y) != RGB(0, 0, 0)) continue;
            ++inked;
            if (x < 10 || x >= 10 + width || y < 5 || y >= 5 + tm.tmHeight) ++outside;
        }
    EXPECT_GT(inked, 40); // a 26-pixel H has two stems and a bar
    EXPECT_EQ(outside, 0);
}

} // namespace
