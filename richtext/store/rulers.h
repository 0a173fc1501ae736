#pragma once
// A paragraph's ruler in the engine heap (count byte, spare byte, sorted 10-byte entries), its
// indents, its copies, and where a tab character ends when it is laid out against it.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc {

struct RunMeasure;

constexpr int32_t kAtCaretX = 0x8000000;
constexpr int32_t kNothingAdded = 0x8000000;
constexpr uint16_t kDefaultTabDoc = 1500;

// Layout units; without a ruler left and first-line are 0 and right the text width. The last
// entry of each kind wins.
KW_RTC_API void GetRulerIndents(const EditState* es, const uint8_t* ruler, int32_t* left, int32_t* right,
                                int32_t* first);
// The same in document units.
KW_RTC_API void ReadRulerIndentsPS(const EditState* es, const PageSetup* ps, const uint8_t* ruler,
                                   int32_t* left, int32_t* right, int32_t* first);
// The indents of a line's paragraph, locking its ruler for the read.
KW_RTC_API void LineIndents(const EditState* es, MemoryManager* heap, const LineRecord* line, int32_t* left,
                            int32_t* right, int32_t* first);
// The ruler of a line locked (null when it has none); the caller unlocks line->mhRuler.
KW_RTC_API const uint8_t* LockLineRuler(MemoryManager* heap, const LineRecord* line);

// 1 with a copy of count × 10 + 2 bytes, 0 (out 0) without a source or memory.
KW_RTC_API int16_t CopyRuler(MemoryManager* heap, MemHandle ruler, MemHandle* out);

// The layout and screen advances of the tab character (TAB, or code 2 or 3 measured as a tab)
// at m->offset, which starts at m->layoutX and m->screenX.
KW_RTC_API void ResolveTabStop(RunMeasure* m, int16_t* marker, int32_t* screenAdvance,
                               int32_t* layoutAdvance);

// wDefTab from a width in document units (0 = 1500), at least 1.
KW_RTC_API uint16_t DefaultTabLayout(uint16_t widthDoc, uint16_t dpi, uint16_t unit);

} // namespace kw::rtc
