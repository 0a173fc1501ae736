// Window DCs, paint DCs, the screen overlay, ScrollDC and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "testkit/desktop.h"
#include "testkit/journal_view.h"
#include "testkit/pump.h"
#include "win16/win16.h"

using namespace win16;

namespace {

// Messages all go to DefWindowProc, so the pixels the tests read come from their own drawing or
// from the default background erase, not from a paint handler.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

class SurfaceTest : public kw::test::Desktop {
protected:
    // Registers the class and creates the window in one step. RegisterClass's result is not looked
    // at, so a loop can call this repeatedly with one class name. Style and background belong to
    // the class, not the window, so a test that needs a different style or brush must bring its
    // own class name.
    HWND Make(const char* cls, UINT style, DWORD ws, HWND parent, int x, int y, int w, int h, HBRUSH bg) {
        WNDCLASS wc;
        wc.style = style;
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = bg;
        wc.lpszClassName = cls;
        RegisterClass(&wc);
        return CreateWindow(cls, "", ws, x, y, w, h, parent, 0, 0, nullptr);
    }
    // A bare popup has no frame, so client (0, 0) is screen (10, 10) and client coordinates turn
    // into screen ones by adding 10. CS_OWNDC is a class style, hence the second class name when a
    // style is passed.
    HWND Top(UINT classStyle = 0) {
        return Make(classStyle ? "GdiOwn" : "GdiTop", classStyle, WS_POPUP | WS_VISIBLE, 0, 10, 10, 100, 80,
                    0);
    }
};

TEST_F(SurfaceTest, WindowDCsComeAndGoAndOwnDCsKeepTheirState) {
    HWND plain = Top();
    HDC a = GetDC(plain);
    ASSERT_NE(a, 0);
    // The colour differs from the default black, so state left over from this DC would show up in
    // the next one.
    SetTextColor(a, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(plain, a), 1);
    HDC b = GetDC(plain);
    EXPECT_EQ(GetTextColor(b), RGB(0, 0, 0)); // a fresh DC
    ReleaseDC(plain, b);
    // Releasing a DC that is already back must return 0 and count as exactly one misuse.
    EXPECT_EQ(kw::test::MisuseIn([&] { EXPECT_EQ(ReleaseDC(plain, b), 0); }), 1u);

    HWND own = Top(CS_OWNDC);
    HDC o = GetDC(own);
    SetMapMode(o, MM_ANISOTROPIC);
    SetViewportOrg(o, 5, 6);
    ReleaseDC(own, o);
    // An own DC survives ReleaseDC: the same handle comes back with its viewport origin intact.
    // GetViewportOrg packs x in the low word and y in the high word.
    HDC again = GetDC(own);
    EXPECT_EQ(again, o);
    EXPECT_EQ(GetViewportOrg(again), MAKELONG(5, 6));
    ReleaseDC(own, again);
    DestroyWindow(own); // the own DC goes with its window; the leak check would say otherwise
    DestroyWindow(plain);
}

TEST_F(SurfaceTest, PaintDCIsClippedToTheUpdateRegion) {
    HWND w = Top();
    kw::test::pumpUntilIdle();
    // Creation leaves the window with an update region of its own. Validating after the pump
    // empties it, so the region below is made of the two rectangles alone.
    ValidateRect(w, nullptr);
    // The rectangles do not touch, so their union is a COMPLEXREGION. The clip box is the bounds
    // of both: left and top 10 from the first, right 60 and bottom 50 from the second.
    RECT part{10, 10, 30, 20}, other{50, 40, 60, 50};
    InvalidateRect(w, &part, FALSE);
    InvalidateRect(w, &other, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    ASSERT_NE(dc, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 50);
    // The fill asks for the whole client area, so a pixel that stays white was held back by the
    // clip.
    PatBlt(dc, 0, 0, 100, 80, BLACKNESS);
    EndPaint(w, &ps);
    EXPECT_EQ(ext::WindowPixel(w, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(ext::WindowPixel(w, 55, 45), RGB(0, 0, 0));
    EXPECT_EQ(ext::WindowPixel(w, 40, 30), RGB(255, 255, 255)); // inside the box, outside the region
    EXPECT_EQ(ext::WindowPixel(w, 5, 5), RGB(255, 255, 255));
    auto pats = kw::test::only(kw::test::journal(w), kw::test::JournalOp::PatBlt);
    // This has to stop the test, since back() on an empty list is undefined.
    ASSERT_FALSE(pats.empty());
    EXPECT_EQ(pats.back().clip.left, 10);
    EXPECT_EQ(pats.back().rop, BLACKNESS);
    DestroyWindow(w);
}

TEST_F(SurfaceTest, ScreenInversionDrawnTwiceLeavesNoTrace) {
    HWND w = Top();
    HDC own = GetDC(w);
    // Gives the window known pixels first. XOR of the gray brush with black must give a visible
    // change.
    PatBlt(own, 0, 0, 100, 80, BLACKNESS);
    ReleaseDC(w, own);
    const COLORREF before = ext::WindowPixel(w, 40, 40);
    HDC screen = GetDC(0);
    HGDIOBJ old = SelectObject(screen, GetStockObject(GRAY_BRUSH));
    PatBlt(screen, 50, 0, 2, 200, PATINVERT); // the window's client x 40 is screen x 50
    EXPECT_NE(ext::WindowPixel(w, 40, 40), before);
    // PATINVERT XORs the brush into the destination, and a ^ b ^ b is a again. The second call
    // must therefore repeat the same rectangle with the same brush.
    PatBlt(screen, 50, 0, 2, 200, PATINVERT);
    EXPECT_EQ(ext::WindowPixel(w, 40, 40), before);
    // Both strokes are logged under window 0, the screen, and not under the window they happen to
    // cross.
    EXPECT_EQ(kw::test::only(kw::test::journal(0), kw::test::JournalOp::PatBlt).size(), 2u);
    SelectObject(screen, old);
    ReleaseDC(0, screen);
    DestroyWindow(w);
}

TEST_F(SurfaceTest, ScrollDCMovesPixelsAndReportsTheUncoveredArea) {
    HWND w = Top();
    HDC dc = GetDC(w);
    PatBlt(dc, 0, 0, 100, 80, WHITENESS);
    PatBlt(dc, 0, 0, 100, 10, BLACKNESS);
    // The same rectangle serves as scroll area and clip, so what moves past row 79 is lost and
    // nothing outside is touched.
    RECT scroll{0, 0, 100, 80};
    RECT update{};
    // ScrollDC writes into a region that already exists, so an empty one is made for it to fill.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(ScrollDC(dc, 0, 20, &scroll, &scroll, rgn, &update));
    // The black band on rows 0..9 moves down 20 to rows 20..29, which makes row 25 black. Row 35
    // gets what was on row 15, which was white. Rows 0..19 have no source, and they are the area
    // reported through both the region and the rectangle.
    EXPECT_EQ(GetPixel(dc, 50, 25), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 35), RGB(255, 255, 255));
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.bottom, 20);
    EXPECT_EQ(update.right, 100);
    EXPECT_TRUE(PtInRegion(rgn, 50, 10));
    EXPECT_FALSE(PtInRegion(rgn, 50, 30));
    DeleteObject(rgn);
    ReleaseDC(w, dc);
    DestroyWindow(w);
}

TEST_F(SurfaceTest, SnapshotComposesChildrenOverTheirParent) {
    HWND w = Top();
    // The child covers 20..49 of the parent in both directions, so parent pixel (25, 25) is the
    // child's (5, 5).
    HWND child = Make("GdiChild", 0, WS_CHILD | WS_VISIBLE, w, 20, 20, 30, 30, 0);
    HDC pdc = GetDC(w);
    PatBlt(pdc, 0, 0, 100, 80, WHITENESS);
    ReleaseDC(w, pdc);
    HDC cdc = GetDC(child);
    PatBlt(cdc, 0, 0, 30, 30, BLACKNESS);
    ReleaseDC(child, cdc);
    // The parent's own drawing cannot reach into the child.
    pdc = GetDC(w);
    // This white fill comes after the child's black one, so (25, 25) would turn white if it got
    // through. The parent has no WS_CLIPCHILDREN, so the child's pixels must survive without it.
    PatBlt(pdc, 0, 0, 100, 80, WHITENESS);
    ReleaseDC(w, pdc);
    EXPECT_EQ(ext::WindowPixel(w, 25, 25), RGB(0, 0, 0));
    EXPECT_EQ(ext::WindowPixel(w, 5, 5), RGB(255, 255, 255));

    const std::string path = sandbox() + "/snap.png";
    ASSERT_TRUE(ext::SnapshotWindow(w, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header reads below go up to byte 23, so a shorter file has to end the test here.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // PNG stores integers with the high byte first: bytes 0, 0, 0, 100 read as 100. The uint8_t
    // casts stop bytes above 127 from being sign-extended where char is signed.
    auto be32 = [&](size_t at) {
        return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
               uint8_t(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 100u); // IHDR width and height: the whole window
    EXPECT_EQ(be32(20), 80u);
    EXPECT_EQ(ext::SnapshotAllWindows(sandbox().c_str(), "all"), 1); // the child is in its parent's
    DestroyWindow(w);
}

TEST_F(SurfaceTest, WindowsOfAnySizeKeepOnlyWhatIsOnTheScreen) {
    struct Case {
        int x, y, cx, cy;
        int16_t keptW, keptH; // the 1024 x 768 screen cuts the window
    };
    // The kept size is the overlap of window and screen. At (1000, 700) a 100 x 100 window keeps
    // 1024 - 1000 = 24 by 768 - 700 = 68. The one at x 2000 lies wholly off the screen and keeps
    // nothing, and the last leaves just its bottom right pixel at screen (0, 0).
    const Case cases[] = {
        {0, 0, 32767, 32767, 1024, 768}, {-30000, -100, 32767, 32767, 1024, 768},
        {1000, 700, 100, 100, 24, 68},   {2000, 10, 500, 500, 0, 0},
        {-99, -79, 100, 80, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx));
        HWND w = Make("GdiHuge", 0, WS_POPUP | WS_VISIBLE, 0, c.x, c.y, c.cx, c.cy, 0);
        HDC dc = GetDC(w);
        // Success is expected for the off-screen window too: drawing that lands nowhere is not an
        // error while the window exists.
        EXPECT_TRUE(PatBlt(dc, 0, 0, 32767, 32767, BLACKNESS));
        ReleaseDC(w, dc);
        const SIZE kept = ext::WindowImageSize(w);
        EXPECT_EQ(kept.cx, c.keptW);
        EXPECT_EQ(kept.cy, c.keptH);
        // The last pixel on the screen reads back; past the screen nothing can show.
        const int lastX = std::min(c.x + c.cx, 1024) - 1 - c.x, lastY = std::min(c.y + c.cy, 768) - 1 - c.y;
        // For the window at (1000, 700), lastX is 1024 - 1 - 1000 = 23 and lastY is 67. Column 24
        // would be screen x 1024, already outside. For the window at x 2000, lastX is -977, which
        // is invalid as well.
        EXPECT_EQ(ext::WindowPixel(w, lastX, lastY), c.keptW ? RGB(0, 0, 0) : CLR_INVALID);
        EXPECT_EQ(ext::WindowPixel(w, lastX + 1, lastY), CLR_INVALID);
        EXPECT_EQ(ext::WindowPixel(w, c.cx, 0), CLR_INVALID) << "past the window";
        const std::string path = sandbox() + "/huge.png";
        // With no pixels kept there is nothing to write, so the snapshot must report failure.
        EXPECT_EQ(ext::SnapshotWindow(w, path.c_str()), c.keptW > 0);
        DestroyWindow(w);
    }
}

TEST_F(SurfaceTest, AMovedWindowKeepsThePixelsThatStayedOnTheScreen) {
    HWND w = Make("GdiMoved", 0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100, 0);
    HDC dc = GetDC(w);
    PatBlt(dc, 10, 10, 10, 10, BLACKNESS);
    PatBlt(dc, 160, 10, 10, 10, BLACKNESS);
    // At x -50 client columns 0..49 leave the screen, taking the square at 10..19 with them, while
    // the one at 160..169 stays. 200 - 50 leaves 150 columns. FALSE asks for no repaint, so the
    // surviving pixels must have been carried over by the move itself.
    MoveWindow(w, -50, 0, 200, 100, FALSE);
    PatBlt(dc, 100, 50, 5, 5, BLACKNESS); // a DC still out follows the move
    ReleaseDC(w, dc);
    EXPECT_EQ(ext::WindowImageSize(w).cx, 150);
    // Moving back exposes columns 0..49 again, and they come back white, not with their old
    // contents.
    MoveWindow(w, 0, 0, 200, 100, FALSE);
    EXPECT_EQ(ext::WindowPixel(w, 15, 15), RGB(255, 255, 255)) << "it went off the screen";
    EXPECT_EQ(ext::WindowPixel(w, 165, 15), RGB(0, 0, 0));
    EXPECT_EQ(ext::WindowPixel(w, 102, 52), RGB(0, 0, 0));
    DestroyWindow(w);
}

TEST_F(SurfaceTest, AScreenAHostMadeLargerShowsWholeWindowsOfItsSize) {
    HWND w = Make("GdiWide", 0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 1500, 900, 0);
    ReleaseDC(w, GetDC(w));
    EXPECT_EQ(ext::WindowImageSize(w).cx, 1024) << "the default screen cuts it";
    // The window already exists when the screen grows, so its kept image has to grow from the cut
    // size to the full 1500 x 900.
    ext::SetScreenSize(1600, 1000);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1000);
    HDC ic = CreateIC("display", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1600);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 1000);
    // A larger screen has more pixels, not denser ones: the resolution stays at 96.
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    DeleteDC(ic);
    HDC dc = GetDC(w);
    // The square ends on the window's last pixel, (1499, 899), well past the default 1024 x 768.
    PatBlt(dc, 1490, 890, 10, 10, BLACKNESS);
    ReleaseDC(w, dc);
    const SIZE kept = ext::WindowImageSize(w);
    EXPECT_EQ(kept.cx, 1500);
    EXPECT_EQ(kept.cy, 900);
    EXPECT_EQ(ext::WindowPixel(w, 1499, 899), RGB(0, 0, 0));
    HDC screen = GetDC(0);
    EXPECT_TRUE(PatBlt(screen, 1495, 895, 2, 2, DSTINVERT)) << "the overlay covers the larger screen";
    // Inverting twice restores the overlay.
    PatBlt(screen, 1495, 895, 2, 2, DSTINVERT);
    ReleaseDC(0, screen);
    DestroyWindow(w);
    // The reset brings back the default 1024 x 768, which the next checks confirm for both system
    // metrics and device caps.
    ext::ResetLayer();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    HDC again = CreateIC("display", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(again, VERTRES), 768);
    DeleteDC(again);
}

TEST_F(SurfaceTest, WindowPixelReadsTheTopmostWindowAndTheOverlay) {
    HWND w = Top(); // screen (10, 10), 100 x 80
    HWND low = Make("GdiLow", 0, WS_CHILD | WS_VISIBLE, w, 10, 10, 40, 40, 0);
    HWND high = Make("GdiHigh", 0, WS_CHILD | WS_VISIBLE, w, 30, 30, 40, 40, 0);
    HWND hidden = Make("GdiHidden", 0, WS_CHILD, w, 0, 0, 100, 80, 0);
    HWND grand = Make("GdiGrand", 0, WS_CHILD | WS_VISIBLE, high, 30, 30, 20, 20, 0); // past its parent
    // An insert-after handle of 0 means the top of the z-order. The flags make the call ignore its
    // zero position and size.
    SetWindowPos(low, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // z-order: low above high
    // Each window gets its own colour, so a probe tells which one was read. The hidden window
    // covers the whole parent, so its colour would turn up widely if invisible windows were not
    // skipped.
    const std::pair<HWND, COLORREF> fills[] = {{w, RGB(255, 255, 255)},
                                               {low, RGB(255, 0, 0)},
                                               {high, RGB(0, 255, 0)},
                                               {hidden, RGB(9, 9, 9)},
                                               {grand, RGB(0, 0, 255)}};
    for (const auto& [hwnd, colour] : fills) {
        HDC dc = GetDC(hwnd);
        HBRUSH b = CreateSolidBrush(colour);
        // Larger than any of the windows; each DC cuts the fill to its own window.
        RECT r{0, 0, 200, 200};
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
    }
    HDC screen = GetDC(0);
    PatBlt(screen, 10 + 90, 10, 1, 80, DSTINVERT);
    ReleaseDC(0, screen);
    struct Probe {
        int x, y;
        COLORREF expect;
    };
    // In client coordinates of w, low covers 10..49, high 30..69 and grand 60..79. At 45 low and
    // high overlap and low wins by z-order. At 75 grand still shows although high ends at 69.
    // Column 90 is under the inverted overlay line, so white reads as black.
    const Probe probes[] = {
        {5, 5, RGB(255, 255, 255)}, {15, 15, RGB(255, 0, 0)}, {45, 45, RGB(255, 0, 0)},
        {55, 55, RGB(0, 255, 0)},   {65, 65, RGB(0, 0, 255)}, {75, 75, RGB(0, 0, 255)},
        {90, 5, RGB(0, 0, 0)},      {-1, 5, CLR_INVALID},     {100, 5, CLR_INVALID},
    };
    for (const Probe& p : probes) EXPECT_EQ(ext::WindowPixel(w, p.x, p.y), p.expect) << p.x << "," << p.y;
    screen = GetDC(0);
    PatBlt(screen, 10 + 90, 10, 1, 80, DSTINVERT);
    ReleaseDC(0, screen);
    DestroyWindow(w);
}

TEST_F(SurfaceTest, DCsOfADestroyedWindowDrawNowhere) {
    HWND w = Top();
    HDC dc = GetDC(w);
    DestroyWindow(w);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS)); // its surface is gone
    // Must run before the release below, which takes the DC off the list. The handle outlives its
    // window, so ReleaseDC still returns 1.
    EXPECT_EQ(ext::CollectLeaks().size(), 1u);         // the DC that was never released
    EXPECT_EQ(ReleaseDC(w, dc), 1);
}

TEST_F(SurfaceTest, ErasingUsesTheClassBackground) {
    // A class background of 1..COLOR_ENDCOLORS + 1 is a system colour plus one; anything else a brush.
    HWND sys = Make("GdiSysBg", 0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 40, 30, HBRUSH(COLOR_HIGHLIGHT + 1));
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    HWND own = Make("GdiBrushBg", 0, WS_POPUP | WS_VISIBLE, 0, 50, 0, 40, 30, green);
    // The tests draw nothing here, so the colours read below can come from the background erase
    // alone.
    kw::test::pumpUntilIdle();
    EXPECT_EQ(ext::WindowPixel(sys, 20, 15), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ext::WindowPixel(own, 20, 15), RGB(0, 200, 0));
    DestroyWindow(sys);
    DestroyWindow(own);
    UnregisterClass("GdiBrushBg", 0);
    DeleteObject(green);
}

TEST_F(SurfaceTest, WindowDCCoversTheFrameAndClientDCStartsInside) {
    HWND w = Make("GdiFramed", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, 20, 200, 150, 0);
    HDC client = GetDC(w);
    SetPixel(client, 0, 0, RGB(255, 0, 0));
    ReleaseDC(w, client);
    RECT wr;
    GetWindowRect(w, &wr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    HDC whole = GetWindowDC(w);
    // The window DC starts at the window's corner and the client DC inside the frame. The
    // difference between the client origin and the window rectangle, both in screen coordinates,
    // is the frame offset, so this is the pixel set through the client DC.
    EXPECT_EQ(GetPixel(whole, origin.x - wr.left, origin.y - wr.top), RGB(255, 0, 0));
    ReleaseDC(w, whole);
    DestroyWindow(w);
}

TEST_F(SurfaceTest, DisplayContextsAndInformationContexts) {
    HDC ic = CreateIC("display", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, 0);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_FALSE(PatBlt(ic, 0, 0, 5, 5, BLACKNESS)); // an IC answers, it does not draw
    EXPECT_EQ(Escape(ic, 1, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(DeleteDC(ic));

    HDC disp = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(disp, 0);
    EXPECT_TRUE(PatBlt(disp, 0, 0, 5, 5, DSTINVERT));
    // The count is taken before the second inversion. Just one entry also shows that the refused
    // PatBlt on the information context was not logged on the screen.
    EXPECT_EQ(kw::test::journal(0).size(), 1u); // drawn on the screen
    PatBlt(disp, 0, 0, 5, 5, DSTINVERT);
    EXPECT_TRUE(DeleteDC(disp));
    EXPECT_EQ(CreateDC("NOSUCH", "x", "LPT1:", nullptr), 0);
}

} // namespace
