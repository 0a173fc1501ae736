/*
 * Works standard scroll bars through the range and position calls and through synthetic input. The
 * tests check the client size, the limits on the position and the WM_VSCROLL codes that reach the
 * window. Each one that reads the fixture's log clears it right before the step it measures, so
 * that setup messages do not count.
 */
#include "recorder.h"
#include "testkit/input.h"
#include "testkit/pump.h"

namespace kw::test {
namespace {
using namespace win16;

using ScrollTest = RecordingTest;

TEST_F(ScrollTest, AnEmptyRangeHidesTheBarAndResizesTheClient) {
    HWND p = Top("p");
    // The bar is 17 pixels wide, so a width of 117 leaves a client area of exactly 100.
    HWND w = Child("w", p, 1, 0, 0, 117, 100, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 100);
    int lo, hi;
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 100); // a new bar's range
    // A position other than 0 is needed for the later check that an empty range resets it.
    SetScrollPos(w, SB_VERT, 40, TRUE);
    log.clear();
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    EXPECT_EQ(Trace({WM_SIZE}), "w:SIZE");
    // With the bar gone the client gets its 17 pixels back. The check reads the last log entry, so
    // WM_SIZE has to be the final message of the call.
    EXPECT_EQ(log.back().lParam, MAKELPARAM(117, 100));
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    log.clear();
    // A range that is no longer empty brings the bar back, and the client shrinks to 100 again.
    SetScrollRange(w, SB_VERT, 0, 10, TRUE);
    EXPECT_EQ(Trace({WM_SIZE}), "w:SIZE");
    EXPECT_EQ(log.back().lParam, MAKELPARAM(100, 100));
    log.clear();
    SetScrollRange(w, SB_VERT, 0, 20, TRUE); // shown already: no resize
    EXPECT_EQ(Trace({WM_SIZE}), "");
}

TEST_F(ScrollTest, PositionsStayInTheRangeAndSetAnswersTheOld) {
    HWND w = Top("w", WS_OVERLAPPED | WS_VISIBLE | WS_HSCROLL);
    SetScrollRange(w, SB_HORZ, 10, 50, FALSE);
    // The range 10 to 50 has already lifted the position from 0 to 10, so that is the old value
    // answered here. Next, 99 is cut to 50, and -5 is raised to 10.
    EXPECT_EQ(SetScrollPos(w, SB_HORZ, 30, TRUE), 10);
    EXPECT_EQ(SetScrollPos(w, SB_HORZ, 99, TRUE), 30);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 50);
    SetScrollPos(w, SB_HORZ, -5, TRUE);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 10);
}

TEST_F(ScrollTest, HelpersSendTheSystemsScrollCodes) {
    HWND w = Top("w", WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
    pumpUntilIdle();
    Input input;
    struct Case {
        const char* what;
        std::function<void()> act;
        // Scroll code and low word of lParam, which is the thumb position for the two thumb codes
        // and 0 for the others.
        std::vector<std::pair<WPARAM, int>> codes;
    };
    // A held arrow gives one line code per repeat, and a drag gives one track code per stop
    // followed by the final position. All of them close with SB_ENDSCROLL.
    const Case cases[] = {
        {"arrow held for two repeats",
         [&] { input.scrollArrow(w, SB_VERT, true, 2); },
         {{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {"page up", [&] { input.scrollPage(w, SB_VERT, false); }, {{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
        {"thumb drag",
         [&] {
             input.dragThumb(w, SB_VERT, {10, 25, 40});
         },
         {{SB_THUMBTRACK, 10},
          {SB_THUMBTRACK, 25},
          {SB_THUMBTRACK, 40},
          {SB_THUMBPOSITION, 40},
          {SB_ENDSCROLL, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.act();
        std::vector<std::pair<WPARAM, int>> got;
        for (const Event& e : log)
            if (e.msg == WM_VSCROLL) got.emplace_back(e.wParam, LOWORD(e.lParam));
        EXPECT_EQ(got, c.codes);
    }
}

TEST_F(ScrollTest, AClickOnTheBarScrollsByTheSystemsCodes) {
    HWND p = Top("p");
    HWND w = Child("w", p, 1, 0, 0, 117, 100, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    pumpUntilIdle();
    Input input;
    struct Case {
        const char* what;
        int pos; // the thumb's, of 0..100; the track runs from 17 to 83 less the thumb's 17
        int y;
        std::vector<WPARAM> codes;
    };
    // At position 0 the thumb covers 17 to 34, so y 25 hits it and y 60 lies below. At position
    // 100 it covers 66 to 83, so y 40 lies above. A press on the thumb without a drag sends no
    // code at all.
    const Case cases[] = {
        {"upper arrow", 0, 5, {SB_LINEUP, SB_ENDSCROLL}},
        {"lower arrow", 0, 95, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"below the thumb", 0, 60, {SB_PAGEDOWN, SB_ENDSCROLL}},
        {"above the thumb", 100, 40, {SB_PAGEUP, SB_ENDSCROLL}},
        {"on the thumb", 0, 25, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the log is cleared, because the thumb's place decides what the click hits.
        SetScrollPos(w, SB_VERT, c.pos, TRUE);
        log.clear();
        input.click(w, 105, c.y); // right of the client area
        std::vector<WPARAM> got;
        for (const Event& e : log)
            if (e.msg == WM_VSCROLL) got.push_back(e.wParam);
        EXPECT_EQ(got, c.codes);
    }
}

} // namespace
} // namespace kw::test
