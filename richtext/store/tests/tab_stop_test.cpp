/*
 * Checks where a tab ends for the different ruler stops and for the default grid. TabEnd builds a
 * paragraph, gives it a ruler and measures the line up to and with the tab. A table of texts,
 * rulers and expected ends drives it, and a last test checks the default tab width by itself.
 */
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace kw::rtc::test {
namespace {

// Where the tab at `tabAt` of a one-line paragraph ends, in layout units from the text's left
// edge (font 0: 20 units a byte, 10 for ' ' and 'i').
class TabStopTest : public LayoutTest {
protected:
    int32_t TabEnd(const std::string& text, const std::vector<RulerEntry>& ruler, uint16_t tabAt) {
        es()->wTextWidth = 4000;
        const uint32_t pos = Para(text);
        if (!ruler.empty()) GiveRuler(pos, ruler);
        // Read after the ruler is given, because this copy would not show a later change.
        const LineRecord line = Line(pos);
        LineScope scope(doc(), es(), heap(), &ps_, pos, &line);
        int32_t screen = 0, layout = 0;
        // Measuring tabAt + 1 bytes takes in the tab, so the width is the place where it ends.
        MeasureLineWidth(scope, static_cast<uint16_t>(tabAt + 1), &screen, &layout);
        return layout;
    }
};

struct TabCase {
    const char* name;
    std::string text;
    std::vector<RulerEntry> ruler;
    uint16_t tabAt;
    int32_t end;
};

TEST_F(TabStopTest, TabsEndWhereTheirStopsSay) {
    const std::string at100 = "aaaaa";              // 100
    const std::string at450 = std::string(45, 'i'); // 450
    const std::string at500 = std::string(25, 'a'); // 500
    auto right = [](int32_t p, uint8_t kind = RULER_RIGHTTAB) { return RulerEntry{p, 0, kind, 0}; };
    // A right stop at 2000 ends the tab at 2000 - 15 * 20 = 1700, a centre stop at 2000 - 150 =
    // 1850, and a decimal stop puts "12" in front of it, at 2000 - 40 = 1960. A segment of 80
    // letters is 1600 wide and would have to start at 400, left of the text's end at 500, so the
    // tab gets no width.
    const std::vector<TabCase> cases = {
        {"default grid from 100", at100 + "\tx", {}, 5, 450},
        {"default grid from 450", at450 + "\tx", {}, 45, 900},
        {"left stop", at100 + "\tx", {right(300, RULER_LEFTTAB)}, 5, 300},
        {"text reaching a left stop exactly goes to the next",
         std::string(15, 'a') + "\tx",
         {right(300, RULER_LEFTTAB), right(600, RULER_LEFTTAB)},
         15,
         600},
        {"text reaching a right stop exactly goes to the next",
         at500 + "\t" + std::string(15, 'b'),
         {right(500), right(2000)},
         25,
         1700},
        {"right stop, 300 wide segment", at500 + "\t" + std::string(15, 'b'), {right(2000)}, 25, 1700},
        {"right stop, segment too wide", at500 + "\t" + std::string(80, 'b'), {right(2000)}, 25, 500},
        {"centre stop", at500 + "\t" + std::string(15, 'b'), {right(2000, RULER_CENTRETAB)}, 25, 1850},
        {"decimal on the separator", at500 + "\t12,50", {right(2000, RULER_DECIMALTAB)}, 25, 1960},
        {"decimal after the last digit", at500 + "\t1250", {right(2000, RULER_DECIMALTAB)}, 25, 1920},
        {"decimal ignores a separator after a letter",
         at500 + "\tx,5",
         {right(2000, RULER_DECIMALTAB)},
         25,
         1940},
        {"decimal without digits aligns right", at500 + "\tabc", {right(2000, RULER_DECIMALTAB)}, 25, 1940},
        {"left indent catches the first tab",
         "\tx",
         {{0, 0, RULER_FIRSTINDENT, 0}, {720, 0, RULER_LEFTINDENT, 0}, right(2000)},
         0,
         720},
        {"second tab on the second column stop",
         "\ta\tb",
         {right(300, RULER_COLUMNSTOP), right(600, RULER_COLUMNSTOP)},
         2,
         600},
    };
    es()->bDecimalChar = ',';
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabEnd(c.text, c.ruler, c.tabAt), c.end);
    }
}

TEST_F(TabStopTest, DefaultTabWidthFollowsUnitsAndNeverReachesZero) {
    // 1500 * 300 / 1000 = 450, and a first argument of 0 gives the same as 1500. 1 * 1 / 2540
    // rounds down to 0 and is raised to 1; a third argument of 0 gives 1 as well.
    EXPECT_EQ(DefaultTabLayout(1500, 300, 1000), 450);
    EXPECT_EQ(DefaultTabLayout(0, 300, 1000), 450);
    EXPECT_EQ(DefaultTabLayout(1, 1, 2540), 1);
    EXPECT_EQ(DefaultTabLayout(1500, 300, 0), 1);
}

} // namespace
} // namespace kw::rtc::test
