#pragma once
// The font calls that take a DC; code includes "win16/win16.h".
#include "win16/fonts/font_records.h"
#include "win16/types.h"

namespace win16 {

// Answers non-zero to go on; 0 stops the enumeration.
using FONTENUMPROC = int (*)(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM data);

// The device's faces in catalog order, one call each; for a named raster face one call per
// size. Answers the callback's last value (1 when it was never called).
int EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, LPARAM data);

// Metrics of the selected font, in logical units.
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
// Copies the name of the face used (at most count - 1 characters); answers the length copied.
int GetTextFace(HDC hdc, int count, char* face);
// MAKELONG(width, height) of the text in logical units; the width keeps only its low word.
DWORD GetTextExtent(HDC hdc, const char* text, int count);
// Widths of the codes first..last in logical units.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);

} // namespace win16
