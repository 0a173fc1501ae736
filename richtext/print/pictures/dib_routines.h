#pragma once
// Packed DIBs: one movable global block holding a BITMAPINFOHEADER, the colour table and the
// bits. Reading them from BMP files, their colour tables and palettes, conversions to and from
// device bitmaps, and drawing them.
#include <cstdint>

#include "richtext/engine/services_print.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Colour-table entries and bytes of a BITMAPINFOHEADER or BITMAPCOREHEADER.
KW_RTC_API uint16_t DibNumColors(const void* header);
KW_RTC_API uint16_t DibColorTableSize(const void* header);

// One plane, a bit count of 1, 4, 8, 16, 24 or 32, a known compression that suits it, a
// non-empty size and colours within 2^bits.
KW_RTC_API bool DibHeaderSane(const win16::BITMAPINFOHEADER& h);

// The bytes a header's bits take, rows padded to 32 bits; 0 when they pass 2^31.
KW_RTC_API uint32_t DibImageBytes(const win16::BITMAPINFOHEADER& h);

// The header of an open BMP file (with or without its BITMAPFILEHEADER) in a new block with
// its colour table, the file left at the bits; 0 for anything that is not a bitmap whose
// every part lies inside the file.
KW_RTC_API win16::HGLOBAL ReadDibHeader(win16::HFILE file);
KW_RTC_API win16::HGLOBAL ReadDibFile(const char* fileName);
KW_RTC_API uint32_t ReadFileHuge(win16::HFILE file, void* destination, uint32_t count);

// 1 with the header copied when the block starts with a sound 40-byte header and its table.
// GetDibBits also needs the bits, and gives their offset in the block.
KW_RTC_API int16_t GetDibInfo(win16::HGLOBAL dib, win16::BITMAPINFOHEADER* out);
KW_RTC_API int16_t GetDibBits(win16::HGLOBAL dib, win16::BITMAPINFOHEADER* out, uint32_t* bitsOffset);

KW_RTC_API win16::HPALETTE DibPalette(const win16::BITMAPINFOHEADER* header);
KW_RTC_API win16::HPALETTE DibPaletteFromHandle(win16::HGLOBAL dib);

KW_RTC_API win16::HGLOBAL BitmapToDib(win16::HBITMAP bitmap);
// DibToBitmap is declared with the engine's picture services.

// The width x height area of the DIB from (srcX, srcY), counted from the top of the image.
KW_RTC_API int16_t DrawDib(win16::HDC dc, int x, int y, int width, int height, win16::HGLOBAL dib, int srcX,
                           int srcY, win16::DWORD rop);
KW_RTC_API int DrawDibStretched(win16::HDC dc, int x, int y, int width, int height, win16::HGLOBAL dib,
                                int srcX, int srcY, int srcWidth, int srcHeight, win16::DWORD rop);

} // namespace kw::rtc
