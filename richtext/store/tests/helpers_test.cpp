/*
 * Checks small store helpers through what they return and leave behind: numbers as text, caret
 * scrolling, a time stamp, the colour table, ruler copies and shared page set-ups. The tests work
 * on the document, edit state and heap of the fixture, put them in the state a case needs, call
 * the helper and compare. Several cases sit on a limit, such as the lowest integer, a count beyond
 * its block or an allocation made to fail.
 */
#include <climits>
#include <string>

#include "richtext/store/colour_table.h"
#include "richtext/store/date_number.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/ruler_block.h"
#include "store_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using Helpers = StoreTest;

TEST_F(Helpers, DecimalTextBothWays) {
    const std::pair<int32_t, const char*> out[] = {
        {0, "0"}, {2147483647, "2147483647"}, {-45, "-45"}, {INT_MIN, "-2147483648"}, {7, "7"}};
    for (const auto& [value, text] : out) {
        // The longest text, that of INT_MIN, takes 11 characters and a terminator, so 13 bytes
        // hold every case. INT_MIN has no positive counterpart in 32 bits, so a conversion that
        // merely negates its input would fail on it.
        char buffer[13];
        LongToDecimalText(buffer, value);
        EXPECT_STREQ(buffer, text);
    }
    // Leading blanks and tabs are skipped, a minus is accepted and the first other character ends
    // the number, so "\t9 1" gives 9. A plus is no sign here: it ends the number before any digit,
    // and the result is 0.
    const std::pair<const char*, int32_t> in[] = {
        {"  -0012x", -12}, {"+5", 0}, {"42", 42}, {"", 0}, {"\t9 1", 9}};
    for (const auto& [text, value] : in) EXPECT_EQ(ParseLong(text), value) << text;
}

TEST_F(Helpers, ScrollCaretXIntoView) {
    // The result is 1 when the caret is already in view and 0 when the view had to move. With a
    // view of 300, a caret at 305 goes to 200, two thirds of the width, and the scroll takes up
    // the remaining 105.
    struct Case {
        int32_t caretX, scrollX;
        int16_t result;
        int32_t newCaretX, newScrollX;
    } cases[] = {
        {100, 0, 1, 100, 0},   // visible
        {305, 0, 0, 200, 105}, // right of the view: two thirds across
        {-10, 50, 0, 40, 0},   // left of the view, document x not negative
        {-10, 0, 0, 0, -10},   // document x negative
    };
    es()->rcView.right = 300;
    for (const Case& c : cases) {
        // The fields are unsigned but carry signed positions, hence the casts on the way in and
        // out.
        es()->dwCaretX = static_cast<uint32_t>(c.caretX);
        es()->dwScrollX = static_cast<uint32_t>(c.scrollX);
        EXPECT_EQ(ScrollCaretXIntoView(es()), c.result) << c.caretX;
        EXPECT_EQ(static_cast<int32_t>(es()->dwCaretX), c.newCaretX) << c.caretX;
        EXPECT_EQ(static_cast<int32_t>(es()->dwScrollX), c.newScrollX) << c.caretX;
        // Caret and scroll only trade amounts: their sum, the caret's place in the document, must
        // not change.
        EXPECT_EQ(static_cast<int32_t>(es()->dwCaretX + es()->dwScrollX), c.caretX + c.scrollX);
    }
}

TEST_F(Helpers, DateTimeTextIntoANewOrAnExistingBlock) {
    MemHandle h = 0;
    ASSERT_EQ(FormatDateTimeText(heap(), &h), 1);
    auto* text = static_cast<const char*>(LockBlock(heap(), h));
    EXPECT_STREQ(text, "1994-03-14-09.30.00");
    UnlockBlock(heap(), h);

    // A handle that is not zero is used again: it keeps its value while its block goes from 64
    // bytes to 20, the 19 characters and their terminator.
    MemHandle existing = AllocBlock(heap(), 64);
    MemHandle before = existing;
    ASSERT_EQ(FormatDateTimeText(heap(), &existing), 1);
    EXPECT_EQ(existing, before);
    const auto* data = static_cast<const uint8_t*>(LockBlock(heap(), existing));
    EXPECT_EQ(LockedBlockBytes(data), 20u);
    UnlockBlock(heap(), existing);
}

TEST_F(Helpers, ResetColorTableKeepsTheOldTableWhenMemoryRunsOut) {
    ASSERT_EQ(ResetColorTable(doc(), es()), 1);
    EXPECT_EQ(es()->wColorCount, kDefaultColorCount);
    auto* table = static_cast<win16::COLORREF*>(doc()->lpColorTable);
    EXPECT_EQ(table[15], win16::RGB(192, 192, 192));
    // A changed entry and a count of 3 mark the old table, so a reset that got partly through
    // before failing would show.
    table[0] = win16::RGB(1, 2, 3);
    es()->wColorCount = 3;

    win16::ext::FaultSpec spec;
    // Only requests of exactly 64 bytes fail. The number has to follow the size ResetColorTable
    // asks for, or the fault never fires and the call succeeds.
    spec.predicate = [](const win16::ext::FaultContext& c) { return c.size == 64; };
    win16::ext::ArmFault(win16::ext::FaultPoint::GlobalAlloc, spec);
    EXPECT_EQ(ResetColorTable(doc(), es()), 0);
    win16::ext::DisarmAllFaults();
    EXPECT_EQ(doc()->lpColorTable, table);
    EXPECT_EQ(table[0], win16::RGB(1, 2, 3));
    EXPECT_EQ(es()->wColorCount, 3);
    FreeCHeap(0, doc()->lpColorTable);
    doc()->lpColorTable = nullptr;
}

TEST_F(Helpers, FindColorIndexTakesTheFirstExactEntry) {
    ASSERT_EQ(ResetColorTable(doc(), es()), 1);
    auto* table = static_cast<win16::COLORREF*>(doc()->lpColorTable);
    table[9] = win16::RGB(255, 0, 0); // also at 5
    EXPECT_EQ(FindColorIndex(0, doc(), es(), win16::RGB(255, 0, 0)), 5);
    EXPECT_EQ(FindColorIndex(0, doc(), es(), win16::RGB(192, 192, 192)), 15);
    // The count alone bounds the search: the table is still allocated, yet with a count of zero no
    // entry is looked at.
    es()->wColorCount = 0;
    EXPECT_EQ(FindColorIndex(0, doc(), es(), win16::RGB(0, 0, 0)), kNoColorIndex);
    FreeCHeap(0, doc()->lpColorTable);
    doc()->lpColorTable = nullptr;
}

TEST_F(Helpers, ARulerCountPastItsBlockIsCutToTheEntriesItHolds) {
    // Both blocks claim 200 entries. The 22 bytes hold the two-byte head and two entries, so 2 is
    // reported and copied. A single byte holds no entry: the parent is still given 3, and the
    // clone hands back the line's own handle.
    struct Case {
        uint32_t bytes;
        uint8_t reported; // entries handed to the parent
        uint8_t copied;   // entries of the clipboard copy, 0: the line's own ruler
    } cases[] = {{1, 3, 0}, {22, 2, 2}};
    for (const Case& c : cases) {
        LineRecord line{};
        line.fLineFlags = LF_RULER;
        line.mhRuler = AllocBlock(heap(), c.bytes);
        auto* ruler = static_cast<uint8_t*>(LockBlock(heap(), line.mhRuler));
        std::memset(ruler, 0, c.bytes);
        ruler[0] = 200;
        // Marks the second entry as a left indent: past the head and one whole entry, the kind is
        // at byte 8. The one-byte block has no such place to write to.
        if (c.bytes >= 22) ruler[2 + kRulerEntryBytes + 8] = RULER_LEFTINDENT;
        UnlockBlock(heap(), line.mhRuler);

        win16::HGLOBAL h = 0;
        ASSERT_EQ(BuildRulerBlock(doc(), es(), heap(), &line, &h), 1);
        EXPECT_EQ(static_cast<const uint8_t*>(win16::GlobalLock(h))[0], c.reported) << c.bytes;
        win16::GlobalUnlock(h);
        win16::GlobalFree(h);

        const MemHandle own = line.mhRuler; // the record is packed: no references into it
        const MemHandle copy = CloneRulerDropIndents(doc(), heap(), &line);
        if (c.copied) {
            ASSERT_NE(copy, own);
            EXPECT_EQ(static_cast<const uint8_t*>(LockBlock(heap(), copy))[0], c.copied);
            UnlockBlock(heap(), copy);
            FreeBlock(heap(), copy);
        } else {
            EXPECT_EQ(copy, own);
        }
        FreeBlock(heap(), own);
    }
}

TEST_F(Helpers, APageSetupEntryIsFreeByItsUseCountWhateverItsKey) {
    // Zero and 0xFFFF could pass for empty marks, so they must work as keys like any other.
    for (uint16_t key : {uint16_t{0}, uint16_t{1}, uint16_t{0xFFFF}}) {
        PageSetupTable table{};
        uint16_t first = kNoPageSetup, second = kNoPageSetup, other = kNoPageSetup;
        EXPECT_EQ(PageSetupAcquire(key, &first, &table), 1) << key;
        EXPECT_EQ(PageSetupAcquire(key, &second, &table), 0) << key << ": the second user shares the entry";
        EXPECT_EQ(second, first) << key;
        PageSetupTableEntry entry{};
        ASSERT_TRUE(PageSetupEntryAt(first, &table, &entry));
        EXPECT_EQ(entry.wUseCount, 2) << key;
        // The sum is cut to 16 bits, so 0xFFFF + 7 becomes key 6, still different from the first
        // key.
        EXPECT_EQ(PageSetupAcquire(static_cast<uint16_t>(key + 7), &other, &table), 1) << key;
        EXPECT_NE(other, first) << key;
        EXPECT_EQ(PageSetupRelease(first, &table), 0) << key << ": one user is left";
        EXPECT_EQ(PageSetupRelease(first, &table), 1) << key << ": the last user frees it";
        EXPECT_EQ(PageSetupRelease(first, &table), 0) << key << ": a free entry is not released again";
        uint16_t reused = kNoPageSetup;
        EXPECT_EQ(PageSetupAcquire(static_cast<uint16_t>(key + 3), &reused, &table), 1) << key;
        EXPECT_EQ(reused, first) << key << ": the freed entry is reused";
        // Two entries remain, the reused one and the other, so reuse did not lengthen the table.
        EXPECT_EQ(table.wCount, 2) << key;
        PageSetupTableFree(&table);
    }
}

} // namespace
} // namespace kw::rtc::test
