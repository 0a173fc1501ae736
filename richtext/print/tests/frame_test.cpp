/*
 * Checks the arithmetic behind the frame around a picture, another object or a field: hitting,
 * dragging, committing and outlining it. FrameHitTest turns a point into a code, 1 to 9 for a
 * handle, 10 for the inside and 0 for a miss, and leaves offsets in grab. MoveFrameEdges takes the
 * same codes to move edges, and CommitObjectFrame turns the finished rectangle into ObjectMetrics.
 * The last two tests go through an EditState instead of bare rectangles.
 */
#include <gtest/gtest.h>

#include "picture_bytes.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pictures/frame_geometry.h"
#include "richtext/store/engine_block.h"
#include "testkit/desktop.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Frame : public kw::test::Desktop {};

struct HitCase {
    POINT pt;
    uint16_t code;
    // Edge minus point: x 25 with the right edge at 30 gives 5, while y 3 with the top at 0 gives
    // -3. An axis on which the handle holds no edge stays 0.
    int16_t grabX, grabY;
};

TEST_F(Frame, EachHandleAnswersItsCodeAndTheOffsetsToItsEdges) {
    const RECT frame{0, 0, 30, 30}; // handle columns and rows at 0, 12 and 24
    const HitCase cases[] = {
        {{1, 1}, 8, -1, -1}, {{13, 2}, 1, 0, -2}, {{25, 3}, 5, 5, -3}, {{2, 14}, 4, -2, 0},
        {{15, 15}, 9, 0, 0}, {{29, 17}, 2, 1, 0}, {{0, 29}, 7, 0, 1},  {{17, 24}, 3, 0, 6},
        {{24, 24}, 6, 6, 6}, {{8, 8}, 10, 0, 0},  {{30, 5}, 0, 0, 0},  {{5, -1}, 0, 0, 0},
    };
    for (const HitCase& c : cases) {
        int16_t grab[2] = {0, 0};
        EXPECT_EQ(FrameHitTest(frame, kFrameNineHandles, c.pt, grab), c.code) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(grab[0], c.grabX) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(grab[1], c.grabY) << c.pt.x << "," << c.pt.y;
    }
    // Overlapping squares of a small frame: the first square found, row by row, wins.
    int16_t grab[2];
    // The six-pixel squares start at 0, 2 and 4 here, so (5, 5) lies in all nine and gets the
    // top-left code, while (9, 9) lies only in the bottom-right one.
    EXPECT_EQ(FrameHitTest(RECT{0, 0, 10, 10}, kFrameNineHandles, POINT{5, 5}, grab), 8);
    EXPECT_EQ(FrameHitTest(RECT{0, 0, 10, 10}, kFrameNineHandles, POINT{9, 9}, grab), 6);
}

TEST_F(Frame, AFieldFrameAnswersOnlyItsWidthHandleOrInside) {
    const RECT frame{0, 0, 30, 30};
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 30; x += 2) {
            int16_t grab[2] = {0, 0};
            const uint16_t code = FrameHitTest(frame, kFrameWidthHandle,
                                               POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}, grab);
            // Unlike code 2 among nine handles, this handle's vertical offset is not 0 but the
            // distance to the square's own bottom at 18, so y 12 gives 6.
            const bool onHandle = x >= 24 && y >= 12 && y < 18;
            EXPECT_EQ(code, onHandle ? 2 : 10) << x << "," << y;
            if (onHandle) {
                EXPECT_EQ(grab[0], 30 - x);
                EXPECT_EQ(grab[1], 18 - y);
            }
        }
    int16_t grab[2];
    EXPECT_EQ(FrameHitTest(frame, 7, POINT{1, 1}, grab), 10); // no handles at all
}

TEST_F(Frame, DraggedEdgesKeepSixPixelsBetweenThem) {
    // An edge dragged too far stops six pixels from the opposite one: a top sent to 50 with the
    // bottom at 30 becomes 24. Code 9 shifts the whole rectangle, here by 5 and 2, and keeps it 30
    // by 20.
    const struct {
        uint16_t code;
        POINT pt;
        RECT expected;
    } cases[] = {
        {1, {3, 50}, {10, 24, 40, 30}},  {2, {0, 3}, {10, 10, 16, 30}}, {3, {3, -9}, {10, 10, 40, 16}},
        {4, {90, 3}, {34, 10, 40, 30}},  {5, {50, 2}, {10, 2, 50, 30}}, {7, {4, 44}, {4, 10, 40, 44}},
        {9, {15, 12}, {15, 12, 45, 32}},
    };
    for (const auto& c : cases) {
        RECT r{10, 10, 40, 30};
        MoveFrameEdges(&r, c.code, c.pt, POINT{10, 10});
        EXPECT_EQ(r.left, c.expected.left) << c.code;
        EXPECT_EQ(r.top, c.expected.top) << c.code;
        EXPECT_EQ(r.right, c.expected.right) << c.code;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.code;
    }
}

TEST_F(Frame, CommittingADraggedFrame) {
    // A picture 20 wide standing 20 above and 0 below the baseline of a line 20 high, caret x 0.
    const struct {
        const char* name;
        uint16_t kind, sizeMode;
        RECT frame;
        ObjectMetrics expected;
    } cases[] = {
        {"top-left of an original-size picture", 6, 0, {5, 5, 20, 20}, {15, 15, 0, -5, -5, 0}},
        {"top-left of a resizable picture", 6, 1, {5, 5, 20, 20}, {15, 15, 0, 0, 0, 1}},
        {"centre handle down", 6, 1, {0, 4, 20, 24}, {20, 16, 4, 0, 0, 1}},
        {"centre handle down past the ascent", 6, 1, {0, 30, 20, 50}, {20, 0, 20, 0, 0, 1}},
        {"bottom edge down", 6, 1, {0, 0, 20, 26}, {20, 26, 0, 0, 0, 1}},
        {"top edge up", 6, 1, {0, -4, 25, 20}, {25, 24, 0, 0, 0, 1}},
        {"other object, bottom edge down", 7, 0, {0, 0, 20, 26}, {20, 20, 6, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ObjectMetrics m{20, 20, 0, 0, 0, c.sizeMode};
        // The call gets no handle code. With the baseline at y 20, a frame of unchanged height
        // only moves the split: top 4 gives 16 above and 4 below, and top 30 stops at 0 and 20. A
        // new height of 26 goes wholly above for a picture but leaves 6 below for kind 7.
        CommitObjectFrame(c.kind, c.frame, 0, 0, 20, &m);
        EXPECT_EQ(m.width, c.expected.width) << c.name;
        EXPECT_EQ(m.ascent, c.expected.ascent) << c.name;
        EXPECT_EQ(m.descent, c.expected.descent) << c.name;
        EXPECT_EQ(m.offsetX, c.expected.offsetX) << c.name;
        EXPECT_EQ(m.offsetY, c.expected.offsetY) << c.name;
    }
    // The centre handle moves only the split at the baseline.
    for (int dy : {-12, -3, 2, 9, 40}) {
        ObjectMetrics m{20, 12, 8, 0, 0, 1};
        const auto top = static_cast<int16_t>(8 + dy); // the line is 20 above its baseline
        // A move of 2 leaves 10 above and 10 below. Moves of -12 and 40 take the whole frame past
        // the baseline, so both parts have to be held within 0 to 20.
        CommitObjectFrame(6, RECT{0, top, 20, static_cast<int16_t>(top + 20)}, 0, 0, 20, &m);
        EXPECT_EQ(m.ascent + m.descent, 20) << dy;
        EXPECT_GE(m.ascent, 0) << dy;
        EXPECT_GE(m.descent, 0) << dy;
    }
}

TEST_F(Frame, TheDragOutlineDrawnTwiceLeavesThePixelsAsTheyWere) {
    Canvas canvas(40, 30);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    const RECT patch{5, 5, 25, 20};
    FillRect(canvas.dc, &patch, brush);
    DeleteObject(brush);
    std::vector<COLORREF> before;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) before.push_back(GetPixel(canvas.dc, x, y));
    EditState es{};
    es.rcObjectFrame = RECT{2, 3, 30, 25};
    ASSERT_EQ(DrawObjectOutline(canvas.dc, &es), 1);
    // This pixel is on the outline's left edge. Without the check, the final comparison would also
    // pass if nothing had been drawn.
    EXPECT_NE(GetPixel(canvas.dc, 2, 10), before[10 * 40 + 2]);
    ASSERT_EQ(DrawObjectOutline(canvas.dc, &es), 1);
    std::vector<COLORREF> after;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) after.push_back(GetPixel(canvas.dc, x, y));
    EXPECT_EQ(after, before);
}

TEST_F(Frame, AFreeScrollingFrameOffTheWindowIsNeitherDrawnNorHit) {
    EditState es{};
    es.rcObjectFrame = RECT{0, 0, 20, 20};
    es.rcView.bottom = 100;
    es.wOptionFlags = OF_FREESCROLL;
    // Origin -500 puts the frame outside a window 100 high; origin 0 brings it back. rcView.right
    // stays 0, so the last hit depends on the vertical position alone.
    es.qwViewOrigin = MakeInt64(-500);
    EXPECT_EQ(PtInPictureFrame(&es, POINT{5, 5}), 0);
    int16_t grab[2];
    EXPECT_EQ(HitTestPictureFrame(&es, POINT{5, 5}, grab), 0);
    Canvas canvas(10, 10);
    EXPECT_EQ(DrawObjectOutline(canvas.dc, &es), 0);
    es.qwViewOrigin = MakeInt64(0);
    EXPECT_EQ(PtInPictureFrame(&es, POINT{5, 5}), 1);
}

} // namespace
} // namespace kw::rtc::test
