/*
 * Checks the text calls on single-byte Windows-1252 strings: case and character class, sort order,
 * conversion to and from the OEM code page and UTF-8, and wsprintf formatting. The tests need no
 * desktop fixture, and most of them compare fixed input bytes with fixed output bytes. Bytes above
 * 0x7F are written as escapes, so the result does not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

TEST(Cp1252, CaseAndClassTables) {
    // The rows pick bytes where simple arithmetic on case fails. 0xDF is a lower-case letter with
    // no capital in the code page, so it maps to itself; 0xFF has its capital at 0x9F; 0xD7 and
    // 0xF7 are signs that lie among the letters.
    struct Case {
        unsigned char c;
        bool alpha, upper, lower;
        unsigned char up, low;
    } cases[] = {
        {'a', 1, 0, 1, 'A', 'a'},    {'Z', 1, 1, 0, 'Z', 'z'},    {'5', 0, 0, 0, '5', '5'},
        {0xC4, 1, 1, 0, 0xC4, 0xE4}, {0xE4, 1, 0, 1, 0xC4, 0xE4}, {0xDF, 1, 0, 1, 0xDF, 0xDF},
        {0xD7, 0, 0, 0, 0xD7, 0xD7}, {0xF7, 0, 0, 0, 0xF7, 0xF7}, {0x8A, 1, 1, 0, 0x8A, 0x9A},
        {0xFF, 1, 0, 1, 0x9F, 0xFF}, {0x9C, 1, 0, 1, 0x8C, 0x9C}, {0xB7, 0, 0, 0, 0xB7, 0xB7},
        {0xA4, 0, 0, 0, 0xA4, 0xA4}, {'_', 0, 0, 0, '_', '_'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.c));
        char c = static_cast<char>(k.c);
        EXPECT_EQ(IsCharAlpha(c) != 0, k.alpha);
        EXPECT_EQ(IsCharUpper(c) != 0, k.upper);
        EXPECT_EQ(IsCharLower(c) != 0, k.lower);
        EXPECT_EQ(static_cast<unsigned char>(AnsiUpper(c)), k.up);
        EXPECT_EQ(static_cast<unsigned char>(AnsiLower(c)), k.low);
    }
    EXPECT_TRUE(IsCharAlphaNumeric('7'));
    EXPECT_FALSE(IsCharAlphaNumeric('\xB2')) << "superscript two is no digit";
}

TEST(Cp1252, StringFormsAndTheCharacterInAPointer) {
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it.
    char s[] = "Stra\xDF"
               "e \xE9t\xE9";
    EXPECT_EQ(AnsiUpper(s), s);
    EXPECT_STREQ(s, "STRA\xDF"
                    "E \xC9T\xC9");
    EXPECT_STREQ(AnsiLower(s), "stra\xDF"
                               "e \xE9t\xE9");
    // A pointer whose value is just a character code is converted as that character and not read
    // as an address: 0xE9 comes back as 0xC9.
    char* packed = AnsiUpper(const_cast<char*>(MAKEINTRESOURCE(0xE9)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(packed), 0xC9u);
    char buf[] = {'a', 0, 'b'};
    EXPECT_EQ(AnsiUpperBuff(buf, 3), 3u);
    EXPECT_EQ(buf[2], 'B') << "the Buff forms go past a NUL";
    const char* t = "ab";
    // Neither function leaves the string: AnsiNext stays on the terminating NUL and AnsiPrev stays
    // at the start.
    EXPECT_EQ(AnsiNext(t + 2), t + 2);
    EXPECT_EQ(AnsiPrev(t, t), t);
    EXPECT_EQ(AnsiPrev(t, t + 2), t + 1);
}

// Strings are compared with case folded first, and only a tie is settled by case, lower before
// upper. So "arial" comes just before "Arial", and both before "b". 0xC4 sorts after "Z" and not
// next to "A".
TEST(Cp1252, CollationIsCaseFoldedFirstThenLowerBeforeUpper) {
    std::vector<std::string> names = {"arial", "Courier", "Arial", "b", "\xC4", "Z", "a"};
    std::sort(names.begin(), names.end(),
              [](const auto& x, const auto& y) { return lstrcmp(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "arial", "Arial", "b", "Courier", "Z", "\xC4"}));
    EXPECT_EQ(lstrcmpi("ARIAL", "arial"), 0);
    EXPECT_EQ(lstrcmp("Arial", "Arial"), 0);
    EXPECT_LT(lstrcmp("Ari", "Arial"), 0);
    EXPECT_EQ(ext::FoldCompare("Times", "TIMES"), 0);
    EXPECT_TRUE(ext::FoldEqual("\xE9t\xE9", "\xC9T\xC9"));
}

TEST(Cp1252, CopyConcatenateLength) {
    char buf[16] = "ab";
    EXPECT_EQ(lstrcat(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(lstrlen(buf), 4);
    // A null pointer counts as an empty string.
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_STREQ(lstrcpy(buf, "x"), "x");
}

// Characters that code page 437 lacks become a plain letter where there is one, as \xC0 becomes A
// and \x8A becomes S, and otherwise a question mark. That loss is permanent, so the way back
// returns A, S and ? in their place.
TEST(Cp1252, OemConversionRoundTripsWhatCodePage437Has) {
    const char ansi[] = "M\xFCller \xC4\xD6\xDC \xE9 \xA3 \xB0 \xC0 \x8A \xA9";
    // One byte always becomes one byte here, so the source size is enough for the result.
    char oem[sizeof ansi];
    AnsiToOem(ansi, oem);
    EXPECT_STREQ(oem, "M\x81ller \x8E\x99\x9A \x82 \x9C \xF8 A S ?");
    char back[sizeof ansi];
    OemToAnsi(oem, back);
    EXPECT_STREQ(back, "M\xFCller \xC4\xD6\xDC \xE9 \xA3 \xB0 A S ?");
    char box[] = "\xC9\xCD";
    // Source and target are the same buffer. These two OEM bytes are box-drawing characters with
    // no place in Windows-1252.
    OemToAnsi(box, box);
    EXPECT_STREQ(box, "??");
}

TEST(Cp1252, TheLengthFormsConvertExactlyTheirBytes) {
    // A file block: no terminator, a NUL inside, and a byte past the length that stays.
    char block[] = {'\xE9', '\0', '\xFC', 'x', '\xE9'};
    // Four bytes are converted in place, past the NUL inside. The fifth is \xE9 like the first,
    // and it must keep that value.
    AnsiToOemBuff(block, block, 4);
    EXPECT_EQ(std::string(block, 5), std::string("\x82\0\x81x\xE9", 5));
    char back[5] = {};
    OemToAnsiBuff(block, back, 4);
    EXPECT_EQ(std::string(back, 4), std::string("\xE9\0\xFCx", 4));
    OemToAnsiBuff(block, back, 0);
    EXPECT_EQ(back[0], '\xE9') << "length 0 touches nothing";
}

// Most bytes from 0x80 to 0x9F have a code point elsewhere, such as 0x80 for U+20AC. The
// unassigned 0x81 and 0x9D map to their own value, so no byte is lost in the round trip tested
// below.
TEST(Cp1252, BytesMapToTheirUnicodeCharacters) {
    struct Case {
        unsigned char c;
        uint32_t u;
    } cases[] = {{'A', 0x41},    {0x80, 0x20AC}, {0x92, 0x2019}, {0x9F, 0x0178},
                 {0x81, 0x0081}, {0x9D, 0x009D}, {0xA4, 0x00A4}, {0xB6, 0x00B6}};
    for (const Case& k : cases) EXPECT_EQ(ext::Cp1252ToUnicode(k.c), k.u) << static_cast<int>(k.c);
}

TEST(Cp1252, Utf8AtTheHostBoundary) {
    EXPECT_EQ(ext::Cp1252ToUtf8("Gr\xFC\xDF \x80"), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
    // The three-byte Chinese character is valid but not in the code page and gives one question
    // mark; the stray \xFF gives another.
    EXPECT_EQ(ext::Utf8ToCp1252("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE4\xB8\xAD \xFF"), "Gr\xFC\xDF \x80 ? ?");
    std::string all;
    // Builds a string of the 255 nonzero byte values. Coming back unchanged means that no two of
    // them share a UTF-8 form.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(ext::Utf8ToCp1252(ext::Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, BytesThatAreNotUtf8BecomeAQuestionMarkOrStayAsTheyAre) {
    // By default each invalid byte becomes its own question mark, so the four bytes of
    // \xF4\x90\x80\x80 give four, while a valid character outside the code page gives one. With
    // AsCp1252 the invalid bytes are kept as they are. In "\xC3(" the bracket survives either way,
    // since it is not part of the broken sequence.
    const struct Case {
        const char* in;
        const char* question;
        const char* asCp1252;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D", "caf\xE9 \x97 \x93q\x94", "caf\xE9 \x97 \x93q\x94"},
        {"caf\xE9 \x93q\x94", "caf? ?q?", "caf\xE9 \x93q\x94"},           // Windows-1252 as it is
        {"\xE4\xB8\xAD", "?", "?"},                                         // valid, outside the code page
        {"\xC0\x80x", "??x", "\xC0\x80x"},                                  // overlong NUL
        {"\xE0\x80\xAF", "???", "\xE0\x80\xAF"},                           // overlong '/'
        {"\xED\xA0\x80", "???", "\xED\xA0\x80"},                           // a surrogate
        {"\xF4\x90\x80\x80", "????", "\xF4\x90\x80\x80"},                 // past U+10FFFF
        {"\xC3", "?", "\xC3"},                                               // cut short at the end
        {"\xC3(", "?(", "\xC3("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ext::Utf8ToCp1252(c.in), c.question);
        EXPECT_EQ(ext::Utf8ToCp1252(c.in, ext::Utf8Invalid::AsCp1252), c.asCp1252);
    }
}

// Formats into a buffer of exactly the given size and returns the text up to the NUL. The buffer
// starts full of '#', so a missing terminator would show as extra characters. Each call also
// checks that the returned count equals the length of the text.
std::string Format(size_t size, const char* fmt, auto... args) {
    std::string buf(size, '#');
    int n = wsprintf(buf.data(), size, fmt, args...);
    EXPECT_EQ(static_cast<size_t>(n), std::char_traits<char>::length(buf.c_str()));
    return buf.c_str();
}

TEST(Wsprintf, ConversionsFlagsWidthsAndPrecision) {
    EXPECT_EQ(Format(64, "Zeile: %lu", 4000000000ul), "Zeile: 4000000000");
    EXPECT_EQ(Format(64, "Print Page %u of %d", 3, -2), "Print Page 3 of -2");
    // A sign counts towards the width, so %05d turns -42 into -0042, while a precision counts
    // digits alone and gives 007.
    EXPECT_EQ(Format(64, "[%5d|%-5d|%05d|%.3d]", 42, 42, -42, 7), "[   42|42   |-0042|007]");
    EXPECT_EQ(Format(64, "%x %X %04lx %lX", 255, 255, 0xABL, 0xDEADBEEFL), "ff FF 00ab DEADBEEF");
    // Without the l modifier only the low 16 bits are formatted: 40000 - 65536 = -25536, 70000 -
    // 65536 = 4464, and 0x12345 loses its leading 1.
    EXPECT_EQ(Format(64, "%d %u %x", 40000, 70000, 0x12345), "-25536 4464 2345") << "16-bit without 'l'";
    // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit long
    // before the minus is applied.
    EXPECT_EQ(Format(64, "%ld %li", -2147483647L - 1, 123456L), "-2147483648 123456");
    EXPECT_EQ(Format(64, "<%s|%6s|%-4s|%.2s|%c>", "abc", "ab", "a", "xyz", 'Q'), "<abc|    ab|a   |xy|Q>");
    EXPECT_EQ(Format(64, "%s and %%", static_cast<const char*>(nullptr)), "(null) and %");
    // A percent sign with nothing after it is dropped.
    EXPECT_EQ(Format(64, "trailing %"), "trailing ");
}

TEST(Wsprintf, OutputIsBoundedByTheBufferAndTheWindowsLimit) {
    EXPECT_EQ(Format(5, "%s", "abcdefgh"), "abcd");
    EXPECT_EQ(Format(1, "%d", 12), "");
    // A huge width is bounded like any other output: three bytes hold two blanks and the NUL, and
    // the digit is never reached.
    EXPECT_EQ(Format(3, "%9999d", 1), "  ");
    std::string big(3000, 'x');
    // The buffer would hold all 3000 characters, but the fixed limit applies first, and it
    // includes the NUL.
    EXPECT_EQ(Format(4000, "%s", big.c_str()).size(), kWsprintfLimit - 1);
    EXPECT_EQ(wsprintf(nullptr, 10, "x"), 0);
}

} // namespace
} // namespace win16
