/*
 * Exercises the ruler operations on small paragraphs built in a test document. A typical test adds
 * a paragraph, puts the caret on it, calls an operation and reads the ruler back through the line
 * record. The tab, indent and ruler calls get no line position, only the format context, so the
 * caret or selection has to be in place first. Stored rulers are compared as printed text, which
 * checks kind, both positions and order at once. Notifications are counted from the last clear of
 * the parent.
 */
#include <cstring>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "richtext/store/notify.h"
#include "richtext/store/ruler_ops.h"
#include "richtext/store/rulers.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

// 300 layout units and 1000 document units to the inch: document 1000 is layout 300.
class RulerOpsTest : public LayoutTest {
protected:
    // Entries are copied out while the block is locked, so the result stays usable after the
    // unlock and after later operations replace the ruler.
    std::vector<RulerEntry> RulerOf(uint32_t pos) {
        const LineRecord l = Line(pos);
        std::vector<RulerEntry> out;
        // A line without LF_RULER gives an empty list, and its handle is never locked.
        if (!(l.fLineFlags & LF_RULER)) return out;
        const auto* r = static_cast<const uint8_t*>(LockBlock(heap(), l.mhRuler));
        for (uint8_t i = 0; i < RulerEntriesInBlock(r); ++i) out.push_back(*RulerEntryAt(r, i));
        UnlockBlock(heap(), l.mhRuler);
        return out;
    }
    // Each entry prints as kind@layout/document with a trailing space, in stored order, so a
    // change of order fails a comparison too.
    static std::string Print(const std::vector<RulerEntry>& entries) {
        std::string s;
        for (const RulerEntry& e : entries)
            s += std::to_string(e.bKind) + "@" + std::to_string(e.lPos) + "/" + std::to_string(e.lPosDoc) +
                 " ";
        return s;
    }
    size_t RulerReports() { return parent_->notifications(VXN_RULERCHANGED).size(); }
};

// A position holds one stop whatever its kind: the centre tab at 1000 leaves the left tab there
// unchanged, yet the parent still gets one ruler notification.
TEST_F(RulerOpsTest, AddingAnExistingStopAddsNothingButReportsTheRuler) {
    const uint32_t pos = Para("abc");
    PutCaret(pos);
    EXPECT_EQ(AddTabStop(fc(), RULER_LEFTTAB, 1000), 300);
    EXPECT_EQ(Print(RulerOf(pos)), "0@300/1000 ");
    EXPECT_EQ(AddTabStop(fc(), RULER_RIGHTTAB, 2000), 600);
    parent_->clear();
    EXPECT_EQ(AddTabStop(fc(), RULER_CENTRETAB, 1000), kNothingAdded);
    EXPECT_EQ(RulerReports(), 1u);
    EXPECT_EQ(Print(RulerOf(pos)), "0@300/1000 1@600/2000 ");
}

// Deletion takes the layout position, 300, not the document position, 1000, that the stop was
// added with. It returns 1 for a removed stop and 0 when none is there. Removing the last one
// clears both the flag and the handle.
TEST_F(RulerOpsTest, DeletingTheOnlyStopRemovesTheRuler) {
    const uint32_t pos = Para("abc");
    PutCaret(pos);
    AddTabStop(fc(), RULER_LEFTTAB, 1000);
    AddTabStop(fc(), RULER_LEFTTAB, 2000);
    EXPECT_EQ(DeleteTabStop(fc(), 300), 1);
    EXPECT_EQ(Print(RulerOf(pos)), "0@600/2000 ");
    EXPECT_EQ(DeleteTabStop(fc(), 300), 0);
    EXPECT_EQ(DeleteTabStop(fc(), 600), 1);
    EXPECT_FALSE(Line(pos).fLineFlags & LF_RULER);
    EXPECT_EQ(MemHandle{Line(pos).mhRuler}, 0u);
}

TEST_F(RulerOpsTest, AParagraphWithoutARulerReportsTheDefaultIndents) {
    PutCaret(Para("abc"));
    win16::HGLOBAL h = 0;
    ASSERT_EQ(GetRulerMsg(fc(), &h), 1);
    const auto* b = static_cast<const uint8_t*>(win16::GlobalLock(h));
    // The count is checked before the copy because the next lines read exactly three ten-byte
    // entries, starting after a two-byte header.
    ASSERT_EQ(b[0], 3);
    std::vector<RulerEntry> entries(3);
    std::memcpy(entries.data(), b + 2, 30);
    // The caller owns the returned block and must unlock and free it; the entries were copied out
    // beforehand.
    win16::GlobalUnlock(h);
    win16::GlobalFree(h);
    EXPECT_EQ(Print(entries), "6@0/0 9@0/0 7@400/1333 ");
}

TEST_F(RulerOpsTest, ALeftIndentOnAParagraphWithoutARulerBringsTheOtherIndents) {
    const uint32_t pos = Para("abc");
    PutCaret(pos);
    // The buffer carries data both ways: the new document position goes in at bytes 0 to 3, two
    // layout positions come back in bytes 4 to 11, and byte 12 names the indent.
    uint8_t change[kIndentChangeBytes] = {};
    const int32_t doc = 500;
    std::memcpy(change, &doc, 4);
    change[12] = RULER_LEFTINDENT;
    EXPECT_EQ(SetIndent(fc(), change), 1);
    EXPECT_EQ(Print(RulerOf(pos)), "6@150/500 9@150/500 7@400/1333 ");
    int32_t out[2] = {};
    std::memcpy(out, change + 4, 8);
    EXPECT_EQ(out[0], 150);
    EXPECT_EQ(out[1], 150);
    // Moving the left indent moves the first-line indent with it.
    const int32_t further = 1000;
    // Only the position is rewritten; the kind in byte 12 is still set from the first call.
    std::memcpy(change, &further, 4);
    EXPECT_EQ(SetIndent(fc(), change), 1);
    EXPECT_EQ(Print(RulerOf(pos)), "9@300/1000 6@300/1000 7@400/1333 ");
}

TEST_F(RulerOpsTest, AColumnStopCannotPassAnotherLeftwards) {
    const uint32_t pos = Para("abc");
    PutCaret(pos);
    GiveRuler(pos, {{300, 1000, RULER_COLUMNSTOP, 0}, {600, 2000, RULER_COLUMNSTOP, 0}});
    // The pair holds the new document position and the old layout position. Document 500 is layout
    // 150, so moving the stop from 600 would carry it past the one at 300. The column stop is
    // refused and both values come back zero.
    int32_t pair[2] = {500, 600};
    EXPECT_EQ(MoveTabStop(fc(), pair), 0);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(Print(RulerOf(pos)), "8@300/1000 8@600/2000 ");
    GiveRuler(pos, {{300, 1000, RULER_LEFTTAB, 0}, {600, 2000, RULER_LEFTTAB, 0}});
    int32_t left[2] = {500, 600};
    // Ordinary tabs may pass each other. The entry is re-sorted to the front, and the first value
    // returns its new layout position, 150.
    EXPECT_EQ(MoveTabStop(fc(), left), 1);
    EXPECT_EQ(left[0], 150);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(Print(RulerOf(pos)), "0@150/500 0@300/1000 ");
}

TEST_F(RulerOpsTest, ANewRulerReachesEveryLineOfTheParagraphAndReLaysItOut) {
    es()->qwDocHeight = MakeInt64(SumOfHeights());
    const uint32_t first = Para("aaaa bbbb cccc dddd eeee ffff");
    PutCaret(first);
    es()->dwLineCount = static_cast<uint32_t>(Walk().size());
    ReformatDocument(hwnd_, doc(), es(), heap(), &block()->selection, &ps_, 0);
    ASSERT_EQ(Lines(), "aaaa bbbb cccc dddd |eeee ffff|");
    // Unsorted, in document units: a right indent at layout 200 and a tab.
    uint8_t data[2 + 2 * kRulerEntryBytes] = {2, 0};
    // The layout positions are passed as 0 and worked out by SetRuler: 667 becomes 200 and 100
    // becomes 30. The tab then sorts ahead of the right indent.
    const RulerEntry given[2] = {{0, 667, RULER_RIGHTINDENT, 0}, {0, 100, RULER_LEFTTAB, 0}};
    std::memcpy(data + 2, given, sizeof given);
    EXPECT_EQ(SetRuler(fc(), data), 1);
    // The lines are walked again because the narrower right indent turns two lines of text into
    // three.
    const std::vector<uint32_t> lines = Walk();
    EXPECT_EQ(Lines(), "aaaa bbbb |cccc dddd |eeee ffff|");
    EXPECT_EQ(Print(RulerOf(lines[0])), "0@30/100 7@200/667 ");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(Line(lines[i]).fLineFlags & LF_RULER);
        // Lines of one paragraph share a single ruler handle, so the handle itself is compared,
        // not just the contents.
        EXPECT_EQ(MemHandle{Line(lines[i]).mhRuler}, MemHandle{Line(lines[0]).mhRuler});
    }
    EXPECT_EQ(Int64Value(es()->qwDocHeight), SumOfHeights());
}

// Sharing stops at the paragraph: the three get equal rulers under separate handles, and the caret
// stays on the last one.
TEST_F(RulerOpsTest, AStopAddedOverASelectionReachesEveryParagraph) {
    const uint32_t a = Para("a"), b = Para("b"), c = Para("c");
    PutCaret(c, 0, 2);
    es()->wStateFlags |= SF_SELECTION;
    block()->selection = Selection{0, 0, 0, 2, nullptr};
    EXPECT_EQ(AddTabStop(fc(), RULER_LEFTTAB, 1000), 300);
    for (uint32_t pos : {a, b, c}) EXPECT_EQ(Print(RulerOf(pos)), "0@300/1000 ");
    EXPECT_NE(MemHandle{Line(a).mhRuler}, MemHandle{Line(b).mhRuler}) << "each paragraph owns its ruler";
    EXPECT_EQ(PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset), c);
}

// A width of zero selects the default of 1500 document units, which is 1500 * 300 / 1000 = 450 in
// layout units.
TEST_F(RulerOpsTest, TheDefaultTabOfZeroIsFifteenHundred) {
    parent_->clear();
    SetDefaultTabWidth(fc(), 0);
    EXPECT_EQ(es()->wDefTabDoc, 1500);
    EXPECT_EQ(es()->wDefTab, 450);
    EXPECT_EQ(parent_->notifications(VXN_NEWDOCUMENT).size(), 1u);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// With no memory left for the new ruler the paragraph keeps its old one, on every line.
TEST_F(RulerOpsTest, ARulerThatCannotBeMadeLeavesTheOldOneInPlace) {
    const uint32_t pos = Para("abc");
    PutCaret(pos);
    ASSERT_EQ(AddTabStop(fc(), RULER_LEFTTAB, 1000), 300);
    const MemHandle old = Line(pos).mhRuler;
    win16::ext::FaultSpec always;
    always.andAfter = true;
    win16::ext::ArmFault(win16::ext::FaultPoint::GlobalAlloc, always);
    std::vector<MemHandle> filler;
    // Failing GlobalAlloc is not enough while the heap has free room in memory it already holds.
    // Halving from 16000 down to 7 uses up large gaps first, then small ones.
    for (uint32_t size = 16000; size >= 4; size /= 2)
        while (MemHandle h = AllocBlock(heap(), size)) filler.push_back(h);
    uint8_t data[2 + kRulerEntryBytes] = {1, 0};
    const RulerEntry e{0, 2000, RULER_LEFTTAB, 0};
    std::memcpy(data + 2, &e, sizeof e);
    EXPECT_EQ(SetRuler(fc(), data), 0);
    win16::ext::DisarmAllFaults();
    EXPECT_EQ(MemHandle{Line(pos).mhRuler}, old);
    EXPECT_EQ(Print(RulerOf(pos)), "0@300/1000 ");
    for (MemHandle h : filler) FreeBlock(heap(), h);
}

TEST_F(RulerOpsTest, AMarkerRulerPutsTheMarkersInFrontAndReachesEveryLine) {
    // The soft end joins this line to the next, so both belong to one paragraph and must end up
    // with the same ruler handle.
    const uint32_t first = Para("abc", LF_VISIBLE | LF_SOFTEND);
    const uint32_t second = Para("def");
    PutCaret(second, 1, 1);
    uint8_t data[2 + 2 * kRulerEntryBytes] = {2, 0};
    const RulerEntry given[2] = {{0, 334, RULER_BEGINMARKER, 0}, {0, 667, RULER_ENDMARKER, 0}};
    std::memcpy(data + 2, given, sizeof given);
    EXPECT_EQ(SetRuler(fc(), data), 1);
    // The literal is split because d, e and f are hex digits and would otherwise be read as part
    // of the \x03 escape.
    EXPECT_EQ(TextOf(second), std::string("\x02\x03"
                                          "def"));
    EXPECT_EQ(Runs(second), "1:1 1:1 0:3");
    // Two marker characters now precede the text, so column 1 becomes 3.
    EXPECT_EQ(es()->wCaretColumn, 3) << "the caret stays on its text";
    EXPECT_TRUE(Line(first).fLineFlags & LF_RULER);
    EXPECT_EQ(MemHandle{Line(first).mhRuler}, MemHandle{Line(second).mhRuler});
    EXPECT_EQ(Print(RulerOf(first)), "4@100/334 5@200/667 ");
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(RulerOpsTest, ARulerOf255EntriesRefusesOneMoreStopAndKeepsThemAll) {
    const uint32_t pos = Para("abc");
    std::vector<RulerEntry> entries = {{30, 100, RULER_FIRSTINDENT, 0}, {30, 100, RULER_LEFTINDENT, 0}};
    // These tabs run from 300/1000 to 1800/6000. With the two indents before them and the right
    // indent after, the ruler has 254 entries, one short of the limit.
    for (int32_t i = 0; i < 251; ++i) entries.push_back({300 + 6 * i, 1000 + 20 * i, RULER_LEFTTAB, 0});
    entries.push_back({2700, 9000, RULER_RIGHTINDENT, 0});
    GiveRuler(pos, entries);
    PutCaret(pos);
    ASSERT_EQ(AddTabStop(fc(), RULER_LEFTTAB, 7000), 2100) << "the 255th entry";
    const std::vector<RulerEntry> full = RulerOf(pos);
    ASSERT_EQ(full.size(), 255u);
    parent_->clear();
    // The refused stop still causes one notification, as a duplicate does, and must not disturb
    // the stored entries.
    EXPECT_EQ(AddTabStop(fc(), RULER_RIGHTTAB, 8000), kNothingAdded);
    EXPECT_EQ(RulerReports(), 1u);
    EXPECT_EQ(Print(RulerOf(pos)), Print(full));
    const LineRecord line = Line(pos);
    int32_t left = 0, right = 0, first = 0;
    // Reading the indents back shows that a full ruler is still usable up to its final entry, the
    // right indent at 2700.
    LineIndents(es(), heap(), &line, &left, &right, &first);
    EXPECT_EQ(first, 30);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 2700);
}

} // namespace
} // namespace kw::rtc::test
