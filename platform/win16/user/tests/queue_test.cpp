/*
 * Posts messages, sets timers and feeds synthetic input to the win16 message queue, then compares
 * what the retrieval and dispatch calls hand back with exact expected sequences. Some tests read
 * each MSG themselves, while others let the fixture's window procedure log it or let a per-test
 * hook act on it. Tests with visible windows drain the queue with pumpUntilIdle first, so that
 * messages from creation do not mix with those under test. Time comes from the layer's own clock,
 * which a test moves by hand or which GetMessage moves to the next timer. The idle and poll hooks
 * supply messages from inside a loop that would otherwise find none.
 */
#include "recorder.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "testkit/pump.h"

namespace kw::test {
namespace {
using namespace win16;

using QueueTest = RecordingTest;

TEST_F(QueueTest, PeekMessageFiltersExactly) {
    // Both windows lack WS_VISIBLE, so no WM_PAINT joins the five posted messages and the count
    // left at the end is exact.
    HWND a = Top("a", WS_OVERLAPPED);
    HWND b = Top("b", WS_OVERLAPPED);
    struct Case {
        const char* what;
        HWND hwnd;
        UINT min, max;
        // Zero is free to mean nothing because the posted messages all start at WM_USER.
        UINT expect; // 0: nothing
    };
    const Case cases[] = {
        {"all", 0, 0, 0, WM_USER},
        {"range past the first", 0, WM_USER + 2, WM_USER + 5, WM_USER + 2},
        {"range is inclusive", 0, WM_USER + 3, WM_USER + 3, WM_USER + 3},
        {"that window only", b, 0, 0, WM_USER + 1},
        {"window and range", a, WM_USER + 1, WM_USER + 9, WM_USER + 2},
        {"nothing matches", b, WM_USER + 2, WM_USER + 9, 0},
        {"task message", 0, WM_USER + 7, WM_USER + 7, WM_USER + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case posts the same five messages again, and the drain at its end leaves the queue
        // empty for the next one.
        PostMessage(a, WM_USER, 0, 0);
        PostMessage(b, WM_USER + 1, 0, 0);
        PostMessage(a, WM_USER + 2, 0, 0);
        PostMessage(a, WM_USER + 3, 0, 0);
        PostMessage(0, WM_USER + 7, 0, 0);
        MSG m;
        BOOL got = PeekMessage(&m, c.hwnd, c.min, c.max, PM_NOREMOVE);
        EXPECT_EQ(got != 0, c.expect != 0);
        if (got) {
            EXPECT_EQ(m.message, c.expect);
            // PM_NOREMOVE left it; PM_REMOVE takes the same message.
            MSG again;
            ASSERT_TRUE(PeekMessage(&again, c.hwnd, c.min, c.max, PM_REMOVE));
            EXPECT_EQ(again.message, c.expect);
        }
        int left = 0;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) ++left;
        // A match costs one message, taken by the PM_REMOVE peek, so 4 of the 5 remain. In the
        // case without a match both posts to b and a survive, and all 5 are counted.
        EXPECT_EQ(left, got ? 4 : 5);
    }
}

TEST_F(QueueTest, RetrievalOrderIsPostedQuitInputPaintTimer) {
    HWND w = Top("w");
    Input input(false);
    pumpUntilIdle();
    // The sources are made ready in the reverse of the expected order: timer, paint, mouse move,
    // quit, posted message. A queue that simply answered first come, first served would therefore
    // fail.
    SetTimer(w, 1, 10, nullptr);
    advance(0);
    // Brings the clock to the tick at which the 10 ms timer is due, so that it competes with the
    // other sources in the loop below.
    ext::SetClock(GetTickCount() + 10);
    InvalidateRect(w, nullptr, FALSE);
    input.moveTo(w, 5, 5);
    PostQuitMessage(0);
    PostMessage(w, WM_USER, 0, 0);
    std::vector<UINT> order;
    MSG m;
    // PeekMessage returns TRUE for WM_QUIT as for other messages, so the loop goes on past it and
    // can collect the input, paint and timer messages behind it.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        // Dispatching is what lets WM_PAINT end: the window procedure passes it to DefWindowProc,
        // which validates the window. Without this the paint message would come back on each peek
        // and the timer would never get its turn.
        DispatchMessage(&m);
        // The timer is periodic, so it is stopped after its first message to keep a second
        // WM_TIMER out of the list.
        if (m.message == WM_TIMER) KillTimer(w, 1);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(QueueTest, PaintStaysUntilValidated) {
    HWND w = Top("w");
    pumpUntilIdle();
    InvalidateRect(w, nullptr, TRUE);
    MSG m;
    // The range of WM_PAINT alone keeps other messages from satisfying these peeks.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_TRUE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE)); // removing does not validate
    // A null rectangle validates the whole client area, which takes away the reason for the paint
    // message.
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(QueueTest, ConsecutiveMouseMovesCoalesce) {
    HWND w = Top("w");
    pumpUntilIdle();
    Input input(false);
    // Three moves in a row leave one message with the last position, (3, 3). The button press ends
    // that run, so the two later moves cannot merge back across it and form a second run that ends
    // at (5, 6).
    input.moveTo(w, 1, 1);
    input.moveTo(w, 2, 2);
    input.moveTo(w, 3, 3);
    // The press carries the position of the last move, which is why (3, 3) is expected for
    // WM_LBUTTONDOWN too.
    input.press();
    input.moveTo(w, 4, 4);
    input.moveTo(w, 5, 6);
    log.clear();
    pumpUntilIdle();
    std::vector<std::pair<UINT, LPARAM>> got;
    for (const Event& e : log)
        if (e.msg == WM_MOUSEMOVE || e.msg == WM_LBUTTONDOWN) got.emplace_back(e.msg, e.lParam);
    EXPECT_EQ(got, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, MAKELPARAM(3, 3)},
                                                         {WM_LBUTTONDOWN, MAKELPARAM(3, 3)},
                                                         {WM_MOUSEMOVE, MAKELPARAM(5, 6)}}));
    // Lets the button up again so that the test does not end with it held down.
    input.release();
}

TEST_F(QueueTest, PostsToADeadWindowAreDropped) {
    HWND a = Top("a");
    HWND b = Top("b");
    pumpUntilIdle();
    // The wParam values 1, 2 and 3 tell the posts apart. Message 1 is already queued when its
    // window dies, and message 3 is posted afterwards; only 2, for the living window, may come
    // out.
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    DestroyWindow(a);
    // Posting to the dead handle must both fail and count as exactly one misuse.
    EXPECT_EQ(MisuseIn([&] { EXPECT_FALSE(PostMessage(a, WM_USER, 3, 0)); }), 1u);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(m.wParam, 2);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, GetMessageEndsWithQuitAndRunsTheIdleHookWhenEmpty) {
    HWND w = Top("w");
    pumpUntilIdle();
    int idles = 0;
    // GetMessage runs this hook when it finds the queue empty. The first run posts WM_USER and so
    // keeps the loop going; the second posts the quit with exit code 3. That gives one dispatched
    // message and two idle runs.
    onIdle([&] {
        if (++idles == 1)
            PostMessage(w, WM_USER, 0, 0);
        else
            PostQuitMessage(3);
    });
    MSG m;
    std::vector<UINT> got;
    while (GetMessage(&m, 0, 0, 0)) {
        got.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(got, std::vector<UINT>{WM_USER});
    // GetMessage answers 0 for WM_QUIT but still fills in the MSG, so the exit code can be read
    // from m after the loop.
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
    EXPECT_EQ(idles, 2);
}

TEST_F(QueueTest, GetMessageJumpsTheClockToTheNextTimer) {
    HWND w = Top("w");
    pumpUntilIdle();
    DWORD start = GetTickCount();
    // Nothing else is pending, so GetMessage can only return through this timer. A running timer
    // is what separates this wait from one that could never end.
    SetTimer(w, 7, 250, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 7);
    // The difference is unsigned, so it stays right even if the tick count wraps between the two
    // readings.
    EXPECT_EQ(GetTickCount() - start, 250u);
    KillTimer(w, 7);
}

TEST_F(QueueTest, LoopsThatWouldHangAreEndedAndFailTheTest) {
    struct Case {
        const char* what;
        bool poll;
        bool keep; // peeks with PM_NOREMOVE at a waiting message
        const char* report;
    };
    const Case cases[] = {
        {"GetMessage on an empty queue", false, false, "modal loop would block"},
        {"PeekMessage loop that never sees a message", true, false, "poll loop never ends"},
        {"PeekMessage loop that never removes what it sees", true, true, "poll loop never ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh layer, so that messages and watchdog state from the case before
        // cannot change its outcome.
        ext::ResetLayer();
        MSG m;
        int rounds = 0;
        if (c.keep) PostMessage(0, WM_USER, 0, 0);
        if (c.poll) {
            // The loop ends only on WM_QUIT, which the watchdog hands it.
            while (++rounds < 200000) {
                if (PeekMessage(&m, 0, 0, 0, c.keep ? PM_NOREMOVE : PM_REMOVE) && m.message == WM_QUIT) break;
            }
        } else {
            // GetMessage answers 0 for WM_QUIT and so ends the loop itself; the limit of 10 rounds
            // stops it if other messages keep coming.
            while (GetMessage(&m, 0, 0, 0) && ++rounds < 10) {
            }
        }
        EXPECT_EQ(m.message, WM_QUIT);
        EXPECT_LT(rounds, 200000);
        auto reports = ext::TakeMisuseReports();
        // Exactly one report is wanted, so a watchdog that complained on several rounds would fail
        // here. The ASSERT also guards the reports[0] below.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
    }
    // The last case only peeked at its WM_USER and never removed it, so the layer is reset once
    // more.
    ext::ResetLayer();
}

TEST_F(QueueTest, PollHookCountsEmptyPollsAndCanEndTheLoop) {
    HWND w = Top("w");
    pumpUntilIdle();
    std::vector<int> counts;
    onPoll([&](int n) {
        counts.push_back(n);
        // The message posted on the third empty poll ends the loop. A peek that finds something is
        // not an empty poll, so no fourth count appears.
        if (n == 3) PostMessage(w, WM_USER, 0, 0);
    });
    MSG m;
    while (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(QueueTest, EachPollLoopCountsFromOne) {
    HWND w = Top("w");
    pumpUntilIdle();
    // The product's loop: polls until a WM_USER + 1 arrives, with a nested loop on the first one.
    hook = [&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg != WM_USER) return false;
        MSG m;
        // Ten rounds are ample, as the poll hook posts on the second empty one; the limit ends the
        // loop if that message never arrives.
        for (int polls = 0; polls < 10; ++polls) {
            if (!PeekMessage(&m, h, WM_USER + 1, WM_USER + 1, PM_REMOVE)) continue;
            // Only wParam 1 starts a nested loop. The inner call carries 2 and so does not nest
            // again.
            if (wp == 1) SendMessage(h, WM_USER, 2, 0);
            break;
        }
        return true;
    };
    std::vector<std::pair<int, int>> seen; // (depth, count)
    onPoll([&](int n) {
        seen.emplace_back(ext::MessageDepth(), n);
        if (n == 2) PostMessage(w, WM_USER + 1, 0, 0);
    });
    SendMessage(w, WM_USER, 1, 0);
    SendMessage(w, WM_USER, 0, 0);
    // The first send polls twice at depth 1, gets its message and sends again. The inner loop
    // counts 1, 2 at depth 2, and the second outer send starts over with 1, 2 at depth 1. A
    // counter that ran on would show 3 and more.
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 1}, {1, 2}};
    EXPECT_EQ(seen, expected);
}

TEST_F(QueueTest, ADragLoopIsFedFromThePollHook) {
    HWND w = Top("w");
    pumpUntilIdle();
    std::vector<LPARAM> moves;
    bool ended = false;
    hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_LBUTTONDOWN) return false;
        // The product's own loop: polls the window's mouse messages until the button comes up.
        SetCapture(h);
        MSG m;
        // A negative GetAsyncKeyState means the button is down at this moment. The second
        // condition keeps the loop alive for a move still queued after the button came up, so the
        // last position is not lost.
        while (GetAsyncKeyState(VK_LBUTTON) < 0 ||
               PeekMessage(&m, h, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) {
            // An empty peek here runs the poll hook, which feeds the next step of the drag. The
            // loop thus gets its input from within itself.
            if (!PeekMessage(&m, h, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) continue;
            if (m.message == WM_MOUSEMOVE) moves.push_back(m.lParam);
            if (m.message == WM_LBUTTONUP) break;
        }
        ReleaseCapture();
        ended = true;
        return true;
    };
    Input input;
    // Places the pointer inside the window before the press. The loop has not started yet, so (10,
    // 10) is not among the recorded moves.
    input.moveTo(w, 10, 10);
    // One step of the drag per empty poll: two moves, then the release that lets the loop finish.
    onPoll([&](int n) {
        if (n == 1) input.moveTo(w, 20, 12);
        if (n == 2) input.moveTo(w, 400, 15); // outside the window: the capture still gets it
        if (n == 3) input.release();
    });
    // The press reaches the window during this call, and the hook's loop runs to its end before it
    // returns. That is why the results can be checked at once.
    input.press();
    EXPECT_TRUE(ended);
    EXPECT_EQ(moves, (std::vector<LPARAM>{MAKELPARAM(20, 12), MAKELPARAM(400, 15)}));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(QueueTest, TimersFireOnTheVirtualClockAndCallbacksReplaceMessages) {
    HWND w = Top("w");
    pumpUntilIdle();
    // The timer procedure is a plain function pointer, so its lambda cannot capture and needs
    // static storage. The explicit clear covers a repeated run in the same process.
    static std::vector<DWORD> fired;
    fired.clear();
    // With no window the given id is ignored and SetTimer answers a new one, which KillTimer needs
    // later.
    UINT id = SetTimer(0, 0, 100, [](HWND, UINT, UINT, DWORD now) { fired.push_back(now); });
    ASSERT_NE(id, 0);
    SetTimer(w, 5, 150, nullptr);
    DWORD start = GetTickCount();
    log.clear();
    // In 320 ms the 100 ms timer comes due at 100, 200 and 300. The 150 ms timer comes due at 150
    // and 300, hence two WM_TIMER messages in the log; the one with a callback adds none.
    advance(320);
    EXPECT_EQ(fired, (std::vector<DWORD>{start + 100, start + 200, start + 300}));
    EXPECT_EQ(Trace({WM_TIMER}), "w:TIMER w:TIMER");
    EXPECT_TRUE(KillTimer(0, id));
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    // A surviving timer would fire several times in this further second, so an unchanged count
    // shows that both are gone.
    advance(1000);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(QueueTest, DispatchCallsOnlyATimerProcedureThatSetTimerRegistered) {
    HWND w = Top("w");
    pumpUntilIdle();
    static int calls;
    calls = 0;
    const TIMERPROC proc = [](HWND, UINT, UINT, DWORD) { ++calls; };
    const auto asLParam = reinterpret_cast<LPARAM>(proc);
    ASSERT_EQ(SetTimer(w, 3, 100, proc), 3);
    struct Case {
        const char* what;
        UINT id;
        LPARAM lParam;
        int calls; // of the procedure; otherwise the window gets the message
    };
    // WM_TIMER carries a procedure address in lParam. It is called only if id and address both
    // match a registered timer; with any other pair the message goes to the window procedure, and
    // lParam is mere data.
    const Case cases[] = {
        {"registered", 3, asLParam, 1},
        {"another timer id", 4, asLParam, 0},
        {"an address never registered", 3, asLParam + 16, 0},
        {"plain data", 3, 0x12345678, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = 0;
        log.clear();
        // The message is built by hand and dispatched directly, so id and lParam are exactly the
        // case's and the clock plays no part.
        MSG m{w, WM_TIMER, static_cast<WPARAM>(c.id), c.lParam, 0, {}};
        DispatchMessage(&m);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(Trace({WM_TIMER}), c.calls ? "" : "w:TIMER");
    }
    KillTimer(w, 3);
    calls = 0;
    // The same pair that was called in the first case must no longer be called once its timer is
    // killed.
    MSG m{w, WM_TIMER, 3, asLParam, 0, {}};
    DispatchMessage(&m);
    EXPECT_EQ(calls, 0) << "killed";
}

TEST_F(QueueTest, TypedKeysArriveWithTheirCharactersAndKeyState) {
    HWND w = Top("w");
    pumpUntilIdle();
    SetFocus(w);
    bool shiftSeenOnChar = false;
    hook = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // Shift has to read as down while the character of the capital B is being handled, and as
        // up again once typing is done, which the check after the loop covers.
        if (msg == WM_CHAR && GetKeyState(VK_SHIFT) < 0) shiftSeenOnChar = true;
        return false;
    };
    log.clear();
    Input input;
    input.type("aB");
    std::string chars;
    for (const Event& e : log)
        if (e.msg == WM_CHAR) chars += static_cast<char>(e.wParam);
    EXPECT_EQ(chars, "aB"); // TranslateMessage in the pump added none of its own
    EXPECT_TRUE(shiftSeenOnChar);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    log.clear();
    input.keyDown(VK_LEFT, 3);
    ASSERT_EQ(Trace({WM_KEYDOWN, WM_CHAR}), "w:KEYDOWN");
    // The three repeats arrive as one WM_KEYDOWN whose low word counts them. This reads the last
    // log entry, so it relies on no message following the key.
    EXPECT_EQ(LOWORD(log.back().lParam), 3); // repeat count
    EXPECT_LT(GetAsyncKeyState(VK_LEFT), 0);
    input.keyUp(VK_LEFT);
    log.clear();
    // With Alt held, both keys go down and come up as WM_SYS messages, with one WM_SYSCHAR
    // between. The plain key messages are in the filter to show that none is sent.
    input.chord({VK_MENU}, 'F');
    EXPECT_EQ(Trace({WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP}),
              "w:SYSKEYDOWN w:SYSKEYDOWN w:SYSCHAR w:SYSKEYUP w:SYSKEYUP");
    EXPECT_EQ(ext::BeepCount(), 1); // no menu has an F mnemonic
}

TEST_F(QueueTest, TranslateMessageMakesCharactersFromKeyDowns) {
    HWND w = Top("w");
    pumpUntilIdle();
    // Shift is up, so the virtual key 'Q' has to come out as a lower-case 'q'.
    MSG down{w, WM_KEYDOWN, 'Q', 1, 0, {}};
    EXPECT_TRUE(TranslateMessage(&down));
    MSG m;
    // TranslateMessage leaves the key message alone and posts the character to the queue, where
    // this peek finds it.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, 'q');
    // An arrow key has no character, so the answer is FALSE.
    MSG arrow{w, WM_KEYDOWN, VK_LEFT, 1, 0, {}};
    EXPECT_FALSE(TranslateMessage(&arrow));
}

} // namespace
} // namespace kw::test
