/*
 * Checks what the engine window paints, both as recorded drawing calls and as pixels. A typical
 * test appends lines, calls Measure so that heights and positions exist, runs Paint and compares
 * its journal with places computed from the line records and XOf. Some tests call a drawing helper
 * directly with a DC, and these clear the journal first so that older calls are not counted.
 * Others change the view state through messages or flags and look at the next paint.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_paint.h"
#include "richtext/store/view_draw.h"
#include "view_fixture.h"
#include "win16/gdi/gdi_ext.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::JournalOp;
using kw::test::only;

// Matches the whole string of a text call, so a run drawn in two pieces is not found under its
// full text.
std::vector<gdi::JournalEntry> TextsOf(const std::vector<gdi::JournalEntry>& all, const std::string& text) {
    std::vector<gdi::JournalEntry> out;
    for (const auto& e : only(all, JournalOp::Text))
        if (e.text == text) out.push_back(e);
    return out;
}

int CountBlits(const std::vector<gdi::JournalEntry>& all, uint32_t rop) {
    int n = 0;
    for (const auto& e : only(all, JournalOp::BitBlt)) n += e.rop == rop;
    return n;
}

TEST_F(ViewTest, PaintDrawsEachRunAtItsMeasuredPlaceInItsFontAndColour) {
    const uint16_t bold = Font(48, FS_BOLD);
    // Run lengths have to add up to the text, here 3 + 2 for "Hello". The last two values of a run
    // are its font and its colour index.
    const uint32_t first = AppendLine("Hello", {{RK_TEXT, 3, 0, 0, 0}, {RK_TEXT, 2, FS_BOLD, bold, 5}});
    const uint32_t second = AppendLine("ab", {{RK_TEXT, 2, 0, 0, 1}});
    Measure();
    const auto drawn = Paint();
    kw::test::SnapshotOnRequest(engine_, "PaintDrawsEachRun");

    const auto hel = TextsOf(drawn, "Hel");
    const auto lo = TextsOf(drawn, "lo");
    const auto ab = TextsOf(drawn, "ab");
    ASSERT_EQ(hel.size(), 1u) << kw::test::dump(drawn);
    ASSERT_EQ(lo.size(), 1u);
    ASSERT_EQ(ab.size(), 1u);
    const LineRecord l0 = Line(first), l1 = Line(second);
    EXPECT_EQ(hel[0].origin.x, XOf(first, 0));
    EXPECT_EQ(lo[0].origin.x, XOf(first, 3));
    // Both runs share the line's ascent as their baseline although their fonts differ.
    EXPECT_EQ(hel[0].origin.y, l0.wAscent);
    EXPECT_EQ(lo[0].origin.y, l0.wAscent);
    // The second baseline is the first line's full height plus the second line's own ascent.
    EXPECT_EQ(ab[0].origin.y, LineHeight(l0) + l1.wAscent);
    // The spacing passed with the text is the screen width of each character in the run's font, so
    // the bold run must not use the widths of font 0.
    EXPECT_EQ(hel[0].dx, (std::vector<int>{ScreenWidth(0, 'H'), ScreenWidth(0, 'e'), ScreenWidth(0, 'l')}));
    EXPECT_EQ(lo[0].dx, (std::vector<int>{ScreenWidth(bold, 'l'), ScreenWidth(bold, 'o')}));
    EXPECT_EQ(lo[0].font.weight, FW_BOLD);
    EXPECT_NE(hel[0].font.weight, FW_BOLD);
    EXPECT_EQ(hel[0].textColor, ColourOf(doc(), es(), 0));
    EXPECT_EQ(lo[0].textColor, ColourOf(doc(), es(), 5));
    EXPECT_EQ(ab[0].textColor, ColourOf(doc(), es(), 1));
    // The pixels show the text: the red run has red in it.
    bool red = false;
    // One pixel of exactly the run's colour is enough, and the search ends there.
    for (int x = lo[0].rect.left; x < lo[0].rect.right && !red; ++x)
        for (int y = lo[0].rect.top; y < lo[0].rect.bottom && !red; ++y)
            red = ext::WindowPixel(engine_, x, y) == ColourOf(doc(), es(), 5);
    EXPECT_TRUE(red);
}

TEST_F(ViewTest, MarksAppearOnlyWithTheirViewFlagsAndNeverOnTheLastLine) {
    const uint32_t first = AppendLine("a\tb", {{RK_TEXT, 1}, {RK_TAB, 1}, {RK_TEXT, 1}});
    AppendLine("c", {{RK_TEXT, 1}}, 10, LF_VISIBLE | LF_HARDEND | LF_SOFTEND);
    AppendLine("", {{RK_TEXT, 0}});
    Measure();
    struct Case {
        uint16_t flags;
        size_t pilcrows; // the first line and the empty paragraph
        int breakMarks;  // the soft line end
        int tabMarks;
    };
    const Case cases[] = {{0, 0, 0, 0},
                          {VF_SHOWRETURNS, 2, 1, 0},
                          {VF_SHOWTABS, 0, 0, 1},
                          {VF_SHOWRETURNS | VF_SHOWTABS, 2, 1, 1}};
    for (const Case& c : cases) {
        // Both flags are cleared before the case's own are set, so cases don't add up and the
        // other view flags stay.
        es()->wViewFlags =
            static_cast<uint16_t>((es()->wViewFlags & ~(VF_SHOWRETURNS | VF_SHOWTABS)) | c.flags);
        const auto drawn = Paint();
        const auto pilcrows = TextsOf(drawn, "\xB6");
        EXPECT_EQ(pilcrows.size(), c.pilcrows) << "flags " << c.flags << "\n" << kw::test::dump(drawn);
        // Soft line ends and tabs are both drawn with SRCAND blits, so the journal gives only
        // their sum.
        EXPECT_EQ(CountBlits(drawn, SRCAND), c.breakMarks + c.tabMarks) << "flags " << c.flags;
        if (!pilcrows.empty()) {
            // The first mark stands behind the line's three characters, 'a', the tab and 'b'.
            EXPECT_EQ(pilcrows[0].origin.x, XOf(first, 3));
        }
    }
}

TEST_F(ViewTest, ShownSpacesAreDotsWhileTheStoredTextKeepsItsBytes) {
    // The text holds a real blank and two stored bytes that look like the dot. Turning every dot
    // back into a blank after painting would damage those two, which the comparison at the end
    // would show.
    const std::string text = "a b\xB7\xB7";
    const uint32_t first = AppendLine(text, {{RK_TEXT, 5}});
    Measure();
    es()->wViewFlags |= VF_SHOWSPACES;
    const auto drawn = Paint();
    // The literal is split because a hex escape takes all hex digits that follow, and 'b' is one.
    EXPECT_EQ(TextsOf(drawn, "a\xB7"
                             "b\xB7\xB7")
                  .size(),
              1u)
        << kw::test::dump(drawn);
    const LineRecord line = Line(first);
    // The stored text is read by UsedLen, not up to a terminator, and the lock is paired with an
    // unlock.
    const auto* bytes = static_cast<const char*>(LockBlock(heap(), line.mhText));
    EXPECT_EQ(std::string(bytes, line.UsedLen), text);
    UnlockBlock(heap(), line.mhText);
}

TEST_F(ViewTest, AHighlightInvertsExactlyItsColumnsAndInvertingAgainRestoresThePixels) {
    const uint32_t first = AppendLine("Hello world", {{RK_TEXT, 11}});
    Measure();
    Paint();
    const LineRecord line = Line(first);
    // The row is two pixels above the baseline, where it crosses the letters, so the inversion is
    // tested on text and background alike.
    const int y = line.wAscent - 2, from = XOf(first, 2), to = XOf(first, 7);
    const auto plain = Row(y, 0, to + 10);

    *sel() = Selection{2, 0, 7, 0, nullptr};
    SetSelectionActive(es(), sel(), 1);
    Paint();
    const auto lit = Row(y, 0, to + 10);
    for (int x = 0; x < to + 10; ++x) {
        // The range is half open: the pixel where column 7 starts is no longer inverted.
        const bool inside = x >= from && x < to;
        EXPECT_EQ(lit[x], inside ? (plain[x] ^ 0xFFFFFF) : plain[x]) << "x " << x;
    }
    {
        HDC hdc = GetDC(engine_);
        const RECT band{0, 0, es()->rcView.right, static_cast<int16_t>(LineHeight(line))};
        // The selection is still the same, so this inverts the same columns once more, and two
        // inversions cancel out.
        InvertLineRange(hdc, &band, doc(), es(), heap(), sel(), nullptr, first, &line, 0);
        ReleaseDC(engine_, hdc);
    }
    EXPECT_EQ(Row(y, 0, to + 10), plain);
}

TEST_F(ViewTest, DrawingSwitchedOffKeepsTheFrozenImage) {
    const uint32_t first = AppendLine("Frozen", {{RK_TEXT, 6}});
    Measure();
    Paint();
    const LineRecord line = Line(first);
    const auto before = Row(line.wAscent - 3, 0, 60);

    // The high word of lParam is 1 here, and a snapshot bitmap is expected. Notifications are
    // deferred from now on.
    EXPECT_EQ(Send(VXM_ENABLEDRAWING, 0, MAKELPARAM(0, 1)), 0);
    EXPECT_NE(es()->hbmSnapshot, 0);
    EXPECT_FALSE(es()->wStateFlags & SF_DRAWING);
    EXPECT_TRUE(es()->wStateFlags & SF_DEFERNOTIFY);
    auto* bytes = static_cast<char*>(LockBlock(heap(), line.mhText));
    // The text is overwritten directly in the store, without a message. A paint that still read
    // the document would show the new letters.
    std::fill(bytes, bytes + line.UsedLen, 'W');
    UnlockBlock(heap(), line.mhText);
    const auto frozen = Paint();
    EXPECT_TRUE(only(frozen, JournalOp::Text).empty()) << kw::test::dump(frozen);
    EXPECT_EQ(Row(line.wAscent - 3, 0, 60), before);

    // On again without a redraw: nothing is painted and the held notifications stay held.
    parent().clear();
    kw::test::clearJournal(engine_);
    // Switching on drops the snapshot and sets SF_DRAWING again, but with lParam 0 it leaves
    // SF_DEFERNOTIFY set.
    EXPECT_EQ(Send(VXM_ENABLEDRAWING, 1, 0), 0);
    EXPECT_EQ(es()->hbmSnapshot, 0);
    EXPECT_TRUE(es()->wStateFlags & SF_DRAWING);
    EXPECT_TRUE(es()->wStateFlags & SF_DEFERNOTIFY);
    EXPECT_TRUE(kw::test::journal(engine_).empty());
    EXPECT_TRUE(Codes().empty());

    // A redraw now shows the changed text.
    EXPECT_EQ(TextsOf(Paint(), "WWWWWW").size(), 1u);
}

TEST_F(ViewTest, AWindowDestroyedWhileFrozenFreesItsSnapshot) {
    AppendLine("Frozen", {{RK_TEXT, 6}});
    Measure();
    Paint();
    Send(VXM_ENABLEDRAWING, 0, MAKELPARAM(0, 1));
    ASSERT_NE(es()->hbmSnapshot, 0);
    // The view refers to data of the window, so it is let go before the window is destroyed; es()
    // and doc() must not be used after this.
    view_.reset();
    DestroyWindow(engine_); // the fixture reports the bitmap if it were left behind
}

TEST_F(ViewTest, ResumingCloseToTheDocumentStartMovesTheFirstLineToTheWindowTop) {
    AppendLine("one", {{RK_TEXT, 3}});
    const uint32_t second = AppendLine("two", {{RK_TEXT, 3}});
    Measure();
    PutCaret(second, 0, 1);
    // The caret is on the second line, so with a top of 100 the first line starts below the
    // window's top edge, leaving a gap.
    es()->wCaretLineTop = 100;
    es()->qwViewOrigin = Int64{0, 0};
    const int first = LineHeight(Line(Walk().front()));
    Send(WM_SETREDRAW, 0, 0);
    Send(WM_SETREDRAW, 1, 0);
    EXPECT_EQ(es()->wCaretLineTop, first);
    EXPECT_EQ(Int64Value(es()->qwViewOrigin), 100 - first);
}

TEST_F(ViewTest, PageEndLinesAreDottedOrDashedAlongTheLineBottom) {
    const uint32_t dotted = AppendLine("p", {{RK_TEXT, 1}}, 10, LF_VISIBLE | LF_HARDEND | LF_PAGEEND);
    const uint32_t dashed = AppendLine("q", {{RK_TEXT, 1}}, 10, LF_VISIBLE | LF_HARDEND | LF_FORCEDPAGEEND);
    Measure();
    Paint();
    // The mark is expected in the last pixel row of each line, so the height is reduced by one.
    const int y0 = LineHeight(Line(dotted)) - 1;
    const int y1 = LineHeight(Line(dotted)) + LineHeight(Line(dashed)) - 1;
    // The columns from 100 on are clear of the single letter. Dots change every pixel, dashes
    // every two.
    const auto a = Row(y0, 100, 108), b = Row(y1, 100, 108);
    const COLORREF k = 0, w = 0xFFFFFF;
    EXPECT_EQ(a, (std::vector<COLORREF>{k, w, k, w, k, w, k, w}));
    EXPECT_EQ(b, (std::vector<COLORREF>{k, k, w, w, k, k, w, w}));
}

TEST_F(ViewTest, TheBackgroundBitmapIsDrawnOnceFromTheDocumentOrigin) {
    AppendLine("", {{RK_TEXT, 0}});
    Measure();
    HDC screen = GetDC(0);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the red.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(0, screen);
    {
        HDC mem = CreateCompatibleDC(0);
        const HGDIOBJ old = SelectObject(mem, bitmap);
        const RECT all{0, 0, 20, 10};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(mem, &all, red);
        DeleteObject(red);
        // The bitmap has to leave this DC before it is handed over, as a bitmap can be selected
        // into only one DC at a time.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    Send(VXM_SETBACKGROUNDBITMAP, bitmap, 0);
    // The paint comes after this delete and must still show the picture, so the engine can't
    // depend on the caller's handle.
    DeleteObject(bitmap);
    Paint();
    EXPECT_EQ(ext::WindowPixel(engine_, 5, 5), RGB(255, 0, 0));
    EXPECT_NE(ext::WindowPixel(engine_, 25, 5), RGB(255, 0, 0)); // not repeated to the right
    EXPECT_NE(ext::WindowPixel(engine_, 5, 15), RGB(255, 0, 0)); // nor below
}

TEST_F(ViewTest, MultiLineFieldTextWrapsAtItsLastBlankAndRightAlignsWithoutIt) {
    FontTable* table = FontTableOf(doc());
    LockedFontEntry font(table, 0);
    ASSERT_TRUE(font);
    char text[] = "12 34";
    // The wrap width is the printer width of "12 3", so the 4 no longer fits. The break goes back
    // to the blank and gives "12 " and "34", not "12 3" and "4".
    const int32_t wrap = font->PrinterHalf.awWidths['1'] + font->PrinterHalf.awWidths['2'] +
                         font->PrinterHalf.awWidths[uint8_t{' '}] + font->PrinterHalf.awWidths['3'];
    // Placement uses screen widths, unlike the wrapping.
    const int32_t w12 = font->ScreenHalf.awWidths['1'] + font->ScreenHalf.awWidths['2'];
    HDC hdc = GetDC(engine_);
    const RECT box{0, 0, 200, 100};
    for (int16_t right : {0, 1}) {
        kw::test::clearJournal(engine_);
        DrawTextWithMarks(es(), font.get(), 100, wrap, hdc, 10, 5, ETO_CLIPPED, &box, text, 5, 12, 0, right);
        const auto texts = only(kw::test::journal(engine_), JournalOp::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "12 ");
        EXPECT_EQ(texts[1].text, "34");
        EXPECT_EQ(texts[1].origin.y - texts[0].origin.y, 12);
        // Right alignment leaves the trailing blank out: the 100 wide field starting at 10 ends at
        // 110, and the digits alone are measured back from there.
        EXPECT_EQ(texts[0].origin.x, right ? 10 + 100 - w12 : 10);
    }
    ReleaseDC(engine_, hdc);
}

TEST_F(ViewTest, AShownReturnInAMultiLineFieldIsAMarkWhileDrawingAndACarriageReturnAfter) {
    FontTable* table = FontTableOf(doc());
    LockedFontEntry font(table, 0);
    char text[] = "ab\r\ncd";
    es()->wViewFlags |= VF_SHOWRETURNS;
    HDC hdc = GetDC(engine_);
    const RECT box{0, 0, 200, 100};
    kw::test::clearJournal(engine_);
    // The wrap width of 10000 is far beyond the text, so the return is the only reason for a
    // second piece.
    DrawTextWithMarks(es(), font.get(), 100, 10000, hdc, 0, 0, ETO_OPAQUE, &box, text, 6, 12, 0, 0);
    ReleaseDC(engine_, hdc);
    const auto texts = only(kw::test::journal(engine_), JournalOp::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "ab\xB6");
    EXPECT_EQ(texts[1].text, "cd");
    // Both pieces use the same box, so an opaque second piece would fill over the first.
    EXPECT_FALSE(texts[1].flags & ETO_OPAQUE);
    EXPECT_EQ(std::string(text), "ab\r\ncd");
}

TEST_F(ViewTest, APictureLowerThanItsLineSitsOnTheBaselineWithTheBandAboveFilled) {
    // The larger font gives the line an ascent well above the picture's 6 pixels, which leaves a
    // band to fill.
    const uint32_t first = AppendLine("Tall", {{RK_TEXT, 4, 0, Font(96, 0), 0}});
    Measure();
    PutCaret(first, 2, 0);
    HBITMAP bitmap = CreateBitmap(16, 6, 1, 1, nullptr);
    ASSERT_EQ(Send(VXM_INSERTBITMAP, bitmap, 0), 1);
    DeleteObject(bitmap);
    const auto drawn = Paint();
    // The line is looked up again after the insert, so the check doesn't rely on the old position
    // or the old record.
    const LineRecord line = Line(Walk().front());
    const int x = XOf(Walk().front(), 2);
    bool picture = false, bandAbove = false;
    for (const auto& e : drawn) {
        // Three kinds of blit are accepted; what counts is the place. With an ascent of 20 the
        // picture covers y 14 to 20 and the band 0 to 14.
        if ((e.op == JournalOp::DibBlt || e.op == JournalOp::StretchBlt || e.op == JournalOp::BitBlt) &&
            e.rect.left == x && e.rect.top == line.wAscent - 6 && e.rect.bottom == line.wAscent)
            picture = true;
        if (e.op == JournalOp::PatBlt && e.rect.left == x && e.rect.top == 0 &&
            e.rect.bottom == line.wAscent - 6)
            bandAbove = true;
    }
    EXPECT_TRUE(picture) << kw::test::dump(drawn);
    EXPECT_TRUE(bandAbove) << kw::test::dump(drawn);
}

TEST_F(ViewTest, WithAForeignDrawingDCARefreshPaintsIntoThatDC) {
    AppendLine("Foreign", {{RK_TEXT, 7}});
    Measure();
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    ReleaseDC(0, screen);
    // A memory DC starts with a bitmap of one pixel, so a larger one is selected before the engine
    // draws into it.
    const HGDIOBJ old = SelectObject(mem, bitmap);
    Send(VXM_SETPAINTDC, mem, 0);
    kw::test::clearJournal(engine_);
    RefreshView(engine_, es(), 0);
    bool inForeign = false;
    for (const auto& e : only(kw::test::dcJournal(mem), JournalOp::Text)) inForeign |= e.text == "Foreign";
    EXPECT_TRUE(inForeign);
    EXPECT_TRUE(only(kw::test::journal(engine_), JournalOp::Text).empty());
    // The engine is taken off the foreign DC before that DC is deleted, and the bitmap is
    // deselected before its own deletion.
    Send(VXM_SETPAINTDC, 0, 0);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

TEST_F(ViewTest, ARightAlignedLineFillsUpToItsTextAndOnlyALightBrushClearsToTheRight) {
    const uint32_t pos = AppendLine("right aligned", {{RK_TEXT, 13}}, 10, LF_VISIBLE | LF_HARDEND | 1);
    // The width is reduced before Measure and XOf, since the right-aligned start is computed from
    // it.
    es()->wTextWidth = static_cast<uint16_t>(es()->wTextWidth / 4); // the right indent inside the window
    Measure();
    const LineRecord line = Line(pos);
    const int start = XOf(pos, 0);
    // The limits leave room for the clip, which begins 20 pixels left of the text and ends at 290.
    ASSERT_GT(start, 20);
    ASSERT_LT(XOf(pos, 13), 290);
    HDC hdc = GetDC(engine_);
    struct Case {
        HBRUSH brush;
        bool clearsToTheRight;
    };
    for (const Case c : {Case{GetStockObject(WHITE_BRUSH), true}, Case{GetStockObject(BLACK_BRUSH), false}}) {
        kw::test::clearJournal(engine_);
        const RECT clip{static_cast<int16_t>(start - 20), 0, 290, static_cast<int16_t>(LineHeight(line))};
        PaintLine(engine_, hdc, &clip, doc(), es(), heap(), sel(), nullptr, pos, &line, 0, 0, c.brush,
                  0xFFFFFF);
        const auto drawn = kw::test::journal(engine_);
        bool leftFill = false;
        // The strip left of the text has to be one fill from the clip's edge exactly to the text's
        // start, with either brush.
        for (const auto& e : only(drawn, JournalOp::PatBlt))
            leftFill |= e.rect.left == clip.left && e.rect.right == start;
        EXPECT_TRUE(leftFill) << kw::test::dump(drawn);
        const auto texts = only(drawn, JournalOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "right aligned");
        // With the white brush the text's own rectangle reaches the clip's right edge; with the
        // black one it must end elsewhere.
        EXPECT_EQ(texts[0].rect.right == clip.right, c.clearsToTheRight) << kw::test::dump(drawn);
    }
    ReleaseDC(engine_, hdc);
}

} // namespace
} // namespace kw::rtc::test
