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

} // namespace
} // namespace kw::rtc::test
