#pragma once
// The undo of an inserted fragment: the range goes again, and the paragraph the fragment went
// into gets back the flags, ruler, paragraph data and state its first line had before.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "richtext/engine/undo_records.h"
#include "richtext/store/line_fit.h"

namespace kw::rtc {

struct ParagraphSnapshot {
    bool taken = false;
    uint16_t flags = 0;
    uint8_t state = 0, mark = 0;
    std::vector<uint8_t> ruler;    // empty: the line had none
    std::vector<uint8_t> paraData; // empty: the line had none
    bool empty = false;            // an empty line: the style its one run keeps for typing
    uint16_t kind = 0;
    uint8_t attr = 0, color = 0;
    uint16_t font = 0;
    std::optional<uint16_t> frontFlags; // the line in front, when the insertion ended its paragraph
    // The paragraph bits of the lines in front of the caret line in its paragraph, nearest first:
    // the format a paste gives the paragraph reaches them too.
    std::vector<uint16_t> paragraphFront;
    std::vector<bool> paragraphFrontRuled; // whether each of those lines had a ruler
};

// The caret line as it is now.
ParagraphSnapshot TakeParagraphSnapshot(const FitContext& w);
// Pushes the undo step of the range when undo is on; nothing when it cannot be had. With
// fTakesDeletion the step also takes over the list's newest record, the deletion of the selection
// the fragment replaced, so that one undo takes the whole paste back.
void RecordFragmentInsert(const FitContext& w, const Selection& range, ParagraphSnapshot before,
                          bool fTakesDeletion);

class KW_RTC_API UndoFragmentInsert : public UndoInsertRange {
public:
    UndoFragmentInsert(const Selection& range, ParagraphSnapshot before, bool takesDeletion)
        : UndoInsertRange(range, takesDeletion), sBefore(std::move(before)) {}
    ParagraphSnapshot sBefore;

protected:
    void AfterRangeRemoved(DocContext* doc, EditState* es, MemoryManager* heap) override;
};

} // namespace kw::rtc
