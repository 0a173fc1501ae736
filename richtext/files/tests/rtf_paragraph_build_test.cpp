// RTF paragraphs of text runs, built in front of the last line at once, leave the text, runs,
// rulers, heights, flags, caret, view, counts and the parent's notices as putting their runs in and
// breaking them off one by one leaves them. Two windows read the same file, one of them the one by
// one way, and are compared after every step.
#include <cstring>
#include <random>
#include <string>

#include "../../engine/tests/twin_windows.h"
#include "richtext/engine/paragraph_load.h"
#include "richtext/files/rtf/rtf_import.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Paragraphs of words in which some words are bold, italic, red, in Arial, larger, raised or
// lowered, in paragraphs with and without indents, alignment, spacing and tab stops.
std::string Document(unsigned seed, size_t paragraphs, const std::string& page) {
    // The space closing each entry ends the control word; without it "\b" and a word "old" would
    // read as one control word, "\bold". The brace opened here is closed after the word.
    static const char* const kGroups[] = {"{\\b ",    "{\\i ",     "{\\cf1 ", "{\\f1 ",
                                          "{\\fs40 ", "{\\super ", "{\\sub "};
    static const char* const kFormats[] = {"",
                                           "\\li720",
                                           "\\qc",
                                           "\\qr",
                                           "\\qj",
                                           "\\sl360",
                                           "\\sl480",
                                           "\\fi-360\\li720",
                                           "\\ri1440",
                                           "\\tx2880\\tx4320",
                                           "\\li360\\sl480\\qc"};
    // The standard fixes this generator's sequence, and the code takes plain remainders of it, so
    // a seed gives the same document on every run and a failing step can be repeated.
    std::mt19937 rng(seed);
    // The colour table starts with a bare semicolon, which makes entry 0 the default colour and
    // entry 1 red; that is why the groups say "\cf1". "\f1" likewise needs the Arial entry here.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}" +
                      page + "\r\n";
    for (size_t p = 0; p < paragraphs; ++p) {
        // "\pard" clears the indents, alignment, spacing and tabs of the paragraph before, which
        // would otherwise carry over and pile up.
        rtf += "\\pard";
        rtf += kFormats[rng() % std::size(kFormats)];
        rtf += "\\fs24 ";
        const unsigned words = 1 + rng() % 70;
        for (unsigned w = 0; w < words; ++w) {
            std::string word;
            for (unsigned i = 0, n = 1 + rng() % 9; i < n; ++i) word += static_cast<char>('a' + rng() % 26);
            // Seven of the twelve values pick a group and the other five leave the word plain, so
            // formatted and plain runs mix within a paragraph.
            const unsigned kind = rng() % 12;
            if (kind < std::size(kGroups))
                rtf += kGroups[kind] + word + "}";
            else
                rtf += word;
            // The space stands outside the group, so two bold words in a row still have an
            // unformatted space between them.
            if (w + 1 < words) rtf += ' ';
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

// The rtf words are spliced in after the header tables and before the first paragraph.
struct Page {
    const char* name;
    const char* rtf;
};

class RtfParagraphBuildTest : public TwinWindowTest, public ::testing::WithParamInterface<Page> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A fatal assertion leaves just the function it fails in, so each setup step has to be
        // checked before the windows are touched.
        if (HasFatalFailure()) return;
        SetUpTwins(&SetDirectParagraphLoad, false);
        if (HasFatalFailure()) return;
        for (HWND w : {engine_, Reference()}) {
            BlockView v(w);
            v.es().wUnit = 1000;
            v.es().wViewFlags |= VF_WRAP;
        }
    }

    void LoadRtf(const std::string& step, const std::string& rtf) {
        // Written once, before either window runs, so both load identical bytes.
        writeFile("C:\\IN.RTF", rtf);
        Both(step, [](HWND w) {
            BlockView v(w);
            LoadRtfFile(w, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, "C:\\IN.RTF", false);
        });
    }
    void Paste(const std::string& step, const std::string& rtf) {
        Both(step, [&](HWND w) {
            // Each window gets its own block, one byte longer than the text for the closing zero.
            // SendMessage returns after the message is handled, so the block can be freed right
            // behind it.
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
            std::memcpy(GlobalLock(h), rtf.c_str(), rtf.size() + 1);
            GlobalUnlock(h);
            SendMessage(w, VXM_INSERTRTF, 0, MAKELONG(h, 0));
            GlobalFree(h);
        });
    }
};

TEST_P(RtfParagraphBuildTest, ALoadLeavesWhatPuttingEachParagraphInLeaves) {
    const std::string page = GetParam().rtf;
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}" + page + "\r\n";
    // The handmade cases cover empty paragraphs, a last one without "\par", tabs, line and page
    // breaks, hidden text, escapes, a 17000-letter word with no space to break at, and changing
    // rulers.
    const std::string cases[] = {
        Document(31, 60, page),
        head + "one paragraph\\par}",
        head + "first\\par\\par\\par after empty ones\\par{\\b bold to the end}\\par last without its end}",
        head + "a\\tab tab\\par words\\line and a line break\\par next\\page after a page break\\par}",
        head + "{\\v hidden} shown\\par shown {\\v hidden}\\par \\'e9t\\'e9 and \\{braces\\}\\par}",
        head + "long " + std::string(17000, 'w') + " words\\par after it\\par}",
        head + "\\pard\\li720\\tx1440 a ruler of its own\\par\\pard plain again\\par\\pard\\qc centred\\par}",
        Document(32, 40, page),
    };
    int n = 0;
    // The windows are kept between cases, so each load after the first meets what the previous
    // case left behind.
    for (const std::string& rtf : cases) {
        LoadRtf("load " + std::to_string(n++), rtf);
        Both("relayout", [](HWND w) { SendMessage(w, VXM_REFORMATALL, 0, 0); });
    }
    Both("caret to the end", [](HWND w) { SendMessage(w, VXM_CARETTOEND, 0, 0); });
    Paste("paste at the end", Document(33, 12, ""));
    // The first paste went in at the end; this one has existing text on its line.
    Both("caret into the middle", [](HWND w) { SendMessage(w, VXM_SETCARETPOS, 2, 3); });
    Paste("paste into a line", Document(34, 6, ""));
}

// Narrow leaves 4000 - 500 - 500 = 3000 twips for text. VeryNarrow leaves 1600 - 400 - 400 = 800,
// so "\li720" leaves 80 and "\ri1440" is wider than the whole line.
INSTANTIATE_TEST_SUITE_P(Pages, RtfParagraphBuildTest,
                         ::testing::Values(Page{"Letter", ""},
                                           Page{"Narrow", "\\paperw4000\\margl500\\margr500"},
                                           Page{"VeryNarrow", "\\paperw1600\\margl400\\margr400"}),
                         [](const ::testing::TestParamInfo<Page>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kw::rtc::test
