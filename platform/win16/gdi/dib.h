#pragma once
// Device-independent bitmaps: the packed-DIB records as files, the clipboard and picture
// objects keep them, and the calls that move pixels between DIBs and devices.
#include <cstdint>

#include "win16/types.h"

namespace win16 {

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType; // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};

struct BITMAPINFOHEADER {
    DWORD biSize; // 40
    LONG biWidth;
    LONG biHeight; // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPCOREHEADER {
    DWORD bcSize; // 12
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
};
#pragma pack(pop)

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);

constexpr WORD kBitmapFileType = 0x4D42; // "BM"

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD CBM_INIT = 0x04;

// A device bitmap made from a DIB, compatible with hdc; with CBM_INIT its pixels come from
// lpbInit in the format lpbmi describes.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* lpbmih, DWORD fdwInit, const void* lpbInit,
                       const BITMAPINFO* lpbmi, UINT fuColorUse);
// Scan lines uStartScan.. of hbm in the format lpbmi asks (1/4/8/16/24/32 bits, BI_RLE4/BI_RLE8).
// Without lpvBits only the header (biSizeImage) and the colour table are filled in.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, void* lpvBits, BITMAPINFO* lpbmi,
              UINT fuColorUse);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cScanLines, const void* lpvBits,
              const BITMAPINFO* lpbmi, UINT fuColorUse);
// The bits hold cScanLines lines from uStartScan on (banded output); the source rectangle is in
// DIB coordinates, y counted from the bottom for a bottom-up DIB.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, int cx, int cy, int xSrc, int ySrc, UINT uStartScan,
                      UINT cScanLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT fuColorUse);
int StretchDIBits(HDC hdc, int xDest, int yDest, int cxDest, int cyDest, int xSrc, int ySrc, int cxSrc,
                  int cySrc, const void* lpvBits, const BITMAPINFO* lpbmi, UINT fuColorUse, DWORD dwRop);

} // namespace win16
