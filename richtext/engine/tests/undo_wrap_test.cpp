// Undo with word wrap on: each record keeps naming the text it took in as the layout moves that
// text between lines, and the insertions that break lines themselves leave records that undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/undo_records.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"
#include "store_check.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class WrapUndoTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wViewFlags |= VF_INSERT | VF_WRAP;
        Send(VXM_SETUNDODEPTH, 30000);
    }
    void Width(int pixels) { Send(VXM_SETTEXTWIDTHPIXELS, static_cast<WPARAM>(pixels)); }
    // Typed in, then the undo list emptied and the caret at the start.
    void Start(const std::string& text) {
        for (char c : text) {
            if (c == '\n')
                Key(VK_RETURN);
            else if (c == '\t')
                Key(VK_TAB);
            else
                Type(std::string(1, c));
        }
        Send(VXM_CLEARUNDO);
        Key(VK_HOME, false, true);
    }
    // The text with the lines of each paragraph joined.
    std::string Paragraphs() {
        std::string out;
        for (char c : Text())
            if (c != '|') out += c;
        return out;
    }
    void Records() {
        auto* list = static_cast<UndoList*>(doc()->lpUndoList);
        for (int i = 0; i < list->Count(); ++i) {
            auto* r = static_cast<UndoRecord*>(list->NodeAt(i)->element);
            std::printf(" [%d kind %u at %u:%u", i, r->Kind(), r->dwLine, r->wColumn);
            if (auto* g = dynamic_cast<UndoRangeRecord*>(r))
                std::printf(" range %u:%u %u:%u", g->rRange.dwLineB, g->rRange.wColumnB, g->rRange.dwLineA,
                            g->rRange.wColumnA);
            std::printf("]\n");
        }
    }
    std::string Fault() { return StoreFault(view_->get()); }
    LRESULT Replace(const std::string& text) {
        return Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The selected text, read back through the window.
    std::string Selected() {
        if (!(es()->wStateFlags & SF_SELECTION)) return "<none>";
        HGLOBAL h = 0;
        Send(VXM_GETSELECTIONTEXT, 0, reinterpret_cast<LPARAM>(&h));
        if (!h) return "<no text>";
        std::string out(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
    LRESULT AltBackspace() { return Send(WM_SYSKEYDOWN, VK_BACK, 0x20000000); }
    static void PutClipboardText(const char* s) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
        std::memcpy(GlobalLock(h), s, std::strlen(s) + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
};

TEST_F(WrapUndoTest, UndoOfACutOverAWrappedParagraphEndPutsBothParagraphsBack) {
    Width(260);
    Start("The quick brown fox jumps over the lazy dog and runs far away\nBold red italic plain words that "
          "wrap "
          "around");
    const std::string before = StoreDump();
    // The first paragraph's last line, before its last "y".
    const auto lines = Walk();
    size_t end = 0;
    while (!(Line(lines[end]).fLineFlags & LF_HARDEND) || (Line(lines[end]).fLineFlags & LF_SOFTEND)) ++end;
    ASSERT_GT(end, 0u) << "the first paragraph wraps";
    for (size_t i = 0; i < end; ++i) Key(VK_DOWN);
    Key(VK_END);
    Key(VK_LEFT);
    for (int i = 0; i < 4; ++i) Key(VK_RIGHT, true);
    Key(VK_DELETE, true);
    ASSERT_NE(StoreDump(), before);
    AltBackspace();
    EXPECT_EQ(StoreDump(), before);
    ASSERT_EQ(Fault(), "");
    Key(VK_RETURN);
    EXPECT_EQ(Fault(), "");
}

TEST_F(WrapUndoTest, APastedFragmentThatSplitsAWrappedLineGoesInAndUndoes) {
    // The fragment comes from a window of its own, two paragraphs.
    HWND source = NewEngine();
    SendMessage(source, VXM_REPLACESELECTION, 0,
                reinterpret_cast<LPARAM>("The quick brown fox\r\njumps over"));
    std::swap(source, engine_);
    Key(VK_HOME, false, true);
    Key(VK_END, true, true);
    Send(WM_COPY);
    std::swap(source, engine_);
    Width(140);
    Start("");
    Key(VK_TAB);
    Send(VXM_CLEARUNDO);
    std::string once;
    for (int i = 0; i < 2; ++i) {
        Key(VK_HOME, false, true);
        Key(VK_RIGHT);
        Send(WM_PASTE);
        ASSERT_EQ(Fault(), "");
        if (i == 0) once = StoreDump();
    }
    EXPECT_EQ(Paragraphs(), "\tThe quick brown fox\njumps overThe quick brown fox\njumps over");
    EXPECT_TRUE(es()->wStateFlags & SF_READY);
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), VXN_OUTOFMEMORY), 0);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), once);
    Type("x");
    EXPECT_NE(Paragraphs().find('x'), std::string::npos) << "typing goes on";
}

TEST_F(WrapUndoTest, AReplacedWrappedLineComesBackWithItsSelection) {
    Width(140);
    Start("The quick brown fox jumps over the lazy dog and far away");
    const size_t lines = Walk().size();
    ASSERT_GE(lines, 3u) << "the paragraph wraps";
    for (size_t i = 0; i < lines; ++i) {
        SCOPED_TRACE(i);
        const std::string before = DocumentState(view_->get());
        Key(VK_HOME, false, true);
        for (size_t k = 0; k < i; ++k) Key(VK_DOWN);
        Key(VK_END, true);
        const std::string selected = Selected();
        ASSERT_EQ(Replace("long words that will surely wrap around the line"), 1);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(DocumentState(view_->get()), before);
        EXPECT_EQ(Selected(), selected);
        EXPECT_EQ(Fault(), "");
    }
}

TEST_F(WrapUndoTest, UndoOfABackspaceJoinSplitsAtTheJoinWhereverLayoutTookIt) {
    for (int width : {120, 140}) {
        for (uint32_t line = 1; line < 4; ++line) {
            for (int right : {0, 3}) {
                SCOPED_TRACE(testing::Message() << width << " px, line " << line << ", column " << right);
                TearDown();
                SetUp();
                Width(width);
                Start("Name\tValue\tmore words here and there, with a tab\tand further words at the end");
                for (uint32_t k = 0; k < line; ++k) Key(VK_DOWN);
                Key(VK_HOME);
                for (int k = 0; k < right; ++k) Key(VK_RIGHT);
                Key(VK_RETURN);
                const std::string split = DocumentState(view_->get());
                Key(VK_BACK);
                ASSERT_EQ(Send(VXM_UNDO), 1);
                EXPECT_EQ(DocumentState(view_->get()), split);
                EXPECT_EQ(Fault(), "");
            }
        }
    }
}

TEST_F(WrapUndoTest, EachKeystrokeThatWrapsIsTakenBackByOneUndo) {
    for (int width : {120, 140, 180}) {
        SCOPED_TRACE(width);
        TearDown();
        SetUp();
        Width(width);
        int wrapped = 0;
        for (char c :
             std::string("the quick brown fox jumps over\tthe lazy dog\tand runs far away, over the hills "
                         "and\tfar away into the woods")) {
            Send(VXM_CLEARUNDO);
            const std::string before = DocumentState(view_->get());
            const uint32_t line = es()->dwCaretLine;
            if (c == '\t')
                Key(VK_TAB);
            else
                Type(std::string(1, c));
            if (es()->dwCaretLine == line) continue;
            ++wrapped;
            const std::string typed = DocumentState(view_->get());
            ASSERT_EQ(Send(VXM_UNDO), 1) << c;
            ASSERT_EQ(DocumentState(view_->get()), before) << "after " << c;
            ASSERT_EQ(Fault(), "");
            Send(VXM_CLEARUNDO);
            if (c == '\t')
                Key(VK_TAB);
            else
                Type(std::string(1, c));
            ASSERT_EQ(DocumentState(view_->get()), typed);
        }
        EXPECT_GE(wrapped, 3);
    }
}

TEST_F(WrapUndoTest, TextPutInPastTheLineEndIsTakenBackWhole) {
    Start("abc\nabcdefghijkl");
    const std::string before = StoreDump();
    Key(VK_END, false, true);
    Key(VK_UP);
    ASSERT_GT(es()->wCaretColumn, 3) << "the caret stands past the end of \"abc\"";
    ASSERT_EQ(Replace("yz"), 1);
    EXPECT_EQ(Paragraphs(), "abcyz\nabcdefghijkl");
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), before);
}

TEST_F(WrapUndoTest, ParagraphEndsOfAReplacementMakeParagraphsInOverwriteMode) {
    Start("one\ntwo\nthree");
    const std::string before = StoreDump();
    es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
    ASSERT_EQ(Replace("A\r\n\r\nB"), 1);
    EXPECT_EQ(Paragraphs(), "A\n\nBone\ntwo\nthree");
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), before);
}

TEST_F(WrapUndoTest, ALongParagraphPutInWithoutWrapIsCutIntoLinesThatEndSoftly) {
    es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    Start("");
    const std::string text(16400, 'x');
    ASSERT_EQ(Replace(text), 1);
    EXPECT_EQ(Paragraphs(), text) << "one paragraph";
    const auto lines = Walk();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Line(lines[0]).fLineFlags & (LF_SOFTEND | LF_HARDEND), LF_SOFTEND);
    EXPECT_EQ(Line(lines[0]).UsedLen + Line(lines[1]).UsedLen, text.size() + 1);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), "");
}

TEST_F(WrapUndoTest, ALongTextIsWrappedWholeAndAnOlderStepThatLayoutMovedGoes) {
    Width(260);
    Start("");
    const std::string before = StoreDump();
    ASSERT_EQ(Replace(std::string(40000, 'x')), 1);
    for (uint32_t pos : Walk()) ASSERT_LT(Line(pos).UsedLen, 200) << "every line is wrapped";
    const std::string xs = StoreDump();
    Key(VK_HOME, false, true);
    for (int i = 0; i < 5; ++i) Key(VK_RIGHT);
    ASSERT_EQ(Replace(std::string(20000, 'y')), 1);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(StoreDump(), xs);
    const LRESULT second = Send(VXM_UNDO);
    EXPECT_EQ(StoreDump(), second ? before : xs);
    EXPECT_EQ(Fault(), "");
}

// A typing step with fill blanks whose first bytes layout pulls up onto the line above: it goes
// on naming its first blank.
TEST(UndoTypingRecord, FillBlanksPulledUpKeepTheStepsStart) {
    UndoTyping record(5);
    record.dwLine = 4;
    record.wColumn = 8; // the blanks at 3 to 7, the character at 8
    BreakParam upper{};
    upper.dwLine = 4;
    record.AdjustForRemove(8, 0, 0, 20, 8, upper); // the line's first 8 bytes go to the end of line 3
    EXPECT_EQ(record.dwLine, 3u);
    EXPECT_EQ(record.wColumn - record.wPad, 23);
    BreakParam lower{};
    lower.dwLine = 3;
    lower.Offset = 23;
    record.AdjustForInsert(10, lower); // and from the first blank down again
    EXPECT_EQ(record.dwLine, 4u);
    EXPECT_EQ(record.wColumn - record.wPad, 0);
}

TEST_F(WrapUndoTest, AnEmptyParagraphInFrontOfAWrappedLineStaysAParagraph) {
    Width(140);
    Start("Bold red italic plain words that wrap around");
    ASSERT_EQ(Line(Walk()[0]).fLineFlags & (LF_HARDEND | LF_SOFTEND), LF_SOFTEND) << "the paragraph wraps";
    Type("\x0E"); // Ctrl+N
    const std::string empty = DocumentState(view_->get());
    Type("x");
    ASSERT_EQ(Fault(), "");
    const std::string text = Paragraphs();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(DocumentState(view_->get()), empty);
}

TEST_F(WrapUndoTest, ASelectionFromALineStartOntoAFormattedLineLeavesNoEmptyRun) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        TearDown();
        SetUp();
        if (!wrap) es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        Start("one\ntwo three");
        Key(VK_DOWN);
        Key(VK_RIGHT, true);
        Key(VK_RIGHT, true);
        Send(VXM_SETCHARFORMAT, 1, static_cast<LPARAM>(0xFFFFFFFF));
        Send(VXM_CLEARUNDO);
        const std::string before = StoreDump();
        Key(VK_HOME, false, true);
        Key(VK_DOWN, true);
        Key(VK_BACK);
        EXPECT_EQ(Paragraphs(), "two three");
        EXPECT_EQ(Fault(), "");
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(StoreDump(), before);
    }
}

TEST_F(WrapUndoTest, ALineBreakInsideARemovedRangeComesBackALineBreak) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        TearDown();
        SetUp();
        if (!wrap) es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        Start("");
        Type("abc");
        Key(VK_RETURN, true);
        Type("def");
        Send(VXM_CLEARUNDO);
        const std::string before = StoreDump();
        Key(VK_HOME, false, true);
        Key(VK_RIGHT);
        Key(VK_DOWN, true);
        Key(VK_DELETE);
        EXPECT_EQ(Paragraphs(), "aef");
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(StoreDump(), before);
    }
}

TEST_F(WrapUndoTest, DeletingATabInOverwriteModeTakesItOutAndUndoPutsItBack) {
    for (bool wrap : {true, false}) {
        for (int key : {VK_BACK, VK_DELETE}) {
            SCOPED_TRACE(testing::Message() << (wrap ? "wrap " : "no wrap ") << key);
            TearDown();
            SetUp();
            if (!wrap) es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
            Start("a\tb\nnext");
            const std::string before = StoreDump();
            Key(VK_RIGHT);
            if (key == VK_BACK) Key(VK_RIGHT);
            es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
            Key(key);
            EXPECT_EQ(Paragraphs(), "ab\nnext");
            ASSERT_EQ(Fault(), "");
            EXPECT_EQ(Send(VXM_UNDO), 1);
            EXPECT_EQ(StoreDump(), before);
            EXPECT_EQ(Fault(), "");
        }
    }
}

// Layout takes the typed character down to the next line and leaves its fill blanks above.
TEST_F(WrapUndoTest, FillBlanksLeftOnALineAboveTheirCharacterGoWithIt) {
    for (int width : {120, 140}) {
        for (bool insert : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << (insert ? " insert" : " overwrite"));
            TearDown();
            SetUp();
            Width(width);
            Start("Name\tValue\tmore words here\nalpha\tbeta gamma delta epsilon");
            Key(VK_END);
            Key(VK_DOWN);
            Key(VK_DOWN);
            Key(VK_DOWN);
            if (!insert) es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
            const std::string before = DocumentState(view_->get());
            Type("d");
            EXPECT_EQ(Send(VXM_UNDO), 1);
            EXPECT_EQ(DocumentState(view_->get()), before);
            EXPECT_EQ(Fault(), "");
        }
    }
}

// The tab of a text moves the word in front of it up a line: the step's start goes with it.
TEST_F(WrapUndoTest, ATabInAnInsertedTextThatPullsAWordUpIsTakenBack) {
    for (const char* text : {"\tx", "\tx\r\n"}) {
        SCOPED_TRACE(text);
        TearDown();
        SetUp();
        Width(120);
        Start("The quick brown fox umps over the lazy dog");
        Key(VK_DOWN);
        Key(VK_DOWN);
        Key(VK_HOME);
        Key(VK_RIGHT);
        Key(VK_RIGHT);
        const std::string before = DocumentState(view_->get());
        ASSERT_EQ(Replace(text), 1);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(DocumentState(view_->get()), before);
        EXPECT_EQ(Fault(), "");
    }
}

// The cut leaves the head of the last line short enough to go up to the line above.
TEST_F(WrapUndoTest, ACutWhoseLayoutPullsTheLineUpIsTakenBack) {
    Width(180);
    Start("\tindented text that dwraps");
    Key(VK_DOWN);
    ASSERT_EQ(es()->dwCaretLine, 1u);
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_END, true);
    const std::string before = DocumentState(view_->get());
    Send(WM_CUT);
    ASSERT_EQ(Paragraphs(), "\tindented text that d");
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(DocumentState(view_->get()), before);
    EXPECT_EQ(Selected(), "wraps");
    EXPECT_EQ(Fault(), "");
}

// The blanks that fill the line up to the caret go in with the pasted text and go with its undo.
TEST_F(WrapUndoTest, APastePastTheLineEndIsTakenBackWithItsFillBlanks) {
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        TearDown();
        SetUp();
        if (!wrap) es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        Start("abc\nabcdefghijkl");
        Key(VK_RIGHT, true);
        Send(WM_COPY);
        const std::string before = DocumentState(view_->get());
        Key(VK_END, false, true);
        Key(VK_UP);
        ASSERT_GT(es()->wCaretColumn, 3) << "the caret stands past the end of \"abc\"";
        Send(WM_PASTE);
        EXPECT_EQ(Paragraphs().substr(0, 3), "abc");
        EXPECT_GT(Paragraphs().find('\n'), 4u);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(DocumentState(view_->get()), before);
        EXPECT_EQ(Fault(), "");
    }
}

// The fill blanks a Delete puts in front of the next line's text partly go up to the line above.
TEST_F(WrapUndoTest, UndoOfAJoinWhoseFillBlanksLayoutSplitPutsTheEmptyLineBack) {
    for (int width : {260, 220, 180}) {
        SCOPED_TRACE(width);
        TearDown();
        SetUp();
        Width(width);
        Start("one two three four five second paragraph with more words");
        Key(VK_END, false, true);
        ASSERT_GT(es()->dwCaretLine, 0u);
        const std::string before = DocumentState(view_->get());
        Type("\x0E");
        const std::string emptyLine = DocumentState(view_->get());
        Key(VK_DELETE);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(DocumentState(view_->get()), emptyLine);
        EXPECT_EQ(Fault(), "");
        // The layout that moved the blanks dropped the older step, or it takes the empty line out.
        if (Send(VXM_CANUNDO)) {
            EXPECT_EQ(Send(VXM_UNDO), 1);
            EXPECT_EQ(DocumentState(view_->get()), before);
        }
        EXPECT_EQ(Fault(), "");
    }
}

// The paste's paragraphs go in after "fxwords" on a line that only fits by its trailing blanks; once
// they are out again, layout takes "fxwords" back up and the line in front is no longer the last
// of its paragraph.
TEST_F(WrapUndoTest, UndoOfAPasteLeavesTheLineEndsToTheLayoutAfterIt) {
    Width(120);
    Start("wordsA\n   B\n" + std::string(20, ' ') + "fxwords" + std::string(26, ' ') + "\nnext");
    Key(VK_DOWN, true);
    Key(VK_END, true);
    Send(WM_COPY);
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_HOME);
    for (int i = 0; i < 27; ++i) Key(VK_RIGHT);
    const std::string before = DocumentState(view_->get());
    Send(WM_PASTE);
    ASSERT_NE(DocumentState(view_->get()), before);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(DocumentState(view_->get()), before);
    EXPECT_EQ(Fault(), "");
}

// Delete with the caret past the end of a wrapped line joins it with the next line of its paragraph
// behind fill blanks; layout breaks the paragraph in front of "delta" again, and the undo takes only
// the blanks.
TEST_F(WrapUndoTest, UndoOfADeletePastAWrappedLinesEndTakesOnlyItsFillBlanks) {
    Width(120);
    Start(std::string(40, ' ') + "\nalpha\tbeta gamma delta epsilon");
    for (int i = 0; i < 39; ++i) Key(VK_RIGHT);
    Key(VK_DOWN, false, true);
    const LineRecord line = Line(Walk()[es()->dwCaretLine]);
    ASSERT_TRUE((line.fLineFlags & LF_SOFTEND) && !(line.fLineFlags & LF_HARDEND));
    ASSERT_GT(es()->wCaretColumn, line.UsedLen);
    const std::string before = DocumentState(view_->get());
    Key(VK_DELETE);
    ASSERT_NE(DocumentState(view_->get()), before);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(DocumentState(view_->get()), before);
    EXPECT_EQ(Fault(), "");
}

// Delete at the end of a wrapped line with the caret on its last column joins the line with the
// next one of its paragraph, and layout breaks the paragraph there again: nothing changed, so no
// step is recorded, and an undo takes back the edit before it.
TEST_F(WrapUndoTest, DeleteAtTheEndOfAWrappedLineThatChangesNothingRecordsNoStep) {
    Width(120);
    Start("the quick brown fox jumps over the lazy dog");
    Key(VK_END, false, true);
    Type("x");
    Key(VK_HOME, false, true);
    Key(VK_END);
    const LineRecord line = Line(Walk()[es()->dwCaretLine]);
    ASSERT_TRUE((line.fLineFlags & LF_SOFTEND) && !(line.fLineFlags & LF_HARDEND));
    ASSERT_EQ(es()->wCaretColumn, line.UsedLen);
    const std::string before = DocumentState(view_->get());
    const auto* list = static_cast<UndoList*>(doc()->lpUndoList);
    const int16_t steps = list->Count();
    Key(VK_DELETE);
    ASSERT_EQ(DocumentState(view_->get()), before);
    EXPECT_EQ(list->Count(), steps);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), "the quick brown fox jumps over the lazy dog");
    EXPECT_EQ(Fault(), "");
}

} // namespace
} // namespace kw::rtc::test
