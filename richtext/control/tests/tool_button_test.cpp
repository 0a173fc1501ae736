/*
 * Exercises a button bar, a single window holding several parts that are pressed, drawn and
 * focused one by one. MakeSetup packs a style and the parts into a set-up block, which reaches the
 * bar as its creation parameter or later with BTM_SETUP. Tests then use the mouse, the keyboard or
 * BTM_ messages, and read the outcome from the bar's answers, the parent's notifications, the
 * paint journal and the count of live local blocks. Layout and texts are read straight from the
 * bar's state, whose handle is in window word 0. The parent and the input belong to the fixture,
 * while each test makes its own bars.
 */
#include "richtext/control/tools/tool_button.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "testkit/input.h"
#include "testkit/journal_view.h"
#include "testkit/testparent.h"
#include "win16/faults.h"
#include "win16/kernel/memory.h"
#include "win16/win16.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

constexpr uint16_t kBarId = 108;
// Used for the text of each part and, by default, for its bitmap.
constexpr uint16_t kPlaceCentred = kButtonPlaceHCenter | kButtonPlaceVCenter;

// The defaults describe an enabled part with no text and no bitmap, so a test names just what it
// needs. Writing {"", 0} gives a part that starts disabled.
struct PartSpec {
    std::string text;
    uint16_t flags = kButtonPartEnabled;
    HBITMAP enabledBitmap = 0;
    HBITMAP disabledBitmap = 0;
    uint16_t bitmapPlacement = kPlaceCentred;
};

// Builds the block in memory the caller owns: the head, then one record for each part. The count
// is stored in a byte, so 255 parts are the most it can describe.
std::vector<uint8_t> MakeSetup(uint16_t style, int partWidth, int partHeight,
                               const std::vector<PartSpec>& parts) {
    std::vector<uint8_t> block(ToolButtonSetupSize(parts.size()));
    auto* setup = reinterpret_cast<ToolButtonSetup*>(block.data());
    setup->count = static_cast<uint8_t>(parts.size());
    setup->style = style;
    setup->partWidth = static_cast<uint16_t>(partWidth);
    setup->partHeight = static_cast<uint16_t>(partHeight);
    ToolButtonPartSetup* to = ToolButtonSetupParts(setup);
    for (size_t i = 0; i < parts.size(); ++i) {
        to[i].flags = parts[i].flags;
        // The block starts out zeroed, so a shorter text is ended by the bytes after it. A text of
        // the full size fills the field and has no terminator, which one test relies on.
        std::memcpy(to[i].text, parts[i].text.data(), std::min(parts[i].text.size(), kToolButtonTextSize));
        to[i].enabledBitmap = parts[i].enabledBitmap;
        to[i].disabledBitmap = parts[i].disabledBitmap;
        to[i].bitmapPlacement = parts[i].bitmapPlacement;
        to[i].textPlacement = kPlaceCentred;
    }
    return block;
}

std::vector<PartSpec> Parts(int n) {
    return std::vector<PartSpec>(static_cast<size_t>(n));
}

// The bar's class registered as the library registers it, under a recording parent.
class ToolButtonBar : public kw::test::Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        WNDCLASS wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = &BUTTON3WNDFN;
        // The bar keeps the handle of its state in these extra bytes, so the class must reserve
        // them before a window is made.
        wc.cbWndExtra = kToolButtonWindowExtra;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = kToolsButtonClass;
        ASSERT_NE(RegisterClass(&wc), 0);
        parent_ = std::make_unique<kw::test::TestParent>();
    }
    void TearDown() override {
        // The parent goes while the desktop it lives on still stands.
        parent_.reset();
        Desktop::TearDown();
    }

    // A bar whose client is width x height (no border).
    HWND Bar(const std::vector<uint8_t>& setup, int width, int height, DWORD style = 0) {
        // The set-up block is the creation parameter. CreateWindow returns after the bar has
        // handled its creation, so a temporary block is enough.
        return CreateWindow(kToolsButtonClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, width,
                            height, *parent_, kBarId, 0, const_cast<uint8_t*>(setup.data()));
    }
    // The shorthand for behaviour tests: n plain parts of 24 pixels in a grid. By default the
    // client is 120 by 40, wide enough for three parts.
    HWND Bar(uint16_t style, int n, int width = 120, int height = 40) {
        return Bar(MakeSetup(style | kButtonGrid, 24, 24, Parts(n)), width, height);
    }

    // Lends the locked state to fn. The pointer is good only inside the call, since the block is
    // unlocked straight afterwards.
    template <class F> static void WithState(HWND bar, F&& fn) {
        const auto h = static_cast<HLOCAL>(GetWindowWord(bar, 0));
        auto* s = static_cast<ToolButtonState*>(LocalLock(h));
        // The assertion leaves just this function. Its caller goes on with an empty result, and
        // the test is already marked as failed.
        ASSERT_NE(s, nullptr);
        fn(s);
        LocalUnlock(h);
    }
    // Gives the rectangles as text, left, top, right, bottom, with a space between parts. A bar
    // without parts gives an empty string.
    static std::string Rects(HWND bar) {
        std::string out;
        WithState(bar, [&](ToolButtonState* s) {
            for (int i = 0; i < s->count; ++i) {
                const RECT& r = ToolButtonParts(s)[i].rect;
                out += (i ? " " : "") + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                       std::to_string(r.right) + "," + std::to_string(r.bottom);
            }
        });
        return out;
    }
    // Reads the layout at the moment of the call, so it stays right after a resize. A part that
    // was not laid out gives 0, 0.
    static POINT Centre(HWND bar, int part) {
        POINT p{};
        WithState(bar, [&](ToolButtonState* s) {
            const RECT& r = ToolButtonParts(s)[part].rect;
            p = POINT{static_cast<int16_t>((r.left + r.right) / 2),
                      static_cast<int16_t>((r.top + r.bottom) / 2)};
        });
        return p;
    }
    static std::string Text(HWND bar, int part) {
        std::string out;
        WithState(bar, [&](ToolButtonState* s) {
            const HLOCAL h = ToolButtonParts(s)[part].text;
            // A part without text has no block at all, and reads as an empty string.
            if (!h) return;
            out = static_cast<const char*>(LocalLock(h));
            LocalUnlock(h);
        });
        return out;
    }
    // One digit for each part from the left, so "010" means that just the middle one of three is
    // down.
    static std::string Downs(HWND bar, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += SendMessage(bar, BTM_ISDOWN, static_cast<WPARAM>(i), 0) ? '1' : '0';
        return out;
    }
    // The answer is a 16-bit value; the cast turns 0xFFFF into -1, which stands for no part.
    static int Clicked(HWND bar) { return static_cast<int16_t>(SendMessage(bar, BTM_GETCLICKED, 0, 0)); }
    // Counts notifications with code 1 from this very bar, so bars of earlier cases and the Escape
    // command do not mix in.
    int Notes(HWND bar) const {
        int n = 0;
        for (const auto& r : parent_->notifications(1))
            if (r.control() == bar && r.id() == kBarId) ++n;
        return n;
    }
    void Click(HWND bar, int part) {
        const POINT p = Centre(bar, part);
        input_.click(bar, p.x, p.y);
    }

    std::unique_ptr<kw::test::TestParent> parent_;
    kw::test::Input input_;
};

// In a grid the free space is shared equally among the gaps and the margins, and the rectangle is
// one pixel larger than the part on each side. Two 20-pixel parts in a height of 60 leave 20, a
// third of which is 6, so they start at 6 and 32 and their rectangles at 5 and 31. When there is
// no room, all the rectangles stay empty.
TEST_F(ToolButtonBar, LaysOutItsPartsOrNothingWhenThereIsNoRoom) {
    struct Case {
        const char* what;
        uint16_t style;
        int n, partSize, width, height;
        const char* rects;
    } const cases[] = {
        {"the preview's page button: one row, 3-pixel gaps", 0x121, 2, 24, 57, 33, "2,3,28,29 29,3,55,29"},
        {"four grid parts in a square: two rows", kButtonGrid, 4, 20, 50, 50,
         "2,2,24,24 25,2,47,24 2,25,24,47 25,25,47,47"},
        {"two grid parts in a tall client: one column", kButtonGrid, 2, 20, 30, 60, "4,5,26,27 4,31,26,53"},
        {"even parts in a wide client: one row", kButtonEven, 4, 0, 100, 20,
         "2,2,23,17 26,2,47,17 50,2,71,17 74,2,95,17"},
        {"even parts in a square: two rows", kButtonEven | kButtonGrid, 4, 24, 40, 40,
         "2,2,18,18 21,2,37,18 2,21,18,37 21,21,37,37"},
        {"no layout style", kButtonRadio, 2, 24, 57, 33, "0,0,0,0 0,0,0,0"},
        {"zero parts", kButtonGrid, 0, 24, 57, 33, ""},
        {"zero parts, even", kButtonEven, 0, 24, 57, 33, ""},
        {"grid, zero-height client", kButtonGrid, 2, 24, 57, 0, "0,0,0,0 0,0,0,0"},
        {"even, zero-height client", kButtonEven, 3, 0, 57, 0, "0,0,0,0 0,0,0,0 0,0,0,0"},
        {"grid, client narrower than a part", kButtonGrid, 2, 24, 20, 33, "0,0,0,0 0,0,0,0"},
        {"grid, client lower than a part", kButtonGrid, 2, 24, 57, 20, "0,0,0,0 0,0,0,0"},
        {"even, rows of no height", kButtonEven, 7, 0, 5, 3,
         "0,0,0,0 0,0,0,0 0,0,0,0 0,0,0,0 0,0,0,0 0,0,0,0 0,0,0,0"},
        {"even, cells too narrow for a part", kButtonEven, 2, 0, 5, 40, "0,0,0,0 0,0,0,0"},
    };
    for (const Case& c : cases) {
        const HWND bar = Bar(MakeSetup(c.style, c.partSize, c.partSize, Parts(c.n)), c.width, c.height);
        ASSERT_NE(bar, 0) << c.what;
        EXPECT_EQ(Rects(bar), c.rects) << c.what;
        // Nothing to press or paint where there is no part.
        input_.click(bar, 1, 1);
        UpdateWindow(bar);
        DestroyWindow(bar);
    }
    EXPECT_TRUE(parent_->notifications(1).empty());
}

TEST_F(ToolButtonBar, ThePanelsButtonIsSetUpAfterCreationFromAMovableBlock) {
    // As the preview panel makes it: the window style asks to wait for BTM_SETUP.
    const std::vector<uint8_t> ignored = MakeSetup(kButtonGrid, 24, 24, Parts(5));
    // The block given at creation has five parts, but this style makes the bar leave it unread.
    const HWND bar = Bar(ignored, 57, 33, kButtonSetupLater | 0x06);
    ASSERT_NE(bar, 0);
    // The state already exists, since Rects could lock it, but it has no parts yet.
    EXPECT_EQ(Rects(bar), "");
    const std::vector<uint8_t> setup = MakeSetup(0x121, 24, 24, {{"", 0}, {"", 0}});
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(setup.size()));
    std::memcpy(GlobalLock(block), setup.data(), setup.size());
    EXPECT_EQ(SendMessage(bar, BTM_SETUP, 0, reinterpret_cast<LPARAM>(GlobalLock(block))), 1);
    // The block was locked twice, once for the copy and once for the message, so it is unlocked
    // twice before it is freed. The layout checked afterwards shows that the bar does not need the
    // block any longer.
    GlobalUnlock(block);
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(Rects(bar), "2,3,28,29 29,3,55,29");
    Click(bar, 1);
    EXPECT_EQ(Notes(bar), 0) << "neither part starts enabled";
    // BTM_ENABLE takes the new setting in wParam and the part in lParam. BTM_SETDOWN has them the
    // other way round.
    SendMessage(bar, BTM_ENABLE, 1, 1);
    Click(bar, 1);
    EXPECT_EQ(Notes(bar), 1);
}

// At 57 by 60 the two parts change from a row to a column. Across, 57 - 24 = 33, half of it is 16,
// and the rectangle starts at 15. Down, 60 - 48 = 12 is shared as 4, so the rectangles start at 3
// and 31. With the layout kept, the old rectangles stay although the window has grown.
TEST_F(ToolButtonBar, ResizingLaysOutAgainUnlessTheLayoutIsKept) {
    for (const uint16_t keep : {uint16_t{0}, kButtonKeepLayout}) {
        const HWND bar = Bar(MakeSetup(kButtonGrid | keep, 24, 24, Parts(2)), 57, 33);
        MoveWindow(bar, 10, 10, 57, 60, TRUE);
        EXPECT_EQ(Rects(bar), keep ? "2,3,28,29 29,3,55,29" : "15,3,41,29 15,31,41,57") << keep;
        DestroyWindow(bar);
    }
}

// Each click is checked in three ways: which parts are down afterwards, which part the bar then
// names as clicked, and which part it named while the parent was being told.
TEST_F(ToolButtonBar, EachBehaviourDecidesWhatAClickLeavesDown) {
    struct Case {
        const char* what;
        uint16_t style;
        std::vector<int> clicks;
        std::vector<std::string> downs; // after each click
        std::vector<int> clicked;       // BTM_GETCLICKED after each click
    } const cases[] = {
        {"radio: a second click on the current part changes nothing",
         kButtonRadio,
         {0, 1, 1},
         {"100", "010", "010"},
         {0, 1, 1}},
        {"toggle", kButtonToggle, {0, 0, 1, 2}, {"100", "000", "010", "011"}, {0, 0, 1, 2}},
        {"radio with release: a down part comes up",
         kButtonRadioRelease,
         {0, 1, 1},
         {"100", "010", "000"},
         {0, 1, 1}},
        {"push: down only while held", kButtonPush, {0, 2}, {"000", "000"}, {-1, -1}},
        {"no behaviour: a click only notifies", 0, {2, 0}, {"000", "000"}, {2, 0}},
    };
    for (const Case& c : cases) {
        const HWND bar = Bar(c.style, 3);
        std::vector<int> heard;
        // The question is asked from inside the notification. For a push button that is the moment
        // that counts, because afterwards the bar answers -1 again.
        parent_->onNotify(1, [&](const kw::test::Recorded&) {
            heard.push_back(Clicked(bar));
            return 0;
        });
        parent_->clear();
        std::vector<int> expectHeard;
        for (size_t k = 0; k < c.clicks.size(); ++k) {
            Click(bar, c.clicks[k]);
            expectHeard.push_back(c.clicks[k]);
            EXPECT_EQ(Downs(bar, 3), c.downs[k]) << c.what << ", click " << k;
            EXPECT_EQ(Clicked(bar), c.clicked[k]) << c.what << ", click " << k;
        }
        EXPECT_EQ(Notes(bar), static_cast<int>(c.clicks.size())) << c.what;
        EXPECT_EQ(heard, expectHeard) << c.what << ": the parent asks which part while it is told";
        DestroyWindow(bar);
    }
}

// The press has to be undone without a trace: the parts down, the part last clicked and the
// parent's record must all be as they were before it.
TEST_F(ToolButtonBar, APressMovedOutAndReleasedSendsNothingAndShowsTheBarAsBefore) {
    struct Case {
        const char* what;
        uint16_t style;
        const char* whileHeld;
        const char* movedOut;
        int clickedAfter;
    } const cases[] = {
        {"push", kButtonPush, "010", "000", -1},
        {"radio: the previous part shows down again", kButtonRadio, "010", "100", 0},
        {"toggle", kButtonToggle, "110", "100", 0},
    };
    for (const Case& c : cases) {
        const HWND bar = Bar(c.style, 3);
        // Gives the radio and toggle bars a part that is already down, so there is an earlier
        // state to return to. A push bar has none to keep.
        if (c.style != kButtonPush) Click(bar, 0);
        parent_->clear();
        const POINT at = Centre(bar, 1);
        input_.moveTo(bar, at.x, at.y);
        input_.press();
        EXPECT_EQ(Downs(bar, 3), c.whileHeld) << c.what;
        // The bar is 40 pixels high, so y = 200 is well outside it, while the button is still
        // held.
        input_.moveTo(bar, at.x, 200);
        EXPECT_EQ(Downs(bar, 3), c.movedOut) << c.what;
        // Coming back over the part shows it down again: leaving it suspends the press and does
        // not end it.
        input_.moveTo(bar, at.x, at.y);
        EXPECT_EQ(Downs(bar, 3), c.whileHeld) << c.what << ": back over the part";
        input_.moveTo(bar, at.x, 200);
        // The release happens outside, and that is what cancels the press.
        input_.release();
        EXPECT_EQ(Downs(bar, 3), c.movedOut) << c.what;
        EXPECT_EQ(Notes(bar), 0) << c.what;
        EXPECT_EQ(Clicked(bar), c.clickedAfter) << c.what;
        DestroyWindow(bar);
    }
}

TEST_F(ToolButtonBar, SetDownPressesWithoutNotifying) {
    const HWND bar = Bar(kButtonRadio, 3);
    EXPECT_EQ(SendMessage(bar, BTM_SETDOWN, 1, 1), 1);
    EXPECT_EQ(Downs(bar, 3), "010");
    EXPECT_EQ(Clicked(bar), 1);
    // Neither of these two changes anything, as part 1 is already down and part 0 already up. In
    // particular, letting up part 0 must not raise the radio's current part.
    SendMessage(bar, BTM_SETDOWN, 1, 1);
    SendMessage(bar, BTM_SETDOWN, 0, 0);
    EXPECT_EQ(Downs(bar, 3), "010") << "a part already so stays";
    EXPECT_EQ(Clicked(bar), 1);
    // The radio rule holds for the message as well: pressing part 2 lets part 1 come up.
    SendMessage(bar, BTM_SETDOWN, 2, 1);
    EXPECT_EQ(Downs(bar, 3), "001");
    EXPECT_EQ(Notes(bar), 0);
}

// Two parts make 2 the first index past the end. 0xFFFE is -2 when read as a signed 16-bit number,
// so a check of the upper bound alone would let it through.
TEST_F(ToolButtonBar, AnIndexOutsideThePartsIsIgnored) {
    const HWND bar = Bar(MakeSetup(kButtonGrid | kButtonToggle, 24, 24, {{"a"}, {"b"}}), 120, 40);
    const uint32_t blocks = ext::LocalStats().liveBlocks;
    for (const WPARAM bad : {WPARAM{2}, WPARAM{0x7FFF}, WPARAM{0xFFFE}}) {
        EXPECT_EQ(SendMessage(bar, BTM_SETTEXT, bad, reinterpret_cast<LPARAM>("zz")), 0) << bad;
        // The value is no real bitmap, so it must not be stored in a part.
        EXPECT_EQ(SendMessage(bar, BTM_SETBITMAP, bad, 0x1234), 0) << bad;
        EXPECT_EQ(SendMessage(bar, BTM_SETDOWN, bad, 1), 0) << bad;
        EXPECT_EQ(SendMessage(bar, BTM_ISDOWN, bad, 0), 0) << bad;
        EXPECT_EQ(SendMessage(bar, BTM_ENABLE, 0, static_cast<LPARAM>(bad)), 0) << bad;
    }
    // For the part messages that have no "every part" 0xFFFF is just out of range.
    EXPECT_EQ(SendMessage(bar, BTM_SETDOWN, kEveryPart, 1), 0);
    EXPECT_EQ(SendMessage(bar, BTM_ENABLE, 0, static_cast<LPARAM>(kEveryPart)), 0);
    // No text was copied and none was freed by the refused messages.
    EXPECT_EQ(ext::LocalStats().liveBlocks, blocks);
    EXPECT_EQ(Text(bar, 0) + Text(bar, 1), "ab");
    EXPECT_EQ(Downs(bar, 2), "00");
    Click(bar, 1);
    EXPECT_EQ(Downs(bar, 2), "01") << "both parts still enabled";
    DestroyWindow(bar);
}

TEST_F(ToolButtonBar, EveryPartOwnsItsTextAndADestroyedBarLeavesNoLocalBlock) {
    // The expected numbers below are differences from this count: one block for the state and one
    // for each part that has a text.
    const uint32_t before = ext::LocalStats().liveBlocks;
    const HWND bar = Bar(MakeSetup(kButtonGrid, 24, 24, {{"&One"}, {""}, {"Three"}}), 120, 40);
    EXPECT_EQ(ext::LocalStats().liveBlocks - before, 3u) << "the state and two texts";
    // The bar deletes a font it was given, with the next one or with itself.
    SendMessage(bar, BTM_SETFONT, CreateFont(-11, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"), 0);
    EXPECT_EQ(SendMessage(bar, BTM_SETTEXT, kEveryPart, reinterpret_cast<LPARAM>("All")), 1);
    EXPECT_EQ(ext::LocalStats().liveBlocks - before, 4u) << "a copy for each part, the old ones freed";
    // The three texts are equal, but each part must have its own block, since replacing one part's
    // text frees that part's block.
    WithState(bar, [](ToolButtonState* s) {
        const ToolButtonPart* p = ToolButtonParts(s);
        EXPECT_NE(p[0].text, p[1].text);
        EXPECT_NE(p[1].text, p[2].text);
    });
    EXPECT_EQ(SendMessage(bar, BTM_SETTEXT, 1, reinterpret_cast<LPARAM>("Two")), 1);
    // A null text frees the block and leaves the part without one, which takes the count from 4 to
    // 3.
    EXPECT_EQ(SendMessage(bar, BTM_SETTEXT, 2, 0), 1);
    EXPECT_EQ(Text(bar, 0) + "|" + Text(bar, 1) + "|" + Text(bar, 2), "All|Two|");
    EXPECT_EQ(ext::LocalStats().liveBlocks - before, 3u);
    const std::vector<uint8_t> again = MakeSetup(kButtonGrid, 24, 24, {{"x"}});
    EXPECT_EQ(SendMessage(bar, BTM_SETUP, 0, reinterpret_cast<LPARAM>(again.data())), 1);
    // The new state and its single text are all that is left, so the second set-up freed the
    // earlier state and its two remaining texts.
    EXPECT_EQ(ext::LocalStats().liveBlocks - before, 2u) << "the old parts went with their state";
    DestroyWindow(bar);
    EXPECT_EQ(ext::LocalStats().liveBlocks, before);
}

// The field in the set-up block holds 30 bytes and may come without a terminator. The bar's copy
// needs one, so 29 characters remain of a full field.
TEST_F(ToolButtonBar, ASetUpTextIsCutTo29Characters) {
    const std::string full(kToolButtonTextSize, 'w'); // all 30 bytes, no terminator
    const HWND bar = Bar(MakeSetup(kButtonGrid, 24, 24, {{full}, {full.substr(0, 12)}}), 120, 40);
    EXPECT_EQ(Text(bar, 0), full.substr(0, 29));
    EXPECT_EQ(Text(bar, 1), full.substr(0, 12));
    DestroyWindow(bar);
}

TEST_F(ToolButtonBar, ABarWhoseStateCannotBeMadeIsNotCreatedAndLeavesNothing) {
    const std::vector<uint8_t> setup = MakeSetup(kButtonGrid, 24, 24, {{"one"}, {"two"}});
    // Creation makes three local allocations: the state and the two texts. Failing each in turn
    // checks that whatever was made before it is freed again.
    for (const uint32_t nth : {1u, 2u, 3u}) {
        const uint32_t before = ext::LocalStats().liveBlocks;
        ext::FaultSpec spec;
        spec.nth = nth;
        ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
        EXPECT_EQ(Bar(setup, 120, 40), 0) << "allocation " << nth;
        ext::DisarmFault(ext::FaultPoint::LocalAlloc);
        EXPECT_EQ(ext::LocalStats().liveBlocks, before) << "allocation " << nth;
    }
    const HWND bar = Bar(setup, 120, 40);
    ext::FaultSpec second;
    second.nth = 2;
    ext::ArmFault(ext::FaultPoint::LocalAlloc, second);
    // The copy for the first part succeeds and the second one fails. The old texts must stay until
    // all the copies exist, or the first part would already show the new one.
    EXPECT_EQ(SendMessage(bar, BTM_SETTEXT, kEveryPart, reinterpret_cast<LPARAM>("new")), 0);
    // Armed again, so that the second allocation of the set-up fails in its turn, after the new
    // state has been made.
    ext::ArmFault(ext::FaultPoint::LocalAlloc, second);
    EXPECT_EQ(SendMessage(bar, BTM_SETUP, 0, reinterpret_cast<LPARAM>(setup.data())), 0);
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    EXPECT_EQ(Text(bar, 0) + Text(bar, 1), "onetwo") << "a refused change keeps what was there";
    DestroyWindow(bar);
}

// The Space taps show where the focus is, since the part that is pressed is the one that has it.
TEST_F(ToolButtonBar, TheKeyboardMovesTheFocusAndPressesParts) {
    const HWND bar =
        Bar(MakeSetup(kButtonGrid | kButtonRadio, 24, 24, {{"&Back"}, {"&Up"}, {"&Next"}}), 120, 40);
    const HWND edit =
        CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 60, 80, 20, *parent_, 9, 0, nullptr);
    SetFocus(edit);
    // Tab is held down while the window gets the focus. The bar goes by the state of the key at
    // that moment when it chooses the first or, with Shift, the last enabled part.
    input_.hold(VK_TAB);
    SetFocus(bar);
    input_.hold(VK_TAB, false);
    input_.tap(VK_SPACE);
    EXPECT_EQ(Clicked(bar), 0) << "Tab brings the focus to the first part";
    input_.chord({VK_MENU}, 'N');
    EXPECT_EQ(Downs(bar, 3), "001") << "Alt and a mnemonic press its part";
    EXPECT_EQ(Notes(bar), 2);
    // Alt and N moved the focus to part 2 as well as pressing it. Disabling that part must hand
    // the focus on, or Space would act on a disabled part.
    SendMessage(bar, BTM_ENABLE, 0, 2);
    input_.tap(VK_SPACE);
    EXPECT_EQ(Clicked(bar), 0) << "disabling the focused part gave the focus to the first enabled one";
    input_.tap(VK_TAB);
    input_.tap(VK_SPACE);
    EXPECT_EQ(Clicked(bar), 1);
    EXPECT_EQ(GetFocus(), bar);
    // Part 1 is the last one that is enabled, so Tab goes past the disabled part 2 and on to the
    // edit control.
    input_.tap(VK_TAB);
    EXPECT_EQ(GetFocus(), edit) << "Tab from the last enabled part leaves the bar";
    input_.hold(VK_SHIFT);
    input_.hold(VK_TAB);
    SetFocus(bar);
    input_.hold(VK_TAB, false);
    input_.hold(VK_SHIFT, false);
    input_.tap(VK_SPACE);
    EXPECT_EQ(Clicked(bar), 1) << "Shift+Tab brings the focus to the last enabled part";
    // Four taps of Space and one mnemonic; the Tabs and the disabling notified nobody.
    EXPECT_EQ(Notes(bar), 5);
    parent_->clear();
    // Escape is passed on as a command with the id IDCANCEL and an lParam of 0, so it does not
    // name the bar as its sender.
    input_.tap(VK_ESCAPE);
    ASSERT_EQ(parent_->notifications().size(), 1u);
    EXPECT_EQ(parent_->notifications()[0].id(), IDCANCEL);
    EXPECT_EQ(parent_->notifications()[0].lParam, 0);
}

// The handler destroys the bar while the bar is still in the middle of handling the input. After
// telling its parent the bar must not touch its state unless the window still exists.
TEST_F(ToolButtonBar, SurvivesAParentThatDestroysItWhileBeingTold) {
    struct Case {
        const char* what;
        uint16_t style;
        int how; // 0 click, 1 Space, 2 mnemonic
    } const cases[] = {
        {"click, push", kButtonPush, 0},     {"click, radio", kButtonRadio, 0},
        {"Space, toggle", kButtonToggle, 1}, {"Space, push", kButtonPush, 1},
        {"mnemonic, push", kButtonPush, 2},
    };
    for (const Case& c : cases) {
        const uint32_t before = ext::LocalStats().liveBlocks;
        const HWND bar = Bar(MakeSetup(kButtonGrid | c.style, 24, 24, {{"&a"}, {"&b"}}), 120, 40);
        // The bar gets the focus as if by Tab, so that Space has a part to press.
        input_.hold(VK_TAB);
        SetFocus(bar);
        input_.hold(VK_TAB, false);
        parent_->onNotify(1, [&](const kw::test::Recorded& r) {
            DestroyWindow(r.control());
            return 0;
        });
        if (c.how == 0) {
            Click(bar, 1);
        } else {
            if (c.how == 1)
                input_.tap(VK_SPACE), input_.tap(VK_SPACE);
            else
                input_.chord({VK_MENU}, 'B');
        }
        EXPECT_FALSE(IsWindow(bar)) << c.what;
        // The state and both texts must be freed even though the window went during its own
        // notification.
        EXPECT_EQ(ext::LocalStats().liveBlocks, before) << c.what;
        parent_->onNotify(1, nullptr);
    }
}

TEST_F(ToolButtonBar, APartDrawsItsTextThenItsBitmapThenItsEdge) {
    const HBITMAP bmp = CreateBitmap(18, 18, 1, 1, nullptr);
    const HWND bar = Bar(MakeSetup(kButtonGrid, 40, 30, {{"Go", kButtonPartEnabled, bmp}}), 60, 40);
    UpdateWindow(bar);
    // The first paint is done and dropped, so the journal then holds one complete paint of the
    // whole bar.
    kw::test::clearJournal(bar);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    const auto entries = kw::test::journal(bar);
    // Gives the index of the first entry that matches, or the number of entries when none does.
    // That is why the assertions below compare with n before the order is checked.
    auto first = [&](auto pred) {
        return std::find_if(entries.begin(), entries.end(), pred) - entries.begin();
    };
    const auto text = first(
        [](const kw::test::JournalEntry& e) { return e.op == kw::test::JournalOp::Text && e.text == "Go"; });
    const auto blit =
        first([](const kw::test::JournalEntry& e) { return e.op == kw::test::JournalOp::BitBlt; });
    // The edge is recognised by a black fill that starts at 9, the left side of the part: (60 -
    // 40) / 2 = 10, less the one pixel by which the rectangle is larger.
    const auto black = first([&](const kw::test::JournalEntry& e) {
        return e.op == kw::test::JournalOp::PatBlt && e.brushColor == 0 && e.rect.left == 9;
    });
    const auto n = static_cast<long>(entries.size());
    ASSERT_LT(text, n) << kw::test::dump(entries);
    ASSERT_LT(blit, n) << kw::test::dump(entries);
    ASSERT_LT(black, n) << kw::test::dump(entries);
    EXPECT_LT(text, blit);
    EXPECT_LT(blit, black);
    DestroyWindow(bar);
    // The bitmap remains the caller's, so the test deletes it, after the bar that used it has
    // gone.
    DeleteObject(bmp);
}

TEST_F(ToolButtonBar, ABitmapSitsWhereItsPlacementSays) {
    // One 40 x 30 part in a 60 x 40 client: its rectangle is (9, 4, 51, 36).
    const HBITMAP bmp = CreateBitmap(10, 10, 1, 1, nullptr);
    struct Case {
        uint16_t placement;
        uint16_t style;
        // At the right and bottom the bitmap ends 3 pixels inside the edge: 51 - 3 - 10 = 38 and
        // 36 - 3 - 10 = 23. Centred, it starts at 30 - 5 = 25 and 20 - 5 = 15, and a part that is
        // down moves it to 27 and 17.
        int x, y;
    } const cases[] = {
        {0, 0, 12, 7}, // no flags: top left, 3 pixels in
        {kButtonPlaceRight | kButtonPlaceBottom, 0, 38, 23},
        {kPlaceCentred, 0, 25, 15},
        {0x1F, 0, 25, 23},                      // centred beats left and right, bottom beats top
        {kPlaceCentred, kButtonToggle, 27, 17}, // a down part shifts by 2
    };
    for (const Case& c : cases) {
        const HWND bar =
            Bar(MakeSetup(kButtonGrid | c.style, 40, 30, {{"", kButtonPartEnabled, bmp, 0, c.placement}}), 60,
                40);
        // Only the toggle case has a style, so a nonzero style also means that the part is to be
        // shown down.
        if (c.style) SendMessage(bar, BTM_SETDOWN, 0, 1);
        UpdateWindow(bar);
        // The journal is not cleared after the part goes down, so an earlier paint may be in it.
        // The last blit is the one that shows the present state.
        const auto blits = kw::test::only(kw::test::journal(bar), kw::test::JournalOp::BitBlt);
        ASSERT_FALSE(blits.empty()) << c.placement;
        EXPECT_EQ(std::to_string(blits.back().rect.left) + "," + std::to_string(blits.back().rect.top),
                  std::to_string(c.x) + "," + std::to_string(c.y))
            << "placement " << c.placement;
        DestroyWindow(bar);
    }
    DeleteObject(bmp);
}

// There are two separate marks: a black frame just outside the part and a dotted rectangle inside
// it. The default is the dotted one, and each of the two styles changes one mark.
TEST_F(ToolButtonBar, TheFocusedPartCarriesTheMarksItsStyleAsks) {
    struct Case {
        uint16_t style;
        bool frame, dotted;
    } const cases[] = {{0, false, true},
                       {kButtonFocusFrame, true, true},
                       {kButtonFocusFrame | kButtonNoFocusRect, true, false}};
    for (const Case& c : cases) {
        // Parts (2, 3, 28, 29) and (29, 3, 55, 29).
        const HWND bar = Bar(MakeSetup(kButtonGrid | c.style, 24, 24, {{"A"}, {"B"}}), 57, 33);
        UpdateWindow(bar);
        // Looks for the marks of the part that starts at partLeft. The frame is known by its top
        // line, one pixel high and one pixel up and left of the part, and the dotted rectangle by
        // an inverting fill strictly inside the part's width of 26.
        auto marks = [&](int partLeft) {
            const auto entries = kw::test::journal(bar);
            bool frame = false, dotted = false;
            for (const auto& e : entries) {
                if (e.op != kw::test::JournalOp::PatBlt) continue;
                frame |=
                    e.brushColor == 0 && e.rect.left == partLeft - 1 && e.rect.top == 2 && e.rect.bottom == 3;
                dotted |= e.rop == DSTINVERT && e.rect.left > partLeft && e.rect.left < partLeft + 26;
            }
            return std::string(frame ? "frame" : "") + (dotted ? "dotted" : "");
        };
        const std::string expected = std::string(c.frame ? "frame" : "") + (c.dotted ? "dotted" : "");
        kw::test::clearJournal(bar);
        input_.hold(VK_TAB);
        SetFocus(bar);
        input_.hold(VK_TAB, false);
        UpdateWindow(bar);
        EXPECT_EQ(marks(2), expected) << "style " << c.style;
        // Cleared again, so that what is read next comes from the change of focus alone.
        kw::test::clearJournal(bar);
        input_.tap(VK_TAB);
        UpdateWindow(bar);
        EXPECT_EQ(marks(29), expected) << "style " << c.style << ", after Tab";
        // The marks must go by repainting the part. Inverting the dotted rectangle a second time
        // to remove it would be found here as a mark.
        EXPECT_EQ(marks(2), "") << "style " << c.style << ": the first part lost its marks";
        DestroyWindow(bar);
    }
}

} // namespace
} // namespace kw::rtc::test
