// The raster core: ternary and binary raster operations, inversion, mono/colour conversion.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "testkit/desktop.h"
#include "win16/win16.h"

using namespace win16;

namespace {

// A memory DC on a colour bitmap, every pixel of which starts as `fill`.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill, int bits = 24) {
        dc_ = CreateCompatibleDC(0);
        bm_ = CreateBitmap(w, h, 1, bits, nullptr);
        old_ = SelectObject(dc_, bm_);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bm_; }

private:
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

using RasterTest = kw::test::Desktop;

// With P = F0, S = CC and D = AA in every channel, the result of a ternary operation is its
// own index byte: one loop checks all 256.
TEST_F(RasterTest, EveryTernaryOperationGivesItsTruthTable) {
    Canvas src(1, 1, RGB(0xCC, 0xCC, 0xCC));
    Canvas dst(1, 1, RGB(0xAA, 0xAA, 0xAA));
    HBRUSH pat = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    HGDIOBJ old = SelectObject(dst.dc(), pat);
    for (DWORD index = 0; index < 256; ++index) {
        SetPixel(dst.dc(), 0, 0, RGB(0xAA, 0xAA, 0xAA));
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, index << 16));
        const BYTE b = static_cast<BYTE>(index);
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(b, b, b)) << "rop index " << index;
    }
    SelectObject(dst.dc(), old);
    DeleteObject(pat);
}

// The named codes against their boolean formulas.
TEST_F(RasterTest, NamedRasterOperationsMatchTheirFormulas) {
    const uint32_t P = 0x3C, S = 0x5A, D = 0x96;
    struct Case {
        const char* name;
        DWORD rop;
        uint32_t expect;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCPAINT", SRCPAINT, S | D},
        {"SRCAND", SRCAND, S & D},
        {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, S & ~D},
        {"NOTSRCCOPY", NOTSRCCOPY, ~S},
        {"NOTSRCERASE", NOTSRCERASE, ~(S | D)},
        {"MERGECOPY", MERGECOPY, P & S},
        {"MERGEPAINT", MERGEPAINT, ~S | D},
        {"PATCOPY", PATCOPY, P},
        {"PATPAINT", PATPAINT, P | ~S | D},
        {"PATINVERT", PATINVERT, P ^ D},
        {"DSTINVERT", DSTINVERT, ~D},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFF},
    };
    Canvas src(1, 1, RGB(S, S, S));
    Canvas dst(1, 1, 0);
    HBRUSH pat = CreateSolidBrush(RGB(P, P, P));
    HGDIOBJ old = SelectObject(dst.dc(), pat);
    for (const Case& c : cases) {
        SetPixel(dst.dc(), 0, 0, RGB(D, D, D));
        BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop);
        const BYTE v = static_cast<BYTE>(c.expect & 0xFF);
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(v, v, v)) << c.name;
    }
    SelectObject(dst.dc(), old);
    DeleteObject(pat);
}

// With pen CC and destination AA, a binary operation's result is (code - 1) * 0x11.
TEST_F(RasterTest, EveryBinaryOperationGivesItsTruthTable) {
    Canvas c(4, 1, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xCC, 0xCC, 0xCC));
    HGDIOBJ old = SelectObject(c.dc(), pen);
    for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
        SetPixel(c.dc(), 0, 0, RGB(0xAA, 0xAA, 0xAA));
        SetROP2(c.dc(), rop2);
        MoveTo(c.dc(), 0, 0);
        LineTo(c.dc(), 1, 0);
        const BYTE v = static_cast<BYTE>((rop2 - 1) * 0x11);
        EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(v, v, v)) << "rop2 " << rop2;
    }
    SelectObject(c.dc(), old);
    DeleteObject(pen);
}

// A scene with some variety, to invert over.
void PaintScene(HDC dc) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPixel(dc, x, y, RGB(x * 16, y * 16, (x ^ y) * 16));
}

std::vector<COLORREF> Pixels(HDC dc) {
    std::vector<COLORREF> v;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
}

TEST_F(RasterTest, InversionsDrawnTwiceRestoreThePixels) {
    Canvas c(16, 16, 0);
    PaintScene(c.dc());
    const std::vector<COLORREF> before = Pixels(c.dc());
    const RECT r{2, 3, 11, 9};
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0x12, 0x34, 0x56));
    HGDIOBJ oldPen = SelectObject(c.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(GRAY_BRUSH));
    struct Step {
        const char* name;
        void (*draw)(HDC, const RECT&);
    } steps[] = {
        {"InvertRect", [](HDC dc, const RECT& r) { InvertRect(dc, &r); }},
        {"PatBlt PATINVERT", [](HDC dc, const RECT& r) { PatBlt(dc, r.left, r.top, 9, 6, PATINVERT); }},
        {"PatBlt DSTINVERT", [](HDC dc, const RECT& r) { PatBlt(dc, r.left, r.top, 9, 6, DSTINVERT); }},
        {"XOR line",
         [](HDC dc, const RECT& r) {
             SetROP2(dc, R2_XORPEN);
             MoveTo(dc, r.left, r.top);
             LineTo(dc, r.right, r.bottom);
         }},
        {"R2_NOT rectangle",
         [](HDC dc, const RECT& r) {
             SetROP2(dc, R2_NOT);
             Rectangle(dc, r.left, r.top, r.right, r.bottom);
         }},
    };
    for (const Step& s : steps) {
        s.draw(c.dc(), r);
        EXPECT_NE(Pixels(c.dc()), before) << s.name << " changed nothing";
        s.draw(c.dc(), r);
        EXPECT_EQ(Pixels(c.dc()), before) << s.name;
        SetROP2(c.dc(), R2_COPYPEN);
    }
    SelectObject(c.dc(), oldBrush);
    SelectObject(c.dc(), oldPen);
    DeleteObject(pen);
}

TEST_F(RasterTest, MonoAndColourConvertThroughTheColours) {
    // Mono source: left pixel black (0), right pixel white (1).
    const uint8_t bits[2] = {0x40, 0}; // one word-aligned scan line: 0 1
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC mdc = CreateCompatibleDC(0);
    HGDIOBJ oldMono = SelectObject(mdc, mono);

    Canvas colour(2, 1, 0);
    SetTextColor(colour.dc(), RGB(200, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 150));
    BitBlt(colour.dc(), 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc(), 0, 0), RGB(200, 0, 0)); // 0 takes the text colour
    EXPECT_EQ(GetPixel(colour.dc(), 1, 0), RGB(0, 0, 150)); // 1 the background colour

    // Colour to mono: the source's background colour becomes white, all else black.
    SetPixel(colour.dc(), 0, 0, RGB(10, 20, 30));
    SetPixel(colour.dc(), 1, 0, RGB(1, 2, 3));
    SetBkColor(colour.dc(), RGB(10, 20, 30));
    BitBlt(mdc, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(0, 0, 0));

    SelectObject(mdc, oldMono);
    DeleteObject(mono);
    DeleteDC(mdc);
}

TEST_F(RasterTest, StretchBltScalesAndKeepsBlackWhenShrinking) {
    Canvas src(4, 1, RGB(255, 255, 255));
    SetPixel(src.dc(), 1, 0, 0);
    Canvas dst(8, 2, RGB(9, 9, 9));
    StretchBlt(dst.dc(), 0, 0, 8, 2, src.dc(), 0, 0, 4, 1, SRCCOPY);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(GetPixel(dst.dc(), x, 1), (x == 2 || x == 3) ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x;

    // Shrinking 4 to 2: BLACKONWHITE keeps the lone black pixel, COLORONCOLOR may drop it.
    Canvas small(2, 1, RGB(9, 9, 9));
    SetStretchBltMode(small.dc(), BLACKONWHITE);
    StretchBlt(small.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(small.dc(), 0, 0), RGB(0, 0, 0));
    SetStretchBltMode(small.dc(), COLORONCOLOR);
    StretchBlt(small.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(small.dc(), 0, 0), RGB(255, 255, 255));
}

TEST_F(RasterTest, FillAndFrameCoverTheirPixelsOnly) {
    Canvas c(8, 8, RGB(255, 255, 255));
    const RECT r{1, 1, 6, 5};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FrameRect(c.dc(), &r, red);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
            const bool edge = inside && (x == 1 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(GetPixel(c.dc(), x, y), edge ? RGB(255, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
        }
    // A rectangle with the null pen fills one pixel less to the right and bottom.
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc(), 0, 0, 4, 4);
    EXPECT_EQ(GetPixel(c.dc(), 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc(), 3, 2), RGB(255, 255, 255));
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(red);
}

} // namespace

namespace {

TEST_F(RasterTest, ShapesFillInsideTheirOutlines) {
    Canvas c(40, 20, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc(), 0, 0, 20, 20);
    const POINT tri[] = {{20, 0}, {39, 0}, {20, 19}};
    Polygon(c.dc(), tri, 3);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    struct Probe {
        int x, y;
        COLORREF expect;
    } probes[] = {
        {10, 10, black}, {1, 1, white},   {18, 18, white}, {10, 1, black},  // the ellipse
        {22, 2, black},  {37, 17, white}, {30, 8, black},  {32, 12, white}, // the triangle
    };
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(c.dc(), p.x, p.y), p.expect) << p.x << "," << p.y;

    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
}

TEST_F(RasterTest, WidePensAreCentredOnTheOutlineUnlessInsideFrame) {
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    enum Shape { Rect, Round, Oval };
    struct Case {
        Shape shape;
        UINT style;
        int width;
        // Colours along row 20 from x = 6 to 13, across the left edge at x = 10.
        const char* row;
    };
    // r: pen, b: brush, .: untouched
    const Case cases[] = {
        {Rect, PS_SOLID, 1, "....rbbb"},  {Rect, PS_SOLID, 5, "..rrrrrb"},
        {Rect, PS_SOLID, 4, "..rrrrbb"},  {Rect, PS_INSIDEFRAME, 5, "....rrrr"},
        {Round, PS_SOLID, 5, "..rrrrrb"}, {Round, PS_INSIDEFRAME, 5, "....rrrr"},
        {Oval, PS_SOLID, 5, "..rrrrrb"},  {Oval, PS_INSIDEFRAME, 5, "....rrrr"},
        {Oval, PS_SOLID, 1, "....rbbb"},
    };
    for (const Case& k : cases) {
        Canvas c(60, 40, white);
        HPEN pen = CreatePen(static_cast<int>(k.style), k.width, red);
        HBRUSH brush = CreateSolidBrush(blue);
        HGDIOBJ oldPen = SelectObject(c.dc(), pen), oldBrush = SelectObject(c.dc(), brush);
        if (k.shape == Rect) Rectangle(c.dc(), 10, 5, 50, 35);
        if (k.shape == Round) RoundRect(c.dc(), 10, 5, 50, 35, 6, 6);
        if (k.shape == Oval) Ellipse(c.dc(), 10, 5, 50, 35);
        std::string row;
        for (int x = 6; x < 14; ++x) {
            const COLORREF p = GetPixel(c.dc(), x, 20);
            row += p == red ? 'r' : p == blue ? 'b' : p == white ? '.' : '?';
        }
        EXPECT_EQ(row, k.row) << "shape " << k.shape << " style " << k.style << " width " << k.width;
        SelectObject(c.dc(), oldPen);
        SelectObject(c.dc(), oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

TEST_F(RasterTest, StyledPensDrawTheirDashPatterns) {
    struct Case {
        UINT style;
        const char* pattern; // the first 36 pixels of a line, '#' drawn
    };
    const Case cases[] = {
        {PS_SOLID, "####################################"},
        {PS_DASH, "##################......############"},
        {PS_DOT, "###...###...###...###...###...###..."},
        {PS_DASHDOT, "##################......###...######"},
        {PS_DASHDOTDOT, "##################......###...###..."},
    };
    for (const Case& k : cases) {
        Canvas c(40, 3, RGB(255, 255, 255));
        SetBkMode(c.dc(), TRANSPARENT); // gaps keep what was there
        HPEN pen = CreatePen(static_cast<int>(k.style), 1, 0);
        HGDIOBJ old = SelectObject(c.dc(), pen);
        MoveTo(c.dc(), 0, 1);
        LineTo(c.dc(), 40, 1);
        std::string drawn;
        for (int x = 0; x < 36; ++x) drawn += GetPixel(c.dc(), x, 1) == 0 ? '#' : '.';
        EXPECT_EQ(drawn, k.pattern) << k.style;
        SelectObject(c.dc(), old);
        DeleteObject(pen);
    }
}

TEST_F(RasterTest, MonochromeBitmapsDrawInBlackAndWhite) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    HBRUSH light = CreateSolidBrush(RGB(200, 200, 200)), dark = CreateSolidBrush(RGB(60, 60, 60));
    const RECT left{0, 0, 2, 1}, right{2, 0, 4, 1};
    FillRect(dc, &left, light);
    FillRect(dc, &right, dark);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 0));
    uint8_t bits[2] = {};
    GetBitmapBits(mono, 2, bits);
    EXPECT_EQ(bits[0], 0xC0); // white is 1
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
    DeleteObject(mono);
    DeleteDC(dc);
}

} // namespace

namespace {

// Only the part of a blit that can show is taken from the source, stretched or not.
TEST_F(RasterTest, ClippedBlitsSampleTheRightSourcePixels) {
    Canvas src(4, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src.dc(), x, y, RGB(x * 60, y * 60, 7));
    Canvas dst(8, 8, RGB(1, 1, 1));
    IntersectClipRect(dst.dc(), 3, 2, 7, 6);
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY));
    SelectClipRgn(dst.dc(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 3 && x < 7 && y >= 2 && y < 6;
            const COLORREF want = in ? RGB((x / 2) * 60, (y / 2) * 60, 7) : RGB(1, 1, 1);
            EXPECT_EQ(GetPixel(dst.dc(), x, y), want) << x << "," << y;
        }
    // Extents of different signs mirror, also under a clip.
    IntersectClipRect(dst.dc(), 0, 0, 3, 8);
    StretchBlt(dst.dc(), 4, 0, -4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY);
    SelectClipRgn(dst.dc(), 0);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dst.dc(), x, 1), RGB((3 - x) * 60, 60, 7)) << x;
    EXPECT_EQ(GetPixel(dst.dc(), 3, 3), RGB(60, 60, 7)); // outside the clip: from the first blit
    // A blit far larger than anything it can touch copies what shows and allocates no more.
    EXPECT_TRUE(BitBlt(dst.dc(), -30000, -30000, 32767, 32767, src.dc(), -30000, -30000, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc(), 1, 1), RGB(60, 60, 7));
    EXPECT_EQ(GetPixel(dst.dc(), 5, 5), RGB(0, 0, 0)); // outside the 4 x 4 source

    // Pixel for pixel from a source shifted past its top left, under a clip of two pieces.
    for (DWORD rop : {SRCCOPY, SRCINVERT}) {
        PatBlt(dst.dc(), 0, 0, 8, 8, WHITENESS);
        ExcludeClipRect(dst.dc(), 2, 0, 4, 8);
        EXPECT_TRUE(BitBlt(dst.dc(), 1, 1, 6, 6, src.dc(), -1, -2, rop));
        SelectClipRgn(dst.dc(), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = x - 2, sy = y - 3;
                const bool blitted = x >= 1 && x < 7 && y >= 1 && y < 7 && (x < 2 || x >= 4);
                const COLORREF s = sx >= 0 && sx < 4 && sy >= 0 && sy < 4 ? RGB(sx * 60, sy * 60, 7) : 0;
                const COLORREF want = !blitted ? RGB(255, 255, 255) : rop == SRCCOPY ? s : s ^ 0x00FFFFFF;
                EXPECT_EQ(GetPixel(dst.dc(), x, y), want) << rop << " at " << x << "," << y;
            }
    }
}

// A source rectangle mapped to tens of thousands of pixels each way shrinks into a few: only
// the source's own pixels are read, the rest counts as black for each stretch mode.
TEST_F(RasterTest, ShrinkingAHugeMappedSourceReadsOnlyItsSurface) {
    Canvas src(4, 4, RGB(255, 255, 255));
    SetMapMode(src.dc(), MM_ANISOTROPIC);
    SetViewportExt(src.dc(), 32767, 32767); // one logical unit is 32767 pixels
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    const struct {
        int mode;
        COLORREF topLeft;
    } cases[] = {{COLORONCOLOR, white}, {BLACKONWHITE, black}, {WHITEONBLACK, white}};
    for (const auto& c : cases) {
        Canvas dst(2, 2, RGB(9, 9, 9));
        SetStretchBltMode(dst.dc(), c.mode);
        EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), c.topLeft) << c.mode;
        EXPECT_EQ(GetPixel(dst.dc(), 1, 1), black) << c.mode;
    }
}

// A line from far outside the surface (here 90000 pixels, through the mapping) shows the
// pixels of its part near the surface, for thin and wide pens.
TEST_F(RasterTest, LinesFromFarAwayDrawTheirNearPart) {
    const struct {
        int width;
        POINT far, near, end; // logical; one unit is three pixels
    } cases[] = {
        {1, {-30000, -20000}, {-3, -2}, {12, 8}}, // direction (3, 2): the walks agree at lattice points
        {1, {-30000, 5}, {-3, 5}, {12, 5}},
        {5, {-30000, 5}, {-3, 5}, {12, 5}},
        {5, {4, -30000}, {4, -3}, {4, 8}},
    };
    for (const auto& c : cases) {
        Canvas farCanvas(40, 30, RGB(255, 255, 255)), nearCanvas(40, 30, RGB(255, 255, 255));
        HPEN pen = CreatePen(PS_SOLID, c.width, RGB(0, 0, 0));
        for (auto [canvas, from] : {std::pair{&farCanvas, c.far}, std::pair{&nearCanvas, c.near}}) {
            HDC dc = canvas->dc();
            SetMapMode(dc, MM_ANISOTROPIC);
            SetViewportExt(dc, 3, 3);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveTo(dc, from.x, from.y);
            LineTo(dc, c.end.x, c.end.y);
            SelectObject(dc, old);
            SetMapMode(dc, MM_TEXT);
        }
        int drawn = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF px = GetPixel(farCanvas.dc(), x, y);
                drawn += px == RGB(0, 0, 0);
                ASSERT_EQ(px, GetPixel(nearCanvas.dc(), x, y)) << c.width << " at " << x << "," << y;
            }
        EXPECT_GT(drawn, 0) << c.width;
        DeleteObject(pen);
    }
}

// Shapes mapped to millions of pixels still have their edge where it falls: here the top of
// a two-million-pixel-wide ellipse and rounded rectangle crosses the canvas at row 10.
TEST_F(RasterTest, HugeMappedShapesDrawTheirEdgeWhereItFalls) {
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    for (bool ellipse : {true, false}) {
        Canvas c(40, 30, white);
        SetMapMode(c.dc(), MM_ANISOTROPIC);
        SetViewportExt(c.dc(), 64, 1);
        SetWindowOrg(c.dc(), 0, -10);
        HPEN pen = CreatePen(PS_SOLID, 0, red);
        HBRUSH brush = CreateSolidBrush(blue);
        HGDIOBJ oldPen = SelectObject(c.dc(), pen), oldBrush = SelectObject(c.dc(), brush);
        if (ellipse)
            Ellipse(c.dc(), -16384, 0, 16384, 32000);
        else
            RoundRect(c.dc(), -16384, 0, 16384, 32000, 100, 100);
        SelectObject(c.dc(), oldPen);
        SelectObject(c.dc(), oldBrush);
        SetMapMode(c.dc(), MM_TEXT);
        SetWindowOrg(c.dc(), 0, 0);
        for (int y : {0, 9, 10, 11, 29})
            for (int x : {0, 39})
                EXPECT_EQ(GetPixel(c.dc(), x, y), y < 10 ? white : (y == 10 ? red : blue))
                    << (ellipse ? "ellipse " : "round rect ") << x << "," << y;
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

} // namespace
