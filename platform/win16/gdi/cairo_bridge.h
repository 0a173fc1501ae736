#pragma once
// What both targets do with cairo: paths of shapes, clips of regions, colours of pixels.
#include <cairo.h>

#include "win16/gdi/dc_internal.h"

namespace win16::gdi {

// A fresh context for our drawing: no antialiasing, no hinting, pixel units.
cairo_t* NewContext(cairo_surface_t* surface);
void ClipTo(cairo_t* cr, const RegionData& clip, double dx = 0, double dy = 0);
void SetSourcePixel(cairo_t* cr, uint32_t pixel);
// Adds the shape's fill path; `dx`/`dy` shift it (mask surfaces start at the shape's box).
void AddFillPath(cairo_t* cr, const ShapePath& path, double dx, double dy);
// Adds the outline path of an ellipse or round rectangle for `pen`: centred on the box's
// outermost pixels, or inside the box for PS_INSIDEFRAME.
void AddOutlinePath(cairo_t* cr, const ShapePath& path, const PenSpec& pen, double dx, double dy);

// Glyphs, underline and strike-out of a run, inside `clip`; leaves `cr` as it found it.
void DrawTextRun(cairo_t* cr, const TextRun& run, const RegionData& clip);

} // namespace win16::gdi
