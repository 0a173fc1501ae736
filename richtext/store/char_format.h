#pragma once
// Character formats: the (font, attribute, colour) triple of runs and objects applied to the
// selection or to the caret style, and the run that newly inserted text gets in the caret style.
#include <cstdint>

#include "richtext/store/font_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct EngineBlock;

// Format mask bits; the low nibble is the size mode of a FontRecord's height.
constexpr uint8_t FM_SIZEMODE = 0x0F;
constexpr uint8_t FM_ATTRIBUTES = 0x10;
constexpr uint8_t FM_COLOR = 0x20;
constexpr uint8_t FM_FACE = 0x40;
constexpr uint8_t FM_SIZE = 0x80;
constexpr uint8_t FM_ALL = 0xF0;

// A run of n bytes takes the caret's kind, attributes, colour and font.
KW_RTC_API void GiveCaretStyle(const EditState* es, TextRun& run, uint16_t n);

KW_RTC_API int16_t SetCharAttributes(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, win16::WPARAM w, win16::LPARAM l);
KW_RTC_API int16_t SetCharFontByNameMsg(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                        Selection* sel, PageSetup* ps, uint8_t mask,
                                        const FontRecord* record);
KW_RTC_API int16_t ApplyCharFormatToSelection(win16::HWND hwnd, DocContext* doc, EditState* es,
                                              MemoryManager* heap, Selection* sel, PageSetup* ps,
                                              uint8_t mask, const FontRecord* record);
KW_RTC_API int16_t ApplyCharFormatToLine(win16::HWND hwnd, DocContext* doc, EditState* es,
                                         MemoryManager* heap, LineRecord* line, uint16_t first, uint16_t end,
                                         uint8_t mask, const FontRecord* record);
KW_RTC_API int16_t ApplyCharFormatToRun(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                        uint8_t mask, const FontRecord* record, uint16_t* font, uint8_t* attr,
                                        uint8_t* colour);
// The run that holds the byte in front of the caret column, and the column it starts at; offset 0
// when it is not known. A caller putting in piece after piece at the same caret carries it from one
// to the next, so that no piece walks the line's runs from the start.
struct RunAnchor {
    uint16_t start = 0;
    uint16_t block = 0;
    uint16_t offset = 0;
    // The heights the caret styles of the last runs made here gave them, for runs made in the same
    // styles while the font table keeps its count: an import's runs take a few styles by turns.
    struct Heights {
        uint16_t font = 0;
        uint8_t attr = 0;
        bool known = false;
        int32_t ascent = 0, descent = 0;
    };
    const FontTable* heightsTable = nullptr;
    uint16_t heightsCount = 0;
    uint8_t nextHeights = 0;
    Heights heights[8];
};
// The caller has put n bytes into the line's text at the caret column; the runs cover them
// in the caret style and the line's heights and the document height follow. With an anchor, the
// runs are entered there when it is known, and it names the run holding the last byte after.
KW_RTC_API int16_t SplitMergeRuns(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  LineRecord* line, uint16_t n, RunAnchor* anchor = nullptr);
// Pieces of text the caller has put into the line one after another from the caret column, each
// in its own style: the runs cover them as SplitMergeRuns would piece by piece with the caret
// taking each piece's style and moving past it, and the anchor ends as it would. The caret keeps
// its column and has the style of the last piece tried. Answers how many pieces the runs took;
// fewer than count when the runs of the next could not be had.
struct StyledLength {
    uint16_t length;
    uint16_t font;
    uint8_t attr;
    uint8_t colour;
};
KW_RTC_API size_t SplitMergeRunsInTurn(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                       LineRecord* line, const StyledLength* pieces, size_t count,
                                       RunAnchor& anchor);
// A line whose text stands in the caret style gets the caret font's heights (the first line of
// a new view).
KW_RTC_API void SetHeightsInCaretStyle(DocContext* doc, EditState* es, LineRecord* line);
// Puts n bytes into the line at the caret column in the caret style. When the runs cannot be
// had the bytes are taken out again, VXN_OUTOFMEMORY is sent and the answer is 0.
KW_RTC_API int16_t InsertTextAtCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     uint16_t lineBlock, uint16_t lineOffset, const char* bytes, uint16_t n,
                                     RunAnchor* anchor = nullptr);

// The index of a colour, added to the document's table while it has room; 0 when it cannot be.
KW_RTC_API uint8_t ColorIndexFor(win16::HWND hwnd, DocContext* doc, EditState* es, win16::COLORREF rgb);

// VXM_SETCHARFORMAT and VXM_SETFONT.
KW_RTC_API win16::LRESULT OnSetCharFormat(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                          win16::LPARAM lParam);
KW_RTC_API win16::LRESULT OnSetFont(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                    win16::LPARAM lParam);

} // namespace kw::rtc
