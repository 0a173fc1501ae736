/*
 * Turns the layer's regions, pixels, shapes and text runs into cairo calls. The path functions
 * only append to the context's current path, leaving the caller to fill or stroke it, while the
 * text function paints at once, using the clip and colour helpers between a save and a restore.
 * Device units serve as cairo user units, with half-pixel offsets where a path has to run through
 * pixel centres. Paths, clip and source colour all live in the context passed in, so the order of
 * calls on it matters.
 */
#include "win16/gdi/cairo_bridge.h"

#include <algorithm>
#include <cmath>

namespace win16::gdi {

cairo_t* NewContext(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    return cr;
}

void ClipTo(cairo_t* cr, const RegionData& clip, double dx, double dy) {
    // Rectangles left in the current path would otherwise become part of the clip. cairo_clip
    // intersects with the clip already set, so calls can only narrow it, and a region without
    // rectangles clips everything away.
    cairo_new_path(cr);
    for (const Rect32& r : clip.rects) cairo_rectangle(cr, r.left + dx, r.top + dy, r.Width(), r.Height());
    cairo_clip(cr);
}

void SetSourcePixel(cairo_t* cr, uint32_t px) {
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 1.0, about
    // 0.5 and 0.
    cairo_set_source_rgb(cr, ((px >> 16) & 0xFF) / 255.0, ((px >> 8) & 0xFF) / 255.0, (px & 0xFF) / 255.0);
}

namespace {

void RoundedBox(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
    // Radii are held to half the box so opposite corners cannot overlap: a box 10 wide asked for
    // rx 8 gets 5. A radius of zero or less gives plain square corners.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // The scale applies only while the arc is added. It is undone before the caller strokes, so
    // the pen keeps an even width around an elliptical corner.
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    // Without a new sub-path, cairo would join the previous current point to the first arc with a
    // line. The arcs then run clockwise from the top right, and cairo adds the straight sides
    // between them.
    cairo_new_sub_path(cr);
    corner(r - rx, t + ry, -M_PI / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr);
}

void Oval(cairo_t* cr, double l, double t, double r, double b) {
    // An empty box adds nothing; scaling by zero would put the context into an error state.
    if (r <= l || b <= t) return;
    cairo_save(cr);
    cairo_translate(cr, (l + r) / 2, (t + b) / 2);
    cairo_scale(cr, (r - l) / 2, (b - t) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

} // namespace

void AddFillPath(cairo_t* cr, const ShapePath& path, double dx, double dy) {
    const Rect32& b = path.box;
    if (path.ellipse) {
        Oval(cr, b.left + dx, b.top + dy, b.right + dx, b.bottom + dy);
    } else if (path.cornerW > 0 || path.cornerH > 0) {
        // cornerW and cornerH are full ellipse diameters, hence the halves.
        RoundedBox(cr, b.left + dx, b.top + dy, b.right + dx, b.bottom + dy, path.cornerW / 2.0,
                   path.cornerH / 2.0);
    } else {
        for (const auto& fig : path.figures) {
            // An empty figure has no first vertex to move to.
            if (fig.empty()) continue;
            // Vertices at pixel centres, so the fill covers the pixels GDI fills.
            cairo_move_to(cr, fig[0].x + dx + 0.5, fig[0].y + dy + 0.5);
            for (size_t i = 1; i < fig.size(); ++i)
                cairo_line_to(cr, fig[i].x + dx + 0.5, fig[i].y + dy + 0.5);
            cairo_close_path(cr);
        }
    }
}

// For a box from 0 to 10, an ordinary pen gives h = 0.5 and a path from 0.5 to 9.5. A
// PS_INSIDEFRAME pen 4 wide gives h = 2 and a path from 2 to 8, whose stroke just fills the box.
void AddOutlinePath(cairo_t* cr, const ShapePath& path, const PenSpec& pen, double dx, double dy) {
    const Rect32& b = path.box;
    // The pen's centre runs half its width inside the box, or through the outermost pixels.
    const double h = pen.insideFrame ? pen.width / 2.0 : 0.5;
    if (path.ellipse)
        Oval(cr, b.left + dx + h, b.top + dy + h, b.right + dx - h, b.bottom + dy - h);
    else
        RoundedBox(cr, b.left + dx + h, b.top + dy + h, b.right + dx - h, b.bottom + dy - h,
                   path.cornerW / 2.0 - h, path.cornerH / 2.0 - h);
}

void DrawTextRun(cairo_t* cr, const TextRun& run, const RegionData& clip) {
    cairo_save(cr);
    ClipTo(cr, clip);
    SetSourcePixel(cr, run.pixel);
    run.font->DrawRun(cr, run.bytes, run.count, run.x, run.baseline);
    auto bar = [&](int offset, int thickness) {
        // Fonts may give a thickness of 0; the bar is still one pixel high.
        cairo_rectangle(cr, run.lineLeft, run.baseline + offset, run.lineRight - run.lineLeft,
                        std::max(1, thickness));
        cairo_fill(cr);
    };
    if (run.underline) bar(run.font->underlineOffset, run.font->underlineThickness);
    if (run.strikeOut) bar(run.font->strikeoutOffset, run.font->strikeoutThickness);
    cairo_restore(cr);
}

} // namespace win16::gdi
