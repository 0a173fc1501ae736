#pragma once
// The words of a document for the benchmarks that load one: paragraphs of 20 to 120 random words
// of 1 to 10 letters, as people's paragraphs run.
#include <random>
#include <string>
#include <vector>

namespace kw::bench {

inline std::vector<std::string> ParagraphWords(std::mt19937& rng) {
    std::vector<std::string> words(20 + rng() % 101);
    for (std::string& w : words) {
        const unsigned n = 1 + rng() % 10;
        for (unsigned i = 0; i < n; ++i) w += static_cast<char>('a' + rng() % 26);
    }
    return words;
}

} // namespace kw::bench
