/*
 * Checks where paragraphs break and that caret, selection, line count and document height follow.
 * A layout test appends long lines, places the caret, sets the running totals by hand and starts a
 * reformat of the whole document, of a range or from the caret. It then compares the lines, joined
 * with '|', with the expected ones and the running totals with sums taken from the records. Two
 * last tests check the bookkeeping for pagination without laying anything out.
 */
#include <random>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

// Lines 400 layout units wide: 19 bytes of font 0 fit, the 20th reaches the limit.
class LineFitTest : public LayoutTest {
protected:
    // Starts the running height from the lines the store already has, the closing line included,
    // as the later comparisons count that line too.
    void SetUp() override {
        LayoutTest::SetUp();
        es()->qwDocHeight = MakeInt64(SumOfHeights());
    }
    // Returns 1 when the layout changed something, 0 when all lines already stood right and a
    // negative value on failure.
    int16_t ReformatAll() {
        return ReformatDocument(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0);
    }
    // Starts at the caret, so PutCaret has to name the edited line first.
    int16_t ReformatCaret() { return ReformatFrom(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0); }
    // Bytes into a line at a column, as typing leaves them before the reformat.
    void InsertText(uint32_t pos, uint16_t column, const std::string& s) {
        LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
        // Growing can give the block a new handle, so the record takes the result. UsedLen stays
        // at the old length until the bytes are moved, because the size of the tail is worked out
        // from it.
        l->mhText = GrowBlock16(0, doc(), heap(), l->mhText, l->UsedLen + s.size());
        auto* t = static_cast<char*>(LockBlock(heap(), l->mhText));
        // Source and target overlap, hence memmove. For "xx" at column 2 of "aab", one byte moves
        // from 2 to 4.
        std::memmove(t + column + s.size(), t + column, l->UsedLen - column);
        std::memcpy(t + column, s.data(), s.size());
        UnlockBlock(heap(), l->mhText);
        l->UsedLen = static_cast<uint16_t>(l->UsedLen + s.size());
        // Lengthens the runs by the inserted bytes; without this they would no longer cover the
        // text. The line is not measured again here, which is left to the reformat.
        AdjustRunsAfterEdit(0, doc(), es(), heap(), l, column, static_cast<int16_t>(s.size()), 1);
        UnlockLineRecord(doc(), heap(), PosBlock(pos));
    }
    // Holds the totals the reformat keeps up to date against a fresh walk over the lines. A line
    // split or joined without being counted shows here.
    void ExpectHeightsAdd() {
        EXPECT_EQ(Int64Value(es()->qwDocHeight), SumOfHeights());
        EXPECT_EQ(es()->dwLineCount, Walk().size());
    }
};

// Four words and their spaces take 16 * 20 + 4 * 10 = 360 units. The second 'e' brings that to
// 400, so the line goes back to the last space and "eeee" starts the next one.
TEST_F(LineFitTest, AParagraphWrapsAtTheTextWidthAndItsLastLineTakesTheEnd) {
    const uint32_t pos = Para("aaaa bbbb cccc dddd eeee ffff");
    PutCaret(pos);
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    EXPECT_EQ(ReformatAll(), 1);
    EXPECT_EQ(Lines(), "aaaa bbbb cccc dddd |eeee ffff|");
    const std::vector<uint32_t> lines = Walk();
    // The first line now ends at a space inside the paragraph, so it carries the soft end, and the
    // hard end has moved to the last line.
    EXPECT_EQ(Line(lines[0]).fLineFlags & (LF_HARDEND | LF_SOFTEND), LF_SOFTEND);
    EXPECT_EQ(Line(lines[1]).fLineFlags & (LF_HARDEND | LF_SOFTEND), LF_HARDEND);
    ExpectHeightsAdd();
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    EXPECT_EQ(ReformatAll(), 0) << "a laid-out document does not change again";
}

// The tail of a broken line goes behind the head in the head's segment; with no room there, none
// elsewhere and no memory for a segment, the break fails and the head keeps its text and runs.
TEST_F(LineFitTest, ABreakWithoutMemoryForTheTailLeavesTheLineWhole) {
    const std::string text = "aaaa bbbb cccc dddd eeee ffff";
    const uint32_t pos = Para(text);
    PutCaret(pos);
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    MemSegment* seg = SegmentOfHandle(heap(), Line(pos).mhText);
    ASSERT_NE(seg, nullptr);
    // Takes the largest free piece of the head's segment, less the block's own header, so that the
    // tail finds no room there. The next check makes sure the filler did land in that segment.
    const MemHandle filler = AllocBlock(heap(), seg->wLargestFree - sizeof(BlockHeader));
    ASSERT_EQ(win16::HIWORD(filler), seg->wSegNumber);
    // Fails only requests of the size of a whole new segment; other allocations go on as usual.
    win16::ext::ArmFault(win16::ext::FaultPoint::GlobalAlloc,
                  {1, true, [](const win16::ext::FaultContext& c) { return c.size == kSegmentData + 4; }});
    win16::ext::ArmFault(win16::ext::FaultPoint::FileWrite, {1, true}); // nor from a swapped-out one
    EXPECT_LT(ReformatAll(), 0);
    win16::ext::DisarmAllFaults();
    // The failed break may leave an extra line behind, so the joined text is compared only over
    // the length of the paragraph.
    std::string joined;
    for (const uint32_t line : Walk()) joined += TextOf(line);
    EXPECT_EQ(joined.substr(0, text.size()), text);
    EXPECT_EQ(TextOf(pos), text);
    // The runs may stay split where the break was to be; they still cover the whole text.
    size_t covered = 0;
    // Sums the run lengths, the number behind each colon in the text Runs gives. The step past the
    // colon keeps the search from finding the same one again.
    for (size_t at = 0; (at = Runs(pos).find(':', at)) != std::string::npos; ++at)
        covered += std::stoul(Runs(pos).substr(at + 1));
    EXPECT_EQ(covered, text.size()) << Runs(pos);
    // With the filler gone the same break succeeds, so the failure left the line fit for another
    // try.
    FreeBlock(heap(), filler);
    EXPECT_EQ(ReformatAll(), 1);
    // The 29 bytes of text and one separator make 30; what follows may include the line left from
    // the failed try.
    EXPECT_EQ(Lines().substr(0, 30), "aaaa bbbb cccc dddd |eeee ffff") << "the line that was to come stays";
    ExpectHeightsAdd();
}

// No byte offers a break, so the cut falls at the limit: 19 * 20 = 380 fits and the 20th byte
// would reach 400. At a width of 1000 the whole word takes 500 and becomes one line again.
TEST_F(LineFitTest, AWordLongerThanTheLineIsCutAndJoinsBackWhenRoomReturns) {
    PutCaret(Para(std::string(25, 'a')));
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    EXPECT_EQ(ReformatAll(), 1);
    EXPECT_EQ(Lines(), std::string(19, 'a') + "|" + std::string(6, 'a') + "|");
    // A line cut inside a word carries neither end flag, which sets it apart from one ending at a
    // space or at the end of the paragraph.
    EXPECT_EQ(Line(Walk()[0]).fLineFlags & (LF_HARDEND | LF_SOFTEND), 0);
    es()->wTextWidth = 1000;
    EXPECT_EQ(ReformatAll(), 1);
    EXPECT_EQ(Lines(), std::string(25, 'a') + "|");
    EXPECT_EQ(Line(Walk()[0]).fLineFlags & (LF_HARDEND | LF_SOFTEND), LF_HARDEND);
    ExpectHeightsAdd();
}

TEST_F(LineFitTest, TheEndMarkIsNoWordThatALastWordGoesDownToJoin) {
    // The soft end makes the closing line a continuation of this paragraph. Joined, they are one
    // line at position 0, so the expected text has no '|'.
    PutCaret(Para("aaaa bbbb", LF_VISIBLE | LF_SOFTEND));
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    EXPECT_EQ(ReformatAll(), 1);
    EXPECT_EQ(Lines(), "aaaa bbbb") << "the end mark comes up behind the last word";
    ExpectHeightsAdd();
}

TEST_F(LineFitTest, BreakRulesOfSpacesHyphensAndObjects) {
    struct Case {
        const char* name;
        std::string text;
        std::string lines;
    };
    // The three lengths take 300, 360 and 380 units, so each case can place its space or hyphen
    // just below or past 400. The hyphen after 15 bytes ends at 320 and offers a break; after 19
    // it reaches 400 and moves down with the text behind it.
    const std::string a15(15, 'a'), a18(18, 'a'), a19(19, 'a');
    const std::vector<Case> cases = {
        {"trailing spaces stay past the limit", a19 + "   ", a19 + "   |"},
        {"spaces after a break stay on the line", a18 + "    bb", a18 + "    |bb|"},
        {"spaces running past the width stay on the line", a18 + "       bb", a18 + "       |bb|"},
        {"a hyphen that fits offers a break", a15 + "-bbbbbbbb", a15 + "-|bbbbbbbb|"},
        {"a hyphen past the limit offers none", a19 + "-bb", a19 + "|-bb|"},
        {"an object breaks only before itself", "aaaa \x04x", "aaaa |\x04|x|"},
        {"an object wider than the line stands alone", "\x04", "\x04|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh store. The pair ends in SetUp, so the framework's own TearDown
        // still finds something to take down.
        TearDown();
        SetUp();
        const uint32_t pos = Para(c.text);
        const size_t picture = c.text.find('\x04');
        if (picture != std::string::npos) {
            // At most one text run precedes the picture in these cases, so its run is 1 behind
            // text and 0 at the start. The new size changes the line's height, hence the measuring
            // after it.
            SetObject(pos, picture ? 1 : 0, 300, 20, 5);
            Remeasure(pos);
        }
        PutCaret(pos);
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        es()->qwDocHeight = MakeInt64(SumOfHeights());
        // The result is not checked, because some cases are expected to stay as they are.
        ReformatAll();
        EXPECT_EQ(Lines(), c.lines);
        ExpectHeightsAdd();
    }
}

// The fits of a paragraph keep its fonts locked as they meet them, a few of them: a paragraph in
// more fonts than that, coming back to them, has each run measured in its own font all the same.
TEST_F(LineFitTest, AParagraphInManyFontsBreaksWhereItsRunsOwnWidthsReachTheLimit) {
    constexpr uint16_t kFonts = 11;
    UseFonts(kFonts);
    auto width = [](uint16_t font) { return 20 + 4 * font; };
    // The screen width is 10 in every font, so only the layout widths, 20 in font 0 up to 60 in
    // font 10, can reveal a run measured in the wrong font.
    for (uint16_t f = 0; f < kFonts; ++f) SetWidth(f, 'a', 10, static_cast<uint16_t>(width(f)));
    const uint16_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 9, 8, 7, 6, 5, 4,
                              3, 2, 1, 0, 9, 3, 10, 0, 8, 5, 1, 7, 2, 6, 4, 10, 0};
    std::vector<RunSpec> runs;
    std::string text;
    for (uint16_t f : order) {
        runs.push_back(RunSpec{RK_TEXT, 3, 0, f});
        text += "aaa";
    }
    // No byte offers a break: each line ends in front of the byte that reaches 400 units, or
    // behind it when it starts its run, as a run gives its line at least a byte.
    std::string expected;
    int32_t sum = 0;
    size_t start = 0;
    // Works out the breaks independently. The first four runs take 60, 72, 84 and 96 units, 312 in
    // all; font 4 adds 36 a byte, giving 348, 384 and 420. So the byte at index 14 is over the
    // limit and the first line holds 14 bytes.
    for (size_t i = 0; i < text.size(); ++i) {
        sum += width(order[i / 3]);
        if (sum < 400 || i == start) continue;
        const size_t end = i % 3 == 0 ? i + 1 : i;
        expected += text.substr(start, end - start) + "|";
        start = end;
        // A byte that moves down opens the next line with its own width; one that was kept leaves
        // the next line empty so far.
        sum = end == i ? width(order[i / 3]) : 0;
    }
    expected = "first|" + expected + text.substr(start) + "|";
    // Away from the selection, on the line before, the paragraph is broken in one pass.
    Para("first");
    // Appended directly, since Para would put all the text in font 0.
    const uint32_t pos = AppendLine(text, runs);
    Remeasure(pos);
    PutCaret(pos, 0, 1);
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    es()->qwDocHeight = MakeInt64(SumOfHeights());
    ReformatCaret();
    EXPECT_EQ(Lines(), expected);
    ExpectHeightsAdd();
}

TEST_F(LineFitTest, CaretAndSelectionStayOnTheirTextAcrossARelayout) {
    const uint32_t pos = Para("aaaa bbbb cccc dddd eeee ffff");
    PutCaret(pos, 26, 0);
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    Selection& sel = block()->selection;
    sel = Selection{2, 0, 27, 0, nullptr};
    ReformatAll();
    EXPECT_EQ(es()->dwCaretLine, 1u);
    EXPECT_EQ(es()->wCaretColumn, 6);
    // The caret also stores where its line record is, and that has to name the new line along with
    // the line number.
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), Walk()[1]);
    EXPECT_EQ(sel.dwLineA, 0u);
    EXPECT_EQ(sel.wColumnA, 2);
    EXPECT_EQ(sel.dwLineB, 1u);
    EXPECT_EQ(sel.wColumnB, 7);
    // The whole text takes 530 units and fits, so the lines join and the columns return to their
    // first values.
    es()->wTextWidth = 1000;
    ReformatAll();
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(es()->wCaretColumn, 26);
    EXPECT_EQ(sel.dwLineB, 0u);
    EXPECT_EQ(sel.wColumnB, 27);
}

// Each paragraph is fitted between its own indents, read again for every line of the range.
TEST_F(LineFitTest, AReformatOverParagraphsOfDifferentIndentsGivesTheWholeDocumentsLayout) {
    const std::string text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii";
    const std::vector<std::vector<RulerEntry>> rulers = {
        {},
        {{100, 0, RULER_FIRSTINDENT, 0}, {100, 0, RULER_LEFTINDENT, 0}},
        {{0, 0, RULER_FIRSTINDENT, 0}, {0, 0, RULER_LEFTINDENT, 0}, {260, 0, RULER_RIGHTINDENT, 0}},
        {{160, 0, RULER_FIRSTINDENT, 0}, {0, 0, RULER_LEFTINDENT, 0}},
    };
    // Builds the same unbroken document for both reformats. Every paragraph is still one line, so
    // the index of the last ruler is also the line number of the last paragraph.
    auto build = [&] {
        TearDown();
        SetUp();
        uint32_t last = 0;
        for (const auto& ruler : rulers) {
            last = Para(text);
            if (!ruler.empty()) GiveRuler(last, ruler);
        }
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        es()->qwDocHeight = MakeInt64(SumOfHeights());
        PutCaret(last, 0, static_cast<uint32_t>(rulers.size() - 1));
    };
    build();
    // The range runs from inside the first paragraph to column 0 of the last. The last one must be
    // laid out too, or the result would differ from that of the whole document.
    block()->selection = Selection{2, 0, 0, static_cast<uint32_t>(rulers.size() - 1), nullptr};
    es()->wStateFlags |= SF_SELECTION;
    ReformatRange(hwnd_, doc(), es(), heap(), &block()->selection, &ps_);
    const std::string ranged = Lines();
    ExpectHeightsAdd();
    build();
    ReformatAll();
    EXPECT_EQ(ranged, Lines());
    EXPECT_NE(ranged.substr(0, ranged.find("iiii")), ranged.substr(ranged.rfind("aaaa")))
        << "the indents must shape the paragraphs differently";
}

TEST_F(LineFitTest, ARelayoutOfTheWholeDocumentOrOntoAHiddenLineDropsTheSelection) {
    struct Case {
        const char* name;
        bool hiddenNext;
        bool whole;
        bool kept;
    } cases[] = {
        {"from the caret", false, false, true},
        {"the whole document", false, true, false},
        {"the caret pushed onto a hidden line", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const uint32_t pos = Para("aaaa bbbb cccc dddd eeee ffff");
        // Leaving out LF_VISIBLE is what makes this line hidden.
        if (c.hiddenNext) Para("zz", LF_HARDEND);
        PutCaret(pos, 26, 0);
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        es()->qwDocHeight = MakeInt64(SumOfHeights());
        block()->selection = Selection{2, 0, 27, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        // No window: the caret placement has no view to bring along.
        Selection* sel = &block()->selection;
        EXPECT_EQ(c.whole ? ReformatDocument(0, doc(), es(), heap(), sel, &ps_, 0)
                          : ReformatFrom(0, doc(), es(), heap(), sel, &ps_, 0),
                  1);
        EXPECT_EQ(es()->dwCaretLine, 1u);
        EXPECT_EQ(es()->wCaretColumn, 6);
        EXPECT_EQ((es()->wStateFlags & SF_SELECTION) != 0, c.kept);
    }
}

// Random edits re-laid out from the caret give the lines a whole-document layout gives.
TEST_F(LineFitTest, ReformatFromTheCaretMatchesALayoutFromScratch) {
    std::mt19937 rng(11);
    // The last word takes 24 * 20 = 480 units, more than a line, so cuts inside words occur along
    // with breaks at spaces and hyphens.
    const char* words[] = {"a", "bb", "ccc", "dddd", "eeeeeeee", "-", "ffffffffffffffffffffffff"};
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::string(words[rng() % 7]) + (rng() % 3 ? " " : "");
    PutCaret(Para(text));
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    ReformatAll();
    for (int edit = 0; edit < 60; ++edit) {
        // An edit on a random line of the paragraph, the caret after it.
        const std::vector<uint32_t> lines = Walk();
        // Leaves out the closing line, which is the last of the walk and not part of the
        // paragraph.
        const size_t n = rng() % (lines.size() - 1);
        const uint16_t used = Line(lines[n]).UsedLen;
        // An empty line has only column 0, and the test also avoids a remainder by zero.
        const uint16_t column = static_cast<uint16_t>(used ? rng() % used : 0);
        // A space can open a new break, while a run of 'x' lengthens a word and may push it down.
        const std::string piece = rng() % 2 ? " " : std::string(1 + rng() % 6, 'x');
        const std::string before = Lines();
        InsertText(lines[n], column, piece);
        PutCaret(lines[n], static_cast<uint16_t>(column + piece.size()), static_cast<uint32_t>(n));
        ReformatCaret();
        const std::string got = Lines();
        ExpectHeightsAdd();
        std::string flat;
        // The separators can be taken out because neither the words nor the inserted pieces
        // contain '|'.
        for (char c : got)
            if (c != '|') flat += c;
        // The same text as one line, laid out from scratch.
        TearDown();
        SetUp();
        PutCaret(Para(flat));
        es()->dwLineCount = static_cast<uint32_t>(Walk().size());
        ReformatAll();
        // The store laid out from scratch is also the one the next edit works on, so edits pile
        // up. Stopping at the first difference keeps later rounds from building on a wrong layout.
        ASSERT_EQ(got, Lines()) << "after edit " << edit << " of " << before << " at line " << n << " column "
                                << column << " inserting '" << piece << "'";
    }
}

TEST_F(LineFitTest, TheRelayoutMarkOnlyMovesBackUntilPaginationReachedTheEnd) {
    // The highest line number stands for no mark yet, so the first call is always taken.
    es()->dwRelayoutLine = 0xFFFFFFFF;
    MarkRelayoutFrom(es(), 5, 1, 2, 38);
    EXPECT_EQ(es()->dwRelayoutLine, 5u);
    EXPECT_EQ(es()->bRelayoutFlags & RF_PENDING, RF_PENDING);
    EXPECT_EQ(es()->dwRelayoutProgress, 0xFFFFFFFFu);
    // A mark further down changes nothing, the block as well as the line: the earlier place
    // already covers it.
    MarkRelayoutFrom(es(), 8, 2, 3, 76);
    EXPECT_EQ(es()->dwRelayoutLine, 5u);
    EXPECT_EQ(es()->wRelayoutBlock, 2);
    MarkRelayoutFrom(es(), 3, 0, 1, 0);
    EXPECT_EQ(es()->dwRelayoutLine, 3u);
    es()->bRelayoutFlags = RF_FORCE;
    MarkRelayoutFrom(es(), 9, 4, 5, 114);
    EXPECT_EQ(es()->dwRelayoutLine, 9u);
    EXPECT_EQ(es()->wRelayoutPage, 4);
    EXPECT_EQ(es()->bRelayoutFlags, RF_PENDING);
}

TEST_F(LineFitTest, PaginationHeightKeepsTheBodyAtLeastOneUnit) {
    // The body is the text height less header and footer: 1000 - 100 - 200 = 700. Where nothing is
    // left it is 1. The last row must not be worked out in 16 bits, where 300 - 65535 - 65535
    // would wrap to 302. The step is never below 1, not even without lines.
    struct Case {
        uint16_t text, header, footer;
        uint32_t lines, body, step;
    } cases[] = {
        {1000, 100, 200, 50, 700, 1},
        {1000, 0, 0, 250, 1000, 2},
        {300, 200, 200, 0, 1, 1},
        {300, 0xFFFF, 0xFFFF, 100, 1, 1},
    };
    for (const Case& c : cases) {
        es()->wTextHeight = c.text;
        es()->dwLineCount = c.lines;
        SetPaginationHeight(es(), c.header, c.footer);
        EXPECT_EQ(es()->dwPageBodyHeight, c.body);
        EXPECT_EQ(es()->dwPaginateStep, c.step);
    }
}

} // namespace
} // namespace kw::rtc::test
