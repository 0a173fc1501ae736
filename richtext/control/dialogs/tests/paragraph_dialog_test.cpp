/*
 * Answers the paragraph dialog from scripts against a fake engine window and checks what OK sends
 * to it. The fake supplies the ruler at the caret, from which the dialog fills its fields, and
 * collects the rulers, alignment, spacing and default tab it is sent. A ruler is a list of
 * positions with a kind: 6 is the left indent, 9 the first line, 7 the right indent, and 0, 1 and
 * 3 are tabs. Positions are thousandths of the unit shown, so 1500 reads as 1,500.
 */
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/paragraph_dialog.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kLeft = 1801, kRight = 1802, kFirstLine = 1803, kCentred = 1806, kOneAndHalf = 1818;
constexpr int kDelete = 1808, kAdd = 1809, kDeleteAll = 1810, kRightTab = 1812, kStandardTab = 1815, kTabs = 1816;

class ParagraphDialog : public DialogDesk {
protected:
    int16_t Run(std::function<void(Dialog&)> answer) {
        onDialog(kParagraphDialog, std::move(answer));
        RtcParagraphDialogData data{};
        data.engineWindow = engine_;
        const int16_t result = PARAGRAPHDIALOGBOX(parent(), &data);
        EXPECT_EQ(data.font, 0) << "the dialog frees its font";
        EXPECT_EQ(data.tabTable, 0) << "the dialog frees its tab table";
        return result;
    }
    // Types a position and presses Add.
    static void AddTab(Dialog& d, const char* text) {
        // The stop takes the tab kind chosen at that moment, so a kind button has to be pressed
        // before this is called.
        d.setText(kTabs, text);
        d.press(kAdd);
    }
};

TEST_F(ParagraphDialog, ShowsTheIndentsOfTheCaretRuler) {
    // The first line is shown relative to the left indent: 1500 - 1000 gives 0,500 and 750 - 1000
    // gives -0,250. The right indent is the distance from 6000, so 5000 shows 1,000 and 6000 shows
    // 0,000. An indent missing from the ruler leaves its field blank.
    struct Case {
        std::vector<RulerStop> ruler;
        const char *left, *right, *first;
    } cases[] = {
        {{{1000, 6}, {1500, 9}, {5000, 7}}, "1,000", "1,000", "0,500"},
        // A first-line indent before the left one is measured from the left one all the same.
        {{{750, 9}, {1000, 6}, {6000, 7}}, "1,000", "0,000", "-0,250"},
        {{{250, 9}}, "", "", "0,250"},
        {{}, "", "", ""},
    };
    for (const Case& c : cases) {
        fake_.ruler = c.ruler;
        EXPECT_EQ(Run([&](Dialog& d) {
                      EXPECT_EQ(d.text(kLeft), c.left);
                      EXPECT_EQ(d.text(kRight), c.right);
                      EXPECT_EQ(d.text(kFirstLine), c.first);
                      EXPECT_EQ(d.text(kStandardTab), "1,500");
                      EXPECT_FALSE(d.isEnabled(kAdd));
                      EXPECT_FALSE(d.isEnabled(kDelete));
                      d.pressCancel();
                  }),
                  0);
    }
    EXPECT_TRUE(fake_.rulersSent.empty()) << "Cancel sends nothing";
    EXPECT_FALSE(fake_.Sent(VXM_SETALIGNMENT));
}

TEST_F(ParagraphDialog, OkSendsAlignmentSpacingAndOneRulerWithIndentsFirstThenTheTabsInListOrder) {
    fake_.ruler = {{1000, 6}, {1500, 9}, {5000, 7}, {3000, 1}};
    EXPECT_EQ(Run([&](Dialog& d) {
                  d.press(kCentred);
                  d.press(kOneAndHalf);
                  AddTab(d, "2");
                  d.press(kRightTab);
                  AddTab(d, "0,5");
                  d.pump();
                  DialogPicture(d.hwnd(), "paragraph");
                  d.pressOk();
              }),
              1);
    EXPECT_EQ(fake_.LastParam(VXM_SETALIGNMENT), 2);
    EXPECT_EQ(fake_.LastParam(VXM_SETSPACING), 1);
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    // The new stops, 2000 of kind 0 and 500 of kind 1, are sorted by position with the existing
    // 3000. The indents still go first, although 500 lies before 1000.
    const std::vector<RulerStop> expected = {{1000, 6}, {1500, 9}, {5000, 7}, {500, 1}, {2000, 0}, {3000, 1}};
    EXPECT_EQ(fake_.rulersSent[0], expected);
    // The last WM_SETREDRAW must be the one that turns drawing back on, or the engine window would
    // no longer repaint.
    EXPECT_EQ(fake_.LastParam(WM_SETREDRAW), 1);
}

TEST_F(ParagraphDialog, WithoutIndentsOrTabsOkSendsAnEmptyRuler) {
    Run([](Dialog& d) { d.pressOk(); });
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    EXPECT_TRUE(fake_.rulersSent[0].empty());
}

TEST_F(ParagraphDialog, AFirstLineIndentAloneSendsAllThreeIndents) {
    Run([](Dialog& d) {
        d.setText(kFirstLine, "-0,5");
        d.pressOk();
    });
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    const std::vector<RulerStop> expected = {{0, 6}, {-500, 9}, {6000, 7}};
    EXPECT_EQ(fake_.rulersSent[0], expected);
}

TEST_F(ParagraphDialog, AnExistingPositionEnablesDeleteAndDisablesAdd) {
    Run([](Dialog& d) {
        AddTab(d, "2");
        AddTab(d, "1");
        // The match goes by value and not by spelling: 2,000 finds the stop typed as 2.
        d.setText(kTabs, "2,000");
        EXPECT_TRUE(d.isEnabled(kDelete));
        EXPECT_FALSE(d.isEnabled(kAdd));
        d.setText(kTabs, "3");
        EXPECT_FALSE(d.isEnabled(kDelete));
        EXPECT_TRUE(d.isEnabled(kAdd));
        d.setText(kTabs, "1");
        d.press(kDelete);
        d.pressOk();
    });
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    const std::vector<RulerStop> expected = {{2000, 0}};
    EXPECT_EQ(fake_.rulersSent[0], expected);
}

TEST_F(ParagraphDialog, DeleteAllThenAddSendsOnlyTheNewTab) {
    fake_.ruler = {{1000, 0}, {2000, 3}};
    Run([](Dialog& d) {
        EXPECT_TRUE(d.isEnabled(kDeleteAll));
        d.press(kDeleteAll);
        EXPECT_FALSE(d.isEnabled(kDeleteAll));
        AddTab(d, "4");
        d.pressOk();
    });
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    const std::vector<RulerStop> expected = {{4000, 0}};
    EXPECT_EQ(fake_.rulersSent[0], expected);
}

TEST_F(ParagraphDialog, TheTwoHundredFiftyThirdTabStopIsRefused) {
    for (int i = 0; i < kRtcMaxTabStops; ++i) fake_.ruler.push_back({1000 * (i + 1), 0});
    const int beeps = kw::test::beeps();
    Run([](Dialog& d) {
        AddTab(d, "0,5");
        d.pressOk();
    });
    EXPECT_EQ(kw::test::beeps(), beeps + 1);
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    EXPECT_EQ(fake_.rulersSent[0].size(), static_cast<size_t>(kRtcMaxTabStops));
    // The refused stop at 500 would sort ahead of the others, so 1000 at the front shows that it
    // was not let in.
    EXPECT_EQ(fake_.rulersSent[0].front().position, 1000);
}

TEST_F(ParagraphDialog, APositionTooLongForItsEntryIsRefused) {
    const int beeps = kw::test::beeps();
    Run([](Dialog& d) {
        AddTab(d, "12345678,5");
        d.pressOk();
    });
    EXPECT_EQ(kw::test::beeps(), beeps + 1);
    ASSERT_EQ(fake_.rulersSent.size(), 1u);
    EXPECT_TRUE(fake_.rulersSent[0].empty());
}

TEST_F(ParagraphDialog, ANegativeStandardTabBecomesPositiveOnLeavingTheField) {
    Run([](Dialog& d) {
        d.setText(kStandardTab, "-1");
        // The field is corrected as the focus leaves it, so the script tabs out before it reads
        // the text.
        d.key(VK_TAB);
        EXPECT_EQ(d.text(kStandardTab), "1,000");
        d.pressOk();
    });
    EXPECT_EQ(fake_.LastParam(VXM_SETDEFAULTTAB), 1000);
}

} // namespace
} // namespace kw::rtc::test
