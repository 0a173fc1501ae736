#pragma once
// Changing the rulers of the selected paragraphs: a whole ruler, tab stops, indents and the
// default tab width.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/rulers.h"

namespace kw::rtc {

struct RulerChange {
    int32_t position; // kAtCaretX: at the caret
    uint8_t kind;
    uint16_t fDocUnits;
    uint16_t fNotify;
    uint16_t fInteractive;
    uint16_t fRulerDocUnits;
    uint16_t index;
    const uint8_t* lpRuler; // count, spare, packed entries
    int32_t* lpMove;        // {new document position, old layout position}
    uint8_t* lpIndent;      // the 14-byte IndentChange
};

constexpr uint16_t kIndentChangeBytes = 14;

using ParagraphOperation = int32_t (*)(const FitContext& fc, RulerChange* change);

KW_RTC_API int32_t ApplyToSelectedParagraphs(const FitContext& fc, ParagraphOperation op,
                                             RulerChange* change);
KW_RTC_API int16_t ApplyParagraphRuler(const FitContext& fc, MemHandle ruler, int16_t fRelayout);

KW_RTC_API int32_t SetParagraphRuler(const FitContext& fc, RulerChange* change);
KW_RTC_API int32_t ApplyRulerEntry(const FitContext& fc, RulerChange* change);
KW_RTC_API int32_t RemoveTabStopEntry(const FitContext& fc, RulerChange* change);
KW_RTC_API int32_t MoveTabStopEntry(const FitContext& fc, RulerChange* change);
KW_RTC_API int32_t SetIndentEntry(const FitContext& fc, RulerChange* change);
KW_RTC_API int16_t ApplyRulerChange(const FitContext& fc, uint8_t* indentChange);
KW_RTC_API int16_t MoveRulerEntry(uint8_t* ruler, uint8_t index, int32_t oldLayout, int32_t newLayout,
                                  int32_t newDoc);

// The handlers of the ruler messages.
KW_RTC_API int32_t SetRuler(const FitContext& fc, const uint8_t* ruler);
KW_RTC_API int32_t AddTabStop(const FitContext& fc, uint8_t kind, int32_t position);
KW_RTC_API int32_t DeleteTabStop(const FitContext& fc, int32_t layoutPosition);
KW_RTC_API int32_t MoveTabStop(const FitContext& fc, int32_t* pair);
KW_RTC_API int32_t SetIndent(const FitContext& fc, uint8_t* indentChange);
KW_RTC_API int16_t GetRulerMsg(const FitContext& fc, win16::HGLOBAL* out);
KW_RTC_API void SetDefaultTabWidth(const FitContext& fc, uint16_t widthDoc);

} // namespace kw::rtc
