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
    std::string LaidOut(const std::string& text, uint16_t fieldWidth = 0) {
        const uint32_t pos = Para(text);
        const size_t field = text.find('\x01');
        if (field != std::string::npos) {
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

TEST_F(RunMeasureTest, AFieldBeforeAFullStopNeverEndsALineOnItsOwnSide) {
    const std::string a13(13, 'a');
    EXPECT_EQ(LaidOut(a13 + " \x01.bbbb", 100), a13 + " |\x01.bbbb|");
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

TEST_F(RunMeasureTest, WrappedTextBreaksAfterSpacesAndAtReturns) {
    LockedFontEntry font(&table_, 0);
    const std::string text = "aaa bbb\rcc";
    const WrappedTextSize size = MeasureWrappedText(font.get(), reinterpret_cast<const uint8_t*>(text.data()),
                                                    static_cast<uint16_t>(text.size()), 0, 100);
    EXPECT_EQ(size.lines, 3);
    EXPECT_EQ(size.layoutWidth, 70);
    EXPECT_EQ(size.screenWidth, 35);
    EXPECT_EQ(size.screenHeight, 30);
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
    int16_t breakPos = 0;
};
FitModel ModelFit(const std::string& t, uint16_t from, int32_t room, bool pullUp, bool dots) {
    FitModel f;
    const uint16_t n = static_cast<uint16_t>(t.size() - from);
    for (uint16_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(t[from + i]);
        const bool narrow = (b == ' ' && !dots) || b == 'i';
        f.screen += narrow ? 5 : 10;
        f.layout += narrow ? 10 : 20;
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
        if (blank) f.breakPos = static_cast<int16_t>(i + 2);
        if (f.layout < room) {
            if (b == '-') f.breakPos = static_cast<int16_t>(i + 2);
            continue;
        }
        f.consumed = i > 0 ? i : (static_cast<size_t>(from) + i + 1 >= t.size() ? 0 : 1);
        return f;
    }
    f.consumed = n;
    return f;
}

// Breaks and the limit fall at every place of a long run, and runs start inside their line.
TEST_F(RunMeasureTest, FittingStopsAtTheByteThatReachesTheLimitWithTheLastBreakBeforeIt) {
    const std::string text = "ab-cdefg hijklm-n opq rstuvwx-yz ab cd-ef  ghijklmnopqrs tu-v w";
    const uint32_t pos = Para(text);
    const LineRecord line = Line(pos);
    for (const bool dots : {false, true}) {
        es()->wViewFlags = static_cast<uint16_t>(dots ? VF_WRAP | VF_SHOWSPACES : VF_WRAP);
        for (const uint16_t mode : {MM_FIT, MM_PULLUP})
            for (const uint16_t from : {0, 1, 7, 9, 30})
                for (int32_t room = 0; room <= 1300; room += 5) {
                    LineScope scope(doc(), es(), heap(), &ps_, pos, &line);
                    RunMeasure m = scope.Measure(mode);
                    TextRun run{};
                    run.wKind = RK_TEXT;
                    run.wStyleLen = static_cast<uint16_t>(text.size() - from);
                    m.run = &run;
                    m.offset = from;
                    m.layoutX = 7;
                    m.limit = 7 + room;
                    MeasureRun(&m);
                    const FitModel want = ModelFit(text, from, room, mode == MM_PULLUP, dots);
                    const auto where = testing::Message() << "mode " << mode << " from " << from << " room "
                                                          << room << (dots ? " dots" : "");
                    EXPECT_EQ(m.consumed, want.consumed) << where;
                    EXPECT_EQ(m.breakPos, want.breakPos) << where;
                    EXPECT_EQ(m.layoutWidth, want.layout) << where;
                    EXPECT_EQ(m.screenWidth, want.screen) << where;
                }
    }
}

} // namespace
} // namespace kw::rtc::test
