/*
 * Drives a filter window with RTFM_ messages and compares the RTF text it produces, byte for byte,
 * in file mode and in memory mode. Writer::Write brackets a list of steps with RTFM_BEGIN and
 * RTFM_END, then takes the result from kFile or from the bytes of the RTFN_RTFREADY notification.
 * Notifications gather in the fixture's events_, which tests clear when only later ones should
 * count. Tests that arm faults or stop halfway send their messages directly, because they must act
 * between BEGIN and END.
 */
#include <cstring>

#include "filter_fixture.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

constexpr const char* kFile = "C:\\OUT.RTF";
constexpr const char* kHead = "{\\rtf1\\ansi";

RtfRunRecord MakeRun(uint16_t attributes, int16_t font, int16_t size, int16_t colour, int16_t raise,
                     int16_t lower, const char* text) {
    return {attributes,
            font,
            size,
            colour,
            raise,
            lower,
            const_cast<char*>(text),
            text ? static_cast<int32_t>(std::strlen(text)) : 0};
}

// The wParam is not part of a step: Write passes the output mode there for each message.
struct Step {
    UINT msg;
    LPARAM l;
};

class Writer : public FilterDesk {
protected:
    // Writes the steps between RTFM_BEGIN and RTFM_END; answers the output without the opening
    // and closing text, and each step's answer.
    std::string Write(bool memory, const std::vector<Step>& steps, std::vector<LRESULT>* answers = nullptr) {
        const HWND f = Filter();
        const WPARAM mode = memory ? kRtfMemoryMode : kRtfFileMode;
        // In file mode lParam carries the file name; in memory mode there is none and 0 is passed.
        EXPECT_EQ(Send(f, RTFM_BEGIN, mode, memory ? 0 : reinterpret_cast<LPARAM>(kFile)), 1);
        for (const Step& s : steps) {
            const LRESULT r = Send(f, s.msg, mode, s.l);
            if (answers) answers->push_back(r);
        }
        // Drops what the steps reported, so the count of RTFN_RTFREADY below covers END alone.
        events_.clear();
        EXPECT_EQ(Send(f, RTFM_END, mode, 0), 1);
        DestroyWindow(f);
        std::string out;
        if (memory) {
            const auto ready = Of(RTFN_RTFREADY);
            if (ready.size() != 1) return "<no block>";
            out = ready[0].bytes;
            EXPECT_EQ(out.back(), '\0') << "the text ends in a NUL";
            // The NUL is counted in the block's bytes. It is removed here so that both modes can
            // be compared with the same expected text.
            out.pop_back();
        } else {
            out = readFile(kFile);
        }
        // A wrong frame comes back as marked text with the whole output in it, so the caller's
        // comparison fails and shows what was written.
        if (out.rfind(kHead, 0) != 0 || out.back() != '}') return "<framing: " + out + ">";
        // The head has 11 characters and the closing brace 1. For {\rtf1\ansi\pard}, 17 characters
        // long, this leaves 17 - 11 - 1 = 5, which is \pard.
        return out.substr(std::strlen(kHead), out.size() - std::strlen(kHead) - 1);
    }
};

TEST_F(Writer, EveryConstructWritesItsBytesInFileAndMemoryMode) {
    // Braces in the text must come out escaped, and one space ends the last control word before
    // the text begins.
    static const RtfRunRecord boldItalic = MakeRun(kRtfBold | kRtfItalic, 0, 24, 1, 0, 0, "a{b}");
    // CR LF has to count as one break and become \par, while a lone LF becomes \line; the trailing
    // backslash is doubled.
    static const RtfRunRecord lines = MakeRun(0, -1, -1, -1, 0, 0, "x\r\ny\nz\\");
    static const RtfRunRecord raised = MakeRun(kRtfUnderline | kRtfHidden, -1, -1, -1, 6, 0, "t");
    // With a null text the space after the last control word is missing too, so the group ends
    // directly after \f2.
    static const RtfRunRecord noLower =
        MakeRun(kRtfStrike | kRtfSmallCaps | kRtfCaps, 2, -1, -1, 0, -1, nullptr);
    static const RtfRunRecord umlauts =
        MakeRun(0, -1, -1, -1, 0, 0, "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80\x93\xE9\xFF");
    static const RtfRunRecord plain = MakeRun(0, -1, -1, -1, 0, 0, nullptr);
    // The length 5 covers the bare name, and the expected font table has a semicolon that the
    // filter adds.
    static const RtfFontRecord arial{1, kRtfSwiss, 5, const_cast<char*>("Arial")};
    // Index 3 as the first entry makes the filter write a lone semicolon for each of the entries
    // 0, 1 and 2. The next record has index 4, follows directly and needs no filler.
    static const RtfColorRecord red{3, RGB(255, 0, 0)};
    static const RtfColorRecord next{4, RGB(1, 2, 3)};
    // The length 10 includes the semicolon at the end of the name, unlike the font record, where
    // the filter adds it. The 1031 leaves no trace in the expected text.
    static const RtfStyleRecord heading{1,  1031, kRtfBold, 3,  0,  28,
                                        -1, 0,    0,        -1, 10, const_cast<char*>("Heading 1;")};
    // Nine bytes: M, a, 0xDF, {, x, }, CR, LF and z. In information texts CR LF stays as it is,
    // where a text run would turn it into \par.
    static const RtfInfoText title{9, const_cast<char*>("Ma\xDF{x}\r\nz")};
    // The -1 for the seconds leaves \sec out of the written date.
    static const RtfDateRecord date{1995, 3, 10, 12, 5, -1};
    auto rec = [](const void* p) { return reinterpret_cast<LPARAM>(p); };
    // In file mode the filter puts a CR LF of its own before the tables, the information group,
    // \par, \page, \trowd and \intbl. In memory mode it adds none, so cases with one of these need
    // both texts.
    const struct Case {
        const char* name;
        // Plain numbers travel in lParam, and indents are read as signed 16-bit values: 0xFE98 is
        // 65176, and 65176 - 65536 gives \fi-360; in the same way 0xFF94 gives \trleft-108. For
        // RTFM_LANDSCAPE, 1 writes \landscape and 102 writes \landscape0.
        std::vector<Step> steps;
        const char* file;
        const char* memory; // nullptr: the same bytes as the file
    } cases[] = {
        {"run with bold and italic",
         {{RTFM_TEXTRUN, rec(&boldItalic)}},
         "{\\b\\i\\f0\\fs24\\cf1\\up0\\dn0 a\\{b\\}}",
         nullptr},
        {"CR LF once, lone LF", {{RTFM_TEXTRUN, rec(&lines)}}, "{\\up0\\dn0 x\\par y\\line z\\\\}", nullptr},
        {"raise only", {{RTFM_TEXTRUN, rec(&raised)}}, "{\\v\\ul\\up6 t}", nullptr},
        {"no lower, no text", {{RTFM_TEXTRUN, rec(&noLower)}}, "{\\strike\\scaps\\caps\\f2}", nullptr},
        {"every byte from 0x80 up escaped",
         {{RTFM_TEXTRUN, rec(&umlauts)}},
         "{\\up0\\dn0 \\'c4\\'d6\\'dc\\'e4\\'f6\\'fc\\'df\\'80\\'93\\'e9\\'ff}",
         nullptr},
        {"font table",
         {{RTFM_FONTTBL, 0}, {RTFM_FONTENTRY, rec(&arial)}, {RTFM_ENDFONTTBL, 0}},
         "\r\n{\\fonttbl{\\f1\\fswiss Arial;}}",
         "{\\fonttbl{\\f1\\fswiss Arial;}}"},
        {"colour table",
         {{RTFM_COLORTBL, 0},
          {RTFM_COLORENTRY, rec(&red)},
          {RTFM_COLORENTRY, rec(&next)},
          {RTFM_ENDCOLORTBL, 0}},
         "\r\n{\\colortbl;;;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}",
         "{\\colortbl;;;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}"},
        {"style sheet",
         {{RTFM_STYLESHEET, 0}, {RTFM_STYLEENTRY, rec(&heading)}, {RTFM_ENDSTYLESHEET, 0}},
         "\r\n{\\stylesheet{\\s1\\b\\qc\\f0\\fs28\\snext0\\li0 Heading 1;}}",
         "{\\stylesheet{\\s1\\b\\qc\\f0\\fs28\\snext0\\li0 Heading 1;}}"},
        {"info",
         {{RTFM_INFO, 0},
          {RTFM_TITLE, rec(&title)},
          {RTFM_CREATIM, rec(&date)},
          {RTFM_VERSION, 70000},
          {RTFM_VERN, 1},
          {RTFM_ENDINFO, 0}},
         "\r\n{\\info{\\title "
         "Ma\\'df\\{x\\}\r\nz}{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5}{\\version70000}{\\vern1}}",
         "{\\info{\\title "
         "Ma\\'df\\{x\\}\r\nz}{\\creatim\\yr1995\\mo3\\dy10\\hr12\\min5}{\\version70000}{\\vern1}}"},
        {"info texts",
         {{RTFM_SUBJECT, rec(&title)}, {RTFM_OPERATOR, rec(&title)}},
         "{\\subject Ma\\'df\\{x\\}\r\nz}{\\operator Ma\\'df\\{x\\}\r\nz}",
         nullptr},
        {"page values",
         {{RTFM_PAPERW, 12240},
          {RTFM_PAPERH, 15840},
          {RTFM_MARGL, 1800},
          {RTFM_MARGR, 1800},
          {RTFM_MARGT, 1440},
          {RTFM_MARGB, 1440},
          {RTFM_PGNSTART, 1},
          {RTFM_FOOTERY, 720},
          {RTFM_HEADERY, 720},
          {RTFM_DEFTAB, 720},
          {RTFM_DEFF, 0}},
         "\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\pgnstart1\\footery720"
         "\\headery720\\deftab720\\deff0",
         nullptr},
        {"landscape", {{RTFM_LANDSCAPE, 102}, {RTFM_LANDSCAPE, 1}}, "\\landscape0\\landscape", nullptr},
        {"paragraph",
         {{RTFM_PARD, 0},
          {RTFM_STYLE, 2},
          {RTFM_QL, 0},
          {RTFM_QR, 0},
          {RTFM_QC, 0},
          {RTFM_QJ, 0},
          {RTFM_LI, 720},
          {RTFM_RI, 0},
          {RTFM_FI, 0xFE98},
          {RTFM_SL, 240}},
         "\\pard\\s2\\ql\\qr\\qc\\qj\\li720\\ri0\\fi-360\\sl240",
         nullptr},
        {"tabs",
         {{RTFM_TQR, 0}, {RTFM_TQC, 0}, {RTFM_TQDEC, 0}, {RTFM_TX, 1440}},
         "\\tqr\\tqc\\tqdec\\tx1440",
         nullptr},
        {"breaks without a format",
         {{RTFM_TAB, 0}, {RTFM_PAR, 0}, {RTFM_LINE, 0}, {RTFM_PAGE, 0}},
         "\\tab{\r\n\\par}{\\line}\r\n\\page",
         "\\tab{\\par}{\\line}\\page"},
        {"breaks in a format",
         {{RTFM_TAB, rec(&plain)}, {RTFM_PAR, rec(&plain)}, {RTFM_LINE, rec(&plain)}},
         "{\\up0\\dn0\\tab}{\\up0\\dn0\r\n\\par}{\\up0\\dn0\\line}",
         "{\\up0\\dn0\\tab}{\\up0\\dn0\\par}{\\up0\\dn0\\line}"},
        {"header and footer",
         {{RTFM_HEADER, 0},
          {RTFM_ENDHEADER, 0},
          {RTFM_FOOTER, 0},
          {RTFM_ENDFOOTER, 0},
          {RTFM_HEADERL, rec(&plain)},
          {RTFM_HEADERR, rec(&plain)},
          {RTFM_HEADERF, rec(&plain)},
          {RTFM_FOOTERL, rec(&plain)},
          {RTFM_FOOTERR, rec(&plain)},
          {RTFM_FOOTERF, rec(&plain)}},
         "{\\header}{\\footer}{\\headerl\\up0\\dn0}{\\headerr\\up0\\dn0}{\\headerf\\up0\\dn0}{"
         "\\footerl\\up0\\dn0}"
         "{\\footerr\\up0\\dn0}{\\footerf\\up0\\dn0}",
         nullptr},
        {"field",
         {{RTFM_FIELD, 0},
          {RTFM_FLDINST, rec(&plain)},
          {RTFM_FLDRSLT, rec(&plain)},
          {RTFM_FLDMULI, 0},
          {RTFM_FLDWIDTH, 2000},
          {RTFM_ENDFIELD, 0}},
         "{\\field{\\*\\fldinst\\up0\\dn0}{\\fldrslt\\up0\\dn0}\\fldmuli\\fldwidth2000}",
         nullptr},
        {"table",
         {{RTFM_TROWD, 0},
          {RTFM_TRGAPH, 108},
          {RTFM_TRLEFT, 0xFF94},
          {RTFM_CELLX, 2880},
          {RTFM_INTBL, 0},
          {RTFM_CELL, rec(&plain)},
          {RTFM_CELL, 0},
          {RTFM_ROW, 0}},
         "\r\n\\trowd\\trgaph108\\trleft-108\\cellx2880\r\n\\intbl{\\up0\\dn0}\\cell\\cell\\row",
         "\\trowd\\trgaph108\\trleft-108\\cellx2880\\intbl{\\up0\\dn0}\\cell\\cell\\row"},
        {"nothing", {}, "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string file = c.file;
        const std::string memory = c.memory ? c.memory : c.file;
        std::vector<LRESULT> answers;
        EXPECT_EQ(Write(false, c.steps, &answers), file) << c.name << " (file)";
        EXPECT_EQ(Write(true, c.steps, &answers), memory) << c.name << " (memory)";
        // Write appends to answers, so this looks at the steps of both the file round and the
        // memory round.
        for (LRESULT r : answers) EXPECT_EQ(r, 1) << c.name;
    }
}

TEST_F(Writer, EndRightAfterBeginHandsOverTheSmallestDocument) {
    const HWND f = Filter();
    ASSERT_EQ(Send(f, RTFM_BEGIN, kRtfMemoryMode, 0), 1);
    ASSERT_EQ(Send(f, RTFM_END, kRtfMemoryMode, 0), 1);
    ASSERT_EQ(Of(RTFN_RTFREADY).size(), 1u);
    // The length is given because the NUL belongs to the comparison: 11 characters of head, the
    // brace and the NUL make 13.
    EXPECT_EQ(Of(RTFN_RTFREADY)[0].bytes, std::string("{\\rtf1\\ansi}\0", 13));
    EXPECT_EQ(Send(f, RTFM_TEXTRUN, kRtfMemoryMode, 0), 0) << "the block belongs to the receiver now";
    DestroyWindow(f);
}

// Family 9 has no control word. In file mode the entry stops after the backslash and answers 0,
// and the brace that END adds still completes the frame Write looks for. In memory mode the entry
// goes on with an empty family word and answers 1.
TEST_F(Writer, AFontFamilyOutsideTheTableIsAWriteErrorInFileModeOnly) {
    static const RtfFontRecord odd{2, 9, 4, const_cast<char*>("Odd!")};
    std::vector<LRESULT> answers;
    EXPECT_EQ(Write(false, {{RTFM_FONTENTRY, reinterpret_cast<LPARAM>(&odd)}}, &answers), "{\\f2\\");
    EXPECT_EQ(answers, std::vector<LRESULT>{0});
    // Write only appends, so the answer of the file round has to go before the memory round.
    answers.clear();
    EXPECT_EQ(Write(true, {{RTFM_FONTENTRY, reinterpret_cast<LPARAM>(&odd)}}, &answers), "{\\f2\\ Odd!;}");
    EXPECT_EQ(answers, std::vector<LRESULT>{1});
}

TEST_F(Writer, PicturesAreWrittenAsHex) {
    // A 2x2 bitmap as the device-independent bitmap it is, and a copy of a recorded metafile.
    const HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    const HDC rec = CreateMetaFile(nullptr);
    SetWindowExt(rec, 40, 30);
    Rectangle(rec, 0, 0, 40, 30);
    const HMETAFILE meta = CloseMetaFile(rec);
    RtfPictureRecord fromBitmap{};
    fromBitmap.bitmap = bitmap;
    fromBitmap.width = fromBitmap.height = 2;
    // The goal sizes in this test are 15 times the plain ones: 2 gives 30, 40 gives 600 and 30
    // gives 450. The scales of this record stay 0, and the expected head has no \picscalex or
    // \picscaley.
    fromBitmap.goalWidth = fromBitmap.goalHeight = 30;
    RtfPictureRecord fromMeta{};
    fromMeta.metafile = meta;
    fromMeta.width = 40;
    fromMeta.height = 30;
    fromMeta.goalWidth = 600;
    fromMeta.goalHeight = 450;
    fromMeta.scaleX = 50;
    fromMeta.scaleY = 75;
    // Both rounds send the same two handles, so the filter must leave the bitmap and the metafile
    // intact; the test deletes them itself at the end.
    for (bool memory : {false, true}) {
        const std::string out = Write(memory, {{RTFM_PICTBITMAP, reinterpret_cast<LPARAM>(&fromBitmap)},
                                               {RTFM_PICTMETAFILE, reinterpret_cast<LPARAM>(&fromMeta)}});
        const std::string head1 = "{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal30\\pichgoal30 ";
        ASSERT_EQ(out.rfind(head1, 0), 0u) << out;
        // The match begins at the brace that closes the first picture, so the second group starts
        // at second + 1.
        const size_t second = out.find("}{\\pict");
        ASSERT_NE(second, std::string::npos);
        const std::string hex1 = out.substr(head1.size(), second - head1.size());
        EXPECT_EQ(hex1.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The header's first field is its own size, 40 bytes or 0x28, stored as four bytes with
        // the lowest first.
        EXPECT_EQ(hex1.substr(0, 8), "28000000") << "a BITMAPINFOHEADER";
        const std::string head2 =
            "{\\pict\\wmetafile8\\picw40\\pich30\\picwgoal600\\pichgoal450 \\picscalex50 \\picscaley75 ";
        EXPECT_EQ(out.compare(second + 1, head2.size(), head2), 0) << out.substr(second + 1, 120);
        // GetMetaFileBits turns the metafile handle into a memory block and ends its use as a
        // metafile. It is therefore given a copy: meta is still needed for the second round.
        const HGLOBAL copy = GetMetaFileBits(CopyMetaFile(meta, nullptr));
        std::string expect;
        const auto* b = static_cast<const uint8_t*>(GlobalLock(copy));
        for (DWORD i = 0; i < GlobalSize(copy); ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b[i]);
            expect += two;
        }
        GlobalUnlock(copy);
        GlobalFree(copy);
        EXPECT_EQ(out.substr(second + 1 + head2.size()), expect + "}");
    }
    std::vector<LRESULT> answers;
    RtfPictureRecord none{};
    // The returned text is ignored, since only the answer matters for a record without a bitmap.
    Write(false, {{RTFM_PICTBITMAP, reinterpret_cast<LPARAM>(&none)}}, &answers);
    EXPECT_EQ(answers, std::vector<LRESULT>{0}) << "no bitmap, no picture";
    DeleteObject(bitmap);
    DeleteMetaFile(meta);
}

TEST_F(Writer, AFailedWriteIsReportedByTheConstructThatMeetsItAndByEnd) {
    static const std::string text(5000, 'x');
    static const RtfRunRecord big = MakeRun(0, -1, -1, -1, 0, 0, text.c_str());
    static const RtfRunRecord small = MakeRun(0, -1, -1, -1, 0, 0, "y");
    struct Case {
        const char* name;
        ext::FaultSpec fault;
        // The first case shows that an error sticks: after the big run fails, the small run and
        // END answer 0 as well. In the second case both runs answer 1 and the failure first shows
        // at END, so a caller cannot take the answers of single constructs as proof that the file
        // is complete.
        std::vector<LRESULT> answers; // TEXTRUN big, TEXTRUN small, then END
    } cases[] = {
        // The long run goes straight to the file after the buffer's flush.
        {"short direct write", {2, false, nullptr, 0, 100}, {0, 0, 0}},
        // Only the final flush at END meets the full disk.
        {"full disk at the final flush", {3, true, nullptr, 0, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        const HWND f = Filter();
        ASSERT_EQ(Send(f, RTFM_BEGIN, kRtfFileMode, reinterpret_cast<LPARAM>(kFile)), 1);
        // Armed only after BEGIN, which must succeed to open the file, and disarmed before the
        // checks so that no later write meets the fault.
        ext::ArmFault(ext::FaultPoint::FileWrite, c.fault);
        events_.clear();
        std::vector<LRESULT> answers;
        answers.push_back(Send(f, RTFM_TEXTRUN, kRtfFileMode, reinterpret_cast<LPARAM>(&big)));
        answers.push_back(Send(f, RTFM_TEXTRUN, kRtfFileMode, reinterpret_cast<LPARAM>(&small)));
        answers.push_back(Send(f, RTFM_END, kRtfFileMode, 0));
        ext::DisarmFault(ext::FaultPoint::FileWrite);
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_FALSE(Of(RTFN_WRITEERROR).empty()) << c.name;
        EXPECT_EQ(ext::OpenFileCount(), 0) << c.name << ": the file is closed all the same";
        DestroyWindow(f);
    }
}

// Meets a refused allocation twice, first at BEGIN and then when the block has to grow. After the
// failed BEGIN no output is open and \pard is refused; a second BEGIN on the same window starts
// normally.
TEST_F(Writer, ABlockThatCannotGrowMakesTheConstructAnswerZero) {
    static const std::string text(3000, 'x');
    static const RtfRunRecord big = MakeRun(0, -1, -1, -1, 0, 0, text.c_str());
    const HWND f = Filter();
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, false, nullptr, 0, 0});
    EXPECT_EQ(Send(f, RTFM_BEGIN, kRtfMemoryMode, 0), 0) << "no block";
    ext::DisarmFault(ext::FaultPoint::GlobalAlloc);
    EXPECT_EQ(Send(f, RTFM_PARD, kRtfMemoryMode, 0), 0);
    ASSERT_EQ(Send(f, RTFM_BEGIN, kRtfMemoryMode, 0), 1);
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, {1, true, nullptr, 0, 0});
    // The refused run leaves nothing behind, not even its opening brace: the final text goes from
    // the head straight to \pard. Even END answers 1 afterwards, so only this answer and the
    // notification tell of the loss.
    EXPECT_EQ(Send(f, RTFM_TEXTRUN, kRtfMemoryMode, reinterpret_cast<LPARAM>(&big)), 0);
    EXPECT_EQ(Send(f, RTFM_PARD, kRtfMemoryMode, 0), 1) << "what fits is still written";
    ext::DisarmFault(ext::FaultPoint::GlobalAlloc);
    EXPECT_EQ(Send(f, RTFM_END, kRtfMemoryMode, 0), 1);
    ASSERT_EQ(Of(RTFN_RTFREADY).size(), 1u);
    EXPECT_STREQ(Of(RTFN_RTFREADY)[0].bytes.c_str(), "{\\rtf1\\ansi\\pard}");
    // The events are not cleared in this test, so the count covers both refused allocations.
    EXPECT_GE(Of(RTFN_WRITEERROR).size(), 2u);
    DestroyWindow(f);
}

// END is left out on purpose, so the output is still open in either mode when DestroyWindow comes,
// and the window itself has to release it.
TEST_F(Writer, AWindowDestroyedBeforeEndReleasesItsOutput) {
    // The fixture's teardown finds any block or file left behind.
    for (WPARAM mode : {kRtfMemoryMode, kRtfFileMode}) {
        const HWND f = Filter();
        ASSERT_EQ(Send(f, RTFM_BEGIN, mode, reinterpret_cast<LPARAM>(kFile)), 1);
        Send(f, RTFM_PARD, mode, 0);
        DestroyWindow(f);
        EXPECT_EQ(ext::OpenFileCount(), 0);
    }
}

} // namespace
} // namespace kw::rtc::test
