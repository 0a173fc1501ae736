#pragma once
// What the engine calls of the picture, printing and preview code, built in richtext/print: the
// pictures and object frames, the printer's choice and set-up, the page and printer queries, the
// printer line measurements, page-item reports, pagination and the preview. Not built yet: setting
// the page metrics, printing and its progress dialog. Each of those answers 0 and does nothing else.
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

#pragma pack(push, 1)
// A page range to print or preview; the engine writes the computed area back.
struct PageRangeRecord {
    HDC dc;       // 0: a job on the window's printer
    RECT area;    // text area on the target; all 0: computed
    HWND header;  // 0: the own header child when headers and footers are on
    HWND footer;
    uint16_t first; // from 1
    uint16_t last;  // 0: no limit
    uint16_t shownPage;
    const char* title;
};
#pragma pack(pop)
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
KW_RTC_API int16_t PrintDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                                    uint8_t options, LPARAM pageRange);
KW_RTC_API int16_t PaginatePrint(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t,
                                 uint16_t);
KW_RTC_API int16_t RenderPage(HWND, DocContext*, EditState*, MemoryManager*, LPARAM pageRender, PageSetup*);

// The preview classes' window procedures.
KW_RTC_API LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
KW_RTC_API LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace kw::rtc
