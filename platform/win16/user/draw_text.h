#pragma once
// Text layout in a rectangle and greyed text; code includes "win16/win16.h".
#include "win16/types.h"

namespace win16 {

// count -1: NUL-terminated. Answers the height of the text drawn (or measured with DT_CALCRECT).
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
using GRAYSTRINGPROC = BOOL (*)(HDC hdc, LPARAM data, int count);
// proc null: `data` is the text. width/height 0: measured from the text.
BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int width,
                int height);

} // namespace win16
