// Paragraphs a text insertion builds at once in front of the last line leave the text, runs,
// heights, flags, caret, view, counts, undo list and the parent's notices as putting them in one
// by one leaves them. Two windows take the same steps, one of them the one-by-one way, and are
// compared after every step and every undo; the slots records lie in may differ.
#include <string>
#include <vector>

#include "layout_text.h"
#include "richtext/engine/paragraph_load.h"
#include "richtext/store/char_format.h"
#include "twin_windows.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

struct Setting {
    const char* name;
    uint16_t width; // pixels
    bool wrap;
    bool undo;
    uint16_t spacing; // 0 single, 1 one and a half, 2 double
    bool large;       // 20-point bold type
};

class ParagraphLoadTest : public TwinWindowTest, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        if (HasFatalFailure()) return;
        SetUpTwins(&SetDirectParagraphLoad, false);
        if (HasFatalFailure()) return;
        for (HWND w : {engine_, Reference()}) Prepare(w);
    }
    void Prepare(HWND w) {
        SetTimesRoman12(w);
        if (GetParam().large) {
            FontRecord record{};
            record.nSize = 20 * 4;
            record.lf.lfHeight = 20 * 4;
            record.lf.lfWeight = FW_BOLD;
            SendMessage(w, VXM_SETFONT, FM_SIZE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&record));
        }
        if (GetParam().spacing) SendMessage(w, VXM_SETSPACING, GetParam().spacing, 0);
        SetView(w, GetParam().width, GetParam().wrap, GetParam().undo);
    }
};

TEST_P(ParagraphLoadTest, ALoadLeavesWhatPuttingEachParagraphInLeaves) {
    const std::string words = RandomParagraphs(21, 6000, 1, 90);
    const std::string cases[] = {
        words,
        "one line only\r\n",
        "first\r\nsecond paragraph\r\n" + words.substr(0, 700) + "last without its end",
        "a\r\n\r\n\r\nb after empty ones\r\n" + words.substr(0, 900) + "\r\n\r\n",
        "short " + LongWord(300) + " tail words here\r\nnext one\r\n" + LongWord(40) + "\r\n",
        "spaces" + std::string(300, ' ') + "x\r\n" + std::string(200, ' ') +
            "\r\nlone\rcarriage\rreturns\r\n",
        "one\ttwo three four five\r\nsix seven eight nine ten eleven twelve\r\n\tthirteen\r\nfourteen\r\n",
        std::string("codes \x01\x02\x03\x04\x05 and controls \x10\x1f in\r\nthe text\r\n"),
        "a paragraph longer than a line holds: " + std::string(17000, 'w') + "\r\nafter it\r\n",
        words + words,
    };
    int n = 0;
    for (const std::string& text : cases) {
        Load("load " + std::to_string(n++), text);
        Both("relayout", [](HWND w) { SendMessage(w, VXM_REFORMATALL, 0, 0); });
    }
    Load("load again", words);
    // Paragraph by paragraph at the end, as a reader that inserts as it goes puts them.
    for (const std::string& paragraph :
         {std::string("one paragraph\r\n"), words.substr(0, 400) + "\r\n",
          std::string("two\r\nparagraphs\r\n"), std::string("no end"), std::string("\r\nafter an end\r\n")})
        Both("paste at the end: " + paragraph.substr(0, 12), [&](HWND w) {
            SendMessage(w, VXM_CARETTOEND, 0, 0);
            SendMessage(w, VXM_REPLACESELECTION, paragraph.size(),
                        reinterpret_cast<LPARAM>(paragraph.c_str()));
        });
    Both("typing after a load", [&](HWND w) {
        SendMessage(w, VXM_SETCARETPOS, 2, 3);
        for (char c : std::string(" typed words\rand a paragraph")) SendMessage(w, WM_CHAR, c, 0);
    });
    if (GetParam().undo) UndoAll("after the load", 6);
}

// Memory that runs out at any point of a load leaves a whole store whose caret knows its line,
// whatever paragraphs went in, and the same load later comes out whole.
TEST_P(ParagraphLoadTest, ALoadThatRunsOutOfMemoryLeavesAWholeStore) {
    const std::string text = RandomParagraphs(23, 100000, 1, 90);
    SendMessage(Reference(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const LRESULT whole = SendMessage(Reference(), WM_GETTEXTLENGTH, 0, 0);
    for (uint32_t nth = 1; nth <= 24; nth += 2) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        ext::FaultSpec fault;
        fault.nth = nth;
        fault.andAfter = true;
        ext::ArmFault(ext::FaultPoint::GlobalAlloc, fault);
        SendMessage(engine_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ext::DisarmFault(ext::FaultPoint::GlobalAlloc);
        {
            BlockView v(engine_);
            ASSERT_EQ(StoreFault(v.get()), "");
        }
        const std::string caret = Snapshot(engine_).substr(0, Snapshot(engine_).find(" top "));
        const size_t colon = caret.find(':'), on = caret.find(" on ");
        EXPECT_EQ(caret.substr(6, colon - 6), caret.substr(on + 4)) << caret;
        SendMessage(engine_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        EXPECT_EQ(SendMessage(engine_, WM_GETTEXTLENGTH, 0, 0), whole);
    }
}

// A reader that puts plain left-aligned paragraphs in as one text, after a break and the format as
// for one paragraph, leaves what a break, the format and the text for each paragraph leave.
TEST_P(ParagraphLoadTest, ParagraphsAsOneTextLeaveWhatAMessagePerParagraphLeaves) {
    const std::string words = RandomParagraphs(24, 3000, 1, 60);
    std::vector<std::string> paragraphs;
    for (size_t at = 0; at < words.size();) {
        const size_t end = words.find("\r\n", at);
        paragraphs.push_back(words.substr(at, end - at));
        at = end + 2;
    }
    auto start = [](HWND w) {
        const std::string title = "a centred title";
        SendMessage(w, VXM_REPLACESELECTION, title.size(), reinterpret_cast<LPARAM>(title.c_str()));
        SendMessage(w, VXM_SETALIGNMENT, 2, 0);
        SendMessage(w, VXM_SETCHARFORMAT, FS_BOLD, 0);
    };
    start(Reference());
    for (const std::string& p : paragraphs) {
        SendMessage(Reference(), VXM_INSERTBREAK, 0, 0);
        SendMessage(Reference(), VXM_SETCHARFORMAT, 0, 0);
        SendMessage(Reference(), VXM_REPLACESELECTION, p.size(), reinterpret_cast<LPARAM>(p.c_str()));
        SendMessage(Reference(), VXM_SETALIGNMENT, 0, 0);
    }
    start(engine_);
    std::string text;
    for (const std::string& p : paragraphs) text += (text.empty() ? "" : "\r\n") + p;
    SendMessage(engine_, VXM_INSERTBREAK, 0, 0);
    SendMessage(engine_, VXM_SETCHARFORMAT, 0, 0);
    SendMessage(engine_, VXM_SETALIGNMENT, 0, 0);
    SendMessage(engine_, VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessage(engine_, VXM_SETALIGNMENT, 0, 0);
    // The caret, its reports and the undo list follow the messages; the document is what counts.
    auto document = [](HWND w) {
        const std::string s = Snapshot(w);
        return s.substr(s.find("\n0 used"));
    };
    const std::string together = document(engine_);
    // A paragraph put in at the end and then broken off keeps the line breaks its last line got
    // beside the end mark, which a relayout may move; paragraphs put in as one text do not. With
    // wrap off only a relayout breaks lines.
    SendMessage(engine_, VXM_REFORMATALL, 0, 0);
    if (GetParam().wrap) {
        EXPECT_EQ(FirstDifference(document(engine_), together), "");
    }
    SendMessage(Reference(), VXM_REFORMATALL, 0, 0);
    EXPECT_EQ(FirstDifference(document(engine_), document(Reference())), "");
}

INSTANTIATE_TEST_SUITE_P(Settings, ParagraphLoadTest,
                         ::testing::Values(Setting{"Wrap600Undo", 600, true, true, 0, false},
                                           Setting{"Wrap600", 600, true, false, 0, false},
                                           Setting{"Wrap97Undo", 97, true, true, 0, false},
                                           Setting{"Wrap9", 9, true, false, 0, false},
                                           Setting{"Wrap240OneAndAHalfLarge", 240, true, true, 1, true},
                                           Setting{"Wrap150Double", 150, true, false, 2, false},
                                           Setting{"NoWrap300Undo", 300, false, true, 0, false}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kw::rtc::test
