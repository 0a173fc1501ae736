// The thumb, going to a line and the scroll steps pass whole stretches of the line blocks by their
// summaries. Two windows get the same text and the same steps; in one every line block is locked
// for writing while the caret moves, so no summary stands and each walk reads every line. The
// caret must end in the same place with the same page, line top and view origin in both, through
// typing, line breaks and page ends at several widths, with word wrap on and off. The stores are
// checked after every step.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "layout_text.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "store_check.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

std::string ShortParagraphs(unsigned seed, size_t bytes) {
    return RandomParagraphs(seed, bytes, 1, 30);
}

struct Layout {
    uint16_t width;
    bool wrap;
};

struct CaretSpot {
    uint32_t line;
    uint32_t pos;
    uint16_t column;
    uint16_t page;
    int16_t top;
    int64_t origin;
    int64_t viewY;
    uint32_t x;
    bool operator==(const CaretSpot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CaretSpot& c) {
    return os << "line " << c.line << " at " << std::hex << c.pos << std::dec << " column " << c.column
              << " page " << c.page << " top " << c.top << " origin " << c.origin << " view y " << c.viewY
              << " x " << c.x;
}

class ScrollSummaryTest : public EditTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        held_ = NewEngine();
        ASSERT_NE(held_, 0);
        for (HWND w : {engine_, held_}) {
            SetTimesRoman12(w);
            SendMessage(w, VXM_SETTEXTWIDTHPIXELS, GetParam().width, 0);
            BlockView v(w);
            EditState& es = v->edit;
            es.wViewFlags = static_cast<uint16_t>(GetParam().wrap ? es.wViewFlags | VF_WRAP : es.wViewFlags & ~VF_WRAP);
        }
    }

    static CaretSpot CaretOf(HWND w) {
        BlockView v(w);
        const EditState& es = v->edit;
        return CaretSpot{es.dwCaretLine,        PackPos(es.wCaretLineBlock, es.wCaretLineOffset),
                     es.wCaretColumn,       es.wPage,
                     es.wCaretLineTop,      Int64Value(es.qwViewOrigin),
                     Int64Value(es.qwViewY), es.dwCaretX};
    }

    // The same message to both windows; to the held one with every line block locked for writing.
    void Both(UINT msg, WPARAM wParam, LPARAM lParam, bool walk) {
        SendMessage(engine_, msg, wParam, lParam);
        std::vector<MemHandle> blocks;
        MemoryManager* heap = nullptr;
        if (walk) {
            BlockView v(held_);
            heap = v->edit.lpHeap;
            BlockTable table(v->doc.hglbLineTable);
            for (uint16_t d = 0; d < table.Count(); ++d) blocks.push_back(table.Entry(d)->mhBlock);
            for (MemHandle h : blocks) EXPECT_NE(LockBlock(heap, h), nullptr);
        }
        SendMessage(held_, msg, wParam, lParam);
        for (MemHandle h : blocks) UnlockBlock(heap, h);
    }

    void ExpectSame(const std::string& step) {
        ASSERT_EQ(CaretOf(engine_), CaretOf(held_)) << step;
        ASSERT_EQ(StoreFault(BlockView(engine_).get()), "") << step;
        ASSERT_EQ(StoreFault(BlockView(held_).get()), "") << step;
    }

    void Storm(unsigned seed, int steps) {
        const std::string text = ShortParagraphs(seed, 60000);
        Both(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), false);
        ExpectSame("load");
        std::mt19937 rng(seed);
        for (int step = 0; step < steps; ++step) {
            const uint32_t lines = BlockView(engine_).es().dwLineCount;
            std::string what;
            switch (rng() % 9) {
            case 0:
            case 1: {
                const uint32_t line = rng() % (lines + 3);
                what = "to line " + std::to_string(line);
                Both(VXM_SETCARETPOS, rng() % 6, static_cast<LPARAM>(line), true);
                break;
            }
            case 2:
            case 3: {
                const uint16_t at = static_cast<uint16_t>(rng() % 101);
                what = "thumb to " + std::to_string(at);
                Both(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(at, 0), true);
                break;
            }
            case 4: {
                static const uint16_t codes[] = {SB_PAGEDOWN, SB_PAGEUP, SB_LINEDOWN, SB_LINEUP};
                const uint16_t code = codes[rng() % 4];
                what = "scroll " + std::to_string(code);
                Both(WM_VSCROLL, code, 0, true);
                break;
            }
            case 5:
                what = "page end";
                Both(VXM_TOGGLEPARAFLAG20, 0, 0, false);
                break;
            case 6:
                what = "line break";
                Both(WM_CHAR, '\r', 0, false);
                break;
            default: {
                const unsigned n = 1 + rng() % 12;
                what = "typing " + std::to_string(n);
                for (unsigned i = 0; i < n; ++i) Both(WM_CHAR, i % 5 == 4 ? ' ' : 'a' + rng() % 26, 0, false);
                break;
            }
            }
            ExpectSame("step " + std::to_string(step) + ": " + what);
        }
    }

    HWND held_ = 0;
};

TEST_P(ScrollSummaryTest, TheCaretLandsWhereALineByLineWalkPutsIt) {
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Storm(seed, 120);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ScrollSummaryTest,
                         ::testing::Values(Layout{600, true}, Layout{300, true}, Layout{97, true},
                                           Layout{600, false}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::to_string(info.param.width) + (info.param.wrap ? "Wrap" : "NoWrap");
                         });

} // namespace
} // namespace kw::rtc::test
