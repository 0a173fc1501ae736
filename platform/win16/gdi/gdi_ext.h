#pragma once
// Our additions around GDI: journals and snapshots, for tests and people.
#include "win16/gdi/journal.h"
#include "win16/types.h"

namespace win16::ext {

// The journal of what was drawn into a window's surface (its DCs of every kind), of a DC
// with its own journal (memory DCs, ICs), or of the screen overlay (hwnd 0). nullptr when none.
gdi::Journal* WindowJournal(HWND hwnd);
gdi::Journal* DCJournal(HDC hdc);
// Writes the on-screen part of a top-level window, its children and the screen overlay over
// it as a PNG.
bool SnapshotWindow(HWND hwnd, const char* path);
// Snapshots of every visible top-level window as <folder>/<prefix>-<hwnd>.png (for failed
// tests); answers how many were written.
int SnapshotAllWindows(const char* folder, const char* prefix);
// The colour of one pixel of a window's composed image (client coordinates), CLR_INVALID outside.
// Reads the pixel where it is, without composing the window.
COLORREF WindowPixel(HWND hwnd, int x, int y);
// The pixels a window's surface keeps (its part on the screen); {0, 0} before it has one.
SIZE WindowImageSize(HWND hwnd);

// The display's colours for DCs made from now on: 16 snaps pens, brushes, text and
// GetNearestColor to the VGA colours; anything else is true colour. The reset restores it.
void SetDisplayColors(int colors);
// The display's resolution in pixels (1024 x 768 until a host asks for another; the reset
// restores it); windows keep what stays on the screen. ext::SetScreenSize also sets the metrics.
void SetDisplaySize(int cx, int cy);

} // namespace win16::ext
