// The selection of an engine window as RTF text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/tests/edit_fixture.h"
#include "../../print/tests/picture_bytes.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/store/font_table.h"
#include "richtext/store/notify.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class RtfExportTest : public EditTest {
protected:
    std::string GetRtf() {
        const auto h = static_cast<HGLOBAL>(Send(VXM_GETRTF));
        if (!h) return {};
        std::string out(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }
    void Select(uint32_t lineA, uint16_t columnA, uint32_t lineB, uint16_t columnB) {
        *sel() = Selection{columnA, lineA, columnB, lineB, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        PutCaret(Walk()[lineB], columnB, lineB);
    }
};

// The body: what follows the page values.
std::string Body(const std::string& rtf) {
    const size_t at = rtf.find("\\pard");
    return at == std::string::npos ? rtf : rtf.substr(at);
}

TEST_F(RtfExportTest, TheSelectionComesBackAsRtfThatTheCallerOwns) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    Select(0, 1, 2, 2);
    const std::string rtf = GetRtf();
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\paperw"), std::string::npos);
    const std::string run = "{\\f0\\fs20\\cf0\\up0\\dn0 ";
    EXPECT_EQ(Body(rtf),
              "\\pard\\ql" + run + "ne}{\\par}\\pard\\ql" + run + "two}{\\par}\\pard\\ql" + run + "th}}");
    Select(1, 1, 1, 3);
    EXPECT_EQ(Body(GetRtf()), "\\pard\\ql" + run + "wo}}") << "a range inside one line";
}

TEST_F(RtfExportTest, WithoutASelectionOrWhileRefusedThereIsNoRtf) {
    Type("text");
    parent().clear();
    EXPECT_EQ(Send(VXM_GETRTF), 0);
    EXPECT_EQ(parent().notifications(VXN_NOSELECTION).size(), 1u);
    Select(0, 0, 0, 2);
    es()->wOptionFlags |= OF_NOEDITS;
    EXPECT_EQ(Send(VXM_GETRTF), 0);
}

TEST_F(RtfExportTest, TabsAndFieldsAreWrittenAndTheEndMarkIsNot) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a\tb"));
    PutCaret(Walk()[0], 3, 0);
    ASSERT_EQ(Send(VXM_INSERTFIELDPACKED, 12, 0), 1);
    Select(0, 0, 0, 5);
    const std::string run = "\\f0\\fs20\\cf0\\up0\\dn0";
    EXPECT_EQ(Body(GetRtf()), "\\pard\\ql{" + run + " a}{" + run + "\\tab}{" + run +
                                  " b}{\\field{\\*\\fldinst" + run + "}{\\fldrslt" + run + " ??}}}");
}

TEST_F(RtfExportTest, AWholeDocumentEndsWithoutAParagraphMark) {
    const std::string run = "{\\f0\\fs20\\cf0\\up0\\dn0 ";
    struct Case {
        const char* text;
        std::string body;
    };
    for (const Case& c : {Case{"", "\\pard\\ql}"},
                          Case{"one\r\ntwo", "\\pard\\ql" + run + "one}{\\par}\\pard\\ql" + run + "two}}"}}) {
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
        HGLOBAL h = 0;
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
    EXPECT_EQ(SaveRtf(engine_, doc(), es(), heap(), sel(), nullptr, "C:\\NO\\SUCH\\DIR\\OUT.RTF", false,
                      false, nullptr),
              -2);
}

// Occurrences of a piece of text.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST_F(RtfExportTest, ARulerIsWrittenWhereItChangesWithTheLeftIndentBeforeTheFirstLineIndent) {
    // A first-line indent in front of the left indent, then a right-aligned tab.
    const MemHandle ruler = AllocBlock(heap(), kRulerHeadBytes + 3 * kRulerEntryBytes);
    {
        auto* r = static_cast<uint8_t*>(LockBlock(heap(), ruler));
        r[0] = 3;
        r[1] = 0;
        const RulerEntry entries[] = {
            {0, 500, RULER_FIRSTINDENT, 0}, {0, 1000, RULER_LEFTINDENT, 0}, {0, 2000, RULER_RIGHTTAB, 0}};
        for (unsigned i = 0; i < 3; ++i) *RulerEntryAt(r, i) = entries[i];
        UnlockBlock(heap(), ruler);
    }
    std::vector<uint32_t> lines;
    for (const char* text : {"one", "two", "three", "four"})
        lines.push_back(AppendLine(text, {{RK_TEXT, 0}}));
    for (size_t i : {size_t{0}, size_t{1}, size_t{3}}) {
        LineRecord* line = LockLineRecord(doc(), heap(), PosBlock(lines[i]), PosOffset(lines[i]));
        line->mhRuler = ruler;
        line->fLineFlags |= LF_RULER;
        UnlockLineRecord(doc(), heap(), PosBlock(lines[i]));
    }
    es()->wUnit = 1000;
    Select(0, 0, 3, 4);
    const std::string body = Body(GetRtf());
    // Twice: for the first line, and again after the line without a ruler.
    EXPECT_EQ(Count(body, "\\li1440"), 2u) << body;
    EXPECT_EQ(Count(body, "\\fi-720"), 2u) << body;
    EXPECT_EQ(Count(body, "\\tqr\\tx2880"), 2u) << body;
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
        GetAtomName(first.key()->wFaceAtom, record.lf.lfFaceName, sizeof record.lf.lfFaceName);
    }
    const int16_t bold = FindOrAddFont(&record, 0x01, 2, FontTableOf(doc()));
    ASSERT_GT(bold, 0);
    AppendLine("ab", {{RK_TEXT, 1, 0, 0}, {RK_TEXT, 1, 0, static_cast<uint16_t>(bold)}});
    Select(0, 0, 0, 2);
    const std::string rtf = GetRtf();
    EXPECT_EQ(Count(rtf, "{\\f"), 1u + 2u) << "one table entry, two runs: " << rtf;
    EXPECT_EQ(rtf.find("\\f1"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\b\\f0"), std::string::npos) << "the second run is bold in the same face: " << rtf;
}

TEST_F(RtfExportTest, APictureIsWrittenAsAPictureGroup) {
    Type("ab");
    PutCaret(Walk()[0], 1, 0);
    ASSERT_EQ(InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, Dib24(4, 2), 0, 1, 0, 0), 1);
    Select(0, 0, 0, 3);
    const std::string body = Body(GetRtf());
    const size_t pict = body.find("{\\pict");
    ASSERT_NE(pict, std::string::npos) << body;
    EXPECT_LT(body.find(" a}"), pict);
    EXPECT_GT(body.find(" b}"), pict);
}

} // namespace
} // namespace kw::rtc::test
