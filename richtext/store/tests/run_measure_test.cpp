/*
 * Checks how runs are measured against the width of a line and where lines break as a result.
 * LaidOut puts a paragraph in the store, sets the width of its field, reformats the document and
 * returns the lines, with '|' closing a line. Other tests call MeasureRun or MeasureWrappedText
 * directly. The longest one sets MeasureRun against ModelFit, a plain byte-by-byte version of the
 * same rules, so a change to the breaking rules has to be made in both.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "richtext/store/field_record.h"

namespace kw::rtc::test {
namespace {

class RunMeasureTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        es()->qwDocHeight = MakeInt64(SumOfHeights());
    }
    // fieldWidth goes to the first \x01 byte of the text; without such a byte it is ignored.
    std::string LaidOut(const std::string& text, uint16_t fieldWidth = 0) {
        const uint32_t pos = Para(text);
        const size_t field = text.find('\x01');
        if (field != std::string::npos) {
            // The field is run 1 when text stands before it and run 0 when it opens the paragraph.
            const MemHandle h = ObjectOf(pos, field ? 1 : 0);
            auto* rec = static_cast<FieldRecord*>(LockBlock(heap(), h));
            rec->wFixedWidth = fieldWidth;
            UnlockBlock(heap(), h);
        }
        PutCaret(pos);
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        ReformatDocument(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0);
        return Lines();
    }
};

// With letters 20 units wide, the line takes 340 + 10 + 40 = 390 units with a plain space and 340
// + 60 + 40 = 440 once the space is measured as the dot. The first fits on one line and the second
// does not.
TEST_F(RunMeasureTest, ShownSpacesBreakWithTheWidthOfTheirDot) {
    SetWidth(0, 0xB7, 30, 60);
    const std::string text = std::string(17, 'a') + " bb";
    EXPECT_EQ(LaidOut(text), text + "|");
    es()->wViewFlags |= VF_SHOWSPACES;
    ReformatDocument(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0);
    EXPECT_EQ(Lines(), std::string(17, 'a') + " |bb|");
    es()->wViewFlags &= static_cast<uint16_t>(~VF_SHOWSPACES);
    ReformatDocument(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0);
    EXPECT_EQ(Lines(), text + "|");
}

// Up to and with the field both texts take 260 + 10 + 100 = 370 units, and the b's run past the
// width. There is no break between field and full stop, so the field moves down with the stop; a
// space after the field gives a later break, and the field stays.
TEST_F(RunMeasureTest, AFieldBeforeAFullStopNeverEndsALineOnItsOwnSide) {
    const std::string a13(13, 'a');
    EXPECT_EQ(LaidOut(a13 + " \x01.bbbb", 100), a13 + " |\x01.bbbb|");
    // Starts over with a new store, so that the lines returned next are those of the second
    // paragraph alone.
    TearDown();
    SetUp();
    EXPECT_EQ(LaidOut(a13 + " \x01 bbbb", 100), a13 + " \x01 |bbbb|");
}

TEST_F(RunMeasureTest, AFieldWithoutItsRecordMeasuresNothingAndStops) {
    const uint32_t pos = Para("a\x01z");
    LineRecord line = Line(pos);
    LineScope scope(doc(), es(), heap(), &ps_, pos, &line);
    RunMeasure m = scope.Measure(MM_FIT);
    TextRun run{};
    // The run is built by hand, so its object handle is zero and no record can be found through
    // it.
    run.wKind = 10;
    m.run = &run;
    m.offset = 1;
    m.limit = 400;
    MeasureRun(&m);
    EXPECT_EQ(m.layoutWidth, 0);
    EXPECT_EQ(m.screenWidth, 0);
    EXPECT_EQ(m.objectStop, 1);
    EXPECT_EQ(m.consumed, 1) << "the runs after it stay in step with the text";
}

// At a width of 100, "aaa " takes 70 units and the next word would reach 130, so it wraps; the
// return ends the second line. The widest line counts with its trailing space: 3 * 20 + 10 = 70.
TEST_F(RunMeasureTest, WrappedTextBreaksAfterSpacesAndAtReturns) {
    LockedFontEntry font(&table_, 0);
    const std::string text = "aaa bbb\rcc";
    const WrappedTextSize size = MeasureWrappedText(font.get(), reinterpret_cast<const uint8_t*>(text.data()),
                                                    static_cast<uint16_t>(text.size()), 0, 100);
    EXPECT_EQ(size.lines, 3);
    EXPECT_EQ(size.layoutWidth, 70);
    EXPECT_EQ(size.screenWidth, 35);
    EXPECT_EQ(size.screenHeight, 30);
    // With -1 as the width the space no longer breaks the text, which leaves the return and two
    // lines.
    const WrappedTextSize raised =
        MeasureWrappedText(font.get(), reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<uint16_t>(text.size()), FS_SUPERSCRIPT, -1);
    EXPECT_EQ(raised.lines, 2);
    EXPECT_EQ(raised.screenHeight, 2 * 10 + 8 / 2 - 1);
}

// What fitting reports for the bytes of a text run from `from` on, byte by byte: the widths up to
// and with the byte that reaches the limit, the bytes before it, and the last break before it
// (after a blank or control byte; after a hyphen that fits; in a pull-up, after any hyphen).
struct FitModel {
    int32_t screen = 0, layout = 0;
    uint16_t consumed = 0;
    // One more than the number of run bytes in front of the break, so that 0 can mean no break: a
    // blank at index 3 gives 5. In a pull-up, a hyphen just before the run gives 1, a break ahead
    // of its first byte.
    int16_t breakPos = 0;
};
struct FontWidths {
    uint16_t screen[256], layout[256];
};
// Adds up widths until the layout sum reaches room; an equal sum counts as reached. With 20-unit
// letters and a room of 40, the second letter stops the fit with layout 40 and consumed 1.
FitModel ModelFit(const std::string& t, uint16_t from, uint16_t length, int32_t room, bool pullUp, bool dots,
                  const FontWidths& w) {
    FitModel f;
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(length, t.size() - from));
    for (uint16_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(t[from + i]);
        // The dot replaces the space for its width alone; the break rules below still see a blank.
        const uint8_t shown = b == ' ' && dots ? 0xB7 : b;
        f.screen += w.screen[shown];
        f.layout += w.layout[shown];
        const bool blank = b >= 1 && b <= 0x20;
        if (pullUp) {
            if (blank)
                f.breakPos = static_cast<int16_t>(i + 2);
            else if (from + i > 0 && t[from + i - 1] == '-')
                f.breakPos = static_cast<int16_t>(i + 1);
            if (f.layout >= room) {
                f.consumed = i;
                return f;
            }
            continue;
        }
        // Set before the limit is tested, so a blank that itself reaches the limit still gives a
        // break after it. A hyphen has to fit first.
        if (blank) f.breakPos = static_cast<int16_t>(i + 2);
        if (f.layout < room) {
            if (b == '-') f.breakPos = static_cast<int16_t>(i + 2);
            continue;
        }
        // If the very first byte reaches the limit, it is consumed anyway unless it is the last of
        // the text. A pull-up has no such rule and consumes 0.
        f.consumed = i > 0 ? i : (static_cast<size_t>(from) + i + 1 >= t.size() ? 0 : 1);
        return f;
    }
    f.consumed = n;
    return f;
}

// A text with spaces and hyphens on both sides of every edge of sixteen-byte groups.
std::string AtGroupEdges() {
    std::string t(72, 'a');
    for (size_t at : {14u, 15u, 32u, 47u, 48u, 63u}) t[at] = ' ';
    for (size_t at : {16u, 30u, 31u, 46u, 49u, 64u}) t[at] = '-';
    return t;
}

struct FitCase {
    const char* name;
    std::string text;
    std::vector<uint16_t> froms;
    std::vector<uint16_t> lengths;               // of the run; 0xFFFF up to the line's end
    std::vector<std::array<uint16_t, 3>> widths; // byte, screen, layout in font 0
};

// The limit falls at every layout unit of each run, breaks fall at every place of a group of
// bytes measured together, and runs start inside their line and end inside it.
TEST_F(RunMeasureTest, FittingStopsAtTheByteThatReachesTheLimitWithTheLastBreakBeforeIt) {
    using namespace std::string_literals;
    const std::string plain = "ab-cdefg hijklm-n opq rstuvwx-yz ab cd-ef  ghijklmnopqrs tu-v w";
    // The text with zero bytes needs the s suffix, as a plain literal would end at its first zero.
    // Zero widths make many bytes share one sum, where the first to reach the limit has to be
    // found.
    const FitCase cases[] = {
        {"words", plain, {0, 1, 7, 9, 30}, {0xFFFF, 21, 37}, {}},
        {"group edges", AtGroupEdges(), {0, 1, 2, 15, 16, 17, 31}, {0xFFFF, 16, 17, 33}, {}},
        {"dots narrower than spaces", AtGroupEdges(), {0, 1, 16}, {0xFFFF}, {{' ', 9, 17}, {0xB7, 2, 3}}},
        {"bytes above 0x7f",
         "\x80\xA0\xAD-\xB7\xFF \xE9\xC0\xFE\x81-\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF "
         "\x90\x9F\xFF\xB7\xB7",
         {0, 3, 6},
         {0xFFFF, 20},
         {{0xFF, 13, 29}, {0x80, 0, 0}, {0xE9, 1, 3}, {0xB7, 7, 31}}},
        {"tabs and codes",
         "x\t\x01y\x1F\x1Ez\0\0w\x21\x7F-\r\n abcdefghijklmno\tpq\x02\x03\x10\x11\x19"s,
         {0, 1, 2},
         {0xFFFF},
         {{'\t', 3, 7}, {0, 0, 0}, {0x1F, 40, 90}}},
        {"zero widths", "zzzz zzzz-zzzzaaaazzzz zzzzzzzzzzzzzzzzzzz a z-z", {0, 2}, {0xFFFF}, {{'z', 0, 0}}},
        {"a run shorter than a group", "ab cd", {0, 3, 4}, {0xFFFF}, {}},
    };
    for (const FitCase& c : cases) {
        TearDown();
        SetUp();
        for (const auto& [byte, screen, layout] : c.widths)
            SetWidth(0, static_cast<uint8_t>(byte), screen, layout);
        // Copied from the font after the changes above, so that the model and the measured code
        // work from the same numbers.
        FontWidths widths{};
        {
            LockedFontEntry font(&table_, 0);
            for (int b = 0; b < 256; ++b) {
                widths.screen[b] = font->ScreenHalf.awWidths[b];
                widths.layout[b] = font->PrinterHalf.awWidths[b];
            }
        }
        const uint32_t pos = Para(c.text);
        const LineRecord line = Line(pos);
        for (const bool dots : {false, true}) {
            es()->wViewFlags = static_cast<uint16_t>(dots ? VF_WRAP | VF_SHOWSPACES : VF_WRAP);
            for (const uint16_t mode : {MM_FIT, MM_PULLUP})
                for (const uint16_t from : c.froms)
                    for (const uint16_t length : c.lengths) {
                        const auto where = testing::Message()
                                           << c.name << ": mode " << mode << " from " << from << " length "
                                           << length << (dots ? " dots" : "");
                        const uint16_t runLength =
                            static_cast<uint16_t>(std::min<size_t>(length, c.text.size() - from));
                        const int32_t whole =
                            ModelFit(c.text, from, runLength, INT32_MAX, false, dots, widths).layout;
                        // Past the whole run by more than a group of the widest bytes: nothing after
                        // the run may count.
                        // A fit without screen widths breaks where the full one does.
                        for (int32_t room = -2; room <= whole + 16 * 100; ++room)
                            for (const bool layoutOnly : {false, true}) {
                                LineScope scope(doc(), es(), heap(), &ps_, pos, &line);
                                RunMeasure m = scope.Measure(mode);
                                TextRun run{};
                                run.wKind = RK_TEXT;
                                run.wStyleLen = runLength;
                                m.run = &run;
                                m.offset = from;
                                // A start other than 0 shows that the limit is a position on the
                                // line, not a width: 7 + room leaves room units for the run.
                                m.layoutX = 7;
                                m.limit = 7 + room;
                                m.layoutOnly = layoutOnly;
                                MeasureRun(&m);
                                const FitModel want =
                                    ModelFit(c.text, from, runLength, room, mode == MM_PULLUP, dots, widths);
                                const auto at = testing::Message()
                                                << where << " room " << room << (layoutOnly ? " layout only" : "");
                                ASSERT_EQ(m.consumed, want.consumed) << at;
                                ASSERT_EQ(m.breakPos, want.breakPos) << at;
                                ASSERT_EQ(m.layoutWidth, want.layout) << at;
                                ASSERT_EQ(m.screenWidth, layoutOnly ? 0 : want.screen) << at;
                            }
                    }
        }
    }
}

} // namespace
} // namespace kw::rtc::test
