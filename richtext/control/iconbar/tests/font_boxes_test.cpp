/*
 * Drives the face and size boxes of an icon bar with typing, keys, the mouse and window messages,
 * then compares the text in the boxes, the font record the bar answers with and the notification
 * codes its parent hears. Sizes in those records are in quarter points, so 42 stands for 10.5
 * points. Record builds a font, Show hands it to the bar, and PixelsOf and QuarterPointsOf work
 * out expected conversions here instead of asking the library. The bar is new for each test, but
 * the rows of a case table share it, so a row must first set whatever it depends on.
 */
#include <cstring>
#include <string>
#include <vector>

#include "icon_bar_fixture.h"
#include "richtext/control/dialogs/font_dialog.h"
#include "testkit/hooks.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class FontBoxes : public IconBarDesk {
protected:
    // A printerFont of 1 says the font belongs to the printer, 0 to the display.
    // ICBM_GETFONTSOURCE answers the other way round: 0 for a printer face, 1 for a display face.
    // The record is a by-value parameter, so its address holds for the length of the SendMessage
    // and no longer.
    void Show(WPARAM printerFont, FontRecord font) {
        SendMessage(bar_, ICBM_SETFONT, printerFont, reinterpret_cast<LPARAM>(&font));
    }
};

// Rounded to the nearest pixel; quarter points to the nearest quarter.
int PixelsOf(int quarterPoints, int dpi) {
    // 288 is 72 points times 4 quarters. The factor 10 keeps one decimal digit for the rounding:
    // 41 quarter points at 96 dpi give 136 tenths, plus 5 is 141, so 14 pixels.
    return (quarterPoints * dpi * 10 / 288 + 5) / 10;
}
int QuarterPointsOf(int pixels, int dpi) {
    // Works in hundredths of a point: 16 pixels at 300 dpi are 384, so r is 84, which counts as
    // three quarters and gives 3 * 4 + 3 = 15. An r above 87 yields 4 quarters and so carries into
    // the next whole point.
    const int hundredths = pixels * 7200 / dpi, r = hundredths % 100;
    return hundredths / 100 * 4 + (r < 13 ? 0 : r < 38 ? 1 : r < 63 ? 2 : r <= 87 ? 3 : 4);
}

FontRecord Record(const char* face, int16_t quarterPoints, int16_t height = 0) {
    FontRecord f{};
    f.nSize = quarterPoints;
    f.lf.lfHeight = height;
    f.lf.lfWeight = 400;
    // The record starts zeroed and the copy stops one byte short, so a long face name is cut but
    // still terminated.
    std::strncpy(f.lf.lfFaceName, face, sizeof f.lf.lfFaceName - 1);
    return f;
}

int PrinterDpi() {
    // An information context is enough to ask the driver for its resolution. Expected values
    // follow from what it reports, so no printer dpi is written into the tests.
    const HDC ic = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    const int dpi = GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
    return dpi;
}

TEST(SizeText, ReadsDigitsTheFirstSeparatorAndTwoFractionDigits) {
    struct Case {
        const char* text;
        int16_t quarterPoints;
    };
    // Characters that are neither digits nor the separator are skipped, hence "-5" reads as 5
    // points and "1 2" as 12. Digits after the second decimal are dropped: "10,257" is 10.25
    // points, or 41. Results stop at 0x7FFF instead of wrapping: 16400 points would be 65600
    // quarters, which 16 bits would turn into 64. "8191,75" reaches that limit exactly, as 8191 *
    // 4 + 3 = 32767.
    const Case cases[] = {
        {"10", 40},        {"10,3", 41},    {"10,257", 41},  {"-5", 20},      {"abc", 0},     {"", 0},
        {",5", 2},         {"12,", 48},     {"1,2,3", 5},    {"10,12", 40},   {"10,13", 41},  {"10,87", 43},
        {"10,88", 44},     {"127,88", 512}, {"1 2", 48},     {"99999", 0x7FFF}, {"16400", 0x7FFF},
        {"8191,75", 0x7FFF}, {"8191,5", 32766},
    };
    for (const Case& c : cases) EXPECT_EQ(RtcParseSizeText(c.text), c.quarterPoints) << '"' << c.text << '"';
    // A null pointer reads as 0, the same as empty text.
    EXPECT_EQ(RtcParseSizeText(nullptr), 0);
}

class SizeTextSeparator : public kw::test::Desktop {};

TEST_F(SizeTextSeparator, IsTheUsersDecimalSeparatorReadAtEachUse) {
    // The setting is changed between calls with no message sent, so a parser that kept the
    // separator from an earlier call would fail here. With a point as separator "10,5" has no
    // fraction at all: its digits join to 105 points, or 420 quarters.
    WriteProfileString("intl", "sDecimal", ".");
    EXPECT_EQ(RtcParseSizeText("10.5"), 42);
    EXPECT_EQ(RtcParseSizeText("10,5"), 420) << "a comma is then only skipped";
    // Writing a null value removes the key, which leaves the parser to its default.
    WriteProfileString("intl", "sDecimal", nullptr);
    EXPECT_EQ(RtcParseSizeText("10,5"), 42) << "a comma without a setting";
}

TEST_F(FontBoxes, ListTheFacesWithTheFirstShownAndTheSizesItOffers) {
    const auto faces = Items(kIconNameBoxId);
    ASSERT_GE(faces.size(), 2u);
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    // A new bar has been given no font, so it shows the first entry of the sorted list. Filling
    // the boxes must not reach the parent as a change, which the last check of the test covers.
    EXPECT_EQ(Text(kIconNameBoxId), faces[0]);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "MS Sans Serif"), 1) << "the display pass always runs";
    const auto sizes = Items(kIconSizeBoxId);
    ASSERT_EQ(sizes.size(), static_cast<size_t>(kRtcStandardSizeCount)) << "the test printer scales";
    EXPECT_EQ(sizes.front(), "8");
    EXPECT_EQ(sizes.back(), "72");
    EXPECT_TRUE(Sent().empty());
}

// The accepted range ends below 128 points: 127.5 is taken as 510 quarters, while 128 beeps, as
// does 0. A refused size sends no code, leaves the typed text in place and keeps the focus in the
// edit field, so the user can correct it.
TEST_F(FontBoxes, EnterTakesATypedSizeInQuarterPointsOrBeepsAtOneOutOfRange) {
    struct Case {
        const char* typed;
        const char* shown;
        int16_t size; // 0: the description keeps what typing left
        int told, beeps;
    };
    const Case cases[] = {
        {"10,3", "10,25", 41, 1, 0},
        {"12", "12", 48, 1, 0},
        {"127,5", "127,50", 510, 1, 0},
        {"200", "200", 0, 0, 1},
        {"128", "128", 0, 0, 1},
        {"0", "0", 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Restores face and size for each row, since typing in the row before has already altered
        // the description. The 1 makes it a printer font, which is why the expected height below
        // uses the printer's dpi.
        Show(1, Record("Arial", 40));
        TypeInto(kIconSizeBoxId, c.typed);
        // The beep counter is not reset here, so the row compares it with its value before Enter.
        // Recorded notifications are cleared for the same reason.
        const int beepsBefore = kw::test::beeps();
        parent_->clear();
        input_.tap(VK_RETURN);
        EXPECT_EQ(SentCount(ICBN_SIZE), c.told) << c.typed;
        EXPECT_EQ(kw::test::beeps() - beepsBefore, c.beeps) << c.typed;
        EXPECT_EQ(Text(kIconSizeBoxId), c.shown) << c.typed;
        EXPECT_EQ(GetFocus(), Edit(kIconSizeBoxId)) << c.typed;
        if (c.size) {
            EXPECT_EQ(Font().nSize, c.size) << c.typed;
            EXPECT_STREQ(Font().lf.lfFaceName, "Arial") << c.typed;
            EXPECT_EQ(Font().lf.lfHeight, PixelsOf(c.size, PrinterDpi())) << c.typed;
        }
    }
}

// The bar reads the size text again after each key. For "300" it sees 3, then 30, then 300; the
// first two are in range and are stored, the last is not, so the record stays at 30 * 4 = 120.
TEST_F(FontBoxes, TypingChangesTheDescriptionButTellsNobody) {
    Show(1, Record("Arial", 40));
    TypeInto(kIconSizeBoxId, "14");
    EXPECT_EQ(Font().nSize, 56);
    TypeInto(kIconSizeBoxId, "300");
    EXPECT_EQ(Font().nSize, 120) << "30 points on the way; 300 is left alone";
    EXPECT_TRUE(Sent().empty());
}

// Losing the focus rewrites the text from its parsed value. "9,9" has 90 hundredths, which round
// up to four quarters, so it becomes "10"; "abc" parses to 0 and is shown as such without a
// refusal.
TEST_F(FontBoxes, LeavingTheSizeBoxShowsWhatItsTextReadsAs) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"abc", "0"}, Case{"10,257", "10,25"}, Case{"-5", "5"}, Case{"9,9", "10"}}) {
        TypeInto(kIconSizeBoxId, c.typed);
        SetFocus(Child(kIconNameBoxId));
        EXPECT_EQ(Text(kIconSizeBoxId), c.shown) << c.typed;
    }
    EXPECT_TRUE(Sent().empty());
}

// The key must act once: if both the edit field and the bar's own handling took it, "1" would be
// left.
TEST_F(FontBoxes, BackspaceTakesExactlyOneCharacter) {
    TypeInto(kIconSizeBoxId, "123");
    input_.tap(VK_BACK);
    EXPECT_EQ(Text(kIconSizeBoxId), "12");
}

// Moving through an open list updates the record that ICBM_GETFONT returns, but the parent hears
// nothing until the choice is confirmed. Enter then sends ICBN_FACE a single time.
TEST_F(FontBoxes, DownInTheOpenNameListSendsNothingUntilEnter) {
    const auto faces = Items(kIconNameBoxId);
    ASSERT_GE(faces.size(), 2u);
    SetFocus(Child(kIconNameBoxId));
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    input_.tap(VK_DOWN);
    EXPECT_EQ(Selected(kIconNameBoxId), 1);
    EXPECT_EQ(Font().lf.lfFaceName, faces[1]) << "the description follows the list";
    EXPECT_TRUE(Sent().empty());
    input_.tap(VK_RETURN);
    EXPECT_EQ(Sent(), std::vector<WORD>{ICBN_FACE});
    EXPECT_EQ(Font().lf.lfFaceName, faces[1]);
}

TEST_F(FontBoxes, AFaceChosenWithTheMouseTellsAtOnce) {
    const auto faces = Items(kIconNameBoxId);
    ASSERT_GE(faces.size(), 2u);
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    // Both combo boxes have a list of this class and the lookup names no owner, so the list wanted
    // is dropped first.
    const HWND list = FindWindow("ComboLBox", nullptr);
    RECT item{};
    // The item rectangle is in the list's client coordinates, which are also what the click takes.
    // Index 1 differs from the face shown at the start, so the click makes a real change.
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    input_.click(list, item.left + 5, (item.top + item.bottom) / 2);
    EXPECT_EQ(SentCount(ICBN_FACE), 1);
    EXPECT_EQ(Text(kIconNameBoxId), faces[1]);
}

// Tab in the name box confirms the face even when it was not edited, then moves on. Tab in the
// size box returns to the name box without a code, and Escape sends none either.
TEST_F(FontBoxes, TabMovesBetweenTheBoxesAndTellsOnlyTheFace) {
    SetFocus(Child(kIconNameBoxId));
    input_.tap(VK_TAB);
    EXPECT_EQ(Sent(), std::vector<WORD>{ICBN_FACE});
    EXPECT_EQ(GetFocus(), Edit(kIconSizeBoxId));
    parent_->clear();
    input_.tap(VK_TAB);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(GetFocus(), Edit(kIconNameBoxId));
    input_.tap(VK_ESCAPE);
    EXPECT_TRUE(Sent().empty());
}

// Besides sending the code, Enter must leave the list on the matching item, so the text, the
// selection and the record agree.
TEST_F(FontBoxes, ATypedFaceIsTakenOnEnter) {
    TypeInto(kIconNameBoxId, "Times New Roman");
    EXPECT_TRUE(Sent().empty());
    input_.tap(VK_RETURN);
    EXPECT_EQ(Sent(), std::vector<WORD>{ICBN_FACE});
    EXPECT_STREQ(Font().lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(Items(kIconNameBoxId).at(static_cast<size_t>(Selected(kIconNameBoxId))), "Times New Roman");
    EXPECT_EQ(SendMessage(bar_, ICBM_GETFONTSOURCE, 0, 0), 0) << "a printer face";
}

TEST_F(FontBoxes, ShowingAFontOfNoSizeTakesItFromItsHeightOnItsDevice) {
    struct Case {
        WPARAM printer;
        int dpi;
    };
    // The same height means different sizes on different devices, and the flag given with the font
    // picks the dpi used.
    for (const Case& c : {Case{0, 96}, Case{1, PrinterDpi()}}) {
        Show(c.printer, Record("Arial", 0, -16));
        EXPECT_EQ(Font().nSize, QuarterPointsOf(16, c.dpi)) << c.printer;
    }
    // The loop ended with the printer, so the display font is shown again: 16 * 72 / 96 = 12
    // points, or 48 quarters, a size the list can select.
    Show(0, Record("Arial", 0, -16));
    EXPECT_EQ(Font().nSize, 48) << "12 points at 96 dpi";
    EXPECT_EQ(Text(kIconSizeBoxId), "12");
    EXPECT_EQ(Items(kIconSizeBoxId).at(static_cast<size_t>(Selected(kIconSizeBoxId))), "12");
    EXPECT_EQ(Text(kIconNameBoxId), "Arial");
    EXPECT_TRUE(Sent().empty());
}

// For a face missing from the list the bar has only the caller's word for its source. For a listed
// face the list decides: Arial passed as a display font still answers 0.
TEST_F(FontBoxes, AnUnlistedFaceIsShownWithNoItemAndItsSourceFromTheCaller) {
    for (WPARAM printer : {0, 1}) {
        Show(printer, Record("Nofont", 42));
        EXPECT_EQ(Text(kIconNameBoxId), "Nofont");
        EXPECT_EQ(Selected(kIconNameBoxId), -1);
        EXPECT_EQ(SendMessage(bar_, ICBM_GETFONTSOURCE, 0, 0), printer ? 0 : 1);
        EXPECT_EQ(Text(kIconSizeBoxId), "10,50");
    }
    Show(0, Record("MS Sans Serif", 32));
    EXPECT_EQ(SendMessage(bar_, ICBM_GETFONTSOURCE, 0, 0), 1) << "a display face";
    Show(0, Record("Arial", 32));
    EXPECT_EQ(SendMessage(bar_, ICBM_GETFONTSOURCE, 0, 0), 0) << "listed from the printer";
}

// Typing an unknown name fills the size box with standard sizes but leaves the face in the record
// at Arial. Item 1 is 9 points, so the click stores 36 quarters; height and italic stay as given,
// unlike a size confirmed with Enter, which recomputes the height.
TEST_F(FontBoxes, ASizeChosenForAFaceWithoutSizesChangesOnlyTheSize) {
    FontRecord shown = Record("Arial", 40, -13);
    shown.lf.lfItalic = 1;
    SendMessage(bar_, ICBM_SETFONT, 1, reinterpret_cast<LPARAM>(&shown));
    TypeInto(kIconNameBoxId, "Nofont");
    ASSERT_FALSE(Items(kIconSizeBoxId).empty()) << "standard sizes for a face without sizes";
    SendMessage(Child(kIconSizeBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = FindWindow("ComboLBox", nullptr);
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    input_.click(list, item.left + 5, (item.top + item.bottom) / 2);
    EXPECT_EQ(SentCount(ICBN_SIZE), 1);
    const FontRecord font = Font();
    EXPECT_EQ(font.nSize, 9 * 4);
    EXPECT_STREQ(font.lf.lfFaceName, "Arial");
    EXPECT_EQ(font.lf.lfHeight, -13);
    EXPECT_EQ(font.lf.lfItalic, 1);
}

TEST_F(FontBoxes, ARasterPrinterFaceListsItsOwnSizesAndAScalingPrinterTheStandardOnes) {
    WriteProfileString("windows", "device", "Test Dot Matrix,KWPRN,LPT1:");
    // The bar looks at the device setting again when this message names the section. Here it is
    // written "Windows" and further down "windows", so the comparison must ignore case.
    SendMessage(bar_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
    Show(1, Record("Draft", 46));
    const auto sizes = Items(kIconSizeBoxId);
    ASSERT_EQ(sizes.size(), 3u);
    // 46 quarter points are 11.5 points, a size this face offers itself, so the text matches item
    // 0 and that item is selected.
    EXPECT_EQ(sizes[0], "11,50");
    EXPECT_EQ(Text(kIconSizeBoxId), "11,50");
    EXPECT_EQ(Selected(kIconSizeBoxId), 0);
    WriteProfileString("windows", "device", "Test Printer,KWPRN,LPT1:");
    SendMessage(bar_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    Show(1, Record("Arial", 46));
    EXPECT_EQ(Items(kIconSizeBoxId).size(), static_cast<size_t>(kRtcStandardSizeCount));
}

// The printer entry is removed first, so a rebuild at the wrong moment would show up as a shorter
// list. Another section's name and a null section must both leave the list as it was.
TEST_F(FontBoxes, OnlyAWindowsChangeRebuildsTheLists) {
    const auto before = Items(kIconNameBoxId);
    WriteProfileString("windows", "device", nullptr);
    SendMessage(bar_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    SendMessage(bar_, WM_WININICHANGE, 0, 0);
    EXPECT_EQ(Items(kIconNameBoxId), before);
    SendMessage(bar_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    const auto after = Items(kIconNameBoxId);
    EXPECT_LT(after.size(), before.size()) << "no printer: the display's raster faces alone";
    EXPECT_EQ(std::count(after.begin(), after.end(), "MS Sans Serif"), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Arial"), 0);
    EXPECT_EQ(Text(kIconNameBoxId), after.at(0));
    EXPECT_EQ(Items(kIconSizeBoxId).size(), static_cast<size_t>(kRtcStandardSizeCount))
        << "nothing enumerated without a printer";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FontBoxes, TheSizeTextCanBeSetAloneAndTheListsClosed) {
    Show(1, Record("Arial", 48));
    // Only the displayed text follows this message: 41 quarters appear as "10,25" while the record
    // keeps 48 and the list stays on "12".
    SendMessage(bar_, ICBM_SETSIZETEXT, 41, 0);
    EXPECT_EQ(Text(kIconSizeBoxId), "10,25");
    EXPECT_EQ(Font().nSize, 48);
    EXPECT_EQ(Items(kIconSizeBoxId).at(static_cast<size_t>(Selected(kIconSizeBoxId))), "12");
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    SendMessage(Child(kIconSizeBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    SendMessage(bar_, ICBM_CLOSELISTS, 0, 0);
    EXPECT_FALSE(SendMessage(Child(kIconNameBoxId), CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(SendMessage(Child(kIconSizeBoxId), CB_GETDROPPEDSTATE, 0, 0));
}

// The list is queried directly, bypassing the combo box, to check its answers for text, length and
// searches. An index past the end gives LB_ERR, a null buffer gives 0, and the handle found while
// the list was open stays usable once it is closed.
TEST_F(FontBoxes, TheNameListAnswersFromTheFaceList) {
    const auto faces = Items(kIconNameBoxId);
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    const HWND list = FindWindow("ComboLBox", nullptr);
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, FALSE, 0);
    const auto last = static_cast<WPARAM>(faces.size() - 1);
    char name[64] = {};
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, last, reinterpret_cast<LPARAM>(name)),
              static_cast<LRESULT>(faces.back().size()));
    EXPECT_EQ(name, faces.back());
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, last + 1, reinterpret_cast<LPARAM>(name)), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0xFFFF, reinterpret_cast<LPARAM>(name)), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, 0), 0) << "no buffer";
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, last + 1, 0), LB_ERR);
    // The search starts at 5 yet finds index 1, so a start position does not hide earlier faces.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, 5, reinterpret_cast<LPARAM>(faces[1].c_str())), 1)
        << "from the start of the list";
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, 0xFFFF, reinterpret_cast<LPARAM>("Nofont")), LB_ERR);
    // The exact search found index 1 and the one after it found nothing, and the context still
    // holds 1. The context is a local handle, so it is opened inside WithState, where the
    // library's data segment is current.
    WithState([&](iconbar::IconBarState* s) {
        iconbar::ContextView ctx(s->enumContext);
        EXPECT_EQ(ctx->selectedFace, 1);
        EXPECT_EQ(GetProp(list, "LOPARAM"), s->enumContext);
        EXPECT_EQ(s->nameList, list);
    });
}

// The dropped list is 160 wide although the name box itself is 120, so its width does not come
// from the box.
TEST_F(FontBoxes, TheDroppedNameListAsksForItsOwnSize) {
    SendMessage(Child(kIconNameBoxId), CB_SHOWDROPDOWN, TRUE, 0);
    RECT r{};
    GetWindowRect(FindWindow("ComboLBox", nullptr), &r);
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(FontBoxes, WithoutAnEnumerationContextThereAreNoListsAndNoFontIsShown) {
    DestroyWindow(bar_);
    ext::FaultSpec spec;
    // Fails the allocation whose size equals that of the enumeration context and lets the others
    // through, so the bar's own state is still created.
    spec.predicate = [](const ext::FaultContext& c) { return c.size == sizeof(RtcFontEnumContext); };
    ext::ArmFault(ext::FaultPoint::LocalAlloc, spec);
    bar_ = Make();
    // Disarmed before the assertion, since a failing ASSERT returns at once and would leave the
    // fault set for later tests.
    ext::DisarmFault(ext::FaultPoint::LocalAlloc);
    ASSERT_NE(bar_, 0);
    EXPECT_TRUE(Items(kIconNameBoxId).empty());
    // Without the context the bar exists but takes no font: the record still reads as size 0, the
    // name stays blank, and a size confirmed with Enter tells the parent nothing.
    Show(0, Record("Arial", 48));
    EXPECT_EQ(Font().nSize, 0);
    EXPECT_EQ(Text(kIconNameBoxId), "");
    TypeInto(kIconSizeBoxId, "12");
    input_.tap(VK_RETURN);
    EXPECT_TRUE(Sent().empty());
}

} // namespace
} // namespace kw::rtc::test
