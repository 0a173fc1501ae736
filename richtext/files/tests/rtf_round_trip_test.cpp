// A document written as RTF and read back into a fresh engine with header and footer comes
// back as it was: every line, run, ruler, field and picture of the body, header and footer.
#include <gtest/gtest.h>

#include <string>

#include "../../engine/tests/edit_fixture.h"
#include "../../print/tests/picture_bytes.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/files/rtf/rtf_import.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// A metafile of a header, a window extent of 300 x 200 and the end record, as hexadecimal text.
const char kMetafileHex[] = "0100090000031100000000000500000000000500000000000c02c8002c01030000000000";

// The block holds size() + 1 bytes so that the terminating NUL travels with the text, and its
// handle goes in the low word of lParam. SendMessage has returned before GlobalFree runs, so this
// helper keeps ownership of the block and frees it whatever the answer was. The test below takes 1
// as a successful insert.
LRESULT Paste(HWND hwnd, const std::string& rtf) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
    std::memcpy(GlobalLock(h), rtf.c_str(), rtf.size() + 1);
    GlobalUnlock(h);
    const LRESULT r = SendMessage(hwnd, VXM_INSERTRTF, 0, MAKELONG(h, 0));
    GlobalFree(h);
    return r;
}

// What Dump leaves out: the document information and every field's value.
std::string InfoAndValues(HWND hwnd) {
    BlockView v(hwnd);
    EditState* es = &v.es();
    MemoryManager* heap = es->lpHeap;
    std::string out;
    // A null handle is written as "-", so a missing entry ("-|") and an empty string ("|") compare
    // as different.
    for (MemHandle h : es->amhDocInfo) {
        const auto* p = h ? static_cast<const char*>(LockBlock(heap, h)) : nullptr;
        out += (p ? p : "-") + std::string("|");
        if (p) UnlockBlock(heap, h);
    }
    // Ten ids are tried from kFirstFieldId on, and an id without a value leaves no trace in the
    // result. FreeFieldRef runs in every round, even after a null value, to pair with its
    // LoadFieldRef.
    for (uint16_t id = kFirstFieldId; id < kFirstFieldId + 10; ++id) {
        if (const char* value = LoadFieldRef(&v->doc, es, heap, id, 0))
            out += std::to_string(id) + "=" + value + "|";
        FreeFieldRef(&v->doc, es, heap);
    }
    return out;
}

class RtfRoundTrip : public EditTest {
protected:
    // The header and footer handles are read from the body's edit state, so a test creates only
    // the body window.
    struct Parts {
        HWND body, header, footer;
    };
    Parts PartsOf(HWND body) {
        BlockView v(body);
        return {body, v.es().hwndHeader, v.es().hwndFooter};
    }
    int16_t Save(HWND hwnd, const char* name) {
        BlockView v(hwnd);
        return SaveRtf(hwnd, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, name, false, false,
                       nullptr);
    }
    int16_t Load(HWND hwnd, const char* name) {
        BlockView v(hwnd);
        return LoadRtfFile(hwnd, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr, name, false);
    }
};

// The paragraphs take turns with runs, alignment and spacing, tabs, line and page breaks, fields
// and a metafile. The "dib " paragraph holds no picture here: the test inserts the bitmap there
// after loading.
const std::string kDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\info{\\title Title}{\\subject Subject}{\\author Author}{\\keywords Keys}{\\doccomm Comment}"
    "{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5\\sec7}{\\revtim\\yr1996\\mo4\\dy11\\hr13\\min6\\sec8}}"
    "\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\deftab720"
    "\\pard\\ql\\f0\\fs20 Left {\\b\\f0\\fs24 bold} {\\i\\cf1 red italic}\\par"
    "\\pard\\qr\\sl360\\f1\\fs20 Right, one and a half\\par"
    "\\pard\\qc\\sl480\\f0\\fs20\\ul centred\\ul0  double\\par"
    "\\pard\\qj\\li720\\ri1440\\fi-360\\f0\\fs20 justified and indented\\par"
    "\\pard\\tx1440\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5760\\f0\\fs20 a\\tab b\\tab c\\tab 1.5\\par"
    "\\pard\\f0\\fs20 one line\\line next line\\par"
    "\\pard\\f0\\fs20 before the page\\par\\page"
    "\\pard\\f0\\fs20 named {\\field{\\*\\fldinst NAME}{\\fldrslt VALUE}} multi "
    "{\\field\\fldmuli{\\*\\fldinst LINES}{\\fldrslt{A}{B}}} fixed {\\field\\fldwidth1440{\\*\\fldinst WIDE}"
    "{\\fldrslt W}}\\par"
    "\\pard\\f0\\fs20 metafile {\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 " +
    std::string(kMetafileHex) +
    "} end\\par"
    "\\pard\\f0\\fs20 dib \\par"
    "\\pard\\f0\\fs20 last"
    "}";

TEST_F(RtfRoundTrip, ADocumentSurvivesSavingAndLoading) {
    const Parts a = PartsOf(Create(VXS_HEADERFOOTER));
    ASSERT_NE(a.header, 0);
    // The load that must fail comes first, and the same window then has to take the pastes and the
    // real load below.
    ASSERT_EQ(Load(a.body, "C:\\NONE.RTF"), -1);
    // The header and footer first: the file holds them first, and their field takes the first id.
    ASSERT_EQ(Paste(a.header, "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs16 page {\\field{\\*\\fldinst "
                              "PAGE}{\\fldrslt 1}} "
                              "{\\field\\fldmuli\\fldwidth720{\\*\\fldinst NOTE}{\\fldrslt n}}}"),
              1);
    ASSERT_EQ(Paste(a.footer, "{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs16\\qc footer}"), 1);
    writeFile("C:\\A.RTF", kDocument);
    ASSERT_EQ(Load(a.body, "C:\\A.RTF"), 0);
    ASSERT_EQ(SendMessage(a.body, VXM_SETCARETPOS, 4, 10), 1);
    {
        // The braces end this view before Save opens a view of its own on the same window.
        BlockView v(a.body);
        ASSERT_EQ(InsertBitmapObject(a.body, &v->doc, &v.es(), v.es().lpHeap, &v->selection, nullptr,
                                     Dib24(4, 2), 0, 1, 0, 0),
                  1);
    }
    ASSERT_EQ(Inconsistency(a.body), "");
    ASSERT_EQ(Save(a.body, "C:\\B.RTF"), 0);
    const Parts b = PartsOf(Create(VXS_HEADERFOOTER));
    // Window b is given nothing but the saved file, so what its header and footer hold must have
    // come through B.RTF.
    ASSERT_EQ(Load(b.body, "C:\\B.RTF"), 0);
    EXPECT_EQ(Dump(b.body), Dump(a.body)) << readFile("C:\\B.RTF");
    EXPECT_EQ(Dump(b.header), Dump(a.header));
    EXPECT_EQ(Dump(b.footer), Dump(a.footer));
    EXPECT_EQ(InfoAndValues(b.body), InfoAndValues(a.body));
    // The single digits of \mo3, \min5 and \sec7 are padded to two places in the stored date.
    EXPECT_NE(InfoAndValues(a.body).find("1995-03-10-12.05.07"), std::string::npos) << InfoAndValues(a.body);
    // The two \fldrslt groups {A}{B} become one value joined by CR LF. The "=" and "|" come from
    // InfoAndValues, so the match covers the whole value and not just a part of it.
    EXPECT_NE(InfoAndValues(a.body).find("=A\r\nB|"), std::string::npos) << InfoAndValues(a.body);
    for (HWND w : {b.body, b.header, b.footer}) EXPECT_EQ(Inconsistency(w), "");
    DestroyWindow(a.body);
    DestroyWindow(b.body);
}

} // namespace
} // namespace kw::rtc::test
