/*
 * Sends character and font formats to an engine window by message and checks what becomes of the
 * runs, the font and colour tables, the caret style and the line heights. A test builds lines,
 * selects text or places the caret, sends a format and reads the run chain back with Styled. With
 * a selection the format goes into the text's runs; without one it changes the caret style, which
 * InsertTextAtCaret then gives to new text. Fonts are numbered in the order they are added, so the
 * numbers expected in a test depend on the steps before them.
 */
#include "richtext/store/char_format.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "store_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// An engine window whose document gets lines built directly; formats go in by message.
class CharFormat : public EngineTest, public DocBuilder {
protected:
    // Making the window can itself notify the parent. The record is emptied last, so that a test's
    // counts start from nothing.
    void SetUp() override {
        EngineTest::SetUp();
        block_ = std::make_unique<BlockView>(engine_);
        Bind(&b()->doc, &b()->edit, b()->edit.lpHeap);
        parent().clear();
    }
    // The view is let go before the base class's teardown, as it was made from the window.
    void TearDown() override {
        block_.reset();
        EngineTest::TearDown();
    }
    EngineBlock* b() { return block_->get(); }
    EditState& es() { return b()->edit; }
    FontTable* fonts() { return FontTableOf(&b()->doc); }

    uint16_t AddFont(const char* face, int16_t quarterPoints, uint8_t style = 0) {
        FontRecord r = Record(face, quarterPoints);
        return static_cast<uint16_t>(FindOrAddFont(&r, style, kSizeQuarterPoints, fonts()));
    }
    // The size goes into both nSize and lfHeight, and all that is not set here is zero. The face
    // name has to fit lfFaceName.
    static FontRecord Record(const char* face, int16_t quarterPoints) {
        FontRecord r{};
        r.nSize = quarterPoints;
        r.lf.lfHeight = quarterPoints;
        r.lf.lfWeight = FW_NORMAL;
        std::strcpy(r.lf.lfFaceName, face);
        return r;
    }
    // The entry is locked only until the return, so a copy is handed out. A number whose entry
    // cannot be had gives an entry of zeros, which a comparison will show.
    FontTableEntry Key(uint16_t n) {
        LockedFontEntry e(fonts(), n);
        return e ? *e.key() : FontTableEntry{};
    }
    // Selects from (lineA, colA) to (lineB, colB); the caret stands at the B end.
    void Select(uint32_t posB, uint32_t lineA, uint16_t colA, uint32_t lineB, uint16_t colB) {
        // The caret's line is needed twice, as a record position for PutCaret and as a line number
        // for the selection. The flag is what makes the selection count, so it is set along with
        // the ends. The B end may come before the A end.
        PutCaret(posB, colB, lineB);
        b()->selection = Selection{colA, lineA, colB, lineB, nullptr};
        es().wStateFlags |= SF_SELECTION;
    }
    // The runs of a line with their fonts: "length/attr@font".
    std::string Styled(uint32_t pos) {
        std::string out;
        LineRecord line = Line(pos);
        // The cursor goes when the function returns, so the run table is not left locked; a locked
        // table could not grow for the next format.
        RunCursor runs(es().lpHeap, b()->doc.hglbRunTable);
        uint16_t rb = line.wFirstRunBlock, ro = line.wFirstRunOffset;
        // The walk has no limit and does not test for null, so the chain must be whole and end in
        // a link with offset 0. Both links are read before the next At, which may move the cursor
        // to another block.
        while (ro != 0) {
            const TextRun* r = runs.At(rb, ro);
            if (!out.empty()) out += ' ';
            out += std::to_string(r->wStyleLen) + "/" + std::to_string(r->bAttr) + "@" +
                   std::to_string(r->wFont);
            rb = r->wNextBlock;
            ro = r->wNextOffset;
        }
        return out;
    }
    // The cast through int32_t makes the default 0xFFFFFFFF arrive as -1 whatever the width of
    // LPARAM.
    LRESULT SetFormat(WPARAM attr, uint32_t colour = 0xFFFFFFFF) {
        return Send(VXM_SETCHARFORMAT, attr, static_cast<LPARAM>(static_cast<int32_t>(colour)));
    }

private:
    std::unique_ptr<BlockView> block_;
};

TEST_F(CharFormat, BoldOnPartOfARunGivesThreeRunsAndPlainMergesThemBack) {
    const uint32_t line = AppendLine("abcdef", {{RK_TEXT, 6}});
    // Columns 2 to 4 cut the run of 6 into 2, 2 and 2.
    Select(line, 0, 2, 0, 4);
    ASSERT_EQ(SetFormat(FS_BOLD), 1);
    const uint16_t bold = es().wCaretFont;
    // The unary + makes a promoted copy, which the check can bind to and prints as a number.
    EXPECT_EQ(+Key(bold).bStyle, FS_BOLD);
    EXPECT_EQ(Styled(line), "2/0@0 2/1@" + std::to_string(bold) + " 2/0@0");
    // The selection still stands, so the middle run goes back to font 0. It then equals both its
    // neighbours, and the three join into one run of 6.
    ASSERT_EQ(SetFormat(0), 1);
    EXPECT_EQ(Styled(line), "6/0@0");
    EXPECT_EQ(parent().notifications(VXN_CHARFORMATCHANGED).size(), 2u);
}

TEST_F(CharFormat, AttributeRequestsFollowTheirRules) {
    const uint32_t line = AppendLine("abc", {{RK_TEXT, 3}});
    PutCaret(line, 1, 0);
    // The rows build on each other, as the caret keeps its style between them. 0x30 includes the
    // superscript bit, 0x20, and still ends as subscript. 0xFF leaves the attributes alone, so the
    // third row expects what the second one set, and 0 clears them.
    struct Case {
        WPARAM w;
        uint8_t attr;
    } cases[] = {{0x30, FS_SUBSCRIPT},
                 {0x25, FS_SUPERSCRIPT | FS_ITALIC | FS_BOLD},
                 {0xFF, FS_SUPERSCRIPT | FS_ITALIC | FS_BOLD},
                 {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SetFormat(c.w), 1) << c.w;
        EXPECT_EQ(es().bCaretAttr, c.attr) << c.w;
        // The attributes are also part of the font's key, so a change of attributes moves the
        // caret to another font number.
        EXPECT_EQ(+Key(es().wCaretFont).bStyle, c.attr) << c.w;
    }
    EXPECT_TRUE(es().wStateFlags & SF_MODIFIED);
    // Without a selection the text keeps its runs.
    EXPECT_EQ(Styled(line), "3/0@0");
    // With editing turned off, the request is refused with 0.
    es().wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(SetFormat(FS_BOLD), 0);
}

TEST_F(CharFormat, TypingTakesTheCaretStyleAndExtendsItsRun) {
    const uint32_t line = AppendLine("abc", {{RK_TEXT, 3}});
    PutCaret(line, 3, 0);
    ASSERT_EQ(SetFormat(FS_ITALIC), 1);
    const uint16_t italic = es().wCaretFont;
    ASSERT_EQ(
        InsertTextAtCaret(engine_, &b()->doc, &es(), es().lpHeap, PosBlock(line), PosOffset(line), "xy", 2),
        1);
    // The column is moved by hand past "xy", from 3 to 5, so that "z" goes in at the end of the
    // italic run. Its style matches, and the run grows from 2 to 3.
    es().wCaretColumn = 5;
    ASSERT_EQ(
        InsertTextAtCaret(engine_, &b()->doc, &es(), es().lpHeap, PosBlock(line), PosOffset(line), "z", 1),
        1);
    EXPECT_EQ(Styled(line), "3/0@0 3/4@" + std::to_string(italic));
    EXPECT_EQ(+Line(line).UsedLen, 6);
}

TEST_F(CharFormat, TextWhoseRunCannotBeHadIsTakenBackAndReported) {
    const uint32_t line = AppendLine("abcd", {{RK_TEXT, 4}});
    PutCaret(line, 2, 0);
    // Bold makes the caret's style differ from the run around it, so the text to be inserted needs
    // a run of its own.
    ASSERT_EQ(SetFormat(FS_BOLD), 1);
    {
        // With no free slots left in any block, a new run needs a new block. The table is looked
        // at in a scope of its own, so its look has ended before the insert starts.
        BlockTable runs(b()->doc.hglbRunTable);
        for (uint16_t i = 0; i < runs.Count(); ++i) runs.Entry(i)->wFreeSlots = 0;
    }
    parent().clear();
    // The fault stays armed for the insert alone, so it cannot disturb the checks that follow.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, true});
    const int16_t ok =
        InsertTextAtCaret(engine_, &b()->doc, &es(), es().lpHeap, PosBlock(line), PosOffset(line), "XY", 2);
    ext::DisarmAllFaults();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(parent().notifications(VXN_OUTOFMEMORY).size(), 1u);
    // The length, the text and the runs must all be as before, with nothing left of "XY". The text
    // is compared over 4 characters, as the block need not end in a zero.
    const LineRecord l = Line(line);
    EXPECT_EQ(+l.UsedLen, 4);
    const auto* text = static_cast<const char*>(LockBlock(es().lpHeap, l.mhText));
    EXPECT_EQ(std::string(text, 4), "abcd");
    UnlockBlock(es().lpHeap, l.mhText);
    EXPECT_EQ(Styled(line), "4/0@0");
}

TEST_F(CharFormat, SuperscriptTextRaisesTheLineAscent) {
    const uint32_t line = AppendLine("abc", {{RK_TEXT, 3}}, 0);
    PutCaret(line, 3, 0);
    ASSERT_EQ(SetFormat(FS_SUPERSCRIPT), 1);
    ASSERT_EQ(
        InsertTextAtCaret(engine_, &b()->doc, &es(), es().lpHeap, PosBlock(line), PosOffset(line), "2", 1),
        1);
    LockedFontEntry e(fonts(), es().wCaretFont);
    ASSERT_TRUE(e);
    const TEXTMETRIC& tm = e->ScreenHalf.tm;
    // Raised text needs half its ascent more, less the internal leading: an ascent of 12 with a
    // leading of 2 would give 12 + 6 - 2 = 16. The descent stays the font's own.
    EXPECT_EQ(+Line(line).wAscent, +tm.tmAscent + tm.tmAscent / 2 - tm.tmInternalLeading);
    EXPECT_EQ(+Line(line).wDescent, +tm.tmDescent);
}

TEST_F(CharFormat, SizeAndFaceMasksChangeOnlySizesOrOnlyFacesOfAMixedSelection) {
    const uint16_t arial = AddFont("Arial", 40);
    const uint16_t courier = AddFont("Courier New", 48);
    const uint32_t line = AppendLine("abcd", {{RK_TEXT, 2, 0, arial}, {RK_TEXT, 2, 0, courier}});
    Select(line, 0, 0, 0, 4);
    FontRecord big = Record("Times New Roman", 56);
    // FM_SIZE takes only the size from the record, so both runs become 56 and the face named in it
    // goes unused.
    ASSERT_EQ(Send(VXM_SETFONT, FM_SIZE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&big)), 1);
    auto fontsOf = [&] {
        std::vector<FontTableEntry> keys;
        LineRecord l = Line(line);
        RunCursor runs(es().lpHeap, b()->doc.hglbRunTable);
        // The keys are copied out, so the list stays good after the cursor has gone. It has to be
        // built again after each format, as the runs may have merged.
        for (uint16_t rb = l.wFirstRunBlock, ro = l.wFirstRunOffset; ro != 0;) {
            const TextRun* r = runs.At(rb, ro);
            keys.push_back(Key(r->wFont));
            rb = r->wNextBlock;
            ro = r->wNextOffset;
        }
        return keys;
    };
    std::vector<FontTableEntry> keys = fontsOf();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(+keys[0].nSize, 56);
    EXPECT_EQ(+keys[1].nSize, 56);
    EXPECT_EQ(+keys[0].wFaceAtom, +Key(arial).wFaceAtom);
    EXPECT_EQ(+keys[1].wFaceAtom, +Key(courier).wFaceAtom);
    // Now it is the size of 12 that is ignored: FM_FACE takes only the face, and the runs keep
    // their 56.
    FontRecord face = Record("Arial", 12);
    ASSERT_EQ(Send(VXM_SETFONT, FM_FACE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&face)), 1);
    keys = fontsOf();
    ASSERT_EQ(keys.size(), 1u); // both runs are now the same font and merge
    EXPECT_EQ(+keys[0].nSize, 56);
    EXPECT_EQ(+keys[0].wFaceAtom, +Key(arial).wFaceAtom);
    EXPECT_EQ(Send(VXM_SETFONT, FM_SIZEMODE, reinterpret_cast<LPARAM>(&face)), 0);
}

TEST_F(CharFormat, AFullFontTableReportsAndKeepsWhatWasFormatted) {
    const uint16_t arial = AddFont("Arial", 40);
    const uint32_t first = AppendLine("ab", {{RK_TEXT, 2}});
    const uint32_t second = AppendLine("cd", {{RK_TEXT, 2, 0, arial}});
    Select(second, 1, 0, 2, 2);
    // The old count is also the number the next font gets. With 2 fonts in the table, bold for the
    // first line becomes font 2 and makes 3 entries; bold Arial would make 4, and that allocation
    // fails.
    const uint16_t count = fonts()->wCount;
    // The second new font would make the array hold count + 2 entries.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, true, [&](const ext::FaultContext& c) {
                                                     return c.size == (count + 2u) * sizeof(FontTableEntry);
                                                 }});
    // The call returns 0 although the first line has been formatted: what was done before the
    // failure is kept.
    EXPECT_EQ(SetFormat(FS_BOLD), 0);
    ext::DisarmAllFaults();
    EXPECT_EQ(parent().notifications(VXN_FONTTABLEFULL).size(), 1u);
    EXPECT_EQ(Styled(first), "2/1@" + std::to_string(count));
    EXPECT_EQ(Styled(second), "2/0@" + std::to_string(arial));
    EXPECT_EQ(fonts()->wCount, count + 1);
}

TEST_F(CharFormat, AColourNotInTheTableIsAddedAndUsed) {
    const uint32_t line = AppendLine("ab", {{RK_TEXT, 2}});
    Select(line, 0, 0, 0, 2);
    const uint16_t before = es().wColorCount;
    // 0xFF leaves the attributes as they are, so only the colour changes. It is added at the end
    // of the table, and its index is the old count.
    ASSERT_EQ(SetFormat(0xFF, RGB(1, 2, 3)), 1);
    EXPECT_EQ(es().wColorCount, before + 1);
    EXPECT_EQ(es().bCaretColor, before);
    EXPECT_EQ(static_cast<const COLORREF*>(b()->doc.lpColorTable)[before], RGB(1, 2, 3));
    LineRecord l = Line(line);
    RunCursor runs(es().lpHeap, b()->doc.hglbRunTable);
    EXPECT_EQ(runs.At(l.wFirstRunBlock, l.wFirstRunOffset)->bColor, before);
    // The same colour is found the second time, so the table does not grow again.
    ASSERT_EQ(SetFormat(0xFF, RGB(1, 2, 3)), 1);
    EXPECT_EQ(es().wColorCount, before + 1);
}

TEST_F(CharFormat, TheCaretLineStaysWhereTheLinesAboveItPutIt) {
    AppendLine("ab", {{RK_TEXT, 2}}, 10);
    const uint32_t second = AppendLine("cd", {{RK_TEXT, 2}});
    Select(second, 1, 0, 1, 2);
    // This top is deliberately not what the lines above give. The format puts it back to 10, the
    // first line's height, and the view origin takes up the other 90, so origin plus top is the
    // same as before.
    es().wCaretLineTop = 100;
    const int64_t origin = Int64Value(es().qwViewOrigin);
    ASSERT_EQ(SetFormat(FS_BOLD), 1);
    EXPECT_EQ(es().wCaretLineTop, 10);
    EXPECT_EQ(Int64Value(es().qwViewOrigin), origin + 90);
}

TEST_F(CharFormat, ASelectionEndingAtColumnZeroLeavesThatLineAlone) {
    const uint32_t first = AppendLine("ab", {{RK_TEXT, 2}});
    const uint32_t second = AppendLine("cd", {{RK_TEXT, 2}});
    // The selection ends before the second line's first character, so only the "b" of the first
    // line is covered, and that run is split 1 and 1.
    Select(second, 1, 1, 2, 0);
    ASSERT_EQ(SetFormat(FS_UNDERLINE), 1);
    // Font 1 must be the underlined one before the next check can name it by number.
    ASSERT_EQ(+Key(1).bStyle, FS_UNDERLINE);
    EXPECT_EQ(Styled(first), "1/0@0 1/2@1");
    EXPECT_EQ(Styled(second), "2/0@0");
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(CharFormat, AFormatAtAnObjectMeasuresItsLineAgain) {
    const uint32_t line = AppendLine("a\x06z", {{RK_TEXT, 1}, {RK_OBJECT, 1}, {RK_TEXT, 1}}, 40);
    PutCaret(line, 1, 0);
    // No caret update has run here, so the object at the caret is set by hand.
    es().wCaretObject = RK_OBJECT;
    const int64_t before = Int64Value(es().qwDocHeight);
    EXPECT_EQ(SetFormat(FS_BOLD), 1);
    const int32_t height = LineHeight(Line(line));
    // If the measured height were 40 as well, the document height would not change and the next
    // check would prove nothing. A measured height of 16, for example, would have to change the
    // document by -24.
    ASSERT_NE(height, 40) << "the line is built with a height its text does not have";
    EXPECT_EQ(Int64Value(es().qwDocHeight) - before, height - 40);
    EXPECT_TRUE(parent().notifications(VXN_FONTTABLEFULL).empty());
    EXPECT_EQ(parent().notifications(VXN_CHARFORMATCHANGED).size(), 1u);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(CharFormat, TheFontTableRefusesExactlyTheFirstEntryPastItsMost) {
    const uint32_t line = AppendLine("abcd", {{RK_TEXT, 4}});
    // Each size is new for this face, so each turn adds one entry, until there is room for just
    // one more.
    for (int16_t size = 4; fonts()->wCount < kMaxFontEntries - 1; ++size)
        ASSERT_GE(AddFont("Arial", size), 0) << "entry " << fonts()->wCount;
    Select(line, 0, 0, 0, 2);
    EXPECT_EQ(SetFormat(FS_BOLD), 1) << "the last entry the table holds";
    EXPECT_EQ(fonts()->wCount, kMaxFontEntries);
    EXPECT_TRUE(parent().notifications(VXN_FONTTABLEFULL).empty());
    EXPECT_EQ(Styled(line), "2/1@" + std::to_string(kMaxFontEntries - 1) + " 2/0@0");
    // The other half of the line is still plain, and italic for it needs a font the table does not
    // have yet. The refusal leaves both the count and the runs as they were.
    Select(line, 0, 2, 0, 4);
    EXPECT_EQ(SetFormat(FS_ITALIC), 0) << "one past the most";
    EXPECT_EQ(fonts()->wCount, kMaxFontEntries);
    EXPECT_EQ(parent().notifications(VXN_FONTTABLEFULL).size(), 1u);
    EXPECT_EQ(Styled(line), "2/1@" + std::to_string(kMaxFontEntries - 1) + " 2/0@0");
}

TEST_F(CharFormat, AOneLineSelectionMadeRightToLeftTakesTheFormat) {
    struct Case {
        uint16_t anchor, caret; // the selection's first end and the caret's column
    } cases[] = {{1, 3}, {3, 1}};
    // Each round adds a line, and n is its line number as well. Both rounds cover columns 1 to 3,
    // so the run of 4 splits into 1, 2 and 1 either way. The second round finds the underlined
    // font already there, so it is font 1 both times.
    for (uint32_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(testing::Message() << c.anchor << " to " << c.caret);
        const uint32_t line = AppendLine("abcd", {{RK_TEXT, 4}});
        Select(line, n, c.anchor, n, c.caret);
        ASSERT_EQ(SetFormat(FS_UNDERLINE), 1);
        EXPECT_EQ(Styled(line), "1/0@0 2/2@1 1/0@0");
    }
}

} // namespace
} // namespace kw::rtc::test
