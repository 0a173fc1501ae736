// Copying to the clipboard: the fragment and its text agree, and the owner's duties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/store/char_format.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/notify.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Every test starts from three lines, "abcde", "line1" and "line2", so the expected strings can be
// worked out by hand. Tests set the selection straight in the edit state, send a message to the
// view, then compare the clipboard and the document text with literals.
class FragmentWriterTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines would be added to a view that was never built.
        if (HasFatalFailure()) return;
        // The first two lines end pages; the middle one is copied whole, the first one not.
        AppendLine("abcde", {{RK_TEXT, 5}}, 10, LF_VISIBLE | LF_HARDEND | LF_PAGEEND);
        AppendLine("line1", {{RK_TEXT, 2}, {RK_TEXT2, 3}}, 10, LF_VISIBLE | LF_HARDEND | LF_PAGEEND);
        AppendLine("line2", {{RK_TEXT, 5}}, 10, LF_VISIBLE | LF_HARDEND);
        Measure();
    }
    // Column A is the first character taken and column B the first one left out: 1 to 4 in "abcde"
    // takes "bcd". The caret goes to end B. SF_SELECTION stays on until something clears it, so a
    // test that wants a plain paste afterwards must clear it first.
    void Select(uint32_t lineA, uint16_t columnA, uint32_t lineB, uint16_t columnB) {
        sel()->dwLineA = lineA;
        sel()->wColumnA = columnA;
        sel()->dwLineB = lineB;
        sel()->wColumnB = columnB;
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[lineB], columnB, lineB);
    }
    static void PutText(const char* s) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // The extra byte holds the terminating zero that CF_TEXT requires. Once SetClipboardData
        // has taken the handle it belongs to the clipboard, so it is not freed here.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
        std::memcpy(GlobalLock(h), s, std::strlen(s) + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
    // Returns the whole block by GlobalSize, so the text format comes back with its terminating
    // zero and perhaps padding after it. Callers therefore compare through c_str(). A format that
    // is absent gives an empty string.
    static std::string Block(UINT format) {
        std::string out;
        if (!OpenClipboard(0)) return out;
        HGLOBAL h = GetClipboardData(format);
        if (const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
            out.assign(p, GlobalSize(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    }
    static UINT Native() { return RegisterClipboardFormat(kNativeFormatName); }
    // The document's lines joined by '|', its last line left out.
    std::string Text() {
        std::string out;
        for (uint32_t pos : Walk()) {
            // Position 0 marks the last line, where the walk stops. A line without a text block
            // still gets its separator, so it shows up as an empty piece between two bars.
            if (pos == 0) break;
            const LineRecord line = Line(pos);
            if (pos != Walk().front()) out += '|';
            if (line.mhText) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
        }
        return out;
    }
};

// The range takes "cde" from the first line, all of "line1" and "li" from the third. Only the page
// end of the wholly copied line gives a form feed, and it follows that line's CR LF.
TEST_F(FragmentWriterTest, ACopyAcrossAPageEndKeepsFragmentAndTextInStep) {
    Select(0, 2, 2, 2);
    EXPECT_EQ(Send(WM_COPY), 0);
    const std::string fragment = Block(Native());
    std::string text = Block(CF_TEXT);
    ASSERT_FALSE(fragment.empty());
    // Cuts the text at its first zero, so that size() is the true length, here 15. The check below
    // is then given 16 bytes, the terminator included.
    text.resize(std::strlen(text.c_str()));
    EXPECT_EQ(text, "cde\r\nline1\r\n\x0cli");
    FragmentShape shape{};
    ASSERT_EQ(CheckFragment(reinterpret_cast<const uint8_t*>(fragment.data()),
                            static_cast<uint32_t>(fragment.size()),
                            reinterpret_cast<const uint8_t*>(text.c_str()),
                            static_cast<uint32_t>(text.size() + 1), &shape),
              1);
    EXPECT_EQ(shape.dwLines, 3u);
    EXPECT_EQ(shape.dwTextUsed, text.size()) << "every text byte belongs to a run or a line end";
    EXPECT_EQ(shape.wColors, es()->wColorCount);
}

// Two ways of having nothing to copy: a selection whose ends meet, and no selection at all.
// Neither may empty the clipboard, and the second must also notify the parent once.
TEST_F(FragmentWriterTest, NothingToCopyLeavesTheClipboardAsItWas) {
    PutText("keep");
    Select(1, 3, 1, 3);
    Send(WM_COPY);
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "keep") << "ends that coincide";
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    parent().clear();
    Send(WM_COPY);
    EXPECT_EQ(parent().notifications(VXN_NOSELECTION).size(), 1u);
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "keep");
}

TEST_F(FragmentWriterTest, AnOrdinaryCopyTurnsFieldTextIntoPlainText) {
    Select(1, 0, 1, 5);
    Send(WM_COPY);
    const std::string fragment = Block(Native());
    ASSERT_FALSE(fragment.empty());
    // The second run of the one line record: its kind word.
    const size_t fonts = static_cast<uint8_t>(fragment[48]) | static_cast<uint8_t>(fragment[49]) << 8;
    const size_t colours = static_cast<uint8_t>(fragment[52 + fonts * 58]);
    // Steps over the font entries, the colour table with its 4 leading bytes, and 10 bytes of the
    // line record. With one font and one colour, the colour count is at 110 and the runs begin at
    // 128.
    const size_t runs = 52 + fonts * 58 + 4 + colours * 4 + 10;
    ASSERT_GT(fragment.size(), runs + 24);
    // Runs take 12 bytes each, so this reads the second one. In the document its three characters
    // "ne1" are RK_TEXT2; the copy changes the kind but keeps the length of 3 and does not join it
    // to the first run.
    EXPECT_EQ(fragment[runs + 12 + 4], RK_TEXT);
    EXPECT_EQ(fragment[runs + 12 + 6], 3);
}

TEST_F(FragmentWriterTest, ACopyWithTheCaretInAFieldKeepsToTheFieldText) {
    // The literal is split after \x03 because c and d are hex digits and would otherwise be read
    // as part of the escape. The line has 9 characters, with "xyz" in columns 3 to 5.
    AppendLine("ab\x02xyz\x03"
               "cd",
               {{RK_TEXT, 2}, {RK_TAB, 1}, {RK_TEXT2, 3}, {RK_TAB, 1}, {RK_TEXT, 2}});
    Select(3, 0, 3, 9);
    // Set by hand after Select, since the caret itself stands at column 9, beyond the field. It is
    // this value that makes the copy drop everything outside the RK_TEXT2 run.
    es()->wCaretObject = RK_TEXT2;
    Send(WM_COPY);
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "xyz");
    // Starting at column 4 skips the "x", so the copy is bounded by both the selection and the
    // field.
    Select(3, 4, 3, 9);
    es()->wCaretObject = RK_TEXT2;
    Send(WM_COPY);
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "yz");
}

TEST_F(FragmentWriterTest, TheGlobalPairNamesTheBlocksTheLastCopyPutOnTheClipboard) {
    Select(0, 0, 0, 5);
    Send(WM_COPY);
    WORD pair[2] = {};
    ASSERT_EQ(Send(VXM_GETGLOBALPAIR, 0, reinterpret_cast<LPARAM>(pair)), reinterpret_cast<LRESULT>(pair));
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(pair[0], GetClipboardData(CF_TEXT));
    EXPECT_EQ(pair[1], GetClipboardData(Native()));
    // Emptying the clipboard frees both blocks, so the pair must read zero afterwards and not name
    // handles that no longer exist.
    EmptyClipboard();
    CloseClipboard();
    Send(VXM_GETGLOBALPAIR, 0, reinterpret_cast<LPARAM>(pair));
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
}

// The line record holds state 1 and mark 7. An ordinary copy must write 2 and 0 into the fragment
// whatever the line holds; only with SF_OBJECTSELECTED do the line's own values appear, at bytes
// 12 and 16.
TEST_F(FragmentWriterTest, AnObjectSelectionGivesTheFragmentItsFirstLineState) {
    {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(Walk()[1]), PosOffset(Walk()[1]));
        line->bLineState = 1;
        line->bLineMark = 7;
        UnlockLineRecord(doc(), heap(), PosBlock(Walk()[1]));
    }
    struct Case {
        uint16_t flags;
        char state, mark;
    };
    for (const Case c : {Case{0, 2, 0}, Case{SF_OBJECTSELECTED, 1, 7}}) {
        Select(1, 0, 1, 5);
        es()->wStateFlags |= c.flags;
        Send(WM_COPY);
        const std::string fragment = Block(Native());
        ASSERT_GT(fragment.size(), 16u);
        EXPECT_EQ(fragment[12], c.state) << c.flags;
        EXPECT_EQ(fragment[16], c.mark) << c.flags;
        EXPECT_FALSE(es()->wStateFlags & SF_OBJECTSELECTED) << "the copy ends an object selection";
    }
}

// Windows sends this message to a clipboard owner that is about to be destroyed. Owner display
// needs a living window to draw it, while the finished text can outlast its owner.
TEST_F(FragmentWriterTest, RenderingAllFormatsLeavesTheTextAndDropsTheNativeFormat) {
    Select(0, 0, 0, 5);
    Send(WM_COPY);
    ASSERT_TRUE(IsClipboardFormatAvailable(Native()));
    Send(WM_RENDERALLFORMATS);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(Native()));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_OWNERDISPLAY));
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "abcde");
}

// Both messages bypass the clipboard, so the test frees every block it receives. Without a
// selection both return 0. In the record, the first word is the text and the second the fragment
// that refers to it.
TEST_F(FragmentWriterTest, TheSelectionMessagesHandBackBlocksTheCallerOwns) {
    HGLOBAL text = 0;
    EXPECT_EQ(Send(VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&text)), 0) << "no selection";
    WORD record[2] = {};
    parent().clear();
    EXPECT_EQ(Send(VXM_GETSELECTIONDATA, 0, reinterpret_cast<LPARAM>(record)), 0);
    EXPECT_EQ(parent().notifications(VXN_NOSELECTION).size(), 1u);
    // Takes "bcde" and "li". The first line ends a page but is copied only in part, so no form
    // feed appears in the text.
    Select(0, 1, 1, 2);
    ASSERT_EQ(Send(VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&text)), 1);
    ASSERT_NE(text, 0);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "bcde\r\nli");
    GlobalUnlock(text);
    GlobalFree(text);
    EXPECT_EQ(Send(VXM_GETSELECTIONDATA, 0, reinterpret_cast<LPARAM>(record)),
              reinterpret_cast<LRESULT>(record));
    ASSERT_NE(record[1], 0);
    const auto* fragment = static_cast<const uint8_t*>(GlobalLock(record[1]));
    const auto* chars = static_cast<const uint8_t*>(GlobalLock(record[0]));
    EXPECT_EQ(CheckFragment(fragment, static_cast<uint32_t>(GlobalSize(record[1])), chars,
                            static_cast<uint32_t>(GlobalSize(record[0])), nullptr),
              1);
    GlobalUnlock(record[0]);
    GlobalUnlock(record[1]);
    GlobalFree(record[0]);
    GlobalFree(record[1]);
}

TEST_F(FragmentWriterTest, PlainTextOnTheClipboardIsPastedAtTheCaret) {
    PutText("xy");
    PutCaret(Walk()[2], 2, 2);
    EXPECT_EQ(Send(WM_PASTE), 0);
    EXPECT_EQ(Text(), "abcde|line1|lixyne2");
    EXPECT_TRUE(es()->wStateFlags & SF_READY);
}

// Replacing a selection is a deletion followed by an insertion, yet one undo must reverse both. In
// the first case "in" leaves "line2" and "xy", a line break and "z" take its place, giving "lxy"
// and "ze2".
TEST_F(FragmentWriterTest, PlainTextPastedOverASelectionIsTakenBackByOneUndo) {
    es()->wOptionFlags |= OF_UNDO;
    struct Case {
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
        const char* pasted;
    };
    const Case cases[] = {
        {2, 1, 2, 3, "abcde|line1|lxy|ze2"}, // inside one line
        {0, 2, 2, 1, "abxy|zine2"},          // across lines
    };
    const std::string before = Text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        PutText("xy\r\nz");
        Select(c.lineA, c.columnA, c.lineB, c.columnB);
        Send(WM_PASTE);
        EXPECT_EQ(Text(), c.pasted);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Send(VXM_CANUNDO), 0) << "the deletion went with the text";
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    }
}

TEST_F(FragmentWriterTest, ACopiedRangePastesItsTextBack) {
    Select(0, 1, 0, 4);
    Send(WM_COPY);
    // With the flag still on, the paste would replace the selected range and not insert at the
    // caret.
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    PutCaret(Walk()[2], 5, 2);
    Send(WM_PASTE);
    EXPECT_EQ(Text(), "abcde|line1|line2bcd");
}

// The selection is still on when the paste is sent, so unchanged text also shows that a refused
// fragment does not cost the user the selected characters.
TEST_F(FragmentWriterTest, ADamagedFragmentIsRefusedAndTheDocumentStaysAsItWas) {
    Select(0, 0, 1, 5);
    Send(WM_COPY);
    std::string fragment = Block(Native());
    ASSERT_GT(fragment.size(), 8u);
    fragment[4] = 9; // more line records than the block holds
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, fragment.size());
    std::memcpy(GlobalLock(h), fragment.data(), fragment.size());
    GlobalUnlock(h);
    // The clipboard is not emptied first, so the good text from the copy stays beside the damaged
    // fragment. The paste must not fall back on it.
    SetClipboardData(Native(), h);
    CloseClipboard();
    const std::string before = Text();
    parent().clear();
    Send(WM_PASTE);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(parent().notifications(VXN_OUTOFMEMORY).size(), 1u);
    EXPECT_FALSE(es()->wStateFlags & SF_READY) << "guarded messages are refused from here on";
}

TEST_F(FragmentWriterTest, ADisplayOnlyWindowPastesNothing) {
    PutText("xy");
    es()->wOptionFlags |= OF_DISPLAYONLY;
    parent().clear();
    Send(WM_PASTE);
    EXPECT_EQ(Text(), "abcde|line1|line2");
    EXPECT_TRUE(parent().notifications().empty());
}

TEST_F(FragmentWriterTest, CutMovesTheSelectionToTheClipboardAndUndoPutsItBack) {
    struct Case {
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
        const char* after;
        const char* clip;
    };
    const Case cases[] = {
        {0, 1, 0, 4, "ae|line1|line2", "bcd"},
        {1, 2, 2, 3, "abcde|lie2", "ne1\r\nlin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // Each case after the first gets a fresh document. The manual TearDown and SetUp stay
        // paired with the calls the test framework makes around the body, and the undo option has
        // to be set again afterwards.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        es()->wOptionFlags |= OF_UNDO;
        ASSERT_TRUE(doc()->lpUndoList);
        const std::string before = Text();
        Select(c.lineA, c.columnA, c.lineB, c.columnB);
        EXPECT_EQ(Send(WM_CUT), 0);
        EXPECT_EQ(Text(), c.after);
        EXPECT_STREQ(Block(CF_TEXT).c_str(), c.clip);
        EXPECT_EQ(Block(Native()).empty(), false);
        ASSERT_EQ(Send(VXM_CANUNDO), 1);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Text(), before);
    }
}

// One protected line in the range is enough to refuse the cut, even though the selection covers
// only its first three characters. The old clipboard text must survive, so the refusal has to come
// before the copy.
TEST_F(FragmentWriterTest, ARefusedCutLeavesClipboardAndDocumentAlone) {
    PutText("kept");
    const uint32_t pos = Walk()[1];
    LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
    ASSERT_TRUE(line);
    line->fLineFlags |= LF_PROTECTED;
    UnlockLineRecord(doc(), heap(), PosBlock(pos));
    Select(0, 1, 1, 3);
    const std::string before = Text();
    Send(WM_CUT);
    EXPECT_EQ(Text(), before);
    EXPECT_STREQ(Block(CF_TEXT).c_str(), "kept");
}

TEST_F(FragmentWriterTest, APastedFragmentKeepsTheAttributesAndColoursOfItsRuns) {
    const uint8_t red = ColorIndexFor(engine_, doc(), es(), RGB(255, 0, 0));
    // Index 0 is what the plain runs carry, so the colour must get another index for the
    // comparison below to tell them apart.
    ASSERT_GT(red, 0);
    const uint32_t pos = Walk()[0];
    {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        ASSERT_TRUE(line);
        SetRuns(line, {{RK_TEXT, 2}, {RK_TEXT, 3, FS_BOLD, 0, red}});
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    es()->wOptionFlags |= OF_UNDO;
    ASSERT_TRUE(doc()->lpUndoList);
    Select(0, 1, 1, 2);
    Send(WM_COPY);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    PutCaret(Walk()[2], 5, 2);
    Send(WM_PASTE);
    EXPECT_EQ(Text(), "abcde|line1|line2bcde|li");
    // Every run of the pasted lines: length, attribute and colour.
    std::string runs;
    // Starts at the line that held the caret, index 2, and stops before the document's last line.
    for (size_t n = 2; n + 1 < Walk().size(); ++n) {
        const LineRecord line = Line(Walk()[n]);
        RunCursor cursor(heap(), doc()->hglbRunTable);
        // Follows the chain of runs by block and offset; an offset of 0 means there is no further
        // run.
        for (uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset; o;) {
            const TextRun* r = cursor.At(b, o);
            if (!r) break;
            runs += std::to_string(r->wStyleLen) + "/" + std::to_string(r->bAttr) + "/" +
                    std::to_string(r->bColor) + " ";
            if (!r->wNextOffset) break;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
        runs += "| ";
    }
    const std::string bold = std::to_string(FS_BOLD) + "/" + std::to_string(red);
    // The plain "b" joins the five characters of "line2" to make a run of 6, the bold red "cde"
    // stays a run of 3, and "li" fills the new line as a plain run of 2.
    EXPECT_EQ(runs, "6/0/0 3/" + bold + " | 2/0/0 | ");
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Text(), "abcde|line1|line2");
}

} // namespace
} // namespace kw::rtc::test
