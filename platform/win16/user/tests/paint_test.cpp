/*
 * Checks how invalid areas become WM_PAINT messages: how rectangles add up, when painting happens,
 * in what order windows paint and how the background is erased. InvalidateRect and ValidateRect
 * change a window's update region, pumping the queue or calling UpdateWindow delivers the paint,
 * and BeginPaint takes the region over and empties it. New windows can start with areas to paint,
 * so tests pump or validate before they measure.
 */
#include "recorder.h"
#include "testkit/pump.h"
#include "win16/gdi/window_bridge.h"

namespace kw::test {
namespace {
using namespace win16;

using PaintTest = RecordingTest;

// RECT is filled with 16-bit values, so coordinates must lie within -32768 to 32767; the casts
// would cut larger ones silently.
RECT R(int l, int t, int r, int b) {
    return RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
}

TEST_F(PaintTest, BeginPaintErasesWhenAskedAndValidates) {
    HWND w = Top("w");
    pumpUntilIdle();
    struct Case {
        bool erase;
        bool eraseAnswer; // what WM_ERASEBKGND answers
        const char* trace;
        BOOL fErase;
    };
    const Case cases[] = {
        {false, true, "w:PAINT", FALSE},
        {true, true, "w:PAINT w:ERASEBKGND", FALSE},
        {true, false, "w:PAINT w:ERASEBKGND", TRUE}, // not erased: the painter must
    };
    for (const Case& c : cases) {
        PAINTSTRUCT seen{};
        hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg == WM_ERASEBKGND) {
                r = c.eraseAnswer;
                return true;
            }
            if (msg == WM_PAINT) {
                BeginPaint(h, &seen);
                EndPaint(h, &seen);
                return true;
            }
            return false;
        };
        log.clear();
        RECT a = R(10, 10, 20, 20), b = R(15, 30, 40, 35);
        InvalidateRect(w, &a, c.erase);
        // The second call does not ask for erasing, but the request of the first must survive it.
        // Both areas share one WM_PAINT, whose rcPaint is their bounding box: 10 and 10 from a, 40
        // and 35 from b.
        InvalidateRect(w, &b, FALSE);
        EXPECT_EQ(pumpUntilIdle(), 1);
        EXPECT_EQ(Trace({WM_PAINT, WM_ERASEBKGND}), c.trace);
        EXPECT_TRUE(EqualRect(&seen.rcPaint, &(const RECT&)R(10, 10, 40, 35)));
        EXPECT_EQ(seen.fErase, c.fErase);
        EXPECT_TRUE(ext::WindowUpdateRegion(w).empty());
    }
}

TEST_F(PaintTest, UpdateRegionAddsAndSubtractsRectangles) {
    HWND w = Top("w", WS_OVERLAPPED | WS_VISIBLE, 200, 100);
    ValidateRect(w, nullptr);
    RECT a = R(0, 0, 100, 50), hole = R(20, 10, 40, 20), outside = R(500, 500, 600, 600);
    InvalidateRect(w, &a, FALSE);
    ValidateRect(w, &hole);
    InvalidateRect(w, &outside, FALSE); // clipped away
    int area = 0;
    std::vector<RECT> region = ext::WindowUpdateRegion(w);
    // 5000 for a less 200 for the hole leaves 4800; a bounding box alone could not show the hole.
    for (const RECT& r : region) area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 100 * 50 - 20 * 10);
    InvalidateRect(w, &hole, FALSE);
    area = 0;
    for (const RECT& r : ext::WindowUpdateRegion(w)) area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 100 * 50); // no overlap counted twice
    RECT box;
    EXPECT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_TRUE(EqualRect(&box, &a));
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndHiddenWindowsWait) {
    HWND p = Top("p");
    HWND c = Child("c", p, 1, 0, 0, 50, 50, WS_CHILD);
    pumpUntilIdle();
    InvalidateRect(c, nullptr, TRUE);
    log.clear();
    UpdateWindow(c);
    EXPECT_EQ(pumpUntilIdle(), 0);
    EXPECT_EQ(Trace({WM_PAINT}), "");
    ShowWindow(c, SW_SHOW);
    log.clear();
    UpdateWindow(c);
    EXPECT_EQ(Trace({WM_PAINT, WM_ERASEBKGND}), "c:PAINT c:ERASEBKGND");
}

TEST_F(PaintTest, PaintComesParentFirstInTheTree) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1);
    HWND b = Child("b", p, 2, 60, 0);
    pumpUntilIdle();
    // Invalidated in the reverse of the expected order, so the order of painting has to come from
    // the window tree.
    InvalidateRect(b, nullptr, FALSE);
    InvalidateRect(a, nullptr, FALSE);
    InvalidateRect(p, nullptr, FALSE);
    log.clear();
    pumpUntilIdle();
    EXPECT_EQ(Trace({WM_PAINT}), "p:PAINT a:PAINT b:PAINT");
}

TEST_F(PaintTest, GdiSlotsServeThePaintDC) {
    // Static because the slot functions capture nothing; cleared because it outlives a run of the
    // test.
    static std::vector<std::string> calls;
    calls.clear();
    ext::GdiSlots saved = ext::Gdi();
    ext::Gdi().beginPaintDC = [](HWND, const RECT& r) -> HDC {
        calls.push_back("begin " + std::to_string(r.right));
        return 0x0777;
    };
    ext::Gdi().endPaintDC = [](HWND, HDC dc) { calls.push_back("end " + std::to_string(dc)); };
    ext::Gdi().eraseBackground = [](HWND, HDC dc, HBRUSH brush) -> BOOL {
        calls.push_back("erase " + std::to_string(dc) + " " + std::to_string(brush));
        return TRUE;
    };
    SetClassWord(Top("w", WS_OVERLAPPED), GCW_HBRBACKGROUND, COLOR_WINDOW + 1);
    HWND w = FindWindow("Rec", "w");
    ShowWindow(w, SW_SHOW);
    RECT r = R(0, 0, 30, 30);
    // Showing the window made all of it invalid; clearing that first leaves 30 as the right edge.
    ValidateRect(w, nullptr);
    InvalidateRect(w, &r, TRUE);
    pumpUntilIdle();
    // The slots are shared state, so they are put back before the check.
    ext::Gdi() = saved;
    // Numbers are printed in decimal: 0x0777 is 1911, and COLOR_WINDOW + 1 is 6.
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 30", "erase 1911 6", "end 1911"}));
}

} // namespace
} // namespace kw::test
