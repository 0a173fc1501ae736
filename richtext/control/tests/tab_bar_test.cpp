/*
 * Drives a tab bar window through its messages and posted mouse gestures, and checks what comes
 * back: the markers it paints, the notifications its parent records, and the positions and keys it
 * answers. A test loads a ruler, which also empties the parent's record, then acts, then reads the
 * results, so that order matters. Positions are in document units, thousandths of an inch unless a
 * test changes the unit, while the mouse and the paint journal work in pixels. At 96 pixels per
 * inch 1000 units are 96 pixels, and many expected numbers are that conversion plus the marker's
 * anchor offset.
 */
#include "richtext/control/tools/tab_bar.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "richtext/control/control_record.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/store/ruler_block.h"
#include "testkit/hooks.h"
#include "testkit/input.h"
#include "testkit/journal_view.h"
#include "testkit/pump.h"
#include "win16/faults.h"
#include "win16/handles.h"
#include "win16/win16.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::JournalEntry;
using kw::test::JournalOp;

// Heard_ filters by this id and by the window handle; the extra bars that some tests create use id
// 9.
constexpr uint16_t kTabBarId = 3238;

// One ruler entry as the tests write it; SetRuler turns it into a RulerEntry whose last field is
// 0.
struct Stop {
    int32_t key;
    int32_t position; // document units
    uint8_t kind;
};

// A notification code split in two: the high byte says what happened, the low byte says to which
// kind of marker.
struct Heard {
    uint8_t code;
    uint8_t kind;
    bool operator==(const Heard&) const = default;
};

// Both fields are bytes, so they go through std::to_string to show up as numbers in a failure
// message and not as raw characters.
std::string Show(const std::vector<Heard>& heard) {
    std::string s;
    for (const Heard& h : heard) s += std::to_string(h.code) + "/" + std::to_string(h.kind) + " ";
    return s;
}

// A bar at 96 pixels per inch in thousandths of an inch, with no default tab marks.
class TabBar : public EngineDesk {
protected:
    // The base SetUp must run first, because it provides the parent and the library that
    // CreateWindow needs. The final pump gets the messages of creation out of the way before a
    // test starts.
    void SetUp() override {
        EngineDesk::SetUp();
        bar_ = CreateWindow(kTabBarClass, "", WS_CHILD | WS_VISIBLE, 0, 20, 600, 16, *parent_, kTabBarId,
                            library_, nullptr);
        ASSERT_NE(bar_, 0);
        SendMessage(bar_, TABM_SETUNIT, 1000, 0);
        kw::test::pumpUntilIdle();
    }

    // Sends the stops as a ruler block and leaves the parent with an empty record. The count goes
    // into a single byte, so a test can pass at most 255 stops.
    void SetRuler(const std::vector<Stop>& stops, bool clear = true) {
        // GHND zeroes the block, so the head bytes after the count are 0.
        const HGLOBAL h = GlobalAlloc(GHND, kRulerHeadBytes + kRulerEntryBytes * stops.size());
        auto* block = static_cast<uint8_t*>(GlobalLock(h));
        block[0] = static_cast<uint8_t>(stops.size());
        for (size_t i = 0; i < stops.size(); ++i) {
            const RulerEntry e{stops[i].key, stops[i].position, stops[i].kind, 0};
            // Copying bytes works at whatever alignment the entry has inside the block.
            std::memcpy(RulerEntryAt(block, static_cast<unsigned>(i)), &e, sizeof e);
        }
        SendMessage(bar_, TABM_SETRULER, clear ? 1 : 0, reinterpret_cast<LPARAM>(block));
        // SendMessage has returned by now, so the bar has finished with the message and the block
        // can go. Later paints must not depend on it.
        GlobalUnlock(h);
        GlobalFree(h);
        kw::test::pumpUntilIdle();
        // Done last, so that nothing the bar said while taking the ruler or while the queue ran is
        // counted against the gesture that follows.
        parent().clear();
    }

    // Left edges of the markers drawn on a fresh paint, in order.
    std::vector<int> Markers() {
        // Pending paints are run off before the journal is cleared; otherwise an old paint could
        // add its markers to the fresh one. UpdateWindow then paints at once, without waiting for
        // the queue.
        kw::test::pumpUntilIdle();
        kw::test::clearJournal(bar_);
        InvalidateRect(bar_, nullptr, TRUE);
        UpdateWindow(bar_);
        std::vector<int> xs;
        // Drawing a marker includes one blit with SRCAND, so counting just that operation gives
        // one edge per marker. Default tab marks are drawn the same way and are counted too.
        for (const JournalEntry& e : kw::test::only(kw::test::journal(bar_), JournalOp::BitBlt))
            if (e.rop == SRCAND) xs.push_back(e.rect.left);
        // Sorted from left to right, so the expected lists do not depend on the order in which the
        // bar paints.
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    // What the bar told its parent, without the tracking reports.
    std::vector<Heard> Heard_() const {
        std::vector<Heard> heard;
        for (const auto& r : parent_->notifications()) {
            if (r.id() != kTabBarId || r.control() != bar_) continue;
            const Heard h{static_cast<uint8_t>(r.code() >> 8), static_cast<uint8_t>(r.code() & 0xFF)};
            // Tracking reports come with mouse movement, so their number depends on the path;
            // leaving them out lets a test compare the whole list exactly.
            if (h.code != TABN_TRACK) heard.push_back(h);
        }
        return heard;
    }

    // The bar answers with a pointer to two numbers, the position and then the key. They are
    // copied out at once, so a later message cannot change a result already read. A null answer
    // becomes -1, -1.
    std::pair<int32_t, int32_t> Answer(UINT msg) {
        const auto* answer = reinterpret_cast<const int32_t*>(SendMessage(bar_, msg, 0, 0));
        return answer ? std::pair{answer[0], answer[1]} : std::pair{-1, -1};
    }

    // A whole gesture posted at once, then the queue run: the bar's own loop takes what it wants.
    void Drag(const std::vector<POINT>& path, int button = VK_LBUTTON) {
        // Built with false, the input only posts. The button-up is therefore already waiting in
        // the queue when the bar handles the button-down and starts its own loop.
        kw::test::Input posting(false);
        posting.drag(bar_, path, button);
        kw::test::pumpUntilIdle();
    }
    // A click is a drag whose path has a single point. The default height of 8 is the middle of
    // the 16-pixel bar.
    void Click(int16_t x, int16_t y = 8) { Drag({{x, y}}); }

    static uint32_t Live(ext::HandleKind kind) { return ext::handleStats().of(kind); }

    // A test that destroys the bar keeps the old handle here, so IsWindow and Heard_ can still be
    // asked about it.
    HWND bar_ = 0;
};

// Markers are 9 pixels wide. A left-edge anchor draws at the converted position, a right-edge
// anchor 9 pixels before it, and a middle anchor 4 pixels before it.
TEST_F(TabBar, TheRulerPlacesEachMarkerByItsKindAndAnchor) {
    SetRuler({
        {11, 1000, RULER_LEFTINDENT},  // 96: its left edge
        {12, 500, RULER_FIRSTINDENT},  // 48: its left edge
        {13, 5000, RULER_RIGHTINDENT}, // 480: its right edge
        {14, 250, RULER_BEGINMARKER},  // 24: its right edge
        {15, 5500, RULER_ENDMARKER},   // 528: its left edge
        {16, 2000, RULER_LEFTTAB},     // 192: its middle
        {17, 3000, RULER_RIGHTTAB},    // 288
        {18, 4000, RULER_COLUMNSTOP},  // 384
    });
    // For example, 5000 units are pixel 480 and the right indent starts at 480 - 9 = 471, while
    // 2000 units are pixel 192 and the tab starts at 192 - 4 = 188.
    EXPECT_EQ(Markers(), (std::vector<int>{15, 48, 96, 188, 284, 380, 471, 528}));
    kw::test::SnapshotOnRequest(bar_, "tab_bar_markers");
    // Each answer pairs the position with the key the ruler gave for that entry.
    EXPECT_EQ(Answer(TABM_GETLEFTINDENT), std::pair(1000, 11));
    EXPECT_EQ(Answer(TABM_GETFIRSTINDENT), std::pair(500, 12));
    EXPECT_EQ(Answer(TABM_GETRIGHTINDENT), std::pair(5000, 13));

    // Without the flag the ruler adds to what the bar shows; with it the bar starts empty.
    SetRuler({{19, 1500, RULER_CENTRETAB}}, false);
    EXPECT_EQ(Markers(), (std::vector<int>{15, 48, 96, 140, 188, 284, 380, 471, 528}));
    SetRuler({{20, 1500, RULER_CENTRETAB}});
    EXPECT_EQ(Markers(), (std::vector<int>{140}));
}

// The stop begins at 1000 units, pixel 96, and is held exactly in its middle, so the hold adds no
// offset to the results.
TEST_F(TabBar, TheLeftButtonSnapsToASixteenthInchAndTheRightButtonDoesNot) {
    struct Case {
        int button;
        int16_t to;
        int32_t units; // where the stop ends, as the parent reads it
        int left;      // its marker's left edge
    };
    // A sixteenth is 62.5 units. Pixel 99 is 1031 units, just under half a step past 1000, and
    // falls back; pixel 100 is 1041 and goes on to 1062.5, cut to 1062. That is pixel 101.95, cut
    // to 101, so the marker starts at 97. With the right button the marker stays at the mouse
    // pixel: 131 - 4 = 127.
    const Case cases[] = {
        {VK_LBUTTON, 131, 1375, 128}, // 1364 thousandths: the nearest sixteenth is 22/16
        {VK_LBUTTON, 99, 1000, 92},
        {VK_LBUTTON, 100, 1062, 97}, // 1041: one sixteenth on, truncated to thousandths
        {VK_RBUTTON, 131, 1364, 127},
        {VK_RBUTTON, 99, 1031, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        SetRuler({{21, 1000, RULER_LEFTTAB}});
        // The stop passes pixel 110 on its way. The single TABN_MOVED expected below shows that
        // points on the path are not reported as moves.
        Drag({{96, 8}, {110, 8}, {c.to, 8}}, c.button);
        EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}})) << Show(Heard_());
        EXPECT_EQ(Answer(TABM_GETCURRENT), std::pair(c.units, 21));
        EXPECT_EQ(Markers(), (std::vector<int>{c.left}));
    }
}

// The stop's middle is at pixel 96 and the press is at 98. Released at 140, the middle lands on
// 138 and the left edge on 134.
TEST_F(TabBar, TheRightButtonKeepsWhereTheMarkerWasHeld) {
    SetRuler({{21, 1000, RULER_LEFTTAB}});
    // Held two pixels right of its middle, it lands two pixels left of the mouse.
    Drag({{98, 8}, {140, 8}}, VK_RBUTTON);
    EXPECT_EQ(Markers(), (std::vector<int>{134}));
    // The division drops the fraction: 138 pixels are 1437.5 units and read back as 1437.
    EXPECT_EQ(Answer(TABM_GETCURRENT).first, 138 * 1000 / 96);
}

// The two indents share one spot of the bar, and the height of the press decides which one is
// taken: y = 12 takes the left indent, y = 3 the first line.
TEST_F(TabBar, TheLeftIndentTakesTheFirstLineAlongButNotTheOtherWayRound) {
    const std::vector<Stop> indents = {{31, 1000, RULER_LEFTINDENT}, {32, 1500, RULER_FIRSTINDENT}};
    SetRuler(indents);
    // The left indent is the lower half of its marker.
    Drag({{97, 12}, {150, 12}, {192, 12}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTINDENT}})) << Show(Heard_());
    // Released at pixel 192, the left indent is at 2000. It moved by 1000, so the first line goes
    // from 1500 to 2500 and keeps its distance of 500.
    EXPECT_EQ(Answer(TABM_GETLEFTINDENT).first, 2000);
    EXPECT_EQ(Answer(TABM_GETFIRSTINDENT).first, 2500);
    // The notification names the dragged marker, while this answer names the one taken along. The
    // bracket test below expects the same.
    EXPECT_EQ(SendMessage(bar_, TABM_GETKIND, 0, 0), RULER_FIRSTINDENT);
    // The control stores both new keys at once.
    const int32_t keys[2] = {41, 42};
    // The first key goes to the left indent and the second to the first line. The positions stay
    // as the drag left them.
    SendMessage(bar_, TABM_SETKEYS, 0, reinterpret_cast<LPARAM>(keys));
    EXPECT_EQ(Answer(TABM_GETLEFTINDENT), std::pair(2000, 41));
    EXPECT_EQ(Answer(TABM_GETFIRSTINDENT), std::pair(2500, 42));

    // Loaded again, because the first half changed both positions and keys.
    SetRuler(indents);
    // The first-line indent is the upper half.
    Drag({{145, 3}, {192, 3}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_FIRSTINDENT}})) << Show(Heard_());
    // The first line moves alone: the left indent is still at 1000.
    EXPECT_EQ(Answer(TABM_GETLEFTINDENT).first, 1000);
    EXPECT_EQ(Answer(TABM_GETFIRSTINDENT).first, 2000);
}

// The left bracket at pixel 96 is drawn from 87, so the press at 90 hits it. It moves 96 pixels to
// 192, and the right bracket goes from 384 to 480, keeping the width of 288 between them.
TEST_F(TabBar, TheLeftBracketTakesTheRightBracketAlong) {
    SetRuler({{51, 1000, RULER_BEGINMARKER}, {52, 4000, RULER_ENDMARKER}});
    EXPECT_EQ(Markers(), (std::vector<int>{87, 384}));
    Drag({{90, 8}, {192, 8}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_BEGINMARKER}})) << Show(Heard_());
    EXPECT_EQ(Markers(), (std::vector<int>{183, 480}));
    EXPECT_EQ(SendMessage(bar_, TABM_GETKIND, 0, 0), RULER_ENDMARKER);
}

// Each drop point lies inside another marker's 9 pixels. In the first case the stop at pixel 96
// covers 92 to 100, and the drop is at 99.
TEST_F(TabBar, ADropOnAnotherMarkerIsRefusedAndTheMarkerGoesBack) {
    struct Case {
        const char* name;
        std::vector<Stop> stops;
        POINT from, to;
        std::vector<int> markers;
    };
    const Case cases[] = {
        {"on a tab stop", {{1, 1000, RULER_LEFTTAB}, {2, 2000, RULER_LEFTTAB}}, {192, 8}, {99, 8}, {92, 188}},
        {"on the right indent",
         {{1, 1000, RULER_LEFTTAB}, {3, 3000, RULER_RIGHTINDENT}},
         {96, 8},
         {284, 8},
         {92, 279}},
        {"the first line on a stop",
         {{2, 2000, RULER_RIGHTTAB}, {4, 500, RULER_FIRSTINDENT}},
         {49, 3},
         {190, 3},
         {48, 188}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRuler(c.stops);
        Drag({c.from, c.to});
        // An assertion, because the next line reads the first element.
        ASSERT_EQ(Heard_().size(), 1u) << Show(Heard_());
        EXPECT_EQ(Heard_()[0].code, TABN_REFUSED);
        EXPECT_EQ(Markers(), c.markers);
    }
}

// The bar is 16 pixels high, so the last two points of the path, at 30 and 40, are both below it.
// Still just one removal may be reported.
TEST_F(TabBar, DraggingAStopOffTheBarRemovesItOnce) {
    SetRuler({{61, 1000, RULER_LEFTTAB}, {62, 2000, RULER_RIGHTTAB}});
    int32_t keyHeard = 0;
    // The parent asks for the key while it is being told, so the bar must still be able to answer
    // with the removed stop's key at that moment.
    parent().onNotify(static_cast<WORD>(TABN_REMOVED << 8 | RULER_RIGHTTAB), [&](const kw::test::Recorded&) {
        keyHeard = Answer(TABM_GETCURRENT).second;
        return 0;
    });
    Drag({{192, 8}, {192, 12}, {194, 30}, {194, 40}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_REMOVED, RULER_RIGHTTAB}})) << Show(Heard_());
    EXPECT_EQ(keyHeard, 62);
    EXPECT_EQ(Markers(), (std::vector<int>{92}));
    // The bar goes on as before.
    parent().clear();
    // 288 pixels are 3000 units, exactly 48 sixteenths, so snapping changes nothing and the marker
    // starts at 284.
    Drag({{96, 8}, {288, 8}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}}));
    EXPECT_EQ(Markers(), (std::vector<int>{284}));
}

// The brackets stand at pixels 96 and 288. A stop outside them is refused, whether it comes from a
// click or from TABM_PLACE.
TEST_F(TabBar, NewStopsGoOnlyBetweenTheBrackets) {
    struct Case {
        const char* name;
        bool place; // TABM_PLACE rather than a click
        int x;
        uint8_t code;
        std::vector<int> markers;
    };
    const Case cases[] = {
        {"a click inside", false, 192, TABN_ADDED, {87, 188, 288}},
        {"a click right of them", false, 384, TABN_REFUSED, {87, 288}},
        {"a click left of them", false, 40, TABN_REFUSED, {87, 288}},
        {"placed inside", true, 144, TABN_ADDED, {87, 140, 288}},
        {"placed outside", true, 400, TABN_REFUSED, {87, 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRuler({{1, 1000, RULER_BEGINMARKER}, {2, 3000, RULER_ENDMARKER}});
        // Sets the kind a new stop will get. A refusal names that kind too, so the same
        // expectation serves both outcomes.
        SendMessage(bar_, TABM_SETKIND, RULER_DECIMALTAB, 0);
        if (c.place)
            SendMessage(bar_, TABM_PLACE, 0, c.x);
        else
            Click(c.x);
        EXPECT_EQ(Heard_(), (std::vector<Heard>{{c.code, RULER_DECIMALTAB}})) << Show(Heard_());
        EXPECT_EQ(Markers(), c.markers);
    }
    // A ruler's stop outside them is not kept either.
    SetRuler({{1, 1000, RULER_BEGINMARKER}, {2, 3000, RULER_ENDMARKER}, {3, 3500, RULER_LEFTTAB}});
    // 3500 units are pixel 336, beyond the right bracket at 288, so just the two brackets are
    // drawn.
    EXPECT_EQ(Markers(), (std::vector<int>{87, 288}));
}

// The two indents account for 2 of the markers. With a distance of 100 the marks stand at 100, 200
// and so on up to 3000, which makes 30; with 500 there are 6. A distance of 0 gives none.
TEST_F(TabBar, DefaultTabMarksNeedADistanceAbove99) {
    struct Case {
        WPARAM distance;
        size_t marks;
    };
    for (const Case c : {Case{99, 0}, Case{100, 30}, Case{500, 6}, Case{0, 0}}) {
        SetRuler({{1, 0, RULER_LEFTINDENT}, {2, 3000, RULER_RIGHTINDENT}});
        SendMessage(bar_, TABM_SETDEFAULTTAB, c.distance, 0);
        EXPECT_EQ(Markers().size(), 2 + c.marks) << c.distance;
    }
    // They begin at the next multiple after the last tab stop and end at the right indent.
    SetRuler({{1, 0, RULER_LEFTINDENT}, {2, 3000, RULER_RIGHTINDENT}, {3, 1900, RULER_LEFTTAB}});
    SendMessage(bar_, TABM_SETDEFAULTTAB, 500, 0);
    // The stop at 1900 is drawn from 178. The marks follow at 2000, 2500 and 3000, drawn from 188,
    // 236 and 284, so a mark exactly on the right indent is included. The indents themselves give
    // 0 and 279.
    EXPECT_EQ(Markers(), (std::vector<int>{0, 178, 188, 236, 279, 284}));
}

// Each case ends the drag by something other than a button-up message. The bar must leave its
// loop, put the marker back and report no change.
TEST_F(TabBar, ADragWhoseButtonUpNeverComesEndsWithoutAMove) {
    struct Case {
        const char* name;
        std::function<void(HWND)> meanwhile;
    };
    const Case cases[] = {
        {"the capture is taken", [](HWND) { ReleaseCapture(); }},
        {"the capture goes to another window", [this](HWND) { SetCapture(*parent_); }},
        {"the button is let go unseen", [](HWND) { kw::test::Input().hold(VK_LBUTTON, false); }},
        {"a message box takes the mouse", [](HWND bar) { MessageBox(bar, "Stop", "Bar", MB_OK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRuler({{71, 2000, RULER_LEFTTAB}});
        // The hook gets the number of the poll, and acting on the third one lets the drag get
        // under way first.
        kw::test::onPoll([&](int polls) {
            if (polls == 3) c.meanwhile(bar_);
        });
        // Down on the stop, then away beside the bar; no button-up is ever posted.
        kw::test::Input posting(false);
        posting.moveTo(bar_, 192, 8);
        posting.press();
        posting.moveTo(bar_, -40, 8);
        kw::test::pumpUntilIdle();
        // The hook refers to this round's case, so it must be gone before the next round starts.
        kw::test::onPoll(nullptr);
        // The press left the button held in the simulated input; it is let go here so that the
        // next gesture starts with the button up.
        kw::test::Input().hold(VK_LBUTTON, false);
        EXPECT_TRUE(Heard_().empty()) << Show(Heard_());
        EXPECT_EQ(Markers(), (std::vector<int>{188}));
        // In the second case the parent holds the capture because the test gave it. That is undone
        // first, so the check that follows is about the bar.
        if (GetCapture() == *parent_) ReleaseCapture();
        EXPECT_EQ(GetCapture(), 0);
        // The next gesture is a drag as any other.
        Drag({{192, 8}, {288, 8}});
        EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}})) << Show(Heard_());
    }
}

// The window is destroyed from inside its own drag loop, so the loop has to notice that and end
// without using the window's state again.
TEST_F(TabBar, TheBarMayGoInTheMiddleOfADrag) {
    SetRuler({{71, 2000, RULER_LEFTTAB}});
    // Counted while the bar lives, so the number includes the marker bitmaps. At the end it must
    // be lower by exactly their count; a snapshot left over from the drag would show as one too
    // many.
    const uint32_t bitmaps = Live(ext::HandleKind::Bitmap);
    kw::test::onPoll([&](int polls) {
        if (polls == 3 && IsWindow(bar_)) DestroyWindow(bar_);
    });
    kw::test::Input posting(false);
    posting.moveTo(bar_, 192, 8);
    posting.press();
    posting.moveTo(bar_, 700, 8);
    kw::test::pumpUntilIdle();
    kw::test::onPoll(nullptr);
    kw::test::Input().hold(VK_LBUTTON, false);
    EXPECT_FALSE(IsWindow(bar_));
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_TRUE(Heard_().empty()) << Show(Heard_());
    // Its markers and its snapshot went with it.
    EXPECT_EQ(Live(ext::HandleKind::Bitmap), bitmaps - kTabBarBitmapCount);
}

// A second bar adds no bitmaps, destroying the first frees none, and destroying the last frees the
// whole set.
TEST_F(TabBar, BarsShareTheirBitmapsWhileAnyLives) {
    const uint32_t withOne = Live(ext::HandleKind::Bitmap);
    const HWND second =
        CreateWindow(kTabBarClass, "", WS_CHILD | WS_VISIBLE, 0, 40, 600, 16, *parent_, 9, library_, nullptr);
    EXPECT_EQ(Live(ext::HandleKind::Bitmap), withOne);
    DestroyWindow(bar_);
    EXPECT_EQ(Live(ext::HandleKind::Bitmap), withOne);
    SendMessage(second, TABM_SETUNIT, 1000, 0);
    SendMessage(second, TABM_SETLEFTINDENT, 0, 50);
    kw::test::pumpUntilIdle();
    kw::test::clearJournal(second);
    InvalidateRect(second, nullptr, TRUE);
    UpdateWindow(second);
    // The remaining bar still draws its one marker, so the bitmaps it shares outlive the window
    // that was made first.
    EXPECT_EQ(kw::test::only(kw::test::journal(second), JournalOp::BitBlt).size(), 1u);
    DestroyWindow(second);
    EXPECT_EQ(Live(ext::HandleKind::Bitmap), withOne - kTabBarBitmapCount);
}

// Creation makes two local allocations, and failing either one must make CreateWindow return 0.
// The fixture's own bar lives on, so the bitmap count has to stay where it was.
TEST_F(TabBar, ABarWithoutItsMemoryIsNotMade) {
    const uint32_t bitmaps = Live(ext::HandleKind::Bitmap);
    // The entry table, then the state.
    for (uint32_t nth : {1u, 2u}) {
        ext::FaultSpec spec;
        spec.nth = nth;
        ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
        const HWND failed = CreateWindow(kTabBarClass, "", WS_CHILD | WS_VISIBLE, 0, 40, 600, 16, *parent_, 9,
                                         library_, nullptr);
        ext::DisarmFault(ext::FaultPoint::LocalAlloc);
        EXPECT_EQ(failed, 0) << nth;
        EXPECT_EQ(Live(ext::HandleKind::Bitmap), bitmaps) << nth;
    }
}

// With one stop the table holds seven entries and a second stop needs eight. Just an allocation of
// that size fails, so the rest of the click runs as usual.
TEST_F(TabBar, AStopTheTableCannotTakeIsDroppedWithoutANotification) {
    SetRuler({{1, 1000, RULER_LEFTTAB}});
    ext::FaultSpec spec;
    // The table of the six fixed slots and two stops.
    spec.predicate = [](const ext::FaultContext& c) { return c.size == 8 * sizeof(TabBarEntry); };
    ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
    Click(300);
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    EXPECT_TRUE(Heard_().empty()) << Show(Heard_());
    EXPECT_EQ(Markers(), (std::vector<int>{92}));
    // The same click works once memory can be had again. No kind was set in this test, so the new
    // stop has kind 0.
    Click(300);
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_ADDED, 0}})) << Show(Heard_());
}

// The anchors rest on this size: 9 is the offset of a right-edge marker, and 4, half of 9 cut
// down, that of a centred one.
TEST_F(TabBar, TheMarkerBitmapsAreMonochromeAndOfOneSize) {
    for (int id = kTabBarFirstBitmap; id < kTabBarFirstBitmap + kTabBarBitmapCount; ++id) {
        const HBITMAP bitmap = LoadBitmap(library_, MAKEINTRESOURCE(id));
        ASSERT_NE(bitmap, 0) << id;
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 9) << id;
        EXPECT_EQ(info.bmHeight, 13) << id;
        EXPECT_EQ(info.bmBitsPixel * info.bmPlanes, 1) << id;
        // LoadBitmap made this bitmap for the caller, so the test has to delete it.
        DeleteObject(bitmap);
    }
}

TEST_F(TabBar, OnlyTheTwoDocumentUnitsAreTaken) {
    struct Case {
        WPARAM unit;
        WPARAM defaultAfter;
        int leftIndentAt; // pixels of a left indent at 1000 units
    };
    // The units 0 and 72 are ignored and leave both results as they were. At 2540 per inch the
    // distance becomes 500 * 2.54 = 1270, and an indent at 1000 is at 1000 * 96 / 2540 = 37.8, cut
    // to 37.
    const Case cases[] = {{0, 500, 96}, {72, 500, 96}, {2540, 1270, 37}, {1000, 500, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Back to thousandths first, so that the 500 set next means the same distance in each
        // case.
        SendMessage(bar_, TABM_SETUNIT, 1000, 0);
        SendMessage(bar_, TABM_SETDEFAULTTAB, 500, 0);
        SendMessage(bar_, TABM_SETUNIT, c.unit, 0);
        EXPECT_EQ(SendMessage(bar_, TABM_GETDEFAULTTAB, 0, 0), static_cast<LRESULT>(c.defaultAfter));
        // Turned off, so that the indent is the only marker painted.
        SendMessage(bar_, TABM_SETDEFAULTTAB, 0, 0);
        SetRuler({{1, 1000, RULER_LEFTINDENT}});
        EXPECT_EQ(Markers(), (std::vector<int>{c.leftIndentAt}));
    }
}

// The stop at pixel 96 is shown at 48 after the scroll and at 58 after the origin moves by 10; its
// left edge is 4 less each time.
TEST_F(TabBar, ScrollingMovesTheMarkersAndADragReportsIt) {
    SetRuler({{1, 1000, RULER_LEFTTAB}});
    SendMessage(bar_, TABM_SCROLL, static_cast<WPARAM>(-48), 0);
    EXPECT_EQ(SendMessage(bar_, TABM_GETOFFSET, 0, 0), 48);
    EXPECT_EQ(Markers(), (std::vector<int>{44}));
    SendMessage(bar_, TABM_SETORIGIN, 1, 10);
    EXPECT_EQ(Markers(), (std::vector<int>{54}));
    // A drag in bar pixels keeps the stop where the document has it.
    Drag({{58, 8}, {154, 8}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}})) << Show(Heard_());
    // The drag ends at bar pixel 154, which is 154 + 48 - 10 = 192 in the document, or 2000 units.
    EXPECT_EQ(Answer(TABM_GETCURRENT).first, 2000);
    EXPECT_EQ(Markers(), (std::vector<int>{150}));
}

TEST_F(TabBar, TheIndentMessagesShowAndHideTheirMarkers) {
    SetRuler({{81, 1000, RULER_LEFTINDENT}, {82, 4000, RULER_RIGHTINDENT}, {83, 2000, RULER_LEFTTAB}});
    struct Case {
        UINT msg;
        LPARAM at;
        std::vector<int> markers;
    };
    // The cases run on the same bar without a reload, so each starts from the markers the one
    // before it left. The messages ending in 2 act on the same left indent as the plain ones.
    const Case cases[] = {
        {TABM_HIDELEFTINDENT, 0, {188, 375}},
        {TABM_SETLEFTINDENT, 50, {50, 188, 375}},
        {TABM_HIDELEFTINDENT2, 0, {188, 375}},
        {TABM_SETLEFTINDENT2, 60, {60, 188, 375}},
        {TABM_HIDERIGHTINDENT, 0, {60, 188}},
        {TABM_SETRIGHTINDENT, 300, {60, 188, 291}}, // its right edge at the point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        SendMessage(bar_, c.msg, 0, c.at);
        EXPECT_EQ(Markers(), c.markers);
    }
    // Markers placed in pixels carry no key of the engine's.
    EXPECT_EQ(Answer(TABM_GETLEFTINDENT), std::pair(60 * 1000 / 96, 0));
    EXPECT_EQ(Answer(TABM_GETRIGHTINDENT), std::pair(300 * 1000 / 96, 0));
    SendMessage(bar_, TABM_HIDERIGHTINDENT, 0, 0);
    // A hidden marker answers with a special position, so a caller must test for it before using
    // the number.
    EXPECT_EQ(Answer(TABM_GETRIGHTINDENT).first, kTabNotShown);
}

// At 190 the point lies on the second stop, drawn from 188 to 196. That stop moves and keeps its
// own kind, although another kind is set for new stops.
TEST_F(TabBar, PlacingMovesTheMarkerUnderThePointOrAddsOrStartsAfresh) {
    struct Case {
        const char* name;
        WPARAM clear;
        LPARAM at;
        Heard heard;
        std::vector<int> markers;
    };
    const Case cases[] = {
        {"on a stop", 0, 190, {TABN_MOVED, RULER_LEFTTAB}, {92, 186}},
        {"on empty space", 0, 300, {TABN_ADDED, RULER_RIGHTTAB}, {92, 188, 296}},
        {"clearing first", 1, 300, {TABN_ADDED, RULER_RIGHTTAB}, {296}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRuler({{1, 1000, RULER_LEFTTAB}, {2, 2000, RULER_LEFTTAB}});
        SendMessage(bar_, TABM_SETKIND, RULER_RIGHTTAB, 0);
        SendMessage(bar_, TABM_PLACE, c.clear, c.at);
        EXPECT_EQ(Heard_(), (std::vector<Heard>{c.heard})) << Show(Heard_());
        EXPECT_EQ(Markers(), c.markers);
        // No snapping here: 190 pixels give 1979 units, where the nearest sixteenth would be 2000.
        EXPECT_EQ(Answer(TABM_GETCURRENT).first, c.at * 1000 / 96);
    }
}

// The parent scrolls the bar from inside a tracking report, while the drag is running. The bar
// reports the move first and the scroll after it, with kind 0.
TEST_F(TabBar, ADragDuringWhichTheBarScrolledSaysSoAtTheEnd) {
    SetRuler({{1, 1000, RULER_LEFTTAB}});
    bool scrolled = false;
    parent().onNotify(static_cast<WORD>(TABN_TRACK << 8 | RULER_LEFTTAB), [&](const kw::test::Recorded&) {
        // The flag limits this to one scroll. The handler stays in place for the second drag,
        // which must run without any.
        if (!scrolled) SendMessage(bar_, TABM_SCROLL, static_cast<WPARAM>(-10), 0);
        scrolled = true;
        return 0;
    });
    Drag({{96, 8}, {200, 8}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}, {TABN_SCROLLED, 0}}))
        << Show(Heard_());
    EXPECT_EQ(SendMessage(bar_, TABM_GETKIND, 0, 0), 0);
    // A drag without a scroll says nothing more.
    parent().clear();
    Drag({{196, 8}, {250, 8}});
    EXPECT_EQ(Heard_(), (std::vector<Heard>{{TABN_MOVED, RULER_LEFTTAB}})) << Show(Heard_());
}

// Reads the parent's record directly, since Heard_ leaves out tracking reports. This input was
// built without false and nothing is pumped here, so the report must have arrived by the time
// moveTo returns.
TEST_F(TabBar, MovingOverTheBarTracksTheMouse) {
    kw::test::Input().moveTo(bar_, 123, 8);
    const auto heard = parent().notifications();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().code(), (TABN_TRACK << 8) | kTabNoKind);
    // The position is given as a marker of the drag kind would stand there: no kind, half a marker.
    EXPECT_EQ(SendMessage(bar_, TABM_GETPOSITION, 0, 0), 123 + 4);
    EXPECT_EQ(SendMessage(bar_, TABM_GETKIND, 0, 0), kTabNoKind);
    EXPECT_EQ(SendMessage(bar_, TABM_IGNORED, 0, 0), 0);
}

} // namespace
} // namespace kw::rtc::test
