/*
 * Drives the commands for line text, line length, document information and page ends by messages,
 * and checks both their answers and the line records behind them. The tests type text and move the
 * caret with keys first, because several of these commands act on the caret's line. Walk() gives
 * the lines in document order, while position 0 names the last line.
 */
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/line_commands.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class LineCommandsTest : public EditTest {
protected:
    // The buffer is filled with '#', so a text without its terminator shows up as trailing '#'
    // characters. The search for the end stops at 64 bytes, and `size` must not exceed that.
    std::string LineText(UINT msg, WPARAM size, LRESULT* result) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        *result = Send(msg, size, reinterpret_cast<LPARAM>(buffer));
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
};

TEST_F(LineCommandsTest, LineTextAndLengthKeepToTheBufferAndLeaveTheEndMarkOut) {
    Type("first");
    Key(VK_RETURN);
    Type("last");
    LRESULT r = 0;
    Key(VK_UP);
    Key(VK_END);
    EXPECT_EQ(LineText(VXM_GETLINETEXTFROMCARET, 10, &r), "");
    EXPECT_EQ(r, 0) << "the caret stands at the line's end";
    Key(VK_HOME);
    // The result counts the terminator: size 1 has room for it alone and gives 1 with an empty
    // text, and size 4 gives "fir" and 4.
    EXPECT_EQ(LineText(VXM_GETLINETEXT, 1, &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(LineText(VXM_GETLINETEXT, 4, &r), "fir");
    EXPECT_EQ(r, 4);
    EXPECT_EQ(Send(VXM_GETLINELENGTH, 0, 0), 5);
    EXPECT_EQ(Send(VXM_GETLINELENGTH, 0, 1), 4);
    EXPECT_EQ(Send(VXM_GETLINELENGTH, 0, 99), 4) << "past the end: the last line";

    Send(VXM_SETALLLINESFLAG, 0);
    const auto lines = Walk();
    EXPECT_TRUE(Line(lines.front()).fLineFlags & LF_SOFTEND);
    EXPECT_FALSE(Line(0).fLineFlags & LF_SOFTEND) << "the last line keeps its flags";
    EXPECT_EQ(Send(VXM_GETPARAFLAG20), 0);
}

TEST_F(LineCommandsTest, DocumentInformationTextsAreCopiedAndRemoved) {
    const DocInfoSet set{{"Title", nullptr, "Op", nullptr, nullptr, "Note"}};
    EXPECT_EQ(Send(VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&set)), 1);
    DocInfoCopy copy{};
    EXPECT_EQ(Send(VXM_GETDOCINFO, 0, reinterpret_cast<LPARAM>(&copy)), 1);
    const char* want[6] = {"Title", nullptr, "Op", nullptr, nullptr, "Note"};
    // Slots 0 to 5 match the texts that were set; a null one must come back as 0 and not as an
    // empty block.
    for (int i = 0; i < 9; ++i) {
        if (i >= 6) {
            if (copy.ahText[i]) GlobalFree(copy.ahText[i]); // the dates the engine keeps
            continue;
        }
        if (!want[i]) {
            EXPECT_EQ(copy.ahText[i], 0) << i;
            continue;
        }
        ASSERT_NE(copy.ahText[i], 0) << i;
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy.ahText[i])), want[i]);
        GlobalUnlock(copy.ahText[i]);
        GlobalFree(copy.ahText[i]);
    }
    // A set of null pointers removes the texts that were there.
    const DocInfoSet none{};
    Send(VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(Send(VXM_GETDOCINFO, 0, reinterpret_cast<LPARAM>(&copy)), 1);
    EXPECT_EQ(copy.ahText[0], 0);
    for (uint16_t h : copy.ahText)
        if (h) GlobalFree(h);
}

TEST_F(LineCommandsTest, TogglingThePageEndReplacesAForcedOneAndMovesTheCaretDown) {
    Type("one");
    Key(VK_RETURN);
    Type("two");
    Key(VK_UP);
    const uint32_t first = Walk().front();
    {
        // The flag is written straight into the record, so the page count does not change with it.
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(first), PosOffset(first));
        line->fLineFlags |= LF_FORCEDPAGEEND;
        UnlockLineRecord(doc(), heap(), PosBlock(first));
    }
    const uint16_t pages = es()->wPageCount;
    // The forced end becomes an ordinary one, so the number of pages stays. The second toggle
    // below removes that end, and one page with it.
    EXPECT_EQ(Send(VXM_TOGGLEPARAFLAG20), 1);
    EXPECT_EQ(Line(first).fLineFlags & (LF_PAGEEND | LF_FORCEDPAGEEND), LF_PAGEEND);
    EXPECT_EQ(es()->wPageCount, pages);
    EXPECT_EQ(es()->dwCaretLine, 1u) << "the caret moves one line down";
    // The toggle moved the caret to the second line, so it has to go back before the first line
    // can be asked and toggled again.
    Key(VK_UP);
    EXPECT_EQ(Send(VXM_GETPARAFLAG20), 1);
    EXPECT_EQ(Send(VXM_TOGGLEPARAFLAG20), 0);
    EXPECT_FALSE(Line(first).fLineFlags & (LF_PAGEEND | LF_FORCEDPAGEEND));
    EXPECT_EQ(es()->wPageCount, pages - 1);
}

} // namespace
} // namespace kw::rtc::test
