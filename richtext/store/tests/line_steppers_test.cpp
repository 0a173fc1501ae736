#include "store_fixture.h"

namespace kw::rtc::test {
namespace {

// Lines of heights 10, 20 (page end), 30 (hidden) and 40, then the last line of height 5.
class Steppers : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        l[0] = AppendLine("a", {{RK_TEXT, 1}}, 10);
        l[1] = AppendLine("b", {{RK_TEXT, 1}}, 20, LF_VISIBLE | LF_HARDEND | LF_PAGEEND);
        l[2] = AppendLine("c", {{RK_TEXT, 1}}, 30, LF_VISIBLE | LF_HARDEND | LF_HIDDEN);
        l[3] = AppendLine("d", {{RK_TEXT, 1}}, 40);
        LineRecord* last = LockLineRecord(doc(), heap(), 0, 0);
        last->wAscent = 5;
        UnlockLineRecord(doc(), heap(), 0);
    }
    uint32_t l[5] = {}; // l[4] is the last line, block 0 offset 0
};

struct HeightCase {
    int from;
    int16_t pixels;
    int to;
    int32_t lines;
    int16_t overshoot;
    int16_t pageEnds;
};

TEST_F(Steppers, StepLinesByHeight) {
    const HeightCase cases[] = {
        {1, 0, 1, 0, 0, 0},       // nothing to walk
        {0, 25, 1, 1, 5, 0},      // a page end reached with the sum is not passed
        {0, 35, 3, 3, 35, 1},     // the hidden line adds nothing and is not a result
        {3, -25, 0, -3, 5, -1},   // upwards: the lines reached count, the start does not
        {1, -100, 0, -1, -90, 0}, // the chain ends first
        {0, 29, 1, 1, 1, 0},      // one below, at and one above the end of a page-end line
        {0, 30, 1, 1, 0, 0},      {0, 31, 3, 3, 39, 1},
        {3, 39, 3, 0, 1, 0}, // one below, at and one above the caret line's own height
        {3, 40, 3, 0, 0, 0},      {3, 41, 4, 1, 4, 0}, // the last line is reached and taken
        {0, 100, 4, 4, -25, 1},                        // the walk ends on the last line
        {4, 10, 4, 0, -5, 0},   // from the last line nothing follows, not the first line
        {3, -20, 1, -2, 0, -1}, // upwards, ending exactly on a line
        {3, -30, 0, -3, 0, -1},
    };
    for (const HeightCase& c : cases) {
        PutCaret(l[c.from]);
        uint16_t b = 0, o = 0;
        int16_t overshoot = 0, pageEnds = 0;
        int32_t lines = 0;
        EXPECT_EQ(StepLinesByHeight(doc(), es(), heap(), c.pixels, &b, &o, &overshoot, &lines, &pageEnds, 0),
                  0);
        EXPECT_EQ(PackPos(b, o), l[c.to]) << "from " << c.from << " by " << c.pixels;
        EXPECT_EQ(lines, c.lines) << "from " << c.from << " by " << c.pixels;
        EXPECT_EQ(overshoot, c.overshoot) << "from " << c.from << " by " << c.pixels;
        EXPECT_EQ(pageEnds, c.pageEnds) << "from " << c.from << " by " << c.pixels;
    }
}

TEST_F(Steppers, AFieldStopEndsTheWalkInFrontOfABarredLine) {
    LineRecord* barred = LockLineRecord(doc(), heap(), PosBlock(l[1]), PosOffset(l[1]));
    barred->bLineState = 3;
    UnlockLineRecord(doc(), heap(), PosBlock(l[1]));
    es()->wMiscFlags |= MF_FIELDBARRIER;
    PutCaret(l[0]);
    uint16_t b = 0, o = 0;
    int16_t overshoot = 0, pageEnds = 0;
    int32_t lines = 0;
    EXPECT_EQ(StepLinesByHeight(doc(), es(), heap(), 25, &b, &o, &overshoot, &lines, &pageEnds, 1), 1);
    EXPECT_EQ(PackPos(b, o), l[0]);
    EXPECT_EQ(StepLinesByHeight(doc(), es(), heap(), 25, &b, &o, &overshoot, &lines, &pageEnds, 0), 0);
    EXPECT_EQ(PackPos(b, o), l[1]);
}

TEST_F(Steppers, StepLinesByCount) {
    uint16_t b = 0, o = 0;
    int16_t pageEnds = 0;
    Int64 delta{};
    PutCaret(l[2]);
    EXPECT_EQ(StepLinesByCount(doc(), es(), heap(), -5, &b, &o, &pageEnds, &delta, 1), -2);
    EXPECT_EQ(PackPos(b, o), l[0]);
    EXPECT_EQ(Int64Value(delta), -30);
    EXPECT_EQ(pageEnds, -1);

    PutCaret(l[0]);
    EXPECT_EQ(StepLinesByCount(doc(), es(), heap(), 2, &b, &o, &pageEnds, &delta, 1), 2);
    EXPECT_EQ(PackPos(b, o), l[2]);
    EXPECT_EQ(Int64Value(delta), 30);
    EXPECT_EQ(pageEnds, 1);

    PutCaret(0);
    EXPECT_EQ(StepLinesByCount(doc(), es(), heap(), 3, &b, &o, &pageEnds, &delta, 1), 0);
    EXPECT_EQ(PackPos(b, o), 0u);
}

TEST_F(Steppers, StepToVisibleLineSkipsHiddenLines) {
    uint16_t b = 0, o = 0;
    uint32_t number = 10;
    int16_t pageEnds = 0;
    PutCaret(l[1]);
    EXPECT_EQ(StepToVisibleLine(doc(), es(), heap(), &b, &o, &number, &pageEnds, 1), 1);
    EXPECT_EQ(PackPos(b, o), l[3]);
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(pageEnds, 1);

    number = 10;
    pageEnds = 0;
    PutCaret(l[3]);
    EXPECT_EQ(StepToVisibleLine(doc(), es(), heap(), &b, &o, &number, &pageEnds, 0), 1);
    EXPECT_EQ(PackPos(b, o), l[1]);
    EXPECT_EQ(number, 8u);
    EXPECT_EQ(pageEnds, -1);

    es()->wViewFlags |= VF_SHOWHIDDEN;
    EXPECT_EQ(StepToVisibleLine(doc(), es(), heap(), &b, &o, &number, &pageEnds, 0), 1);
    EXPECT_EQ(PackPos(b, o), l[2]);

    PutCaret(0);
    EXPECT_EQ(StepToVisibleLine(doc(), es(), heap(), &b, &o, &number, &pageEnds, 1), 0);
}

} // namespace
} // namespace kw::rtc::test
