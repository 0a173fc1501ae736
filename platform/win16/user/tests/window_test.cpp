/*
 * Follows windows from creation to destruction and checks the exact order of their messages,
 * including hooks that fail a creation or destroy windows in the middle of a message. Further
 * tests cover class and window words, subclassing, properties, lookup, text and client sizes. A
 * typical test builds its windows, clears the fixture's log, performs one action and compares a
 * filtered Trace with the expected string. Wrong use of handles and offsets is checked by counting
 * the misuse reports.
 */
#include <algorithm>
#include <cstring>

#include "recorder.h"

namespace kw::test {
namespace {
using namespace win16;

using WindowTest = RecordingTest;

// Filter for Trace. It leaves out activation, focus and painting, so the expected strings hold
// only the steps of creation and destruction.
const std::vector<UINT> kLifeMessages = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                         WM_SIZE,          WM_MOVE,     WM_SHOWWINDOW, WM_PARENTNOTIFY,
                                         WM_DESTROY,       WM_NCDESTROY};

TEST_F(WindowTest, CreationSendsItsMessagesInOrder) {
    struct Case {
        const char* what;
        DWORD style;
        bool child;
        const char* trace;
    };
    // Only the sizing frame is asked for its size limits first. Only the visible child adds
    // WM_SHOWWINDOW, and its parent is notified last.
    const Case cases[] = {
        {"hidden top-level", WS_OVERLAPPED, false, "w:NCCREATE w:NCCALCSIZE w:CREATE w:SIZE w:MOVE"},
        {"sizing frame", WS_OVERLAPPEDWINDOW, false,
         "w:GETMINMAXINFO w:NCCREATE w:NCCALCSIZE w:CREATE w:SIZE w:MOVE"},
        {"visible child", WS_CHILD | WS_VISIBLE, true,
         "w:NCCREATE w:NCCALCSIZE w:CREATE w:SIZE w:MOVE w:SHOWWINDOW p:PARENTNOTIFY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND p = Top("p");
        // The parent's own creation messages must go, as they would match the filter too.
        log.clear();
        HWND w = c.child ? Child("w", p, 1, 0, 0, 50, 50, c.style) : Top("w", c.style);
        ASSERT_NE(w, 0);
        EXPECT_EQ(Trace(kLifeMessages), c.trace);
        DestroyWindow(w);
        DestroyWindow(p);
        log.clear();
    }
}

TEST_F(WindowTest, CreateStructCarriesTheCallersArguments) {
    int param = 7;
    CREATESTRUCT seen{};
    std::string name;
    hook = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
        if (msg == WM_CREATE) {
            // The structure is valid only while WM_CREATE is handled, so it is copied, and the
            // text behind its name pointer goes into a string of its own.
            seen = *reinterpret_cast<CREATESTRUCT*>(lp);
            name = seen.lpszName;
        }
        return false;
    };
    HWND p = Top("p");
    HWND w =
        CreateWindow("Rec", "field", WS_CHILD, 5, 6, 70, 80, p, static_cast<HMENU>(3232), kInstance, &param);
    ASSERT_NE(w, 0);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.hwndParent, p);
    EXPECT_EQ(seen.hMenu, 3232);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.cy, 80);
    EXPECT_EQ(name, "field");
    // The number given as the menu argument is the child's id and must be the same by all three
    // ways of asking.
    EXPECT_EQ(GetDlgCtrlID(w), 3232);
    EXPECT_EQ(GetWindowWord(w, GWW_ID), 3232);
    EXPECT_EQ(GetDlgItem(p, 3232), w);
}

TEST_F(WindowTest, FailingOrSelfDestroyingCreateGivesNoWindow) {
    struct Case {
        const char* what;
        bool destroyItself;
        const char* trace;
    };
    const Case cases[] = {
        {"WM_CREATE answers -1", false, "w:NCCREATE w:NCCALCSIZE w:CREATE w:DESTROY w:NCDESTROY"},
        {"destroys itself in WM_CREATE", true, "w:NCCREATE w:NCCALCSIZE w:CREATE w:DESTROY w:NCDESTROY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        HWND created = 0;
        hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg != WM_CREATE) return false;
            // CreateWindow will answer 0, so this is the only chance to learn the handle. The name
            // has to be entered here as well; Trace then applies it to the messages logged before
            // this one too.
            created = h;
            names[h] = "w";
            if (c.destroyItself) {
                EXPECT_TRUE(DestroyWindow(h));
                EXPECT_FALSE(IsWindow(h));
                // WM_CREATE itself reports success here, so the missing window is due to its
                // destruction alone.
                r = 0;
            } else {
                r = -1;
            }
            return true;
        };
        // The style asks for a visible window, yet the trace has no size, move or show message,
        // because creation stops after WM_CREATE.
        EXPECT_EQ(
            CreateWindow("Rec", "w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10, 0, 0, kInstance, nullptr), 0);
        EXPECT_FALSE(IsWindow(created));
        EXPECT_EQ(Trace(kLifeMessages), c.trace);
    }
}

TEST_F(WindowTest, DestroyGoesTopDownThenChildrenFirst) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1);
    HWND a1 = Child("a1", a, 11);
    Child("b", p, 2);
    log.clear();
    // Every window is still a window while it gets its messages.
    hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_DESTROY || msg == WM_NCDESTROY) {
            EXPECT_TRUE(IsWindow(h));
        }
        return false;
    };
    // The tree is p with children a and b, and a1 below a. WM_DESTROY goes through it parent
    // first: p, a, a1, b. WM_NCDESTROY then comes from the leaves up: a1, a, b, p.
    EXPECT_TRUE(DestroyWindow(p));
    EXPECT_EQ(Trace({WM_DESTROY, WM_NCDESTROY}),
              "p:DESTROY a:DESTROY a1:DESTROY b:DESTROY a1:NCDESTROY a:NCDESTROY b:NCDESTROY p:NCDESTROY");
    EXPECT_FALSE(IsWindow(a1));
}

TEST_F(WindowTest, DestroyingAnotherWindowOfTheTreeAsItGoes) {
    struct Case {
        const char* what;
        const char* actor;
        UINT when;
        const char* trace;
    };
    // However b is destroyed, it gets each of the two messages once. Killed early, it receives
    // both on the spot and is skipped when its turn would come. In the last case its WM_DESTROY
    // has already been sent, so only WM_NCDESTROY is left.
    const Case cases[] = {
        {"the parent destroys b in its WM_DESTROY", "p", WM_DESTROY,
         "p:DESTROY b:DESTROY b:NCDESTROY a:DESTROY a:NCDESTROY p:NCDESTROY"},
        {"a destroys its sibling b in WM_DESTROY", "a", WM_DESTROY,
         "p:DESTROY a:DESTROY b:DESTROY b:NCDESTROY a:NCDESTROY p:NCDESTROY"},
        {"a destroys b in WM_NCDESTROY, when b has had its WM_DESTROY", "a", WM_NCDESTROY,
         "p:DESTROY a:DESTROY b:DESTROY a:NCDESTROY b:NCDESTROY p:NCDESTROY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND p = Top("p");
        Child("a", p, 1);
        HWND b = Child("b", p, 2);
        log.clear();
        hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
            if (names[h] == c.actor && msg == c.when) DestroyWindow(b);
            return false;
        };
        EXPECT_TRUE(DestroyWindow(p));
        // The hook refers to variables of this round, so it is removed before the next round
        // creates windows.
        hook = nullptr;
        EXPECT_EQ(Trace({WM_DESTROY, WM_NCDESTROY}), c.trace);
        EXPECT_FALSE(IsWindow(b));
    }
}

TEST_F(WindowTest, DestroyingAChildNotifiesTheParentFirst) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1);
    log.clear();
    DestroyWindow(a);
    EXPECT_EQ(Trace({WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY}), "p:PARENTNOTIFY a:DESTROY a:NCDESTROY");
    // Guards the front() calls below, which need an entry. The first one must be the
    // WM_PARENTNOTIFY, with the event in wParam and the child in the low word of lParam.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().wParam, WM_DESTROY);
    EXPECT_EQ(LOWORD(log.front().lParam), a);
}

TEST_F(WindowTest, WindowDestroyedInsideANestedSendStaysUsableUntilItReturns) {
    HWND p = Top("p");
    HWND a = Child("a", p, 1);
    // A value other than 0 lets the later reading of 0 prove that the handle is dead, not that the
    // word was never set.
    SetWindowWord(a, 0, 0x1234);
    WORD afterNotify = 0;
    bool stillRunning = false;
    hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (h == a && msg == WM_USER) {
            // The parent destroys the child while the child's procedure is on the stack.
            SendMessage(p, WM_USER + 1, 0, 0);
            stillRunning = true;
            afterNotify = GetWindowWord(a, 0);
            // Answers FALSE, since the window is gone by now. The caller still receives this
            // result, so the nested destruction did not break the send under way.
            r = IsWindow(a);
            return true;
        }
        if (h == p && msg == WM_USER + 1) {
            DestroyWindow(a);
            return true;
        }
        return false;
    };
    log.clear();
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), FALSE);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(afterNotify, 0); // the handle died at once
    // Sending, posting and reading a long through the dead handle each fail quietly and add one
    // report, which makes three.
    EXPECT_EQ(MisuseIn([&] {
                  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
                  EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
                  EXPECT_EQ(GetWindowLong(a, 0), 0);
              }),
              3u);
    EXPECT_EQ(GetWindowWord(a, 0), 0) << "word 0 of a window that may be gone is read without a report";
    EXPECT_EQ(Trace({WM_DESTROY, WM_NCDESTROY}), "a:DESTROY a:NCDESTROY");
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
    HWND owner = Top("owner");
    // For a WS_POPUP window the parent argument names the owner. Top has no such argument, so the
    // window is created directly and its name entered by hand.
    HWND popup = CreateWindow("Rec", "popup", WS_POPUP, 0, 0, 10, 10, owner, 0, kInstance, nullptr);
    names[popup] = "popup";
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    log.clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
    // The popup receives both of its messages before the owner receives its first.
    EXPECT_EQ(Trace({WM_DESTROY, WM_NCDESTROY}),
              "popup:DESTROY popup:NCDESTROY owner:DESTROY owner:NCDESTROY");
}

TEST_F(WindowTest, ClassWordsAreSharedByEveryWindowOfTheClass) {
    HWND a = Top("a");
    HWND b = Top("b");
    HCURSOR ibeam = LoadCursor(0, IDC_IBEAM);
    // The window handle only leads to the class; the cursor is stored there, so b sees it as well.
    SetClassWord(a, GCW_HCURSOR, ibeam);
    EXPECT_EQ(GetClassWord(b, GCW_HCURSOR), ibeam);
    // A system colour stands for a brush as its index plus 1, which keeps 0 free to mean no brush.
    SetClassWord(b, GCW_HBRBACKGROUND, COLOR_BTNFACE + 1);
    EXPECT_EQ(GetClassWord(a, GCW_HBRBACKGROUND), COLOR_BTNFACE + 1);
    HWND c = Top("c"); // and by windows made later
    EXPECT_EQ(GetClassWord(c, GCW_HCURSOR), ibeam);
}

TEST_F(WindowTest, ClassLookupTriesLocalThenGlobalClassesAndRefusesUnregisteringInUse) {
    WNDCLASS g;
    g.style = CS_GLOBALCLASS;
    g.lpfnWndProc = &Proc;
    // The instance differs from kInstance on purpose: the window created below for kInstance can
    // find this class only because it is global.
    g.hInstance = 0x0022;
    g.lpszClassName = "Shared";
    ATOM atom = RegisterClass(&g);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(GlobalFindAtom("SHARED"), atom); // class names are global atoms
    EXPECT_EQ(RegisterClass(&g), 0);           // once per name
    HWND w = CreateWindow("SHARED", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    ASSERT_NE(w, 0);
    char name[16];
    // The length leaves out the terminator, and the name comes back as it was registered, although
    // the window was created with "SHARED".
    EXPECT_EQ(GetClassName(w, name, sizeof name), 6);
    EXPECT_STREQ(name, "Shared");
    EXPECT_EQ(CreateWindow("Rec", "", WS_OVERLAPPED, 0, 0, 1, 1, 0, 0, 0x0033, nullptr),
              0); // local to its instance
    // Refused while w still uses the class; the same call succeeds after the window is destroyed.
    EXPECT_FALSE(UnregisterClass("Shared", 0x0022));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("Shared", 0x0022));
}

TEST_F(WindowTest, SubclassingThroughTheWindowProcedureWord) {
    HWND w = Top("w");
    // Must be static, because a lambda that captures cannot become a WNDPROC. It has to hold the
    // old procedure before the new one is installed, or the first message would be passed to a
    // null pointer.
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(GetWindowLong(w, GWL_WNDPROC));
    WNDPROC sub = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_USER) return 42;
        return CallWindowProc(previous, h, msg, wp, lp);
    };
    // SetWindowLong answers the value it replaced, here the recording procedure.
    EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LRESULT>(sub)),
              reinterpret_cast<LRESULT>(previous));
    log.clear();
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 42);
    SendMessage(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(Trace(), "w:0x1025"); // only what the subclass passed on reached the old procedure
}

TEST_F(WindowTest, PropertiesByNameIgnoreCaseAndByAtom) {
    HWND w = Top("w");
    EXPECT_TRUE(SetProp(w, "RTC", 0x1111));
    // An integer atom is a key of its own and does not disturb the named property.
    EXPECT_TRUE(SetProp(w, MAKEINTATOM(1), 0x2222));
    EXPECT_EQ(GetProp(w, "rtc"), 0x1111);
    EXPECT_EQ(GetProp(w, MAKEINTATOM(1)), 0x2222);
    EXPECT_TRUE(SetProp(w, "Rtc", 0x3333)); // the same property
    // Getting 0x3333 and then 0 shows that the second spelling replaced the first value and did
    // not add an entry.
    EXPECT_EQ(RemoveProp(w, "RTC"), 0x3333);
    EXPECT_EQ(GetProp(w, "RTC"), 0);
    EXPECT_EQ(RemoveProp(w, MAKEINTATOM(1)), 0x2222);
    // A string atom and its text name one property.
    ATOM rtc = GlobalAddAtom("RTC");
    SetProp(w, "rtc", 0x4444);
    EXPECT_EQ(GetProp(w, MAKEINTATOM(rtc)), 0x4444);
    EXPECT_EQ(RemoveProp(w, MAKEINTATOM(rtc)), 0x4444);
    EXPECT_EQ(GetProp(w, "RTC"), 0);
    // Balances GlobalAddAtom, since global atoms are not tied to the window.
    GlobalDeleteAtom(rtc);
}

TEST_F(WindowTest, PropertyLeftAtDestructionIsReported) {
    HWND w = Top("w");
    SetProp(w, "Leftover", 1);
    DestroyWindow(w);
    auto reports = ext::TakeMisuseReports();
    // The test leaves a single property behind, so a single report is due, and it has to name that
    // property.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Leftover"), std::string::npos);
}

TEST_F(WindowTest, WindowWordsAreBoundsCheckedAndZeroFilled) {
    HWND w = Top("w");
    EXPECT_EQ(GetWindowLong(w, 0), 0);
    // The answer is the previous value, which is 0 because the extra bytes start zeroed.
    EXPECT_EQ(SetWindowWord(w, 2, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(w, 2), 0xBEEF);
    // The word at offset 2 is the high half of the long at offset 0, so 0xBEEF reads back as
    // 0xBEEF0000.
    EXPECT_EQ(GetWindowLong(w, 0), static_cast<LONG>(0xBEEF0000u));
    // None of the accesses so far leaves the 4 bytes, so nothing may have been reported yet.
    EXPECT_EQ(ext::TakeMisuseReports().size(), 0u);
    EXPECT_EQ(GetWindowWord(w, 3), 0); // two bytes from 3 pass the 4 extra bytes
    EXPECT_EQ(ext::TakeMisuseReports().size(), 1u);
}

TEST_F(WindowTest, FindWindowRelationsAndText) {
    HWND a = Top("a", WS_OVERLAPPED); // hidden ones are found too
    HWND b = Top("b");
    HWND c = Child("c", b, 5);
    HWND cc = Child("cc", c, 6);
    // The class name is matched without regard to case, and a null class in the next call accepts
    // windows of every class.
    EXPECT_EQ(FindWindow("rec", "a"), a);
    EXPECT_EQ(FindWindow(nullptr, "b"), b);
    EXPECT_EQ(FindWindow("Rec", "c"), 0); // top-level windows only
    // cc is a grandchild of b, so IsChild has to follow the whole chain of parents.
    EXPECT_TRUE(IsChild(b, cc));
    EXPECT_FALSE(IsChild(a, cc));
    EXPECT_EQ(GetParent(cc), c);
    SetWindowText(c, "hello");
    EXPECT_EQ(GetWindowTextLength(c), 5);
    // Buffers around the text's length: the terminator always fits, nothing past it is touched.
    struct Case {
        int size;
        const char* got;
    };
    // The size includes the terminator: 4 leaves room for "hel", 6 is the first to hold all of
    // "hello", and 7 changes nothing more.
    for (const Case& k : {Case{1, ""}, Case{4, "hel"}, Case{5, "hell"}, Case{6, "hello"}, Case{7, "hello"}}) {
        // One byte more than the largest size, so that buf[k.size] exists even for 7.
        char buf[8];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(GetWindowText(c, buf, k.size), static_cast<int>(std::strlen(k.got))) << k.size;
        EXPECT_STREQ(buf, k.got) << k.size;
        EXPECT_EQ(buf[k.size], '#') << k.size;
    }
    // With size 0 not even the terminator may be written.
    char untouched = '#';
    EXPECT_EQ(GetWindowText(c, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST_F(WindowTest, ClientAreaFollowsTheStyle) {
    struct Case {
        DWORD style;
        int cx, cy;
    };
    // All windows are 100 by 80. A border takes 1 pixel from each side, which gives 98 by 78, and
    // a vertical bar takes 17 more from the width, which gives 81. Two bars without a border leave
    // 83 by 63.
    const Case cases[] = {
        {WS_CHILD, 100, 80},
        {WS_CHILD | WS_BORDER, 98, 78},
        {WS_CHILD | WS_BORDER | WS_VSCROLL, 81, 78},
        {WS_CHILD | WS_VSCROLL | WS_HSCROLL, 83, 63},
        {WS_OVERLAPPEDWINDOW, 92, 53},
    };
    HWND p = Top("p");
    for (const Case& c : cases) {
        // A child needs a parent, while the top-level style gets none.
        HWND w = CreateWindow("Rec", "", c.style, 0, 0, 100, 80, (c.style & WS_CHILD) ? p : 0, 0, kInstance,
                              nullptr);
        RECT rc;
        GetClientRect(w, &rc);
        EXPECT_EQ(rc.right, c.cx) << std::hex << c.style;
        EXPECT_EQ(rc.bottom, c.cy) << std::hex << c.style;
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, SizeMessagesOnlyWhenTheClientSizeChanges) {
    HWND p = Top("p");
    HWND w = Child("w", p, 1, 0, 0, 50, 50);
    log.clear();
    MoveWindow(w, 10, 10, 50, 50, TRUE);
    EXPECT_EQ(Trace({WM_SIZE, WM_MOVE}), "w:MOVE");
    log.clear();
    // SWP_NOMOVE makes the call ignore the position 0, 0, so the window stays at 10, 10 and no
    // WM_MOVE follows.
    SetWindowPos(w, 0, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Trace({WM_SIZE, WM_MOVE}), "w:SIZE");
    EXPECT_EQ(log.back().lParam, MAKELPARAM(60, 40));
    POINT pt{0, 0};
    // Turns the child's client origin into screen coordinates: 10 for the parent's place on the
    // screen plus 10 for the child's place within it.
    ClientToScreen(w, &pt);
    RECT pr;
    GetWindowRect(p, &pr);
    EXPECT_EQ(pt.x, 10 + 10); // the parent's client starts at its window's corner: no frame
}

} // namespace
} // namespace kw::test
