#pragma once
// Where the window manager and GDI meet, inside the layer only. GDI fills the slots at
// load time; USER calls them for paint DCs, erasing, resizing, destruction and the
// clipboard's GDI data. GDI asks the window manager about windows through the queries.
#include <vector>

#include "win16/types.h"

namespace win16::ext {

struct GdiSlots {
    // The DC of BeginPaint, clipped to `paint` (client coordinates). 0 refuses.
    HDC (*beginPaintDC)(HWND hwnd, const RECT& paint) = nullptr;
    void (*endPaintDC)(HWND hwnd, HDC hdc) = nullptr;
    // Fills the client area's clip with `brush`; a brush of 1..COLOR_ENDCOLORS+1 is a
    // system colour index plus one, as classes register it. Nonzero when erased.
    BOOL (*eraseBackground)(HWND hwnd, HDC hdc, HBRUSH brush) = nullptr;
    // While these run, the queries below still answer for the window.
    void (*windowDestroyed)(HWND hwnd) = nullptr;
    void (*windowResized)(HWND hwnd) = nullptr;
    // The clipboard frees CF_BITMAP, CF_PALETTE and CF_METAFILEPICT data through these.
    BOOL (*deleteObject)(HGDIOBJ obj) = nullptr;
    BOOL (*deleteMetaFile)(HMETAFILE mf) = nullptr;
};

// One set for the process; empty slots are skipped (BeginPaint then gives hdc 0).
GdiSlots& Gdi();

// Queries on a live window (or one inside windowDestroyed); failure values otherwise.
bool IsLiveWindow(HWND hwnd);
SIZE WindowClientSize(HWND hwnd);          // {0, 0} for no window
POINT WindowClientScreenOrigin(HWND hwnd); // screen position of client (0, 0)
RECT WindowScreenRect(HWND hwnd);          // the whole window, screen coordinates
bool WindowHasOwnDC(HWND hwnd);            // CS_OWNDC in its class
// The window and every ancestor visible.
bool WindowShownOnScreen(HWND hwnd);
// Direct children, topmost first.
std::vector<HWND> WindowChildrenTopFirst(HWND hwnd);
// The update region as rectangles in client coordinates, which do not overlap; empty when valid.
std::vector<RECT> WindowUpdateRegion(HWND hwnd);

// A pointer GDI may hang on a window (its surface, its own DC). USER never reads it;
// GDI frees what it points to in windowDestroyed.
void* WindowGdiData(HWND hwnd);
void SetWindowGdiData(HWND hwnd, void* data);

} // namespace win16::ext
