// The one queue: posted messages, input, paint and timers, retrieved in that order.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "win16/kernel/clock.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/keys.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"
#include "win16/user/wnd_internal.h"

namespace win16::ext {
namespace {

// Serves one message queue on a clock the program moves itself. Posted messages, raw input and
// timers sit in three lists, and Retrieve searches them for GetMessage and PeekMessage, making
// WM_PAINT and WM_TIMER on demand. Input becomes a window message only when a retrieval reaches
// it; that sends messages to window procedures, which can re-enter the queue. With nothing to
// return, GetMessage runs the idle hook and moves the clock to the next timer instead of sleeping.
// A loop that cannot end records a failure, after which retrievals answer WM_QUIT.
struct InputEntry {
    // Identifies the entry when Retrieve looks for it again after handlers have run.
    uint64_t seq = 0;
    RawInput raw;
    // The keys as they were when the event was posted; they become the queue's key state when it
    // is removed.
    std::array<uint8_t, 256> keys{};
    DWORD time = 0;
    bool prepared = false;
    bool preparing = false; // its aiming messages are being sent
    // To be dropped without reaching the program.
    bool eaten = false;
    // Filled in by preparing, and meaningful only if the event was not eaten.
    MSG out;
};

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 0;
    // A tick count that may wrap, so it is compared by signed difference and not by size.
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

// The last client-area press that could become the first half of a double-click.
struct LastClick {
    HWND hwnd = 0;
    UINT message = 0;
    DWORD time = 0;
    POINT pt{};
};

std::deque<MSG> posted;
std::deque<InputEntry> input;
// Not reset with the queue, so a number is not used twice and a copy held in Retrieve cannot match
// a newer entry.
uint64_t inputSeq = 0;
std::vector<Timer> timers;
UINT nextTimerId = 1;
bool quitPending = false;
int quitCode = 0;
// The last message returned, peeked ones included; GetMessagePos and GetMessageTime read it.
MSG lastMsg;
MSG lastInput;           // the last input message removed from the queue
bool lastPaired = false; // its character was queued with it
LastClick lastClick;
int emptyPolls = 0; // in a row, for the watchdog
// Empty polls of each loop on the stack, keyed by the message depth it polls at.
std::map<int, int> loopPolls;
// Peeks in a row that left the same message in place.
int samePeeks = 0;
std::string failure;
long failedCalls = 0;
std::function<void()> idleHook;
std::function<void(int)> pollHook;

bool Due(DWORD due, DWORD now) {
    // The signed difference survives the wrap of the tick count: due 0xFFFFFFF0 and now 0x10
    // differ by 32, so the timer is due. It holds while the two are less than 2^31 ticks apart.
    return static_cast<int32_t>(now - due) >= 0;
}

bool InRange(UINT m, UINT lo, UINT hi) {
    // Both limits zero means no filter.
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

bool RangeMeets(UINT lo, UINT hi, UINT a, UINT b) {
    return (lo == 0 && hi == 0) || (lo <= b && hi >= a);
}

bool IsMouse(UINT m) {
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
}

void Fail(const std::string& why) {
    // The first failure is kept and reported; later ones are dropped, so the original cause stays
    // readable.
    if (failure.empty()) {
        failure = why;
        ReportMisuse(why);
    }
}

// Aims a mouse event: hit test, activation, cursor, then client or non-client form.
void PrepareMouse(InputEntry& e) {
    // Marked at once so that each way out counts: an event peeked several times is aimed, and its
    // messages sent, one time.
    e.prepared = true;
    POINT pt = e.raw.pt;
    HWND cap = GetCapture();
    // A capture window gets the event without hit test, activation or cursor message, and in
    // client form even when the point lies outside it.
    HWND target = cap ? cap : WindowFromPoint(pt);
    Window* w = FindWnd(target);
    if (!w) {
        e.eaten = true;
        return;
    }
    UINT msg = e.raw.message;
    LRESULT hit = HTCLIENT;
    if (!cap && (w->style & WS_DISABLED)) {
        // A disabled window (the owner of a modal box) refuses the mouse; a press beeps.
        Send(w, WM_SETCURSOR, target, MAKELPARAM(static_cast<WORD>(HTERROR), msg));
        e.eaten = true;
        return;
    }
    if (!cap) {
        hit = Send(w, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        // Each send may destroy the target, which would leave w dangling, so the handle is looked
        // up again before w is used.
        if (!FindWnd(target)) {
            e.eaten = true;
            return;
        }
        HWND top = TopOf(w)->hwnd;
        if (IsButtonDown(msg) && top != GetActiveWindow()) {
            LRESULT ma = Send(w, WM_MOUSEACTIVATE, top, MAKELPARAM(static_cast<WORD>(hit), msg));
            if (!FindWnd(target)) {
                e.eaten = true;
                return;
            }
            // An answer of 0 counts as activation. MA_NOACTIVATE matches neither test: the window
            // stays inactive, yet the press is delivered.
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) SetActiveWindow(top);
            if (ma == MA_ACTIVATEANDEAT || ma == 4 /* MA_NOACTIVATEANDEAT */) e.eaten = true;
            if (!FindWnd(target)) {
                e.eaten = true;
                return;
            }
        }
        // Sent even when the press is already eaten, so the cursor still follows the hit code.
        Send(w, WM_SETCURSOR, target, MAKELPARAM(static_cast<WORD>(hit), msg));
        if (!FindWnd(target)) e.eaten = true;
        if (e.eaten) return;
    }
    MSG out;
    out.hwnd = target;
    out.time = e.time;
    out.pt = pt;
    if (hit == HTCLIENT) {
        POINT o = ClientOrigin(w);
        out.message = msg;
        out.wParam = e.raw.wParam;
        out.lParam = MAKELPARAM(static_cast<WORD>(pt.x - o.x), static_cast<WORD>(pt.y - o.y));
        if (IsButtonDown(msg)) {
            int dx = pt.x - lastClick.pt.x, dy = pt.y - lastClick.pt.y;
            // The metric is the full width of the area, so half of it is allowed each way: a width
            // of 4 accepts a second press up to 2 pixels left or right.
            bool near = std::abs(dx) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(dy) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            if ((w->cls->style & CS_DBLCLKS) && lastClick.hwnd == target && lastClick.message == msg &&
                near && e.time - lastClick.time <= GetDoubleClickTime()) {
                out.message = static_cast<UINT>(msg + 2); // the DBLCLK of the same button
                // Forgetting the press makes a third quick press a plain one, not a second
                // double-click.
                lastClick = LastClick{};
            } else {
                lastClick = LastClick{target, msg, e.time, pt};
            }
        }
    } else {
        // The non-client messages run in the same order as the client ones: WM_LBUTTONDOWN,
        // 0x0201, becomes 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN. These carry the hit
        // code in wParam and screen coordinates in lParam.
        out.message = static_cast<UINT>(msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE);
        out.wParam = static_cast<WPARAM>(hit);
        out.lParam = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    e.out = out;
}

void PrepareKey(InputEntry& e) {
    e.prepared = true;
    HWND target = GetFocus();
    UINT msg = e.raw.message;
    if (!target) {
        // Without a focus, keys reach the active window as system keys.
        target = GetActiveWindow();
        // Each system key message lies 4 above its plain one: WM_KEYDOWN 0x0100 becomes
        // WM_SYSKEYDOWN 0x0104. Messages that are system keys already stay as they are.
        if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) msg = static_cast<UINT>(msg + 4);
    }
    if (!FindWnd(target)) {
        e.eaten = true;
        return;
    }
    e.out.hwnd = target;
    e.out.message = msg;
    e.out.wParam = e.raw.wParam;
    e.out.lParam = e.raw.lParam;
    e.out.time = e.time;
    e.out.pt = e.raw.pt;
}

// A press in a child tells its parents, each in its own client coordinates.
void NotifyParentsOfPress(const MSG& m) {
    Window* w = FindWnd(m.hwnd);
    // Climbs one level per turn and ends at the first window that is not a child or that has
    // WS_EX_NOPARENTNOTIFY.
    while (w && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent) {
        Window* p = w->parent;
        HWND ph = p->hwnd;
        POINT o = ClientOrigin(p);
        Send(p, WM_PARENTNOTIFY, m.message,
             MAKELPARAM(static_cast<WORD>(m.pt.x - o.x), static_cast<WORD>(m.pt.y - o.y)));
        w = FindWnd(ph); // the parent may be gone by now
    }
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    // The window must be the very one asked for; a message for its child does not match.
    return (hwnd == 0 || m.hwnd == hwnd) && InRange(m.message, lo, hi);
}

// Fills out with the first match and returns true, or returns false without waiting. Even with
// remove false it changes the queue: messages for dead windows are dropped, and input is aimed on
// the way.
bool Retrieve(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    if (!failure.empty()) {
        // A failed loop is ended: every retrieval answers WM_QUIT.
        if (++failedCalls > 100000) {
            // A loop that ignores WM_QUIT would spin for ever, so the process is ended after
            // 100000 such answers.
            std::fprintf(stderr, "win16: loop still running after: %s\n", failure.c_str());
            std::abort();
        }
        *out = MSG{};
        out->message = WM_QUIT;
        return true;
    }
    for (auto it = posted.begin(); it != posted.end();) {
        // Dropped even if the filter would have skipped it. Messages without a window are kept.
        if (it->hwnd && !FindWnd(it->hwnd)) {
            it = posted.erase(it);
            continue;
        }
        if (Matches(*it, hwnd, lo, hi)) {
            *out = *it;
            if (remove) posted.erase(it);
            return true;
        }
        ++it;
    }
    // The quit flag is part of the posted queue: after the messages posted, before input.
    if (quitPending && hwnd == 0 && InRange(WM_QUIT, lo, hi)) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(quitCode);
        out->time = GetTickCount();
        // A peek leaves the flag up, so the quit is seen again by the next retrieval.
        if (remove) quitPending = false;
        return true;
    }
    // Whether a mouse event ends up in client or non-client form is unknown before the hit test,
    // so a filter that meets either range is enough to aim it. The + 1 takes in the double-click
    // that follows WM_NCMBUTTONUP.
    bool wantMouse = RangeMeets(lo, hi, WM_NCMOUSEMOVE, WM_NCMBUTTONUP + 1) ||
                     RangeMeets(lo, hi, WM_MOUSEFIRST, WM_MOUSELAST);
    bool wantKeys = RangeMeets(lo, hi, WM_KEYFIRST, WM_KEYLAST);
    for (size_t i = 0; i < input.size();) {
        // A handler of the aiming messages that looks at the queue finds neither the event being
        // aimed nor anything queued after it.
        if (input[i].preparing) break;
        if (!input[i].prepared) {
            bool mouse = IsMouse(input[i].raw.message);
            // Left raw, so a filtered retrieval does not send aiming messages for a kind of input
            // it did not ask for.
            if (mouse ? !wantMouse : !wantKeys) {
                ++i;
                continue;
            }
            // Preparing sends messages whose handlers may retrieve input themselves: work on a
            // copy and find the entry again after.
            input[i].preparing = true;
            InputEntry e = input[i];
            e.preparing = false;
            if (mouse)
                PrepareMouse(e);
            else
                PrepareKey(e);
            auto it =
                std::find_if(input.begin(), input.end(), [&](const InputEntry& x) { return x.seq == e.seq; });
            // The entry can vanish while it is being aimed: a handler that posts a newer mouse
            // move replaces it in PostInput, as the stored entry is not yet marked prepared. The
            // scan then starts again from the front.
            if (it == input.end()) {
                i = 0;
                continue;
            }
            it->preparing = false;
            if (!it->prepared) *it = e;
            i = static_cast<size_t>(it - input.begin());
        }
        InputEntry& p = input[i];
        // An event aimed by an earlier peek may have lost its window since.
        if (p.eaten || !FindWnd(p.out.hwnd)) {
            input.erase(input.begin() + static_cast<long>(i));
            continue;
        }
        if (Matches(p.out, hwnd, lo, hi)) {
            *out = p.out;
            if (remove) {
                // From here GetKeyState answers for the moment of this event, not for keys pressed
                // later.
                SetQueueKeyState(p.keys.data());
                lastPaired = p.raw.paired;
                lastInput = p.out;
                input.erase(input.begin() + static_cast<long>(i));
                // Runs last and on the caller's copy: p died with the erase, and the handlers may
                // change the list. Only plain client presses are told; double-clicks and
                // non-client presses have other message numbers.
                if (IsButtonDown(out->message)) NotifyParentsOfPress(*out);
            }
            return true;
        }
        ++i;
    }
    if (InRange(WM_PAINT, lo, hi)) {
        // Nothing is removed here, whatever the flag says. The window comes up again until
        // BeginPaint or ValidateRect empties its update area.
        if (Window* w = NextWindowToPaint(hwnd)) {
            *out = MSG{};
            out->hwnd = w->hwnd;
            out->message = WM_PAINT;
            out->time = GetTickCount();
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        DWORD now = GetTickCount();
        Timer* best = nullptr;
        for (Timer& t : timers) {
            if (!Due(t.due, now) || (hwnd && t.hwnd != hwnd)) continue;
            // The longest overdue timer wins; on a tie the one set earlier in the list.
            if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{};
            out->hwnd = best->hwnd;
            out->message = WM_TIMER;
            out->wParam = best->id;
            out->lParam = reinterpret_cast<LPARAM>(best->proc);
            out->time = now;
            // Counted from now, so missed periods collapse into one message: with a period of 100,
            // due at 1000 and retrieved at 1350, the next is due at 1450. A period of 0 counts as
            // 1, or the timer would be due again at once.
            if (remove) best->due = now + (best->elapse ? best->elapse : 1);
            return true;
        }
    }
    return false;
}

void Retrieved(const MSG& m) {
    lastMsg = m;
    emptyPolls = 0;
}

// Idle hook, then the clock's jump to the next timer.
void WaitForWork() {
    if (QueueHasWork()) return;
    if (idleHook) {
        idleHook();
        // The hook may have supplied work; moving the clock then would fire timers too early.
        if (QueueHasWork()) return;
    }
    DWORD due = 0;
    if (NextTimerDue(&due))
        SetClock(due);
    else
        Fail("modal loop would block: the queue is empty and no timer is set");
}

} // namespace

void PostInput(const RawInput& in) {
    AssertLayerThread();
    // Consecutive moves coalesce into the latest.
    if (in.message == WM_MOUSEMOVE && !input.empty() && input.back().raw.message == WM_MOUSEMOVE &&
        !input.back().prepared) {
        // Only the newest entry is looked at, so moves on either side of a click both survive. A
        // move already aimed stays, since its messages have gone out.
        input.pop_back();
    }
    InputEntry e;
    e.seq = ++inputSeq;
    e.raw = in;
    // Taken now because the keys may change before the event is retrieved.
    std::copy(AsyncKeyState(), AsyncKeyState() + 256, e.keys.begin());
    e.time = GetTickCount();
    input.push_back(e);
}

bool InputPending() {
    return !input.empty();
}

bool PostedPending() {
    // Messages for dead windows do not count; Retrieve would drop them.
    for (const MSG& m : posted)
        if (!m.hwnd || FindWnd(m.hwnd)) return true;
    return quitPending;
}

bool QueueHasWork() {
    if (PostedPending() || !input.empty() || NextWindowToPaint(0)) return true;
    DWORD now = GetTickCount();
    for (const Timer& t : timers)
        if (Due(t.due, now)) return true;
    return false;
}

bool NextTimerDue(DWORD* due) {
    DWORD now = GetTickCount();
    bool found = false;
    for (const Timer& t : timers) {
        // Timers already due are passed over, so the clock can only move forward. This also lets
        // GetMessage get past a due timer that its filter rejects.
        if (Due(t.due, now)) continue;
        if (!found || static_cast<int32_t>(t.due - *due) < 0) *due = t.due;
        found = true;
    }
    return found;
}

void SetIdleHook(std::function<void()> hook) {
    idleHook = std::move(hook);
}
void SetPollHook(std::function<void(int)> hook) {
    pollHook = std::move(hook);
    // Counts restart, so a new hook sees 1 on its first call.
    loopPolls.clear();
}
void PollLoopsEndedAbove(int depth) {
    // Depths up to and including this one keep their counts: with depth 1, the entries for 0 and 1
    // stay and those for 2 and 3 go.
    if (!loopPolls.empty()) loopPolls.erase(loopPolls.upper_bound(depth), loopPolls.end());
}

const std::string& QueueFailure() {
    return failure;
}

// Input is left alone: Retrieve drops what was aimed at this window, and raw events are aimed at
// whatever is there by then.
void QueueWindowGone(HWND hwnd) {
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    if (lastClick.hwnd == hwnd) lastClick = LastClick{};
}

void ResetQueue() {
    posted.clear();
    input.clear();
    timers.clear();
    nextTimerId = 1;
    quitPending = false;
    quitCode = 0;
    lastMsg = MSG{};
    lastInput = MSG{};
    lastPaired = false;
    lastClick = LastClick{};
    emptyPolls = 0;
    loopPolls.clear();
    samePeeks = 0;
    failure.clear();
    failedCalls = 0;
    idleHook = nullptr;
    pollHook = nullptr;
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AssertLayerThread();
    if (hwnd == HWND_BROADCAST) {
        // Handles are copied first because handlers may create or destroy windows during the loop;
        // those gone by their turn are skipped.
        std::vector<HWND> tops;
        for (Window* w : TopLevelWindows()) tops.push_back(w->hwnd);
        for (HWND h : tops)
            if (Window* w = FindWnd(h)) Send(w, msg, wParam, lParam);
        return 0;
    }
    Window* w = CheckWnd(hwnd, "SendMessage");
    return w ? Send(w, msg, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AssertLayerThread();
    if (hwnd == HWND_BROADCAST) {
        for (Window* w : TopLevelWindows()) PostMessage(w->hwnd, msg, wParam, lParam);
        return TRUE;
    }
    if (hwnd && !CheckWnd(hwnd, "PostMessage")) return FALSE;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    // Time and cursor position belong to the moment of posting, not of retrieval.
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    posted.push_back(m);
    return TRUE;
}

BOOL PostAppMessage(HTASK, UINT msg, WPARAM wParam, LPARAM lParam) {
    // There is one queue, so the task is not used. Without a window DispatchMessage has nowhere to
    // send it, and the loop itself must act on it.
    return PostMessage(0, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    quitPending = true;
    quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags) {
    AssertLayerThread();
    MSG m;
    bool remove = (flags & PM_REMOVE) != 0;
    if (Retrieve(&m, hwnd, filterMin, filterMax, remove)) {
        if (msg) *msg = m;
        // Peeking at the same message without end is a poll loop that never ends too.
        bool same = !remove && m.hwnd == lastMsg.hwnd && m.message == lastMsg.message &&
                    m.wParam == lastMsg.wParam && m.lParam == lastMsg.lParam && m.time == lastMsg.time;
        // The time is compared too, so a WM_PAINT peeked again counts as the same only while the
        // clock stands still.
        samePeeks = same ? samePeeks + 1 : 0;
        Retrieved(m);
        if (samePeeks > kPollWatchdog && m.message != WM_QUIT)
            Fail("poll loop never ends: the same message peeked " + std::to_string(kPollWatchdog) + " times");
        return TRUE;
    }
    samePeeks = 0;
    ++emptyPolls;
    int& loopCount = loopPolls[MessageDepth()];
    // Two limits: emptyPolls spans all loops and restarts with any message found, while loopCount
    // belongs to one depth and goes on across messages.
    if (emptyPolls > kPollWatchdog || loopCount >= kPollWatchdog) {
        Fail("poll loop never ends: " + std::to_string(kPollWatchdog) + " empty polls");
    } else if (pollHook) {
        auto hook = pollHook; // the hook may replace itself
        // The count rises before the call, since a hook that calls SetPollHook empties the map
        // loopCount refers to.
        hook(++loopCount);
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    AssertLayerThread();
    MSG m;
    for (int waits = 0;; ++waits) {
        if (Retrieve(&m, hwnd, filterMin, filterMax, true)) break;
        if (idleHook) {
            idleHook();
            if (Retrieve(&m, hwnd, filterMin, filterMax, true)) break;
        }
        DWORD due = 0;
        // Each round moves the clock to a later timer. The limit on rounds stops a call whose
        // filter no timer satisfies; after Fail the next Retrieve gives WM_QUIT, which ends the
        // loop.
        if (waits < kPollWatchdog && NextTimerDue(&due))
            SetClock(due);
        else
            Fail("modal loop would block: nothing it waits for can arrive");
    }
    if (msg) *msg = m;
    Retrieved(m);
    return m.message == WM_QUIT ? FALSE : TRUE;
}

void WaitMessage() {
    WaitForWork();
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // Every field is compared, to be sure this is the key-down just removed. Translating it again
    // would type the character twice.
    if (lastPaired && msg->hwnd == lastInput.hwnd && msg->message == lastInput.message &&
        msg->wParam == lastInput.wParam && msg->lParam == lastInput.lParam && msg->time == lastInput.time)
        return TRUE; // its character is already queued
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    char ch = CharFromKey(msg->wParam, shift, ctrl, caps);
    if (!ch) return FALSE;
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    MSG m = *msg;
    m.message = charMsg;
    // Through unsigned char, so a character above 0x7F does not turn into a negative value.
    m.wParam = static_cast<unsigned char>(ch);
    posted.push_front(m); // retrieved before anything else
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    AssertLayerThread();
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only an address SetTimer was given is called; any other lParam is plain data.
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // A timer killed or given another procedure after its message was retrieved no longer
        // matches, and the message goes to the window like any other.
        const bool registered = std::any_of(timers.begin(), timers.end(), [&](const Timer& t) {
            return t.proc == proc && t.hwnd == msg->hwnd && t.id == msg->wParam;
        });
        if (registered) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    Window* w = FindWnd(msg->hwnd);
    return w ? Send(w, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL InSendMessage() {
    return FALSE;
}

DWORD GetMessagePos() {
    return MAKELONG(static_cast<WORD>(lastMsg.pt.x), static_cast<WORD>(lastMsg.pt.y));
}

LONG GetMessageTime() {
    return static_cast<LONG>(lastMsg.time);
}

DWORD GetQueueStatus(UINT) {
    DWORD s = 0;
    if (!input.empty()) s |= 0x0007;
    if (PostedPending()) s |= 0x0008;
    if (NextWindowToPaint(0)) s |= 0x0020;
    // Both halves carry the same bits; the flags asked for are not looked at.
    return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(s));
}

BOOL GetInputState() {
    return input.empty() ? FALSE : TRUE;
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !CheckWnd(hwnd, "SetTimer")) return 0;
    // Without a window the id passed in is ignored, so each call makes a new timer.
    if (!hwnd) id = nextTimerId++;
    DWORD due = GetTickCount() + (elapse ? elapse : 1);
    for (Timer& t : timers) {
        // The same window and id restart the existing timer with a full period instead of adding a
        // second.
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    }
    timers.push_back(Timer{hwnd, id, elapse, due, proc});
    // 0 would mean failure, so id 0 is reported as 1; the timer itself is still stored, and
    // killed, under 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return FALSE;
    // WM_TIMER is made from this list at retrieval, so no tick of it is left behind in the queue.
    timers.erase(it);
    return TRUE;
}

} // namespace win16
