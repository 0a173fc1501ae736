// RTF read into an engine window: by VXM_INSERTRTF and from a file, with the rules by which
// callbacks become text, formats, rulers, fields and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/fields.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"
#include "richtext/store/ruler_block.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// The members are public because the rules at the end are checked by lambdas that get the fixture
// as an argument and reach it from outside.
class RtfImportTest : public EditTest {
public:
    using EditTest::es;
    using EditTest::Text;
    HWND engine() const { return engine_; }
    void SetUp() override {
        EditTest::SetUp();
        // Positions are then in thousandths of an inch, so the 720 twips of \li720 are expected as
        // 500.
        es()->wUnit = 1000;
    }
    // Passes the text with its zero byte in a movable block whose handle goes in the low word of
    // lParam. The block stays the caller's and is freed after the message; the answer is 1 when
    // the text went in.
    LRESULT Paste(const std::string& rtf) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
        std::memcpy(GlobalLock(h), rtf.c_str(), rtf.size() + 1);
        GlobalUnlock(h);
        const LRESULT r = Send(VXM_INSERTRTF, 0, MAKELONG(h, 0));
        GlobalFree(h);
        return r;
    }
    // Gives the loader's own answer: 0 when the file was read and a negative number when not.
    int16_t Load(const std::string& rtf) {
        writeFile("C:\\IN.RTF", rtf);
        return LoadRtfFile(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\IN.RTF", false);
    }
    // The ruler of a line as "kind@position" in document units.
    std::string Ruler(size_t line) {
        // A line without a ruler gives an empty string, which the rules use to check that no
        // indent was set.
        const LineRecord l = Line(Walk()[line]);
        if (!(l.fLineFlags & LF_RULER) || !l.mhRuler) return "";
        std::string out;
        const auto* r = static_cast<const uint8_t*>(LockBlock(heap(), l.mhRuler));
        for (unsigned i = 0; i < r[0]; ++i) {
            const RulerEntry* e = RulerEntryAt(r, i);
            // Entries are listed in stored order. For \li720\fi-360 the result is "9@250 6@500
            // 7@6000": first line at 250, left indent at 500, right edge at the text width.
            out += (out.empty() ? "" : " ") + std::to_string(e->bKind) + "@" + std::to_string(e->lPosDoc);
        }
        UnlockBlock(heap(), l.mhRuler);
        return out;
    }
    uint16_t Flags(size_t line) { return Line(Walk()[line]).fLineFlags; }
    // Face, size in quarter points and style of the font of a line's first run.
    std::string FirstFont(size_t line) {
        // A result such as "Arial 48 1" is 12 points, as 48 counts quarter points, with the bold
        // bit set. A line without a run or a font that cannot be found gives an empty string and
        // so fails the comparison.
        const LineRecord l = Line(Walk()[line]);
        RunCursor runs(heap(), doc()->hglbRunTable);
        const TextRun* r = runs.At(l.wFirstRunBlock, l.wFirstRunOffset);
        if (!r) return "";
        LockedFontEntry e(FontTableOf(doc()), r->wFont);
        if (!e) return "";
        char face[LF_FACESIZE] = {};
        GetAtomName(e.key()->wFaceAtom, face, sizeof face);
        return std::string(face) + " " + std::to_string(e.key()->nSize) + " " +
               std::to_string(e.key()->bStyle);
    }
    uint8_t FirstColour(size_t line) {
        const LineRecord l = Line(Walk()[line]);
        RunCursor runs(heap(), doc()->hglbRunTable);
        const TextRun* r = runs.At(l.wFirstRunBlock, l.wFirstRunOffset);
        // FF hex stands for a line without a run; tests that look the index up must compare it
        // with the colour count first.
        return r ? r->bColor : 0xFF;
    }
    // The data of the first field in the document.
    std::string FieldData() {
        uint16_t id = 0;
        for (uint32_t pos : Walk()) {
            const LineRecord l = Line(pos);
            RunCursor runs(heap(), doc()->hglbRunTable);
            // Ends at the end of the chain or as soon as a field is found, whose id is the kind of
            // its run.
            for (uint16_t b = l.wFirstRunBlock, o = l.wFirstRunOffset; o && !id;) {
                const TextRun* r = runs.At(b, o);
                if (!r) break;
                if (r->wKind >= RK_FIELD) id = r->wKind;
                b = r->wNextBlock;
                o = r->wNextOffset;
            }
            if (id) break;
        }
        return id ? FieldData(id) : "(no field)";
    }
    std::string FieldData(uint16_t id) {
        const char* p = LoadFieldRef(doc(), es(), heap(), id, 0);
        // Copied before the reference is given back, as the pointer is not to be used after that.
        // A field without data reads as empty text.
        std::string out = p ? p : "";
        FreeFieldRef(doc(), es(), heap());
        return out;
    }
};

// Leaves the outer group open, so each test adds the closing brace after its own text.
const std::string kHead = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}";

TEST_F(RtfImportTest, TextAndParagraphsComeInWithTheirFormat) {
    ASSERT_EQ(Paste(kHead + "\\f0\\fs24 Hello\\par \\b World}"), 1);
    EXPECT_EQ(Text(), "Hello\nWorld");
    EXPECT_EQ(FirstFont(0), "Arial 48 0");
    // Bold is set after the \par, while face and size carry over from the first paragraph since no
    // \pard or \plain resets them.
    EXPECT_EQ(FirstFont(1), "Arial 48 1");
    EXPECT_EQ(Inconsistency(engine_), "");
}

TEST_F(RtfImportTest, AFileLoadAnswersWhetherItRead) {
    // -1 is the answer for a file that cannot be opened, -5 for one that opens but does not hold
    // RTF. An empty file counts as the latter.
    EXPECT_EQ(LoadRtfFile(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\NONE.RTF", false), -1);
    EXPECT_EQ(Load("plain text, no RTF"), -5);
    EXPECT_EQ(Load(""), -5);
    EXPECT_EQ(Load(kHead + "read}"), 0);
    EXPECT_EQ(Text(), "read");
}

TEST_F(RtfImportTest, AnEngineThatExportsOrImportsRefusesAnother) {
    // Holds the engine for the length of the test, as a running import or export does. Paste, load
    // and export each refuse in their own way, with 0, -1 and -2, and the document stays empty.
    RtfEngineClaim busy(es());
    ASSERT_TRUE(busy);
    EXPECT_EQ(Paste(kHead + "text}"), 0);
    EXPECT_EQ(Load(kHead + "text}"), -1);
    HGLOBAL rtf = 0;
    EXPECT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, false, true, &rtf), -2);
    EXPECT_EQ(Text(), "");
}

TEST_F(RtfImportTest, InformationTextsAndDatesReplaceWhatTheyHeld) {
    // The second title must replace the first. The last date has parts out of range and none for
    // the time, which are then 0: -4, -1 and 99 become 0000, 00 and 31.
    const std::string info =
        "{\\info{\\title One}{\\title Two}{\\author Me}{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5}"
        "{\\revtim\\yr-4\\mo-1\\dy99}}";
    ASSERT_EQ(Paste(kHead + info + "text}"), 1);
    auto slot = [this](int i) {
        // An empty slot has no block and must not be locked; it reads as "(none)" so that a
        // failure shows the difference from an empty text.
        const MemHandle h = es()->amhDocInfo[i];
        const auto* p = h ? static_cast<const char*>(LockBlock(heap(), h)) : nullptr;
        std::string out = p ? p : "(none)";
        if (p) UnlockBlock(heap(), h);
        return out;
    };
    EXPECT_EQ(slot(0), "Two");
    EXPECT_EQ(slot(3), "Me");
    EXPECT_EQ(slot(6), "1995-03-10-12.05.00");
    EXPECT_EQ(slot(7), "0000-00-31-00.00.00") << "parts below 0 become 0, above their limit the limit";
}

TEST_F(RtfImportTest, PastingKeepsTheColourTable) {
    const uint16_t before = es()->wColorCount;
    // Puts a colour into the document's table before the paste. It has to keep its index, because
    // runs refer to colours by index and would change colour if the file's table took the place of
    // the document's.
    const uint8_t green = ColorIndexFor(engine_, doc(), es(), RGB(0, 255, 0));
    ASSERT_GT(green, 0);
    ASSERT_EQ(Paste(kHead + "{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red}"), 1);
    EXPECT_EQ(ColorIndexFor(engine_, doc(), es(), RGB(0, 255, 0)), green);
    EXPECT_GE(es()->wColorCount, before);
    const auto* colours = static_cast<const COLORREF*>(doc()->lpColorTable);
    // The file's colour 1 may sit at another index in the document, so the value is looked up
    // through the table and not compared by number.
    EXPECT_EQ(colours[FirstColour(0)], RGB(255, 0, 0));
}

TEST_F(RtfImportTest, AFullFontTableIsReportedAndTheImportGoesOn) {
    const uint16_t count = FontTableOf(doc())->wCount;
    // Arial at 12 points is the one new font and the array cannot grow for it; font 9 is none.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, true, [&](const ext::FaultContext& c) {
                                                     // Only a request for exactly one entry more than the
                                                     // table has now is refused, so the allocations for
                                                     // text, lines and runs still succeed.
                                                     return c.size == (count + 1u) * sizeof(FontTableEntry);
                                                 }});
    parent().clear();
    const LRESULT r = Paste(kHead + "\\f0\\fs24 lost\\par\\f9 kept}");
    ext::DisarmAllFaults();
    ASSERT_EQ(r, 1);
    EXPECT_EQ(parent().notifications(VXN_FONTTABLEFULL).size(), 1u);
    // The text whose font could not be added is left out, but its paragraph end still comes in.
    // "kept" names a font that the file does not define, so it needs no new entry and survives.
    EXPECT_EQ(Text(), "\nkept");
    EXPECT_EQ(Inconsistency(engine_), "");
}

// Runs of text wait to go in together; the parent still hears of the change before it hears
// of a full table met after it.
TEST_F(RtfImportTest, TheParentHearsOfTheChangeBeforeAFullFontTable) {
    const uint16_t count = FontTableOf(doc())->wCount;
    es()->wOptionFlags |= OF_NOTIFY;
    // The first change has to turn the document from unmodified to modified, so that there is a
    // notification whose place can be compared.
    es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, true, [&](const ext::FaultContext& c) {
                                                     return c.size == (count + 1u) * sizeof(FontTableEntry);
                                                 }});
    parent().clear();
    const LRESULT r = Paste(kHead + "\\f9 first \\f0\\fs24 lost\\par\\f9 kept}");
    ext::DisarmAllFaults();
    ASSERT_EQ(r, 1);
    std::vector<WORD> heard;
    // Other notifications may come between the two; only the order of these is of interest.
    for (const auto& n : parent().notifications())
        if (n.code() == VXN_MODIFIED || n.code() == VXN_FONTTABLEFULL) heard.push_back(n.code());
    // "first " was met before the table proved full, so its change is reported first although the
    // text had been held back to go in with more.
    EXPECT_EQ(heard, (std::vector<WORD>{VXN_MODIFIED, VXN_FONTTABLEFULL}));
    EXPECT_EQ(Text(), "first \nkept");
    EXPECT_EQ(Inconsistency(engine_), "");
}

TEST_F(RtfImportTest, APasteDropsHeaderAndFooterGroupsAndALoadRoutesThem) {
    const HWND body = Create(VXS_HEADERFOOTER);
    ASSERT_NE(body, 0);
    HWND header = 0, footer = 0;
    {
        BlockView v(body);
        header = v.es().hwndHeader;
        // The two windows belong to the body; their handles are kept because the same ones are
        // read after the paste and again after the load.
        footer = v.es().hwndFooter;
    }
    auto textOf = [](HWND w) {
        char buf[64] = {};
        SendMessage(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
        return std::string(buf);
    };
    const std::string rtf = kHead + "{\\header\\qc head}{\\footer foot}body}";
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
    std::memcpy(GlobalLock(h), rtf.c_str(), rtf.size() + 1);
    GlobalUnlock(h);
    ASSERT_EQ(SendMessage(body, VXM_INSERTRTF, 0, MAKELONG(h, 0)), 1);
    GlobalFree(h);
    EXPECT_EQ(textOf(body), "body");
    EXPECT_EQ(textOf(header), "");
    writeFile("C:\\HF.RTF", rtf);
    // Empties the body only. The header was seen to be empty after the paste, so what it holds
    // further down came from the load.
    SendMessage(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    {
        BlockView v(body);
        ASSERT_EQ(
            LoadRtfFile(body, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, "C:\\HF.RTF", false),
            0);
    }
    EXPECT_EQ(textOf(body), "body");
    EXPECT_EQ(textOf(header), "head");
    EXPECT_EQ(textOf(footer), "foot");
    // The load writes into three stores, and each of them has to be consistent by itself.
    for (HWND w : {body, header, footer}) EXPECT_EQ(Inconsistency(w), "");
    DestroyWindow(body);
}

// One table of the import's rules, each case on a fresh engine.
// More formats than the import keeps at hand, each met twice, and a second font table that gives
// a number another face: every paragraph still gets the font of its own format.
TEST_F(RtfImportTest, EveryFormatFindsItsFontWhenFormatsRecur) {
    const char* const faces[] = {"Arial", "Courier New", "Times New Roman"};
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}"
                      "{\\f2\\froman Times New Roman;}}";
    std::vector<std::string> expected;
    // Two rounds over three faces, bold or not, and two sizes: twelve formats, each met twice, in
    // 24 paragraphs. The second round meets a format again only after the eleven others.
    for (int round = 0; round < 2; ++round)
        for (int f = 0; f < 3; ++f)
            for (int bold = 0; bold < 2; ++bold)
                for (int size = 20; size <= 24; size += 4) {
                    // \pard\plain makes each paragraph independent of the one before. \fs counts
                    // half points and the store quarter points, so 20 is expected as 40.
                    rtf += "\\pard\\plain\\f" + std::to_string(f) + (bold ? "\\b" : "") + "\\fs" +
                           std::to_string(size) + " x\\par ";
                    expected.push_back(std::string(faces[f]) + " " + std::to_string(size * 2) + " " +
                                       std::to_string(bold));
                }
    // The last paragraph has the same numbers as the very first, font 0 at 20 half points and not
    // bold, but font 0 now means another face. A format remembered by its numbers alone would
    // still give Arial.
    rtf += "{\\fonttbl{\\f0\\fmodern Courier New;}}\\pard\\plain\\f0\\fs20 y}";
    expected.push_back("Courier New 40 0");
    ASSERT_EQ(Paste(rtf), 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(FirstFont(i), expected[i]) << "paragraph " << i;
    EXPECT_EQ(Inconsistency(engine_), "");
}

// Control bytes anywhere in a run's text, alone or in a row, at either end or among eight bytes
// of typed text, are left out and the rest comes in whole.
TEST_F(RtfImportTest, ControlBytesInTextAreLeftOutWherever) {
    // The text holds a byte above 127 in its middle, which must stay, and is long enough for a
    // control byte to fall at each place of a group of eight.
    const std::string text = "abcdefghij\xE9klmnopqrstu";
    for (const char control : {'\x01', '\x1F', '\x7F'})
        for (size_t at = 0; at <= text.size(); ++at)
            for (size_t count : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "byte " << int(control) << " at " << at << " x" << count);
                Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
                std::string with = text;
                with.insert(at, count, control);
                ASSERT_EQ(Paste(kHead + "\\f0 " + with + "}"), 1);
                EXPECT_EQ(Text(), text);
                EXPECT_EQ(Inconsistency(engine_), "");
            }
}

// Every paragraph's start sets its spacing and alignment; whether a setting changes a line or
// not, each line ends with its paragraph's and the parent hears what changed, in order.
TEST_F(RtfImportTest, ParagraphStartsSetSpacingAndAlignmentAsWritten) {
    // Flags has a pair of digits for each line, alignment and then spacing: 20 is centred and
    // single, 02 is left and double. Heard lists the codes in decimal and must match exactly, so a
    // notification too many or too few fails as well.
    struct Case {
        const char* name;
        bool intoText; // pasted into the middle of a paragraph
        std::string rtf;
        std::string flags; // alignment and spacing of each line
        std::string heard; // the parent's notification codes during the paste
    };
    // Alignments are 0 left, 1 right, 2 centred and 3 justified. Spacing is 1 for \sl360 and 2 for
    // \sl480, and \sl-480 counts like 480, which together with \qc gives 22.
    const std::vector<Case> cases = {
        {"plain paragraphs", false, "\\pard a\\par\\pard b\\par\\pard c", "00 00 00 ", "87 49"},
        {"each alignment in turn", false, "\\pard\\qc a\\par\\pard\\qr b\\par\\pard\\qj c\\par\\pard d",
         "20 10 30 00 ", "20 20 20 20 20 20 87 49"},
        {"spacings", false, "\\pard\\sl360 a\\par\\pard\\sl480 b\\par\\pard c\\par\\pard\\sl-480\\qc d",
         "01 02 00 22 ", "42 42 42 42 42 20 87 49"},
        {"alignment kept without a pard", false, "\\pard\\qc a\\par b\\par\\pard c", "20 20 00 ",
         "42 20 20 20 87 49"},
        {"a pard inside a paragraph", false, "\\pard\\qc a \\pard b\\par\\pard\\sl480 c\\line d\\pard e",
         "00 00 00 ", "20 20 42 42 87 49"},
        {"indents between", false, "\\pard\\li720\\qc a\\par\\pard\\fi360 b\\par\\pard c", "20 00 00 ",
         "44 20 44 44 44 20 44 44 44 44 44 87 49"},
        {"into a paragraph", true, "\\pard\\qc a\\par\\pard b\\par\\pard c", "20 00 00 00 ", "20 20 49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.intoText ? "left right\r\nnext" : ""));
        if (c.intoText) {
            Key(VK_HOME, false, true);
            ASSERT_EQ(es()->dwCaretLine, 0u);
            // Between "left " and "right". The three pasted paragraphs then split that line, and
            // with "next" there are four lines to check: the first takes the centring and the last
            // two show that it does not spread.
            es()->wCaretColumn = 5;
        }
        es()->wOptionFlags |= OF_NOTIFY;
        // Drops what setting the text and moving the caret sent, so that only the paste is heard.
        parent().clear();
        ASSERT_EQ(Paste(kHead + c.rtf + "}"), 1);
        std::string heard;
        for (const WORD code : Codes()) heard += (heard.empty() ? "" : " ") + std::to_string(code);
        std::string flags;
        for (uint32_t pos : Walk()) {
            const uint16_t f = Line(pos).fLineFlags;
            // The mask cuts out the spacing bits and the shift brings them down to 0, 1 or 2, one
            // digit each.
            flags += std::to_string(f & LF_ALIGNMASK) +
                     std::to_string((f & LF_SPACINGMASK) >> LF_SPACINGSHIFT) + " ";
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

// Each paragraph is laid out as it closes; laid out before its break it still held the end mark
// and kept a line a full relayout does not give it.
TEST_F(RtfImportTest, ALoadLaysParagraphsOutAsAFullRelayoutDoes) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}";
    // A fixed seed makes the document repeat from run to run, so a failure can be met again.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        // A linear congruential generator in unsigned 32-bit arithmetic, where overflow simply
        // wraps. The upper half is used because the low bits of such a generator repeat after few
        // steps. The result lies from 0 to n - 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int paragraph = 0; paragraph < 300; ++paragraph) {
        // Every fifth paragraph, starting with the first, has a left indent of half an inch, so
        // the width to wrap to changes through the document.
        rtf += paragraph % 5 ? "\\pard\\fs24 " : "\\pard\\li720\\fs24 ";
        // From 3 to 32 words of 1 to 9 letters, which gives paragraphs of one line as well as of
        // several.
        const uint32_t words = 3 + next(30);
        for (uint32_t w = 0; w < words; ++w) {
            const std::string word(1 + next(9), static_cast<char>('a' + next(26)));
            // The fourth word and each seventh after it is bold in a group of its own, so lines
            // are measured over more than one font.
            rtf += w % 7 == 3 ? "{\\b " + word + "}" : word;
            if (w + 1 < words) rtf += ' ';
        }
        rtf += "\\par\r\n";
    }
    // Has to be set before the load, which is when the paragraphs are wrapped.
    es()->wViewFlags |= VF_WRAP;
    ASSERT_EQ(Load(rtf + "}"), 0);
    // Taken before the relayout, which works on the same document. The line count is compared
    // first because it tells more plainly what went wrong than two long dumps.
    const std::string loaded = Dump(engine_);
    const uint32_t lines = es()->dwLineCount;
    ReformatDocument(engine_, doc(), es(), heap(), sel(), nullptr, 0);
    EXPECT_EQ(es()->dwLineCount, lines);
    EXPECT_EQ(Dump(engine_), loaded);
    EXPECT_EQ(Inconsistency(engine_), "");
}

// A procedure put in front of the engine: it notes the filter's callbacks it hears and, at the
// code named, puts the engine's own procedure back.
std::vector<WORD>* gHeard = nullptr;
// The tests pass 0 when the procedure is to stay in front to the end.
WORD gStepAsideAt = 0;

// A callback comes as WM_COMMAND with the filter's id in wParam and its code in the high word of
// lParam. The code is noted before the procedure steps aside, so the one that makes it do so is
// still in the list, and the message goes on to the engine either way. Without a list it only
// passes messages on.
LRESULT InFrontOfTheEngine(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == IDC_RTFFILTER && gHeard) {
        gHeard->push_back(HIWORD(lParam));
        if (HIWORD(lParam) == gStepAsideAt)
            SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LRESULT>(&VELLUMIXWNDFN));
    }
    return CallWindowProc(&VELLUMIXWNDFN, hwnd, msg, wParam, lParam);
}

// A procedure in front of the engine hears each callback of the filter as the message it is, for
// as long as it stands there, however often that changes during the load; the document comes in
// the same.
TEST_F(RtfImportTest, AProcedureInFrontOfTheEngineHearsTheCallbacks) {
    const std::string rtf = kHead + "a\\par\\qc b\\par\\pard c}";
    es()->wOptionFlags |= OF_NOTIFY;
    // A load into a document that held one before: every load below is one.
    ASSERT_EQ(Load(rtf), 0);
    std::string plain;
    std::vector<WORD> all;
    // Each call loads the same file into the emptied engine and compares the whole dump with that
    // of the first call, so who stands in front must not change the document.
    auto load = [&](std::vector<WORD>* heard, bool inFront, WORD stepAsideAt, bool inFrontAtAlignment) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        gHeard = heard;
        gStepAsideAt = stepAsideAt;
        if (inFront) SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&InFrontOfTheEngine));
        // This runs in the middle of the load, while the engine handles the callback that changed
        // the alignment. The procedure is put in front there and hears the callbacks that follow.
        parent().onNotify(VXN_ALIGNMENTCHANGED, [&](const kw::test::Recorded&) {
            if (inFrontAtAlignment)
                SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&InFrontOfTheEngine));
            return LRESULT{0};
        });
        es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
        EXPECT_EQ(Load(rtf), 0);
        // Puts the engine's own procedure back, whichever one is in place by now, before the dump
        // is taken.
        SetWindowLong(engine_, GWL_WNDPROC, reinterpret_cast<LRESULT>(&VELLUMIXWNDFN));
        // Replaces the handler set above, which refers to arguments of this call and must not be
        // run once the call is over.
        parent().answer(VXN_ALIGNMENTCHANGED, 0);
        gHeard = nullptr;
        if (plain.empty()) plain = Dump(engine_);
        EXPECT_EQ(Dump(engine_), plain);
        EXPECT_EQ(Inconsistency(engine_), "");
    };
    // The order of these two calls matters: the first, with nothing in front, gives the dump the
    // others are compared with, and the second records the full list of callbacks.
    load(nullptr, false, 0, false);
    load(&all, true, 0, false);
    const auto par = std::find(all.begin(), all.end(), RTFN_PAR);
    const auto qc = std::find(all.begin(), all.end(), RTFN_QC);
    ASSERT_NE(par, all.end());
    ASSERT_NE(qc, all.end());
    struct Case {
        const char* name;
        bool inFront;
        WORD stepAsideAt;
        bool inFrontAtAlignment;
        std::vector<WORD> heard;
    };
    // The expected lists are cut from the full one. Stepping aside at \par leaves all up to and
    // including it. Coming in at the change of alignment leaves all after \qc, since that callback
    // was already under way.
    const std::vector<Case> cases = {
        {"none in front", false, 0, false, {}},
        {"stepping aside at the first paragraph end", true, RTFN_PAR, false, {all.begin(), par + 1}},
        {"put in front at a change of alignment", false, 0, true, {qc + 1, all.end()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WORD> heard;
        load(&heard, c.inFront, c.stepAsideAt, c.inFrontAtAlignment);
        EXPECT_EQ(heard, c.heard);
    }
}

// A procedure put in front of the filter during a load is asked for the arguments of the
// callbacks after, as the engine asks any filter it cannot read straight.
int gAskedForArgument = 0;

// Counts the requests for an argument and hands them on, so the filter still answers and the load
// can go on.
LRESULT InFrontOfTheFilter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == RTFM_GETARG) ++gAskedForArgument;
    return CallWindowProc(&RTFWNDFN, hwnd, msg, wParam, lParam);
}

TEST_F(RtfImportTest, AProcedureInFrontOfTheFilterIsAskedForTheArguments) {
    const std::string rtf = kHead + "a\\par\\qc b\\par\\pard c}";
    es()->wOptionFlags |= OF_NOTIFY;
    ASSERT_EQ(Load(rtf), 0);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    // Loaded a second time because the load under test also goes into a document that held one
    // before; the dump to compare with must come from the same situation.
    ASSERT_EQ(Load(rtf), 0);
    const std::string plain = Dump(engine_);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    gAskedForArgument = 0;
    // -1 means that the handler has not put the procedure in front yet. The alignment changes more
    // than once in this file, and only the first change may do it, or the procedure would be set
    // again and the count noted too late.
    int before = -1;
    parent().onNotify(VXN_ALIGNMENTCHANGED, [&](const kw::test::Recorded&) {
        // The filter is found as a child window of the engine, by its id, while the load is
        // running.
        const HWND filter = GetDlgItem(engine_, kRtfFilterId);
        if (filter && before < 0) {
            before = gAskedForArgument;
            SetWindowLong(filter, GWL_WNDPROC, reinterpret_cast<LRESULT>(&InFrontOfTheFilter));
        }
        return LRESULT{0};
    });
    es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    EXPECT_EQ(Load(rtf), 0);
    parent().answer(VXN_ALIGNMENTCHANGED, 0);
    // This shows that the handler ran and found the filter, as the value would still be -1
    // otherwise.
    EXPECT_EQ(before, 0);
    // Once the filter has another procedure, the engine has to send a message for each argument it
    // needs, and the count rises.
    EXPECT_GT(gAskedForArgument, 2) << "the text and the paragraph end after the change";
    // The way by which the arguments came must not show in the document.
    EXPECT_EQ(Dump(engine_), plain);
    EXPECT_EQ(Inconsistency(engine_), "");
}

// The bits of a metafile are the engine's from the callback on, whether the picture goes in or
// is left out with the group it stands in; the fixture finds any block left behind.
TEST_F(RtfImportTest, AMetafileLeftOutIsFreed) {
    const std::string pict = "{\\pict\\wmetafile8 0100090000}";
    // In each case the picture's group is one whose content does not come into the text: by the
    // ignorable mark, as part of the style sheet, or as a header the import drops. In the last one
    // the picture stands directly after the mark.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"in an ignorable group", "{\\*\\unknown " + pict + "}"},
        {"in the style sheet", "{\\stylesheet{\\s1 " + pict + " Heading;}}"},
        {"in a dropped header", "{\\headerl " + pict + "}"},
        {"in a group ignored after it began", "{\\*" + pict + "}"},
    };
    for (const auto& [name, group] : cases) {
        SCOPED_TRACE(name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ASSERT_EQ(Paste(kHead + group + "after}"), 1);
        EXPECT_EQ(Text(), "after");
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        // The same text goes through the load as well, since paste and load are two ways into the
        // import.
        ASSERT_EQ(Load(kHead + group + "after}"), 0);
        EXPECT_EQ(Text(), "after");
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

// Runs in a format met before take what the tables say when they come, whatever changed in them
// since; the table of the document need not grow for that.
TEST_F(RtfImportTest, RecurringFormatsFollowTheTablesAsTheyAreThen) {
    struct Case {
        const char* name;
        std::string rtf;
        // An empty list means that the case does not look at fonts, or at colours in the list
        // below, because the checks run over these lists.
        std::vector<std::string> fonts; // of each paragraph's first run
        std::vector<COLORREF> colours;  // likewise
    };
    const std::string fonts = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}";
    // In the first case font 0 is Arial and later Courier New at the same size. The opening
    // paragraph has already put Courier New into the document, so no new entry is needed at the
    // change. In the second the two colours trade places, and in the third number 1 becomes a
    // colour that was not there before.
    const std::vector<Case> cases = {
        {"a font table given again",
         fonts + "\\f1\\fs20 x\\par\\f0 a\\par{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0 c}",
         {"Courier New 40 0", "Arial 40 0", "Courier New 40 0"},
         {}},
        {"a colour table given again",
         fonts + "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs20\\cf1 a\\par"
                 "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\\cf1 b\\par\\cf2 c}",
         {},
         {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)}},
        {"a colour taken again into the map",
         fonts + "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20\\cf1 a\\par"
                 "{\\colortbl;\\red0\\green128\\blue0;}\\cf1 b}",
         {},
         {RGB(255, 0, 0), RGB(0, 128, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ASSERT_EQ(Load(c.rtf), 0);
        for (size_t i = 0; i < c.fonts.size(); ++i) EXPECT_EQ(FirstFont(i), c.fonts[i]) << "paragraph " << i;
        // Fetched after the load, which may have added colours to the table.
        const auto* table = static_cast<const COLORREF*>(doc()->lpColorTable);
        for (size_t i = 0; i < c.colours.size(); ++i) {
            const uint8_t index = FirstColour(i);
            // Stops the test before the table is read beyond its end, as would happen with the FF
            // hex that stands for a line without a run.
            ASSERT_LT(index, es()->wColorCount) << "paragraph " << i;
            EXPECT_EQ(table[index], c.colours[i]) << "paragraph " << i;
        }
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

struct Rule {
    const char* name;
    std::string rtf;
    // Gets the fixture passed in, since the rules are built without capturing anything.
    std::function<void(RtfImportTest&)> check;
};

TEST_F(RtfImportTest, TheImportRules) {
    // Each rule is a short piece of RTF with a check of what it leaves in the document. The name
    // goes into the failure message, so it states the rule and not the input.
    const std::vector<Rule> rules = {
        {"a Letter page without page values", kHead + "text}",
         [](RtfImportTest& r) {
             // A Letter page is 8500 by 11000 units. With 1250 at each side and 1000 at top and
             // bottom, 6000 by 9000 remain for the text.
             EXPECT_EQ(r.es()->wTextWidthDoc, 6000);
             EXPECT_EQ(r.es()->wTextHeightDoc, 9000);
             EXPECT_EQ(r.es()->wLeftMarginDoc, 1250);
             EXPECT_EQ(r.es()->wTopMarginDoc, 1000);
         }},
        {"margins wider than the paper lose the right one",
         kHead + "\\paperw12240\\margl7000\\margr7000\\plain text}",
         [](RtfImportTest& x) {
             // The paper is 8500 units wide and the left margin takes 4860 of them, so 3640 is all
             // the rest, with nothing kept for the right margin.
             EXPECT_EQ(x.es()->wTextWidthDoc, 3640);
             EXPECT_EQ(x.es()->wLeftMarginDoc, 4860);
         }},
        {"spacing by \\sl", kHead + "\\sl359 a\\par\\sl360 b\\par\\sl480 c\\par\\sl-480 d}",
         [](RtfImportTest& r) {
             // The four paragraphs test the limits: 359 is still single, 360 is the next step, and
             // 480 is double with either sign.
             for (size_t i = 0; i < 4; ++i)
                 EXPECT_EQ((r.Flags(i) & LF_SPACINGMASK) >> LF_SPACINGSHIFT, i == 0   ? 0
                                                                             : i == 1 ? 1
                                                                                      : 2)
                     << i;
         }},
        {"hidden text is skipped", kHead + "a{\\v hidden}b}",
         [](RtfImportTest& x) { EXPECT_EQ(x.Text(), "ab"); }},
        {"left, right and first-page headers are dropped",
         kHead + "{\\headerl L}{\\headerr R}{\\headerf F}{\\footerl L}body}",
         [](RtfImportTest& x) { EXPECT_EQ(x.Text(), "body"); }},
        {"\\tx without a kind is a plain stop", kHead + "\\tx1440\\tqr\\tx2880 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.Ruler(0), "0@1000 1@2000"); }},
        {"a named field", kHead + "a{\\field{\\*\\fldinst NAME}{\\fldrslt VALUE}}b}",
         [](RtfImportTest& r) {
             EXPECT_EQ(r.FieldData(), "VALUE");
             EXPECT_NE(Dump(r.engine()).find("field {NAME}"), std::string::npos) << Dump(r.engine());
             // "a", the field and "b" make three characters: the field counts as one, however long
             // its value is.
             EXPECT_EQ(r.Text().size(), 3u);
         }},
        {"a multi-line field", kHead + "{\\field\\fldmuli{\\*\\fldinst M}{\\fldrslt\\b A\\b0 B}}}",
         [](RtfImportTest& x) { EXPECT_EQ(x.FieldData(), "A\r\nB"); }},
        {"an unnamed field's instruction becomes its name",
         kHead + "{\\field{\\*\\fldinst VXF12}{\\fldrslt ab}}}",
         [](RtfImportTest& r) {
             // The instruction is kept as the field's name even though the file gives no other
             // name, and the result becomes its data.
             EXPECT_NE(Dump(r.engine()).find("field {VXF12}"), std::string::npos) << Dump(r.engine());
             EXPECT_EQ(r.FieldData(), "ab");
         }},
        {"\\page ends the page after its line", kHead + "one\\par\\page two}",
         [](RtfImportTest& r) {
             EXPECT_EQ(r.Text(), "one\ntwo");
             // The mark goes to the line already closed by \par, and no empty line comes in
             // between.
             EXPECT_TRUE(r.Flags(0) & LF_PAGEEND);
             EXPECT_FALSE(r.Flags(1) & LF_PAGEEND);
         }},
        {"\\page inside a paragraph starts the next page with the text after it", kHead + "one\\page two}",
         [](RtfImportTest& x) {
             // Here there is no \par, so \page itself has to end the line as well as the page.
             EXPECT_EQ(x.Text(), "one\ntwo");
             EXPECT_TRUE(x.Flags(0) & LF_PAGEEND);
         }},
        {"colour 60000 is colour 0", kHead + "{\\colortbl;\\red255\\green0\\blue0;}\\cf60000 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.FirstColour(0), 0); }},
        {"a colour outside the table is colour 0", kHead + "\\cf200 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.FirstColour(0), 0); }},
        {"a 40-character face keeps 31",
         "{\\rtf1{\\fonttbl{\\f0\\fswiss ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn;}}\\f0 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.FirstFont(0), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde 48 0"); }},
        {"a huge size is the largest a font has", kHead + "\\f0\\fs30000 a}",
         [](RtfImportTest& x) {
             EXPECT_EQ(x.Text(), "a");
             // 30000 half points would be 60000 quarter points; the size stops at 6552 of them,
             // which is 1638 points.
             EXPECT_EQ(x.FirstFont(0), "Arial 6552 0");
         }},
        {"a list table in an ignorable group sets no indent",
         kHead + "{\\*\\listtable{\\list{\\listlevel\\li720\\fi-360\\ql\\tx720 }}}\\pard text}",
         [](RtfImportTest& r) {
             // The indents inside the table belong to list levels. Were they taken as paragraph
             // formatting, the paragraph after the group would show a ruler.
             EXPECT_EQ(r.Ruler(0), "");
             EXPECT_EQ(r.Text(), "text");
         }},
        {"\\fi before \\li", kHead + "\\fi-360\\li720 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.Ruler(0), "9@250 6@500 7@6000"); }},
        {"\\fi after \\li", kHead + "\\li720\\fi-360 a}",
         [](RtfImportTest& x) { EXPECT_EQ(x.Ruler(0), "9@250 6@500 7@6000"); }},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        // Gives each rule a new engine, so that page values, fonts and colours of one do not reach
        // the next. The first pass discards the engine the framework has just set up, and the last
        // engine is left for the framework to take down.
        TearDown();
        SetUp();
        ASSERT_EQ(Paste(rule.rtf), 1);
        rule.check(*this);
        EXPECT_EQ(Inconsistency(engine_), "");
    }
}

} // namespace
} // namespace kw::rtc::test
