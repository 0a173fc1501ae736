#include "richtext/engine/services_print.h"

#include <cstring>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

int16_t InsertPictureFile(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, const char*,
                          const char*, uint16_t) {
    return 0;
}
int16_t InsertBitmapHandle(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, HBITMAP,
                           uint16_t, uint16_t, uint16_t, uint16_t) {
    return 0;
}
int16_t InsertBitmapObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, HGLOBAL,
                           uint16_t, uint16_t, uint16_t, uint16_t) {
    return 0;
}
int16_t InsertMetafileHandle(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, HGLOBAL,
                             uint16_t) {
    return 0;
}
int16_t InsertMetafileObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                             const void*) {
    return 0;
}
int16_t ReplacePictureObject(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                             const void*, uint16_t) {
    return 0;
}
int16_t SetPictureSizeMode(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, WPARAM) {
    return 0;
}
int16_t SetPictureDimension(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, LPARAM) {
    return 0;
}
int16_t SetPictureOffset(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, LPARAM) {
    return 0;
}
int16_t GetPictureSizeMode(HWND, DocContext*, EditState*, MemoryManager*) {
    return -1;
}
uint32_t GetPictureDimension(HWND, DocContext*, EditState*, MemoryManager*) {
    return 0;
}
uint32_t GetPictureOffset(HWND, DocContext*, EditState*, MemoryManager*) {
    return 0;
}

HPALETTE CreateHalftonePalette() {
    std::vector<uint8_t> bytes(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* pal = reinterpret_cast<LOGPALETTE*>(bytes.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = 256;
    // A 6 x 6 x 6 colour cube, then a grey ramp.
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY e{};
        if (i < 216) {
            e.peRed = static_cast<BYTE>((i / 36) * 51);
            e.peGreen = static_cast<BYTE>(((i / 6) % 6) * 51);
            e.peBlue = static_cast<BYTE>((i % 6) * 51);
        } else {
            const auto g = static_cast<BYTE>((i - 216) * 255 / 39);
            e.peRed = e.peGreen = e.peBlue = g;
        }
        std::memcpy(bytes.data() + offsetof(LOGPALETTE, palPalEntry) + i * sizeof(PALETTEENTRY), &e,
                    sizeof e);
    }
    return CreatePalette(pal);
}

HBITMAP CopyBitmapToBitmap(HWND, EditState*, HBITMAP) {
    return 0;
}
void TileBitmapRect(HDC, const RECT*, int32_t, const Int64*, HBITMAP, HBRUSH) {}
void DrawPicture(HWND, HDC, EditState*, const RECT*, const void*, int16_t, int16_t) {}
void PictureClipRect(const RECT*, const void*, int16_t, int16_t, RECT* out) {
    if (out) *out = RECT{0, 0, 0, 0};
}
HGLOBAL CopyMetafilePict(HGLOBAL) {
    return 0;
}
HGLOBAL BitmapToMetafile(HBITMAP) {
    return 0;
}
HGLOBAL MakeMetafilePict(HMETAFILE, int32_t, int32_t) {
    return 0;
}
uint16_t DibColorTableSize(const void*) {
    return 0;
}
HGLOBAL BitmapToDib(HBITMAP) {
    return 0;
}
HBITMAP DibToBitmap(HGLOBAL, HPALETTE) {
    return 0;
}

int16_t UpdatePictureFrame(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*) {
    return 0;
}
int16_t SetEngineCursor(HWND, EditState*, uint16_t) {
    return 0;
}
void DrawPictureFrame(HDC, EditState*) {}
int16_t DrawObjectOutline(HDC, EditState*) {
    return 0;
}
int16_t GetCaretObjectRect(DocContext*, EditState*, MemoryManager*, PageSetup*) {
    return 0;
}
int16_t ResizePictureByDrag(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*) {
    return 0;
}
int16_t HitTestPictureFrame(EditState*, POINT, uint16_t*) {
    return 0;
}
int16_t PtInPictureFrame(EditState*, POINT) {
    return 0;
}

int16_t RepaginateCmd(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
int16_t PaginateView(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
int16_t PaginateToPage(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t) {
    return 0;
}
int16_t SetPageMetrics(EditState*, uint16_t, uint16_t, LPARAM) {
    return 0;
}

int32_t GetCaretLineHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
int32_t GetCaretPageOffset(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
int32_t GetLineWidth(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
int32_t GetTextHeight(DocContext*, EditState*, MemoryManager*, uint16_t, uint16_t) {
    return 0;
}
int16_t ReportPageItem(HWND, DocContext*, EditState*, MemoryManager*) {
    return 0;
}
int16_t PrintProgressDialog(HWND, EditState*, LPARAM, WPARAM) {
    return 0;
}
void UpdatePrintProgress(EditState*) {}
int16_t ShowPreview(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint16_t*,
                    LPARAM) {
    return 0;
}
int16_t PrintDocumentCmd(HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*, uint8_t,
                         LPARAM) {
    return 0;
}
int16_t PaginatePrint(HWND, DocContext*, EditState*, MemoryManager*, PageSetup*, uint16_t, uint16_t) {
    return 0;
}
int16_t RenderPage(HWND, DocContext*, EditState*, MemoryManager*, LPARAM, PageSetup*) {
    return 0;
}

LRESULT VXPREVIEWWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
LRESULT VXPREVIEWMONITORWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace kw::rtc
