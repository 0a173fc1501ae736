#pragma once
// Painting one laid-out line into a window: every run from the column under the clip's left
// edge to its right edge, in its own font and colours, the background around the text, the
// marks the view asks for, page-end lines and the selection highlight.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

class LineScope;
struct FontEntry;
struct TextRun;

// The state PaintLine hands to the run painters. x is the window x of the run's first painted
// byte; screenX and layoutX are the same place as the measurer counts it.
struct RunPaint {
    win16::HWND hwnd = 0;
    win16::HDC hdc = 0;
    win16::RECT clip{};
    DocContext* doc = nullptr;
    EditState* es = nullptr;
    MemoryManager* heap = nullptr;
    const PageSetup* ps = nullptr;
    const LineScope* scope = nullptr;
    const LineRecord* line = nullptr;
    uint32_t linePos = 0;
    int32_t x = 0;
    int32_t screenX = 0;
    int32_t layoutX = 0;
    int32_t alignScreen = 0;
    int32_t alignLayout = 0;
    int32_t top = 0;
    uint16_t offset = 0; // of the first painted byte in the line
    uint16_t count = 0;
    uint32_t runPos = 0;
    const TextRun* run = nullptr;
    const FontEntry* font = nullptr;
    const uint8_t* record = nullptr; // object or field record, locked
    uint32_t recordBytes = 0;
    win16::HBRUSH brush = 0;
    win16::COLORREF background = 0;
    bool lastRun = false;
    bool justified = false;

    int32_t screenWidth = 0; // out
    int32_t layoutWidth = 0;
};

KW_RTC_API void PaintLine(win16::HWND hwnd, win16::HDC hdc, const win16::RECT* clip, DocContext* doc,
                          EditState* es, MemoryManager* heap, Selection* sel, const PageSetup* ps,
                          uint32_t linePos, const LineRecord* line, int32_t top, uint32_t lineNumber,
                          win16::HBRUSH brush, win16::COLORREF background);

KW_RTC_API void PaintRun(RunPaint* p);
void PaintTextRun(RunPaint* p);
void PaintTabRun(RunPaint* p);
void PaintPictureRun(RunPaint* p);
void PaintObjectRun(RunPaint* p);
void PaintLineObjectRun(RunPaint* p);
void PaintFieldRun(RunPaint* p);

KW_RTC_API void FillBackground(win16::HDC hdc, const win16::RECT* rect, EditState* es, win16::HBRUSH brush);
KW_RTC_API void FillLineLeft(win16::HDC hdc, const win16::RECT* clip, EditState* es, const LineRecord* line,
                             int32_t x, int32_t top, win16::HBRUSH brush);
KW_RTC_API void FillLineRight(win16::HDC hdc, const win16::RECT* clip, EditState* es, const LineRecord* line,
                              int32_t x, int32_t top, win16::HBRUSH brush);
KW_RTC_API void DrawPageEndLine(win16::HDC hdc, const win16::RECT* clip, EditState* es,
                                const LineRecord* line, int32_t top);
KW_RTC_API void DrawLineBreakMark(win16::HDC hdc, EditState* es, const LineRecord* line, int32_t x,
                                  int32_t top);
KW_RTC_API win16::HBITMAP MakeDottedLineBitmap(win16::HDC hdc, EditState* es);
KW_RTC_API win16::HBITMAP MakeDashedLineBitmap(win16::HDC hdc, EditState* es);

// The highlight of one line: the selected columns of each range of the selection, inverted
// inside the line's rectangle.
KW_RTC_API int16_t InvertLineRange(win16::HDC hdc, const win16::RECT* lineRect, DocContext* doc,
                                   EditState* es, MemoryManager* heap, Selection* sel, const PageSetup* ps,
                                   uint32_t linePos, const LineRecord* line, uint32_t lineNumber);

// The RGB of a colour byte of the document's colour table (black for a byte outside it).
KW_RTC_API win16::COLORREF ColourOf(const DocContext* doc, const EditState* es, uint8_t index);
// Whether the line is painted at all: visible, and not hidden unless hidden lines are shown.
KW_RTC_API bool LineShown(const EditState* es, const LineRecord* line);

} // namespace kw::rtc
