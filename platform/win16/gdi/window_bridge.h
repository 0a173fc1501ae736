#pragma once
// Where the window manager and GDI meet, inside the layer only. GDI stands below USER: it
// fills the slots at load time, which USER calls for paint DCs, erasing, resizing,
// destruction and the clipboard's GDI data; USER fills the queries GDI asks about windows.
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
    // The window moved on the screen, and its children with it.
    void (*windowMoved)(HWND hwnd) = nullptr;
    // The clipboard frees CF_BITMAP, CF_PALETTE and CF_METAFILEPICT data through these.
    BOOL (*deleteObject)(HGDIOBJ obj) = nullptr;
    BOOL (*deleteMetaFile)(HMETAFILE mf) = nullptr;
};

// One set for the process; empty slots are skipped (BeginPaint then gives hdc 0).
GdiSlots& Gdi();

// Queries on a live window (or one inside windowDestroyed); failure values otherwise.
struct WindowQueries {
    bool (*isLive)(HWND hwnd) = nullptr;
    SIZE (*clientSize)(HWND hwnd) = nullptr;          // {0, 0} for no window
    POINT (*clientScreenOrigin)(HWND hwnd) = nullptr; // screen position of client (0, 0)
    RECT (*screenRect)(HWND hwnd) = nullptr;          // the whole window, screen coordinates
    bool (*hasOwnDC)(HWND hwnd) = nullptr;            // CS_OWNDC in its class
    // The window and every ancestor visible.
    bool (*shownOnScreen)(HWND hwnd) = nullptr;
    // Direct children, topmost first; top-level windows for 0.
    std::vector<HWND> (*childrenTopFirst)(HWND hwnd) = nullptr;
    // The update region as rectangles in client coordinates, which do not overlap.
    std::vector<RECT> (*updateRegion)(HWND hwnd) = nullptr;
    // A pointer GDI may hang on a window (its surface, its own DC). USER never reads it;
    // GDI frees what it points to in windowDestroyed.
    void* (*gdiData)(HWND hwnd) = nullptr;
    void (*setGdiData)(HWND hwnd, void* data) = nullptr;
    // The colour of a system colour index; false for an index outside the table.
    bool (*sysColor)(int index, COLORREF* color) = nullptr;
};

// One set for the process, filled by the window manager at load time.
WindowQueries& Windows();

inline bool IsLiveWindow(HWND hwnd) {
    return Windows().isLive && Windows().isLive(hwnd);
}
inline SIZE WindowClientSize(HWND hwnd) {
    return Windows().clientSize ? Windows().clientSize(hwnd) : SIZE{};
}
inline POINT WindowClientScreenOrigin(HWND hwnd) {
    return Windows().clientScreenOrigin ? Windows().clientScreenOrigin(hwnd) : POINT{};
}
inline RECT WindowScreenRect(HWND hwnd) {
    return Windows().screenRect ? Windows().screenRect(hwnd) : RECT{};
}
inline bool WindowHasOwnDC(HWND hwnd) {
    return Windows().hasOwnDC && Windows().hasOwnDC(hwnd);
}
inline bool WindowShownOnScreen(HWND hwnd) {
    return Windows().shownOnScreen && Windows().shownOnScreen(hwnd);
}
inline std::vector<HWND> WindowChildrenTopFirst(HWND hwnd) {
    return Windows().childrenTopFirst ? Windows().childrenTopFirst(hwnd) : std::vector<HWND>{};
}
inline std::vector<RECT> WindowUpdateRegion(HWND hwnd) {
    return Windows().updateRegion ? Windows().updateRegion(hwnd) : std::vector<RECT>{};
}
inline void* WindowGdiData(HWND hwnd) {
    return Windows().gdiData ? Windows().gdiData(hwnd) : nullptr;
}
inline void SetWindowGdiData(HWND hwnd, void* data) {
    if (Windows().setGdiData) Windows().setGdiData(hwnd, data);
}
inline bool SystemColor(int index, COLORREF* color) {
    return Windows().sysColor && Windows().sysColor(index, color);
}

} // namespace win16::ext
