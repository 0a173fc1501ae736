// Text that comes in by a load or an insertion is laid out as a full relayout lays it out: after
// either, VXM_REFORMATALL moves no line break at several widths. With word wrap off lines are
// only refitted by a reformat: relaid out they are the lines of a load with wrap on, and a second
// relayout moves nothing. The store is checked after every step.
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "edit_fixture.h"
#include "layout_text.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

std::string Words(unsigned seed, size_t bytes) {
    return RandomParagraphs(seed, bytes, 20, 120);
}

struct Layout {
    uint16_t width; // text width in pixels
    bool wrap;
};

class LoadLayoutTest : public EditTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        SetTimesRoman12(engine_);
        Send(VXM_SETTEXTWIDTHPIXELS, GetParam().width);
        SetWrap(GetParam().wrap);
    }

    void SetWrap(bool on) {
        es()->wViewFlags = static_cast<uint16_t>(on ? es()->wViewFlags | VF_WRAP : es()->wViewFlags & ~VF_WRAP);
    }
    // The chain links both ways, counts its lines, every text block holds its line, and every
    // block table entry counts the free slots of its block.
    void ExpectSoundStore(const std::string& step) {
        SCOPED_TRACE(step);
        LineCursor lines(heap(), doc()->hglbLineTable);
        uint16_t b = 0, o = 0;
        const LineRecord* line = lines.At(0, 0);
        ASSERT_NE(line, nullptr);
        uint32_t n = 0;
        std::set<uint32_t> seen;
        for (;;) {
            const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
            const LineRecord* next = lines.At(nb, no);
            ASSERT_NE(next, nullptr) << "line " << n;
            ASSERT_EQ(PackPos(next->wPrevBlock, next->wPrevOffset), PackPos(b, o)) << "line " << n;
            ASSERT_TRUE(seen.insert(PackPos(nb, no)).second) << "a line twice in the chain";
            if (next->UsedLen) {
                const MemHandle text = next->mhText;
                ASSERT_NE(text, 0u);
                const void* t = LockBlock(heap(), text);
                ASSERT_NE(t, nullptr);
                EXPECT_GE(LockedBlockBytes(t), static_cast<uint32_t>(next->UsedLen));
                UnlockBlock(heap(), text);
            }
            ++n;
            if (nb == 0 && no == 0) break;
            b = nb;
            o = no;
            line = next;
        }
        EXPECT_EQ(n, es()->dwLineCount);
        lines.Release();
        ExpectFreeCounts(doc()->hglbLineTable, sizeof(LineRecord), 0);
        ExpectFreeCounts(doc()->hglbRunTable, sizeof(TextRun), 1);
    }
    void ExpectFreeCounts(HGLOBAL table, uint16_t size, uint16_t firstSlot) {
        BlockTable entries(table);
        for (uint16_t d = 0; d < entries.Count(); ++d) {
            const BlockTableEntry* e = entries.Entry(d);
            const auto* base = static_cast<const uint8_t*>(LockBlock(heap(), e->mhBlock));
            ASSERT_NE(base, nullptr);
            uint16_t free = 0;
            for (uint16_t i = firstSlot; i < e->wSlots; ++i) {
                uint16_t next = 0;
                std::memcpy(&next, base + i * size + 2, 2);
                free += next == kFreeSlot;
            }
            UnlockBlock(heap(), e->mhBlock);
            EXPECT_EQ(e->wFreeSlots, free) << "block " << d;
        }
    }
    void ExpectRelayoutKeepsBreaks(const std::string& step) {
        ExpectSoundStore(step);
        if (!GetParam().wrap) Send(VXM_REFORMATALL);
        const std::string before = Text();
        Send(VXM_REFORMATALL);
        EXPECT_EQ(Text(), before) << step;
        ExpectSoundStore(step + ", relaid out");
    }
};

TEST_P(LoadLayoutTest, ALoadIsLaidOutAsAFullRelayoutLaysItOut) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string text = Words(seed, 6000);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ExpectRelayoutKeepsBreaks("load " + std::to_string(seed));
        if (GetParam().wrap) continue;
        const std::string relaidOut = Text();
        SetWrap(true);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        EXPECT_EQ(Text(), relaidOut) << "a load with wrap on, seed " << seed;
        SetWrap(false);
    }
}

TEST_P(LoadLayoutTest, InsertionsAreLaidOutAsAFullRelayoutLaysThemOut) {
    const std::string text = Words(4, 4000);
    // Paragraph by paragraph at the end, then text with line ends into the middle of a line.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at) + 2;
        const std::string paragraph = text.substr(at, end - at);
        Send(VXM_REPLACESELECTION, paragraph.size(), reinterpret_cast<LPARAM>(paragraph.c_str()));
        at = end;
    }
    ExpectRelayoutKeepsBreaks("paragraph by paragraph");
    const std::string middle = Words(5, 1500);
    for (uint32_t line : {es()->dwLineCount / 2, 1u, 0u}) {
        Send(VXM_SETCARETPOS, 3, static_cast<LPARAM>(line));
        Send(VXM_REPLACESELECTION, middle.size(), reinterpret_cast<LPARAM>(middle.c_str()));
        ExpectRelayoutKeepsBreaks("into line " + std::to_string(line));
    }
}

// One paragraph far longer than a line, broken into hundreds of lines in one go: each new line
// takes the rest of the paragraph on, and the breaks must still be those of a full relayout.
TEST_P(LoadLayoutTest, ALongParagraphIsLaidOutAsAFullRelayoutLaysItOut) {
    std::string paragraph = Words(6, 16000);
    paragraph.resize(paragraph.rfind("\r\n"));
    for (size_t at; (at = paragraph.find("\r\n")) != std::string::npos;) paragraph.replace(at, 2, " ");
    Send(VXM_REPLACESELECTION, paragraph.size(), reinterpret_cast<LPARAM>(paragraph.c_str()));
    ExpectRelayoutKeepsBreaks("by VXM_REPLACESELECTION");
    if (GetParam().wrap) {
        EXPECT_GT(es()->dwLineCount, paragraph.size() / 200);
    }
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(paragraph.c_str()));
    ExpectRelayoutKeepsBreaks("by WM_SETTEXT");
}

// A walk over the lines reads their text segment by segment: a load and a build paragraph by
// paragraph leave each line's text in the segment of the line before unless that one is full, so
// the walk enters each segment about once.
TEST_P(LoadLayoutTest, LinesComeInWithTheirTextInDocumentOrder) {
    const std::string text = Words(7, 90000);
    auto expectInOrder = [&](const std::string& step) {
        ExpectSoundStore(step);
        LineCursor lines(heap(), doc()->hglbLineTable, LineCursor::ToRead{});
        std::set<uint16_t> segments;
        uint32_t entered = 0, withText = 0;
        uint16_t last = 0;
        const LineRecord* line = lines.At(0, 0);
        ASSERT_NE(line, nullptr);
        for (uint32_t pos = PackPos(line->wNextBlock, line->wNextOffset);;) {
            line = lines.At(PosBlock(pos), PosOffset(pos));
            ASSERT_NE(line, nullptr);
            if (line->mhText && line->UsedLen) {
                const uint16_t segment = HIWORD(line->mhText);
                entered += segment != last;
                last = segment;
                segments.insert(segment);
                ++withText;
            }
            if (pos == 0) break;
            pos = PackPos(line->wNextBlock, line->wNextOffset);
        }
        ASSERT_GT(segments.size(), 4u) << step;
        EXPECT_LE(entered, segments.size() + segments.size() / 4 + 1) << step << ": " << withText << " lines";
    };
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    expectInOrder("WM_SETTEXT");
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at) + 2;
        const std::string paragraph = text.substr(at, end - at);
        Send(VXM_REPLACESELECTION, paragraph.size(), reinterpret_cast<LPARAM>(paragraph.c_str()));
        at = end;
    }
    expectInOrder("paragraph by paragraph");
}

INSTANTIATE_TEST_SUITE_P(Widths, LoadLayoutTest,
                         ::testing::Values(Layout{600, true}, Layout{300, true}, Layout{97, true},
                                           Layout{600, false}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return (info.param.wrap ? "Wrap" : "NoWrap") + std::to_string(info.param.width);
                         });

} // namespace
} // namespace kw::rtc::test
