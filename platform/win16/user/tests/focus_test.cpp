/*
 * Checks keyboard focus, activation, the caret, mouse delivery, cursors and key state by building
 * small window trees and watching what they receive. Windows made with Top and Child record their
 * messages in log, and Trace turns the listed kinds into text such as "a:KILLFOCUS", in order of
 * arrival. Setup messages would spoil that text, so log is cleared just before the action under
 * test. A hook returns true to answer a message itself through its result argument, and false to
 * let normal handling go on.
 */
#include "recorder.h"
#include "testkit/input.h"
#include "testkit/pump.h"
#include "win16/handles.h"

namespace kw::test {
namespace {
using namespace win16;

using FocusTest = RecordingTest;

TEST_F(FocusTest, SetFocusKillsTheOldFocusBeforeSettingTheNew) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1);
    HWND b = Child("b", p, 2, 60, 0);
    SetFocus(a);
    HWND focusDuringKill = 0;
    // The hook runs during the delivery of WM_KILLFOCUS, so GetFocus is read in the middle of the
    // change and not after it.
    hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (h == a && msg == WM_KILLFOCUS) focusDuringKill = GetFocus();
        return false;
    };
    log.clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(Trace({WM_SETFOCUS, WM_KILLFOCUS}), "a:KILLFOCUS b:SETFOCUS");
    EXPECT_EQ(log[0].wParam, b); // the window getting the focus
    EXPECT_EQ(log[1].wParam, a); // the window that had it
    EXPECT_EQ(focusDuringKill, a);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(FocusTest, FocusingAWindowOfAnInactiveTopLevelActivatesItFirst) {
    HWND p = Top("p");
    HWND q = Top("q");
    HWND c = Child("c", p, 1);
    ASSERT_EQ(GetActiveWindow(), q);
    log.clear();
    SetFocus(c);
    // p takes the focus itself as it becomes active and hands it to c afterwards, so p both gains
    // and loses the focus in one SetFocus call.
    EXPECT_EQ(Trace({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
              "q:ACTIVATE p:ACTIVATE q:KILLFOCUS p:SETFOCUS p:KILLFOCUS c:SETFOCUS");
    EXPECT_EQ(GetActiveWindow(), p);
    EXPECT_EQ(GetFocus(), c);
}

TEST_F(FocusTest, DestroyingTheFocusWindowTakesTheFocusAway) {
    HWND p = Top("p");
    HWND c = Child("c", p, 1);
    SetFocus(c);
    log.clear();
    DestroyWindow(p);
    EXPECT_EQ(Trace({WM_KILLFOCUS, WM_DESTROY}), "c:KILLFOCUS p:DESTROY c:DESTROY");
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(FocusTest, WhenTheActiveWindowGoesItsOwnerBecomesActive) {
    HWND owner = Top("owner");
    // Created after owner, this window lies above it, so the expected result has to come from
    // ownership and not from picking the next window in the stacking order.
    Top("other");
    HWND popup =
        CreateWindow("Rec", "popup", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, 0, kInstance, nullptr);
    names[popup] = "popup";
    ASSERT_EQ(GetActiveWindow(), popup);
    log.clear();
    DestroyWindow(popup);
    EXPECT_EQ(Trace({WM_ACTIVATE, WM_DESTROY}), "popup:ACTIVATE owner:ACTIVATE popup:DESTROY");
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(FocusTest, ACaretIsShownOnlyWhenEveryHideIsUndone) {
    HWND w = Top("w");
    CreateCaret(w, 0, 2, 14);
    EXPECT_EQ(ext::Caret().hideCount, 1); // created hidden
    ShowCaret(w);
    EXPECT_EQ(ext::Caret().hideCount, 0);
    // From 0, two hides give 2 and one show leaves 1. The next show reaches 0 and the one after it
    // stays there instead of going to -1.
    HideCaret(w);
    HideCaret(w);
    ShowCaret(w);
    EXPECT_EQ(ext::Caret().hideCount, 1);
    ShowCaret(w);
    ShowCaret(w); // a show too many changes nothing
    EXPECT_EQ(ext::Caret().hideCount, 0);
    SetCaretPos(5, 7);
    POINT pt;
    GetCaretPos(&pt);
    EXPECT_EQ(pt.x, 5);
    // Painting hides it for the while.
    InvalidateRect(w, nullptr, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EXPECT_EQ(ext::Caret().hideCount, 1);
    EndPaint(w, &ps);
    EXPECT_EQ(ext::Caret().hideCount, 0);
    DestroyWindow(w);
    EXPECT_EQ(ext::Caret().owner, 0); // it goes with its window
}

TEST_F(FocusTest, ClickSendsHitTestCursorThenTheButtonMessages) {
    HWND p = Top("p", WS_OVERLAPPED | WS_VISIBLE | WS_BORDER);
    HWND c = Child("c", p, 1, 20, 20, 50, 50);
    pumpUntilIdle();
    Input input;
    log.clear();
    input.click(c, 5, 6);
    // There are three rounds, for the move, the press and the release. In each, c is hit-tested
    // first and WM_SETCURSOR goes to c and then to its parent before the mouse message arrives.
    // WM_MOUSEACTIVATE is in the filter to show that it is absent: p is already active.
    EXPECT_EQ(
        Trace({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE}),
        "c:NCHITTEST c:SETCURSOR p:SETCURSOR c:MOUSEMOVE "
        "c:NCHITTEST c:SETCURSOR p:SETCURSOR c:LBUTTONDOWN "
        "c:NCHITTEST c:SETCURSOR p:SETCURSOR c:LBUTTONUP");
    auto downs = std::find_if(log.begin(), log.end(), [](const Event& e) { return e.msg == WM_LBUTTONDOWN; });
    ASSERT_NE(downs, log.end());
    EXPECT_EQ(downs->lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(downs->wParam, MK_LBUTTON);
    EXPECT_EQ(
        HIWORD(std::find_if(log.begin(), log.end(), [](const Event& e) { return e.msg == WM_SETCURSOR; })
                   ->lParam),
        WM_MOUSEMOVE);
}

TEST_F(FocusTest, PressInAnInactiveWindowAsksForActivationUpTheChain) {
    struct Case {
        LRESULT answer;
        bool buttonArrives;
    };
    for (Case c : {Case{MA_ACTIVATE, true}, Case{MA_ACTIVATEANDEAT, false}}) {
        HWND p = Top("p");
        HWND ch = Child("c", p, 1);
        HWND other = Top("other", WS_OVERLAPPED | WS_VISIBLE, 50, 50);
        // Moving other away keeps it active but uncovers the child, so the press lands on c.
        MoveWindow(other, 500, 500, 50, 50, TRUE);
        pumpUntilIdle();
        ASSERT_EQ(GetActiveWindow(), other);
        hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            // Only p is answered for. The child's own WM_MOUSEACTIVATE gets the default handling,
            // which must pass the question to the parent for this answer to count.
            if (h == p && msg == WM_MOUSEACTIVATE) {
                r = c.answer;
                return true;
            }
            return false;
        };
        Input input;
        input.moveTo(ch, 3, 3);
        log.clear();
        input.press();
        EXPECT_EQ(Trace({WM_MOUSEACTIVATE, WM_LBUTTONDOWN}),
                  c.buttonArrives ? "c:MOUSEACTIVATE p:MOUSEACTIVATE c:LBUTTONDOWN"
                                  : "c:MOUSEACTIVATE p:MOUSEACTIVATE");
        EXPECT_EQ(GetActiveWindow(), p);
        input.release();
        // The hook refers to this round's variables, so it is taken off before the windows are
        // destroyed and the round ends.
        hook = nullptr;
        DestroyWindow(p);
        DestroyWindow(other);
    }
}

TEST_F(FocusTest, AWindowThatLooksAtTheQueueWhileAskedForActivationGetsItsPressOnce) {
    HWND p = Top("p");
    HWND ch = Child("c", p, 1);
    HWND other = Top("other", WS_OVERLAPPED | WS_VISIBLE, 50, 50);
    MoveWindow(other, 500, 500, 50, 50, TRUE);
    pumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), other);
    int peeks = 0;
    hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (h != p || msg != WM_MOUSEACTIVATE) return false;
        MSG m{};
        // This peek runs while the press is still being fetched. PM_NOREMOVE leaves the queue as
        // it is, so the count shows what was visible without changing what arrives later.
        if (PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) ++peeks;
        r = MA_NOACTIVATE;
        return true;
    };
    Input input;
    input.moveTo(ch, 3, 3);
    log.clear();
    input.click(ch, 3, 3);
    hook = nullptr;
    EXPECT_EQ(Trace({WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              "c:MOUSEACTIVATE p:MOUSEACTIVATE c:LBUTTONDOWN c:LBUTTONUP");
    EXPECT_EQ(peeks, 0) << "neither the press nor the release after it is there yet";
    EXPECT_EQ(GetActiveWindow(), other);
    DestroyWindow(p);
    DestroyWindow(other);
}

TEST_F(FocusTest, APressWhoseWindowGoesOnTheWayIsDropped) {
    // These three messages come before WM_LBUTTONDOWN in a press, so each round removes the window
    // at a different step of its delivery.
    for (UINT when : {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR}) {
        SCOPED_TRACE(MsgName(when));
        HWND p = Top("p");
        HWND c = Child("c", p, 1);
        HWND other = Top("other", WS_OVERLAPPED | WS_VISIBLE, 50, 50);
        MoveWindow(other, 500, 500, 50, 50, TRUE);
        pumpUntilIdle();
        Input input;
        input.moveTo(c, 3, 3);
        hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
            // Destroying p takes c along, in the middle of a message sent to c.
            if (h == c && msg == when) DestroyWindow(p);
            return false;
        };
        log.clear();
        input.press();
        hook = nullptr;
        input.release();
        EXPECT_FALSE(IsWindow(p));
        EXPECT_EQ(Trace({WM_LBUTTONDOWN, WM_LBUTTONUP}), "");
        DestroyWindow(other);
    }
}

TEST_F(FocusTest, CaptureRoutesTheMouseToItsWindow) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1, 0, 0, 50, 50);
    HWND b = Child("b", p, 2, 100, 0, 50, 50);
    pumpUntilIdle();
    SetCapture(a);
    Input input;
    log.clear();
    input.moveTo(b, 10, 10);
    // While a holds the capture, the move skips hit-testing and WM_SETCURSOR, although the pointer
    // is over b.
    EXPECT_EQ(Trace({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}), "a:MOUSEMOVE");
    // b starts 100 to the right of a in the same parent, so b's point 10,10 is 110,10 for a.
    EXPECT_EQ(log.back().lParam, MAKELPARAM(110, 10)); // in the capture window's coordinates
    ReleaseCapture();
    log.clear();
    input.moveTo(b, 11, 10);
    EXPECT_EQ(Trace({WM_MOUSEMOVE}), "b:MOUSEMOVE");
}

TEST_F(FocusTest, DoubleClicksNeedTheClassStyleTimeAndDistance) {
    WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "Plain";
    wc.hInstance = kInstance;
    RegisterClass(&wc);
    HWND p = Top("p");
    HWND dbl = Child("dbl", p, 1, 0, 0, 50, 50);
    HWND plain = CreateWindow("Plain", "", WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, p, 0, kInstance, nullptr);
    names[plain] = "plain";
    pumpUntilIdle();
    struct Case {
        const char* what;
        HWND hwnd;
        int dx;
        DWORD wait;
        const char* second;
    };
    // The rows sit on both sides of the limits: a wait of 500 and a shift of 2 still make a double
    // click, 501 or 3 does not. The last row repeats the first one's timing and place with the
    // other class.
    const Case cases[] = {
        {"double click", dbl, 0, 100, "LBUTTONDBLCLK"},
        {"close enough", dbl, 2, 500, "LBUTTONDBLCLK"},
        {"too far", dbl, 3, 100, "LBUTTONDOWN"},
        {"too late", dbl, 0, 501, "LBUTTONDOWN"},
        {"class without CS_DBLCLKS", plain, 0, 100, "LBUTTONDOWN"},
    };
    Input input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pause longer than the 500 limit keeps this round's first click from pairing with the
        // last click of the round before.
        advance(1000);
        input.click(c.hwnd, 10, 10);
        advance(c.wait);
        log.clear();
        input.click(c.hwnd, 10 + c.dx, 10);
        std::string got;
        for (const Event& e : log)
            if (e.msg == WM_LBUTTONDOWN || e.msg == WM_LBUTTONDBLCLK) got = MsgName(e.msg);
        EXPECT_EQ(got, c.second);
    }
}

TEST_F(FocusTest, DisabledWindowsGetNoMouseInput) {
    HWND p = Top("p");
    HWND c = Child("c", p, 1, 0, 0, 50, 50);
    pumpUntilIdle();
    log.clear();
    EXPECT_FALSE(EnableWindow(c, FALSE));
    EXPECT_EQ(Trace({WM_ENABLE}), "c:ENABLE");
    Input input;
    input.click(c, 5, 5);
    EXPECT_EQ(Trace({WM_LBUTTONDOWN}), "p:LBUTTONDOWN"); // the point falls through to the parent
    EXPECT_TRUE(EnableWindow(c, TRUE));
    // A disabled top-level window, as under a modal box, beeps at a press.
    EnableWindow(p, FALSE);
    log.clear();
    input.click(c, 5, 5);
    EXPECT_EQ(Trace({WM_LBUTTONDOWN, WM_LBUTTONUP}), "");
    // One beep for the whole test: the click that fell through c to p made none, and the release
    // here adds none.
    EXPECT_EQ(ext::BeepCount(), 1);
    EnableWindow(p, TRUE);
}

TEST_F(FocusTest, AMessageBoxTakesTheCapture) {
    HWND w = Top("w");
    SetCapture(w);
    log.clear();
    MessageBox(w, "text", "caption", MB_OK);
    EXPECT_EQ(Trace({WM_CANCELMODE}), "w:0x31");
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(FocusTest, ClassCursorIsSetThroughDefWindowProc) {
    HWND w = Top("w");
    HCURSOR ibeam = LoadCursor(0, IDC_IBEAM);
    ASSERT_NE(ibeam, 0);
    EXPECT_EQ(LoadCursor(0, IDC_IBEAM), ibeam);
    SetClassWord(w, GCW_HCURSOR, ibeam);
    pumpUntilIdle();
    Input input;
    input.moveTo(w, 10, 10);
    EXPECT_EQ(ext::CurrentCursor(), ibeam);
    EXPECT_STREQ(ext::StockCursorName(ext::CurrentCursor()), "IDC_IBEAM");
}

// Only a module's cursors can be destroyed: a stock one stays the same live handle, and a handle
// that names no cursor is a misuse.
TEST_F(FocusTest, DestroyCursorLeavesTheStockCursorsAlone) {
    const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    ASSERT_NE(arrow, 0);
    EXPECT_EQ(MisuseIn([&] { EXPECT_FALSE(DestroyCursor(arrow)); }), 0u);
    EXPECT_EQ(ext::KindOf(arrow), ext::HandleKind::Cursor);
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
    const HWND w = Top("w");
    EXPECT_EQ(MisuseIn([&] { EXPECT_FALSE(DestroyCursor(static_cast<HCURSOR>(w))); }), 1u);
    EXPECT_EQ(MisuseIn([&] { EXPECT_FALSE(DestroyCursor(0)); }), 1u);
}

TEST_F(FocusTest, KeyStateFollowsRetrievalAndAsyncStateFollowsInput) {
    HWND w = Top("w");
    pumpUntilIdle();
    SetFocus(w);
    // With false, the key stays queued after keyDown until pumpUntilIdle fetches it, which leaves
    // room to compare the two key states. A negative value means the key is down.
    Input input(false);
    input.keyDown(VK_CONTROL);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0); // not retrieved yet
    pumpUntilIdle();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    input.keyUp(VK_CONTROL);
    pumpUntilIdle();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    input.hold(VK_CAPITAL);
    input.hold(VK_CAPITAL, false);
    // The low bit is the toggle state, apart from whether the key is down, so it outlives the
    // release.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1); // toggled
}

} // namespace
} // namespace kw::test
