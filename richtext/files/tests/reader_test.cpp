/*
 * Feeds RTF documents to the filter and compares the callbacks that come back with literal lists.
 * Read runs one document from memory or from a file and leaves only that document's callbacks in
 * events_; Texts turns them into strings, Of picks those of one code, and Runs adds the character
 * format to each text. Most tables are run for both sources against the same list, so a difference
 * between the two ways of reading shows up as a failure. Tests that need the filter's handle or
 * its result create a filter and send the read message themselves.
 */
#include <cstring>
#include <string>
#include <vector>

#include "filter_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using Seq = std::vector<std::string>;
using Reader = FilterDesk;

const Source kSources[] = {Source::Memory, Source::File};

// Makes the variant with bare line feeds: "a\r\nb" becomes "a\nb". A document must give the same
// callbacks with either line end.
std::string Lf(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xC6 held in a signed char would be negative, and
    // c >> 4 would index in front of the table. As written it gives "c6".
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// A metafile of a header, a window extent of 300 x 200 and the end record.
std::string Metafile(uint16_t firstRecordWords = 5) {
    // Words are stored low byte first. The 34 bytes are 17 words, 9 of header, 5 of extent and 3
    // of end record, and the header's size field says 17 too. The height comes before the width:
    // 200, 0 is 200 and 0x2C, 1 is 0x12C, or 300. A firstRecordWords of 0 changes just the length
    // of the extent record, so a scan that steps by record length would stand still there.
    const uint8_t b[] = {
        1, 0, 9, 0,    0, 3,   17, 0,    0, 0, 0, 0, 5, 0, 0, 0, 0, 0, static_cast<uint8_t>(firstRecordWords),
        0, 0, 0, 0x0C, 2, 200, 0,  0x2C, 1, 3, 0, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

const char* const kDocument =
    "{\\rtf1\\ansi\\deff0\r\n"
    "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\r\n"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\stylesheet{\\s1\\b\\fs28 Heading;}}\r\n"
    "{\\info{\\title Report}{\\author Ann}{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5}}\r\n"
    "\\paperw12240\\paperh15840\\margl1800\\margr-10\r\n"
    "\\pard\\ql\\li720\\ri-720\\fi-360 \\f1\\fs20 Hello\\par\r\n"
    "{\\field{\\*\\fldinst DATE}{\\fldrslt 1.1.95}}\\par\r\n"
    "}";

TEST_F(Reader, ACompleteDocumentGivesItsCallbacksInOrder) {
    // Callbacks do not match the document's words one to one. \pard gives SL 0 and QL before its
    // own PARD, and the \ql after it gives the second QL. \ri-720 arrives as 720, while \margr-10
    // and \fi-360 keep their sign. The last \par has no text of its own in front of it, and an
    // empty TEXT comes before its PAR.
    const Seq expected = {
        "DEFF 0",
        "FONTTBL",
        "FONTENTRY 0 3 Times New Roman;",
        "FONTENTRY 1 1 Arial;",
        "ENDFONTTBL",
        "COLORTBL",
        "COLORENTRY 1 0000ff",
        "COLORENTRY 2 ff0000",
        "ENDCOLORTBL",
        "STYLESHEET",
        "STYLEENTRY 1 Heading;",
        "ENDSTYLESHEET",
        "INFO",
        "TITLE Report",
        "AUTHOR Ann",
        "CREATIM 1995-3-10 12:5:0",
        "ENDINFO",
        "PAPERW 12240",
        "PAPERH 15840",
        "MARGL 1800",
        "MARGR -10",
        "SL 0",
        "QL",
        "PARD",
        "QL",
        "LI 720",
        "RI 720",
        "FI -360",
        "TEXT Hello",
        "PAR",
        "FIELD",
        "IGNOREDEST",
        "FLDINST",
        "TEXT DATE",
        "ENDIGNOREDEST",
        "ENDFLDINST",
        "FLDRSLT",
        "TEXT 1.1.95",
        "ENDFLDRSLT",
        "ENDFIELD",
        "TEXT ",
        "PAR",
    };
    for (Source src : kSources) {
        for (const std::string& doc : {std::string(kDocument), Lf(kDocument)}) {
            EXPECT_EQ(Read(doc, src), 0) << SourceName(src);
            EXPECT_EQ(Texts(), expected) << SourceName(src);
            const auto text = Of(RTFN_TEXT);
            ASSERT_FALSE(text.empty());
            // Font 1 and size 20 come from \f1\fs20 just before Hello. The \fs28 of the style
            // sheet entry must not reach the body.
            EXPECT_EQ(text[0].format.font, 1);
            EXPECT_EQ(text[0].format.size, 20);
        }
    }
}

TEST_F(Reader, SmallDocumentsGiveTheCallbacksOfTheirWords) {
    // Several rows pin down behaviour that the words do not suggest. \landscape has no number and
    // arrives with 0. \scaps delivers its text in lower case, so "Mixed" becomes "mixed". Text
    // between two style entries gives no callback and must not disturb the name already collected.
    // A style name that follows an inner group is delivered without its semicolon, whereas a font
    // name in the same position keeps it.
    const struct Case {
        const char* name;
        const char* rtf;
        Seq texts;
    } cases[] = {
        {"text in the rtf token", "{\\rtf1 Hello}", {"TEXT Hello"}},
        {"plain text", "{\\rtf1\\ansi\\plain Hello}", {"TEXT Hello"}},
        {"a group restores its format", "{\\rtf1{\\b bold}plain}", {"TEXT bold", "TEXT plain"}},
        {"b0 clears, b1 sets", "{\\rtf1\\b1 x\\b0 y\\b z}", {"TEXT x", "TEXT y", "TEXT z"}},
        {"header text goes to the header", "{\\rtf1{\\header Text}}", {"HEADER", "TEXT Text", "ENDHEADER"}},
        {"caps upper, small caps lower",
         "{\\rtf1\\caps Mixed\\caps0\\scaps Mixed}",
         {"TEXT MIXED", "TEXT mixed"}},
        {"control symbol hyphen", "{\\rtf1\\-abc}", {"TEXT abc"}},
        {"page and table words",
         "{\\rtf1\\pgnstart3\\landscape\\trowd\\trgaph108\\cellx2000\\intbl\\cell\\row\\page}",
         {"PGNSTART 3", "LANDSCAPE 0", "TROWD", "TRGAPH 108", "CELLX 2000", "INTBL", "CELL", "ROW", "PAGE"}},
        {"lang and tabs",
         "{\\rtf1\\lang1031\\tqr\\tqc\\tqdec\\tx720\\tab x}",
         {"LANG 1031", "TQR", "TQC", "TQDEC", "TX 720", "TEXT ", "TAB", "TEXT x"}},
        {"versions",
         "{\\rtf1{\\info{\\version70000}{\\vern65538}}}",
         {"INFO", "VERSION 70000", "VERN 65538", "ENDINFO"}},
        {"pntext", "{\\rtf1{\\pntext\\plain 1.}after}", {"PNTEXT", "TEXT 1.", "ENDPNTEXT", "TEXT after"}},
        {"field words",
         "{\\rtf1{\\field\\flddirty\\fldmuli\\fldwidth300}}",
         {"FIELD", "FLDDIRTY", "FLDMULI", "FLDWIDTH 300", "ENDFIELD"}},
        {"a picture in a field gives the field back",
         "{\\rtf1{\\field{\\pict}\\plain x}\\plain y}",
         {"FIELD", "PICT", "TEXT x", "ENDFIELD", "TEXT y"}},
        {"a style name outlives the tokens after it",
         "{\\rtf1{\\stylesheet{\\s1\\fs20 Heading;}overwriting text{\\s2\\fs20 B;}}}",
         {"STYLESHEET", "STYLEENTRY 1 Heading;", "STYLEENTRY 2 B;", "ENDSTYLESHEET"}},
        {"a font name after an inner group",
         "{\\rtf1{\\fonttbl{\\f0\\froman{\\*\\panose 0202}Times New Roman;}}}",
         {"FONTTBL", "IGNOREDEST", "ENDIGNOREDEST", "FONTENTRY 0 3 Times New Roman;", "ENDFONTTBL"}},
        {"a style name after an inner group",
         "{\\rtf1{\\stylesheet{\\s1\\fs20{\\*\\k x}Heading;}{\\s2\\fs20 B;}}}",
         {"STYLESHEET", "IGNOREDEST", "ENDIGNOREDEST", "STYLEENTRY 1 Heading", "STYLEENTRY 2 B;",
          "ENDSTYLESHEET"}},
        {"unknown word in the body", "{\\rtf1\\zzz text}", {"TEXT text"}},
        {"style-sheet b0 still sets",
         "{\\rtf1{\\stylesheet{\\s2\\b0 Name;}}}",
         {"STYLESHEET", "STYLEENTRY 2 Name;", "ENDSTYLESHEET"}},
    };
    for (const Case& c : cases)
        for (Source src : kSources) {
            Read(c.rtf, src);
            EXPECT_EQ(Texts(), c.texts) << c.name << " (" << SourceName(src) << ")";
        }
}

// Each delivered text with its format: "text/attributes/font/colour"; breaks as their names.
Seq Runs(const std::vector<Event>& events) {
    Seq out;
    for (const Event& e : events) {
        if (e.code == RTFN_PAR || e.code == RTFN_TAB || e.code == RTFN_LINE) out.push_back(e.text);
        // "TEXT " is five characters long, so a string of that length is an empty text, such as
        // the one sent ahead of a break. Skipping it keeps the lists to visible runs and breaks,
        // and substr(5) cuts off the same prefix.
        if (e.code != RTFN_TEXT || e.text.size() <= 5) continue;
        out.push_back(e.text.substr(5) + "/" + std::to_string(e.format.attributes) + "/" +
                      std::to_string(e.format.font) + "/" + std::to_string(e.format.colour));
    }
    return out;
}

TEST_F(Reader, TextThatOtherWritersProduceComesThroughWithItsFormat) {
    // In the run strings italic counts 1, bold 2 and underline 64, and a font of -1 means that no
    // font word has been seen. "y/64/3/4" is therefore y, underlined, in font 3 and colour 4.
    const struct Case {
        const char* name;
        std::string rtf;
        // Where a byte such as \x93 is followed by a letter from a to f, the literal has to be
        // split in two, since a hex escape in C++ takes in all the hex digits after it.
        Seq runs;
    } cases[] = {
        {"text right after an opening brace", "{\\rtf1{Hello} world}", {"Hello/0/-1/0", " world/0/-1/0"}},
        {"a comma ends a word", "{\\rtf1\\b0, plain}", {", plain/0/-1/0"}},
        {"escaped bytes after a word", "{\\rtf1\\i\\'e9t\\'e9}", {"\xE9t\xE9/1/-1/0"}},
        {"a paragraph before a comma", "{\\rtf1 a\\par, b}", {"a/0/-1/0", "PAR", ", b/0/-1/0"}},
        {"a tab ends a word", "{\\rtf1\\b\tx}", {"TAB", "x/2/-1/0"}},
        {"text after a style number", "{\\rtf1\\s1 styled}", {"styled/0/-1/0"}},
        {"text after a page value", "{\\rtf1\\margl10 text}", {"text/0/-1/0"}},
        {"a semicolon in the body", "{\\rtf1\\plain a{\\b b};c}", {"a/0/-1/0", "b/2/-1/0", ";c/0/-1/0"}},
        {"a blank between groups", "{\\rtf1{\\b bold} {\\i it}}", {"bold/2/-1/0", " /0/-1/0", "it/1/-1/0"}},
        {"a line end after a group is no blank", "{\\rtf1{\\b x}\r\n{\\i y}}", {"x/2/-1/0", "y/1/-1/0"}},
        {"a line end inside text is no blank", "{\\rtf1\\plain one\r\ntwo}", {"onetwo/0/-1/0"}},
        {"backslash and a line end",
         "{\\rtf1\\plain a\\\r\nb\\\nc}",
         {"a/0/-1/0", "PAR", "b/0/-1/0", "PAR", "c/0/-1/0"}},
        {"unicode in the code page",
         "{\\rtf1\\plain \\u8220\\'93q\\u8221?}",
         {"\x93q/0/-1/0", "\x94/0/-1/0"}},
        {"unicode outside it keeps its fallback", "{\\rtf1\\plain \\u1234?x}", {"?x/0/-1/0"}},
        {"a fallback of two", "{\\rtf1\\uc2\\u8212--x}", {"\x97x/0/-1/0"}},
        {"the fallback count ends with its group",
         "{\\rtf1{\\uc2 a}\\u8212?x}",
         {"a/0/-1/0", "\x97x/0/-1/0"}},
        {"quotes, dashes, bullet and the fixed blanks",
         "{\\rtf1\\ldblquote a\\rdblquote\\lquote\\rquote\\endash\\emdash\\bullet\\~\\_}",
         {"\x93"
          "a/0/-1/0",
          "\x94/0/-1/0", "\x91/0/-1/0", "\x92/0/-1/0", "\x96/0/-1/0", "\x97/0/-1/0", "\x95\xA0-/0/-1/0"}},
        {"b sets and b0 clears",
         "{\\rtf1\\b on\\b0 off\\b again}",
         {"on/2/-1/0", "off/0/-1/0", "again/2/-1/0"}},
        {"a group restores font and colour",
         "{\\rtf1\\f1\\cf2 x{\\f3\\cf4\\ul y}z}",
         {"x/0/1/2", "y/64/3/4", "z/0/1/2"}},
        {"a number belongs to its word alone", "{\\rtf1\\fs Size 12}", {"Size 12/0/-1/0"}},
        {"header text", "{\\rtf1{\\header Text}}", {"Text/0/-1/0"}},
    };
    for (const Case& c : cases)
        for (Source src : kSources) {
            Read(c.rtf, src);
            EXPECT_EQ(Runs(events_), c.runs) << c.name << " (" << SourceName(src) << ")";
        }
}

TEST_F(Reader, ASemicolonAfterTheColourTableWordEndsItsFirstEntry) {
    for (Source src : kSources) {
        // The bare semicolon closes entry 0, which gives no callback, so the reported numbers
        // start at 1. Red sits in the low byte of a colour value, which is why \red255 is printed
        // as 0000ff and \blue255 as ff0000.
        Read("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}", src);
        EXPECT_EQ(Texts(), (Seq{"COLORTBL", "COLORENTRY 1 0000ff", "COLORENTRY 2 ff0000", "ENDCOLORTBL"}))
            << SourceName(src);
    }
}

TEST_F(Reader, AFontEntryWithoutAFamilyKeepsItsName) {
    for (Source src : kSources) {
        // A missing family is reported as 0 and \fnil as 7, so the parent can tell the two apart.
        // \fcharset gives no callback of its own.
        Read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fnil\\fcharset0 Courier New;}}}", src);
        EXPECT_EQ(Texts(),
                  (Seq{"FONTTBL", "FONTENTRY 0 0 Arial;", "FONTENTRY 1 7 Courier New;", "ENDFONTTBL"}))
            << SourceName(src);
    }
}

TEST_F(Reader, FormatValuesFollowTheirWords) {
    for (Source src : kSources) {
        Read("{\\rtf1\\plain\\fs24\\super a\\fs2\\dn4\\super b\\up6 c\\sub d}", src);
        const auto t = Of(RTFN_TEXT);
        ASSERT_EQ(t.size(), 4u) << SourceName(src);
        EXPECT_EQ(t[0].format.raise, 8);
        EXPECT_EQ(t[1].format.raise, 0) << "size 2 raises by nothing";
        EXPECT_EQ(t[1].format.lower, 4) << "and leaves the lower value";
        EXPECT_EQ(t[2].format.raise, 6);
        EXPECT_EQ(t[2].format.lower, 0);
        Read("{\\rtf1{\\stylesheet{\\s3\\qc\\li100\\ri-200\\fs30\\sbasedon1\\snext3 Body;}}}", src);
        // The formatting words inside a style entry must neither split it nor add entries: one
        // group gives one callback.
        ASSERT_EQ(Of(RTFN_STYLEENTRY).size(), 1u);
    }
}

TEST_F(Reader, EmptyForeignUnopenableAndTruncatedInputGiveTheirResults) {
    // The result is the parent's answer to DONE or OPENFAILED, and 0 when neither is sent. Input
    // that is not RTF counts as done at once. A document cut off inside or just after an inner
    // group returns 0 without DONE, although its text was delivered, while one that breaks off in
    // text at the outer level does send DONE. The brace that closes the document ends the read, so
    // nothing after it is delivered.
    const struct Case {
        const char* name;
        const char* rtf; // nullptr: no such file
        LRESULT result;  // the test parent answers 11 to DONE and 4 to OPENFAILED
        Seq texts;
    } cases[] = {
        {"empty file", "", 11, {"DONE"}},
        {"not RTF", "Hello {\\rtf1}", 11, {"DONE"}},
        {"no rtf word", "{\\ansi x}", 11, {"DONE"}},
        {"no such file", nullptr, 4, {"OPENFAILED"}},
        {"ends inside a group", "{\\rtf1{\\b bold", 0, {"TEXT bold"}},
        {"ends after a group", "{\\rtf1{\\b bold}", 0, {"TEXT bold"}},
        {"ends in text at the top level", "{\\rtf1\\par text", 11, {"TEXT ", "PAR", "TEXT text", "DONE"}},
        {"stray closing brace", "{\\rtf1 x}}\\par more}", 0, {"TEXT x"}},
    };
    for (const Case& c : cases) {
        const HWND f = Filter();
        // Read is not used here because the result of the message is wanted, so callbacks left
        // from the previous case have to be dropped by hand.
        events_.clear();
        if (c.rtf) writeFile("C:\\IN.RTF", c.rtf);
        EXPECT_EQ(Send(f, RTFM_READFILE, 0, reinterpret_cast<LPARAM>(c.rtf ? "C:\\IN.RTF" : "C:\\NONE.RTF")),
                  c.result)
            << c.name;
        EXPECT_EQ(Texts(), c.texts) << c.name;
        DestroyWindow(f);
    }
}

TEST_F(Reader, ProgressArrivesInFivePercentSteps) {
    // The start is 7 characters and each \tx1 adds 4, so 247 of them make 995. The brace and four
    // blanks bring the file to 1000 bytes, where a step of five percent is 50 bytes.
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 995) rtf += "\\tx1";
    rtf += "}";
    rtf.resize(1000, ' ');
    Read(rtf, Source::File);
    std::vector<LPARAM> percents;
    for (const Event& e : Of(RTFN_PROGRESS)) percents.push_back(e.value);
    ASSERT_GE(percents.size(), 15u);
    EXPECT_LE(percents.size(), 20u);
    // The values have to run 5, 10, 15 and so on with no step skipped or repeated. Twenty steps
    // reach 100, hence the upper limit above; the lower one allows the read to end before the last
    // steps are reported.
    for (size_t i = 0; i < percents.size(); ++i) EXPECT_EQ(percents[i], static_cast<LPARAM>(5 * (i + 1)));
    Read(rtf, Source::Memory);
    EXPECT_TRUE(Of(RTFN_PROGRESS).empty()) << "no progress from memory";
}

TEST_F(Reader, FormatsAfterGroupsNestedSixDeepAreRestoredExactly) {
    const char* rtf =
        "{\\rtf1\\plain\\fs20 {\\b A{\\i\\fs22 B{\\ul C{\\strike\\fs40 D{\\caps\\cf2 E{\\v F}g}h}i}j}k}l}";
    // Each nested group adds one bit: bold 0x02, italic 0x01, underline 0x40, strike 0x04, caps
    // 0x10 and hidden 0x20, which gives 0x77 for F. The letters after it must take the bits off
    // again in reverse order. The g in the document is expected as G because \caps is still on
    // there, and h is lower case because that group has closed.
    const struct {
        const char* text;
        uint16_t attributes;
        int16_t size;
    } expected[] = {
        {"A", 0x02, 20}, {"B", 0x03, 22}, {"C", 0x43, 22}, {"D", 0x47, 40}, {"E", 0x57, 40}, {"F", 0x77, 40},
        {"G", 0x57, 40}, {"h", 0x47, 40}, {"i", 0x43, 22}, {"j", 0x03, 22}, {"k", 0x02, 20}, {"l", 0x00, 20},
    };
    for (Source src : kSources) {
        Read(rtf, src);
        const auto t = Of(RTFN_TEXT);
        ASSERT_EQ(t.size(), std::size(expected)) << SourceName(src);
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].text, std::string("TEXT ") + expected[i].text) << i;
            EXPECT_EQ(t[i].format.attributes, expected[i].attributes) << expected[i].text;
            EXPECT_EQ(t[i].format.size, expected[i].size) << expected[i].text;
        }
        // \cf2 is set in the caps group and inherited by F, and by the last letter the colour must
        // be back at 0.
        EXPECT_EQ(t[5].format.colour, 2);
        EXPECT_EQ(t[11].format.colour, 0);
    }
}

TEST_F(Reader, AnIgnorableGroupEndsAtItsOwnClosingBrace) {
    // Text in an ignorable group is still delivered, and the parent can recognise it only by the
    // pair of callbacks around it. Nested ignorable groups each announce their start, but a single
    // end is sent when the outer one closes, so starts and ends cannot be counted against each
    // other. When \* precedes a known word such as \fldinst, one brace ends both, with
    // ENDIGNOREDEST first.
    const struct Case {
        const char* rtf;
        Seq texts;
    } cases[] = {
        {"{\\rtf1{\\*\\xyz hidden}after}", {"IGNOREDEST", "TEXT hidden", "ENDIGNOREDEST", "TEXT after"}},
        {"{\\rtf1{\\b{\\*\\xyz hidden} shown}}",
         {"IGNOREDEST", "TEXT hidden", "ENDIGNOREDEST", "TEXT  shown"}},
        {"{\\rtf1{\\*\\a{\\*\\b x}y}z}",
         {"IGNOREDEST", "IGNOREDEST", "TEXT x", "TEXT y", "ENDIGNOREDEST", "TEXT z"}},
        {"{\\rtf1{\\field{\\*\\fldinst A}{\\fldrslt B}}}",
         {"FIELD", "IGNOREDEST", "FLDINST", "TEXT A", "ENDIGNOREDEST", "ENDFLDINST", "FLDRSLT", "TEXT B",
          "ENDFLDRSLT", "ENDFIELD"}},
    };
    for (const Case& c : cases)
        for (Source src : kSources) {
            Read(c.rtf, src);
            EXPECT_EQ(Texts(), c.texts) << c.rtf << " (" << SourceName(src) << ")";
        }
}

TEST_F(Reader, PicturesGiveTheirBitsAndExtent) {
    const std::string wmf = Metafile();
    std::string placeable = "\xD7\xCD\xC6\x9A";
    // With the four bytes above this makes the 22 bytes of a placeable header. The filler is not
    // zero, so a header that was never copied cannot pass the comparison at the end of the test.
    placeable += std::string(18, '\x01');
    // Four pixels of one bit fit in a row of 2 bytes, and two rows make the 4 bytes given here.
    // The blank between the hex groups is not data.
    const std::string bitmap = "{\\pict\\wbitmap0\\picw4\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2"
                               "\\picwgoal60\\pichgoal30 c000 3000}";
    // The extent of a metafile comes from its own extent record, so 300x200 is expected even where
    // the words say 100 and 50. A bitmap whose row does not hold its pixels gives no callback: 40
    // pixels need 5 bytes, not 2. The huge bitmap needs 120000 bytes a row, and -11072 is that
    // number cut to 16 bits, so a check done in 16 bits would accept it.
    const struct Case {
        const char* name;
        std::string rtf;
        Seq texts;
        // The bits as the parent receives them, without any placeable header. Bitmap data contains
        // zero bytes, so those strings are built with an explicit length. In "c03" the unpaired
        // digit adds nothing and the rest of the four bytes is zero.
        std::string bytes;
    } cases[] = {
        {"metafile",
         "{\\rtf1{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 " + Hex(wmf) + "}after}",
         {"PICT", "PICTMETAFILE 300x200", "TEXT after"},
         wmf},
        {"placeable metafile",
         "{\\rtf1{\\pict\\wmetafile8\\picw100\\pich50\\pichgoal750 " + Hex(placeable + wmf) + "}after}",
         {"PICT", "PICTMETAFILE 300x200", "TEXT after"},
         wmf},
        {"data right after the height",
         "{\\rtf1{\\pict\\wmetafile8\\picw100\\pich50 " + Hex(wmf) + "}after}",
         {"PICT", "PICTMETAFILE 300x200", "TEXT after"},
         wmf},
        {"data after an inner group",
         "{\\rtf1{\\pict\\wmetafile8{\\*\\blipuid 12ab}" + Hex(wmf) + "}}",
         {"PICT", "IGNOREDEST", "ENDIGNOREDEST", "PICTMETAFILE 300x200"},
         wmf},
        {"words after an inner group keep the data",
         "{\\rtf1{\\pict\\wmetafile8\\picwgoal1 " + Hex(wmf) + "{\\*\\x} trailing}}",
         {"PICT", "IGNOREDEST", "ENDIGNOREDEST", "PICTMETAFILE 300x200"},
         wmf},
        {"zero-size record",
         "{\\rtf1{\\pict\\wmetafile8\\picwgoal1 " + Hex(Metafile(0)) + "}}",
         {"PICT", "PICTMETAFILE 0x0"},
         Metafile(0)},
        {"bitmap with text after it",
         "{\\rtf1" + bitmap + "after}",
         {"PICT", "PICTBITMAP 4x2", "TEXT after"},
         std::string("\xC0\x00\x30\x00", 4)},
        {"odd hex",
         "{\\rtf1{\\pict\\wbitmap0\\picw4\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2\\picwgoal1 c03}}",
         {"PICT", "PICTBITMAP 4x2"},
         std::string("\xC0\x00\x00\x00", 4)},
        {"width bytes that do not fit",
         "{\\rtf1{\\pict\\wbitmap0\\picw40\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2\\picwgoal1 "
         "c0}x}",
         {"PICT", "TEXT x"},
         ""},
        {"huge bitmap",
         "{\\rtf1{\\pict\\wbitmap0\\picw30000\\pich30000\\wbmbitspixel32\\wbmplanes1\\wbmwidthbytes-11072"
         "\\picwgoal1 c0}x}",
         {"PICT", "TEXT x"},
         ""},
        {"no dimensions", "{\\rtf1{\\pict\\wbitmap0\\picwgoal1 c0}x}", {"PICT", "TEXT x"}, ""},
        {"no data", "{\\rtf1{\\pict\\wmetafile8\\picw1}x}", {"PICT", "TEXT x"}, ""},
    };
    for (const Case& c : cases)
        for (Source src : kSources) {
            Read(c.rtf, src);
            EXPECT_EQ(Texts(), c.texts) << c.name << " (" << SourceName(src) << ")";
            for (const Event& e : events_) {
                // Where no picture is expected this loop compares nothing, and the list of texts
                // above is what shows that the picture was dropped.
                if (e.code != RTFN_PICTMETAFILE && e.code != RTFN_PICTBITMAP) continue;
                EXPECT_EQ(Hex(e.bytes), Hex(c.bytes)) << c.name;
            }
        }
    Read("{\\rtf1{\\pict\\wmetafile8\\picwgoal1 " + Hex(placeable + wmf) + "}}", Source::Memory);
    ASSERT_EQ(Of(RTFN_PICTMETAFILE).size(), 1u);
    EXPECT_EQ(std::memcmp(Of(RTFN_PICTMETAFILE)[0].picture.placeableHeader, placeable.data(), 22), 0);
    // The same picture without the header must report 22 zero bytes, with nothing carried over
    // from the read before.
    Read("{\\rtf1{\\pict\\wmetafile8\\picwgoal1 " + Hex(wmf) + "}}", Source::Memory);
    const uint8_t zero[22] = {};
    EXPECT_EQ(std::memcmp(Of(RTFN_PICTMETAFILE)[0].picture.placeableHeader, zero, 22), 0);
}

TEST_F(Reader, AFilterDestroyedDuringARead) {
    // The parent destroys the filter from a callback: the read stops and everything is released.
    for (Source src : kSources) {
        onEvent_ = [](HWND filter, const Event& e) {
            if (e.code == RTFN_TEXT) DestroyWindow(filter);
        };
        // The picture comes first so that the read has already handled picture data when the
        // window goes. Its two bytes are too short for a metafile header, which gives the 0x0
        // extent.
        Read("{\\rtf1{\\pict\\wmetafile8 0100}{\\b one}{\\i two}\\par three}", src);
        onEvent_ = nullptr;
        EXPECT_EQ(Texts(), (Seq{"PICT", "PICTMETAFILE 0x0", "TEXT one"})) << SourceName(src);
        // For the file source this shows that the file is closed even though the window that
        // started the read no longer exists.
        EXPECT_EQ(ext::OpenFileCount(), 0);
    }
}

TEST_F(Reader, GetArgOutsideACallbackAnswersTheLastArgument) {
    const HWND f = Filter();
    // \tqr comes last but passes no argument, so the value stored for \paperw has to survive its
    // callback.
    Send(f, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>("{\\rtf1\\paperw12240\\tqr}"));
    EXPECT_EQ(Send(f, RTFM_GETARG, 0, 0), 12240) << "TQR carries no argument";
    DestroyWindow(f);
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

TEST_F(Reader, AReadThatCannotHaveItsWorkBlockStopsEarly) {
    writeFile("C:\\IN.RTF", "{\\rtf1 x}");
    // The file and the filter are made before the fault is armed, so the count of blocks begins
    // with the read itself.
    const HWND f = Filter();
    // The stream's buffer is the first block of the read, the work block the second.
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {2, false, nullptr, 0, 0});
    // The file has already been opened when the allocation fails. The parent still gets DONE, and
    // its answer of 11 is the result, just as for input that is not RTF.
    EXPECT_EQ(Send(f, RTFM_READFILE, 0, reinterpret_cast<LPARAM>("C:\\IN.RTF")), 11);
    ext::DisarmFault(ext::FaultPoint::GlobalAlloc);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"DONE"}));
    EXPECT_EQ(ext::OpenFileCount(), 0);
    DestroyWindow(f);
}

} // namespace
} // namespace kw::rtc::test
