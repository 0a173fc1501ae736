// Lines measured in printer pixels, and the printer measures the engine answers by message.
#include <gtest/gtest.h>

#include <cstring>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class LineMetricsTest : public EditTest {
protected:
    // The result is copied by value because ps, handed in as the buffer, ends with this call.
    // Changes to the copy do not reach the engine until WritePageSetup stores them.
    PageSetup PrinterSetup() {
        PageSetup ps{};
        return *LayoutPageSetup(es(), nullptr, &ps);
    }
    // An entry that cannot be locked gives all zeros instead of failing, so callers should check
    // that the heights are plausible.
    TEXTMETRIC Printer(uint16_t font) {
        LockedFontEntry entry(FontTableOf(doc()), font);
        return entry ? entry->PrinterHalf.tm : TEXTMETRIC{};
    }
    LineMetrics Metrics(uint32_t pos) {
        const LineRecord line = Line(pos);
        return GetLineMetrics(doc(), es(), heap(), nullptr, &line);
    }
    // Overwrites n bytes of the object behind the line's first run, starting at byte at. The line
    // must begin with a picture or field run, and at + n must stay within its object. The object
    // is unlocked first because its handle is read from the run record, which has to stay locked
    // until then.
    void Fill(uint32_t pos, size_t at, const void* bytes, size_t n) {
        const LineRecord line = Line(pos);
        const TextRun* run = LockRunRecord(doc(), heap(), line.wFirstRunBlock, line.wFirstRunOffset);
        auto* rec = static_cast<uint8_t*>(LockBlock(heap(), run->mhObject));
        std::memcpy(rec + at, bytes, n);
        UnlockBlock(heap(), run->mhObject);
        UnlockRunRecord(doc(), heap(), line.wFirstRunBlock);
    }
};

TEST_F(LineMetricsTest, LinesTakeTheirPrinterHeightsSpacingPicturesAndFieldsIncluded) {
    const PageSetup ps = PrinterSetup();
    const uint16_t dpiY = ps.wLayoutDpiY;
    ASSERT_EQ(dpiY, 300);
    // The scale is in thousandths: 300 / 96 = 3.125 is held as 3125.
    const int32_t scaleY = ps.lLayoutScaleY;
    ASSERT_EQ(scaleY, 3125) << "a 96-dpi screen";
    // Heights are given in quarter points, so 40 is 10 points and 160 is 40 points.
    const uint16_t ten = Font(40, 0), forty = Font(160, 0);
    const TEXTMETRIC t10 = Printer(ten), t40 = Printer(forty);
    const int32_t own10 = t10.tmAscent + t10.tmDescent + t10.tmExternalLeading;
    const int32_t own40 = t40.tmAscent + t40.tmDescent + t40.tmExternalLeading;
    // The spaced cases rest on these limits. Double spacing asks for 100 printer pixels and one
    // and a half for 75, so the small font must be lower than both to receive extra room, and the
    // large one higher than 100 to receive none.
    ASSERT_LT(own10, 75);
    ASSERT_GT(own40, 100);
    const int32_t a = t10.tmAscent, d = t10.tmDescent, il = t10.tmInternalLeading, el = t10.tmExternalLeading;

    FieldRecord field{};
    field.wFont = ten;
    field.bFormat = 2;
    const uint16_t pictureAscent = 100;

    struct Case {
        const char* name;
        uint32_t pos;
        int32_t height, extra, ascent;
    };
    const uint16_t flags = LF_VISIBLE | LF_HARDEND;
    // A raised or lowered run adds a / 2 - il to the height, but only superscript adds it to the
    // ascent. The two-line field doubles the height of one line and still reports the first line's
    // ascent. The picture's 100 * 3125 / 1000 = 312.5 is cut to 312.
    const Case cases[] = {
        {"10 points double spaced", AppendLine("a", {{RK_TEXT, 1, 0, ten}}, 10, flags | 0x200), 100,
         100 - own10, a},
        {"10 points one and a half", AppendLine("a", {{RK_TEXT, 1, 0, ten}}, 10, flags | 0x100), 75,
         75 - own10, a},
        {"40 points double spaced keep their own height",
         AppendLine("a", {{RK_TEXT, 1, 0, forty}}, 10, flags | 0x200), own40, 0, t40.tmAscent},
        {"superscript", AppendLine("a", {{RK_TEXT, 1, FS_SUPERSCRIPT, ten}}), el + d + a + a / 2 - il, 0,
         a + a / 2 - il},
        {"subscript", AppendLine("a", {{RK_TEXT, 1, FS_SUBSCRIPT, ten}}), el + a + a / 2 + d - il, 0, a},
        {"a picture of 100 screen pixels", AppendLine("\x04", {{RK_PICTURE, 1}}), 312, 0, 312},
        {"a two-line field", AppendLine("\x01", {{RK_FIELD + 2, 1}}), 2 * el + 2 * d + a + a, 0, a},
        {"hidden", AppendLine("a", {{RK_TEXT, 1, 0, ten}}, 10, flags | LF_HIDDEN), 0, 0, 0},
        {"no print", AppendLine("a", {{RK_TEXT, 1, 0, ten}}, 10, flags | LF_NOPRINT), 0, 0, 0},
    };
    // Cases are picked by index here and below: 5 is the picture, 6 the field, 7 the hidden and 8
    // the no-print line. A case inserted before them shifts these numbers. The picture's ascent is
    // the two bytes at offset 6.
    Fill(cases[5].pos, 6, &pictureAscent, 2);
    Fill(cases[6].pos, 0, &field, sizeof field);
    for (const Case& c : cases) {
        const LineMetrics m = Metrics(c.pos);
        EXPECT_EQ(m.height, c.height) << c.name;
        EXPECT_EQ(m.extra, c.extra) << c.name;
        EXPECT_EQ(m.ascent, c.ascent) << c.name;
    }
    es()->wViewFlags |= VF_SHOWHIDDEN;
    EXPECT_EQ(Metrics(cases[8].pos).height, own10) << "no-print lines count while hidden lines are shown";
    EXPECT_EQ(Metrics(cases[7].pos).height, 0) << "hidden lines never count";
}

TEST_F(LineMetricsTest, DocumentHeightsAreZeroForAnEmptyDocumentAndMinusOneWhenTheSumOverflows) {
    const HWND header = Create();
    EXPECT_EQ(SendMessage(header, VXM_GETDOCUMENTHEIGHT, 0, 0), 0) << "an empty header takes no band";
    SendMessage(header, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_GT(SendMessage(header, VXM_GETDOCUMENTHEIGHT, 0, 0), 0) << "the last line counts once it has text";

    const uint16_t big = 0xFFFF;
    for (int i = 0; i < 2; ++i) Fill(AppendLine("\x04", {{RK_PICTURE, 1}}), 6, &big, 2);
    PageSetup ps = PrinterSetup();
    // Each picture now scales to 65535 * 40,000 = 2,621,400,000 printer pixels, above the
    // 2,147,483,647 that a signed 32-bit sum can hold.
    ps.lLayoutScaleY = 40'000'000;
    WritePageSetup(es()->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    EXPECT_EQ(Send(VXM_GETDOCUMENTHEIGHT), -1);
}

// The spacing of a spaced line counts once in the bands, as on the page.
TEST_F(LineMetricsTest, TheCaretLineHeightAndPageOffsetCountSpacingOnce) {
    const uint16_t ten = Font(40, 0);
    const uint32_t first = AppendLine("a", {{RK_TEXT, 1, 0, ten}}, 10, LF_VISIBLE | LF_HARDEND | 0x200);
    const uint32_t second = AppendLine("b", {{RK_TEXT, 1, 0, ten}}, 10, LF_VISIBLE | LF_HARDEND | 0x200);
    PutCaret(first, 0, 0);
    // The 100 already contains the extra room. Adding that room again would give 200 minus the
    // font's own height, and the error would carry into the page offset and the document height.
    EXPECT_EQ(Send(VXM_GETLINEHEIGHT), 100);
    EXPECT_EQ(Send(VXM_GETPAGEOFFSET), 0);
    PutCaret(second, 0, 1);
    // The offset is the height standing before the caret line, so the line's own height is left
    // out: 0 on the first line, 100 on the second.
    EXPECT_EQ(Send(VXM_GETPAGEOFFSET), 100);
    EXPECT_EQ(Send(VXM_GETDOCUMENTHEIGHT), 200);
}

TEST_F(LineMetricsTest, AlignedLinesReportTheWidthOfTheirLeftAlignedText) {
    Type("centred and right");
    // Taken before any alignment is set. The width has to stay the same afterwards, because the
    // start of an aligned line is found by subtracting it from the text width.
    const LRESULT left = Send(VXM_GETLINEWIDTH);
    EXPECT_GT(left, 0);
    for (WPARAM align : {1, 2, 3}) {
        Send(VXM_SETALIGNMENT, align);
        EXPECT_EQ(Send(VXM_GETLINEWIDTH), left) << "alignment " << align;
    }
}

// A right-aligned line printed from its x start ends one pixel short of the text width; a centred
// one leaves the same room on both sides.
TEST_F(LineMetricsTest, ThePrintCursorStartsALineWhereItsAlignmentPutsIt) {
    Type("printed line");
    const int32_t width = static_cast<int32_t>(Send(VXM_GETLINEWIDTH));
    PrintCursor& pc = es()->pcPrint;
    // PrepareLineMetrics measures the line named in the cursor, so the caret's line is copied in
    // first. The later comparison with VXM_GETLINEHEIGHT, which answers for the caret line, needs
    // both to name the same line.
    pc.wLineBlock = es()->wCaretLineBlock;
    pc.wLineOffset = es()->wCaretLineOffset;
    struct Case {
        WPARAM align;
        int32_t xStart;
    };
    const int32_t area = es()->wTextWidth;
    for (const Case& c : {Case{0, 0}, Case{1, area - width - 1}, Case{2, (area - width) / 2}}) {
        Send(VXM_SETALIGNMENT, c.align);
        PrepareLineMetrics(doc(), es(), heap(), nullptr, &pc);
        EXPECT_EQ(pc.lXStart, c.xStart) << "alignment " << c.align;
        EXPECT_EQ(pc.lLineHeight, Send(VXM_GETLINEHEIGHT)) << "alignment " << c.align;
    }
}

TEST_F(LineMetricsTest, ThePageItemOfALineStartingWithAKeepRatioPictureIsCode8) {
    const uint32_t pos = AppendLine("\x04", {{RK_PICTURE, 1}});
    PictureObject picture{};
    picture.ascent = 20;
    picture.sizeMode = kPictureKeepRatio;
    Fill(pos, 0, &picture, sizeof picture);
    Send(VXM_REPORTPAGEITEM);
    EXPECT_TRUE(parent().notifications(VXN_PAGEITEM).empty()) << "nothing at the print position (0, 0)";
    // The report follows the print cursor and not the caret, so the picture is found only once the
    // cursor names its line.
    es()->pcPrint.wLineBlock = PosBlock(pos);
    es()->pcPrint.wLineOffset = PosOffset(pos);
    Send(VXM_REPORTPAGEITEM);
    ASSERT_EQ(parent().notifications(VXN_PAGEITEM).size(), 1u);
    EXPECT_EQ(es()->wEventArg1, 8);
    // Only the size mode changes, on the same line and cursor, so the move from code 8 to 4 shows
    // that the code follows the mode and not merely the presence of a picture.
    picture.sizeMode = kPictureOriginalSize;
    Fill(pos, 0, &picture, sizeof picture);
    Send(VXM_REPORTPAGEITEM);
    EXPECT_EQ(es()->wEventArg1, 4);
}

} // namespace
} // namespace kw::rtc::test
