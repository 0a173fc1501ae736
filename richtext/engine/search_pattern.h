#pragma once
// The pattern matcher of the find command: compiles a search text with its wildcards into the
// search state and finds it in one stretch of a line.
#include <cstddef>
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint16_t kPatternStar = 0x0100;
constexpr uint16_t kPatternAny = 0x0101;

// One stretch of a line's text: the line's first byte, the searched bytes [first, end).
struct SearchStretch {
    const uint8_t* line;
    const uint8_t* first;
    const uint8_t* end;
};

// 0 when the text gives no element, has a second single star or more elements than the state
// holds; else 1. The forward and backward searches count their shift tables from opposite ends.
KW_RTC_API int16_t CompileSearchPattern(FormatState* fs, const char* text, int16_t fIgnoreCase,
                                        int16_t fBackward);

// The first byte of the match, with its length in wFoundLength; null when there is none. The
// pattern compiled last is used.
KW_RTC_API const uint8_t* SearchForward(FormatState* fs, const SearchStretch& s, const char* text,
                                        int16_t fWholeWords);
KW_RTC_API const uint8_t* SearchBackward(FormatState* fs, const SearchStretch& s, const char* text,
                                         int16_t fWholeWords);

// SearchForward over many stretches with the compiled pattern looked at once: a pattern without
// wildcards is looked for by the one or two bytes its ends can be, a pattern of plain bytes also
// by its own shift table, whatever direction the state's tables were built for.
class KW_RTC_API ForwardSearch {
public:
    ForwardSearch(FormatState* fs, const char* text, int16_t fWholeWords);
    const uint8_t* Find(const SearchStretch& s) const;
    // Find over stretches in turn, with the index of the one that holds the match in `which`. When
    // each stretch lies after the one before in memory readable from the first stretch's start to
    // the last one's end (the texts of consecutive lines in one segment), they are looked at as one
    // piece, gaps and all, and only the stretches where the pattern's ends meet are looked at again.
    const uint8_t* FindAmong(const SearchStretch* s, size_t count, size_t* which) const;

private:
    bool Matches(const uint8_t* p) const;
    FormatState* fs_;
    const char* text_;
    int16_t whole_;
    bool fast_ = false;
    bool plain_ = false;
    uint16_t n_ = 0;
    uint8_t first_[2] = {};
    uint8_t last_[2] = {};
    uint8_t bytes_[128] = {};
    uint8_t shift_[256] = {};
};

} // namespace kw::rtc
