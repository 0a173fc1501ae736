// A paragraph broken into all its lines at once leaves the store, caret, selection, counts and
// undo list byte for byte as breaking it one line at a time does: two windows take the same steps,
// one of them the old way, and are compared after every step and every undo.
#include <string>
#include <vector>

#include "layout_text.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/paragraph_break.h"
#include "twin_windows.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

struct Setting {
    const char* name;
    uint16_t width; // pixels
    bool wrap;
    bool undo;
};

class OnePassBreakTest : public TwinWindowTest, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        SetUpTwins(&SetOnePassParagraphBreak, true);
        if (HasFatalFailure()) return;
        for (HWND w : {engine_, Reference()}) {
            SetTimesRoman12(w);
            SetView(w, GetParam().width, GetParam().wrap, GetParam().undo);
        }
    }
    void Paste(const std::string& step, uint16_t column, uint32_t line, const std::string& text) {
        Both(step, [&](HWND w) {
            SendMessage(w, VXM_SETCARETPOS, column, static_cast<LPARAM>(line));
            SendMessage(w, VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
        });
    }
    uint32_t Lines() { return es()->dwLineCount; }
};

TEST_P(OnePassBreakTest, LoadsAndPastesLeaveWhatBreakingLineByLineLeaves) {
    const std::string words = RandomParagraphs(11, 5000, 1, 120);
    Load("load", words);
    Load("load of a word longer than a line", "short " + LongWord(300) + " tail words here\r\nnext one\r\n");
    Load("load ending without a line end",
         RandomParagraphs(12, 1500, 20, 60) + "last paragraph without its end");
    Load("load of spaces", "a" + std::string(400, ' ') + "b\r\n" + std::string(300, ' ') + "\r\n");
    Load("load with tabs",
         "one\ttwo three four five six seven\teight nine ten eleven twelve\r\n" + words.substr(0, 900));
    Load("load", words);
    const std::string paste = RandomParagraphs(13, 1200, 5, 80);
    Paste("paste at the start", 0, 0, paste);
    Paste("paste into the middle of a line", 3, Lines() / 2, paste);
    Paste("paste without a line end", 2, 1,
          "a paste of words without any line end that runs on over several lines "
          "of the narrower widths and on");
    Paste("paste before the last line", 0, Lines() - 1, paste);
    Both("typing into a paragraph", [&](HWND w) {
        SendMessage(w, VXM_SETCARETPOS, 1, 2);
        for (char c : std::string(" more words typed in with spaces\r")) SendMessage(w, WM_CHAR, c, 0);
    });
    Both("a selection over lines replaced", [&](HWND w) {
        SendMessage(w, VXM_SETCARETPOS, 2, 3);
        SendMessage(w, VXM_SELECTRANGE, 5, 2);
        SendMessage(w, VXM_REPLACESELECTION, paste.size(), reinterpret_cast<LPARAM>(paste.c_str()));
    });
    Both("a font changed mid-paragraph, then a paste into it", [&](HWND w) {
        SendMessage(w, VXM_SETCARETPOS, 4, 1);
        SendMessage(w, VXM_SELECTRANGE, 9, 0);
        FontRecord record{};
        record.nSize = 20 * 4;
        record.lf.lfHeight = 20 * 4;
        record.lf.lfWeight = FW_BOLD;
        SendMessage(w, VXM_SETFONT, FM_SIZE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&record));
        SendMessage(w, VXM_SETCARETPOS, 0, 1);
        SendMessage(w, VXM_REPLACESELECTION, paste.size(), reinterpret_cast<LPARAM>(paste.c_str()));
    });
    Both("a relayout", [](HWND w) { SendMessage(w, VXM_REFORMATALL, 0, 0); });
    if (GetParam().undo) UndoAll("after the pastes", 12);
    EXPECT_GT(steps_, 10);
}

// Lines laid out with wrap off hold whole paragraphs; refitted from their start with wrap on, each
// breaks into many at once, and what the line held goes where the line-by-line walk puts it: its
// state and mark, a caret in front of the first break, selection ends and undo places below.
TEST_P(OnePassBreakTest, AWholeParagraphLineRefittedLeavesWhatBreakingLineByLineLeaves) {
    struct Refit {
        uint32_t line;
        uint8_t state, mark;
        uint16_t caretColumn;
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
        bool fonts; // parts of the line in larger and smaller type
        bool below; // the line ends in a line break and the caret stands on the next line
        uint16_t spacing = 0; // 1: one and a half lines, 2: double
        bool scripts = false; // parts raised and lowered as well
    };
    const Refit refits[] = {
        {2, 5, 3, 0, 4, 1, 9, 0, false},
        {4, 8, 1, 1, 0, 0, 12, 3, false},
        {6, 7, 0, 0, 7, 5, 7, 9, false},
        {2, 5, 3, 0, 4, 1, 9, 0, true},
        {5, 0, 0, 0, 0, 0, 1, 0, true},
        {2, 0, 0, 0, 0, 0, 9, 0, true, true},
        {7, 5, 2, 0, 1, 0, 12, 0, false, true},
        // A selection end on the line, and a caret past the first break: line by line.
        {8, 2, 9, 2, 8, 2, 10, 0, false},
        {1, 0, 0, 0, 0, 0, 1, 40, false},
        {3, 0, 0, 30, 4, 0, 4, 0, false},
        // Spaced lines in mixed type: each new line as high as its runs and its spacing make it.
        {2, 0, 0, 0, 0, 0, 9, 0, true, false, 1},
        {5, 0, 0, 0, 0, 0, 9, 0, true, false, 2},
        {3, 0, 0, 0, 0, 0, 9, 0, false, false, 2},
        // Raised and lowered parts across the breaks, in mixed type and alone.
        {2, 0, 0, 0, 0, 0, 9, 0, true, false, 0, true},
        {4, 0, 0, 0, 0, 0, 9, 0, true, false, 1, true},
        {3, 0, 0, 0, 0, 0, 9, 0, false, false, 0, true},
    };
    const std::string text = RandomParagraphs(21, 6000, 30, 120);
    for (const Refit& r : refits) {
        Both("wrap off, line " + std::to_string(r.line), [&](HWND w) {
            BlockView v(w);
            v.es().wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
            SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            struct Part {
                uint16_t column, length;
                int16_t points; // or the attributes of a raised or lowered part
            };
            if (r.scripts) {
                for (const Part& part : {Part{20, 50, FS_SUPERSCRIPT}, Part{110, 3, FS_SUBSCRIPT},
                                         Part{140, 45, FS_SUBSCRIPT | FS_BOLD}}) {
                    SendMessage(w, VXM_SETCARETPOS, part.column, static_cast<LPARAM>(r.line));
                    SendMessage(w, VXM_SELECTRANGE, part.length, 0);
                    SendMessage(w, VXM_SETCHARFORMAT, static_cast<WPARAM>(part.points), -1);
                }
            }
            if (!r.fonts) return;
            for (const Part& part : {Part{12, 30, 20}, Part{70, 4, 8}, Part{150, 60, 16}}) {
                SendMessage(w, VXM_SETCARETPOS, part.column, static_cast<LPARAM>(r.line));
                SendMessage(w, VXM_SELECTRANGE, part.length, 0);
                FontRecord record{};
                record.nSize = static_cast<int16_t>(part.points * 4);
                record.lf.lfHeight = record.nSize;
                SendMessage(w, VXM_SETFONT, FM_SIZE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&record));
            }
        });
        Both("refit of line " + std::to_string(r.line), [&](HWND w) {
            BlockView v(w);
            EditState& e = v.es();
            DocContext* doc = &v->doc;
            e.wViewFlags |= VF_WRAP;
            LineCursor lines(e.lpHeap, doc->hglbLineTable);
            uint32_t pos = 0;
            LineRecord* l = lines.At(0, 0);
            for (uint32_t n = 0; l && n <= r.line; ++n) {
                pos = PackPos(l->wNextBlock, l->wNextOffset);
                l = lines.At(PosBlock(pos), PosOffset(pos));
            }
            ASSERT_NE(l, nullptr);
            l->bLineState = r.state;
            l->bLineMark = r.mark;
            l->fLineFlags = static_cast<uint16_t>((l->fLineFlags & ~LF_SPACINGMASK) | r.spacing << LF_SPACINGSHIFT);
            uint32_t caret = pos, caretLine = r.line;
            if (r.below) {
                l->fLineFlags |= LF_SOFTEND;
                caret = PackPos(l->wNextBlock, l->wNextOffset);
                ++caretLine;
            }
            lines.Release();
            e.wCaretLineBlock = PosBlock(caret);
            e.wCaretLineOffset = PosOffset(caret);
            e.dwCaretLine = caretLine;
            e.wCaretColumn = r.caretColumn;
            v->selection.dwLineA = r.lineA;
            v->selection.wColumnA = r.columnA;
            v->selection.dwLineB = r.lineB;
            v->selection.wColumnB = r.columnB;
            ASSERT_EQ(ReformatFrom(w, doc, &e, e.lpHeap, &v->selection, nullptr, r.below ? 0 : 1), 1);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OnePassBreakTest,
    ::testing::Values(Setting{"Wrap600Undo", 600, true, true}, Setting{"Wrap600", 600, true, false},
                      Setting{"Wrap97Undo", 97, true, true}, Setting{"Wrap9", 9, true, true},
                      Setting{"NoWrap300Undo", 300, false, true}),
    [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kw::rtc::test
