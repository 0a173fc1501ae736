/*
 * Opens the control's selection property sheets as a user would and checks their captions, the
 * state of their fields and the engine messages that OK sends. A test places a caret or selection,
 * passes Run an opener and a callback that answers the sheet, then compares what the callback
 * saved or what SheetEngine recorded. That recording and the engine's alignment answer are static,
 * so a loop over several sheets has to reset them for every round.
 */
#include <functional>
#include <string>
#include <vector>

#include "richtext/control/sheets/tests/field_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Sheet;

constexpr int kAlignment = 2006, kOriginal = 2012, kResizable = 2013, kWidth = 2016, kHeight = 2017,
              kX = 2018;
constexpr int kFontSize = 102;

TEST_F(FieldSheetTest, TheCaretChoosesTheSheet) {
    struct Case {
        const char* where;
        std::function<void()> place;
        const char* caption;
    } const cases[] = {
        {"computed field", [this] { ComputedField("TOTAL", "a+b"); },
         "Rich Text - Input Field Computed Column Object"},
        {"input field", [this] { Field(10, "{NAME}", 0x24); }, "Rich Text - Input Field Object"},
        {"selection", [this] { Selection(); }, "Rich Text - Selected Text Object"},
        {"picture", [this] { Picture(); }, "Rich Text - Bitmap Object"},
        {"plain text", [this] { Type("plain"); }, "Rich Text Object"},
    };
    for (const Case& c : cases) {
        Fresh();
        c.place();
        // Zero stands for the popup command, so each case opens its sheet twice and both ways must
        // give the same caption.
        for (UINT how : {RTCM_SELECTIONPROPERTIES, UINT{0}}) {
            // Run sets the caption only when a sheet opens; a stale one would hide a sheet that
            // failed to appear.
            caption_.clear();
            // The callback may stay empty because Run cancels a sheet that is still open.
            Run([&] { return how ? Send(how) : SendMessage(control_, WM_COMMAND, kCommandProperties, 0); },
                [](Sheet&) {});
            EXPECT_EQ(caption_, c.caption) << c.where << (how ? " by message" : " by the popup command");
        }
    }
}

TEST_F(FieldSheetTest, MixedAlignmentOpensWithoutAChoice) {
    Selection();
    // The engine answers mixed paragraphs with a value outside 0-3.
    struct Case {
        LRESULT engine;
        const char* shown;
        const char* choose;
        WPARAM applied;
    } const cases[] = {
        {0x10, "", "Right", 1},
        {0x10, "", nullptr, 0x10},
        {2, "Center", "Left", 0},
        {3, "Justify", nullptr, 3},
    };
    for (const Case& c : cases) {
        SheetEngine::alignment = c.engine;
        // Without this, the third round would still count the alignment message sent in the first
        // one.
        SheetEngine::sent.clear();
        std::string shown;
        Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
            [&](Sheet& s) {
                // Read before the choice below changes the list; the text is empty when the
                // engine's value matches no entry.
                shown = s.page().selected(kAlignment);
                if (c.choose) s.page().select(kAlignment, c.choose);
                EXPECT_TRUE(s.ok());
            });
        EXPECT_EQ(shown, c.shown) << c.engine;
        const auto set = SheetEngine::Of(VXM_SETALIGNMENT);
        if (!c.choose) continue;
        ASSERT_EQ(set.size(), 1u) << c.engine;
        EXPECT_EQ(set[0].wParam, c.applied) << c.engine;
    }
}

TEST_F(FieldSheetTest, TheFontPageSendsSizeAndStyles) {
    Selection();
    Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
        [](Sheet& s) {
            // A failing ASSERT leaves just this lambda; Run then cancels the sheet and the order
            // check below reports the missing messages.
            ASSERT_TRUE(s.selectPage(1));
            s.page().setText(kFontSize, "12");
            s.page().check(103, true);
            s.page().check(106, true);
            EXPECT_TRUE(s.ok());
        });
    std::vector<std::pair<UINT, WPARAM>> order;
    // Other messages are skipped, so the list shows the relative order of font and format alone.
    for (const auto& r : SheetEngine::sent) {
        if (r.msg == VXM_SETFONT) {
            order.push_back({r.msg, r.wParam});
        } else if (r.msg == VXM_SETCHARFORMAT) {
            order.push_back({r.msg, r.wParam});
        }
    }
    ASSERT_EQ(order.size(), 3u);
    // A format message with 0xFF comes first, then the font, then the checked styles as 1 | 8 = 9.
    EXPECT_EQ(order[0], std::make_pair(VXM_SETCHARFORMAT, static_cast<WPARAM>(0xFF)));
    EXPECT_EQ(order[1], std::make_pair(VXM_SETFONT, static_cast<WPARAM>(0xD1)));
    EXPECT_EQ(order[2], std::make_pair(VXM_SETCHARFORMAT, static_cast<WPARAM>(1 | 8)));
    // The 12 typed into the size field reaches the engine multiplied by four.
    EXPECT_EQ(SheetEngine::fontSize, 48);
}

TEST_F(FieldSheetTest, OriginalSizeDisablesTheDimensions) {
    Picture();
    SendMessage(engine_, VXM_SETPICTURESIZING, 0, 0);
    // The flags start as the opposite of what is expected, so the test also fails if the callback
    // isn't run.
    bool widthOn = true, heightOn = true, xOn = false, resizedWidthOn = false;
    bool original = false;
    Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
        [&](Sheet& s) {
            original = s.page().isChecked(kOriginal);
            s.page().press(kOriginal);
            widthOn = s.page().isEnabled(kWidth);
            heightOn = s.page().isEnabled(kHeight);
            xOn = s.page().isEnabled(kX);
            s.page().press(kResizable);
            resizedWidthOn = s.page().isEnabled(kWidth);
            s.cancel();
        });
    EXPECT_TRUE(original);
    EXPECT_FALSE(widthOn);
    EXPECT_FALSE(heightOn);
    EXPECT_TRUE(xOn);
    EXPECT_TRUE(resizedWidthOn);
}

TEST_F(FieldSheetTest, ApplyingThePictureSendsOptionOffsetAndSize) {
    Picture();
    // Taken before the sheet opens, as the reference for the values that must come back unchanged.
    const LRESULT size = SendMessage(engine_, VXM_GETPICTURESIZE, 0, 0);
    const LRESULT offset = SendMessage(engine_, VXM_GETPICTUREOFFSET, 0, 0);
    const LRESULT result = Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
                               [&](Sheet& s) {
                                   s.page().press(kResizable);
                                   s.page().setText(kWidth, "");
                                   EXPECT_TRUE(s.ok());
                               });
    EXPECT_EQ(result, 1);
    std::vector<UINT> order;
    for (const auto& r : SheetEngine::sent)
        if (r.msg == VXM_SETPICTURESIZING || r.msg == VXM_SETPICTUREOFFSET || r.msg == VXM_SETPICTURESIZE)
            order.push_back(r.msg);
    EXPECT_EQ(order, (std::vector<UINT>{VXM_SETPICTURESIZING, VXM_SETPICTUREOFFSET, VXM_SETPICTURESIZE}));
    ASSERT_EQ(SheetEngine::Of(VXM_SETPICTURESIZING).size(), 1u);
    EXPECT_EQ(SheetEngine::Of(VXM_SETPICTURESIZING)[0].wParam, 1u);
    EXPECT_EQ(SheetEngine::Of(VXM_SETPICTUREOFFSET)[0].lParam, offset);
    // Width travels in the low word and height in the high word, so clearing the width must leave
    // the height intact.
    EXPECT_EQ(LOWORD(SheetEngine::Of(VXM_SETPICTURESIZE)[0].lParam), 0) << "a cleared width is 0";
    EXPECT_EQ(HIWORD(SheetEngine::Of(VXM_SETPICTURESIZE)[0].lParam), HIWORD(size));
}

} // namespace
} // namespace kw::rtc::test
