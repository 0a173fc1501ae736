/*
 * Tests the helpers the dialogs share: numbers to and from text, centring, and exact combo lookup.
 * The number helpers follow the sDecimal profile setting, so tests that depend on it write it
 * first, and a change takes effect on the next call.
 */
#include <string>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/dialog_shared.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The profile lives on the desktop's drives.
class NumberText : public DialogDesk {};

TEST_F(NumberText, QuarterPointsParseAndShowWithTheUsersSeparator) {
    WriteProfileString("intl", "sDecimal", ",");
    // Fractions go to the nearest quarter: 10,12 falls to 40 quarters, 10,13 rises to 41, and 10,9
    // carries over to 44, shown as 11. With a comma as separator the dot in 10.3 is passed over,
    // giving 103 and so 412 quarters.
    struct Case {
        const char* text;
        int32_t quarters;
        const char* shown;
    } cases[] = {
        {"10,3", 41, "10,25"}, {"10,9", 44, "11"},   {"12 pt", 48, "12"}, {"10,12", 40, "10"},
        {"10,13", 41, "10,25"}, {"10,62", 42, "10,50"}, {"10,87", 43, "10,75"}, {"10.3", 412, "103"},
        {"", 0, "0"},
    };
    for (const Case& c : cases) {
        char shown[kRtcNumberTextSize];
        EXPECT_EQ(RtcParseQuarterPoints(c.text), c.quarters) << c.text;
        EXPECT_STREQ(RtcFormatQuarterPoints(shown, c.quarters), c.shown) << c.text;
    }
    WriteProfileString("intl", "sDecimal", ".");
    EXPECT_EQ(RtcParseQuarterPoints("10.3"), 41);
}

TEST_F(NumberText, ThousandthsKeepTheirSignAndThreeDigits) {
    WriteProfileString("intl", "sDecimal", ",");
    struct Case {
        int32_t value;
        const char* shown;
    } cases[] = {{-250, "-0,250"}, {1500, "1,500"}, {-1250, "-1,250"}, {0, "0,000"}, {7, "0,007"}, {-7, "-0,007"}};
    for (const Case& c : cases) {
        char shown[kRtcNumberTextSize];
        // Division truncates towards zero, so -1250 splits into -1 and -250, while -250 splits
        // into 0 and -250. There the sign survives only in the fraction, which is why the parser
        // must return a signed fraction too.
        RtcFormatDecimal(shown, c.value / 1000, c.value % 1000, 3);
        EXPECT_STREQ(shown, c.shown);
        int32_t fraction = 0;
        const int32_t integer = RtcParseDecimal(shown, 3, &fraction);
        EXPECT_EQ(integer * 1000 + fraction, c.value) << shown;
    }
    // Starts at 1 so that a fraction left unwritten would show. The single digit of -0,5 counts as
    // 500 thousandths.
    int32_t fraction = 1;
    EXPECT_EQ(RtcParseDecimal("-0,5", 3, &fraction), 0);
    EXPECT_EQ(fraction, -500);
    EXPECT_EQ(RtcParseDecimal("2,12345", 3, &fraction), 2);
    EXPECT_EQ(fraction, 123);
}

TEST_F(NumberText, WithoutADecimalSettingTheSeparatorIsAComma) {
    // A null value deletes the entry, which leaves the helper to its default.
    WriteProfileString("intl", "sDecimal", nullptr);
    EXPECT_EQ(RtcDecimalSeparator(), ',');
    char shown[kRtcNumberTextSize];
    EXPECT_STREQ(RtcFormatQuarterPoints(shown, 41), "10,25");
}

TEST_F(NumberText, IntegersSkipLeadingBlanksAndStopAtTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{" \t\n-42x7", -42}, {"17", 17}, {"a5", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(RtcParseInt(c.text), c.value) << c.text;
}

class DialogPlacement : public DialogDesk {};

// Centring a 4000 by 3000 window on a smaller screen would give negative coordinates; they are
// held at 0. The window is created hidden, so the last check shows that centring also makes it
// visible.
TEST_F(DialogPlacement, ADialogLargerThanTheScreenIsPlacedAtTheOrigin) {
    const HWND big = CreateWindow("Static", "", WS_POPUP, 50, 50, 4000, 3000, parent(), 0, library_, nullptr);
    RtcCentreDialog(parent(), big);
    RECT r{};
    GetWindowRect(big, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_TRUE(IsWindowVisible(big));
    DestroyWindow(big);
}

// Without a sort style the items keep their order of insertion, 0 to 2. The lookup must tell
// "Arial" from "arial" and refuse the prefix "Aria", where CB_FINDSTRING would accept both.
TEST_F(DialogPlacement, ComboStringsAreFoundExactly) {
    const HWND combo = CreateWindow("ComboBox", "", WS_CHILD | CBS_SIMPLE, 0, 0, 100, 100, parent(), 3, library_,
                                    nullptr);
    for (const char* s : {"Arial", "arial", "Arial Black"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(RtcFindComboString(combo, "arial"), 1);
    EXPECT_EQ(RtcFindComboString(combo, "Arial Black"), 2);
    EXPECT_EQ(RtcFindComboString(combo, "Aria"), -1);
    DestroyWindow(combo);
}

} // namespace
} // namespace kw::rtc::test
