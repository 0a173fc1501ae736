#include "richtext/control/tools/tool_button.h"

namespace kw::rtc {

using namespace win16;

namespace {

void ClearRects(ToolButtonState* s) {
    ToolButtonPart* parts = ToolButtonParts(s);
    for (int i = 0; i < s->count; ++i) parts[i].rect = RECT{};
    s->columns = 0;
    s->rows = 0;
}

// Parts of the set-up's size, in as many rows as keep the spare width and height alike.
bool LayOutGrid(ToolButtonState* s, int w, int h) {
    const int n = s->count, pw = s->partWidth, ph = s->partHeight;
    if (w < pw || h < ph) return false;
    int spareX = w - n * pw, spareY = h - ph, r = 2, d = spareX - spareY;
    while (d < 0) {
        spareX = w - (n / r) * pw;
        spareY = h - ph * r;
        ++r;
        if (spareX - spareY > 0 && spareX - spareY > -d) --r;
        d = spareX - spareY;
        if (n / r < 1) d = 1;
        if (n / r == 1 && n % r == 0) {
            d = 1;
            ++r;
        }
    }
    const int rows = r - 1;
    int cols = n / rows, extra = 0;
    if (n % rows != 0) ++cols, extra = 1;
    const int usedRows = n / cols + extra;
    const int gapX = (w - pw * cols) / (cols + 1), gapY = (h - usedRows * ph) / (usedRows + 1);
    ToolButtonPart* parts = ToolButtonParts(s);
    int x = gapX, y = gapY;
    for (int i = 0; i < n; ++i) {
        SetRect(&parts[i].rect, x - 1, y - 1, x + pw + 1, y + ph + 1);
        x += pw + gapX;
        if ((i + 1) % cols == 0) x = gapX, y += ph + gapY;
    }
    s->columns = static_cast<uint16_t>(cols);
    s->rows = static_cast<uint16_t>(usedRows);
    return true;
}

// The parts share the client, in cells kept near a width of 1.25 heights.
bool LayOutEven(ToolButtonState* s, int w, int h) {
    const int n = s->count, cw = w / n;
    int r = 1, ratio = cw * 100 / h;
    while (ratio < 125) {
        int cellW = r * cw, cellH = h / r;
        ++r;
        // A row of less than a pixel: the client is smaller than a part.
        if (cellH == 0) return false;
        const int q = cellW * 100 / cellH;
        if (q > 125 && q - 125 > 125 - ratio) {
            --r;
            cellW = r * cw;
            cellH = h / r;
        }
        ratio = cellW * 100 / cellH;
        if (n / r < 1 || (n / r == 1 && n % r == 0)) ratio = 126;
    }
    int cols = n / r, extra = 0;
    if (n % r != 0) ++cols, extra = n % r > 1 ? 1 : 0;
    const int usedRows = n / cols + extra;
    const int cellW = (w - 2) / cols, cellH = (h - 2) / usedRows;
    // The part stands 2 pixels inside its cell on the left and top, 2 short of it on the right and
    // bottom, so a cell of 3 pixels or less holds nothing.
    if (cellW <= 3 || cellH <= 3) return false;
    ToolButtonPart* parts = ToolButtonParts(s);
    int x = 1, y = 1;
    for (int i = 0; i < n; ++i) {
        SetRect(&parts[i].rect, x + 1, y + 1, x + cellW - 2, y + cellH - 2);
        x += cellW;
        if ((i + 1) % cols == 0) x = 1, y += cellH;
    }
    s->columns = static_cast<uint16_t>(cols);
    s->rows = static_cast<uint16_t>(usedRows);
    return true;
}

} // namespace

void LayOutToolButtons(ToolButtonState* s, int width, int height) {
    ClearRects(s);
    if (s->count == 0 || width <= 0 || height <= 0) return;
    bool placed = false;
    if (s->style & kButtonEven)
        placed = LayOutEven(s, width, height);
    else if (s->style & kButtonGrid)
        placed = LayOutGrid(s, width, height);
    if (!placed) ClearRects(s);
}

} // namespace kw::rtc
