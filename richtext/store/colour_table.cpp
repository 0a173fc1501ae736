/*
 * Looks colours up in the document's colour table and refills that table with its defaults. A
 * lookup compares exact values first and turns to the device only when that fails, so an exact
 * match needs no device context. The array hangs on the DocContext while its entry count sits in
 * the EditState, so the two must change together.
 */
#include "richtext/store/colour_table.h"

#include "richtext/store/memory_manager.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr COLORREF kDefaultColors[kDefaultColorCount] = {
    RGB(0, 0, 0),     RGB(0, 0, 255),   RGB(0, 255, 255),   RGB(0, 255, 0),
    RGB(255, 0, 255), RGB(255, 0, 0),   RGB(255, 255, 0),   RGB(255, 255, 255),
    RGB(0, 0, 127),   RGB(0, 127, 127), RGB(0, 127, 0),     RGB(127, 0, 127),
    RGB(127, 0, 0),   RGB(127, 127, 0), RGB(127, 127, 127), RGB(192, 192, 192),
};

} // namespace

uint8_t FindColorIndex(HWND hwnd, DocContext* doc, EditState* es, COLORREF rgb) {
    auto* table = static_cast<const COLORREF*>(HeapLockPtr(0, doc->lpColorTable));
    const uint16_t count = table ? es->wColorCount : 0;
    uint8_t found = kNoColorIndex;
    // The last index tried is 254, which keeps a found index apart from kNoColorIndex.
    for (uint16_t i = 0; i < count && i < kNoColorIndex; ++i) {
        if (table[i] == rgb) {
            found = static_cast<uint8_t>(i);
            break;
        }
    }
    if (found == kNoColorIndex && count) {
        const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(hwnd);
        if (dc) {
            // Both sides go through the device's own mapping, so two different RGB values match
            // when the device shows them alike; the lowest such index wins.
            const COLORREF wanted = GetNearestColor(dc, rgb);
            for (uint16_t i = 0; i < count && i < kNoColorIndex; ++i) {
                if (GetNearestColor(dc, table[i]) == wanted) {
                    found = static_cast<uint8_t>(i);
                    break;
                }
            }
            // Only a DC taken from the window here is released; hdcForeign stays with its owner.
            if (!es->hdcForeign) ReleaseDC(hwnd, dc);
        }
    }
    HeapUnlockPtr(0, 0, 0);
    return found;
}

int16_t ResetColorTable(DocContext* doc, EditState* es) {
    auto* table = static_cast<COLORREF*>(AllocCHeap(0, 0, sizeof(kDefaultColors)));
    if (!table) return 0;
    for (uint16_t i = 0; i < kDefaultColorCount; ++i) table[i] = kDefaultColors[i];
    if (doc->lpColorTable) FreeCHeap(0, doc->lpColorTable);
    doc->lpColorTable = table;
    es->wColorCount = kDefaultColorCount;
    return 1;
}

} // namespace kw::rtc
