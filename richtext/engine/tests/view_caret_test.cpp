/*
 * Checks caret movement, text counted or read around the caret, selection ranges, code conversion,
 * the cursors and the marker bar. The window tests append lines, call Measure, place the caret
 * with PutCaret, then send a message or call a helper and read the outcome from the shared
 * EditState and Selection. Measure puts the caret back on the first line, so PutCaret has to come
 * after it. The tests declared with plain TEST need no window and pass their own data to the
 * helpers.
 */
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/engine/view_messages.h"
#include "richtext/store/caret_place.h"
#include "view_fixture.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// "abc", "de", an empty paragraph and the last line holding only its end mark.
class CaretTest : public ViewTest {
protected:
    // A fatal failure in the base SetUp only leaves that function, so it is tested for here before
    // the lines are appended to a document that may not be bound.
    void SetUp() override {
        ViewTest::SetUp();
        if (HasFatalFailure()) return;
        lines_.push_back(AppendLine("abc", {{RK_TEXT, 3}}));
        lines_.push_back(AppendLine("de", {{RK_TEXT, 2}}));
        lines_.push_back(AppendLine("", {{RK_TEXT, 0}}));
        // The last line is addressed by position 0 and is not appended, so lines_[3] works like
        // the other entries.
        lines_.push_back(0);
        Measure();
    }
    uint32_t CaretLinePos() { return PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset); }
    std::vector<uint32_t> lines_;
};

TEST_F(CaretTest, SetCaretPosGoesToTheLineAndColumnClampedToTheDocument) {
    struct Case {
        uint16_t column;
        uint32_t line;
        uint32_t wantLine;
        uint16_t wantColumn;
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {2, 1, 1, 2}, {0, 2, 2, 0}, {99, 3, 3, 0}, {99, 1000, 3, 0}, {1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(VXM_SETCARETPOS, c.column, static_cast<LPARAM>(c.line)), 1);
        EXPECT_EQ(es()->dwCaretLine, c.wantLine) << "to " << c.column << "," << c.line;
        EXPECT_EQ(es()->wCaretColumn, c.wantColumn) << "to " << c.column << "," << c.line;
        EXPECT_EQ(CaretLinePos(), lines_[c.wantLine]);
        EXPECT_EQ(static_cast<int32_t>(es()->dwCaretX), XOf(lines_[c.wantLine], c.wantColumn));
    }
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Send(VXM_SETCARETPOS, 0, 1), 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
}

TEST_F(CaretTest, SetCaretPosAboveTheWindowPutsTheCaretLineAtTheTop) {
    PutCaret(lines_[3], 0, 3);
    // With three lines above the caret line, a top of 4 places the first line at a negative y.
    es()->wCaretLineTop = 4; // the lines above reach out of the window
    EXPECT_EQ(Send(VXM_SETCARETPOS, 0, 0), 1);
    EXPECT_EQ(es()->wCaretLineTop, 0);
    EXPECT_EQ(Int64Value(es()->qwViewOrigin), 4);
}

TEST_F(CaretTest, CaretToEndAndStartReachTheDocumentEdgesAndDropTheSelection) {
    Send(VXM_SETCARETPOS, 1, 1);
    *sel() = Selection{0, 0, 1, 1, nullptr};
    SetSelectionActive(es(), sel(), 1);
    EXPECT_EQ(Send(VXM_CARETTOEND), 0);
    EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(es()->dwCaretLine, 3u);
    EXPECT_EQ(CaretLinePos(), 0u);
    EXPECT_EQ(es()->wCaretColumn, 0); // before the end mark
    int32_t above = 0;
    for (int i = 0; i < 3; ++i) above += LineHeight(Line(lines_[i]));
    // If the lines above fit, the last line follows directly below them; otherwise its bottom
    // meets the window's bottom. With 16 pixel lines, a view 200 high gives min(48, 184) = 48, and
    // one 60 high gives min(48, 44) = 44.
    EXPECT_EQ(es()->wCaretLineTop, std::min<int32_t>(above, es()->rcView.bottom - LineHeight(Line(0))));

    // A nonzero scroll is set first, so the zero expected below has to come from the message.
    es()->dwScrollX = 30;
    EXPECT_EQ(Send(VXM_CARETTOSTART), 0);
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(CaretLinePos(), lines_[0]);
    EXPECT_EQ(es()->wCaretColumn, 0);
    EXPECT_EQ(es()->wCaretLineTop, 0);
    EXPECT_EQ(es()->dwScrollX, 0u);
}

TEST_F(CaretTest, EndStopsAtTheLineEndBeforeTheEndMarkAndResetsTheScrollOnAnEmptyLine) {
    struct Case {
        int line;
        uint32_t scrollX;
        uint16_t wantColumn;
        uint32_t wantScrollX;
    };
    // The empty paragraph starts with a scroll of 40, which must be gone afterwards although the
    // column stays 0.
    const Case cases[] = {{0, 0, 3, 0}, {1, 0, 2, 0}, {2, 40, 0, 0}, {3, 0, 0, 0}};
    for (const Case& c : cases) {
        PutCaret(lines_[c.line], 0, static_cast<uint32_t>(c.line));
        es()->dwScrollX = c.scrollX;
        const LineRecord line = Line(lines_[c.line]);
        CaretSnapshot snap{};
        CaretToLineEnd(engine_, doc(), es(), heap(), sel(), &snap, nullptr, lines_[c.line], &line, 0);
        EXPECT_EQ(es()->wCaretColumn, c.wantColumn) << "line " << c.line;
        EXPECT_EQ(es()->dwScrollX, c.wantScrollX) << "line " << c.line;
        EXPECT_FALSE(es()->wStateFlags & SF_SELECTION);
    }
    // With Shift held the caret becomes the selection's first end.
    PutCaret(lines_[0], 1, 0);
    const LineRecord line = Line(lines_[0]);
    // The last argument is the Shift state, negative for a held key. The caret starts in column 1
    // and moves to 3, so column 1 has to be kept as the selection's first end before the move.
    CaretToLineEnd(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, lines_[0], &line, -1);
    EXPECT_TRUE(es()->wStateFlags & SF_SELECTION);
    EXPECT_EQ(sel()->wColumnA, 1);
    EXPECT_EQ(es()->wCaretColumn, 3);
}

TEST_F(CaretTest, CountTextCountsBeforeOrFromTheCaret) {
    const uint32_t a = AppendLine("aaaa", {{RK_TEXT, 4}});
    const uint32_t x = AppendLine("xaaxaa", {{RK_TEXT, 6}});
    (void)a;
    // The fixture measured only its own lines, so the two new ones need another pass.
    Measure();
    PutCaret(x, 3, 5);
    // Counting before the caret covers the earlier lines as well: "aaaa" holds two separate
    // matches and the left half of "xaa|xaa" one.
    EXPECT_EQ(Send(VXM_COUNTTEXT, 0, reinterpret_cast<LPARAM>("aa")), 3); // 2 + "xaa"
    EXPECT_EQ(Send(VXM_COUNTTEXT, 1, reinterpret_cast<LPARAM>("aa")), 1); // "xaa"
    EXPECT_EQ(Send(VXM_COUNTTEXT, 1, reinterpret_cast<LPARAM>("b")), 0);
    // An empty pattern is answered with 0 here, while CountOccurrences itself reports it as -1.
    EXPECT_EQ(Send(VXM_COUNTTEXT, 0, reinterpret_cast<LPARAM>("")), 0);
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Send(VXM_COUNTTEXT, 0, reinterpret_cast<LPARAM>("aa")), 0);
}

TEST(CountOccurrences, CountsWithoutOverlapsAndRefusesEmptyInput) {
    struct Case {
        std::string text, pattern;
        int16_t want;
    };
    // In "aaaa" the matches start at 0 and 2; in "aaa" only one byte is left after the first. The
    // five-byte text is given an explicit length to keep its zero byte, and the "aa" behind that
    // byte is not counted. "Aa" gives 1 because case matters.
    const Case cases[] = {{"aaaa", "aa", 2},
                          {"aaa", "aa", 1},
                          {"abcabc", "bc", 2},
                          {"ab", "abc", 0},
                          {"", "a", -1},
                          {"abc", "", -1},
                          {std::string("aa\0aa", 5), "aa", 1},
                          {"Aa", "a", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CountOccurrences(reinterpret_cast<const uint8_t*>(c.text.data()),
                                   static_cast<uint16_t>(c.text.size()),
                                   reinterpret_cast<const uint8_t*>(c.pattern.data()),
                                   static_cast<uint16_t>(c.pattern.size())),
                  c.want)
            << c.text << " / " << c.pattern;
    }
}

TEST_F(ViewTest, CaretCharsGiveTheBytesBeforeAndAtTheCaretWithLineEnds) {
    const uint32_t empty = AppendLine("", {{RK_TEXT, 0}});
    const uint32_t ab = AppendLine("ab", {{RK_TEXT, 2}});
    const uint32_t soft = AppendLine("", {{RK_TEXT, 0}}, 10, LF_VISIBLE | LF_HARDEND | LF_SOFTEND);
    const uint32_t open = AppendLine("cd", {{RK_TEXT, 2}}, 10, LF_VISIBLE);
    Measure();
    struct Case {
        uint32_t line;
        uint16_t column;
        LRESULT want;
    };
    // The low byte is the one before the caret and the high byte the one at it: between 'a' and
    // 'b' this gives 0x6261. A hard end reads as 0x0D, a soft end as 0x0A, and a line without
    // either has nothing at its end. Columns beyond the end give 0.
    const Case cases[] = {{empty, 0, 0x0D00}, {empty, 1, 0x000D}, {empty, 2, 0},     {ab, 0, 0x6100},
                          {ab, 1, 0x6261},    {ab, 2, 0x0D62},    {ab, 3, 0x000D},   {ab, 4, 0},
                          {soft, 0, 0x0A00},  {soft, 1, 0x000A},  {open, 2, 0x0064}, {open, 3, 0}};
    for (const Case& c : cases) {
        PutCaret(c.line, c.column);
        EXPECT_EQ(Send(VXM_GETCARETCHARS), c.want) << "column " << c.column;
    }
}

TEST(SelectionRanges, ClearingFreesTheExtraRangesAndSettingKeepsThem) {
    EditState es{};
    Selection sel{};
    // The extra ranges come from AllocCHeap because clearing the selection frees them; the head is
    // a local and stays.
    auto* node = static_cast<Selection*>(AllocCHeap(0, 0, sizeof(Selection)));
    auto* second = static_cast<Selection*>(AllocCHeap(0, 0, sizeof(Selection)));
    *node = Selection{0, 5, 0, 6, second};
    *second = Selection{0, 2, 0, 3, nullptr};
    sel.lpNextRange = node;
    SetSelectionActive(&es, &sel, 1);
    EXPECT_EQ(sel.lpNextRange, node);
    // Neither node may be touched after this call.
    SetSelectionActive(&es, &sel, 0);
    EXPECT_EQ(sel.lpNextRange, nullptr);
    EXPECT_FALSE(es.wStateFlags & SF_SELECTION);
}

TEST(SelectionRanges, SortingOrdersTheChainByLineAndDeletingShiftsTheLaterRanges) {
    Selection c{0, 9, 0, 9, nullptr}, b{0, 4, 0, 4, &c}, a{0, 1, 0, 1, &b};
    Selection head{0, 7, 0, 7, &a};
    SortRangeChain(&head);
    std::vector<uint32_t> order;
    // The walk starts at the head's own address, yet the first line expected is 1. Sorting
    // therefore has to change what the head holds, not just relink the nodes behind it.
    for (Selection* n = &head; n; n = n->lpNextRange) order.push_back(n->dwLineA);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 7, 9}));

    Selection late{0, 8, 0, 9, nullptr}, early{0, 1, 0, 1, &late};
    Selection deleted{0, 3, 0, 5, &early};
    AdjustRangesAfterDelete(&deleted);
    EXPECT_EQ(early.dwLineA, 1u);
    EXPECT_EQ(late.dwLineA, 6u);
    EXPECT_EQ(late.dwLineB, 7u);
}

TEST(OldCodes, AreConvertedInPlaceAndOtherBytesStay) {
    // The first six bytes are converted and answer 0, the rest answer 1. Results can be inputs
    // again, as 1 becomes 5 and 5 becomes 1, so a byte must be converted only once.
    const uint8_t from[] = {1, 2, 4, 5, 6, 7, 0, 3, 9, 'a'};
    const uint8_t to[] = {5, 6, 2, 1, 4, 14, 0, 3, 9, 'a'};
    for (size_t i = 0; i < sizeof from; ++i) {
        uint8_t b = from[i];
        EXPECT_EQ(ConvertOldCode(&b), i < 6 ? 0 : 1);
        EXPECT_EQ(b, to[i]);
    }
}

TEST_F(ViewTest, TheClassCursorFollowsTheMarginAndTheTextCursorWaitsForARestore) {
    es()->hcurMargin = LoadCursor(0, IDC_CROSS);
    // An x of -1 lies left of the view. The same point gives the text cursor once SF_HOSTSTYLE is
    // set.
    UpdateClassCursor(engine_, es(), -1, 5);
    EXPECT_EQ(GetClassWord(engine_, GCW_HCURSOR), es()->hcurMargin);
    es()->wStateFlags |= SF_HOSTSTYLE;
    UpdateClassCursor(engine_, es(), -1, 5);
    EXPECT_EQ(GetClassWord(engine_, GCW_HCURSOR), es()->hcurText);
    EXPECT_NE(es()->hcurText, 0);

    const HCURSOR beam = LoadCursor(0, IDC_IBEAM), wait = LoadCursor(0, IDC_WAIT);
    es()->hcurSaved = wait;
    es()->wStateFlags |= SF_RESTORECURSOR;
    // While a restore is pending the message exchanges the saved handle: the old one comes back
    // and the new one waits in hcurSaved.
    EXPECT_EQ(static_cast<HCURSOR>(Send(VXM_SETCURSOR, beam)), wait);
    EXPECT_EQ(es()->hcurSaved, beam);
    es()->wStateFlags &= ~SF_RESTORECURSOR;
    EXPECT_EQ(static_cast<HCURSOR>(Send(VXM_SETCURSOR, wait)), beam);
}

TEST_F(ViewTest, TheMarkerBarIsInvertedAwayBeforeItMovesAndNullWithoutABarDoesNothing) {
    kw::test::clearJournal(engine_);
    EXPECT_EQ(Send(VXM_SETMARKERBAR, 0, 0), 0);
    EXPECT_TRUE(kw::test::journal(engine_).empty());
    int16_t bar[4] = {10, 0, 12, 50}, moved[4] = {20, 0, 21, 50};
    Send(VXM_SETMARKERBAR, 0, reinterpret_cast<LPARAM>(bar));
    EXPECT_TRUE(es()->wOptionFlags & OF_MARKERBAR);
    // The pixel at x 11 lies inside the first bar (10 to 12) but outside the moved one (20 to 21),
    // so it changes back only if the old bar is inverted a second time.
    const auto bars = ext::WindowPixel(engine_, 11, 5);
    Send(VXM_SETMARKERBAR, 0, reinterpret_cast<LPARAM>(moved));
    EXPECT_NE(ext::WindowPixel(engine_, 11, 5), bars); // the old bar is gone
    EXPECT_EQ(es()->MarkerBar[0], 20);
    Send(VXM_SETMARKERBAR, 0, 0);
    EXPECT_FALSE(es()->wOptionFlags & OF_MARKERBAR);
    const auto pats = kw::test::only(kw::test::journal(engine_), kw::test::JournalOp::PatBlt);
    int inverted = 0;
    for (const auto& e : pats) inverted += e.rop == PATINVERT;
    // Each of the two bars is inverted once to show it and once to remove it.
    EXPECT_EQ(inverted, 4);
}

} // namespace
} // namespace kw::rtc::test
