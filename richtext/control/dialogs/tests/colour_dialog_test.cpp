/*
 * Runs the colour dialogs modally with scripted answers and checks both the returned number and
 * the colour left in the caller's variable. Each script is handed to onDialog before the dialog
 * call, which returns only once the script has closed the dialog.
 */
#include "dialog_fixture.h"
#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/dialogs/dialog_templates.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kList = 602;

// Sends only the notification, with the list's handle in the low word and the code in the high
// word. It selects nothing, so the tests select an item first.
void DoubleClick(Dialog& d, int id) {
    SendMessage(d.hwnd(), WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(d.item(id), LBN_DBLCLK));
}

class ColourDialog : public DialogDesk {};

TEST_F(ColourDialog, AColourOutsideThePaletteOpensOnBlack) {
    // This value matches no palette entry, so the list falls back to item 15, which OK then
    // returns.
    uint32_t colour = 0x123456;
    onDialog(kColourDialog, [](Dialog& d) {
        EXPECT_EQ(SendMessage(d.item(kList), LB_GETCURSEL, 0, 0), 15);
        EXPECT_EQ(SendMessage(d.item(kList), LB_GETCOUNT, 0, 0), kRtcPaletteSize);
        d.pressOk();
    });
    EXPECT_EQ(COLORDIALOGBOX(parent(), &colour), 15);
}

TEST_F(ColourDialog, TheColourFollowsTheSelectionAndCancelKeepsIt) {
    uint32_t colour = 0x0000FF;
    onDialog(kColourDialog, [&](Dialog& d) {
        EXPECT_EQ(SendMessage(d.item(kList), LB_GETCURSEL, 0, 0), 0);
        d.select(kList, 4);
        // The caller's variable changes while the dialog is still open; Cancel returns -1 but does
        // not restore it.
        EXPECT_EQ(colour, 0x00FF00u);
        d.pressCancel();
    });
    EXPECT_EQ(COLORDIALOGBOX(parent(), &colour), -1);
    EXPECT_EQ(colour, 0x00FF00u);
}

TEST_F(ColourDialog, ADoubleClickAnswersThatSwatchsPosition) {
    uint32_t colour = 0;
    onDialog(kColourDialog, [](Dialog& d) {
        d.select(kList, 9);
        DoubleClick(d, kList);
    });
    EXPECT_EQ(COLORDIALOGBOX(parent(), &colour), 9);
    EXPECT_EQ(colour, kRtcPalette[9]);
}

// List 1601 works on colours[0] and list 1602 on colours[1]. The result is 0 for Cancel and 1 for
// a double click, not a swatch position as in the single-list dialog.
TEST_F(ColourDialog, TheBackgroundDialogKeepsOneColourPerList) {
    uint32_t colours[2] = {0xFFFFFF, 0xC0C0C0};
    onDialog(kBackColourDialog, [](Dialog& d) {
        EXPECT_EQ(SendMessage(d.item(1601), LB_GETCURSEL, 0, 0), 14);
        EXPECT_EQ(SendMessage(d.item(1602), LB_GETCURSEL, 0, 0), 12);
        d.select(1602, 2);
        d.pressCancel();
    });
    EXPECT_EQ(RtcShowBackColorDialog(parent(), colours), 0);
    EXPECT_EQ(colours[0], 0xFFFFFFu);
    EXPECT_EQ(colours[1], 0x00FFFFu);
    onDialog(kBackColourDialog, [](Dialog& d) {
        d.select(1601, 0);
        DoubleClick(d, 1601);
    });
    EXPECT_EQ(RtcShowBackColorDialog(parent(), colours), 1);
    EXPECT_EQ(colours[0], 0x0000FFu);
}

} // namespace
} // namespace kw::rtc::test
