/*
 * Drives the RTF filter window through its messages and checks the rules around them: class
 * registration, the message and callback tables, numbers the filter does not handle, and direct
 * reading of a callback's argument. A test sends a message or starts a read, the filter's
 * callbacks arrive at the fixture's parent, and onEvent_ runs while the filter is still inside
 * that callback. This lets a test send messages back, replace the window procedure or destroy the
 * filter in mid-read. The hooks capture locals or the test object, so each is reset as soon as its
 * read returns.
 */
#include <set>

#include "filter_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using Protocol = FilterDesk;

TEST_F(Protocol, TheLibraryRegistersTheFilterClassAtStart) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(0, kRtfFilterClass, &wc));
    EXPECT_EQ(wc.style, CS_GLOBALCLASS);
    EXPECT_EQ(wc.lpfnWndProc, RTFWNDFN);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 2);
    EXPECT_EQ(wc.hCursor, 0);
    EXPECT_EQ(wc.hbrBackground, 0);
    FreeLibrary(library_);
    library_ = 0;
    EXPECT_FALSE(GetClassInfo(0, kRtfFilterClass, &wc)) << "and unregisters it at exit";
}

TEST_F(Protocol, TheTablesHoldEveryMessageAndCallbackOnce) {
    size_t messages = 0, callbacks = 0;
    const RtfMessageRow* m = RtfMessageTable(&messages);
    const RtfCallbackRow* c = RtfCallbackTable(&callbacks);
    std::set<UINT> numbers;
    for (size_t i = 0; i < messages; ++i) {
        EXPECT_TRUE(numbers.insert(m[i].number).second) << m[i].name;
        EXPECT_EQ(RtfFindMessage(m[i].number), &m[i]) << m[i].name;
    }
    // The range below spans 93 numbers, and these ten must have no row, which leaves 83 messages.
    // A number that gains a row has to leave this list, because a gap that is found in the table
    // fails as well.
    const UINT gaps[] = {1028, 1037, 1041, 1043, 1045, 1049, 1051, 1053, 1089, 1098};
    for (UINT n = 1025; n <= 1117; ++n) {
        const bool gap = std::find(std::begin(gaps), std::end(gaps), n) != std::end(gaps);
        EXPECT_EQ(numbers.count(n), gap ? 0u : 1u) << n;
    }
    std::set<uint16_t> codes;
    for (size_t i = 0; i < callbacks; ++i) {
        EXPECT_TRUE(codes.insert(c[i].code).second) << c[i].name;
        EXPECT_EQ(RtfFindCallback(c[i].code), &c[i]);
    }
    for (uint16_t code = 2; code <= 104; ++code) {
        const bool unused = code == 51 || code == 72 || code == 83;
        EXPECT_EQ(codes.count(code), unused ? 0u : 1u) << code;
    }
}

TEST_F(Protocol, OtherMessagesGoToTheDefaultProcedure) {
    const HWND f = Filter();
    ASSERT_NE(f, 0);
    // 1024 and 1118 lie just outside the message range, and the other three are gaps within it.
    for (UINT n : {1024, 1028, 1089, 1098, 1118}) EXPECT_EQ(Send(f, n, kRtfMemoryMode, 0), 0) << n;
    SetWindowText(f, "named");
    char text[16] = {};
    GetWindowText(f, text, sizeof text);
    EXPECT_STREQ(text, "named") << "WM_SETTEXT and WM_GETTEXT as any window";
    EXPECT_TRUE(events_.empty());
    DestroyWindow(f);
}

TEST_F(Protocol, AFilterWithoutItsStateDestroysItself) {
    // The 1 makes the first LocalAlloc fail, so creating the window has to return 0 instead of a
    // filter with no state behind it.
    ext::ArmFault(ext::FaultPoint::LocalAlloc, {1, false, nullptr, 0, 0});
    EXPECT_EQ(Filter(), 0);
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    const HWND f = Filter();
    EXPECT_NE(GetWindowWord(f, 0), 0);
    DestroyWindow(f);
}

TEST_F(Protocol, AReadFromInsideACallbackIsRefused) {
    onEvent_ = [this](HWND filter, const Event& e) {
        if (e.code == RTFN_PAR) {
            // The refused document would have added a TAB, so its absence from the final list
            // shows that nothing of it was parsed.
            EXPECT_EQ(Send(filter, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>("{\\rtf1\\tab}")), 0);
            EXPECT_EQ(Send(filter, RTFM_PARD, kRtfMemoryMode, 0), 0) << "nor writes while reading";
        }
    };
    Read("{\\rtf1\\par\\line}", Source::Memory);
    onEvent_ = nullptr;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TEXT ", "PAR", "LINE"}));
}

// The engine reads a callback's argument from the filter in the callback instead of asking for
// it; only that filter, only while in it, and not once another procedure hears the filter's
// messages or the filter is gone.
TEST_F(Protocol, ACallbacksArgumentIsReadOnlyFromTheFilterInIt) {
    const HWND other = Filter();
    int checked = 0;
    onEvent_ = [&](HWND filter, const Event&) {
        // Starting at -1 keeps a call that reports success without storing a value from passing as
        // an argument of 0.
        LPARAM direct = -1;
        EXPECT_TRUE(RtfRunningCallbackArgument(filter, &direct));
        EXPECT_EQ(direct, Send(filter, RTFM_GETARG));
        LPARAM none = 0;
        EXPECT_FALSE(RtfRunningCallbackArgument(other, &none)) << "the other filter is in no callback";
        ++checked;
    };
    Read("{\\rtf1\\fs24 Hello\\par\\sl360 {\\b x}}", Source::Memory);
    onEvent_ = nullptr;
    // The checks above run only inside callbacks, so a read that produced none would pass without
    // this count.
    EXPECT_GT(checked, 3);
    LPARAM after = 0;
    EXPECT_FALSE(RtfRunningCallbackArgument(other, &after));
    DestroyWindow(other);
}

// Forwards everything unchanged, so the filter behaves as before and only the address of its
// window procedure differs.
LRESULT InFrontOfTheFilter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(&RTFWNDFN, hwnd, msg, wParam, lParam);
}

TEST_F(Protocol, AFilterThatIsSubclassedOrGoneIsAskedForTheArgument) {
    std::vector<std::string> seen;
    onEvent_ = [&](HWND filter, const Event& e) {
        LPARAM arg = 0;
        if (e.code == RTFN_PAR) {
            // The swap happens inside the callback, so the answer has to depend on the window's
            // present procedure and not on what was true when the callback began.
            SetWindowLong(filter, GWL_WNDPROC, reinterpret_cast<LRESULT>(&InFrontOfTheFilter));
            seen.push_back(RtfRunningCallbackArgument(filter, &arg) ? "read" : "asked");
        } else if (e.code == RTFN_LINE) {
            DestroyWindow(filter);
            seen.push_back(RtfRunningCallbackArgument(filter, &arg) ? "read" : "asked");
        }
    };
    Read("{\\rtf1\\par\\line\\tab}", Source::Memory);
    onEvent_ = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"asked", "asked"}));
}

} // namespace
} // namespace kw::rtc::test
