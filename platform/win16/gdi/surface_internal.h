#pragma once
// Window surfaces and the screen overlay, inside GDI only.
#include "win16/gdi/dc_internal.h"

namespace win16::gdi {

// Makes `dc` draw on the screen overlay (GetDC(0), "DISPLAY"): screen coordinates, composed
// over every window by exclusive or, so an inversion drawn twice leaves no trace.
void AttachScreen(DC& dc);
// Frees every surface; runs before the DCs go.
void ResetSurfaces();
// After the display's size changed: the overlay takes the new size, windows keep what is on it.
void ScreenResized();

} // namespace win16::gdi
