// Pasting whole fragments: what a copy carries comes back in another window, older layouts
// read, and an undo puts the document back as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/fragment_writer.h"
#include "richtext/engine/services_print.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"
#include "richtext/store/ruler_block.h"
#include "win16/faults.h"
#include "win16/gdi/dib.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// A null list counts as empty, so a test can compare with 0 both where no list exists yet and
// where an undo has emptied one.
uint16_t ListCount(const GArray* list) {
    return list ? list->wArrayCount : 0;
}

// Builds a fragment byte by byte through chained calls, low byte first: u16(500) appends F4 01,
// and u32 appends its low word before its high one. No padding is added, so the sequence of calls
// is the exact layout the reader sees, and a pad byte has to be written as u8(0).
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& bytes(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

// The block is moveable, so it has to be locked for the copy and unlocked again. The caller owns
// the returned handle and frees it.
HGLOBAL ToGlobal(const void* p, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), p, n);
    GlobalUnlock(h);
    return h;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// The number of lines when the chain reaches the last line within a bound, else -1.
int ChainLength(HWND hwnd) {
    BlockView v(hwnd);
    LineCursor lines(v->edit.lpHeap, v->doc.hglbLineTable);
    // Record 0:0 is the document's last line and its link leads on to the first, so the chain is a
    // ring. The walk counts links until it is back at 0:0; a document of one line links to itself
    // and gives 1.
    const LineRecord* last = lines.At(0, 0);
    if (!last) return -1;
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    // The bound turns a ring that misses 0:0 into -1 instead of an endless loop.
    for (int n = 1; n < 100000; ++n) {
        if (b == 0 && o == 0) return n;
        const LineRecord* l = lines.At(b, o);
        if (!l) return -1;
        b = l->wNextBlock;
        o = l->wNextOffset;
    }
    return -1;
}

class FragmentInsertTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with an engine that was not set up.
        if (HasFatalFailure()) return;
        es()->wOptionFlags |= OF_UNDO;
        // With wrapping off, lines end where the tests end them and not at the window's width,
        // which the fixed line numbers and columns in the tests rely on.
        es()->wViewFlags = static_cast<uint16_t>((es()->wViewFlags | VF_INSERT) & ~VF_WRAP);
    }
    // A centred, spaced title in two styles under a ruler with a tab; a line with a picture and an
    // input field; a red last line.
    void BuildSource() {
        // Has to run before the lines are appended, because their runs store this index. Index 0
        // is ruled out, since red could then not be told from a run left in colour 0.
        red_ = ColorIndexFor(engine_, doc(), es(), RGB(255, 0, 0));
        ASSERT_GT(red_, 0);
        const uint16_t bold = Font(48, FS_BOLD);
        AppendLine("Title", {{RK_TEXT, 2, FS_BOLD, bold, red_}, {RK_TEXT, 3}}, 10,
                   LF_VISIBLE | LF_HARDEND | 2 | 0x0100);
        AppendLine("a-b", {{RK_TEXT, 3}});
        AppendLine("end", {{RK_TEXT, 3, 0, 0, red_}});
        Measure();
        PutCaret(Walk()[0], 0, 0);
        ASSERT_GT(Send(VXM_ADDTABSTOP, RULER_LEFTTAB, 2000), 0);
        // The picture takes one column, so "a-b" becomes a, picture, -, b. Column 3 below is then
        // the place between the - and the b, where the field goes.
        PutCaret(Walk()[1], 1, 1);
        ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(7), 0, 1, 0, 0), 1);
        PutCaret(Walk()[1], 3, 1);
        ASSERT_EQ(InsertInputField(engine_, doc(), es(), heap(), sel(), nullptr, "city", 12, FS_BOLD, red_, 0,
                                   0, 0),
                  1);
        es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        // The inserts above were made with undo on. Dropping their records makes the first
        // VXM_UNDO of a test take back the test's own edit.
        Send(VXM_CLEARUNDO);
    }
    // Sets the selection directly, with the caret at end B. A may lie behind B, as in Select(2, 1,
    // 1, 4), which gives a selection made backwards with the caret at its front. Lines are indexes
    // into Walk(), so lineB must exist.
    void Select(uint32_t lineA, uint16_t columnA, uint32_t lineB, uint16_t columnB) {
        sel()->dwLineA = lineA;
        sel()->wColumnA = columnA;
        sel()->dwLineB = lineB;
        sel()->wColumnB = columnB;
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[lineB], columnB, lineB);
    }
    // The document's text, one line to an element.
    std::vector<std::string> Lines(HWND hwnd) {
        std::vector<std::string> out;
        std::istringstream in(Dump(hwnd));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // Inserts a fragment and its text as another engine window hands them over, with undo.
    LRESULT InsertBlocks(const Bytes& fragment, const std::string& text) {
        const HGLOBAL f = ToGlobal(fragment.b.data(), fragment.b.size());
        const HGLOBAL t = ToGlobal(text.c_str(), text.size() + 1);
        // The message takes the text handle first and the fragment handle second. Both blocks are
        // freed as soon as Send returns, so the engine must have taken what it needs by then.
        WORD pair[2] = {static_cast<WORD>(t), static_cast<WORD>(f)};
        const LRESULT r = Send(VXM_INSERTNATIVEFRAGMENT, 1, reinterpret_cast<LPARAM>(pair));
        GlobalFree(f);
        GlobalFree(t);
        return r;
    }
    // A ruler entry as the dump prints it, its document position from this window's units.
    std::string Entry(uint8_t kind, int32_t pos) {
        // Scales by wUnit / wLayoutDpiX and cuts to a whole number: with 1440 and 96, position 200
        // gives (200 * 1440 * 10 + 5) / 960 = 3000, printed after the kind as "200:3000".
        PageSetup copy;
        const PageSetup* ps = LayoutPageSetup(es(), nullptr, &copy);
        const int32_t doc = (pos * static_cast<int32_t>(es()->wUnit) * 10 + 5) / (ps->wLayoutDpiX * 10);
        return " r" + std::to_string(kind) + ":" + std::to_string(pos) + ":" + std::to_string(doc);
    }

    // Stays 0 until BuildSource has run.
    uint8_t red_ = 0;
};

// Compares whole dumps of the two windows, so a difference in text, runs, ruler, picture or field
// that the dump prints makes the test fail.
TEST_F(FragmentInsertTest, CopyThenPasteIntoASecondWindowKeepsEverythingTheCopyCarries) {
    BuildSource();
    const HWND second = NewEngine();
    ASSERT_NE(second, 0);
    {
        BlockView other(second);
        // The target must hold red beforehand: a pasted colour that the document lacks comes out
        // in colour 0, and the dumps would differ.
        ASSERT_GT(ColorIndexFor(second, &other->doc, &other->edit, RGB(255, 0, 0)), 0);
        other->edit.wOptionFlags |= OF_UNDO;
        other->edit.wViewFlags = static_cast<uint16_t>((other->edit.wViewFlags | VF_INSERT) & ~VF_WRAP);
    }
    const std::string empty = Dump(second);
    // Ends at column 0 of the last line, so three complete paragraphs are copied. Pasted in front
    // of the empty target's last line, they give the same four lines as the source.
    Select(0, 0, 3, 0);
    Send(WM_COPY);
    const std::string source = Dump(engine_);
    // Makes sure the picture and the field are in the source at all; two dumps that both lacked
    // them would compare equal too.
    ASSERT_NE(source.find(" pic 56 "), std::string::npos) << source;
    ASSERT_NE(source.find(" field city"), std::string::npos) << source;
    SendMessage(second, WM_PASTE, 0, 0);
    EXPECT_EQ(Dump(second), source);
    {
        BlockView other(second);
        EXPECT_EQ(ListCount(other->doc.lpDibList), 1u) << "the pasted picture owns its DIB";
        EXPECT_EQ(other->edit.dwCaretLine, 0u) << "the caret stands where the pasted text begins";
        EXPECT_EQ(other->edit.wCaretColumn, 0u);
    }
    EXPECT_EQ(SendMessage(second, VXM_UNDO, 0, 0), 1);
    EXPECT_EQ(Dump(second), empty);
    BlockView other(second);
    // The picture's list entry must go with the pasted text, or the undo would leave a DIB that no
    // run uses.
    EXPECT_EQ(ListCount(other->doc.lpDibList), 0u);
}

// The cases run one after the other on the same document, so each relies on the undo before it
// having restored the lines exactly.
TEST_F(FragmentInsertTest, CutThenUndoRestoresTheDocumentExactly) {
    BuildSource();
    struct Case {
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
    };
    const Case cases[] = {
        {0, 1, 0, 4}, // inside one line
        {0, 2, 2, 1}, // across the picture and the field, from one paragraph into another
        {0, 0, 3, 0}, // whole lines
        {1, 0, 1, 3}, // the picture and the field alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lineA) + ":" + std::to_string(c.columnA) + "-" +
                     std::to_string(c.lineB) + ":" + std::to_string(c.columnB));
        const std::string before = Dump(engine_);
        Select(c.lineA, c.columnA, c.lineB, c.columnB);
        ASSERT_EQ(Send(WM_CUT), 0);
        // Without this check a cut that did nothing would pass the comparison after the undo.
        ASSERT_NE(Dump(engine_), before);
        ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Dump(engine_), before);
        // Holds also for the case that cuts the picture: the undo has to bring its DIB back into
        // the list, once.
        EXPECT_EQ(ListCount(doc()->lpDibList), 1u);
        // The next case sets its own selection, and dropping the undo records keeps its VXM_UNDO
        // from reaching an earlier cut.
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
        Send(VXM_CLEARUNDO);
    }
}

TEST_F(FragmentInsertTest, RandomCutsAndPastesAreTakenBackExactlyByUndo) {
    BuildSource();
    AppendLine("", {{RK_TEXT, 0}});
    AppendLine("tail words", {{RK_TEXT, 4, FS_BOLD}, {RK_TEXT, 6, 0, 0, red_}}, 10,
               LF_VISIBLE | LF_HARDEND | 1);
    Measure();
    // A fixed seed gives the same cuts and pastes in every run, so the round and range in the
    // trace are enough to find a failure again.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half of the state, because the low bits of such a generator repeat after
        // a short period. n must not be 0.
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 60; ++round) {
        const std::vector<uint32_t> lines = Walk();
        const auto count = static_cast<uint32_t>(lines.size());
        uint32_t a = next(count), b = next(count);
        // Orders the lines but not the columns, so within a single line the selection may still
        // run backwards.
        if (a > b) std::swap(a, b);
        // A column up to the line's end; on the last line, up to its end mark.
        auto columnIn = [&](uint32_t pos) {
            // With 5 bytes in a line, next(6) gives columns 0 to 5. Position 0 is the last line,
            // whose UsedLen includes the end mark, so next(UsedLen) stays in front of the mark and
            // its argument is at least 1.
            return static_cast<uint16_t>(next(Line(pos).UsedLen + (pos == 0 ? 0u : 1u)));
        };
        const uint16_t ca = columnIn(lines[a]);
        const uint16_t cb = columnIn(lines[b]);
        SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(a) + ":" + std::to_string(ca) + "-" +
                     std::to_string(b) + ":" + std::to_string(cb));
        // An empty range selects nothing, so there would be no cut to take back.
        if (a == b && ca == cb) continue;
        const std::string start = Dump(engine_);
        Select(a, ca, b, cb);
        Send(WM_CUT);
        // The chain is checked before the dump, so a broken link is reported as such, with the
        // step that broke it.
        ASSERT_GT(ChainLength(engine_), 0) << "cut";
        ASSERT_EQ(Send(VXM_UNDO), 1);
        ASSERT_GT(ChainLength(engine_), 0) << "undo cut";
        ASSERT_EQ(Dump(engine_), start) << "cut and undo";
        // The same lines and columns can be selected again because the dump has just shown the
        // document to be as it was.
        Select(a, ca, b, cb);
        Send(WM_COPY);
        // With the selection still set, the paste would replace it instead of inserting at the
        // random caret below.
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
        // The cut and its undo made the lines anew.
        const std::vector<uint32_t> now = Walk();
        // The old count still holds, since the cut was undone, but the line positions have to come
        // from the new walk.
        const uint32_t at = next(count);
        const uint16_t column = columnIn(now[at]);
        PutCaret(now[at], column, at);
        Send(VXM_CLEARUNDO);
        const std::string before = Dump(engine_);
        Send(WM_PASTE);
        ASSERT_GT(ChainLength(engine_), 0) << "paste";
        ASSERT_EQ(Inconsistency(engine_), "");
        ASSERT_EQ(Send(VXM_UNDO), 1);
        ASSERT_EQ(Dump(engine_), before);
    }
}

TEST_F(FragmentInsertTest, APasteThatReplacesASelectionIsTakenBackByOneUndo) {
    BuildSource();
    Select(0, 1, 1, 2);
    Send(WM_COPY);
    Send(VXM_CLEARUNDO);
    const std::string before = Dump(engine_);
    // Selects backwards from 2:1 to 1:4, so the paste first deletes the b, the paragraph end
    // behind it and the e, and then inserts at 1:4.
    Select(2, 1, 1, 4);
    Send(WM_PASTE);
    ASSERT_NE(Dump(engine_), before);
    ASSERT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Dump(engine_), before);
    EXPECT_EQ(Send(VXM_CANUNDO), 0) << "the deletion went with the insertion";
}

TEST_F(FragmentInsertTest, PasteIntoTheMiddleOfAParagraphSplitsItAndUndoJoinsItAgain) {
    BuildSource();
    // Copies "tle" with its paragraph end, then the a and the picture of the next line. Put behind
    // the e of "end", this gives "etle" and "a4nd", where 4 stands for the picture.
    Select(0, 2, 1, 2);
    Send(WM_COPY);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    const std::string before = Dump(engine_);
    PutCaret(Walk()[2], 1, 2);
    Send(WM_PASTE);
    const std::vector<std::string> lines = Lines(engine_);
    // Four lines and the one paragraph end that was pasted make five.
    ASSERT_EQ(lines.size(), 5u) << Dump(engine_);
    EXPECT_EQ(lines[2].substr(0, 11), "[etle] f196")
        << "the first pasted line joins the head, with its format";
    EXPECT_EQ(lines[3].substr(0, 6), "[a4nd]") << "the last one goes in front of the tail's text";
    EXPECT_EQ(es()->dwCaretLine, 2u);
    EXPECT_EQ(es()->wCaretColumn, 1u);
    // The pasted picture gets a list entry of its own beside the source's, and the undo below must
    // remove that one alone.
    EXPECT_EQ(ListCount(doc()->lpDibList), 2u);
    ASSERT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Dump(engine_), before);
    EXPECT_EQ(ListCount(doc()->lpDibList), 1u);
}

TEST_F(FragmentInsertTest, AnOlderFragmentPastesWithEveryPictureListedAndItsRulerInDocumentUnits) {
    // Line "ab" in style 0x85 (attributes 5, font slot 2) and old colour 1, then two pictures of a
    // 2 x 2 monochrome bitmap, under a ruler of a left indent and a tab; then a line "cd".
    LOGFONT arial{};
    arial.lfHeight = 20;
    std::strcpy(arial.lfFaceName, "Arial");
    Bytes f;
    // This layout has no marker: a zero word comes first, then the line count as a double word.
    f.u16(0).u32(2).u16(0).u16(0);
    // Four font slots of 51 bytes follow, each a byte and a LOGFONT. Slot 2 is the filled one.
    // Style 0x85 is 2 * 64 + 5, so the slot sits in the top two bits and the attributes below
    // them.
    f.zeros(2 * 51).u8(1).bytes(&arial, sizeof arial).zeros(51);
    // The 4 is the line's length without its line end: a, b and two pictures.
    f.u16(4).u16(0).u16(LF_VISIBLE | LF_HARDEND | LF_RULER);
    f.u8(2).u8(0).u16(200).u8(RULER_LEFTINDENT).u8(0).u16(500).u8(RULER_LEFTTAB).u8(0);
    // The second word of a run is 1 while another run follows in the line and 0 in the last one,
    // which is why the loop below writes i == 0 there.
    f.u16(0).u16(1).u8(RK_TEXT).u8(0x85).u8(1).u16(2);
    for (int i = 0; i < 2; ++i) {
        f.u16(0).u16(i == 0).u8(RK_PICTURE).u8(0).u8(0).u16(1);
        f.u8(0).u8(0).u16(2).u8(2).u8(0).zeros(2).u16(2).u16(2).u16(0).u16(0);
        // A 14-byte BITMAP header, 2 wide and 2 high, with 2 bytes to a row at one bit per pixel,
        // then the two rows: C0 00 sets both pixels, 40 00 the second one.
        f.u16(0).u16(2).u16(2).u16(2).u8(1).u8(1).zeros(4).u16(0x00C0).u16(0x0040);
    }
    f.u16(2).u16(0).u16(0);
    f.u16(0).u16(0).u8(RK_TEXT).u8(0).u8(0).u16(2);
    // The length is passed explicitly and leaves out the terminating zero: 2 letters, 2 picture
    // bytes, the line end and 2 letters make 8.
    const std::string text("ab\x04\x04\r\ncd", 8);
    const std::string before = Dump(engine_);
    ASSERT_EQ(InsertBlocks(f, text), 1);
    const std::vector<std::string> lines = Lines(engine_);
    ASSERT_EQ(lines.size(), 2u) << Dump(engine_);
    EXPECT_EQ(lines[0].substr(0, 6), "[ab44]");
    // The fragment has a left indent alone; the reader is expected to add a first-line indent at
    // the same position.
    EXPECT_NE(lines[0].find(Entry(RULER_LEFTINDENT, 200) + Entry(RULER_FIRSTINDENT, 200) +
                            Entry(RULER_LEFTTAB, 500)),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("| 0:2/5/"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Arial"), std::string::npos) << lines[0];
    EXPECT_EQ(Count(lines[0], " pic "), 2u);
    EXPECT_EQ(lines[1].substr(0, 5), "[cd\xA4]");
    EXPECT_EQ(ListCount(doc()->lpDibList), 2u) << "the first picture is listed like the second";
    ASSERT_EQ(Send(VXM_UNDO), 1);
    EXPECT_EQ(Dump(engine_), before);
    EXPECT_EQ(ListCount(doc()->lpDibList), 0u);
}

TEST_F(FragmentInsertTest, AVersionOneFragmentIsReadWithItsOlderRecordSizes) {
    // One-word state slot, 8-byte line header, 4-byte ruler entries, 11-byte runs and a 9-byte
    // field record whose text is the field's name.
    Bytes f;
    f.u32(kFragmentMarker).u32(1).u32(0x00010C00).u32(0);
    f.u32(0).u32(300).u32(1440).u32(1440).u32(9000).u32(12000).u32(720).u32(0);
    f.u32(0);
    // The length 2 counts the field as one column, though its name takes two bytes of the text:
    // "aqq" is the a and a field named qq.
    f.u16(2).u16(8).u16(2).u16(LF_RULER | LF_HARDEND);
    f.u8(1).u8(0).u16(200).u8(RULER_LEFTINDENT).u8(0);
    // Here the length stands in front of the attributes and colour, while the runs without a
    // version marker have it at the end.
    f.u16(0).u16(1).u8(RK_TEXT).u16(1).u8(FS_BOLD).u8(0).u16(0);
    f.u16(0).u16(0).u8(12).u16(1).u8(0).u8(0).u16(0);
    f.zeros(6).u16(2).u8(0);
    ASSERT_EQ(InsertBlocks(f, "aqq\r\n"), 1);
    const std::string dump = Dump(engine_);
    // The one line goes into the caret line in front of the end mark \xA4, so no new paragraph
    // appears, although the fragment's line has LF_HARDEND.
    EXPECT_EQ(dump.substr(0, 5), "[a1\xA4]") << dump;
    EXPECT_NE(dump.find(Entry(RULER_LEFTINDENT, 200) + Entry(RULER_FIRSTINDENT, 200)), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("| 0:1/1/"), std::string::npos) << dump;
    EXPECT_NE(dump.find("| 12:1/0/#0/Tms Rmn 40 0 field qq"), std::string::npos) << dump;
}

// Pixel positions are halved, 400 to 200 and 80 to 40, while the tab's document position 1234 does
// not depend on the resolution and has to come through unchanged.
TEST_F(FragmentInsertTest, AFragmentFromAnotherResolutionHasItsPixelPositionsRescaledAndItsColoursMapped) {
    PageSetup copy;
    const uint16_t dpi = LayoutPageSetup(es(), nullptr, &copy)->wLayoutDpiX;
    ASSERT_GT(dpi, 0);
    ASSERT_GT(ColorIndexFor(engine_, doc(), es(), RGB(255, 0, 0)), 0);
    // The writer laid out at twice this window's resolution: a tab at 400 of its units, 1234 in
    // document units, and a field 80 of its units wide; its colours are red, which this document
    // holds, and one it does not hold.
    Bytes f;
    f.u32(kFragmentMarker).u32(1).u32(kCurrentFragmentVersion).u32(2).u32(0);
    f.u32(2u * dpi).u32(300).u32(1440).u32(1440).u32(9000).u32(12000).u32(720).u32(0);
    // The runs name their colours by index into this table, not into the document's: 0 in the
    // first run is red, 1 in the second is the colour the document lacks.
    f.u32(2).u32(RGB(255, 0, 0)).u32(RGB(1, 2, 3));
    // Three columns, x, y and the field; the nm in the text is the field's name.
    f.u16(3).u16(8).u16(2).u16(LF_VISIBLE | LF_HARDEND | LF_RULER).u8(0).u8(0);
    f.u8(1).u8(0).u32(400).u32(1234).u8(RULER_LEFTTAB).u8(0);
    f.u16(0).u16(1).u16(RK_TEXT).u16(1).u8(0).u8(0).u16(0);
    f.u16(0).u16(1).u16(RK_TEXT).u16(1).u8(0).u8(1).u16(0);
    f.u16(0).u16(0).u16(12).u16(1).u32(0);
    f.u8(0).u8(0).u16(0).u16(80).u16(2).u16(0).u8(1).u8(0);
    ASSERT_EQ(InsertBlocks(f, "xynm\r\n"), 1);
    const std::string dump = Dump(engine_);
    EXPECT_NE(dump.find(" r0:200:1234 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("| 0:1/0/#ff/Tms Rmn 40 0 | 0:1/0/#0/"), std::string::npos)
        << "a colour the document lacks comes out in colour 0: " << dump;
    EXPECT_NE(dump.find(" field nm w40"), std::string::npos) << dump;
}

TEST_F(FragmentInsertTest, AOneLineFragmentThatWouldOverfillTheLineBreaksItAtTheCaretFirst) {
    const std::string xs(16000, 'x');
    // The line's 16000 bytes and the 500 pasted ones do not fit in one line. Broken at column
    // 8000, the front part takes the paste and has 8500 bytes, and the rest keeps its 8000.
    AppendLine(xs, {{RK_TEXT, static_cast<uint16_t>(xs.size())}});
    Measure();
    Bytes f;
    f.u32(kFragmentMarker).u32(1).u32(kCurrentFragmentVersion).u32(2).u32(0).zeros(28).u32(0).u32(0);
    f.u16(500).u16(8).u16(2).u16(LF_VISIBLE | LF_SOFTEND).u8(0).u8(0);
    f.u16(0).u16(0).u16(RK_TEXT).u16(500).u32(0);
    PutCaret(Walk()[0], 8000, 0);
    const std::string before = Dump(engine_);
    ASSERT_EQ(InsertBlocks(f, std::string(500, 'y')), 1);
    const std::vector<uint32_t> lines = Walk();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Line(lines[0]).UsedLen, 8500);
    EXPECT_EQ(Line(lines[1]).UsedLen, 8000);
    EXPECT_TRUE(Line(lines[1]).fLineFlags & LF_HARDEND) << "the caret line keeps its paragraph end";
    // The x and y runs have the same format, so they must be merged into one run.
    EXPECT_EQ(Runs(lines[0]), "0:8500");
    EXPECT_EQ(es()->dwCaretLine, 0u);
    EXPECT_EQ(es()->wCaretColumn, 8000);
    ASSERT_EQ(Send(VXM_UNDO), 1);
    // Compared inside EXPECT_TRUE, so a failure does not print two dumps of more than 16000
    // characters.
    EXPECT_TRUE(Dump(engine_) == before) << "the undo joins the line again";
}

TEST_F(FragmentInsertTest, AOneLinePasteIntoAnOpenLineOfState1Or6EndsTheParagraphInFront) {
    struct Case {
        uint8_t state;
        uint16_t ends; // of the caret line
        // Whether the line in front must have changed from LF_SOFTEND to LF_HARDEND after the
        // paste. This happens for states 1 and 6 when the caret line has no hard end; a hard end
        // or state 2 leaves the line in front open.
        bool frontEnded;
    };
    const Case cases[] = {
        {1, LF_SOFTEND, true},
        {6, 0, true},
        {1, LF_HARDEND, false},
        {2, LF_SOFTEND, false},
    };
    AppendLine("front", {{RK_TEXT, 5}}, 10, LF_VISIBLE | LF_SOFTEND);
    const uint32_t caretLine = AppendLine("ab", {{RK_TEXT, 2}}, 10, LF_VISIBLE | LF_SOFTEND);
    Measure();
    Bytes f;
    f.u32(kFragmentMarker).u32(1).u32(kCurrentFragmentVersion).u32(2).u32(0).zeros(28).u32(0).u32(0);
    f.u16(3).u16(8).u16(2).u16(LF_VISIBLE | LF_SOFTEND).u8(0).u8(0);
    f.u16(0).u16(0).u16(RK_TEXT).u16(3).u32(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.ends));
        {
            // The record is changed while locked, and the inner scope ends the pointer's life
            // before the edits below, which may move it.
            LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(caretLine), PosOffset(caretLine));
            line->bLineState = c.state;
            line->fLineFlags = static_cast<uint16_t>(LF_VISIBLE | c.ends);
            UnlockLineRecord(doc(), heap(), PosBlock(caretLine));
        }
        // The position from AppendLine is used again in each round, so the paste and its undo must
        // leave the caret line's record where it is.
        PutCaret(caretLine, 1, 1);
        const std::string before = Dump(engine_);
        ASSERT_EQ(InsertBlocks(f, "yyy"), 1);
        const uint16_t front = Line(Walk()[0]).fLineFlags;
        EXPECT_EQ((front & LF_HARDEND) != 0, c.frontEnded);
        // Both flags are checked because the hard end has to replace the soft one, not join it.
        EXPECT_EQ((front & LF_SOFTEND) != 0, !c.frontEnded);
        ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_TRUE(Dump(engine_) == before) << "the undo opens the paragraph again";
    }
}

// The first pasted line joins the text before the caret and the last one the text behind it.
// Either sum can be too long, and the paste must be refused before anything is changed, including
// the deletion of a selection.
TEST_F(FragmentInsertTest, AManyLinePasteWhoseJoinedEndWouldOverfillALineIsRefusedUntouched) {
    const std::string xs(16000, 'x');
    AppendLine(xs, {{RK_TEXT, static_cast<uint16_t>(xs.size())}});
    AppendLine("ab", {{RK_TEXT, 2}});
    Measure();
    // Two lines of 500 bytes, the first ending its paragraph.
    Bytes f;
    f.u32(kFragmentMarker).u32(2).u32(kCurrentFragmentVersion).u32(2).u32(0).zeros(28).u32(0).u32(0);
    f.u16(500).u16(8).u16(2).u16(LF_VISIBLE | LF_HARDEND).u8(0).u8(0);
    f.u16(0).u16(0).u16(RK_TEXT).u16(500).u32(0);
    f.u16(500).u16(8).u16(2).u16(LF_VISIBLE | LF_SOFTEND).u8(0).u8(0);
    f.u16(0).u16(0).u16(RK_TEXT).u16(500).u32(0);
    const std::string text = std::string(500, 'y') + "\r\n" + std::string(500, 'z');
    struct Case {
        const char* name;
        uint32_t lineA;
        uint16_t columnA;
        uint32_t lineB;
        uint16_t columnB;
        bool selection;
    };
    // The sums that do not fit are 15900 + 500 = 16400 for both heads, 16000 - 100 + 500 = 16400
    // for the tail, and 16000 - 50 + 500 = 16450 for the selection's tail. The other end fits in
    // each case, so one check cannot stand in for the other.
    const Case cases[] = {
        {"head", 0, 15900, 0, 15900, false},
        {"tail", 0, 100, 0, 100, false},
        {"selection's head", 1, 1, 0, 15900, true},
        {"selection's tail", 0, 50, 0, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selection)
            Select(c.lineA, c.columnA, c.lineB, c.columnB);
        else
            PutCaret(Walk()[c.lineA], c.columnA, c.lineA);
        const std::string before = Dump(engine_);
        EXPECT_EQ(InsertBlocks(f, text), 0);
        EXPECT_TRUE(Dump(engine_) == before) << "the document is untouched";
        // A record left here would mean that the selection had been deleted before the refusal.
        EXPECT_EQ(Send(VXM_CANUNDO), 0);
        // Puts the state flags back for the next case, which may have no selection.
        es()->wStateFlags |= SF_READY;
        es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    }
    PutCaret(Walk()[1], 1, 1);
    EXPECT_EQ(InsertBlocks(f, text), 1) << "a short line takes the paste";
}

TEST_F(FragmentInsertTest, DeletingAPastedObjectLeavesTheSourceItsValue) {
    GArray values{};
    InitArray16(&values);
    doc()->lpObjectValues = &values;
    const uint32_t pos = AppendLine("a\x06", {{RK_TEXT, 1}, {RK_OBJECT, 1}});
    Measure();
    uint8_t element[16] = {};
    {
        // The first four bytes of the object's record are its value. The test enters the same
        // value in the list, as the document would hold it for this object.
        const auto* rec = static_cast<const uint8_t*>(LockBlock(heap(), ObjectOf(pos, 1)));
        std::memcpy(element, rec, 4);
        UnlockBlock(heap(), ObjectOf(pos, 1));
    }
    GArrayAdd(element, &values);
    uint32_t value = 0;
    std::memcpy(&value, element, 4);
    Select(0, 1, 0, 2);
    // Copies the object alone, so the paste at column 0 puts its twin in front of the a and the
    // line's first run becomes an object run.
    Send(WM_COPY);
    es()->wStateFlags &= static_cast<uint16_t>(~SF_SELECTION);
    PutCaret(Walk()[0], 0, 0);
    Send(WM_PASTE);
    ASSERT_EQ(Runs(Walk()[0]).substr(0, 2), "7:") << Dump(engine_);
    EXPECT_EQ(values.wArrayCount, 2) << "the copy has an entry of its own";
    // Deletes the pasted object. If it shared its list entry with the source, the value would be
    // gone when it is looked up below.
    Select(0, 0, 0, 1);
    Send(WM_CLEAR);
    ASSERT_EQ(Walk().size(), 2u);
    EXPECT_EQ(Runs(Walk()[0]).substr(0, 2), "0:") << Dump(engine_);
    EXPECT_EQ(GArrayRemoveValue(value, &values), 1) << "the source keeps its value";
    // The array is a local of this test, so the document has to let go of it before it is freed
    // and before the window is torn down.
    doc()->lpObjectValues = nullptr;
    FreeArray16(&values);
}

// Every line's runs cover its text, and every object run holds a record.
TEST_F(FragmentInsertTest, APasteThatRunsOutOfMemoryLeavesTextAndRunsInStep) {
    BuildSource();
    Select(0, 2, 3, 0);
    ASSERT_EQ(Send(WM_COPY), 0);
    std::string fragment, text;
    // The clipboard is read while allocations still succeed, so each round starts from the same
    // complete fragment and text.
    ASSERT_TRUE(OpenClipboard(0));
    fragment = GlobalBytes(GetClipboardData(RegisterClipboardFormat(kNativeFormatName)));
    text = GlobalBytes(GetClipboardData(CF_TEXT));
    CloseClipboard();
    ASSERT_FALSE(fragment.empty());
    Bytes f;
    f.bytes(fragment.data(), fragment.size());
    bool failed = false;
    for (uint32_t nth = 1; nth <= 12; ++nth) {
        SCOPED_TRACE(nth);
        // Ids of their own: the header and footer panes have theirs.
        const HWND target = Create(0, static_cast<uint16_t>(4000 + nth));
        ASSERT_NE(target, 0);
        ext::FaultSpec spec;
        spec.nth = nth;
        // The nth allocation and those after it fail, so the paste cannot recover with a later
        // one.
        spec.andAfter = true;
        ext::ArmFault(ext::FaultPoint::GlobalAlloc, spec);
        // These two count as allocations 1 and 2 after arming. In rounds 1 and 2 one of them fails
        // and no message is sent; from round 3 on the failure falls within the paste or behind it.
        const HGLOBAL fh = GlobalAlloc(GMEM_MOVEABLE, f.b.size());
        const HGLOBAL th = GlobalAlloc(GMEM_MOVEABLE, text.size());
        LRESULT r = 0;
        if (fh && th) {
            std::memcpy(GlobalLock(fh), f.b.data(), f.b.size());
            GlobalUnlock(fh);
            std::memcpy(GlobalLock(th), text.data(), text.size());
            GlobalUnlock(th);
            WORD pair[2] = {static_cast<WORD>(th), static_cast<WORD>(fh)};
            r = SendMessage(target, VXM_INSERTNATIVEFRAGMENT, 0, reinterpret_cast<LPARAM>(pair));
        }
        // The frees, the check and the destruction of the window must not meet the fault
        // themselves.
        ext::DisarmAllFaults();
        failed |= r == 0;
        if (fh) GlobalFree(fh);
        if (th) GlobalFree(th);
        // Checked whether or not the paste reported success: it may stop halfway, but not between
        // a line's text and its runs.
        EXPECT_EQ(Inconsistency(target), "");
        DestroyWindow(target);
    }
    EXPECT_TRUE(failed) << "some allocation of the paste failed";
}

TEST_F(FragmentInsertTest, AnEmptyOpenFirstLineJoinsWhatFollowsWithoutAnEmptyRunInFront) {
    // An older fragment whose first line is empty, in a style of its own and with no paragraph
    // end: the relayout joins the second line onto it, and undo must find text and runs in step.
    es()->wViewFlags |= VF_WRAP;
    struct Case {
        const char* name;
        Bytes second;
        // Holds no line break, because neither line of the fragment ends its paragraph. In the
        // field case the text is just the field's one-byte name.
        std::string text;
    };
    Case cases[] = {
        {"field",
         Bytes()
             .u16(1)
             .u16(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u8(RK_FIELD)
             .u8(0)
             .u8(0)
             .u16(0)
             .u8(0)
             .u8(0)
             .u16(20)
             .u16(1)
             .u8(0),
         "x"},
        {"text", Bytes().u16(2).u16(0).u16(0).u16(0).u16(0).u8(RK_TEXT).u8(0).u8(0).u16(2), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f;
        f.u16(0).u32(2).u16(0).u16(0).zeros(4 * 51);
        // A line of length 0 without end flags, whose single run is bold and has length 0. Left in
        // front after the join, this run would put the runs out of step with the text.
        f.u16(0).u16(0).u16(0).u16(0).u16(0).u8(RK_TAB).u8(FS_BOLD).u8(0).u16(0);
        f.bytes(c.second.b.data(), c.second.b.size());
        const std::string before = Dump(engine_);
        ASSERT_EQ(InsertBlocks(f, c.text), 1);
        EXPECT_EQ(Inconsistency(engine_), "");
        // A run is printed as kind, colon, length and slash, so ":0/" would be a run of length 0.
        EXPECT_EQ(Dump(engine_).find(":0/"), std::string::npos) << Dump(engine_);
        ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Inconsistency(engine_), "");
        EXPECT_EQ(Dump(engine_), before);
        Send(VXM_CLEARUNDO);
    }
}

} // namespace
} // namespace kw::rtc::test
