#pragma once
// Measuring one run of a line: its widths in layout units and screen pixels, the bytes it
// covers and, when fitting, the break opportunity it offers. Every width of layout comes from
// here; text widths are read from the two width tables of the run's font.
#include <cstdint>
#include <optional>

#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Measurement modes.
constexpr uint16_t MM_COUNT = 0;
constexpr uint16_t MM_WIDTHS = 1;
constexpr uint16_t MM_HITTEST = 2;
constexpr uint16_t MM_HITTESTVIRTUAL = 3;
constexpr uint16_t MM_PULLUP = 4;
constexpr uint16_t MM_FIT = 8;
constexpr uint16_t MM_DECIMAL = 64;

constexpr uint16_t kJustifyHeadBytes = 18;
constexpr uint16_t kJustifyEntryBytes = 18;
constexpr uint16_t kWidthStep = 128;

#pragma pack(push, 1)
struct JustifyHead {
    int32_t lScreenTotal;
    int32_t lScreenAdd;
    int32_t lLayoutTotal;
    int32_t lLayoutAdd;
    uint16_t wCount;
};
struct JustifyEntry {
    int32_t lScreen;
    int32_t lScreenStretched;
    int32_t lLayout;
    int32_t lLayoutStretched;
    uint16_t wOffset;
};
#pragma pack(pop)
static_assert(sizeof(JustifyHead) == kJustifyHeadBytes);
static_assert(sizeof(JustifyEntry) == kJustifyEntryBytes);

// The justification entry of the space at a line offset, or null.
KW_RTC_API const JustifyEntry* FindJustifyEntry(const DocContext* doc, uint16_t offset);

// Fonts a walk over many runs locks once each, as it first meets them, for as long as it lives,
// rather than once a run. A run whose font is not held (past the few kept, or not to be had) is
// measured as any other.
class KW_RTC_API HeldFonts {
public:
    explicit HeldFonts(DocContext* doc) : table_(FontTableOf(doc)) {}
    HeldFonts(const HeldFonts&) = delete;
    HeldFonts& operator=(const HeldFonts&) = delete;
    // The entry of a run's font word, held from now on; null when it cannot be held.
    const FontEntry* Find(uint16_t font) {
        // A font word met before names the entry it named then: the table holds still meanwhile.
        for (uint8_t i = 0; i < count_; ++i)
            if (words_[i] == font) return entries_[i]->get();
        const uint16_t index = CheckedFontIndex(table_, font);
        for (uint8_t i = 0; i < count_; ++i)
            if (indices_[i] == index) return entries_[i]->get();
        if (count_ == kKept) return nullptr;
        std::optional<LockedFontEntry>& slot = entries_[count_];
        slot.emplace(table_, index);
        if (!*slot) {
            slot.reset();
            return nullptr;
        }
        words_[count_] = font;
        indices_[count_++] = index;
        return slot->get();
    }

private:
    static constexpr uint8_t kKept = 8;
    FontTable* table_;
    uint8_t count_ = 0;
    uint16_t indices_[kKept] = {};
    uint16_t words_[kKept] = {}; // the font word each entry was first found by
    std::optional<LockedFontEntry> entries_[kKept];
};

// One measurement: the inputs first, then what the measurer reports.
struct RunMeasure {
    DocContext* doc = nullptr;
    EditState* es = nullptr;
    MemoryManager* heap = nullptr;
    const PageSetup* ps = nullptr;
    const uint8_t* ruler = nullptr; // locked, or null
    int32_t screenX = 0;
    int32_t layoutX = 0;
    uint32_t runPos = 0;
    const TextRun* run = nullptr;
    const LineRecord* line = nullptr;
    uint32_t linePos = 0; // block 0 offset 0 is the document's last line
    const uint8_t* text = nullptr;
    uint16_t offset = 0;     // of the run in the line
    uint16_t countLimit = 0; // bytes, where the mode reads it
    int32_t limit = 0;
    int32_t markerScreen = 0; // handed to ResolveTabStop
    int32_t markerLayout = 0;
    uint16_t mode = MM_COUNT;
    bool justified = false; // spaces take the justification table's widths
    // A fit that reads only where the layout widths reach: the fitting modes then leave out the
    // screen widths of text (0), so that what follows from a screen x, a tab's screen width, means
    // nothing.
    bool layoutOnly = false;
    HeldFonts* fonts = nullptr; // of text runs, when the walk holds them

    int32_t screenWidth = 0;
    int32_t layoutWidth = 0;
    uint16_t consumed = 0;
    int16_t breakPos = 0; // 1-based inside the run; 0 none
    int16_t objectStop = 0;
    int16_t decimalPos = -1;
    int32_t decimalScreen = 0;
    int32_t decimalLayout = 0;
    int16_t marker = 0;
};

KW_RTC_API void MeasureRun(RunMeasure* m);
KW_RTC_API void MeasureTextRun(RunMeasure* m, const FontEntry* font);
KW_RTC_API void MeasureTabRun(RunMeasure* m);
// The widths of the runs after the tab run m->run up to the next tab run or the byte limit
// (m->countLimit), with the decimal alignment point (decimalPos -1 when there is none).
KW_RTC_API void MeasureTabSegment(RunMeasure* m);

// The screen width word of a line, picture or other object record and its layout width; both 0
// without a record.
KW_RTC_API void RunObjectWidthLine(MemoryManager* heap, const PageSetup* ps, MemHandle record,
                                   int32_t* screen, int32_t* layout);
KW_RTC_API void RunObjectWidthPicture(MemoryManager* heap, const PageSetup* ps, MemHandle record,
                                      int32_t* screen, int32_t* layout);
KW_RTC_API void RunObjectWidthOther(MemoryManager* heap, const PageSetup* ps, MemHandle record,
                                    int32_t* screen, int32_t* layout);
KW_RTC_API void MeasureFieldRun(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                uint16_t fieldId, const uint8_t* record, const FontEntry* font,
                                int32_t* screen, int32_t* layout);

struct WrappedTextSize {
    int32_t screenWidth = 0;
    int32_t layoutWidth = 0;
    int32_t screenHeight = 0;
    int32_t layoutHeight = 0;
    uint8_t lines = 1;
};
// limit < 0: no width limit.
KW_RTC_API WrappedTextSize MeasureWrappedText(const FontEntry* font, const uint8_t* text, uint16_t length,
                                              uint8_t attr, int32_t limit);

} // namespace kw::rtc
