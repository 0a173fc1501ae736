#pragma once
// The block in which a paragraph's ruler is handed to the parent: count byte, spare byte, then
// packed 10-byte entries {i32 layout position, i32 document position, kind, spare}.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Ruler entry kinds.
constexpr uint8_t RULER_LEFTTAB = 0;
constexpr uint8_t RULER_RIGHTTAB = 1;
constexpr uint8_t RULER_DECIMALTAB = 2;
constexpr uint8_t RULER_CENTRETAB = 3;
constexpr uint8_t RULER_BEGINMARKER = 4;
constexpr uint8_t RULER_ENDMARKER = 5;
constexpr uint8_t RULER_LEFTINDENT = 6;
constexpr uint8_t RULER_RIGHTINDENT = 7;
constexpr uint8_t RULER_COLUMNSTOP = 8;
constexpr uint8_t RULER_FIRSTINDENT = 9;

constexpr uint16_t kRulerEntryBytes = 10;
constexpr uint16_t kRulerHeadBytes = 2;

#pragma pack(push, 1)
struct RulerEntry {
    int32_t lPos;
    int32_t lPosDoc;
    uint8_t bKind;
    uint8_t bSpare;
};
#pragma pack(pop)
static_assert(sizeof(RulerEntry) == kRulerEntryBytes);

inline bool IsIndentKind(uint8_t kind) {
    return kind == RULER_LEFTINDENT || kind == RULER_RIGHTINDENT || kind == RULER_FIRSTINDENT;
}
// Entry i of a locked ruler block.
inline RulerEntry* RulerEntryAt(uint8_t* ruler, unsigned i) {
    return reinterpret_cast<RulerEntry*>(ruler + kRulerHeadBytes + i * kRulerEntryBytes);
}
inline const RulerEntry* RulerEntryAt(const uint8_t* ruler, unsigned i) {
    return reinterpret_cast<const RulerEntry*>(ruler + kRulerHeadBytes + i * kRulerEntryBytes);
}

// The count byte of a locked ruler, cut to the entries that lie inside its block; the spare byte
// too when asked (0 when the block has none).
KW_RTC_API uint8_t RulerEntriesInBlock(const uint8_t* ruler, uint8_t* spare = nullptr);

// A moveable global block with the line's ruler for the parent; the three indents are added
// when the ruler has none. 1 with the handle, 0 (handle 0) on failure.
KW_RTC_API int16_t BuildRulerBlock(DocContext* doc, EditState* es, MemoryManager* heap,
                                   const LineRecord* line, win16::HGLOBAL* outBlock);

} // namespace kw::rtc
