#pragma once
// What a walk along the line chain needs to know of the lines in one line block, kept in memory
// per block so that a long walk passes a block without reading its records, which may be in the
// swap file. The lines of a block fall into stretches: lines that follow each other in the chain
// inside the block. A block's summary is made from its records when a walk first asks for it
// and holds for as long as the block's segment keeps its write stamp, so nothing that edits
// lines has to keep it up to date.
#include <cstdint>
#include <string>
#include <vector>

#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

struct DocContext;
struct EditState;

struct LineStretch {
    uint16_t wFirst; // offsets of the first and the last line in the block
    uint16_t wLast;
    uint16_t wPrevBlock; // the first line's back link
    uint16_t wPrevOffset;
    uint16_t wNextBlock; // the last line's forward link
    uint16_t wNextOffset;
    uint32_t dwLines;
    uint32_t dwPageEnds;
    uint32_t dwHeight;
    // The lines the caret can stand on and their heights: [0] with hidden lines hidden, [1] shown.
    uint32_t dwShownLines[2];
    uint32_t dwShownHeight[2];
    // Over the lines whose height is not 0; both 0 when none.
    uint16_t wMinHeight;
    uint16_t wMaxHeight;
    bool operator==(const LineStretch&) const = default;
};

struct LineBlockSummary {
    MemHandle mhBlock = 0;
    uint64_t qwStamp = 0; // the segment's write stamp it was made under; 0: none made
    std::vector<LineStretch> stretches; // by first line
    std::vector<uint16_t> byLast;       // indexes into stretches, by last line
};

struct LineSummaries {
    std::vector<LineBlockSummary> blocks;
};

// The store's summaries of a document (made with fMake), null without.
KW_RTC_API LineSummaries* LineSummariesOf(DocContext* doc, bool fMake);

// The stretch that begins (or ends) with the line at (block, offset); false when none does or
// the block cannot be summarised now, while a lock on it may be writing.
KW_RTC_API bool StretchStartingAt(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset,
                                  LineStretch* out);
KW_RTC_API bool StretchEndingAt(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset,
                                LineStretch* out);

// Which of a stretch's counts hold for the view: hidden lines shown or not.
KW_RTC_API int ShownMode(const EditState* es);
inline bool AllShown(const LineStretch& s, int mode) {
    return s.dwShownLines[mode] == s.dwLines;
}

// A sentence naming a line block whose summary no longer matches its lines; empty when each
// summary that holds does.
KW_RTC_API std::string LineSummaryFault(DocContext* doc, MemoryManager* heap);

// Lines a walk must still have to go before it asks for a summary: a short walk reads its lines.
constexpr uint32_t kStretchSkipFrom = 16;

} // namespace kw::rtc
