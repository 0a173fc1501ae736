/*
 * Creates ruler windows, drives them with messages and judges them mostly by what they draw. A
 * test makes a ruler, sends it a range, unit, offset or direction, then forces a full repaint and
 * reads the text and line entries from that window's drawing journal. Labels are compared in
 * drawing order and ticks by their pixel positions. The font tests instead compare a shared count
 * of live handles with one taken beforehand, so the rulers they make must be destroyed for the
 * count to return.
 */
#include "richtext/control/tools/ruler.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "richtext/control/control_record.h"
#include "richtext/engine/tests/engine_fixture.h"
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

// Passed as the child id at creation; the double-click test expects it back in the parent's
// notifications.
constexpr uint16_t kRulerId = 3239;

class Ruler : public EngineDesk {
protected:
    // For a child window CreateWindow takes the id in the menu argument. The result is 0 when the
    // ruler refuses to be created, which one test relies on, so callers check it themselves.
    HWND Make(DWORD bits, int width = 600, int height = 24) {
        return CreateWindow(kRulerClass, "", WS_CHILD | WS_VISIBLE | bits, 0, 0, width, height, *parent_,
                            kRulerId, library_, nullptr);
    }
    // The ruler painted afresh.
    static std::vector<JournalEntry> Painted(HWND ruler) {
        // Pending paints are flushed before the journal is cleared, or they would mix with the new
        // one. UpdateWindow then paints at once, without the message queue, so the journal is
        // complete when it is read.
        kw::test::pumpUntilIdle();
        kw::test::clearJournal(ruler);
        InvalidateRect(ruler, nullptr, TRUE);
        UpdateWindow(ruler);
        return kw::test::journal(ruler);
    }
    static std::vector<std::string> Labels(HWND ruler) {
        std::vector<std::string> texts;
        for (const JournalEntry& e : kw::test::only(Painted(ruler), JournalOp::Text)) texts.push_back(e.text);
        return texts;
    }
    // Gives -1 when no label has this text, which no expected position equals.
    static int LabelLeft(HWND ruler, const std::string& text) {
        for (const JournalEntry& e : kw::test::only(Painted(ruler), JournalOp::Text))
            if (e.text == text) return e.rect.left;
        return -1;
    }
    static bool Follows(const std::vector<std::string>& labels, const std::string& a, const std::string& b) {
        // Comparing i + 1 with the size keeps an empty list from wrapping below zero.
        for (size_t i = 0; i + 1 < labels.size(); ++i)
            if (labels[i] == a && labels[i + 1] == b) return true;
        return false;
    }
    static std::string Show(const std::vector<std::string>& labels) {
        std::string all;
        for (const std::string& l : labels) all += l + " ";
        return all;
    }
    static uint32_t LiveFonts() { return ext::handleStats().of(ext::HandleKind::Font); }
};

// The rows show the units as 72 for points, 1000 for inches and 2540 for centimetres. Leaving
// points turns a range of 2100 into 21 and returning restores 2100, while inches and centimetres
// share the range unchanged. Units 500 and 0 are ignored.
TEST_F(Ruler, ChangingTheUnitScalesTheRangeOnlyToAndFromPoints) {
    struct Case {
        const char* name;
        DWORD unitBit;
        WPARAM range;
        std::vector<WPARAM> units;
        int16_t offset;
        const char* before; // the label that comes just before a wrap to 0
    };
    const Case cases[] = {
        {"points to inches", kRulerPoints, 2100, {1000}, 1920, "21"},
        {"points to inches and back", kRulerPoints, 2100, {1000, 72}, 1920, "2100"},
        {"inches to centimetres", kRulerInches, 21, {2540}, 756, "21"},
        {"centimetres to inches", kRulerCentimetres, 21, {1000}, 1920, "21"},
        {"points to points", kRulerPoints, 2100, {72}, 1920, "2100"},
        {"an unknown unit", kRulerInches, 21, {500, 0}, 1920, "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND ruler = Make(kRulerHorizontal | c.unitBit, 1200);
        ASSERT_NE(ruler, 0);
        SendMessage(ruler, RULM_SETRANGE, c.range, 0);
        // The range goes in first because a unit change rescales the range already held. Units are
        // sent one by one, so the second row goes through inches and back.
        for (WPARAM unit : c.units) SendMessage(ruler, RULM_SETUNIT, unit, 0);
        // An offset of 1920 pixels is 20 inches at 96 pixels each, and 756 is about 20
        // centimetres, so in those units the scale starts at 20 and soon shows 21 and then 0. The
        // cast keeps the value within the low word.
        SendMessage(ruler, RULM_SETOFFSET, 0, static_cast<uint16_t>(c.offset));
        const std::vector<std::string> labels = Labels(ruler);
        EXPECT_TRUE(Follows(labels, c.before, "0")) << Show(labels);
        DestroyWindow(ruler);
    }
}

TEST_F(Ruler, LabelsWrapAfterTheRange) {
    const HWND ruler = Make(kRulerHorizontal | kRulerInches, 400);
    SendMessage(ruler, RULM_SETRANGE, 21, 0);
    struct Case {
        int16_t offset;
        std::vector<std::string> first;
    };
    // A range of 21 gives 22 labels, 0 to 21, in a cycle. At 19 divisions the row runs 19, 20, 21,
    // 0, 1; at 22 divisions a whole cycle has passed and it starts at 0 again.
    const Case cases[] = {
        {0, {"0", "1", "2", "3", "4"}},
        {96 * 10, {"10", "11", "12", "13", "14"}},
        {96 * 19, {"19", "20", "21", "0", "1"}},
        {96 * 22, {"0", "1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SendMessage(ruler, RULM_SETOFFSET, 1, static_cast<uint16_t>(c.offset));
        std::vector<std::string> labels = Labels(ruler);
        // Cut to the expected count, since a 400-pixel ruler may show more. Taking the smaller
        // size avoids padding a short list with empty strings.
        labels.resize(std::min(labels.size(), c.first.size()));
        EXPECT_EQ(labels, c.first);
    }
    // Without a range the labels count on.
    SendMessage(ruler, RULM_SETRANGE, 0, 0);
    SendMessage(ruler, RULM_SETOFFSET, 1, 96 * 19);
    EXPECT_TRUE(Follows(Labels(ruler), "21", "22"));
}

TEST_F(Ruler, ACentimetreIsAbout37Point8PixelsWithQuarterTicks) {
    const HWND ruler = Make(kRulerHorizontal | kRulerCentimetres);
    // Division 10 lies at 377.95 pixels, truncated; its label starts two pixels on.
    EXPECT_EQ(LabelLeft(ruler, "10"), 379);
    // Fifteen centimetres are 566.9 pixels, cut to 566, plus the two-pixel gap.
    EXPECT_EQ(LabelLeft(ruler, "15"), 568);
    kw::test::SnapshotOnRequest(ruler, "ruler_centimetres");
    std::set<int> black;
    // Keeps the upright black lines of the first centimetre. The tick at 0 is left out, and the
    // limit of 40 stops short of the next quarter near 47.
    for (const JournalEntry& e : kw::test::only(Painted(ruler), JournalOp::Line))
        if (e.penColor == RGB(0, 0, 0) && e.points.size() == 2 && e.points[0].x == e.points[1].x &&
            e.points[0].x > 0 && e.points[0].x < 40)
            black.insert(e.points[0].x);
    // The quarters fall at 9.45, 18.9, 28.35 and 37.8 pixels. The second is drawn at 19 but the
    // fourth at 37, so the positions are not all rounded the same way.
    EXPECT_EQ(black, (std::set<int>{9, 19, 28, 37}));
}

TEST_F(Ruler, AVerticalRulerRunsDownWithItsLabelsBesideTheTicks) {
    struct Case {
        DWORD style;
        WPARAM direction;
        int left, right;
    };
    // Neither orientation bit makes a vertical ruler too.
    const Case cases[] = {{kRulerVertical, 1, 3, 23}, {kRulerVertical, 0, 0, 21}, {0, 0, 0, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const HWND ruler = Make(c.style | kRulerInches, 24, 300);
        SendMessage(ruler, RULM_SETDIRECTION, c.direction, 0);
        std::vector<JournalEntry> labels = kw::test::only(Painted(ruler), JournalOp::Text);
        ASSERT_GE(labels.size(), 3u);
        // Label 0 comes first, so index 1 is the one an inch down: 96 pixels plus the two-pixel
        // gap.
        EXPECT_EQ(labels[1].text, "1");
        EXPECT_EQ(labels[1].rect.top, 96 + 2);
        EXPECT_EQ(labels[1].rect.left, c.left);
        EXPECT_EQ(labels[1].rect.right, c.right);
        DestroyWindow(ruler);
    }
}

TEST_F(Ruler, ScrollingMovesTheScaleAndByNothingDoesNothing) {
    struct Case {
        UINT msg;
        int16_t by;
        const char* first;
    };
    // A negative distance moves the scale towards its start, so -96 brings 1 to the front and -192
    // brings 2.
    const Case cases[] = {
        {RULM_SCROLL, 0, "0"},
        {RULM_SCROLL2, 0, "0"},
        {RULM_SCROLL, -96, "1"},
        {RULM_SCROLL2, -192, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        const HWND ruler = Make(kRulerHorizontal | kRulerInches);
        Painted(ruler);
        // The first paint is dropped from the journal, so whatever is found after the scroll was
        // drawn because of it. A scroll by 0 must leave it empty.
        kw::test::clearJournal(ruler);
        SendMessage(ruler, c.msg, static_cast<WPARAM>(c.by), 0);
        kw::test::pumpUntilIdle();
        EXPECT_EQ(kw::test::journal(ruler).empty(), c.by == 0) << kw::test::dump(kw::test::journal(ruler));
        // A full repaint shows that the stored offset moved, not just the pixels on screen.
        EXPECT_EQ(Labels(ruler).front(), c.first);
        DestroyWindow(ruler);
    }
}

TEST_F(Ruler, EachResizeReplacesTheLabelFont) {
    const uint32_t before = LiveFonts();
    const HWND ruler = Make(kRulerHorizontal | kRulerInches);
    EXPECT_EQ(LiveFonts(), before + 1);
    // Five widths, 300 to 700. If a resize kept the old font, the count would stand above before +
    // 1 afterwards.
    for (int width = 300; width < 800; width += 100) MoveWindow(ruler, 0, 0, width, 24, TRUE);
    EXPECT_EQ(LiveFonts(), before + 1);
    DestroyWindow(ruler);
    EXPECT_EQ(LiveFonts(), before);
}

TEST_F(Ruler, AnEmptyRulerMakesNoFontAndDrawsNothing) {
    const uint32_t before = LiveFonts();
    const HWND ruler = Make(kRulerHorizontal | kRulerInches, 0, 0);
    // A zero size is no reason to fail creation; the ruler exists without a font.
    ASSERT_NE(ruler, 0);
    EXPECT_EQ(LiveFonts(), before);
    EXPECT_TRUE(Painted(ruler).empty());
}

TEST_F(Ruler, ARulerWithoutItsStateIsNotMade) {
    ext::FaultSpec spec;
    ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
    const HWND ruler = Make(kRulerHorizontal | kRulerInches);
    // Disarmed before the check, so that the fault cannot reach allocations made by later steps.
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    EXPECT_EQ(ruler, 0);
}

TEST_F(Ruler, RedrawOffValidatesWithoutDrawing) {
    const HWND ruler = Make(kRulerHorizontal | kRulerInches);
    SendMessage(ruler, WM_SETREDRAW, 0, 0);
    EXPECT_TRUE(Painted(ruler).empty());
    // A window that skips drawing must still validate its area, or Windows would go on sending it
    // WM_PAINT and the queue would never become idle.
    EXPECT_FALSE(GetUpdateRect(ruler, nullptr, FALSE));
    SendMessage(ruler, WM_SETREDRAW, 1, 0);
    EXPECT_FALSE(Labels(ruler).empty());
}

TEST_F(Ruler, DoubleClicksTellTheParentWhichButton) {
    const HWND ruler = Make(kRulerHorizontal | kRulerCentimetres);
    kw::test::Input input;
    for (auto [button, code] :
         {std::pair{VK_LBUTTON, kRulerLeftDoubleClick}, {VK_RBUTTON, kRulerRightDoubleClick}}) {
        parent().clear();
        input.doubleClick(ruler, 50, 10, button);
        const auto sent = parent().notifications();
        // Exactly one notification per double click, so the first press of the pair must not send
        // one of its own.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id(), kRulerId);
        EXPECT_EQ(sent[0].control(), ruler);
        EXPECT_EQ(sent[0].code(), code);
    }
    EXPECT_EQ(SendMessage(ruler, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

TEST_F(Ruler, TicksHangFromTheEdgeTheDirectionNames) {
    const HWND ruler = Make(kRulerHorizontal | kRulerInches, 600, 21);
    struct Case {
        WPARAM direction;
        int farEdge;
    };
    // The ruler is 21 pixels high, so its last row is 20. Direction 1 hangs the ticks from row 0
    // and direction 0 from row 20.
    for (const Case c : {Case{1, 0}, Case{0, 20}}) {
        SendMessage(ruler, RULM_SETDIRECTION, c.direction, 0);
        int fromFar = 0, other = 0;
        for (const JournalEntry& e : kw::test::only(Painted(ruler), JournalOp::Line)) {
            // Lines that are not upright, such as a base line, are no ticks. The check uses the
            // first point, so a tick has to be drawn starting from its edge.
            if (e.points.size() != 2 || e.points[0].x != e.points[1].x) continue;
            (e.points[0].y == c.farEdge ? fromFar : other) += 1;
        }
        EXPECT_GT(fromFar, 0) << c.direction;
        EXPECT_EQ(other, 0) << c.direction;
    }
}

} // namespace
} // namespace kw::rtc::test
