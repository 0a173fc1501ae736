/*
 * Drives the editor with key strokes and selection messages and checks where the caret and the
 * selection end up. Load puts the text in first with wrapping off, key messages then move the
 * caret, and the tests read the result back as a "line:column" string, as fields of the engine
 * state, or through the extent message. The barrier tests reuse that setup but also write line
 * states and the caret straight into the records, so that a key meets a chosen state on a chosen
 * line. Text has to be loaded before a caret is placed, because the caret helper takes its
 * positions from the walk over the lines.
 */
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class MoveTest : public EditTest {
protected:
    // Wrapping goes off before the text arrives, so a line of the string is a line of the document
    // and the expected "line:column" values hold at any window width. The ASSERTs leave just this
    // helper, not the calling test.
    void Load(const std::string& text) {
        es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
        ASSERT_EQ(Text(), Flat(text));
    }
    // The engine's text comes back with a single "\n" per line break, so the expected string is
    // brought to that form: "ab\r\ncd" becomes "ab\ncd". The search restarts after each
    // replacement and ends when no pair is left.
    static std::string Flat(std::string text) {
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
        return text;
    }
    struct Step {
        int vk;
        bool shift, ctrl;
        const char* caret;
    };
    // The steps form one chain: each starts from the caret the previous one left. A mismatch does
    // not stop the run, so after a first failure the later ones may just be its consequence.
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            Key(s.vk, s.shift, s.ctrl);
            EXPECT_EQ(Caret(), s.caret)
                << "after key " << s.vk << (s.shift ? " shift" : "") << (s.ctrl ? " ctrl" : "");
        }
    }
    // Null when nothing is selected, so tests assert on the pointer before reading through it.
    // They ask again after each change instead of keeping the pointer.
    const ResultPos* Extent() { return reinterpret_cast<const ResultPos*>(Send(VXM_GETSELEXTENT)); }
};

// "one two" is 7 characters long, so End gives 0:7 and a plain Right may still step to 0:8, while
// Shift+Right from 0:7 goes to 1:0. A plain Left from 1:0 returns to 0:7, the line end, not to the
// free space.
TEST_F(MoveTest, ArrowsHomeAndEndStopAtTheDocumentsEnds) {
    Load("one two\r\nthree\r\nfour");
    Run({
        {VK_HOME, false, true, "0:0"},
        {VK_LEFT, false, false, "0:0"},
        {VK_END, false, false, "0:7"},
        {VK_RIGHT, false, false, "0:8"}, // free space after the line end
        {VK_LEFT, false, false, "0:7"},
        {VK_RIGHT, true, false, "1:0"}, // Shift goes on to the next line
        {VK_LEFT, false, false, "0:7"},
        {VK_DOWN, true, false, "1:5"}, // Shift keeps the caret inside the shorter line
        {VK_HOME, false, false, "1:0"},
        {VK_UP, false, false, "0:0"},
        {VK_END, false, true, "2:4"},
        {VK_RIGHT, false, false, "2:4"}, // never past the end mark
        {VK_DOWN, false, false, "2:4"},
    });
}

// Word starts in the string: "gamma" at 11, since the underscore joins "alpha_beta" into one word
// plus a blank; "don't" at 18, after the comma and blank; and the "t" at 22, since the apostrophe
// at 21 separates here. Going left, the same stops are met in reverse.
TEST_F(MoveTest, CtrlArrowsStepByWordsWithUnderscoreInsideAndApostropheBetween) {
    Load("alpha_beta gamma, don't stop");
    Run({
        {VK_HOME, false, true, "0:0"},
        {VK_RIGHT, false, true, "0:11"},
        {VK_RIGHT, false, true, "0:18"},
        {VK_RIGHT, false, true, "0:22"},
        {VK_LEFT, false, true, "0:18"},
        {VK_LEFT, false, true, "0:11"},
        {VK_LEFT, false, true, "0:0"},
    });
}

// The goal x is the horizontal place that vertical moves aim for. It has to survive a line too
// short to reach it while the key stays down, and to be taken anew after a release.
TEST_F(MoveTest, HeldDownKeepsTheGoalXAcrossShortLines) {
    Load("abcdefghij\r\nab\r\nabcdefghij");
    Key(VK_HOME, false, true);
    for (int i = 0; i < 8; ++i) Key(VK_RIGHT);
    ASSERT_EQ(Caret(), "0:8");
    // Shift keeps the caret inside the lines, so the goal x shows in the columns reached.
    input_.hold(VK_SHIFT, true);
    // Raw messages replace the Key helper here because the missing WM_KEYUP is the point: the
    // second Down arrives while the first still counts as held. From 0:8 the caret is cut to 1:2
    // on "ab", then returns to column 8 on the long line.
    Send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(Caret(), "1:2");
    Send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(Caret(), "2:8");
    Send(WM_KEYUP, VK_DOWN);
    // The release before this leaves the caret at 2:8, so Up aims at column 8 and is again cut to
    // 2. The release after it is what makes the next Down start from column 2.
    Send(WM_KEYDOWN, VK_UP);
    Send(WM_KEYUP, VK_UP);
    EXPECT_EQ(Caret(), "1:2");
    // Released on the short line, the next Down starts from the column reached there.
    Send(WM_KEYDOWN, VK_DOWN);
    Send(WM_KEYUP, VK_DOWN);
    EXPECT_EQ(Caret(), "2:2");
    input_.hold(VK_SHIFT, false);
}

TEST_F(MoveTest, PageDownReachesTheLastLineWithTheCaretLimitNotice) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "end";
    Load(text);
    Key(VK_HOME, false, true);
    // Drops notices sent while loading and moving home, so the limit notice found later must come
    // from the paging.
    parent().clear();
    Key(VK_NEXT);
    EXPECT_GT(es()->dwCaretLine, 5u);
    const uint32_t afterOne = es()->dwCaretLine;
    // The cap of 20 keeps a caret that stops moving from looping for good; the check below then
    // reports it.
    for (int i = 0; i < 20 && es()->dwCaretLine < 60; ++i) Key(VK_NEXT);
    EXPECT_EQ(es()->dwCaretLine, 60u);
    const auto codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VXN_CARETLIMIT), codes.end());
    Key(VK_PRIOR);
    EXPECT_LT(es()->dwCaretLine, 60u);
    EXPECT_GE(es()->dwCaretLine + afterOne, 59u);
}

// The selection grows from 0:0 to 0:3, then Shift+Down carries its end to 1:3, which is also the
// end of "ghi". The extent follows the moving end: column 3 both times, with the line count going
// from 0 to 1.
TEST_F(MoveTest, ShiftArrowsSelectAndTheExtentIsMeasured) {
    Load("abcdef\r\nghi");
    Key(VK_HOME, false, true);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    ASSERT_TRUE(es()->wStateFlags & SF_SELECTION);
    ASSERT_NE(Extent(), nullptr);
    EXPECT_EQ(Extent()->wColumn, 3);
    EXPECT_EQ(Extent()->dwLine, 0u);
    Key(VK_DOWN, true);
    EXPECT_EQ(Extent()->wColumn, 3); // the second end's column on the lower line
    EXPECT_EQ(Extent()->dwLine, 1u);
    // An arrow without Shift drops the selection, and with it the extent answer turns null.
    Key(VK_LEFT);
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(Extent(), nullptr);
}

// The range is given relative to the caret, which stands at 2:5, or at 2:8 for the case that must
// run past the end of "abcdefgh". A refused range answers 0, and its two extent values in the
// table are not looked at.
TEST_F(MoveTest, SelectRangeMessagesGiveTheirExtents) {
    Load("zero line\r\none line\r\nabcdefgh\r\nlast");
    struct Case {
        int16_t column;
        int32_t lines;
        LRESULT result;
        uint16_t extentColumn;
        uint32_t extentLines;
    } cases[] = {
        {-3, 0, 1, 3, 0}, // columns 2 to 5
        {-6, 0, 0, 0, 0}, // before the line start
        {3, 0, 0, 0, 0},  // past the line end (from column 8)
        {0, -2, 1, 5, 2}, // up to the end of the line two above: the caret's column is measured
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.lines));
        Key(VK_HOME, false, true);
        Key(VK_DOWN);
        Key(VK_DOWN);
        for (int i = 0; i < (c.column == 3 ? 8 : 5); ++i) Key(VK_RIGHT);
        // The column travels as a 16-bit value. Going through uint16_t turns -3 into 0xFFFD and
        // keeps the sign from spreading into the upper bits of a wider WPARAM; the line count
        // keeps its sign in the LPARAM.
        EXPECT_EQ(Send(VXM_SELECTRANGE, static_cast<WPARAM>(static_cast<uint16_t>(c.column)), c.lines),
                  c.result);
        if (!c.result) continue;
        ASSERT_NE(Extent(), nullptr);
        EXPECT_EQ(Extent()->wColumn, c.extentColumn);
        EXPECT_EQ(Extent()->dwLine, c.extentLines);
    }
}

TEST_F(MoveTest, ASelectRangeUpPastTheFirstLineAnchorsOnTheFirstLine) {
    Load("zero line\r\none line\r\nabcdefgh\r\nlast");
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    for (int i = 0; i < 5; ++i) Key(VK_RIGHT);
    ASSERT_EQ(Send(VXM_SELECTRANGE, 0, -5), 1);
    EXPECT_EQ(sel()->dwLineA, 0u) << "the walk stops at the first line";
    ASSERT_NE(Extent(), nullptr);
    EXPECT_EQ(Extent()->dwLine, 2u);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), "zero linefgh\nlast");
}

// Here the apostrophe belongs to the word, unlike in the Ctrl+arrow steps. "don't" covers columns
// 4 to 8 and the first of the two blanks is column 9, so the end is 10. One Left then puts the
// caret on that blank, where no word can be selected.
TEST_F(MoveTest, SelectWordTakesTheApostropheAndOneBlank) {
    Load("say don't  now");
    Key(VK_HOME, false, true);
    for (int i = 0; i < 5; ++i) Key(VK_RIGHT);
    ASSERT_EQ(Send(VXM_SELECTWORD), 1);
    EXPECT_EQ(sel()->wColumnA, 4);
    EXPECT_EQ(sel()->wColumnB, 10);
    EXPECT_EQ(Caret(), "0:10");
    Key(VK_LEFT);
    EXPECT_EQ(Send(VXM_SELECTWORD), 0); // on a blank
}

TEST_F(MoveTest, SelectAllSpansTheDocumentAndNothingOnAnEmptyOne) {
    EXPECT_EQ(Send(VXM_SELECTALL), 0);
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    Load("ab\r\ncd");
    EXPECT_EQ(Send(VXM_SELECTALL), 1);
    ASSERT_NE(Extent(), nullptr);
    EXPECT_EQ(Extent()->wColumn, 2);
    EXPECT_EQ(Extent()->dwLine, 1u);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// Four lines of three letters with MF_FIELDBARRIER on, so that line states can stop a selecting
// move. Tests pick the state and the caret themselves.
class BarrierTest : public MoveTest {
protected:
    void SetUp() override {
        MoveTest::SetUp();
        // A failed ASSERT in the base setup returns only from that function, so it is checked here
        // before the engine is used.
        if (HasFatalFailure()) return;
        Load("aaa\r\nbbb\r\nccc\r\nddd");
        es()->wMiscFlags |= MF_FIELDBARRIER;
    }
    // Writes the state byte straight into the stored line record. The position from Walk holds
    // block and offset together; both are needed to lock the record, the block alone to unlock it.
    // A lock has to be paired with its unlock.
    void State(uint32_t line, uint8_t state) {
        const uint32_t pos = Walk()[line];
        LineRecord* rec = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        ASSERT_TRUE(rec);
        rec->bLineState = state;
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    void At(uint32_t line, uint16_t column) {
        PutCaret(Walk()[line], column, line);
        es()->wCaretLineTop = static_cast<int16_t>(line * es()->wCaretLineHeight);
    }
};

TEST_F(BarrierTest, ShiftUpAndDownStopAtALineStateThatBarsTheWay) {
    State(2, 4);
    At(1, 0);
    Key(VK_DOWN, true);
    EXPECT_EQ(Caret(), "1:0") << "the next line bars Shift+Down";
    Key(VK_DOWN);
    EXPECT_EQ(Caret(), "2:0") << "a plain Down passes";
    Key(VK_UP, true);
    EXPECT_EQ(Caret(), "2:0") << "the caret's own line bars Shift+Up";
    es()->wMiscFlags &= static_cast<uint16_t>(~MF_FIELDBARRIER);
    Key(VK_UP, true);
    EXPECT_EQ(Caret(), "1:0") << "without the barrier Shift+Up passes";
}

// The caret starts at 1:1 and the marked line lies on the way to the end or to the start. The
// meaning of a state depends on direction: state 1 ends the walk quietly towards the end but beeps
// towards the start. A beep leaves the caret at 1:1; otherwise it reaches 3:3 or 0:0.
TEST_F(BarrierTest, ShiftCtrlHomeAndEndBeepWhenALineStateBarsTheWalk) {
    struct Case {
        const char* name;
        int vk;
        uint32_t line;
        uint8_t state;
        bool beeps;
    } cases[] = {
        {"end: passable states", VK_END, 2, 2, false},
        {"end: state 1 ends the walk", VK_END, 2, 1, false},
        {"end: another state beeps", VK_END, 2, 4, true},
        {"home: passable states", VK_HOME, 0, 2, false},
        {"home: state 3 ends the walk", VK_HOME, 0, 3, false},
        {"home: another state beeps", VK_HOME, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the setup the framework already made; later ones rebuild it, so a
        // state or selection from one case cannot affect the next.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        State(c.line, c.state);
        At(1, 1);
        // The beep counter runs on across cases, so the difference is compared and not the total.
        const int beeps = kw::test::beeps();
        Key(c.vk, true, true);
        EXPECT_EQ(kw::test::beeps(), beeps + (c.beeps ? 1 : 0));
        if (c.beeps)
            EXPECT_EQ(Caret(), "1:1");
        else
            EXPECT_EQ(Caret(), c.vk == VK_END ? "3:3" : "0:0");
    }
}

} // namespace
} // namespace kw::rtc::test
