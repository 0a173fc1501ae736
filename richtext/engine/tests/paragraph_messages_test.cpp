// Alignment, spacing, protection and no-print on a document of three paragraphs.
#include <gtest/gtest.h>

#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/notify.h"
#include "richtext/store/paragraph_flags.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class ParagraphMessagesTest : public ViewTest {
protected:
    // Paragraphs of lines 0-1, 2-4 and 5-7, then the document's last line.
    void SetUp() override {
        ViewTest::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 8; ++i) {
            const bool end = i == 1 || i == 4 || i == 7;
            AppendLine("line" + std::to_string(i), {{RK_TEXT, 5}}, 10,
                       LF_VISIBLE | (end ? LF_HARDEND : LF_SOFTEND));
        }
        Measure();
        es()->wOptionFlags |= OF_NOTIFY;
        es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    }
    void Select(uint32_t lineA, uint16_t columnA, uint32_t lineB, uint16_t columnB, bool caretAtA) {
        sel()->dwLineA = lineA;
        sel()->wColumnA = columnA;
        sel()->dwLineB = lineB;
        sel()->wColumnB = columnB;
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[caretAtA ? lineA : lineB], caretAtA ? columnA : columnB, caretAtA ? lineA : lineB);
    }
    void CaretOn(uint32_t line) { PutCaret(Walk()[line], 1, line); }
    // One character per line of the document's first eight lines: the flag bits given, as a digit.
    std::string Flags(uint16_t mask, int shift = 0) {
        std::string out;
        const std::vector<uint32_t> walk = Walk();
        for (size_t i = 0; i < 8; ++i)
            out += static_cast<char>('0' + ((Line(walk[i]).fLineFlags & mask) >> shift));
        return out;
    }
};

TEST_F(ParagraphMessagesTest, AlignmentTakesWholeParagraphsAndProtectionOnlyTheSelectedLines) {
    struct Case {
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
        bool caretAtA;
        const char* aligned;
        const char* protectedLines;
    } cases[] = {
        {3, 5, 6, 2, true, "00222222", "00011110"},
        {6, 2, 3, 5, true, "00222222", "00011110"}, // the caret at the lower end
        {3, 5, 6, 0, false, "00222222", "00011100"},
        {3, 5, 5, 0, false, "00222000", "00011000"}, // a paragraph touched only at its first column
        {0, 0, 1, 4, true, "22000000", "11000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.lineA << ":" << c.columnA << " - " << c.lineB << ":" << c.columnB);
        for (uint32_t pos : Walk()) {
            LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
            l->fLineFlags &= static_cast<uint16_t>(~(LF_ALIGNMASK | LF_PROTECTED));
            UnlockLineRecord(doc(), heap(), PosBlock(pos));
        }
        Select(c.lineA, c.columnA, c.lineB, c.columnB, c.caretAtA);
        EXPECT_EQ(Send(VXM_SETALIGNMENT, 6), 0);
        EXPECT_EQ(Flags(LF_ALIGNMASK), c.aligned);
        EXPECT_EQ(Send(VXM_SETSELECTIONEDITABLE, 0), 1);
        EXPECT_EQ(Flags(LF_PROTECTED, 12), c.protectedLines);
    }
}

TEST_F(ParagraphMessagesTest, WithoutASelectionTheCaretParagraphChangesAndTheLineMessagesRefuse) {
    CaretOn(3);
    EXPECT_EQ(Send(VXM_SETALIGNMENT, 3), 0);
    EXPECT_EQ(Flags(LF_ALIGNMASK), "00333000");
    EXPECT_EQ(Send(VXM_SETSELECTIONEDITABLE, 0), 0);
    EXPECT_EQ(Send(VXM_SELECTIONFLAG2000, 1), 0);
    EXPECT_EQ(Flags(LF_PROTECTED | LF_NOPRINT), "00000000");
    CaretOn(7);
    Send(VXM_SETALIGNMENT, 1);
    EXPECT_EQ(Flags(LF_ALIGNMASK), "00333111") << "the walk stops at the document's last line";
}

TEST_F(ParagraphMessagesTest, SpacingChangesTheDocumentHeightByTheLinesChanges) {
    CaretOn(2);
    const std::vector<uint32_t> walk = Walk();
    int64_t before = 0;
    for (uint32_t pos : walk) before += LineHeight(Line(pos));
    const int64_t docBefore = Int64Value(es()->qwDocHeight);
    EXPECT_EQ(Send(VXM_SETSPACING, 2), 0);
    EXPECT_EQ(Flags(LF_SPACINGMASK, LF_SPACINGSHIFT), "00222000");
    int64_t after = 0;
    for (uint32_t pos : walk) after += LineHeight(Line(pos));
    EXPECT_GT(after, before);
    EXPECT_EQ(Int64Value(es()->qwDocHeight) - docBefore, after - before);
    Send(VXM_SETSPACING, 0);
    EXPECT_EQ(Int64Value(es()->qwDocHeight), docBefore);
}

TEST_F(ParagraphMessagesTest, TheFirstChangeMarksTheDocumentModifiedOnce) {
    Select(2, 1, 3, 2, true);
    EXPECT_EQ(Send(VXM_SELECTIONFLAG2000, 1), 1);
    EXPECT_EQ(Flags(LF_NOPRINT, 13), "00110000");
    Send(VXM_SETALIGNMENT, 2);
    Send(VXM_SETSPACING, 1);
    EXPECT_EQ(parent().notifications(VXN_MODIFIED).size(), 1u);
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);

    es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    Send(VXM_SETALIGNMENT, 2);
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED) << "nothing changed";
}

// A paragraph given the value it has keeps its layout, yet the caret still reports what the last
// report got wrong; the next, new value lays the paragraph out and reports it as ever.
TEST_F(ParagraphMessagesTest, ASetterGivenTheParagraphsOwnValueReportsAndTheNextNewValueLaysOut) {
    struct Case {
        UINT msg;
        WPARAM value;
        uint16_t mask;
        int shift;
        const char* changed;
        WORD report;
    } cases[] = {
        {VXM_SETALIGNMENT, 1, LF_ALIGNMASK, 0, "00111000", VXN_ALIGNMENTCHANGED},
        {VXM_SETSPACING, 2, LF_SPACINGMASK, LF_SPACINGSHIFT, "00222000", VXN_SPACINGCHANGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        CaretOn(3);
        const uint32_t caretPos = Walk()[3];
        // The caret's last report is not what the paragraph has.
        es()->bCaretAlign = 3;
        es()->bCaretSpacing = 2;
        es()->wCaretLineTop = 0;
        const int64_t height = Int64Value(es()->qwDocHeight);
        int64_t before = 0;
        for (uint32_t pos : Walk()) before += LineHeight(Line(pos));
        const int64_t origin = Int64Value(es()->qwViewOrigin);
        es()->dwCaretX = static_cast<uint32_t>(XOf(caretPos, 1));
        const uint32_t x = es()->dwCaretX;
        parent().clear();
        EXPECT_EQ(Send(c.msg, 0), 0);
        EXPECT_EQ(Flags(c.mask, c.shift), "00000000");
        EXPECT_EQ(parent().notifications(VXN_ALIGNMENTCHANGED).size(), 1u);
        EXPECT_EQ(parent().notifications(VXN_SPACINGCHANGED).size(), 1u);
        EXPECT_EQ(es()->bCaretAlign, 0);
        EXPECT_EQ(es()->bCaretSpacing, 0);
        EXPECT_EQ(Int64Value(es()->qwDocHeight), height);
        EXPECT_EQ(Int64Value(es()->qwViewOrigin), origin);
        EXPECT_EQ(es()->dwCaretX, x);

        parent().clear();
        EXPECT_EQ(Send(c.msg, c.value), 0);
        EXPECT_EQ(Flags(c.mask, c.shift), c.changed);
        EXPECT_EQ(parent().notifications(c.report).size(), 1u);
        EXPECT_EQ(es()->dwCaretX, static_cast<uint32_t>(XOf(caretPos, 1)));
        int64_t after = 0;
        for (uint32_t pos : Walk()) after += LineHeight(Line(pos));
        EXPECT_EQ(Int64Value(es()->qwDocHeight) - height, after - before);
        if (c.msg == VXM_SETSPACING)
            EXPECT_GT(after, before);
        else
            EXPECT_NE(es()->dwCaretX, x) << "a right-aligned line puts its text elsewhere";
        Send(c.msg, 0);
    }
}

TEST_F(ParagraphMessagesTest, TheGuardsRefuseInTheFieldEditorAndSpacingWithoutEdits) {
    CaretOn(0);
    es()->wStateFlags |= SF_FIELDEDITOR;
    Send(VXM_SETALIGNMENT, 2);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_FIELDEDITOR);
    es()->wOptionFlags |= OF_NOEDITS;
    Send(VXM_SETSPACING, 2);
    EXPECT_EQ(Flags(LF_ALIGNMASK | LF_SPACINGMASK), "00000000");
}

TEST(PackParagraphCode, EachOperationTouchesOnlyItsBits) {
    const uint16_t start = LF_HARDEND | 0x0001 | 0x0100 | LF_PROTECTED; // right, 1.5 lines, protected
    struct Case {
        uint32_t code;
        uint16_t want;
    } cases[] = {
        {0x00002302, LF_HARDEND | 0x0002 | 0x0300 | LF_NOPRINT},
        {PC_SET | LF_NOPRINT, start | LF_NOPRINT},
        {PC_CLEAR | LF_PROTECTED, start & ~LF_PROTECTED},
        {PC_ALIGNMENT | 3, (start & ~LF_ALIGNMASK) | 3},
        {PC_SPACING | 0x0200, (start & ~LF_SPACINGMASK) | 0x0200},
        {PC_ALIGNMENT | 0x1002, (start & ~LF_ALIGNMASK) | 2},
        {0x50003, start},
        {0x1FFFF, start | 0x3303},
    };
    for (const Case& c : cases) {
        uint16_t flags = start;
        PackParagraphCode(&flags, c.code);
        EXPECT_EQ(flags, c.want) << std::hex << c.code;
    }
}

} // namespace
} // namespace kw::rtc::test
