// Keys at the edges of lines: Backspace at a line end in overwrite mode and at a paragraph's
// start, and Ctrl+Left in a line's first word.
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/store/rulers.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class EditKeysTest : public EditTest {
protected:
    void Load(const std::string& text) {
        // With wrapping off, each paragraph is one line and the line numbers in the cases hold.
        // Insert mode is set again because the overwrite test clears it in each round.
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Moves there by keys alone and then checks the arrival. The ASSERT leaves only this helper;
    // the calling test runs on after a failure.
    void CaretAt(uint32_t line, uint16_t column) {
        Key(VK_HOME, false, true);
        for (uint32_t i = 0; i < line; ++i) Key(VK_DOWN);
        // Moving down may keep a column, so Home sets it to 0 before the steps to the right are
        // counted.
        Key(VK_HOME);
        for (uint16_t i = 0; i < column; ++i) Key(VK_RIGHT);
        ASSERT_EQ(Caret(), std::to_string(line) + ":" + std::to_string(column));
    }
    // The document-unit positions of the left tabs of the caret paragraph's ruler.
    std::vector<int32_t> Tabs() {
        HGLOBAL h = 0;
        std::vector<int32_t> out;
        // No ruler and a refused message both give an empty list. When a handle does come back, it
        // belongs to the caller, who frees it below.
        if (Send(VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&h)) != 1 || !h) return out;
        const auto* b = static_cast<const uint8_t*>(GlobalLock(h));
        for (uint8_t i = 0; i < b[0]; ++i)
            if (RulerEntryAt(b, i)->bKind == RULER_LEFTTAB) {
                const int32_t at = RulerEntryAt(b, i)->lPosDoc; // a packed field, copied out
                out.push_back(at);
            }
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
};

// At a line's end the character goes away: "def" with the caret at 1:3 becomes "de". Inside a line
// the length stays: "abc" at 0:2 becomes "a c" with the caret at 0:1.
TEST_F(EditKeysTest, OverwriteBackspaceRemovesTheCharacterAtALineEndAndBlanksOneInside) {
    struct Case {
        const char* name;
        uint32_t line;
        uint16_t column;
        const char* after;
        const char* caret;
    } cases[] = {
        {"end of the last line", 1, 3, "abc\nde", "1:2"},
        {"end of a line with a line below", 0, 3, "ab\ndef", "0:2"},
        {"inside a line", 0, 2, "a c\ndef", "0:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("abc\r\ndef");
        CaretAt(c.line, c.column);
        // This has to follow Load, which turns insert mode on.
        es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
        Key(VK_BACK);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Caret(), c.caret);
    }
}

TEST_F(EditKeysTest, BackspaceJoiningParagraphsKeepsTheRulerOfTheLineThatStays) {
    struct Case {
        const char* name;
        int32_t upperTab, lowerTab; // 0: no ruler
        std::vector<int32_t> joined;
    } cases[] = {
        {"both have rulers: the caret line keeps its own", 1000, 3000, {3000}},
        {"only the line above has one: it passes down", 1000, 0, {1000}},
        {"only the caret line has one", 0, 3000, {3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("abc\r\ndef\r\nlast");
        for (uint32_t line : {0u, 1u}) {
            const int32_t tab = line == 0 ? c.upperTab : c.lowerTab;
            // The tab goes to the caret's paragraph, so the caret must stand in the right line
            // before the message is sent.
            CaretAt(line, 0);
            if (tab) {
                ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, tab), kNothingAdded);
            }
        }
        CaretAt(1, 0);
        Key(VK_BACK);
        ASSERT_EQ(Text(), "abcdef\nlast");
        EXPECT_EQ(Caret(), "0:3");
        EXPECT_EQ(Tabs(), c.joined);
        CaretAt(1, 0);
        EXPECT_TRUE(Tabs().empty()) << "the paragraph below keeps no ruler of theirs";
    }
}

TEST_F(EditKeysTest, CtrlLeftInTheFirstWordOfALaterLineGoesToThatLinesStart) {
    Load("one two\r\nthree four\r\n  five");
    struct Case {
        uint32_t line;
        uint16_t column;
        const char* caret;
    } cases[] = {
        {1, 3, "1:0"}, // inside the first word
        {1, 5, "1:0"}, // at its end
        {1, 0, "0:4"}, // at the line start: the last word of the line above
        {2, 4, "2:2"}, // a first word behind blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ":" << c.column);
        CaretAt(c.line, c.column);
        Key(VK_LEFT, false, true);
        EXPECT_EQ(Caret(), c.caret);
    }
}

} // namespace
} // namespace kw::rtc::test
