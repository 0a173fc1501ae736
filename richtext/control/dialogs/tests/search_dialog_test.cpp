/*
 * Tests the search and replace dialogs by script, with a fake engine that holds a text and a caret
 * for the replacing walk. The search dialogs take their texts and option flags from an
 * RtcSearchData and write the result back to it. The replace dialog works on a match that has
 * already been found, and after handling it goes on to the next one while there is one. The walk
 * has to end even when a replacement contains the search text or the engine refuses to replace.
 */
#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/search_dialog.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kSearchText = 701, kWholeWords = 702, kCaseInsensitive = 703, kBackward = 706, kReplacement = 801,
              kReplaceAllButton = 802, kReplaceAll = 901;

class SearchDialog : public DialogDesk {
protected:
    RtcSearchData Record(const char* search, const char* replacement, uint16_t options) {
        RtcSearchData data{};
        std::strcpy(data.searchText, search);
        std::strcpy(data.replacement, replacement);
        data.options = options;
        data.engineWindow = engine_;
        return data;
    }
};

TEST_F(SearchDialog, TheDefaultButtonWaitsForASearchText) {
    RtcSearchData data = Record("", "", 0);
    onDialog(kSearchReplaceDialog, [](Dialog& d) {
        EXPECT_FALSE(d.isEnabled(IDOK));
        EXPECT_FALSE(d.isEnabled(kReplaceAllButton));
        d.setText(kSearchText, "a");
        EXPECT_TRUE(d.isEnabled(IDOK));
        EXPECT_TRUE(d.isEnabled(kReplaceAllButton));
        d.setText(kReplacement, "b");
        d.pressOk();
    });
    EXPECT_EQ(RtcShowSearchReplaceDialog(parent(), &data), 1);
    EXPECT_STREQ(data.searchText, "a");
    EXPECT_STREQ(data.replacement, "b");
    EXPECT_EQ(data.options, kRtcFindDone);
}

TEST_F(SearchDialog, CancelKeepsTheToggledOptionsButNotTheTexts) {
    RtcSearchData data = Record("old", "", kRtcFindWholeWords);
    onDialog(kSearchDialog, [](Dialog& d) {
        EXPECT_EQ(d.text(kSearchText), "old");
        EXPECT_TRUE(d.isChecked(kWholeWords));
        d.setText(kSearchText, "new");
        // Whole words starts set and is pressed off, while the other two are pressed on. The
        // record takes these changes at Cancel too, but without the done flag.
        d.press(kCaseInsensitive);
        d.press(kWholeWords);
        d.press(kBackward);
        d.pressCancel();
    });
    EXPECT_EQ(RtcShowSearchDialog(parent(), &data), 0);
    EXPECT_STREQ(data.searchText, "old");
    EXPECT_EQ(data.options, kRtcFindCaseInsensitive | kRtcFindBackward);
}

class ReplaceWalk : public SearchDialog {
protected:
    // Selects the first match as the caller does, then walks with Replace all.
    void ReplaceAll(RtcSearchData& data) {
        // The replace dialog acts on the engine's current match, so one must be selected before it
        // opens.
        SendMessage(engine_, VXM_FIND, data.options | kRtcFindDone, reinterpret_cast<LPARAM>(data.searchText));
        onDialog(kReplaceDialog, [](Dialog& d) { d.press(kReplaceAll); });
        EXPECT_EQ(RtcShowReplaceDialog(parent(), &data), 0);
        // A walk that kept finding its own replacements would go on searching, which shows up in
        // this count.
        EXPECT_LE(fake_.finds, 1000) << "the walk ran away";
    }
};

TEST_F(ReplaceWalk, AReplacementHoldingTheSearchTextIsPassed) {
    fake_.text = "a b a";
    RtcSearchData data = Record("a", "aa", 0);
    ReplaceAll(data);
    // The next search has to start behind the inserted aa, or its first a would match again.
    EXPECT_EQ(fake_.text, "aa b aa");
    EXPECT_EQ(data.options, kRtcFindDone) << "the options the walk started with, and done";
}

TEST_F(ReplaceWalk, ABackwardWalkContinuesBeforeEachReplacedText) {
    fake_.text = "x1 x2 x3";
    // With the caret at the end x3 is replaced first. Going on from behind xx3 would find its x
    // again.
    fake_.caret = fake_.text.size();
    RtcSearchData data = Record("x", "xx", kRtcFindBackward | kRtcFindFromCaret);
    ReplaceAll(data);
    EXPECT_EQ(fake_.text, "xx1 xx2 xx3");
}

TEST_F(ReplaceWalk, ARefusedReplacementFollowedByAnotherMatchGoesOn) {
    fake_.text = "x1 x2";
    RtcSearchData data = Record("x", "y", kRtcFindFromCaret);
    SendMessage(engine_, VXM_FIND, data.options | kRtcFindDone, reinterpret_cast<LPARAM>(data.searchText));
    onDialog(kReplaceDialog, [&](Dialog& d) {
        // The refusal is switched while the dialog is open: x1 is left as it is, the dialog moves
        // on to x2, and the second OK replaces that one.
        fake_.refuseReplace = true;
        d.pressOk();
        EXPECT_TRUE(d.isOpen()) << "the next match is up";
        fake_.refuseReplace = false;
        d.pressOk();
    });
    RtcShowReplaceDialog(parent(), &data);
    EXPECT_EQ(fake_.text, "x1 y2");
}

TEST_F(ReplaceWalk, EveryReplacementRefusedEndsTheWalk) {
    struct Case {
        uint16_t direction;
        bool caretAtStart; // the next search from the caret then finds the refused match again
    } cases[] = {{0, false}, {kRtcFindBackward, false}, {0, true}};
    for (const Case& c : cases) {
        const uint16_t direction = c.direction;
        // A fresh fake drops the text, the caret and the count of searches of the previous row, so
        // each walk is measured on its own.
        fake_ = FakeEngine{};
        fake_.text = "x1 x2";
        fake_.caret = direction ? fake_.text.size() : 0;
        fake_.refuseReplace = true;
        fake_.caretAtStart = c.caretAtStart;
        RtcSearchData data = Record("x", "y", static_cast<uint16_t>(direction | kRtcFindFromCaret));
        ReplaceAll(data);
        EXPECT_EQ(fake_.text, "x1 x2");
    }
}

} // namespace
} // namespace kw::rtc::test
