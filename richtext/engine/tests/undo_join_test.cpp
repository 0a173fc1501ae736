// Undo of a paragraph join gives each paragraph back its own alignment, spacing and ruler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/undo_list.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/rulers.h"
#include "store_check.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class UndoJoinTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        es()->wStateFlags |= SF_READY;
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
    }
    // The upper paragraph centred with a tab stop at 2000, the lower one right-aligned in double
    // spacing with one at 3000 (each stop only when asked for); the caret at the start and no undo
    // step.
    void Build(bool upperStop, bool lowerStop, const std::string& upper, const std::string& lower) {
        Type(upper);
        Key(VK_RETURN);
        Type(lower);
        Send(VXM_SETALIGNMENT, 1);
        Send(VXM_SETSPACING, 2);
        if (lowerStop) {
            ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 3000), kNothingAdded);
        }
        Key(VK_HOME, false, true);
        Send(VXM_SETALIGNMENT, 2);
        if (upperStop) {
            ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
        }
        Send(VXM_CLEARUNDO);
    }
    // A cut, or the removal Shift+Delete makes (Delete alone cuts).
    void Remove(bool cut) {
        if (cut)
            Send(WM_CUT);
        else
            Key(VK_DELETE, true);
    }
    // The lines the first paragraph takes.
    int UpperLines() {
        int n = 0;
        for (uint32_t pos : Walk()) {
            ++n;
            const uint16_t f = Line(pos).fLineFlags;
            if ((f & LF_HARDEND) && !(f & LF_SOFTEND)) break;
        }
        return n;
    }
    // Each line's text, its paragraph bits and the document positions of its ruler's entries.
    std::string Paragraphs() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            if (line.mhText && line.UsedLen) {
                const auto* t = static_cast<const char*>(LockBlock(heap(), line.mhText));
                out.append(t, pos == 0 ? line.UsedLen - 1u : line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            out += " align " + std::to_string(line.fLineFlags & LF_ALIGNMASK) + " spacing " +
                   std::to_string((line.fLineFlags & LF_SPACINGMASK) >> 8) + " ruler";
            if (line.fLineFlags & LF_RULER) {
                if (const uint8_t* ruler = LockLineRuler(heap(), &line)) {
                    for (unsigned i = 0, n = RulerEntriesInBlock(ruler); i < n; ++i)
                        out += " " + std::to_string(RulerEntryAt(ruler, i)->lPosDoc) + "/" +
                               std::to_string(RulerEntryAt(ruler, i)->bKind);
                    UnlockBlock(heap(), line.mhRuler);
                }
            } else {
                out += " none";
            }
            out += "\n";
        }
        return out;
    }
};

TEST_F(UndoJoinTest, UndoOfAJoinGivesEachParagraphItsOwnFlagsAndRuler) {
    constexpr int kToLower = -1;
    // A press of kToLower stands for Down as often as the upper paragraph has lines: the caret
    // then stands at the start of the lower one.
    struct Press {
        int vk;
        bool shift = false;
    };
    const Press down{kToLower}, right{VK_RIGHT}, shiftRight{VK_RIGHT, true}, shiftLeft{VK_LEFT, true},
        left{VK_LEFT}, del{VK_DELETE}, back{VK_BACK};
    const std::vector<Press> deleteAtTheEnd{down, left, del}, backspaceAtTheStart{down, back};
    struct Case {
        const char* name;
        bool wrap;
        std::vector<Press> keys;
        bool upperStop = true, lowerStop = true;
    } cases[] = {
        {"end and delete", false, deleteAtTheEnd},
        {"backspace at the lower start", false, backspaceAtTheStart},
        {"end and delete, no upper ruler", false, deleteAtTheEnd, false, true},
        {"backspace, no lower ruler", false, backspaceAtTheStart, true, false},
        {"backspace, no upper ruler", false, backspaceAtTheStart, false, true},
        {"a selection over the paragraph end",
         false,
         {right, shiftRight, shiftRight, shiftRight, shiftRight, del}},
        {"the same selection made upwards",
         false,
         {down, right, shiftLeft, shiftLeft, shiftLeft, shiftLeft, del}},
        {"end and delete, wrapping", true, deleteAtTheEnd},
        {"backspace, wrapping", true, backspaceAtTheStart},
        {"backspace, no lower ruler, wrapping", true, backspaceAtTheStart, true, false},
        {"end and delete, no upper ruler, wrapping", true, deleteAtTheEnd, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wrap) {
            // Narrow enough that both paragraphs wrap.
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, 120);
            Build(c.upperStop, c.lowerStop, "the quick brown fox jumps over the lazy dog",
                  "bold red words that wrap around");
            ASSERT_GT(UpperLines(), 1);
            ASSERT_GT(Walk().size(), UpperLines() + 1u);
        } else {
            Build(c.upperStop, c.lowerStop, "one", "two");
        }
        const std::string before = Paragraphs();
        const int upperLines = UpperLines();
        for (const Press& p : c.keys) {
            if (p.vk != kToLower) {
                Key(p.vk, p.shift);
                continue;
            }
            for (int i = 0; i < upperLines; ++i) Key(VK_DOWN);
            Key(VK_HOME);
        }
        ASSERT_EQ(UpperLines(), static_cast<int>(Walk().size())) << "one paragraph\n" << Paragraphs();
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        TearDown();
        SetUp();
    }
}

// A join of two wrapped lines of one paragraph changes no paragraph's format: its undo leaves the
// format of every line as it is, also that of a line break in front whose format is its own.
TEST_F(UndoJoinTest, UndoOfAJoinInsideAParagraphLeavesTheFormatOfALineBreakInFrontAlone) {
    es()->wViewFlags |= VF_WRAP;
    Send(VXM_SETTEXTWIDTHPIXELS, 120);
    Type("the quick brown fox jumps over the lazy dog");
    Send(VXM_SETALIGNMENT, 1);
    Key(VK_HOME, false, true);
    Type("ab");
    Key(VK_RETURN, true);
    {
        LineCursor lines(heap(), doc()->hglbLineTable);
        LineRecord* first = lines.At(PosBlock(Walk().front()), PosOffset(Walk().front()));
        ASSERT_TRUE(first && (first->fLineFlags & LF_SOFTEND) && (first->fLineFlags & LF_HARDEND));
        first->fLineFlags = static_cast<uint16_t>((first->fLineFlags & ~LF_ALIGNMASK) | 2);
    }
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_END);
    Send(VXM_CLEARUNDO);
    ASSERT_GT(UpperLines(), 2) << Paragraphs();
    const std::string before = Paragraphs();
    Key(VK_DELETE);
    while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), before);
    EXPECT_EQ(StoreFault(view_->get()), "");
}

// A range removed from the wrapped lines after a line break into the next paragraph: the lines of
// the joined part take the next paragraph's format, the line before the line break keeps its own.
TEST_F(UndoJoinTest, ARemovedRangeLeavesTheFormatOfALineBreakInFrontAlone) {
    es()->wViewFlags |= VF_WRAP;
    Send(VXM_SETTEXTWIDTHPIXELS, 120);
    Type("the quick brown fox jumps over the lazy dog");
    Send(VXM_SETALIGNMENT, 1);
    Key(VK_RETURN);
    Type("bold red words");
    Send(VXM_SETALIGNMENT, 0);
    Key(VK_HOME, false, true);
    Type("ab");
    Key(VK_RETURN, true);
    {
        LineCursor lines(heap(), doc()->hglbLineTable);
        LineRecord* first = lines.At(PosBlock(Walk().front()), PosOffset(Walk().front()));
        ASSERT_TRUE(first && (first->fLineFlags & LF_SOFTEND) && (first->fLineFlags & LF_HARDEND));
        first->fLineFlags = static_cast<uint16_t>((first->fLineFlags & ~LF_ALIGNMASK) | 2);
    }
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    for (int i = 0; i < UpperLines() - 2; ++i) Key(VK_DOWN, true);
    Send(VXM_CLEARUNDO);
    const std::string before = Paragraphs();
    Key(VK_DELETE, true);
    EXPECT_EQ(Paragraphs().substr(0, Paragraphs().find('\n')), "ab align 2 spacing 0 ruler none")
        << Paragraphs();
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), before);
    EXPECT_EQ(StoreFault(view_->get()), "");
}

// Its undo leaves that line its own format too, when the range went from the start of the line
// after the line break over a paragraph end.
TEST_F(UndoJoinTest, UndoOfARemovedRangeLeavesTheFormatOfALineBreakInFrontAlone) {
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        if (wrap) {
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, 120);
        }
        Type("ab");
        Key(VK_RETURN, true);
        Key(VK_RETURN);
        Type("z");
        {
            LineCursor lines(heap(), doc()->hglbLineTable);
            LineRecord* first = lines.At(PosBlock(Walk().front()), PosOffset(Walk().front()));
            ASSERT_TRUE(first && (first->fLineFlags & LF_SOFTEND) && (first->fLineFlags & LF_HARDEND));
            first->fLineFlags = static_cast<uint16_t>((first->fLineFlags & ~LF_ALIGNMASK) | 1);
        }
        Key(VK_HOME, false, true);
        Key(VK_DOWN);
        Key(VK_DOWN, true);
        Key(VK_END, true);
        Send(VXM_CLEARUNDO);
        const std::string before = Paragraphs();
        Key(VK_DELETE, true);
        ASSERT_EQ(Walk().size(), 2u) << Paragraphs();
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

TEST_F(UndoJoinTest, UndoOfAJoinInsideAWrappedParagraphKeepsItOneParagraph) {
    struct Case {
        const char* name;
        int vk; // Delete at the end of the first line, or Backspace at the start of the second
    } cases[] = {{"delete", VK_DELETE}, {"backspace", VK_BACK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        es()->wViewFlags |= VF_WRAP;
        Send(VXM_SETTEXTWIDTHPIXELS, 120);
        Type("the quick brown fox jumps over the lazy dog");
        Send(VXM_SETALIGNMENT, 1);
        ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
        Key(VK_HOME, false, true);
        Send(VXM_CLEARUNDO);
        ASSERT_EQ(UpperLines(), static_cast<int>(Walk().size()));
        ASSERT_GT(Walk().size(), 2u);
        const std::string before = Paragraphs();
        if (c.vk == VK_DELETE) {
            Key(VK_END);
        } else {
            Key(VK_DOWN);
            Key(VK_HOME);
        }
        Key(c.vk);
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(UpperLines(), static_cast<int>(Walk().size())) << "still one paragraph";
        TearDown();
        SetUp();
    }
}

// The pasted text's first paragraph gives its format to the whole paragraph it goes into, the
// lines before a line break in it too; the undo gives each of them its own back.
TEST_F(UndoJoinTest, UndoOfAPasteGivesEveryLineOfTheParagraphItsFormatBack) {
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        if (wrap) {
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, 180);
        }
        Type("centred words");
        Send(VXM_SETALIGNMENT, 1);
        Key(VK_RETURN);
        Type("tail");
        Send(VXM_SETALIGNMENT, 0);
        Key(VK_RETURN);
        Type("ab");
        Key(VK_RETURN, true);
        Type("f");
        Key(VK_HOME, false, true);
        Key(VK_RIGHT);
        Key(VK_DOWN, true);
        Send(WM_COPY);
        Key(VK_END, false, true);
        Send(VXM_CLEARUNDO);
        const std::string before = Paragraphs();
        Send(WM_PASTE);
        ASSERT_NE(Paragraphs(), before);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        TearDown();
        SetUp();
    }
}

// A new paragraph put in front of a wrapped line ends the lines above it as a paragraph of their
// own: they must not keep the ruler the lines below go on with, or a change or undo there frees it
// under them.
TEST_F(UndoJoinTest, AnEmptyParagraphInFrontOfAWrappedLineLeavesNoRulerSharedWithTheLinesBelow) {
    es()->wViewFlags |= VF_WRAP;
    Send(VXM_SETTEXTWIDTHPIXELS, 120);
    Type("the quick brown fox jumps over the lazy dog");
    ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_HOME);
    Send(VXM_CLEARUNDO);
    Type("\x0E");
    std::vector<std::pair<MemHandle, int>> owners; // each ruler and the paragraph that has it
    int paragraph = 0;
    for (uint32_t pos : Walk()) {
        const LineRecord line = Line(pos);
        if (line.fLineFlags & LF_RULER) {
            for (const auto& [ruler, p] : owners) {
                if (ruler == line.mhRuler) {
                    EXPECT_EQ(p, paragraph) << "ruler shared by two paragraphs";
                }
            }
            owners.emplace_back(MemHandle{line.mhRuler}, paragraph);
        }
        if ((line.fLineFlags & LF_HARDEND) && !(line.fLineFlags & LF_SOFTEND)) ++paragraph;
    }
    Key(VK_RETURN);
    Key(VK_DELETE);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    Type("c");
    EXPECT_EQ(StoreFault(view_->get()), "");
}

// After a cut and its undo the lines of a paragraph may hold equal rulers in blocks of their own;
// the undo of the paste before gives each of them the paragraph's own ruler back all the same.
TEST_F(UndoJoinTest, UndoOfAPasteTakesTheRulerOffEveryLineOfTheParagraphAfterACutIsUndone) {
    Type("x");
    Key(VK_RETURN, true);
    Type("y");
    Key(VK_RETURN);
    Type("ruled");
    ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
    Key(VK_RETURN);
    Type("tail");
    Key(VK_UP);
    Key(VK_HOME);
    Key(VK_DOWN, true);
    Send(WM_COPY);
    Key(VK_HOME, false, true);
    Key(VK_DOWN);
    Key(VK_HOME);
    Send(VXM_CLEARUNDO);
    const std::string before = Paragraphs();
    Send(WM_PASTE);
    Key(VK_UP);
    Key(VK_HOME);
    Key(VK_DOWN, true);
    Send(WM_CUT);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), before);
    EXPECT_EQ(StoreFault(view_->get()), "");
}


namespace kw::rtc::test {
namespace {

// The undo of a replace that took a ruled paragraph ending in a line break and the start of an
// unruled one, from the middle of its first line, puts the ruler back on the first paragraph only.
TEST_F(UndoJoinTest, UndoOfAReplaceLeavesTheFirstParagraphsRulerToItself) {
    Type("f");
    Key(VK_RETURN, true);
    Type("x");
    Key(VK_RETURN);
    Type("middle");
    Key(VK_RETURN);
    Type("QQtail");
    Key(VK_HOME, false, true);
    ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), kNothingAdded);
    Key(VK_RIGHT);
    for (int i = 0; i < 3; ++i) Key(VK_DOWN, true);
    Key(VK_RIGHT, true);
    Send(VXM_CLEARUNDO);
    const std::string before = Paragraphs();
    const char* text = "long";
    Send(VXM_REPLACESELECTION, std::strlen(text), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), before);
    EXPECT_EQ(StoreFault(view_->get()), "");
}

// The same from a line break in a centred paragraph: the right-aligned tail keeps its alignment.
TEST_F(UndoJoinTest, UndoOfAReplaceLeavesTheLastParagraphItsAlignment) {
    Type("f");
    Key(VK_RETURN, true);
    Type("x");
    Send(VXM_SETALIGNMENT, 2);
    Key(VK_RETURN);
    Type("QQtail");
    Send(VXM_SETALIGNMENT, 1);
    Key(VK_HOME, false, true);
    Key(VK_RIGHT);
    for (int i = 0; i < 2; ++i) Key(VK_DOWN, true);
    Key(VK_RIGHT, true);
    Send(VXM_CLEARUNDO);
    const std::string before = Paragraphs();
    const char* text = "long";
    Send(VXM_REPLACESELECTION, std::strlen(text), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Paragraphs(), before);
    EXPECT_EQ(StoreFault(view_->get()), "");
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// A range that starts inside the first, wrapped line of a centred, ruled paragraph and ends in the
// next one, which is right-aligned in double spacing; the deletion leaves the joined paragraph the
// lower one's format.
class WrappedRangeTest : public UndoJoinTest {
protected:
    void SetUp() override {
        UndoJoinTest::SetUp();
        if (HasFatalFailure()) return;
        es()->wViewFlags |= VF_WRAP;
        Send(VXM_SETTEXTWIDTHPIXELS, 120);
        Build(true, false, "the quick brown fox jumps over the lazy dog", "bold red words");
    }
};

TEST_F(WrappedRangeTest, UndoOfARangeRemovedUpwardsGivesTheParagraphAtItsStartItsFormatBack) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "delete");
        ASSERT_GT(UpperLines(), 1);
        const std::string before = Paragraphs();
        const int upperLines = UpperLines();
        for (int i = 0; i < upperLines; ++i) Key(VK_DOWN);
        Key(VK_HOME);
        Key(VK_RIGHT);
        for (int i = 0; i < upperLines; ++i) Key(VK_UP, true);
        Remove(cut);
        ASSERT_EQ(UpperLines(), static_cast<int>(Walk().size())) << "one paragraph\n" << Paragraphs();
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

// The same downwards, where the record holds the lower paragraph's format, and the range pasted
// into the lower paragraph: the paragraph the fragment's first, wrapped line goes into takes the
// format of the paragraph that line came from, on every one of its lines.
TEST_F(WrappedRangeTest, AFragmentFromAWrappedLineGivesItsParagraphsFormatToTheParagraphItGoesInto) {
    enum How { kDelete, kCut, kPaste };
    for (How how : {kDelete, kCut, kPaste}) {
        SCOPED_TRACE(how == kDelete ? "delete" : how == kCut ? "cut" : "paste");
        ASSERT_GT(UpperLines(), 1);
        const int upperLines = UpperLines();
        Key(VK_RIGHT);
        for (int i = 0; i < upperLines; ++i) Key(VK_DOWN, true);
        if (how == kPaste) {
            Send(WM_COPY);
            Key(VK_END, false, true);
            Send(VXM_CLEARUNDO);
        }
        const std::string before = Paragraphs();
        if (how == kPaste)
            Send(WM_PASTE);
        else
            Remove(how == kCut);
        if (how == kPaste) {
            const std::string after = Paragraphs();
            // The lines from the lower paragraph's first up to the pasted paragraph end.
            std::vector<std::string> formats;
            for (size_t at = after.find("bold"); at != std::string::npos && at < after.size();) {
                const size_t end = after.find('\n', at);
                const std::string line = after.substr(at, end - at);
                formats.push_back(line.substr(line.find(" align ")));
                if (line.find("dog") != std::string::npos) break;
                at = end + 1;
            }
            ASSERT_GT(formats.size(), 1u) << after;
            for (const std::string& f : formats) EXPECT_EQ(f, " align 2 spacing 0 ruler 2000/0") << after;
        }
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

// A range from the second line of the upper paragraph into the lower one: the joined paragraph goes
// on with the lower one's format and ruler on every one of its lines, the first line too, and the
// undo gives the upper one its own back.
TEST_F(WrappedRangeTest, TheLinesOfAJoinedParagraphTakeTheFormatItGoesOnWith) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "delete");
        ASSERT_GT(UpperLines(), 2);
        const int upperLines = UpperLines();
        const std::string before = Paragraphs();
        Key(VK_DOWN);
        Key(VK_HOME);
        Key(VK_RIGHT);
        for (int i = 1; i < upperLines; ++i) Key(VK_DOWN, true);
        Remove(cut);
        const std::string joined = Paragraphs();
        ASSERT_EQ(UpperLines(), static_cast<int>(Walk().size())) << "one paragraph\n" << joined;
        for (size_t at = 0; at < joined.size();) {
            const size_t end = joined.find('\n', at);
            const std::string line = joined.substr(at, end - at);
            EXPECT_EQ(line.substr(line.find(" align ")), " align 1 spacing 2 ruler none") << joined;
            at = end + 1;
        }
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

// A range from an unruled paragraph into the last line of a wrapped, ruled one: the lines that come
// back in front of that line hold its ruler again, and the upper paragraph gets none.
TEST_F(UndoJoinTest, UndoOfARangeIntoAWrappedRuledParagraphGivesEachParagraphItsOwnRuler) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "delete");
        es()->wViewFlags |= VF_WRAP;
        Send(VXM_SETTEXTWIDTHPIXELS, 120);
        Build(false, true, "upper words", "the quick brown fox jumps over the lazy dog");
        ASSERT_GT(Walk().size(), UpperLines() + 2u);
        const std::string before = Paragraphs();
        Key(VK_RIGHT);
        Key(VK_END, true, true);
        Key(VK_LEFT, true);
        Key(VK_LEFT, true);
        Remove(cut);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace kw::rtc::test

// The copy a removal keeps for its undo holds every ruler entry, also the stops that place a
// field's text markers, which a copy for the clipboard leaves out.
TEST_F(UndoJoinTest, UndoOfARemovedRangeBringsBackEveryEntryOfItsRulers) {
    struct Case {
        const char* name;
        bool cut;
        int from, extend; // the caret's column on the first line, then Shift+Right presses
    } cases[] = {
        {"shift+delete from the middle of the upper paragraph", false, 1, 7},
        {"cut from the middle of the upper paragraph", true, 1, 7},
        {"shift+delete from the start", false, 0, 8},
        {"cut of all three paragraphs", true, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(true, true, "one", "two");
        Key(VK_END, false, true);
        Key(VK_RETURN);
        Type("six");
        Key(VK_HOME, false, true);
        Key(VK_DOWN);
        ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_BEGINMARKER, 1000), kNothingAdded);
        ASSERT_NE(Send(VXM_ADDTABSTOP, RULER_ENDMARKER, 1500), kNothingAdded);
        Key(VK_HOME, false, true);
        Send(VXM_CLEARUNDO);
        const std::string before = Paragraphs();
        ASSERT_NE(before.find("/4 1500/5"), std::string::npos) << before;
        for (int i = 0; i < c.from; ++i) Key(VK_RIGHT);
        for (int i = 0; i < c.extend; ++i) Key(VK_RIGHT, true);
        Remove(c.cut);
        ASSERT_EQ(Walk().size(), 1u);
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

// Whether the engine heap has the block h no longer: its header lies in a free piece.
bool BlockIsFree(MemoryManager* heap, MemHandle h) {
    const MemSegment* seg = SegmentOfHandle(heap, h);
    if (!seg || !seg->lpLockedBase) return false;
    const uint32_t at = LOWORD(h) - sizeof(BlockHeader);
    for (uint16_t off = seg->wFreeHead; off != kNoFreeBlock;) {
        BlockHeader free;
        std::memcpy(&free, seg->lpLockedBase + off, sizeof free);
        if (at >= off && at < static_cast<uint32_t>(off) + free.wBlockSize) return true;
        off = free.wLink;
    }
    return false;
}

// A join that removes a line record with a ruler of its own frees that ruler; the record kept for
// the undo has its own copy of the entries.
TEST_F(UndoJoinTest, AJoinFreesTheRulerOfTheLineItRemoves) {
    struct Case {
        const char* name;
        bool backspace; // at the start of the lower paragraph, else Delete at the end of the upper
        bool lowerStop;
    } cases[] = {
        {"delete at the end of the upper paragraph", false, true},
        {"backspace at the start of the lower paragraph", true, true},
        {"delete, the lower paragraph without a ruler", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(true, c.lowerStop, "one", "two");
        MemHandle upperRuler = 0;
        {
            const LineRecord upper = Line(Walk().front());
            ASSERT_TRUE(upper.fLineFlags & LF_RULER);
            upperRuler = upper.mhRuler;
        }
        const std::string before = Paragraphs();
        if (c.backspace) {
            Key(VK_DOWN);
            Key(VK_HOME);
            Key(VK_BACK);
        } else {
            Key(VK_END);
            Key(VK_DELETE);
        }
        ASSERT_EQ(Walk().size(), 1u);
        const LineRecord joined = Line(Walk().front());
        const bool kept = (joined.fLineFlags & LF_RULER) && joined.mhRuler == upperRuler;
        EXPECT_TRUE(kept || BlockIsFree(heap(), upperRuler))
            << "the upper paragraph's ruler is neither the joined line's nor freed";
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

// A join of two wrapped paragraphs, by Backspace at the start of the lower one or Delete at the end
// of the upper one, leaves one paragraph: every line of it has the same alignment and spacing and
// the same ruler, the lower one's, else the upper one's after a Backspace.
TEST_F(UndoJoinTest, EveryLineOfAJoinedParagraphHasItsFormatAndRuler) {
    struct Case {
        const char* name;
        bool backspace, lowerStop;
    } cases[] = {
        {"backspace, no lower ruler", true, false},
        {"backspace, both ruled", true, true},
        {"delete, no lower ruler", false, false},
        {"delete, both ruled", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        es()->wViewFlags |= VF_WRAP;
        Send(VXM_SETTEXTWIDTHPIXELS, 120);
        Build(true, c.lowerStop, "the quick brown fox jumps over the lazy dog", "bold red words that wrap around");
        const std::string before = Paragraphs();
        ASSERT_GT(UpperLines(), 1);
        const int upperLines = UpperLines();
        if (c.backspace) {
            for (int i = 0; i < upperLines; ++i) Key(VK_DOWN);
            Key(VK_HOME);
            Key(VK_BACK);
        } else {
            for (int i = 0; i + 1 < upperLines; ++i) Key(VK_DOWN);
            Key(VK_END);
            Key(VK_DELETE);
        }
        ASSERT_EQ(UpperLines(), static_cast<int>(Walk().size())) << "one paragraph\n" << Paragraphs();
        const LineRecord last = Line(Walk().back());
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            EXPECT_EQ(line.fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK | LF_RULER),
                      last.fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK | LF_RULER))
                << Paragraphs();
            if (line.fLineFlags & LF_RULER) {
                const MemHandle own = line.mhRuler, lasts = last.mhRuler; // the records are packed
                EXPECT_EQ(own, lasts) << Paragraphs();
            }
        }
        EXPECT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Paragraphs(), before);
        EXPECT_EQ(StoreFault(view_->get()), "");
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace kw::rtc::test
