/*
 * Opens the font dialog on a prepared record, answers it from a script and checks the lists it
 * shows and the record it leaves. The script runs while FONTDIALOGBOX is blocking, and as the
 * dialog works on the caller's record, some tests watch fields change before OK is pressed. The
 * faces and sizes listed depend on the device entry in the windows section of the profile, so a
 * test that needs another printer writes that entry before it opens the dialog. Sizes are stored
 * in quarter points and shown in points with a decimal sign.
 */
#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/font_dialog.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kBold = 601, kColours = 602, kFaces = 603, kItalic = 604, kSizes = 606, kScreenFonts = 609;

class FontDialog : public DialogDesk {
protected:
    static RtcFontDialogData Record(const char* face, int16_t quarterPoints) {
        RtcFontDialogData data{};
        // Sizes are quarter points, so 42 stands for 10.5 points. The face is copied with strcpy
        // and has to fit lfFaceName together with its terminator.
        data.font.nSize = quarterPoints;
        std::strcpy(data.font.lf.lfFaceName, face);
        data.font.lf.lfWeight = 400;
        return data;
    }
    int16_t Run(RtcFontDialogData& data, std::function<void(Dialog&)> answer) {
        onDialog(kFontDialog, std::move(answer));
        const int16_t result = FONTDIALOGBOX(parent(), &data);
        // Every test of this fixture goes through here, so the two handles are checked after OK
        // and after Cancel alike.
        EXPECT_EQ(data.enumContext, 0) << "the dialog frees its enumeration";
        EXPECT_EQ(data.controlFont, 0);
        return result;
    }
    static std::vector<std::string> Items(const Dialog& d, int id) {
        std::vector<std::string> items;
        const auto count = SendMessage(d.item(id), CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessage(d.item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    }
};

TEST_F(FontDialog, OpensOnItsRecordsFaceSizeAndStyle) {
    RtcFontDialogData data = Record("Times New Roman", 42);
    data.font.lf.lfWeight = 700;
    data.font.lf.lfItalic = 1;
    data.font.crColor = 0x00FF00;
    EXPECT_EQ(Run(data, [](Dialog& d) {
                  EXPECT_EQ(d.text(kFaces), "Times New Roman");
                  EXPECT_EQ(d.text(kSizes), "10,50");
                  EXPECT_TRUE(d.isChecked(kBold));
                  EXPECT_TRUE(d.isChecked(kItalic));
                  EXPECT_EQ(SendMessage(d.item(kColours), LB_GETCURSEL, 0, 0), 4);
                  d.pump();
                  DialogPicture(d.hwnd(), "font");
                  d.pressOk();
              }),
              1);
    EXPECT_STREQ(data.font.lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(data.font.nSize, 42);
}

TEST_F(FontDialog, ARecordOfNoSizeOpensOnTheFirstFaceAndItsFirstSize) {
    RtcFontDialogData data = Record("", 0);
    std::string first;
    Run(data, [&](Dialog& d) {
        first = Items(d, kFaces).at(0);
        EXPECT_EQ(d.text(kFaces), first);
        d.pressOk();
    });
    EXPECT_EQ(std::string(data.font.lf.lfFaceName), first);
    // 8 points are 32 quarter points. The 0 in the record must not survive OK when there is a face
    // to choose, unlike in the next test, where there is none.
    EXPECT_EQ(data.font.nSize, 8 * 4);
}

TEST_F(FontDialog, WithoutAPrinterOrScreenFontsThereIsNoFaceAndTheRecordStaysAsItWas) {
    WriteProfileString("windows", "device", nullptr);
    RtcFontDialogData data = Record("Arial", 0);
    // The height serves as a marker: with no face to realise, OK must not put a computed height in
    // its place.
    data.font.lf.lfHeight = -13;
    const RtcFontDialogData before = data;
    EXPECT_EQ(Run(data, [](Dialog& d) {
                  EXPECT_TRUE(Items(d, kFaces).empty());
                  EXPECT_TRUE(Items(d, kSizes).empty());
                  d.pressOk();
              }),
              1);
    EXPECT_EQ(std::memcmp(&data.font, &before.font, sizeof data.font), 0);
}

TEST_F(FontDialog, TypedSizesAreReadInQuarterPointsAndTooLargeOnesIgnored) {
    WriteProfileString("intl", "sDecimal", ".");
    RtcFontDialogData data = Record("Arial", 48);
    Run(data, [&](Dialog& d) {
        // 10.3 points are 41.2 quarter points, kept as 41. Leaving the field rewrites it from the
        // stored value, 41 / 4 = 10.25.
        d.setText(kSizes, "10.3");
        EXPECT_EQ(data.font.nSize, 41);
        d.key(VK_TAB);
        EXPECT_EQ(d.text(kSizes), "10.25");
        // Typed a key at a time: the 12 on the way stands, 127 is ignored.
        d.setText(kSizes, "127");
        // The size was 41 before this, so 48 shows that the 12 on the way was read as 12 * 4 and
        // that the full 127 left it alone.
        EXPECT_EQ(data.font.nSize, 48);
        d.pressOk();
    });
    EXPECT_EQ(data.font.nSize, 48);
    EXPECT_LT(data.font.lf.lfHeight, 0) << "the character height the printer realised";
}

TEST_F(FontDialog, ARasterPrinterFaceListsExactlyItsSizesAndAScalingPrinterTheStandardOnes) {
    RtcFontDialogData data = Record("Draft", 40);
    WriteProfileString("windows", "device", "Test Dot Matrix,KWPRN,LPT1:");
    Run(data, [&](Dialog& d) {
        const auto sizes = Items(d, kSizes);
        ASSERT_EQ(sizes.size(), 3u);
        // The cell heights the printer reports, in points.
        auto points = [](std::string s) { return std::stod(s.replace(s.find(','), 1, ".")); };
        EXPECT_EQ(sizes[0], "11,50");
        // The sizes are compared as numbers, since as strings 9,50 would rank after 11,50. The
        // conversion needs a comma in the text, because replace throws when find comes back
        // without one.
        EXPECT_LT(points(sizes[0]), points(sizes[1]));
        EXPECT_LT(points(sizes[1]), points(sizes[2]));
        d.pressCancel();
    });
    WriteProfileString("windows", "device", "Test Printer,KWPRN,LPT1:");
    data = Record("Arial", 40);
    Run(data, [&](Dialog& d) {
        const auto sizes = Items(d, kSizes);
        ASSERT_EQ(sizes.size(), static_cast<size_t>(kRtcStandardSizeCount));
        EXPECT_EQ(sizes.front(), "8");
        EXPECT_EQ(sizes.back(), "72");
        d.pressCancel();
    });
}

TEST_F(FontDialog, ScreenFontsAddTheDisplaysRasterFacesOnly) {
    RtcFontDialogData data = Record("Arial", 48);
    Run(data, [&](Dialog& d) {
        const auto before = Items(d, kFaces);
        EXPECT_EQ(std::count(before.begin(), before.end(), "MS Sans Serif"), 0);
        d.check(kScreenFonts, true);
        const auto after = Items(d, kFaces);
        // One entry of each is expected: the display's faces are merged into the list, and Arial,
        // which was there already, must not appear twice.
        EXPECT_EQ(std::count(after.begin(), after.end(), "MS Sans Serif"), 1);
        EXPECT_EQ(std::count(after.begin(), after.end(), "Arial"), 1);
        EXPECT_EQ(d.text(kFaces), "Arial") << "the face shown stays";
        d.select(kFaces, "MS Sans Serif");
        // The source of the face is in the record as soon as the face is selected, before OK.
        EXPECT_EQ(data.source, 1);
        d.pressOk();
    });
    EXPECT_EQ(data.screenFonts, 1);
    EXPECT_STREQ(data.font.lf.lfFaceName, "MS Sans Serif");
}

TEST_F(FontDialog, CancelAnswersZeroAndKeepsTheChosenColour) {
    RtcFontDialogData data = Record("Arial", 48);
    EXPECT_EQ(Run(data, [](Dialog& d) {
                  // LB_SETCURSEL sends the dialog no selection notice, so the colour found in the
                  // record stems from the select that follows. It is stored at once, which is why
                  // Cancel does not take it back.
                  SendMessage(d.item(kColours), LB_SETCURSEL, 0, 0);
                  d.select(kColours, 8);
                  d.pressCancel();
              }),
              0);
    EXPECT_EQ(data.font.crColor, kRtcPalette[8]);
}

TEST_F(FontDialog, ATypedFaceThePrinterLacksKeepsItsName) {
    RtcFontDialogData data = Record("Arial", 48);
    Run(data, [](Dialog& d) {
        d.setText(kFaces, "Nofont");
        d.pressOk();
    });
    EXPECT_STREQ(data.font.lf.lfFaceName, "Nofont");
    EXPECT_GT(data.font.nSize, 0);
}

} // namespace
} // namespace kw::rtc::test
