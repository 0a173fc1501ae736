// Drawing on a page that keeps vectors (the printer): cairo does everything, and the
// bitwise raster operations, which a page has no pixels for, are taken against white paper.
#include <algorithm>

#include "win16/gdi/cairo_bridge.h"
#include "win16/gdi/dc_internal.h"

namespace win16::gdi {
namespace {

// Draws on a borrowed cairo context: there is no destructor that releases it, so it must outlive
// the target. Blt, Polyline, Shape and SetPixel each save and restore the context, which keeps
// their clip and source colour from reaching the next call.
class VectorTarget final : public DrawTarget {
public:
    VectorTarget(cairo_t* cr, int width, int height) : cr_(cr), width_(width), height_(height) {}

    Rect32 Bounds() const override { return {0, 0, width_, height_}; }

    void Blt(const Rect32& dst, const RegionData& clip, uint32_t rop, const uint32_t* src,
             const BrushSpec& brush) override {
        // Only the part that can show is painted.
        const Rect32 part = Intersect(Intersect(dst, clip.Box()), Bounds());
        // Also keeps a zero-sized image from being created below.
        if (part.Empty()) return;
        const bool usesSrc = RopUsesSource(rop) && src;
        // Drops DSTINVERT and PATINVERT, for example, while BLACKNESS and PATCOPY go on because
        // they ignore the destination. With a source, a destination-reading operation is kept and
        // computed on white.
        if (!usesSrc && RopUsesDest(rop)) return; // inverting paper we cannot read
        cairo_save(cr_);
        ClipTo(cr_, clip);
        // A source or a patterned brush gives each pixel its own colour and needs an image;
        // otherwise one colour serves the whole area and a plain rectangle is enough.
        if (usesSrc || (RopUsesPattern(rop) && brush.style != BS_SOLID)) {
            cairo_surface_t* img =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, part.Width(), part.Height());
            // Cairo requires a flush before its pixels are touched directly and a mark_dirty
            // afterwards.
            cairo_surface_flush(img);
            unsigned char* data = cairo_image_surface_get_data(img);
            // Rows are stepped by cairo's stride, which may be larger than the width times four.
            const int stride = cairo_image_surface_get_stride(img);
            for (int y = part.top; y < part.bottom; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + (y - part.top) * stride);
                for (int x = part.left; x < part.right; ++x) {
                    // The source covers all of dst, not just the visible part, so it is indexed
                    // from dst's corner. With dst.left 10 and width 100, x = 30 in the third row
                    // reads element 2 * 100 + 20 = 220.
                    const uint32_t s =
                        usesSrc ? src[static_cast<size_t>(y - dst.top) * dst.Width() + (x - dst.left)] : 0;
                    // The brush is sampled at page coordinates, so clipping does not shift its
                    // pattern. With white as destination, SRCAND yields the source and SRCINVERT
                    // its inverse.
                    row[x - part.left] = Rop3(rop, BrushPixel(brush, x, y), s, kWhitePixel);
                }
            }
            cairo_surface_mark_dirty(img);
            cairo_set_source_surface(cr_, img, part.left, part.top);
            // The filter belongs to the source pattern, so it can only be set after the surface is
            // installed; nearest keeps pixel edges hard when the page is scaled.
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
            cairo_rectangle(cr_, part.left, part.top, part.Width(), part.Height());
            cairo_fill(cr_);
            cairo_surface_destroy(img);
        } else {
            SetSourcePixel(cr_, Rop3(rop, brush.pixel, 0, kWhitePixel));
            cairo_rectangle(cr_, part.left, part.top, part.Width(), part.Height());
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
    }

    void Polyline(const Point32* pts, int count, const PenSpec& pen, int rop2,
                  const RegionData& clip) override {
        if (count < 2 || pen.Null() || rop2 == R2_NOP) return;
        cairo_save(cr_);
        ClipTo(cr_, clip);
        // R2_NOT comes out black here and R2_XORPEN as the inverse of the pen's colour.
        SetSourcePixel(cr_, Rop2(rop2, pen.pixel, kWhitePixel));
        // An odd width is centred on the pixel: width 1 at x = 5 covers 5 to 6. An even one
        // straddles the coordinate: width 2 covers 4 to 6.
        const double c = (pen.width % 2) ? 0.5 : 0.0;
        cairo_move_to(cr_, pts[0].x + c, pts[0].y + c);
        for (int i = 1; i < count; ++i) cairo_line_to(cr_, pts[i].x + c, pts[i].y + c);
        // Cairo would draw nothing at width 0, so the line is at least one unit wide.
        cairo_set_line_width(cr_, std::max(1, pen.width));
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    // The interior goes first so that the outline lies on top of it; either may be absent.
    void Shape(const ShapePath& path, const BrushSpec* fill, const PenSpec* pen, int rop2, int fillMode,
               const RegionData& clip) override {
        if (path.box.Empty() || rop2 == R2_NOP) return;
        cairo_save(cr_);
        ClipTo(cr_, clip);
        if (fill && !fill->Null()) {
            AddFillPath(cr_, path, 0, 0);
            cairo_set_fill_rule(cr_,
                                fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            SetSourcePixel(cr_, Rop2(rop2, fill->pixel, kWhitePixel));
            // Filling also clears the current path, so the outline starts from an empty one.
            cairo_fill(cr_);
        }
        if (pen && !pen->Null()) {
            if (path.ellipse || path.cornerW > 0 || path.cornerH > 0) {
                AddOutlinePath(cr_, path, *pen, 0, 0);
            } else {
                for (const auto& fig : path.figures) {
                    // An empty figure has no first point to move to.
                    if (fig.empty()) continue;
                    cairo_move_to(cr_, fig[0].x + 0.5, fig[0].y + 0.5);
                    for (size_t i = 1; i < fig.size(); ++i)
                        cairo_line_to(cr_, fig[i].x + 0.5, fig[i].y + 0.5);
                    cairo_close_path(cr_);
                }
            }
            SetSourcePixel(cr_, Rop2(rop2, pen->pixel, kWhitePixel));
            cairo_set_line_width(cr_, std::max(1, pen->width));
            // One stroke paints the outlines of all figures together.
            cairo_stroke(cr_);
        }
        cairo_restore(cr_);
    }

    void Text(const TextRun& run, const RegionData& clip) override {
        if (run.font && run.count > 0) DrawTextRun(cr_, run, clip);
    }

    void SetPixel(int32_t x, int32_t y, uint32_t pixel, const RegionData& clip) override {
        // A single point needs only this test, so no clip path is set up.
        if (!clip.Contains(x, y)) return;
        cairo_save(cr_);
        SetSourcePixel(cr_, pixel);
        cairo_rectangle(cr_, x, y, 1, 1);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    // The buffer must hold width times height pixels; it is filled with white even though the
    // result is false.
    bool ReadPixels(const Rect32& r, uint32_t* out) const override {
        // Paper reads as white.
        std::fill(out, out + static_cast<size_t>(r.Width()) * r.Height(), kWhitePixel);
        return false;
    }

    bool Scroll(const Rect32&, int32_t, int32_t, const RegionData&) override { return false; }

private:
    cairo_t* cr_;
    int width_;
    int height_;
};

} // namespace

// The only way to obtain this target from outside, as the class is local to its source file. The
// caller keeps ownership of the context.
std::unique_ptr<DrawTarget> NewVectorTarget(cairo_t* cr, int width, int height) {
    return std::make_unique<VectorTarget>(cr, width, height);
}

} // namespace win16::gdi
