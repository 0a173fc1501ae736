#pragma once
// The text and font of the layout tests: random paragraphs in 12-point Times New Roman.
#include <cstring>
#include <random>
#include <string>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "win16/win16.h"

namespace kw::rtc::test {

// Paragraphs of minWords to maxWords words of 1 to 10 letters, each ended by CR LF.
inline std::string RandomParagraphs(unsigned seed, size_t bytes, unsigned minWords, unsigned maxWords) {
    std::mt19937 rng(seed);
    std::string t;
    while (t.size() < bytes) {
        const unsigned words = minWords + rng() % (maxWords - minWords + 1);
        for (unsigned w = 0; w < words; ++w) {
            const unsigned n = 1 + rng() % 10;
            for (unsigned i = 0; i < n; ++i) t += static_cast<char>('a' + rng() % 26);
            t += w + 1 < words ? " " : "\r\n";
        }
    }
    return t;
}

// A word of n letters, a to z over and over.
inline std::string LongWord(size_t n) {
    std::string w;
    for (size_t i = 0; i < n; ++i) w += static_cast<char>('a' + i % 26);
    return w;
}

inline void SetTimesRoman12(win16::HWND w) {
    FontRecord record{};
    record.nSize = 12 * 4;
    record.lf.lfHeight = 12 * 4;
    record.lf.lfWeight = win16::FW_NORMAL;
    std::strncpy(record.lf.lfFaceName, "Times New Roman", win16::LF_FACESIZE - 1);
    win16::SendMessage(w, VXM_SETFONT, FM_FACE | FM_SIZE | kSizeQuarterPoints,
                       reinterpret_cast<win16::LPARAM>(&record));
}

} // namespace kw::rtc::test
