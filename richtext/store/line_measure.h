#pragma once
// Measuring laid-out lines: heights, alignment offsets, the x of a column and the column at an
// x, line widths, the stretched spaces of a justified line and the widest line.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/run_measure.h"

namespace kw::rtc {

// A line's text and ruler locked for as long as it lives, with the page set-up to measure with
// and the line's start (its first-line or left indent) in both units.
class KW_RTC_API LineScope {
public:
    LineScope(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps, uint32_t linePos,
              const LineRecord* line);
    ~LineScope();
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;

    // A measurement of this line in the mode given, starting at the line's start.
    RunMeasure Measure(uint16_t mode) const;
    bool IsLastLine() const { return linePos_ == 0; }
    bool IsJustified() const;

    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    const PageSetup* ps;
    const LineRecord* line;
    const uint8_t* text = nullptr;
    const uint8_t* ruler = nullptr;
    int32_t left = 0, right = 0, first = 0;
    bool startsParagraph = false;
    int32_t startLayout = 0, startScreen = 0;

private:
    PageSetup copy_;
    uint32_t linePos_;
    std::vector<uint8_t> blanks_; // stands in for a damaged line's lost text
};

// True when the line before this one ends a paragraph: the line starts at the first-line indent.
KW_RTC_API bool StartsParagraph(DocContext* doc, MemoryManager* heap, const LineRecord* line);

// Screen and layout offsets of a right-aligned or centred line (0 for the others), measured from
// the start indent, so that the text stands between the indents.
KW_RTC_API void AlignmentOffsets(const LineScope& scope, int32_t* screen, int32_t* layout);

// The x of a column from the text area's left edge in screen and layout units, and the offsets
// that the line's alignment adds to it.
struct ColumnX {
    int32_t screen;
    int32_t layout;
    int32_t alignScreen;
    int32_t alignLayout;
};
KW_RTC_API ColumnX MeasureColumnX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                  uint32_t linePos, const LineRecord* line, uint16_t column);
KW_RTC_API int32_t LineColumnToX(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                 uint32_t linePos, const LineRecord* line, uint16_t column);
KW_RTC_API uint16_t LineXToColumn(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps,
                                  uint32_t linePos, const LineRecord* line, int32_t x, int32_t* outX,
                                  int32_t* outLayoutX, int32_t* alignScreen, int32_t* alignLayout,
                                  int16_t fVirtual);
KW_RTC_API void MeasureLineWidth(const LineScope& scope, uint16_t n, int32_t* screen, int32_t* layout);
KW_RTC_API int16_t BuildJustifyTable(const LineScope& scope);
KW_RTC_API int32_t CALCLINEHEIGHT(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                                  int16_t fRecount);
// The two lines a break leaves measured as CALCLINEHEIGHT measures each, the head first, with
// one walk of the run table; the change of their heights together.
KW_RTC_API int32_t MeasureBrokenLineHeights(DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* head,
                                            LineRecord* rest);
// What the runs of a line ask of its height, gathered run by run: a text run asks its font's
// ascent and descent, and a script run what its shift up or down adds to them.
struct TextHeights {
    int32_t ascent, descent, leading;
};
struct LineExtent {
    int32_t ascent = 0, descent = 0;
    void AddText(const TextHeights& h, uint8_t attr) {
        const int32_t A = h.ascent, D = h.descent, I = h.leading;
        ascent = std::max(ascent, A);
        descent = std::max(descent, D);
        if (attr & FS_SUPERSCRIPT) ascent = std::max(ascent, A + A / 2 - I);
        if (attr & FS_SUBSCRIPT) descent = std::max(descent, A / 2 + D - I);
    }
    void Add(const LineExtent& other) {
        ascent = std::max(ascent, other.ascent);
        descent = std::max(descent, other.descent);
    }
};
inline TextHeights TextHeightsOf(const FontEntry& font) {
    const auto& tm = font.ScreenHalf.tm;
    return {tm.tmAscent, tm.tmDescent, tm.tmInternalLeading};
}
// The line's ascent and descent from what its runs ask, with the spacing and a page end's room
// added; the change of its height.
KW_RTC_API int32_t SetLineHeight(const EditState* es, LineRecord* line, const LineExtent& extent);
// The document height moved by a line's change of height.
KW_RTC_API void AddDocHeight(EditState* es, int64_t delta);
// The caret line measured again, its change added to the document height; the change.
KW_RTC_API int32_t MeasureCaretLineHeight(DocContext* doc, EditState* es, MemoryManager* heap,
                                          int16_t fRecount);
KW_RTC_API uint16_t LineSpacingExtra(const EditState* es, const LineRecord* line);
KW_RTC_API int32_t FieldLineMeasure(DocContext* doc, EditState* es, MemoryManager* heap, const PageSetup* ps);

// The widths of a space in the font of a run (an object's record names its font).
KW_RTC_API void RunSpaceWidths(DocContext* doc, EditState* es, MemoryManager* heap, const TextRun* run,
                               int32_t* screen, int32_t* layout);

} // namespace kw::rtc
