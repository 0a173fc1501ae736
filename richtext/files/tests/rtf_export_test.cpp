// The selection of an engine window as RTF text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "../../print/tests/picture_bytes.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/store/char_format.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/paragraph_flags.h"
#include "richtext/store/ruler_block.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class RtfExportTest : public EditTest {
protected:
    // The message answers with a global block that now belongs to the caller, so it is copied up
    // to its zero byte and freed here. No block gives an empty string.
    std::string GetRtf() {
        const auto h = static_cast<HGLOBAL>(Send(VXM_GETRTF));
        if (!h) return {};
        std::string out(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
    // Columns count from 0 and the end column is not included: 1 to 3 of "two" is "wo". The flag
    // must be set along with the range, and the caret goes to the end of it.
    void Select(uint32_t lineA, uint16_t columnA, uint32_t lineB, uint16_t columnB) {
        *sel() = Selection{columnA, lineA, columnB, lineB, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[lineB], columnB, lineB);
    }
};

// The body: what follows the page values.
std::string Body(const std::string& rtf) {
    // Without any \pard the whole text is given back, so that a failed comparison shows what was
    // written.
    const size_t at = rtf.find("\\pard");
    return at == std::string::npos ? rtf : rtf.substr(at);
}

TEST_F(RtfExportTest, TheSelectionComesBackAsRtfThatTheCallerOwns) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    // From the second character of the first line to before the third of the last, which leaves
    // "ne", "two" and "th".
    Select(0, 1, 2, 2);
    const std::string rtf = GetRtf();
    // A reverse search that may start only at 0 finds the piece at the very front or not at all.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\paperw"), std::string::npos);
    const std::string run = "{\\f0\\fs20\\cf0\\up0\\dn0 ";
    // Each paragraph opens with its own \pard, each run is a group, and \par stands in a group of
    // its own between paragraphs. The last two braces close the run and the document.
    EXPECT_EQ(Body(rtf),
              "\\pard\\ql" + run + "ne}{\\par}\\pard\\ql" + run + "two}{\\par}\\pard\\ql" + run + "th}}");
    Select(1, 1, 1, 3);
    EXPECT_EQ(Body(GetRtf()), "\\pard\\ql" + run + "wo}}") << "a range inside one line";
}

TEST_F(RtfExportTest, WithoutASelectionOrWhileRefusedThereIsNoRtf) {
    Type("text");
    // Typing has sent notifications of its own; they are dropped so that the count below is of the
    // request alone.
    parent().clear();
    EXPECT_EQ(Send(VXM_GETRTF), 0);
    EXPECT_EQ(parent().notifications(VXN_NOSELECTION).size(), 1u);
    Select(0, 0, 0, 2);
    // A valid selection is in place now, so the refusal comes from this option and not from the
    // lack of a range.
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Send(VXM_GETRTF), 0);
}

TEST_F(RtfExportTest, TabsAndFieldsAreWrittenAndTheEndMarkIsNot) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a\tb"));
    // Behind "a", the tab and "b", so the field takes column 3 and the end mark moves to 4. The
    // selection up to 5 therefore takes in the end mark, which must not show in the output.
    PutCaret(Walk()[0], 3, 0);
    ASSERT_EQ(Send(VXM_INSERTFIELDPACKED, 12, 0), 1);
    Select(0, 0, 0, 5);
    const std::string run = "\\f0\\fs20\\cf0\\up0\\dn0";
    // This field's instruction group holds only formatting and no name, and its result is written
    // as two question marks.
    EXPECT_EQ(Body(GetRtf()), "\\pard\\ql{" + run + " a}{" + run + "\\tab}{" + run +
                                  " b}{\\field{\\*\\fldinst" + run + "}{\\fldrslt" + run + " ??}}}");
}

TEST_F(RtfExportTest, AWholeDocumentEndsWithoutAParagraphMark) {
    const std::string run = "{\\f0\\fs20\\cf0\\up0\\dn0 ";
    struct Case {
        const char* text;
        std::string body;
    };
    // An empty document still gives a \pard with its alignment, but no run. With two lines there
    // is one \par between them and none behind the last.
    for (const Case& c : {Case{"", "\\pard\\ql}"},
                          Case{"one\r\ntwo", "\\pard\\ql" + run + "one}{\\par}\\pard\\ql" + run + "two}}"}}) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
        HGLOBAL h = 0;
        // With no path and a place for a handle, the text comes back in a global block that the
        // caller unlocks and frees.
        ASSERT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, nullptr, false, true, &h), 0);
        ASSERT_NE(h, 0);
        EXPECT_EQ(Body(static_cast<const char*>(GlobalLock(h))), c.body) << c.text;
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST_F(RtfExportTest, AFileExportWritesTheFileAndRefusesABadPath) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("file text"));
    ASSERT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\OUT.RTF", false, false, nullptr), 0);
    const std::string written = readFile("C:\\OUT.RTF");
    EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(written.find("file text}"), std::string::npos) << written;
    // A folder that does not exist makes the file impossible to create, and the answer is -2.
    EXPECT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\NO\\SUCH\\DIR\\OUT.RTF", false,
                      false, nullptr),
              -2);
}

// Occurrences of a piece of text.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping occurrences would count too.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST_F(RtfExportTest, EveryParagraphWritesItsRulerAfterItsPardWithTheLeftIndentBeforeTheFirstLineIndent) {
    // A first-line indent in front of the left indent, then a right-aligned tab.
    const MemHandle ruler = AllocBlock(heap(), kRulerHeadBytes + 3 * kRulerEntryBytes);
    {
        auto* r = static_cast<uint8_t*>(LockBlock(heap(), ruler));
        r[0] = 3;
        r[1] = 0;
        // At 1000 units to the inch the left indent of 1000 is 1440 twips. The first line starts
        // at 500, which RTF gives relative to the left indent: 500 less 1000 is -500, or -720
        // twips. The tab at 2000 becomes 2880.
        const RulerEntry entries[] = {
            {0, 500, RULER_FIRSTINDENT, 0}, {0, 1000, RULER_LEFTINDENT, 0}, {0, 2000, RULER_RIGHTTAB, 0}};
        for (unsigned i = 0; i < 3; ++i) *RulerEntryAt(r, i) = entries[i];
        UnlockBlock(heap(), ruler);
    }
    std::vector<uint32_t> lines;
    for (const char* text : {"one", "two", "three", "four"})
        lines.push_back(AppendLine(text, {{RK_TEXT, 0}}));
    // "three" is left without a ruler, so a count of three also shows that it does not inherit the
    // one of "two".
    for (size_t i : {size_t{0}, size_t{1}, size_t{3}}) {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(lines[i]), PosOffset(lines[i]));
        line->mhRuler = ruler;
        line->fLineFlags |= LF_RULER;
        UnlockLineRecord(doc(), heap(), PosBlock(lines[i]));
    }
    es()->wUnit = 1000;
    Select(0, 0, 3, 4);
    const std::string body = Body(GetRtf());
    // Readers reset the ruler at \\pard: the three paragraphs with it write it each, also the two
    // that share one block.
    EXPECT_EQ(Count(body, "\\li1440"), 3u) << body;
    EXPECT_EQ(Count(body, "\\fi-720"), 3u) << body;
    EXPECT_EQ(Count(body, "\\tqr\\tx2880"), 3u) << body;
    // The entries lie in the order of their positions, with the first-line indent in front, so the
    // order asked for here is the opposite of the stored one.
    EXPECT_LT(body.find("\\li1440"), body.find("\\fi-720"));
    EXPECT_LT(body.find("\\fi-720"), body.find("two"));
}

TEST_F(RtfExportTest, FontsOfOneFaceShareOneTableEntry) {
    FontRecord record{};
    ASSERT_NE(Send(VXM_GETPRINTERFONT, 0, reinterpret_cast<LPARAM>(&record)), 0);
    record.nSize = static_cast<int16_t>(record.nSize * 2);
    {
        LockedFontEntry first(FontTableOf(doc()), 0);
        ASSERT_TRUE(first);
        // Taking the face of font 0 makes the font added next differ in its style while the face
        // stays the same.
        GetAtomName(first.key()->wFaceAtom, record.lf.lfFaceName, sizeof record.lf.lfFaceName);
    }
    const int16_t bold = FindOrAddFont(&record, 0x01, 2, FontTableOf(doc()));
    // Index 0 is the font the document already had; a bold one has to have a place of its own.
    ASSERT_GT(bold, 0);
    AppendLine("ab", {{RK_TEXT, 1, 0, 0}, {RK_TEXT, 1, 0, static_cast<uint16_t>(bold)}});
    Select(0, 0, 0, 2);
    const std::string rtf = GetRtf();
    EXPECT_EQ(Count(rtf, "{\\f"), 1u + 2u) << "one table entry, two runs: " << rtf;
    // The second font must give its number neither to the table nor to a run, since its face is
    // already entry 0.
    EXPECT_EQ(rtf.find("\\f1"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\b\\f0"), std::string::npos) << "the second run is bold in the same face: " << rtf;
}

TEST_F(RtfExportTest, APictureIsWrittenAsAPictureGroup) {
    Type("ab");
    PutCaret(Walk()[0], 1, 0);
    // The picture goes in between the two letters and takes one column, so the selection must
    // reach to 3 to include "b".
    ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, Dib24(4, 2), 0, 1, 0, 0), 1);
    Select(0, 0, 0, 3);
    const std::string body = Body(GetRtf());
    const size_t pict = body.find("{\\pict");
    ASSERT_NE(pict, std::string::npos) << body;
    // The text before and after the picture is written as separate runs, and the three must keep
    // their order.
    EXPECT_LT(body.find(" a}"), pict);
    EXPECT_GT(body.find(" b}"), pict);
}

TEST_F(RtfExportTest, TheFileThatBacksTheHeapIsKnownByAnyOfItsNames) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    writeFile("C:\\DOC.RTF", "{\\rtf1 old}");
    // Both drive letters now lead to one folder, so d:\doc.rtf below is the backing file under
    // another drive and in other letter case. Comparing the two paths as text would miss that.
    ext::MapDrive('D', ext::DriveFolder('C'));
    OFSTRUCT of{};
    SetBackingFile(heap(), OpenFile("C:\\DOC.RTF", &of, OF_READ), "C:\\DOC.RTF");
    ASSERT_GE(heap()->hBackingFile, 0);
    ASSERT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "d:\\doc.rtf", false, false, nullptr), 0);
    // A negative handle means that the heap has no backing file any more. Were the file
    // overwritten first, data still to be read from it would be lost.
    EXPECT_LT(heap()->hBackingFile, 0) << "read in and let go before the file is written";
    EXPECT_NE(readFile("C:\\DOC.RTF").find("text}"), std::string::npos);
}

TEST_F(RtfExportTest, AFileInUseOrAFullDiskFailsTheExport) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    // Taken before both failures, so a handle left open by either one shows in the last check.
    const int open = ext::OpenFileCount();
    ext::FaultSpec inUse;
    // DOS error 20 hex is a sharing violation. The predicate limits it to the target file, and
    // opening any other file goes on as usual.
    inUse.dosError = 0x20;
    inUse.predicate = [](const ext::FaultContext& c) { return c.name.find("OUT.RTF") != std::string::npos; };
    ext::ArmFault(ext::FaultPoint::FileOpen, inUse);
    EXPECT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\OUT.RTF", false, false, nullptr),
              -6);
    // The fault on opening has to go first, or the next export would fail there and not get as far
    // as writing.
    ext::DisarmAllFaults();
    ext::FaultSpec full;
    // Not just one write fails but those after it as well, as on a disk that stays full.
    full.andAfter = true;
    ext::ArmFault(ext::FaultPoint::FileWrite, full);
    EXPECT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\OUT.RTF", false, false, nullptr),
              -2);
    ext::DisarmAllFaults();
    EXPECT_EQ(ext::OpenFileCount(), open) << "the target is closed again";
}

// The text of a whole-document export in memory.
std::string MemoryRtf(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel) {
    // Success needs both an answer of 0 and a block. The other outcome gives a text without any
    // RTF in it, which the tests print when they fail.
    HGLOBAL h = 0;
    if (SaveRtf(hwnd, doc, es, heap, sel, nullptr, nullptr, false, true, &h) != 0 || !h) return "(failed)";
    std::string out(static_cast<const char*>(GlobalLock(h)));
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}

TEST_F(RtfExportTest, InMemoryTheHeaderAndFooterGiveTheirFontsButNoGroups) {
    const HWND body = Create(VXS_HEADERFOOTER);
    ASSERT_NE(body, 0);
    const HWND header = BlockView(body).es().hwndHeader;
    ASSERT_NE(header, 0);
    FontRecord courier{};
    // 40 is in quarter points, as the flag of the message says, and so means 10 points.
    courier.nSize = courier.lf.lfHeight = 40;
    courier.lf.lfWeight = FW_NORMAL;
    std::strcpy(courier.lf.lfFaceName, "Courier New");
    ASSERT_EQ(
        SendMessage(header, VXM_SETFONT, FM_FACE | kSizeQuarterPoints, reinterpret_cast<LPARAM>(&courier)),
        1);
    SendMessage(header, WM_CHAR, 'h', 0);
    SendMessage(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("body"));
    std::string rtf;
    {
        BlockView v(body);
        rtf = MemoryRtf(body, &v->doc, &v.es(), v.es().lpHeap, &v->selection);
    }
    // The table lists the face although the header's text is not written: fonts are gathered from
    // the header too, while its group is left to other kinds of export.
    EXPECT_NE(rtf.find("Courier New;"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\header"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\footer"), std::string::npos) << rtf;
    DestroyWindow(body);
}

TEST_F(RtfExportTest, OneByteMarksWriteNothing) {
    // A mark's style bytes that happen to spell the handle of a block holding a field record.
    const MemHandle block = AllocBlock(heap(), sizeof(FieldRecord) + 4);
    {
        auto* p = static_cast<uint8_t*>(LockBlock(heap(), block));
        FieldRecord f{};
        // The length agrees with the four bytes put behind the record, so the block would read as
        // a proper field if the export followed the handle.
        f.wTextLen = 4;
        std::memcpy(p, &f, sizeof f);
        std::memcpy(p + sizeof f, "{ab}", 4);
        UnlockBlock(heap(), block);
    }
    // The handle is spread over the style of a run: the lowest byte as attribute, the next as
    // colour, the upper word as font. A handle of 00123456 hex would give 56, 34 and 0012.
    const auto attr = static_cast<uint8_t>(block), colour = static_cast<uint8_t>(block >> 8);
    const auto font = static_cast<uint16_t>(block >> 16);
    // Kinds 3 and 4 cover the bytes 1 and 2 between the letters.
    AppendLine("a\x01\x02z",
               {{RK_TEXT, 1}, {3, 1, attr, font, colour}, {4, 1, attr, font, colour}, {RK_TEXT, 1}});
    const std::string rtf = MemoryRtf(engine_, doc(), es(), heap(), sel());
    EXPECT_EQ(rtf.find("\\field"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" a}"), std::string::npos) << rtf;
    // No line refers to this block, so the test has to free it itself.
    FreeBlock(heap(), block);
}

TEST_F(RtfExportTest, NoPrintParagraphsAreLeftOutUnlessFlaggedOnesAreExported) {
    AppendLine("shown", {{RK_TEXT, 5}});
    // The flags are given in full, so the line stays visible and ends a paragraph, and differs
    // only by LF_NOPRINT.
    AppendLine("secret", {{RK_TEXT, 6}}, 10, LF_VISIBLE | LF_HARDEND | LF_NOPRINT);
    AppendLine("end", {{RK_TEXT, 3}});
    EXPECT_EQ(MemoryRtf(engine_, doc(), es(), heap(), sel()).find("secret"), std::string::npos);
    // Nothing in the document changes between the two exports; the option alone brings the
    // paragraph back.
    Send(VXM_SETEXPORTFLAGGED, 1);
    ASSERT_TRUE(es()->wOptionFlags & OF_EXPORTFLAGGED);
    EXPECT_NE(MemoryRtf(engine_, doc(), es(), heap(), sel()).find("secret"), std::string::npos);
}

TEST_F(RtfExportTest, OnlyADateOfTheEnginesFormWritesADateGroup) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    // A slot holds one block with a text and its zero byte. The block already there is freed
    // first, as its handle would otherwise be lost.
    auto setDate = [this](int slot, const char* text) {
        if (es()->amhDocInfo[slot]) FreeBlock(heap(), es()->amhDocInfo[slot]);
        es()->amhDocInfo[slot] = AllocBlock(heap(), static_cast<uint32_t>(std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(LockBlock(heap(), es()->amhDocInfo[slot])), text);
        UnlockBlock(heap(), es()->amhDocInfo[slot]);
    };
    // Slots 6, 7 and 8 are the dates of \creatim, \revtim and \printim. Only the first has both
    // date and time in the form expected; a date without a time is not enough. Numbers are written
    // without leading zeros, so 03 becomes \mo3.
    setDate(6, "1995-03-10-12.05.00");
    setDate(7, "yesterday");
    setDate(8, "1995-03-10");
    const std::string rtf = MemoryRtf(engine_, doc(), es(), heap(), sel());
    EXPECT_NE(rtf.find("{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5\\sec0}"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\revtim"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\printim"), std::string::npos) << rtf;
}

TEST_F(RtfExportTest, WithoutAPrinterTheExportWritesALetterPage) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    // At 1000 units to the inch the left margin of 1250 is 1800 twips and the width of 6000 is
    // 8640. A Letter page is 12240 wide, which leaves 1800 for the right margin.
    es()->wUnit = 1000;
    es()->wLeftMarginDoc = 1250;
    es()->wTextWidthDoc = 6000;
    es()->wPageSetupIndex = kNoPageSetup;
    const std::string rtf = MemoryRtf(engine_, doc(), es(), heap(), sel());
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl1800\\margr1800"), std::string::npos) << rtf;
}

TEST_F(RtfExportTest, ALoadedLetterGivesItsPageValuesBack) {
    writeFile("C:\\LETTER.RTF", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
                                "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1080\\margb1080 "
                                "\\pard\\plain Dear reader,\\par}");
    ASSERT_NE(Send(VXM_LOADRTFFILE, 0, reinterpret_cast<LPARAM>("C:\\LETTER.RTF")), 0);
    Send(VXM_SELECTALL);
    const std::string rtf = GetRtf();
    // The search ends at \margt without a number, so the value of the top margin is left open,
    // while paper and side margins must be exact.
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt"), std::string::npos) << rtf;
}

TEST_F(RtfExportTest, ATextAreaBeyondThePageGivesMarginsOfNothing) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
    es()->wUnit = 1000;
    es()->wPageSetupIndex = kNoPageSetup;
    es()->wLeftMarginDoc = 1000;
    es()->wTopMarginDoc = 1000;
    // The page is 8500 by 11000 units and the margins start at 1000. A width of 7500 leaves
    // exactly 0 on the right, 8120 would leave -620, and both give \margr0. A height of 9000
    // leaves 1000, or 1440 twips, and 10500 would leave -500 and gives 0. The width of 30000 is
    // 43200 twips, more than a signed 16-bit number holds.
    struct Case {
        uint16_t width, height;
        const char* margins;
    } cases[] = {
        {7500, 9000, "\\margl1440\\margr0\\margt1440\\margb1440"},
        {8120, 9000, "\\margl1440\\margr0\\margt1440\\margb1440"},
        {9000, 10500, "\\margl1440\\margr0\\margt1440\\margb0"},
        {30000, 9000, "\\margl1440\\margr0\\margt1440\\margb1440"},
    };
    for (const Case& c : cases) {
        es()->wTextWidthDoc = c.width;
        es()->wTextHeightDoc = c.height;
        const std::string rtf = MemoryRtf(engine_, doc(), es(), heap(), sel());
        EXPECT_NE(rtf.find(c.margins), std::string::npos) << c.width << " x " << c.height << ": " << rtf;
    }
}

} // namespace
} // namespace kw::rtc::test
