#include <gtest/gtest.h>

#include "testkit/desktop.h"
#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_objects.h"

namespace {

using namespace win16;

class GlyphDrawing : public kw::test::Desktop {};

// Test Mono at 20 ppem: cells 10 wide, ascent 18 and descent 6, each glyph its cell's outline.
TEST_F(GlyphDrawing, SyntheticGlyphsOutlineTheirCells) {
    ext::UseTestFonts(true);
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateCompatibleBitmap(mem, 40, 30);
    HGDIOBJ oldBitmap = SelectObject(mem, bm);
    PatBlt(mem, 0, 0, 40, 30, WHITENESS);
    HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, "Test Mono");
    HGDIOBJ oldFont = SelectObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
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

    SelectObject(mem, oldFont);
    DeleteObject(font);
    SelectObject(mem, oldBitmap);
    DeleteObject(bm);
    DeleteDC(mem);
}

// Liberation glyphs land inside the cell text output measured for them.
TEST_F(GlyphDrawing, OutlineGlyphsStayInsideTheirCell) {
    ext::UseTestFonts(false);
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateCompatibleBitmap(mem, 60, 40);
    HGDIOBJ oldBitmap = SelectObject(mem, bm);
    PatBlt(mem, 0, 0, 60, 40, WHITENESS);
    HFONT font = CreateFont(-26, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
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

    SelectObject(mem, oldFont);
    DeleteObject(font);
    SelectObject(mem, oldBitmap);
    DeleteObject(bm);
    DeleteDC(mem);
}

} // namespace
