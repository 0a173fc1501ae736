/*
 * Checks the icon bar as a whole: where its tool bars stand, how values shown by message differ
 * from values clicked by the user, what it paints, and how long its shared bitmaps live. Showing a
 * value moves parts and stores it but must not notify; a click stores the new value and sends one
 * code, after which the parent asks for the value. The last group ends the bar in the middle of
 * its own work, from a notification or an open dialog, and counts misuses of what has been
 * destroyed. Tests that destroy bars also keep bar_ up to date.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "icon_bar_fixture.h"
#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "testkit/dialog_hooks.h"
#include "testkit/desktop.h"
#include "testkit/journal_view.h"
#include "testkit/pump.h"
#include "testkit/testparent.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using IconBar = IconBarDesk;

// Converts only the top left corner to the parent's client area and adds the size measured on the
// screen. The result can be compared directly with the positions used when the children were
// created.
RECT PlaceIn(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(child), &p);
    return {p.x, p.y, static_cast<int16_t>(p.x + r.right - r.left), static_cast<int16_t>(p.y + r.bottom - r.top)};
}

// The length of downAtStart is also the number of parts asked about, so it needs one digit for
// each part.
struct BarPlace {
    uint16_t id;
    int x, y, width, height;
    const char* downAtStart;
};

TEST_F(IconBar, TheBarsStandWhereTheirBitmapsPutThemWithTheirFirstChoicesDown) {
    // Neighbours stand 6 pixels apart: the style bar ends at 198 + 86 = 284 and the next starts at
    // 290. The marks and colour bars are closer, with 539 + 22 = 561 followed by 563. Alignment,
    // spacing and tab kind begin with a choice made; style and script begin with nothing down.
    const BarPlace places[] = {
        {kIconStyleBarId, 198, 3, 86, 26, "0000"},   {kIconAlignmentBarId, 290, 3, 86, 26, "1000"},
        {kIconSpacingBarId, 382, 3, 80, 24, "100"},  {kIconScriptBarId, 468, 1, 27, 26, "00"},
        {kIconTabKindBarId, 501, 1, 32, 26, "1000"}, {kIconMarksBarId, 539, 3, 22, 24, "0"},
        {kIconColourBarId, 563, 3, 22, 24, "0"},
    };
    for (const BarPlace& p : places) {
        const HWND bar = Child(p.id);
        ASSERT_NE(bar, 0) << p.id;
        const RECT r = PlaceIn(bar);
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id;
        EXPECT_EQ(r.right - r.left, p.width) << p.id;
        EXPECT_EQ(r.bottom - r.top, p.height) << p.id;
        const std::string downs(p.downAtStart);
        EXPECT_EQ(Downs(bar, static_cast<int>(downs.size())), downs) << p.id;
    }
    const RECT name = PlaceIn(Child(kIconNameBoxId)), size = PlaceIn(Child(kIconSizeBoxId));
    EXPECT_EQ(name.left, 6);
    EXPECT_EQ(name.right - name.left, 120);
    EXPECT_EQ(size.left, 132);
    EXPECT_EQ(size.right - size.left, 60);
    // Top plus bottom is twice the middle, so 32 puts the middle at 16. The style bar, 26 high
    // from 3, has its middle there too: 3 + 29 = 32.
    EXPECT_EQ(name.top + name.bottom, 32) << "centred on the bars' first row";
    EXPECT_TRUE(Sent().empty());
    // From here on nothing is checked. The bar is given a font, pressed style parts and marks, and
    // the messages are pumped so that it is painted before the snapshot.
    FontRecord shown{};
    shown.nSize = 42;
    std::strcpy(shown.lf.lfFaceName, "Arial");
    SendMessage(bar_, ICBM_SETFONT, 1, reinterpret_cast<LPARAM>(&shown));
    SendMessage(bar_, ICBM_SETSTYLE, kIconBold | kIconSubscript, 0);
    SendMessage(bar_, ICBM_SETMARKS, 1, 0);
    kw::test::pumpUntilIdle();
    kw::test::SnapshotOnRequest(bar_, "icon_bar");
}

// Parts do not follow bit order: 0x04 is the second style part and 0x02 the third, so 0x05 reads
// "1100" and 0x2A reads "0011". In the script bar 0x20 is the first part and 0x10 the second.
TEST_F(IconBar, ShowingAStyleMovesOnlyThePartsWhoseBitsChanged) {
    struct Case {
        uint8_t before, after;
        const char *styleDowns, *scriptDowns;
        int setDowns; // BTM_SETDOWN messages for the change
    };
    // With both script bits set, 0x30, only the subscript part is down, though ICBM_GETSTYLE still
    // returns 0x30. Going from 0x30 to 0x10 leaves that part where it was but still takes one
    // message, because the stored script bits differ. Going from 0x30 to 0x20 takes one as well,
    // not one to raise and another to press.
    const Case cases[] = {
        {0x00, 0x30, "0000", "01", 1}, // subscript wins over superscript
        {0x01, 0x05, "1100", "00", 1}, // italic only
        {0x00, 0x0F, "1111", "00", 4},
        {0x20, 0x00, "0000", "00", 1},
        {0x30, 0x00, "0000", "00", 1}, // the subscript part shown goes up
        {0x30, 0x20, "0000", "10", 1},
        {0x30, 0x10, "0000", "01", 1},
        {0x10, 0x20, "0000", "10", 1},
        {0x2A, 0x2A, "0011", "10", 0}, // the stored value again
    };
    for (const Case& c : cases) {
        // Each row starts from 0 and then takes its earlier value, so nothing carries over. The
        // spy is attached after that, and the messages it counts belong to the one change under
        // test.
        SendMessage(bar_, ICBM_SETSTYLE, 0, 0);
        SendMessage(bar_, ICBM_SETSTYLE, c.before, 0);
        Spy::Reset();
        Spy::Attach(Child(kIconStyleBarId));
        Spy::Attach(Child(kIconScriptBarId));
        SendMessage(bar_, ICBM_SETSTYLE, c.after, 0);
        const auto setDowns = Spy::Of(Child(kIconStyleBarId), BTM_SETDOWN).size() +
                              Spy::Of(Child(kIconScriptBarId), BTM_SETDOWN).size();
        EXPECT_EQ(setDowns, static_cast<size_t>(c.setDowns)) << int(c.before) << " to " << int(c.after);
        EXPECT_EQ(Downs(Child(kIconStyleBarId), 4), c.styleDowns) << int(c.after);
        EXPECT_EQ(Downs(Child(kIconScriptBarId), 2), c.scriptDowns) << int(c.after);
        EXPECT_EQ(SendMessage(bar_, ICBM_GETSTYLE, 0, 0), c.after);
        Spy::Reset();
    }
    EXPECT_TRUE(Sent().empty()) << "showing a value tells nobody";
}

// A value without a part of its own falls back to the first part but is stored as given: alignment
// 7 shows "1000" and reads back as 7. Values are cut to a byte, so tab kind 0x104 is stored as 4,
// for which there is no part either.
TEST_F(IconBar, ShowingAChoicePutsItsPartDownAndAStoredOrUnknownValueChangesNoPart) {
    struct Case {
        UINT set, get;
        uint16_t bar;
        int parts;
        WPARAM value;
        const char* downs;
    };
    // Alignment values are not in part order: 1 is the third part and 2 the second.
    const Case cases[] = {
        {ICBM_SETALIGNMENT, ICBM_GETALIGNMENT, kIconAlignmentBarId, 4, 1, "0010"}, // right is the third part
        {ICBM_SETALIGNMENT, ICBM_GETALIGNMENT, kIconAlignmentBarId, 4, 2, "0100"},
        {ICBM_SETALIGNMENT, ICBM_GETALIGNMENT, kIconAlignmentBarId, 4, 3, "0001"},
        {ICBM_SETALIGNMENT, ICBM_GETALIGNMENT, kIconAlignmentBarId, 4, 7, "1000"},
        {ICBM_SETSPACING, ICBM_GETSPACING, kIconSpacingBarId, 3, 2, "001"},
        {ICBM_SETSPACING, ICBM_GETSPACING, kIconSpacingBarId, 3, 5, "100"},
        {ICBM_SETTABKIND, ICBM_GETTABKIND, kIconTabKindBarId, 4, 3, "0001"},
        {ICBM_SETTABKIND, ICBM_GETTABKIND, kIconTabKindBarId, 4, 0x104, "1000"}, // the low byte counts
    };
    for (const Case& c : cases) {
        // Setting 0 first makes the second call a real change. Repeating the value under the spy
        // must then send no BTM_SETDOWN.
        SendMessage(bar_, c.set, 0, 0);
        SendMessage(bar_, c.set, c.value, 0);
        EXPECT_EQ(Downs(Child(c.bar), c.parts), c.downs) << c.set << " " << c.value;
        EXPECT_EQ(SendMessage(bar_, c.get, 0, 0), static_cast<LRESULT>(c.value & 0xFF)) << c.set;
        Spy::Reset();
        Spy::Attach(Child(c.bar));
        SendMessage(bar_, c.set, c.value, 0);
        EXPECT_TRUE(Spy::Of(Child(c.bar), BTM_SETDOWN).empty()) << "the stored value again " << c.set;
        Spy::Reset();
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(IconBar, MarksFollowOnAndOffAndKeepTheValueGiven) {
    // The part knows only on and off, while the stored value keeps its number. Going from 5 to 1
    // changes the number but not the state, so the part gets no message; 0 raises it.
    SendMessage(bar_, ICBM_SETMARKS, 5, 0);
    EXPECT_EQ(Downs(Child(kIconMarksBarId), 1), "1");
    EXPECT_EQ(SendMessage(bar_, ICBM_GETMARKS, 0, 0), 5);
    Spy::Attach(Child(kIconMarksBarId));
    SendMessage(bar_, ICBM_SETMARKS, 1, 0);
    EXPECT_TRUE(Spy::Of(Child(kIconMarksBarId), BTM_SETDOWN).empty());
    EXPECT_EQ(SendMessage(bar_, ICBM_GETMARKS, 0, 0), 1);
    SendMessage(bar_, ICBM_SETMARKS, 0, 0);
    EXPECT_EQ(Downs(Child(kIconMarksBarId), 1), "0");
    // The colour travels in lParam, and setting it by message is as silent as the other setters.
    SendMessage(bar_, ICBM_SETCOLOR, 0, 0x00FF00);
    EXPECT_EQ(SendMessage(bar_, ICBM_GETCOLOR, 0, 0), 0x00FF00);
    EXPECT_TRUE(Sent().empty());
}

// Rows build on each other, so their order matters. The style clicks add up as 0x01, 0x05, 0x07,
// 0x0F; then the script parts replace one another, 0x1F becoming 0x2F, and a second press on the
// same part takes the value back to 0x0F.
TEST_F(IconBar, EachBarsClickSendsItsCodeWithTheValueToAskFor) {
    struct Case {
        uint16_t bar;
        int part;
        WORD code;
        UINT ask;
        LRESULT value;
    };
    const Case cases[] = {
        {kIconStyleBarId, 0, ICBN_STYLE, ICBM_GETSTYLE, 0x01},
        {kIconStyleBarId, 1, ICBN_STYLE, ICBM_GETSTYLE, 0x05},
        {kIconStyleBarId, 2, ICBN_STYLE, ICBM_GETSTYLE, 0x07},
        {kIconStyleBarId, 3, ICBN_STYLE, ICBM_GETSTYLE, 0x0F},
        {kIconScriptBarId, 1, ICBN_STYLE, ICBM_GETSTYLE, 0x1F},
        {kIconScriptBarId, 0, ICBN_STYLE, ICBM_GETSTYLE, 0x2F},
        {kIconScriptBarId, 0, ICBN_STYLE, ICBM_GETSTYLE, 0x0F}, // pressing the down part raises it
        {kIconAlignmentBarId, 1, ICBN_ALIGNMENT, ICBM_GETALIGNMENT, 2},
        {kIconAlignmentBarId, 2, ICBN_ALIGNMENT, ICBM_GETALIGNMENT, 1},
        {kIconAlignmentBarId, 2, ICBN_ALIGNMENT, ICBM_GETALIGNMENT, 1}, // the current part again still tells
        {kIconAlignmentBarId, 3, ICBN_ALIGNMENT, ICBM_GETALIGNMENT, 3},
        {kIconSpacingBarId, 2, ICBN_SPACING, ICBM_GETSPACING, 2},
        {kIconSpacingBarId, 1, ICBN_SPACING, ICBM_GETSPACING, 1},
        {kIconTabKindBarId, 2, ICBN_TABKIND, ICBM_GETTABKIND, 2},
        {kIconMarksBarId, 0, ICBN_MARKS, ICBM_GETMARKS, 1},
        {kIconMarksBarId, 0, ICBN_MARKS, ICBM_GETMARKS, 0},
    };
    for (const Case& c : cases) {
        parent_->clear();
        ClickPart(c.bar, c.part);
        // Compares the whole list, so an extra code fails the row just as a missing one does.
        EXPECT_EQ(Sent(), std::vector<WORD>{c.code}) << c.bar << " part " << c.part;
        EXPECT_EQ(SendMessage(bar_, c.ask, 0, 0), c.value) << c.bar << " part " << c.part;
    }
}

TEST_F(IconBar, TheColourBarTellsOnlyAColourConfirmedInTheDialog) {
    SendMessage(bar_, ICBM_SETCOLOR, 0, 0x0000FF);
    // The handler is registered before the click because the dialog runs inside it, and ClickPart
    // does not return until the dialog is closed.
    kw::test::onDialog(kColourDialog, [](kw::test::Dialog& d) {
        d.select(602, 8);
        d.pressCancel();
    });
    ClickPart(kIconColourBarId, 0);
    EXPECT_TRUE(Sent().empty()) << "cancelled";
    // Cancelling suppresses the notification but does not undo the choice: the bar already holds
    // entry 8, not the colour set at the start.
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(bar_, ICBM_GETCOLOR, 0, 0)), kRtcPalette[8])
        << "the dialog wrote the colour while it was picked";
    kw::test::onDialog(kColourDialog, [](kw::test::Dialog& d) {
        d.select(602, 4);
        d.pressOk();
    });
    ClickPart(kIconColourBarId, 0);
    EXPECT_EQ(Sent(), std::vector<WORD>{ICBN_COLOR});
    EXPECT_EQ(static_cast<uint32_t>(SendMessage(bar_, ICBM_GETCOLOR, 0, 0)), kRtcPalette[4]);
    // The part does not stay down after the dialog, unlike the marks part, which keeps its state.
    EXPECT_EQ(Downs(Child(kIconColourBarId), 1), "0") << "a push part";
}

TEST_F(IconBar, ADoubleClickBetweenTheBarsTellsAndOneOnABarDoesNot) {
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
        parent_->clear();
        // At x = 195 the point lies in the gap between the size box, which ends at 132 + 60 = 192,
        // and the style bar, which starts at 198. The click therefore reaches the icon bar's own
        // window.
        input_.doubleClick(bar_, 195, 14, button);
        EXPECT_EQ(Sent(), std::vector<WORD>{ICBN_DBLCLK}) << button;
    }
    parent_->clear();
    const POINT p = PartCentre(Child(kIconMarksBarId), 0);
    input_.doubleClick(Child(kIconMarksBarId), p.x, p.y);
    // Two presses switch the marks on and off again, each with its own code, and no ICBN_DBLCLK is
    // added.
    EXPECT_EQ(Sent(), (std::vector<WORD>{ICBN_MARKS, ICBN_MARKS})) << "the bar's own window takes both clicks";
}

TEST_F(IconBar, AClickOnTheBarOfAnInactiveWindowDoesNotActivateItButArrives) {
    // A second top-level window is made active, so the click lands on a bar whose parent is in the
    // background. The press must still be delivered, with its position and button state intact,
    // while the other window stays active.
    kw::test::TestParent other(200, 100);
    MoveWindow(other, 700, 500, 200, 100, TRUE);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other.hwnd());
    Spy::Attach(bar_);
    input_.click(bar_, 195, 14);
    EXPECT_EQ(GetActiveWindow(), other.hwnd());
    // Checked before the loop, which would otherwise pass without having looked at a single
    // message.
    EXPECT_FALSE(Spy::Of(bar_, WM_LBUTTONDOWN).empty());
    for (const auto& e : Spy::Of(bar_, WM_LBUTTONDOWN)) {
        EXPECT_EQ(e.wParam, MK_LBUTTON);
        EXPECT_EQ(LOWORD(e.lParam), 195);
        EXPECT_EQ(HIWORD(e.lParam), 14);
    }
    // In the active window the default answer stands.
    SetActiveWindow(*parent_);
    input_.click(bar_, 195, 14);
    EXPECT_EQ(GetActiveWindow(), parent_->hwnd());
}

TEST_F(IconBar, PaintsItsEmbossedEdgesAcrossTheWidth) {
    kw::test::clearJournal(bar_);
    InvalidateRect(bar_, nullptr, TRUE);
    // Paints at once, so the journal is complete before it is read. It was cleared first, to leave
    // out lines from earlier painting.
    UpdateWindow(bar_);
    std::vector<std::pair<int, COLORREF>> lines;
    for (const auto& e : kw::test::only(kw::test::journal(bar_), kw::test::JournalOp::Line)) {
        // An assertion, not an expectation, since the next lines index both points.
        ASSERT_GE(e.points.size(), 2u) << kw::test::dump(std::vector<kw::test::JournalEntry>{e});
        EXPECT_EQ(e.points[0].x, 0);
        EXPECT_EQ(e.points[1].x, 640);
        lines.emplace_back(e.points[0].y, e.penColor);
    }
    // The order is part of the check: the light top line, then the three lines at the lower edge
    // of the bar, which is 32 high. The end point 640 equals the width, because a GDI line leaves
    // out its last pixel.
    const std::vector<std::pair<int, COLORREF>> expected = {
        {0, RGB(255, 255, 255)}, {29, RGB(127, 127, 127)}, {30, RGB(0, 0, 0)}, {31, RGB(255, 255, 255)}};
    EXPECT_EQ(lines, expected);
}

TEST_F(IconBar, TheBitmapsLiveWhileAnyBarDoes) {
    const HWND second = Make();
    ASSERT_NE(second, 0);
    const HBITMAP bold = PartBitmap(Child(kIconStyleBarId), 0);
    ASSERT_NE(bold, 0);
    // Identical handles show that the second bar did not load bitmaps of its own.
    EXPECT_EQ(PartBitmap(GetDlgItem(second, kIconStyleBarId), 0), bold) << "one set for all bars";
    BITMAP info{};
    DestroyWindow(bar_);
    // bar_ now names the survivor, and the bitmap must still answer although the bar that first
    // used it is gone.
    bar_ = second;
    EXPECT_NE(GetObject(bold, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    DestroyWindow(second);
    bar_ = 0;
    // With no bar left, using the old handle must count as exactly one misuse, which proves that
    // the bitmap was deleted and not leaked.
    EXPECT_EQ(kw::test::MisuseIn([&] { GetObject(bold, sizeof info, &info); }), 1u) << "deleted with the last bar";
    bar_ = Make();
    EXPECT_NE(PartBitmap(Child(kIconStyleBarId), 0), 0) << "loaded again with the next one";
}

TEST_F(IconBar, WithoutItsStateTheBarIsNotMadeAndLeavesNothing) {
    ext::FaultSpec spec;
    // Selects the allocation by its size, so the failure hits the bar's state and not some other
    // block. The count below confirms that it was really reached.
    spec.predicate = [](const ext::FaultContext& c) { return c.size == sizeof(iconbar::IconBarState); };
    ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
    const HWND failed = Make();
    EXPECT_EQ(ext::FaultsFired(ext::FaultPoint::LocalAlloc), 1u);
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    EXPECT_EQ(failed, 0);
    // The bitmaps were counted off again: they go with the one bar left.
    const HBITMAP bold = PartBitmap(Child(kIconStyleBarId), 0);
    // If the failed attempt had kept its share in the count, the bitmap would outlive this last
    // bar and the misuse below would be 0 instead of 1.
    DestroyWindow(bar_);
    bar_ = 0;
    BITMAP info{};
    EXPECT_EQ(kw::test::MisuseIn([&] { GetObject(bold, sizeof info, &info); }), 1u);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;

// A parent that ends the bar when it hears of a change: whatever the bar still does afterwards
// touches nothing of it.
TEST_F(IconBarDesk, AParentMayDestroyTheBarOnAnyNotification) {
    struct Case {
        const char* what;
        WORD code;
        std::function<void()> act;
    };
    // The actions read bar_ when they run, not when the table is built, so they work on whichever
    // bar is current. They cover clicks, a dialog, keys and the list, since the bar has different
    // work left to do after notifying in each.
    const Case cases[] = {
        {"style click", ICBN_STYLE, [this] { ClickPart(kIconStyleBarId, 0); }},
        {"alignment click", ICBN_ALIGNMENT, [this] { ClickPart(kIconAlignmentBarId, 1); }},
        {"colour confirmed", ICBN_COLOR,
         [this] {
             kw::test::onDialog(kColourDialog, [](kw::test::Dialog& d) { d.pressOk(); });
             ClickPart(kIconColourBarId, 0);
         }},
        {"double click", ICBN_DBLCLK, [this] { input_.doubleClick(bar_, 195, 14); }},
        {"Tab in the name box", ICBN_FACE,
         [this] {
             SetFocus(Child(kIconNameBoxId));
             input_.tap(VK_TAB);
         }},
        {"Enter in the size box", ICBN_SIZE,
         [this] {
             TypeInto(kIconSizeBoxId, "10,3");
             input_.tap(VK_RETURN);
         }},
        {"a face picked in the list", ICBN_FACE,
         [this] {
             SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
             const HWND list = FindWindow("ComboLBox", nullptr);
             RECT item{};
             SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
             input_.click(list, item.left + 5, (item.top + item.bottom) / 2);
         }},
    };
    for (const Case& c : cases) {
        // The previous row ended its bar, so each row after the first gets a new one.
        if (!IsWindow(bar_)) bar_ = Make();
        ASSERT_NE(bar_, 0) << c.what;
        int heard = 0;
        // The bar is destroyed inside its own call to the parent, so everything it does after that
        // call returns runs without a window. A second notification with the same code would raise
        // heard above 1.
        parent_->onNotify(c.code, [&](const kw::test::Recorded& r) {
            ++heard;
            DestroyWindow(r.control());
            return LRESULT{0};
        });
        EXPECT_EQ(kw::test::MisuseIn(c.act), 0u) << c.what;
        EXPECT_EQ(heard, 1) << c.what;
        EXPECT_FALSE(IsWindow(bar_)) << c.what;
        // The handler refers to heard, which ends with this pass of the loop, so it is replaced by
        // one that refers to nothing. It would otherwise also destroy the bar in a later row that
        // uses the same code, as the two ICBN_FACE rows do.
        parent_->onNotify(c.code, [](const kw::test::Recorded&) { return LRESULT{0}; });
    }
    bar_ = 0;
}

TEST_F(IconBarDesk, TheBarMayGoWhileItsColourDialogIsOpen) {
    // The colour is picked while the bar exists and confirmed after it is gone. When the dialog
    // returns, the bar's click handling must notice this: no misuse and no ICBN_COLOR, even though
    // OK was pressed.
    kw::test::onDialog(kColourDialog, [this](kw::test::Dialog& d) {
        d.select(602, 3);
        DestroyWindow(bar_);
        d.pressOk();
    });
    EXPECT_EQ(kw::test::MisuseIn([this] { ClickPart(kIconColourBarId, 0); }), 0u);
    EXPECT_FALSE(IsWindow(bar_));
    EXPECT_TRUE(Sent().empty());
    bar_ = 0;
}

TEST_F(IconBarDesk, TheNameListDrawsEachFaceWithTheIconOfItsKind) {
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = FindWindow("ComboLBox", nullptr);
    kw::test::clearJournal(list);
    // The list was painted when it opened, so the journal is cleared and a full repaint forced to
    // count each visible row once.
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    const auto entries = kw::test::journal(list);
    size_t masks = 0, images = 0, names = 0;
    for (const auto& e : entries) {
        // An icon takes two copies. MERGEPAINT with the mask turns the icon's shape white and
        // leaves the rest, then SRCAND lays the image into it. Either one without the other would
        // spoil the row, hence the comparison of the two counts.
        if (e.op == kw::test::JournalOp::BitBlt && e.rop == MERGEPAINT) ++masks;
        if (e.op == kw::test::JournalOp::BitBlt && e.rop == SRCAND) ++images;
        if (e.op == kw::test::JournalOp::Text && !e.text.empty()) ++names;
    }
    const auto faces = Items(kIconNameBoxId);
    EXPECT_GT(names, 0u) << kw::test::dump(entries);
    // Only rows in view are drawn, so there may be fewer names than faces, but not more.
    EXPECT_LE(names, faces.size());
    EXPECT_EQ(masks, images) << "a mask under every image";
    EXPECT_EQ(masks, names) << "every face of the test devices has a kind with an icon";
}

} // namespace
} // namespace kw::rtc::test
