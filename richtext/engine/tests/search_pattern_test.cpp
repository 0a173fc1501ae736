#include "richtext/engine/search_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kw::rtc::test {
namespace {

struct Case {
    const char* text;
    const char* line;
    bool backward, ignoreCase, whole;
    int start; // -1: no match
    int length;
};

// The match as "start+length" read back from one whole line.
TEST(SearchPattern, FindsTheStretchMatchByTheWildcardAndWordRules) {
    const Case cases[] = {
        {"cat", "a cat and a cat", false, false, false, 2, 3},
        {"cat", "a cat and a cat", true, false, false, 12, 3},
        {"CAT", "a cat", false, false, false, -1, 0},
        {"CAT", "a cAt", false, true, false, 2, 3},
        {"\xc4x", "a \xe4x", false, true, false, 2, 2}, // a letter beyond Z folds as a letter
        {"1.", "a 1,1.", false, true, false, 4, 2},     // digits and punctuation compare exactly
        {"c?t", "cat cut", true, false, false, 4, 3},
        {"a*b", "ab", false, false, false, -1, 0}, // a star spans at least one character
        {"a*b", "axb", false, false, false, 0, 3},
        {"a*b", "a12345678901b", false, false, false, -1, 0}, // eleven between: too far
        {"a*b", "a123456789bxb", false, false, false, 0, 11},
        {"a*b", "axbxb", false, false, false, 0, 3}, // to the first b after the star
        {"**", "a*b", false, false, false, 1, 1},
        {"??", "why?", false, false, false, 3, 1},
        {"ab?", "abcd", false, false, false, 0, 3}, // a trailing ? only adds a character
        {"ab?", "ab", false, false, false, 0, 2},
        {"cat", "concat cat", false, false, true, 7, 3},
        {"cat", "cats", false, false, true, -1, 0},
        {"cat", "x cat", true, false, true, 2, 3},
        {"*ing", "a walking man", false, false, true, 2, 7},
        {"*ing", "ingot", false, false, true, -1, 0},
        {"walk*", "a walking man", false, false, true, 2, 7},
        {"walk*", "sidewalking", false, false, true, -1, 0},
        {"w*ing", "a walking man", false, false, true, 2, 7},
        {"w*ing", "a walkings man", false, false, true, -1, 0},
        {"*at", "a cat", false, false, false, 2, 3},
        {"ca*", "a catfish", false, false, false, 2, 7},
    };
    for (const Case& c : cases) {
        FormatState fs{};
        ASSERT_EQ(CompileSearchPattern(&fs, c.text, c.ignoreCase, c.backward), 1) << c.text;
        const auto* base = reinterpret_cast<const uint8_t*>(c.line);
        const SearchStretch s{base, base, base + std::string(c.line).size()};
        const uint8_t* at =
            c.backward ? SearchBackward(&fs, s, c.text, c.whole) : SearchForward(&fs, s, c.text, c.whole);
        const std::string got =
            at ? std::to_string(at - base) + "+" + std::to_string(fs.wFoundLength) : "none";
        const std::string want =
            c.start < 0 ? "none" : std::to_string(c.start) + "+" + std::to_string(c.length);
        EXPECT_EQ(got, want) << c.text << " in " << c.line;
    }
}

// The prepared forward search finds what SearchForward finds, also with tables compiled for a
// backward search and where the pattern's own bytes repeat.
TEST(SearchPattern, PreparedForwardSearchAgreesWithTheStretchSearch) {
    const Case cases[] = {
        {"aab", "aaab", true, false, false, 0, 0},
        {"abab", "abaabababx", false, false, false, 0, 0},
        {"cat", "cat", false, false, false, 0, 0},
        {"cat", "ca", false, false, false, 0, 0},
        {"cat", "concat cat", false, false, true, 0, 0},
        {"cat", "concat cats", true, false, true, 0, 0},
        {"zz", "azbzzc", true, false, false, 0, 0},
        {"CAT", "a cAt", false, true, false, 0, 0},
        {"c?t", "cat cut", false, false, false, 0, 0},
        {"a*b", "axbxb", false, false, false, 0, 0},
        {"xyz", "abcxyabcxyz", false, false, false, 0, 0},
        // Lines long enough to be searched sixteen starts at a time, matches at either end of a stretch.
        {"needle", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxneedle", false, false, false, 0, 0},
        {"needle", "needlexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxneedl", false, false, false, 0, 0},
        {"ab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false, false, false, 0, 0},
        {"a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbba", false, false, false, 0, 0},
        {"cat", "concat concatenate scatter cattle then cat at last", false, false, true, 0, 0},
        {"aba", "abababababababababababababababababababa", true, false, false, 0, 0},
        {"NeedLe", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxnEEDLE", false, true, false, 0, 0},
        {"cat", "CONCAT Concatenate SCATTER CATTLE then Cat at last", false, true, true, 0, 0},
        {"a1", "A2a2A3a3A2a2A3a3A2a2A3a3A2a2A3a3A2a2A3a3A1", false, true, false, 0, 0},
        {"\xc4x", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx \xe4X", false, true, false, 0, 0},
        {"c?t", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxcut", false, false, false, 0, 0},
        // The last starts are read back from the stretch's end: sixteen starts and one more, a hit
        // that whole words turn down inside that last piece, and one in both halves of it.
        {"abc", "xxxxxxxxxxxxxxxabc", false, false, false, 0, 0},
        {"abc", "xxxxxxxxxxxxxxxxabc", false, false, false, 0, 0},
        {"cat", "xxxxxxxxxxxxxxxxxxxxxxxxcatx cat", false, false, true, 0, 0},
        {"Cat", "xxxxxxxxxxxxxxxxxxxxxxcAtxxxxxxxxxcat", false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        FormatState fs{};
        ASSERT_EQ(CompileSearchPattern(&fs, c.text, c.ignoreCase, c.backward), 1) << c.text;
        const auto* base = reinterpret_cast<const uint8_t*>(c.line);
        const size_t size = std::string(c.line).size();
        for (size_t from = 0; from <= size; ++from) {
            const SearchStretch s{base, base + from, base + size};
            const uint8_t* want = SearchForward(&fs, s, c.text, c.whole);
            const uint16_t wantLength = fs.wFoundLength;
            const ForwardSearch forward(&fs, c.text, c.whole);
            const uint8_t* got = forward.Find(s);
            EXPECT_EQ(got, want) << c.text << " in " << c.line << " from " << from;
            if (got && want) {
                EXPECT_EQ(fs.wFoundLength, wantLength) << c.text << " in " << c.line;
            }
        }
    }
}

// Stretches of one piece of memory searched together find what searching them one by one finds:
// never a match that runs over a stretch's end into the bytes between, nor one in those bytes.
TEST(SearchPattern, StretchesSearchedAsOnePieceFindWhatEachFindsAlone) {
    struct Among {
        const char* text;
        bool ignoreCase, whole;
        std::string bytes;
        std::vector<std::array<int, 3>> stretches; // line, first, end
        int stretch, start;                        // the match: which stretch and where; -1 none
    };
    const std::string pad(40, '.');
    const Among cases[] = {
        // "zeb|r|a" reads as the word in memory, over the end of one stretch and a gap.
        {"zebra", false, false, pad + "zeb" + "r" + "a" + pad + "zebra", {{0, 0, 43}, {44, 44, 90}}, 1, 85},
        {"zebra", false, false, pad + "zebra" + pad + "x", {{0, 0, 20}, {85, 85, 86}}, -1, 0},
        {"zebra", false, false, pad + "zebra", {{0, 0, 44}}, -1, 0},
        // A stretch's line start is a word's start whatever the byte before it; a later first is not.
        {"cat", false, true, pad + "x" + "cat " + pad, {{0, 0, 40}, {41, 41, 85}}, 1, 41},
        {"cat", false, true, pad + "xcat " + pad, {{0, 0, 40}, {40, 41, 85}}, -1, 0},
        // Short and empty stretches, and a hit at the very end of the last one.
        {"needle", false, false, pad + "ne" + "needle" + pad + "needle",
         {{0, 0, 10}, {40, 40, 42}, {42, 42, 42}, {48, 48, 94}}, 3, 88},
        {"needle", false, false, pad + "needle", {{0, 0, 40}, {40, 41, 46}}, -1, 0},
        // Letters of either case, a single wildcard, a star: the piece or one by one.
        {"ZeBrA", true, false, pad + "zEb" + "R" + "a" + pad + "ZEBRA", {{0, 0, 43}, {44, 44, 90}}, 1, 85},
        {"z?bra", false, false, pad + "zeb" + "r" + "a" + pad + "zxbra", {{0, 0, 43}, {44, 44, 90}}, 1, 85},
        {"z*a", false, false, pad + "zeb" + "r" + "a" + pad + "zxa", {{0, 0, 43}, {44, 44, 88}}, 1, 85},
        // Stretches out of order in memory are searched one by one, in their order.
        {"cat", false, false, "cat" + pad + "cat" + pad, {{43, 43, 86}, {0, 0, 43}}, 0, 43},
    };
    for (const Among& c : cases) {
        FormatState fs{};
        ASSERT_EQ(CompileSearchPattern(&fs, c.text, c.ignoreCase, 0), 1) << c.text;
        const auto* base = reinterpret_cast<const uint8_t*>(c.bytes.data());
        std::vector<SearchStretch> stretches;
        for (const auto& [line, first, end] : c.stretches) {
            ASSERT_LE(static_cast<size_t>(end), c.bytes.size()) << c.text;
            stretches.push_back(SearchStretch{base + line, base + first, base + end});
        }
        const ForwardSearch forward(&fs, c.text, c.whole);
        int wantStretch = -1;
        const uint8_t* want = nullptr;
        for (size_t i = 0; !want && i < stretches.size(); ++i)
            if ((want = SearchForward(&fs, stretches[i], c.text, c.whole))) wantStretch = static_cast<int>(i);
        const uint16_t wantLength = fs.wFoundLength;
        EXPECT_EQ(wantStretch, c.stretch) << c.text << " one by one";
        if (want) {
            EXPECT_EQ(want - base, c.start) << c.text;
        }
        size_t which = 99;
        const uint8_t* got = forward.FindAmong(stretches.data(), stretches.size(), &which);
        EXPECT_EQ(got, want) << c.text;
        if (got && want) {
            EXPECT_EQ(static_cast<int>(which), wantStretch) << c.text;
            EXPECT_EQ(fs.wFoundLength, wantLength) << c.text;
        }
    }
}

TEST(SearchPattern, RefusesTextsWithoutElementsWithTwoStarsOrOverTheArea) {
    FormatState fs{};
    for (const char* bad : {"", "*", "?", "*?", "?*", "a*b*c"})
        EXPECT_EQ(CompileSearchPattern(&fs, bad, 0, 0), 0) << bad;
    std::string text(std::size(fs.awPattern), 'a');
    EXPECT_EQ(CompileSearchPattern(&fs, text.c_str(), 0, 0), 1);
    const FormatState before = fs;
    text += "bb";
    EXPECT_EQ(CompileSearchPattern(&fs, text.c_str(), 1, 0), 0);
    EXPECT_EQ(fs.wPatternCount, before.wPatternCount);
    EXPECT_EQ(CompileSearchPattern(&fs, "a**b", 0, 0), 1);
    EXPECT_EQ(fs.wPatternCount, 3);
}

} // namespace
} // namespace kw::rtc::test
