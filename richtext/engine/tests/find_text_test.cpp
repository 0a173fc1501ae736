#include <string>

#include "richtext/store/memory_manager.h"

#include "edit_fixture.h"
#include "richtext/engine/find_text.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class FindTest : public EditTest {
protected:
    LRESULT Find(WPARAM options, const char* text) {
        return Send(VXM_FIND, options, reinterpret_cast<LPARAM>(text));
    }
    // The caret and the selection's far end, as "line:column-line:column".
    std::string Selected() {
        if (!(es()->wStateFlags & SF_SELECTION)) return Caret();
        const Selection* s = sel();
        const bool aAtCaret = s->dwLineA == es()->dwCaretLine && s->wColumnA == es()->wCaretColumn;
        const uint32_t line = aAtCaret ? s->dwLineB : s->dwLineA;
        const uint16_t column = aAtCaret ? s->wColumnB : s->wColumnA;
        return Caret() + "-" + std::to_string(line) + ":" + std::to_string(column);
    }
};

TEST_F(FindTest, WalksForwardAndBackwardWithoutWrappingAround) {
    Type("one two one");
    Key(VK_RETURN);
    Type("three");
    Key(VK_RETURN);
    Type("one");
    EXPECT_EQ(Find(FT_NEWSEARCH, "one"), 1);
    EXPECT_EQ(Selected(), "0:0-0:3");
    EXPECT_EQ(Find(0, "one"), 1);
    EXPECT_EQ(Selected(), "0:8-0:11");
    EXPECT_EQ(Find(0, "one"), 1);
    EXPECT_EQ(Selected(), "2:0-2:3");
    EXPECT_EQ(Find(0, "one"), 0);
    EXPECT_EQ(Selected(), "2:0-2:3");

    EXPECT_EQ(Find(FT_NEWSEARCH | FT_BACKWARD, "ONE"), 0);
    EXPECT_EQ(Find(FT_NEWSEARCH | FT_BACKWARD | FT_IGNORECASE, "ONE"), 1);
    EXPECT_EQ(Selected(), "2:0-2:3");
    EXPECT_EQ(Find(FT_BACKWARD, "ONE"), 1);
    EXPECT_EQ(Selected(), "0:8-0:11");
    EXPECT_EQ(Find(FT_BACKWARD, "ONE"), 1);
    EXPECT_EQ(Find(FT_BACKWARD, "ONE"), 0);
    EXPECT_EQ(Selected(), "0:0-0:3");

    EXPECT_EQ(Find(FT_NEWSEARCH | FT_FROMCARET | FT_WHOLEWORDS, "hre"), 0);
    EXPECT_EQ(Find(FT_NEWSEARCH | FT_FROMCARET, "hre"), 1);
    EXPECT_EQ(Selected(), "1:1-1:4");
}

// A find only reads: with most of the document in the swap file, the lines and text it passes, the
// font entries that place the caret, and the caret it and a move to the start place, leave memory
// again without a write.
TEST_F(FindTest, AFindWritesNoSegmentItOnlyRead) {
    heap()->wMaxSegsInMemory = 8;
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "word" + std::to_string(i) + (i % 12 == 11 ? "\r\n" : " ");
    text += "needle";
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GT(heap()->wSegCount, 3 * heap()->wMaxSegsInMemory);
    Send(WM_SETREDRAW, 0);
    // The first find makes room by writing out what the load left in memory.
    ASSERT_EQ(Find(FT_NEWSEARCH, "needle"), 1);
    for (int round = 0; round < 2; ++round) {
        Send(VXM_CARETTOSTART);
        const uint64_t before = heap()->qwSwapBytesWritten;
        ASSERT_EQ(Find(FT_NEWSEARCH, "needle"), 1);
        EXPECT_EQ(es()->dwCaretLine + 1, es()->dwLineCount);
        EXPECT_EQ(heap()->qwSwapBytesWritten - before, 0u) << "round " << round;
    }
}

// With the text in many segments, few of them in memory, a find from each hit on meets every
// occurrence once and in order, wherever the segments of the lines' texts begin and end.
TEST_F(FindTest, FindingOnFromEachHitMeetsEveryOccurrenceInOrderAcrossSegments) {
    heap()->wMaxSegsInMemory = 8;
    std::string text;
    int occurrences = 0;
    for (int i = 0; text.size() < 300000; ++i) {
        const bool needle = i % 37 == 5 || i % 101 == 0;
        occurrences += needle;
        text += needle ? "needle" : "word" + std::to_string(i);
        text += i % 12 == 11 ? "\r\n" : " ";
    }
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GT(heap()->wSegCount, 3 * heap()->wMaxSegsInMemory);
    Send(WM_SETREDRAW, 0);
    for (const WPARAM options : {WPARAM{0}, WPARAM{FT_WHOLEWORDS}, WPARAM{FT_IGNORECASE}}) {
        Send(VXM_CARETTOSTART);
        int found = 0;
        uint32_t line = 0, column = 0;
        for (LRESULT r = Find(FT_NEWSEARCH | FT_FROMCARET | options, "needle"); r == 1; r = Find(options, "needle")) {
            ASSERT_TRUE(found == 0 || es()->dwCaretLine > line || (es()->dwCaretLine == line && es()->wCaretColumn > column))
                << "hit " << found;
            line = es()->dwCaretLine;
            column = es()->wCaretColumn;
            ++found;
            ASSERT_LE(found, occurrences);
        }
        EXPECT_EQ(found, occurrences) << options;
    }
}

TEST_F(FindTest, AnswersTwoForTextsWithoutUsableElementsAndChangesNothing) {
    Type("a*b?c");
    Key(VK_HOME);
    for (const char* bad : {"", "*", "?*", "a*b*c"}) EXPECT_EQ(Find(FT_NEWSEARCH, bad), 2) << bad;
    const std::string tooLong(200, 'a');
    EXPECT_EQ(Find(FT_NEWSEARCH, tooLong.c_str()), 2);
    EXPECT_EQ(Selected(), "0:0");
    EXPECT_EQ(Find(FT_NEWSEARCH, "??"), 1);
    EXPECT_EQ(Selected(), "0:3-0:4");
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Find(FT_NEWSEARCH, "**"), 0);
}

TEST_F(FindTest, ReplaceAllLoopEndsAlsoWhenTheReplacementIsRefused) {
    Type("xa xa");
    Key(VK_RETURN);
    Type("xa");
    auto replaceAll = [&](const char* with) {
        int rounds = 0;
        LRESULT found = Find(FT_NEWSEARCH, "xa");
        while (found == 1 && rounds < 20) {
            Send(VXM_REPLACESELECTION, std::string(with).size(), reinterpret_cast<LPARAM>(with));
            ++rounds;
            found = Find(FT_NEWSEARCH | FT_FROMCARET, "xa");
        }
        return rounds;
    };
    EXPECT_EQ(replaceAll("y"), 3);
    EXPECT_EQ(Text(), "y y\ny");
    Key(VK_HOME, false, true);
    Type("xa");
    // A refused replacement leaves the match selected: the next find from the caret moves on.
    EXPECT_EQ(Find(FT_NEWSEARCH, "xa"), 1);
    EXPECT_EQ(Find(FT_NEWSEARCH | FT_FROMCARET, "xa"), 0);
    Key(VK_HOME, false, true);
    EXPECT_EQ(Find(FT_NEWSEARCH | FT_FROMCARET, "xa"), 1);
    EXPECT_EQ(Selected(), "0:0-0:2");
}

} // namespace
} // namespace kw::rtc::test
