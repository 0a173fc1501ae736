/*
 * Builds lines directly in an engine window's document, puts the caret on them, and checks what
 * UpdateCaretContext leaves in the caret fields of EditState and which notifications reach the
 * parent. A test appends lines, calls PutCaret, then Update, then reads the fields or takes the
 * recorded codes. The caret fields carry over from one update to the next, and it is the
 * difference from them that gets reported, so the order of moves within a test matters. Several
 * tests also damage records on purpose, to see that the caret code and the run walks still come
 * back with usable values.
 */
#include "richtext/store/caret_context.h"
#include "richtext/store/line_measure.h"

#include <cstring>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "store_fixture.h"

namespace kw::rtc::test {
namespace {

// An engine window whose document gets lines built directly; the caret context is updated as
// the caret movers do after placing the caret.
class CaretContext : public EngineTest, public DocBuilder {
protected:
    // The window has to exist before a view of its block can be made, and Bind hands the document,
    // edit state and heap to the line builder. AppendLine and PutCaret therefore work only after
    // this.
    void SetUp() override {
        EngineTest::SetUp();
        block_ = std::make_unique<BlockView>(engine_);
        EngineBlock* b = block_->get();
        Bind(&b->doc, &b->edit, b->edit.lpHeap);
    }
    // The view was made from engine_, so it goes before the base class's teardown runs.
    void TearDown() override {
        block_.reset();
        EngineTest::TearDown();
    }
    EngineBlock* b() { return block_->get(); }

    // The closing 0 lets the caret take its style from the text. The test of kept styles calls
    // UpdateCaretContext itself, as it needs a 1 there.
    void Update(int16_t objectAtCaret = 0) {
        UpdateCaretContext(engine_, &b()->doc, &b()->edit, b()->edit.lpHeap, &b()->selection, nullptr,
                           nullptr, 0, 0, objectAtCaret, 0);
    }
    // Taking the codes empties the parent's record, so a second call returns just what has come
    // since the first. The codes stay in order of arrival, and comparisons with the result check
    // that order too.
    std::vector<uint16_t> TakeCodes() {
        std::vector<uint16_t> codes;
        for (const auto& n : parent().notifications()) codes.push_back(n.code());
        parent().clear();
        return codes;
    }
    // Gives the line a ruler block of its own and sets LF_RULER to go with the handle. The line
    // stays locked throughout, since the new handle is written straight into its record.
    void SetRuler(uint32_t pos) {
        MemoryManager* heap = b()->edit.lpHeap;
        LineRecord* line = LockLineRecord(&b()->doc, heap, PosBlock(pos), PosOffset(pos));
        line->mhRuler = AllocBlock(heap, 12);
        // The 12 bytes are a head of 2, with the number of stops in its first byte, and one stop
        // of 10 bytes. Clearing them first leaves the stop's position and kind at 0.
        auto* ruler = static_cast<uint8_t*>(LockBlock(heap, line->mhRuler));
        std::memset(ruler, 0, 12);
        ruler[0] = 1; // one left tab stop at 0
        UnlockBlock(heap, line->mhRuler);
        line->fLineFlags |= LF_RULER;
        UnlockLineRecord(&b()->doc, heap, PosBlock(pos));
    }

    // Left-aligned single-spaced "abc" plain, then "def" bold in font 2, centred, 1.5 lines, with a ruler.
    uint32_t StyledLine() {
        // The fonts go in before the line that names them: the bold run asks for font 2, and a
        // number past the table would read as font 0.
        for (const char* face : {"Arial", "Courier New"}) AddFont(face, 40);
        // The 2 comes back as bCaretAlign 2 and the 0x0100 as bCaretSpacing 1 once the caret is on
        // this line.
        const uint32_t pos = AppendLine("abcdef", {{RK_TEXT, 3}, {RK_TEXT, 3, 1, 2}}, 10,
                                        LF_VISIBLE | LF_HARDEND | 2 | 0x0100);
        SetRuler(pos);
        return pos;
    }

    // Sizes are in quarter points, so 40 is 10 points. The face name must fit lfFaceName with its
    // closing zero, as strcpy does not check.
    int16_t AddFont(const char* face, int16_t quarterPoints) {
        FontRecord r{};
        r.nSize = quarterPoints;
        r.lf.lfWeight = win16::FW_NORMAL;
        std::strcpy(r.lf.lfFaceName, face);
        return FindOrAddFont(&r, 0, kSizeQuarterPoints, FontTableOf(&b()->doc));
    }

private:
    std::unique_ptr<BlockView> block_;
};

// Columns 1, 3 and 5 each lie inside a run of two characters, away from the boundaries, so there
// is no doubt which run gives the style. The first update only sets the state to compare with, and
// its reports are thrown away.
TEST_F(CaretContext, AFontOfTheSameFaceReportsOnlyTheSizeChange) {
    const int16_t bigger = AddFont("Tms Rmn", 48);
    const int16_t other = AddFont("Arial", 48);
    const uint32_t line = AppendLine("abcdef", {{RK_TEXT, 2},
                                                {RK_TEXT, 2, 0, static_cast<uint16_t>(bigger)},
                                                {RK_TEXT, 2, 0, static_cast<uint16_t>(other)}});
    PutCaret(line, 1, 0);
    Update();
    parent().clear();
    PutCaret(line, 3, 0);
    Update();
    EXPECT_EQ(TakeCodes(), (std::vector<uint16_t>{VXN_FONTSIZECHANGED}));
    // From the second run to the third the size stays at 48 and the face changes, so the font code
    // comes without the size code.
    PutCaret(line, 5, 0);
    Update();
    EXPECT_EQ(TakeCodes(), (std::vector<uint16_t>{VXN_FONTCHANGED}));
    // A run naming a font past the table reads as font 0.
    const uint32_t stray = AppendLine("ab", {{RK_TEXT, 2, 0, 900}});
    // The stray line is the second one, hence line number 1.
    PutCaret(stray, 1, 1);
    Update();
    EXPECT_EQ(b()->edit.wCaretFont, 0);
}

TEST_F(CaretContext, CaretMovesReportEachChangeOnce) {
    const uint32_t line = StyledLine();
    parent().clear();
    PutCaret(line, 5, 0);
    Update();
    EXPECT_EQ(TakeCodes(),
              (std::vector<uint16_t>{VXN_FONTCHANGED, VXN_CHARFORMATCHANGED, VXN_ALIGNMENTCHANGED,
                                     VXN_SPACINGCHANGED, VXN_RULERCHANGED}));
    EXPECT_EQ(b()->edit.bCaretAttr, 1);
    EXPECT_EQ(b()->edit.wCaretFont, 2);
    EXPECT_EQ(b()->edit.bCaretAlign, 2);
    EXPECT_EQ(b()->edit.bCaretSpacing, 1);
    // Nothing has moved since the last update, so the fields already match and no code is sent.
    Update();
    EXPECT_TRUE(TakeCodes().empty());
    // The end line of one byte takes its style from the end of the line before it.
    PutCaret(0, 0, 1);
    Update();
    // The bold and the font are carried over from the line before, so neither is reported.
    // Alignment, spacing and ruler are the end line's own and differ from the styled line's.
    EXPECT_EQ(TakeCodes(),
              (std::vector<uint16_t>{VXN_ALIGNMENTCHANGED, VXN_SPACINGCHANGED, VXN_RULERCHANGED}));
    EXPECT_EQ(b()->edit.bCaretAttr, 1);
}

TEST_F(CaretContext, HeldBackNotificationsFlushInTheirOrder) {
    const uint32_t line = StyledLine();
    parent().clear();
    b()->edit.wStateFlags |= SF_DEFERNOTIFY;
    PutCaret(line, 5, 0);
    Update();
    EXPECT_TRUE(TakeCodes().empty());
    // The flush has an order of its own: the ruler comes first and the font fifth, while direct
    // sending starts with the font and ends with the ruler.
    SendDeferredNotifications(engine_, &b()->doc, &b()->edit, b()->edit.lpHeap);
    EXPECT_EQ(TakeCodes(),
              (std::vector<uint16_t>{VXN_RULERCHANGED, VXN_CHARFORMATCHANGED, VXN_ALIGNMENTCHANGED,
                                     VXN_SPACINGCHANGED, VXN_FONTCHANGED, VXN_POSITIONSETTLED}))
        << "the first size reported the status numbers, a position change";
    // The first flush used up what was pending, so a second one has nothing to send.
    SendDeferredNotifications(engine_, &b()->doc, &b()->edit, b()->edit.lpHeap);
    EXPECT_TRUE(TakeCodes().empty());
}

TEST_F(CaretContext, TheRulerReachesTheParentWithTheThreeDefaultIndents) {
    const uint32_t line = StyledLine();
    std::vector<uint8_t> kinds;
    // The parent asks the engine for the ruler's handle from inside the notification. That happens
    // during Update, so kinds is filled when Update returns.
    parent().onNotify(VXN_RULERCHANGED, [&](const kw::test::Recorded&) {
        const auto h = static_cast<win16::HGLOBAL>(win16::SendMessage(engine_, VXM_GETNOTIFYDWORD44, 0, 0));
        const auto* ruler = static_cast<const uint8_t*>(win16::GlobalLock(h));
        // A stop's kind is at byte 8 of its 10 bytes, after the 2-byte head: with four stops,
        // bytes 10, 20, 30 and 40 are read.
        for (int i = 0; i < ruler[0]; ++i) kinds.push_back(ruler[2 + i * 10 + 8]);
        win16::GlobalUnlock(h);
        return win16::LRESULT{0};
    });
    PutCaret(line, 0, 0);
    Update();
    // The 0 is the one stop SetRuler made; the other three are the default indents put around it.
    EXPECT_EQ(kinds, (std::vector<uint8_t>{6, 9, 0, 7}));
}

TEST_F(CaretContext, AFieldShowingItsNameSetsAndClearsTheStatusText) {
    const uint32_t line = AppendLine("ab\x01", {{RK_TEXT, 2}, {uint16_t{10}, 1}});
    const MemHandle field = ObjectOf(line, 1);
    // The builder has already given the field run a record block; its first 16 bytes are
    // overwritten here, ending in the name that the status text is to show.
    auto* rec = static_cast<uint8_t*>(LockBlock(b()->edit.lpHeap, field));
    const uint8_t record[16] = {0, 0, 0, 0, 0, 0, 4, 0, 0x28, 0, 1, 0, 'C', 'u', 's', 't'};
    std::memcpy(rec, record, sizeof record);
    UnlockBlock(b()->edit.lpHeap, field);
    std::vector<std::string> texts;
    // The text is copied into a string at once, so the checks after both updates do not depend on
    // the engine's pointer.
    parent().onNotify(VXN_STATUSTEXT, [&](const kw::test::Recorded&) {
        texts.emplace_back(
            reinterpret_cast<const char*>(win16::SendMessage(engine_, VXM_GETSTATUSTEXT, 0, 0)));
        return win16::LRESULT{0};
    });
    PutCaret(line, 2, 0);
    Update(1);
    EXPECT_EQ(b()->edit.wCaretObject, 10);
    PutCaret(line, 1, 0);
    // Passing 1 does not make an object by itself: column 1 is in plain text, so the object goes
    // back to 0 and an empty text clears the status.
    Update(1);
    EXPECT_EQ(b()->edit.wCaretObject, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"Field: Cust", ""}));
}

TEST_F(CaretContext, StyleBytesFromTheDocumentAreCheckedBeforeUse) {
    b()->edit.wColorCount = 16;
    const uint32_t line =
        AppendLine("abcd\x04", {{RK_TEXT, 2, 0, 0, 9}, {RK_TEXT, 2, 0, 0, 200}, {RK_PICTURE, 1}});
    {
        // A picture whose record handle names no segment of the document.
        LineRecord* l = LockLineRecord(&b()->doc, b()->edit.lpHeap, PosBlock(line), PosOffset(line));
        // Two runs of two characters come first, so position 4 finds the picture's run.
        uint16_t start = 0, rb = 0, ro = 0;
        LocateTextPos(&b()->doc, b()->edit.lpHeap, l, 4, &start, &rb, &ro);
        TextRun* picture = LockRunRecord(&b()->doc, b()->edit.lpHeap, rb, ro);
        // The picture's real record is freed first, because the next line overwrites the only
        // handle to it held in the run.
        FreeBlock(b()->edit.lpHeap, picture->mhObject);
        picture->mhObject = 0x7FFF0004;
        UnlockRunRecord(&b()->doc, b()->edit.lpHeap, rb);
        UnlockLineRecord(&b()->doc, b()->edit.lpHeap, PosBlock(line));
    }
    PutCaret(line, 1, 0);
    Update();
    EXPECT_EQ(b()->edit.bCaretColor, 9);
    PutCaret(line, 3, 0);
    Update();
    EXPECT_EQ(b()->edit.bCaretColor, 0);
    PutCaret(line, 4, 0);
    Update(1);
    // The kind comes from the run and survives the bad handle, while the width is 2, the same as
    // for a caret with no object.
    EXPECT_EQ(b()->edit.wCaretObject, RK_PICTURE);
    EXPECT_EQ(b()->edit.wCaretObjectWidth, 2);
    EXPECT_EQ(b()->edit.bCaretAttr, 0);
}

TEST_F(CaretContext, AColourIndexIsKeptOnlyBelowTheTableSize) {
    b()->edit.wColorCount = 16;
    // With 16 colours, 15 is the last index kept and 16 the first to become 0. 0xFF is kept
    // although it is past the table. As 15 comes just before 16, the 0 has to be written and
    // cannot be left over.
    const std::pair<uint8_t, uint8_t> cases[] = {{15, 15}, {16, 0}, {17, 0}, {0xFF, 0xFF}};
    for (const auto& [stored, caret] : cases) {
        const uint32_t line = AppendLine("ab", {{RK_TEXT, 2, 0, 0, stored}});
        PutCaret(line, 1, 0);
        Update();
        EXPECT_EQ(b()->edit.bCaretColor, caret) << int{stored};
    }
}

TEST_F(CaretContext, AZeroLengthRunLinkedToItselfEndsEveryRunWalk) {
    const uint32_t line = AppendLine("ab", {{RK_TEXT, 2}, {RK_TEXT, 0}});
    MemoryManager* heap = b()->edit.lpHeap;
    const LineRecord copy = Line(line);
    {
        TextRun* first = LockRunRecord(&b()->doc, heap, copy.wFirstRunBlock, copy.wFirstRunOffset);
        const uint16_t sb = first->wNextBlock, so = first->wNextOffset;
        UnlockRunRecord(&b()->doc, heap, copy.wFirstRunBlock);
        // A link with offset 0 ends a chain. Once the second run names itself, no such link is
        // ever reached, and a walk can end only by its own limit.
        TextRun* self = LockRunRecord(&b()->doc, heap, sb, so);
        self->wNextBlock = sb;
        self->wNextOffset = so;
        UnlockRunRecord(&b()->doc, heap, sb);
    }
    // The positions are inside the first run, at its end and past the end of the line. Each must
    // still give a run, so the offset may not be 0.
    for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{9}}) {
        uint16_t start = 0, rb = 0, ro = 0;
        LocateTextPos(&b()->doc, heap, &copy, n, &start, &rb, &ro);
        EXPECT_NE(ro, 0) << n;
    }
    // These calls have no checks after them: that they return at all is what is tested.
    for (uint16_t column : {uint16_t{0}, uint16_t{2}}) {
        PutCaret(line, column, 0);
        Update();
        LineColumnToX(&b()->doc, &b()->edit, heap, nullptr, line, &copy, column);
    }
    // The line is measured into a separate copy, as CALCLINEHEIGHT takes a record it can write to.
    LineRecord measured = copy;
    CALCLINEHEIGHT(&b()->doc, &b()->edit, heap, &measured, 1);
}

TEST_F(CaretContext, ANewEmptyLineIsMeasuredInTheCaretStyle) {
    const uint32_t line = AppendLine("ab", {{RK_TEXT, 2}});
    // SplitRunAt takes the line to split in nb and no and leaves the new line's place there, which
    // is why they are read again afterwards.
    uint16_t nb = PosBlock(line), no = PosOffset(line);
    ASSERT_EQ(SplitRunAt(engine_, &b()->doc, &b()->edit, b()->edit.lpHeap, &b()->selection, nullptr, &nb, &no,
                         0, 0, 0, LF_VISIBLE, 1),
              1);
    const LineRecord fresh = Line(PackPos(nb, no));
    EXPECT_GT(fresh.wAscent, fresh.wDescent) << "the caret font's ascent and descent, not 0";
    EXPECT_GT(fresh.wDescent, 0);
    EXPECT_EQ(Runs(PackPos(nb, no)), "0:0");
}

// On a line of one byte the caret looks back to the end of the line before: it holds no object
// there, whatever that line ends in, and takes that line's style unless it keeps its own.
TEST_F(CaretContext, LookingBackTheCaretHoldsNoObjectAndTakesTheStyleUnlessKept) {
    const uint32_t before = AppendLine("ab\x01", {{RK_TEXT, 2}, {uint16_t{10}, 1}});
    auto* rec = static_cast<uint8_t*>(LockBlock(b()->edit.lpHeap, ObjectOf(before, 1)));
    // A field's attributes are in the first byte of its record. Bold there is what the caret takes
    // when it looks back without keeping its style.
    rec[0] = FS_BOLD;
    UnlockBlock(b()->edit.lpHeap, ObjectOf(before, 1));
    const uint32_t one = AppendLine("x", {{RK_TEXT, 1}});
    struct Case {
        int16_t keepStyle, objectAtCaret;
        uint8_t attr;
    } cases[] = {{1, 0, FS_ITALIC}, {1, 1, FS_ITALIC}, {0, 0, FS_BOLD}, {0, 1, FS_BOLD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kept " << c.keepStyle << " object " << c.objectAtCaret);
        EditState& es = b()->edit;
        PutCaret(one, 0, 1);
        // Each round starts with values that a correct update has to replace: object 10 must
        // become 0 and width 7 must become 2. The italic must survive only where keepStyle is 1.
        es.bCaretAttr = FS_ITALIC;
        es.wCaretObject = 10;
        es.wCaretObjectWidth = 7;
        parent().clear();
        UpdateCaretContext(engine_, &b()->doc, &es, es.lpHeap, &b()->selection, nullptr, nullptr, 0, 0,
                           c.objectAtCaret, c.keepStyle);
        EXPECT_EQ(es.wCaretObject, 0);
        EXPECT_EQ(es.wCaretObjectWidth, 2);
        EXPECT_EQ(es.bCaretAttr, c.attr);
        // One report comes in all four cases, also in those where the attributes stay italic.
        EXPECT_EQ(parent().notifications(VXN_CHARFORMATCHANGED).size(), 1u);
    }
}

TEST_F(CaretContext, AtARunBoundaryTheSelectionDirectionPicksTheStyle) {
    const uint32_t line = AppendLine("abcdef", {{RK_TEXT, 3, 1}, {RK_TEXT, 3}});
    PutCaret(line, 3, 0);
    Update();
    EXPECT_EQ(b()->edit.bCaretAttr, 1);
    // The selection runs from column 3 back to column 1 while the caret stays at 3. Without it the
    // caret took the bold run before the boundary; now it takes the plain run after it.
    b()->selection = Selection{3, 0, 1, 0, nullptr};
    b()->edit.wStateFlags |= SF_SELECTION;
    Update();
    EXPECT_EQ(b()->edit.bCaretAttr, 0);
    b()->edit.wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
}

} // namespace
} // namespace kw::rtc::test
