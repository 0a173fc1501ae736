/*
 * Runs the RTF lexer over small inputs and compares what it cuts with expected lists. Tokens
 * drives the reader from a file or from a memory string, one token at a time in a single filter
 * state, until value 2000 ends the input; the same cases go through both sources so that they must
 * agree. Further tests call the keyword search, the number parsers and the text splitter directly,
 * without a filter state. The last one drives the buffered stream alone and checks the sizes of
 * the file calls behind it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "filter_fixture.h"
#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_lexer.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Each token as "value:text" (its first character and its rest).
class Lexer : public FilterDesk {
protected:
    // The stream is reset before the source is chosen, because RtfStreamClose at the end also runs
    // for memory input, where no stream was opened.
    std::vector<std::string> Tokens(const std::string& input, Source source) {
        RtfFilterState s{};
        RtfStreamReset(&s.stream);
        std::vector<std::string> out;
        if (source == Source::File) {
            writeFile("C:\\LEX.RTF", input);
            OFSTRUCT of{};
            if (RtfStreamOpen(&s.stream, kRtfStreamBuffer, "C:\\LEX.RTF", &of,
                              OF_SHARE_DENY_NONE | OF_READ) == -1)
                return {"<open>"};
            s.firstToken = 1;
        } else {
            s.memoryInput = input.c_str();
        }
        EXPECT_TRUE(RtfWorkBlockOpen(&s));
        // The bound of 200 ends a lexer that does not reach 2000, so such a fault shows up as a
        // wrong list and not as a hanging test.
        for (int n = 0; n < 200; ++n) {
            if (source == Source::File)
                RtfNextTokenFromFile(&s, &s.token);
            else
                RtfNextTokenFromMemory(&s, &s.token);
            // restLength leaves out the first character, so the text is one longer: "{" alone has
            // restLength 0. The end token's work block is not read, which gives the plain "2000:"
            // that closes each expected list.
            const std::string text =
                s.token.value == 2000 ? "" : std::string(s.work, static_cast<size_t>(s.token.restLength + 1));
            out.push_back(std::to_string(s.token.value) + ":" + text);
            if (s.token.value == 2000) break;
        }
        RtfWorkBlockClose(&s);
        RtfStreamClose(&s.stream);
        return out;
    }
};

using TokenList = std::vector<std::string>;

TEST_F(Lexer, CutsTheInputIntoTheTokensTheReaderExpects) {
    const std::string longText(3000, 'x');
    // A line end after a control word turns into its delimiter blank ("\\par Next"), while inside
    // text it vanishes ("HelloWorld"). A semicolon stays in the token once a blank has come before
    // it, and otherwise starts a token of value 2003.
    const struct Case {
        const char* name;
        std::string input;
        TokenList tokens;
    } cases[] = {
        {"group and rtf", "{\\rtf1", {"2001:{", "103:\\rtf1", "2000:"}},
        {"CR LF after a word", "\\par\r\nNext", {"76:\\par Next", "2000:"}},
        {"LF after a word", "\\par\nNext", {"76:\\par Next", "2000:"}},
        {"word after word", "\\par\\tab", {"76:\\par", "115:\\tab", "2000:"}},
        {"a line end is no text", "Hello\r\nWorld", {"-2:HelloWorld", "2000:"}},
        {"line end after a blank", "one two\r\nthree", {"-2:one twothree", "2000:"}},
        {"escapes",
         "a\\'e4\\\\\\{\\}\\~b\\_}",
         {"-2:a\xE4\\{}\xA0"
          "b-",
          "2002:}", "2000:"}},
        {"semicolon after a blank", "{Times New Roman;}", {"2001:{Times New Roman;", "2002:}", "2000:"}},
        {"semicolon without a blank", "{Arial;}", {"2001:{Arial", "2003:;", "2002:}", "2000:"}},
        {"literal tab", "a\tb;c", {"-2:a", "115:\\tab b", "2003:;c", "2000:"}},
        {"control symbols",
         "\\-x\\lang1031\\zzz\\*\\fldinst",
         {"1:\\-x", "59:\\lang1031", "-1:\\zzz", "0:\\*", "29:\\fldinst", "2000:"}},
        {"closing brace at the end", "\\par}", {"76:\\par", "2002:}", "2000:"}},
        {"a token longer than the work block",
         "{" + longText + "}",
         {"2001:{" + longText, "2002:}", "2000:"}},
        {"nothing", "\r\n", {"2000:"}},
    };
    for (const Case& c : cases)
        for (Source src : {Source::Memory, Source::File})
            EXPECT_EQ(Tokens(c.input, src), c.tokens) << c.name << " (" << SourceName(src) << ")";
}

TEST_F(Lexer, LineFeedsAloneGiveTheSameTokensAsCarriageReturnLineFeed) {
    const std::string crlf =
        "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n\\pard\\plain\r\n"
        "\\f0\\fs24 Hello\r\nthere\\par\r\nNext line \\b bold\r\n text\\par\r\n}";
    std::string lf;
    for (char c : crlf)
        if (c != '\r') lf += c;
    // The two results are compared with each other, not with a list, so this holds whatever the
    // token values are.
    for (Source src : {Source::Memory, Source::File})
        EXPECT_EQ(Tokens(lf, src), Tokens(crlf, src)) << SourceName(src);
}

TEST_F(Lexer, FindsEveryControlWordAndOnlyThose) {
    RtfFillKeywordLengths();
    for (int16_t v = 0; v < kRtfKeywordCount; ++v) {
        // Each follower must end the word without changing the match. The length passed counts
        // just the keyword's letters, without the backslash.
        for (const char* after : {"\\", "}", "{", " x", "12", ";", "-5"}) {
            const std::string text = std::string("\\") + RtfKeywordTable[v] + after;
            EXPECT_EQ(RtfFindKeyword(text.c_str(), static_cast<int32_t>(std::strlen(RtfKeywordTable[v]))), v)
                << text;
        }
    }
    // A longer word ("pardx") and a shorter one ("pa") must both miss "par". The length may also
    // take in the parameter: "\\fs24 x" passes 6 and still finds 43.
    const struct {
        const char* text;
        int32_t rest;
        int16_t value;
    } cases[] = {
        {"\\pardx\\", 5, -1}, {"\\pa\\", 2, -1},   {"\\zzz\\", 3, -1}, {"\\aaa\\", 3, -1}, {"\\par\t", 3, 76},
        {"\\\xE4x\\", 2, -1}, {"\\fs24 x", 6, 43}, {"\\-abc", 4, 1},   {"\\", 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(RtfFindKeyword(c.text, c.rest), c.value) << c.text;
    // The order of the arguments counts: 1 means the text sorts after the keyword, 2 before it, 0
    // that they are equal.
    EXPECT_EQ(RtfCompareKeyword("pardx\\", 5, "par", 3), 1);
    EXPECT_EQ(RtfCompareKeyword("pa\\", 2, "par", 3), 2);
    EXPECT_EQ(RtfCompareKeyword("par\\", 3, "par", 3), 0);
}

TEST_F(Lexer, ParametersAndTextAfterAWord) {
    // -1 stands for no number. The 16-bit parser keeps the low word: 70000 - 65536 = 4464. Digits
    // count only directly after the word, so "\\fs Size 12" has none, and the one delimiter blank
    // is not part of the text.
    const struct {
        const char* token;
        int16_t n16;
        int32_t n32;
        const char* text; // nullptr: none
    } cases[] = {
        {"\\fs24", 24, 24, nullptr},       {"\\fs Size 12", -1, -1, "Size 12"},
        {"\\ri-720", -720, -720, nullptr}, {"\\b", -1, -1, nullptr},
        {"\\b Hello", -1, -1, "Hello"},    {"\\b ", -1, -1, nullptr},
        {"\\b;x 1", -1, -1, ";x 1"},       {"\\version70000", 4464, 70000, nullptr},
        {"\\f\\ 2", -1, -1, "\\ 2"},       {"\\fs24 Big text", 24, 24, "Big text"},
    };
    for (const auto& c : cases) {
        char buf[64];
        std::strcpy(buf, c.token);
        const auto rest = static_cast<int32_t>(std::strlen(buf) - 1);
        EXPECT_EQ(RtfParseNumber(buf, rest), c.n16) << c.token;
        EXPECT_EQ(RtfParseLongNumber(buf, rest), c.n32) << c.token;
        RtfRunRecord run{};
        RtfTextAfterKeyword(buf, rest, &run);
        EXPECT_EQ(run.text ? std::string(run.text, static_cast<size_t>(run.textLength)) : "<none>",
                  c.text ? c.text : "<none>")
            << c.token;
    }
}

TEST_F(Lexer, TheStreamReadsAndWritesInBufferSizedCalls) {
    writeFile("C:\\BIG.RTF", std::string(4097, 'a'));
    ext::TraceFiles(true);
    RtfStream s;
    OFSTRUCT of{};
    ASSERT_NE(RtfStreamOpen(&s, 4096, "C:\\BIG.RTF", &of, OF_SHARE_DENY_NONE | OF_READ), -1);
    uint8_t c;
    int bytes = 0;
    while (RtfStreamRead(&s, &c, 1)) ++bytes;
    EXPECT_EQ(bytes, 4097);
    RtfStreamClose(&s);
    // 4097 bytes through a 4096-byte buffer take a full read, a read of 1, and a read of 0 that
    // tells the loop it is at the end.
    std::vector<long> reads;
    for (const auto& call : ext::TakeFileTrace())
        if (call.call == "_lread") reads.push_back(call.result);
    EXPECT_EQ(reads, (std::vector<long>{4096, 1, 0}));

    ASSERT_NE(RtfStreamOpen(&s, 16, "C:\\W.RTF", &of, OF_CREATE | OF_SHARE_DENY_NONE | OF_READWRITE), -1);
    EXPECT_EQ(RtfStreamWrite(&s, "0123", 4), 1);
    // Four of the 16 bytes are taken, so 12 fit exactly, yet they are not buffered: the 4 are
    // flushed first, which keeps the file in order.
    EXPECT_EQ(RtfStreamWrite(&s, "abcdefghijkl", 12), 1) << "exactly the free space";
    std::vector<long> writes;
    for (const auto& call : ext::TakeFileTrace())
        if (call.call == "_lwrite") writes.push_back(call.requested);
    EXPECT_EQ(writes, (std::vector<long>{4, 12})) << "a flush, then straight to the file";
    EXPECT_EQ(RtfStreamClose(&s), 0);
    ext::TraceFiles(false);
    EXPECT_EQ(readFile("C:\\W.RTF"), "0123abcdefghijkl");
}

} // namespace
} // namespace kw::rtc::test
