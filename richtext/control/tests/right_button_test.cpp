// A right click in the control's engine window: the application's event, or with PopMenu on the
// control's own menu, its items enabled as the caret and the clipboard allow.
#include <map>
#include <string>
#include <vector>

#include "richtext/control/attributes.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/tests/control_fixture.h"
#include "runtime/kwgfe60w/gfe.h"
#include "testkit/hooks.h"
#include "testkit/input.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Answers the spy gives for the kind of object at the caret: the table below expects 6 to count as
// no selection and 10 to count as an input field.
constexpr int16_t kPicture = 6, kFirstField = 10;

class RightButton : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A fatal assertion in the base leaves just that function, so this stops before typing
        // into an engine that may not exist.
        if (HasFatalFailure()) return;
        Type("hello world");
    }
    void RightClick(int x = 30, int y = 12) { input_.click(engine_, x, y, VK_RBUTTON); }
    // "E" enabled or "G" grayed per item, in the order asked.
    static std::string States(HMENU menu, std::initializer_list<UINT> items) {
        std::string out;
        // GetMenuState answers -1 for an item the menu lacks, and that has the MF_GRAYED bit set
        // too, so a missing item reads as G.
        for (UINT item : items) out += (GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED) ? 'G' : 'E';
        return out;
    }

    kw::test::Input input_;
};

TEST_F(RightButton, WithoutTheMenuTheParentGetsTheEvent) {
    int menus = 0;
    // The hook runs in place of a menu on screen and answers the chosen command, here 0 for none.
    // It has to be installed before the click.
    kw::test::onPopupMenu([&](HMENU, HWND) {
        ++menus;
        return 0u;
    });
    RtcSetAttribute(control_, RTCA_POPMENU, 0);
    RightClick();
    EXPECT_EQ(parent_->notifications(RTCN_RBUTTONDOWN).size(), 1u);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(RightButton, AReportBodyRaisesTheEventWithThePoint) {
    // Report mode is set in the creation parameters, so the fixture's control is replaced.
    // control_ and engine_ must then name the new windows, because RightClick and the checks go
    // through them.
    DestroyWindow(control_);
    int object = 0;
    params_ = PlainParams();
    params_.gridformMode = 1;
    params_.gridformObject = &object;
    control_ = CreateControl(&params_);
    engine_ = RtcGetControlRecord(control_)->engineWindow;
    gfe::AddReport(control_, &object, {}, {});
    // The event log keeps growing, so the search starts at the count taken before the click and
    // skips whatever was raised earlier.
    const size_t before = gfe::Events().size();
    RightClick(41, 17);
    std::vector<gfe::Event> raised;
    for (size_t i = before; i < gfe::Events().size(); ++i)
        if (gfe::Events()[i].id == RTCE_RBUTTONDOWN) raised.push_back(gfe::Events()[i]);
    ASSERT_EQ(raised.size(), 1u);
    // The event carries the point, then the current row and a 0. With a report it takes the place
    // of the parent's notification, which is checked last.
    EXPECT_EQ(raised[0].args[0], 41);
    EXPECT_EQ(raised[0].args[1], 17);
    EXPECT_EQ(raised[0].args[2], RtcGetControlRecord(control_)->currentRow);
    EXPECT_EQ(raised[0].args[3], 0);
    EXPECT_TRUE(parent_->notifications(RTCN_RBUTTONDOWN).empty());
}

TEST_F(RightButton, TheMenuItemsFollowTheCaretAndTheClipboard) {
    // Clear, Cut and Copy follow canCopy, yet a caret on a picture grays them even with canCopy 1.
    // In an input field Clear is enabled with canCopy 0, while Paste is gray although canPaste is
    // 1. Display only grays Insert File and leaves Clear and Cut enabled.
    struct Case {
        const char* name;
        LRESULT canCopy, canPaste;
        int16_t caretKind;
        int16_t displayOnly;
        const char* states; // Clear, Cut, Copy, Paste, Insert File
    } const cases[] = {
        {"nothing selected", 0, 0, 0, 0, "GGGGE"},
        {"text selected, something to paste", 1, 1, 0, 0, "EEEEE"},
        {"a picture counts as no selection", 1, 0, kPicture, 0, "GGGGE"},
        {"in an input field only Clear", 0, 1, kFirstField, 0, "EGGEE"},
        {"display only", 1, 0, 0, 1, "EEEGG"},
    };
    RtcSetAttribute(control_, RTCA_POPMENU, 1);
    EngineSpy::Attach(engine_);
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy answers these queries for the engine, so a row needs no real selection, picture
        // or field.
        EngineSpy::answers = {{VXM_CANCOPY, c.canCopy}, {VXM_CANPASTE, c.canPaste}, {VXM_GETCARETOBJECTKIND, c.caretKind}};
        rec_->displayOnly = c.displayOnly;
        std::string seen;
        HWND owner = 0;
        kw::test::onPopupMenu([&](HMENU menu, HWND by) {
            seen = States(menu, {kCommandClear, kCommandCut, kCommandCopy, kCommandPaste, kCommandInsertFile});
            owner = by;
            return 0u;
        });
        parent_->clear();
        RightClick(x += 40); // apart, or two clicks make a double click
        EXPECT_EQ(seen, c.states);
        EXPECT_EQ(owner, control_);
        EXPECT_TRUE(parent_->notifications(RTCN_RBUTTONDOWN).empty()) << "the menu replaces the event";
    }
}

TEST_F(RightButton, TheMenuOpensAtTheClickAndItsChoiceArrivesLater) {
    RtcSetAttribute(control_, RTCA_POPMENU, 1);
    // Cut works on the selection, so with the whole text selected an empty engine afterwards shows
    // that the command was carried out.
    SendMessage(engine_, VXM_SELECTALL, 0, 0);
    POINT expected{25, 9};
    ClientToScreen(engine_, &expected);
    POINT at{};
    ext::SetPopupMenuHook([&](HMENU, int x, int y, HWND) {
        at = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return kCommandCut;
    });
    RightClick(25, 9);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_EQ(TextOf(engine_), "") << "Cut came as the menu's command";
}

// The footer part keeps its own last mouse point, in its own client coordinates.
TEST_F(RightButton, InTheFooterTheMenuOpensAtTheFootersPoint) {
    DestroyWindow(control_);
    params_ = PlainParams();
    params_.headerFooter = 1;
    params_.popMenu = 1;
    control_ = CreateControl(&params_);
    const RtcControlRecord* rec = RtcGetControlRecord(control_);
    engine_ = rec->engineWindow;
    const HWND footer = rec->footerWindow;
    ASSERT_NE(footer, 0);
    // The footer's stored point is read before the click, which goes to the body at 25, 9. It
    // packs x in the low word and y in the high word, both signed.
    const auto last = static_cast<DWORD>(SendMessage(footer, VXM_GETEVENTLPARAM, 0, 0));
    POINT expected{static_cast<int16_t>(LOWORD(last)), static_cast<int16_t>(HIWORD(last))};
    ClientToScreen(footer, &expected);
    EngineSpy::Attach(engine_);
    // Part 2 is the footer. The spy reports it as active although the click lands in the engine's
    // own window, so the control has to take the point from the footer.
    EngineSpy::answers = {{VXM_GETACTIVEPART, 2}};
    POINT at{-1, -1};
    ext::SetPopupMenuHook([&](HMENU, int x, int y, HWND) {
        at = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return 0u;
    });
    RightClick(25, 9);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
}

} // namespace
} // namespace kw::rtc::test
