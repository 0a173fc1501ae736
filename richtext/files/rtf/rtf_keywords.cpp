/*
 * Turns the text of one RTF token into a value the import can act on. RtfClassifyChar looks at the
 * token's first character and, for a backslash, has RtfFindKeyword look up the letters after it;
 * the table row found becomes the token's value. The remaining functions take the same text apart
 * again: the number behind the letters, the length of the whole word and the text that follows it.
 * restLength counts the characters after the first, so it is also the index of the token's last
 * character, and the loops run up to and including it.
 */
#include "richtext/files/rtf/rtf_keywords.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kw::rtc {

// A word's row must equal its RtfWord value, so inserting a word shifts the enum values after it
// and the count as well. Case matters: pichGoal and pichgoal are separate rows, 84 and 85.
const char* const RtfKeywordTable[kRtfKeywordCount] = {
    "*",
    "-",
    "absw",
    "author",
    "b",
    "bkmkend",
    "bkmkstart",
    "blue",
    "break",
    "caps",
    "cell",
    "cellx",
    "cf",
    "colortbl",
    "comment",
    "creatim",
    "deff",
    "deftab",
    "dn",
    "doccomm",
    "dy",
    "f",
    "facingp",
    "fcharset",
    "fdecor",
    "fi",
    "field",
    "flddirty",
    "fldedit",
    "fldinst",
    "fldmuli",
    "fldrslt",
    "fldwidth",
    "fmodern",
    "fnil",
    "fonttbl",
    "footer",
    "footerf",
    "footerl",
    "footerr",
    "footery",
    "fprq",
    "froman",
    "fs",
    "fscript",
    "fswiss",
    "ftech",
    "green",
    "gutter",
    "header",
    "headerf",
    "headerl",
    "headerr",
    "headery",
    "hr",
    "i",
    "info",
    "intbl",
    "keywords",
    "lang",
    "landscape",
    "li",
    "line",
    "margb",
    "margl",
    "margr",
    "margt",
    "min",
    "mo",
    "nextfile",
    "ogutter",
    "operator",
    "page",
    "pagebb",
    "paperh",
    "paperw",
    "par",
    "pard",
    "pgnstart",
    "piccropb",
    "piccropl",
    "piccropr",
    "piccropt",
    "pich",
    "pichGoal",
    "pichgoal",
    "picscalex",
    "picscaley",
    "pict",
    "picw",
    "picwGoal",
    "picwgoal",
    "plain",
    "pntext",
    "printim",
    "qc",
    "qj",
    "ql",
    "qr",
    "red",
    "revtim",
    "ri",
    "row",
    "rtf",
    "s",
    "sbasedon",
    "scaps",
    "sec",
    "sl",
    "snext",
    "strike",
    "stylesheet",
    "sub",
    "subject",
    "super",
    "tab",
    "title",
    "tqc",
    "tqdec",
    "tqr",
    "trgaph",
    "trleft",
    "trowd",
    "tx",
    "ul",
    "up",
    "v",
    "vern",
    "version",
    "wbitmap",
    "wbmbitspixel",
    "wbmplanes",
    "wbmwidthbytes",
    "wmetafile",
    "yr",
};

// All zero until RtfFillKeywordLengths has run; the lookup below measures the words with strlen
// and does not depend on it.
uint8_t RtfKeywordLength[kRtfKeywordCount];

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A word is its letters: anything else ends it.
bool IsDelimiter(char c) {
    return !IsLetter(c);
}

// When one word is the beginning of the other, the shorter sorts first: "b" comes before
// "bkmkend".
int CompareSigned(const char* a, size_t an, const char* b, size_t bn) {
    for (size_t i = 0; i < an && i < bn; ++i) {
        const auto ca = static_cast<signed char>(a[i]), cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

// The rows in the order of the words' signed bytes: lang does not stand in that order in the
// table, so the lookup halves over this copy instead.
const std::array<int16_t, kRtfKeywordCount>& SortedRows() {
    // Built on the first call and kept; each element is a row number of RtfKeywordTable, so a hit
    // still yields the word's own value and not its sorted position.
    static const std::array<int16_t, kRtfKeywordCount> rows = [] {
        std::array<int16_t, kRtfKeywordCount> r{};
        for (int16_t i = 0; i < kRtfKeywordCount; ++i) r[i] = i;
        std::sort(r.begin(), r.end(), [](int16_t a, int16_t b) {
            const char* wa = RtfKeywordTable[a];
            const char* wb = RtfKeywordTable[b];
            return CompareSigned(wa, std::strlen(wa), wb, std::strlen(wb)) < 0;
        });
        return r;
    }();
    return rows;
}

} // namespace

void RtfFillKeywordLengths() {
    for (int i = 0; i < kRtfKeywordCount; ++i)
        RtfKeywordLength[i] = static_cast<uint8_t>(std::strlen(RtfKeywordTable[i]));
}

int16_t RtfCompareKeyword(const char* input, int32_t inputLength, const char* word, int16_t wordLength) {
    for (int16_t i = 0; i < wordLength; ++i) {
        // Input that runs out inside the word sorts before it: "pa" against "par" gives 2.
        if (i >= inputLength) return 2;
        const auto in = static_cast<signed char>(input[i]);
        const auto w = static_cast<signed char>(word[i]);
        if (in > w) return 1;
        if (in < w) return 2;
    }
    // All the word's letters agreed, so the next character decides: "pard" against "par" finds 'd'
    // and gives 1, while "par" followed by a blank or digit gives 0. This reads input[wordLength]
    // even when the input is no longer than the word, so that byte must be readable.
    return IsDelimiter(input[wordLength]) ? 0 : 1;
}

int16_t RtfFindKeyword(const char* text, int32_t restLength) {
    if (restLength < 1) return kTokUnknown;
    const char first = text[1];
    if (!IsLetter(first)) {
        // A control symbol is one character; a backslash before a line end is a paragraph mark.
        if (first == '-') return kwHyphen;
        if (first == '*') return kwIgnorable;
        // The lexer keeps a line end in the token only when it directly follows the backslash,
        // which is how it arrives here.
        if (first == '\r' || first == '\n') return kwPar;
        return kTokUnknown;
    }
    const char* input = text + 1;
    int32_t n = 0;
    while (n < restLength && IsLetter(input[n])) ++n;
    const auto& rows = SortedRows();
    // The search key is the captured input and its length n; the value handed to the comparison is
    // ignored.
    const auto it = std::lower_bound(rows.begin(), rows.end(), n, [&](int16_t row, int32_t) {
        const char* w = RtfKeywordTable[row];
        return CompareSigned(w, std::strlen(w), input, static_cast<size_t>(n)) < 0;
    });
    if (it == rows.end()) return kTokUnknown;
    const char* w = RtfKeywordTable[*it];
    const auto wl = static_cast<int16_t>(std::strlen(w));
    // lower_bound gives the first word that does not sort before the input, which need not be
    // equal: "pa" lands on "page", and the lengths 4 and 2 tell them apart.
    if (wl != n || std::memcmp(w, input, static_cast<size_t>(n)) != 0) return kTokUnknown;
    return *it;
}

void RtfClassifyChar(const char* text, int32_t restLength, RtfToken* token) {
    switch (text[0]) {
    case '}': token->value = kTokClose; break;
    case '{': token->value = kTokOpen; break;
    case ';': token->value = kTokSemicolon; break;
    case '\\': token->value = RtfFindKeyword(text, restLength); break;
    default: token->value = kTokText; break;
    }
    // The number is not parsed here; RtfParseNumber or RtfParseLongNumber reads it from the same
    // text.
    token->parameter = 0;
    token->restLength = restLength;
}

bool RtfIsHexDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The lexer joins two of these for an escaped byte: the digits e9 give 14 * 16 + 9 = 233.
int16_t RtfHexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<int16_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int16_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int16_t>(c - 'A' + 10);
    return 0;
}

namespace {

// Index of the first character after a control word's letters (1 for a control symbol).
int32_t AfterLetters(const char* text, int32_t restLength) {
    int32_t i = 1;
    while (i <= restLength && IsLetter(text[i])) ++i;
    return i;
}

// Where the word's own number starts, right after its letters; -1 when it has none.
int32_t ParameterStart(const char* text, int32_t restLength) {
    const int32_t i = AfterLetters(text, restLength);
    // No letters means a control symbol, which takes no number; an index past restLength means the
    // token ended with its letters.
    if (i == 1 || i > restLength) return -1;
    if (IsDigit(text[i])) return i;
    // A hyphen counts as a sign only with a digit behind it; otherwise it belongs to the text
    // after the word.
    return text[i] == '-' && i + 1 <= restLength && IsDigit(text[i + 1]) ? i : -1;
}

// Works in an unsigned type so that too many digits wrap around instead of overflowing. With 16
// bits, "-360" becomes 65176, which the caller's cast turns back into -360.
template <class U> U Accumulate(const char* text, int32_t restLength, int32_t i, bool* negative) {
    *negative = text[i] == '-';
    if (*negative) ++i;
    U value = 0;
    for (; i <= restLength && IsDigit(text[i]); ++i)
        value = static_cast<U>(value * 10u + static_cast<U>(text[i] - '0'));
    return *negative ? static_cast<U>(0u - value) : value;
}

} // namespace

int16_t RtfParseNumber(const char* text, int32_t restLength) {
    const int32_t i = ParameterStart(text, restLength);
    if (i < 0) return -1;
    bool negative = false;
    return static_cast<int16_t>(Accumulate<uint16_t>(text, restLength, i, &negative));
}

// Reads like RtfParseNumber but in 32 bits: 40000 stays 40000 here, where the 16-bit form gives
// -25536.
int32_t RtfParseLongNumber(const char* text, int32_t restLength) {
    const int32_t i = ParameterStart(text, restLength);
    if (i < 0) return -1;
    bool negative = false;
    return static_cast<int32_t>(Accumulate<uint32_t>(text, restLength, i, &negative));
}

int32_t RtfWordLength(const char* text, int32_t restLength) {
    int32_t i = AfterLetters(text, restLength);
    // A control symbol is the backslash and one character; a backslash alone (restLength 0) has
    // length 1.
    if (i == 1) return std::min<int32_t>(2, restLength + 1);
    if (const int32_t n = ParameterStart(text, restLength); n > 0) {
        // Steps over the sign or first digit, which ParameterStart has already checked.
        i = n + 1;
        while (i <= restLength && IsDigit(text[i])) ++i;
    }
    // Only one blank belongs to the word; a second one is text.
    if (i <= restLength && text[i] == ' ') ++i;
    return i;
}

// The run points into the token's own buffer, so it holds only while that text stays in place. For
// "\fs24 Hi", restLength is 7 and the word takes 6 characters, leaving 7 - 6 + 1 = 2 for "Hi".
// With nothing after the word, the pointer is null and the length 0.
void RtfTextAfterKeyword(char* text, int32_t restLength, RtfRunRecord* run) {
    const int32_t at = RtfWordLength(text, restLength);
    run->text = at <= restLength ? text + at : nullptr;
    run->textLength = at <= restLength ? restLength - at + 1 : 0;
}

} // namespace kw::rtc
