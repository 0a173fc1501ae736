#pragma once
// What the engine calls of the picture, printing and preview code, built in richtext/print: the
// pictures and object frames, the printer's choice and set-up, the page and printer queries, the
// printer line measurements, page-item reports, pagination, page metrics, printing and its
// progress dialog, and the preview.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

using win16::HBITMAP;
using win16::HBRUSH;
using win16::HDC;
using win16::HGLOBAL;
using win16::HMETAFILE;
using win16::HPALETTE;
using win16::HWND;
using win16::LPARAM;
using win16::LRESULT;
using win16::POINT;
using win16::RECT;
using win16::UINT;
using win16::WPARAM;

// Sent to an open preview window whenever the engine's view is refreshed.
constexpr UINT PREVIEW_REFRESH = 0x0401;

// What to print and where; the engine writes the computed area and the header and footer it
// takes back into it.
struct PageRangeRecord {
    HDC dc;    // 0: a job on the window's printer
    RECT area; // all 0: computed from the printer and the margins
    HWND header;
    HWND footer;
    uint16_t first; // from 1
    uint16_t last;  // 0: no limit
    uint16_t shownPage;
    const char* title;
};

// VXM_PRINT's sub-commands (low byte of w).
constexpr uint8_t PRINT_END = 0;
constexpr uint8_t PRINT_BEGIN = 1;
constexpr uint8_t PRINT_ALLOCATE = 2;
constexpr uint8_t PRINT_ALLOCATE2 = 3;
constexpr uint8_t PRINT_JOB = 4;
constexpr uint8_t PRINT_RANGE = 5;
constexpr uint8_t PRINT_JOBDIALOG = 7;

// Print item kinds.
constexpr uint8_t PI_TEXT = 0;
constexpr uint8_t PI_PAGEEND = 1;
constexpr uint8_t PI_LINEEND = 2;
constexpr uint8_t PI_TAB = 3;
constexpr uint8_t PI_DIB = 4;
constexpr uint8_t PI_LINEDRAWING = 5;
constexpr uint8_t PI_DIBSTRETCHED = 8;
constexpr uint8_t PI_METAFILE = 9;
constexpr uint8_t PI_DIBKEEPRATIO = 10;
constexpr uint8_t PI_METASTRETCHED = 11;
constexpr uint8_t PI_METAKEEPRATIO = 12;
constexpr uint8_t PI_OBJECT = 14;

// One item of the print stream, the head of the run's item block; a text item's characters
// follow it.
struct PrintItem {
    uint8_t kind;
    uint8_t colour;
    int16_t yOffset;
    int32_t height;
    HDC dc;
    RECT area;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t a1; // text: wrap width; DIB: source width; metafile: window extent x
    int32_t a2; // text: multi-line alignment; DIB: source height; metafile: window extent y
    int32_t srcX;
    int32_t srcY;
    int32_t vpWidth;
    int32_t vpHeight;
    int32_t vpX;
    int32_t vpY;
    uint16_t handle;
    const void* widths; // text: int16_t advances; object: its data
    uint16_t length;
};
constexpr int32_t kNoWrap = 0x7FFFFFFF;

inline char* PrintItemText(PrintItem* item) {
    return reinterpret_cast<char*>(item + 1);
}

// VXM_OPENPRINTDIALOG's record.
struct PrintDialogRecord {
    HDC dc;           // 0: the cached printer DC
    HWND dialog;      // 0: the engine creates its own
    HWND owner;       // 0: the active window
    HWND textItem;    // 0: item 301 of the dialog
    uint16_t page;
    const char* format; // null: string 34
    const char* title;
    win16::FARPROC abortProc; // null: PRINTERABORTPROC
};

// The progress dialog's items.
constexpr uint16_t IDC_PRINTPAGE = 301;
constexpr uint16_t IDC_PRINTTITLE = 302;
constexpr uint16_t IDC_PRINTDEVICE = 303;
// Draws one previewed page in place of the engine; the record describes the page.
using PageDrawProc = void (*)(HWND engine, PageRangeRecord* range);

// What VXM_PREVIEWEX hands to the preview; VXM_PREVIEW uses a zeroed one.
struct PreviewParams {
    HGLOBAL hEngineBlock; // written by the engine before the preview window exists
    HWND hwndHeader;      // 0: the engine's own header part
    HWND hwndFooter;
    PageDrawProc lpfnDrawPage; // null: the engine draws the page
};

KW_RTC_API int16_t InsertPictureFile(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                     const char* fileName, const char* type, uint16_t sizeOption);
KW_RTC_API int16_t InsertBitmapHandle(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                      HBITMAP bitmap, uint16_t advance, uint16_t sizeOption, uint16_t width,
                                      uint16_t height);
KW_RTC_API int16_t InsertBitmapObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                      HGLOBAL dib, uint16_t advance, uint16_t sizeOption, uint16_t width,
                                      uint16_t height);
KW_RTC_API int16_t InsertMetafileHandle(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                        HGLOBAL metafilePict, uint16_t zero);
KW_RTC_API int16_t InsertMetafileObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                        HMETAFILE metafile, uint16_t advance, uint16_t sizeOption,
                                        uint16_t width, uint16_t height, uint16_t naturalWidth,
                                        uint16_t naturalHeight, const win16::PLACEABLEMETAHEADER* placeable);
KW_RTC_API int16_t InsertMetafileFile(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                      const char* fileName);
KW_RTC_API int16_t ReplacePictureObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                        const void* pictureRecord, uint16_t fAdvanceCaret);
KW_RTC_API int16_t SetPictureSizeMode(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                      WPARAM mode);
KW_RTC_API int16_t SetPictureDimension(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                       LPARAM size);
KW_RTC_API int16_t SetPictureOffset(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                    LPARAM offset);
KW_RTC_API int16_t GetPictureSizeMode(HWND, DocContext*, EditState*, MemoryManager*);
KW_RTC_API uint32_t GetPictureDimension(HWND, DocContext*, EditState*, MemoryManager*);
KW_RTC_API uint32_t GetPictureOffset(HWND, DocContext*, EditState*, MemoryManager*);

// Picture conversions for the clipboard formats. Width and height 0: MakeMetafilePict takes the
// extents from the metafile itself.
KW_RTC_API HGLOBAL CopyMetafilePict(HGLOBAL metafilePict);
KW_RTC_API HGLOBAL BitmapToMetafile(HBITMAP bitmap);
KW_RTC_API HGLOBAL MakeMetafilePict(HMETAFILE metafile, int32_t width, int32_t height);
KW_RTC_API HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette);

KW_RTC_API HPALETTE CreateHalftonePalette();
KW_RTC_API HBITMAP CopyBitmapToBitmap(HWND, EditState*, HBITMAP bitmap);
// Draws the bitmap once from the document origin; the rest of the rectangle gets the brush.
KW_RTC_API void DrawBackgroundBitmap(HDC, const RECT* rect, int32_t scrollX, const Int64* viewY,
                                     HBITMAP bitmap, HBRUSH brush);
KW_RTC_API void DrawPicture(HWND, HDC, EditState*, const RECT* box, const void* pictureRecord, int16_t x,
                            int16_t topY);
KW_RTC_API void PictureClipRect(const RECT* lineBox, const void* pictureRecord, int16_t x, int16_t topY,
                                RECT* out);

KW_RTC_API int16_t UpdatePictureFrame(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*);
KW_RTC_API int16_t SetEngineCursor(HWND, EditState*, uint16_t flag);
KW_RTC_API void DrawPictureFrame(HDC, EditState*);
KW_RTC_API int16_t DrawObjectOutline(HDC, EditState*);
KW_RTC_API int16_t GetCaretObjectRect(DocContext*, EditState*, MemoryManager*, PageSetup*);
KW_RTC_API int16_t ResizePictureByDrag(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*);
KW_RTC_API int16_t HitTestPictureFrame(EditState*, POINT pt, int16_t* offsets);
KW_RTC_API int16_t PtInPictureFrame(EditState*, POINT pt);
// The frame's edges after the handle moved to pt (already moved by the grab offsets); code 9
// moves the whole frame by pt - last.
KW_RTC_API void MoveFrameEdges(RECT* frame, uint16_t code, POINT pt, POINT last);

KW_RTC_API int16_t RepaginateCmd(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*,
                                 uint16_t headerHeight, uint16_t footerHeight);
KW_RTC_API int16_t PaginateView(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t,
                                uint16_t);
KW_RTC_API int16_t PaginateToPage(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                  uint16_t page);
KW_RTC_API int16_t GetPageRect(EditState*, LPARAM record, uint16_t, uint16_t, uint8_t mode,
                               uint8_t printerValues);
KW_RTC_API int16_t SetPageMetrics(EditState*, uint16_t, uint16_t, LPARAM record);

// Makes the WIN.INI default printer the printer of the page set-up and fills its record;
// VXN_NOPRINTER when there is none. 1 done, 0 failed.
KW_RTC_API int16_t GetDefaultPrinter(HWND, DocContext*, EditState*, MemoryManager*, uint16_t pageSetupIndex,
                                     uint16_t* changed);
KW_RTC_API int16_t UsesDefaultPrinter(uint16_t pageSetupIndex);
KW_RTC_API uint32_t QueryPrinterPageSize(EditState*, PageSetup*);
KW_RTC_API uint32_t QueryPrinterPageOffset(EditState*, uint16_t, uint16_t);
KW_RTC_API uint32_t QueryPrintableArea(EditState*, uint16_t, uint16_t);
KW_RTC_API HDC GetPrinterDC(uint16_t pageSetupIndex);
KW_RTC_API HDC GetPrinterIC(uint16_t pageSetupIndex);
KW_RTC_API int16_t GetPrinterSetup(HWND, DocContext*, EditState*, MemoryManager*, uint16_t pageSetupIndex,
                                   LPARAM lParam);
KW_RTC_API int16_t SelectPrinter(HWND, DocContext*, EditState*, MemoryManager*, HGLOBAL devNames,
                                 HGLOBAL devMode, uint16_t pageSetupIndex, uint16_t zero, uint16_t* changed);
KW_RTC_API void BroadcastPrinterChange(HWND);
KW_RTC_API int16_t ApplyPrinterChange(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*);
KW_RTC_API int32_t GetCaretLineHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t);
KW_RTC_API int32_t GetCaretPageOffset(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t);
KW_RTC_API int32_t GetLineWidth(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t);
KW_RTC_API int32_t GetTextHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t);
KW_RTC_API int16_t ReportPageItem(HWND, DocContext*, EditState*, MemoryManager*);
KW_RTC_API int16_t PrintProgressDialog(HWND, EditState*, LPARAM lParam, WPARAM wParam);
KW_RTC_API void UpdatePrintProgress(EditState*);
KW_RTC_API int16_t ShowPreview(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                               uint16_t* result, LPARAM parameter);
// The print run's item block and its font: a run's end frees them, and so does the end of a
// window destroyed inside its run.
KW_RTC_API void ReleaseItemBlock(EditState*);
KW_RTC_API int16_t PrintDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                    uint8_t options, LPARAM pageRange);
// The next item of the run's stream, or null when the run has ended; the range (may be null)
// limits it to its last page.
KW_RTC_API PrintItem* PaginatePrint(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*,
                                    PageRangeRecord* range);
// Draws an item, or only counts it on a page outside the range, and carries out its page end.
KW_RTC_API void RenderPage(HWND, DocContext*, EditState*, MemoryManager*, PrintItem* item, PageSetup*,
                           PageRangeRecord* range);

// The print job's callbacks, exported by name.
KW_RTC_API win16::BOOL PRINTERABORTPROC(HDC hdc, int code);
KW_RTC_API win16::BOOL PRINTERDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
KW_RTC_API void CenterWindowOver(HWND reference, HWND window);

// The preview classes' window procedures.
KW_RTC_API LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
KW_RTC_API LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace kw::rtc
