// The raster core: every bitwise operation on pixels, exact to the truth tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "win16/gdi/cairo_bridge.h"
#include "win16/gdi/dc_internal.h"

namespace win16::gdi {

// Combines pens, brushes and source pixels with the pixels of an Image, bit by bit, behind the
// DrawTarget interface. Lines and shapes are first drawn into a Mask, which holds each pixel once
// however often the figure crosses it; ApplyWith then runs Rop2 on the masked pixels inside the
// clip. Blt skips the mask and works along rows with a three-operand operation, and text is drawn
// by cairo itself. Callers use coordinates relative to origin_, and adding origin_ gives the image
// pixel. Direct pixel access needs Flush before it and MarkDirty after it, so that cairo and this
// code see the same contents.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t d) {
    // The codes start at 1, so one less is the truth table. R2_XORPEN is 7, giving 6, binary 0110:
    // the result is 1 where exactly one of pen and d is 1.
    const uint32_t index = static_cast<uint32_t>(rop2 - 1) & 15; // bit n: result where n = 2P + D
    uint32_t out = 0;
    // Each set bit of index adds the bits where pen and d have that combination, so a whole pixel
    // is done with at most four terms. For R2_COPYPEN, 13, index is 12: the terms are pen & ~d and
    // pen & d, together pen.
    for (uint32_t sel = 0; sel < 4; ++sel)
        if ((index >> sel) & 1) out |= ((sel & 2) ? pen : ~pen) & ((sel & 1) ? d : ~d);
    // The complements set the top byte as well; pixels are kept as 0x00RRGGBB.
    return out & 0x00FFFFFF;
}

// Gives the brush's colour at one point. Hatches and patterns are laid out from the brush origin
// and not from the shape, so neighbouring shapes filled with the same brush join without a seam.
uint32_t BrushPixel(const BrushSpec& b, int32_t x, int32_t y) {
    // Masking the unsigned value gives a position from 0 to 7 on both sides of the origin: 3
    // pixels to its left is column 5, where a signed % would give -3.
    const int xx = static_cast<int>(static_cast<uint32_t>(x - b.origin.x) & 7);
    const int yy = static_cast<int>(static_cast<uint32_t>(y - b.origin.y) & 7);
    switch (b.style) {
    case BS_HATCHED: {
        bool on = false;
        switch (b.hatch) {
        case HS_HORIZONTAL: on = yy == 0; break;
        case HS_VERTICAL: on = xx == 0; break;
        case HS_FDIAGONAL: on = xx == yy; break;
        case HS_BDIAGONAL: on = xx + yy == 7; break;
        case HS_CROSS: on = xx == 0 || yy == 0; break;
        // HS_DIAGCROSS is handled here, as both diagonals together.
        default: on = xx == yy || xx + yy == 7; break;
        }
        return on ? b.pixel : b.background;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN: {
        const BrushObj* p = b.pattern;
        // A brush without a pattern falls back to its plain pixel, which also keeps the remainder
        // by patternWidth below from dividing by zero.
        if (!p || p->patternWidth == 0) return b.pixel;
        // A pattern smaller than 8 repeats within the cell: with width 4, column 6 reads pattern
        // column 2.
        const uint32_t px = p->pattern[(yy % p->patternHeight) * p->patternWidth + xx % p->patternWidth];
        // A monochrome pattern holds black and white only as marks for the two colours of the
        // brush spec, so they are swapped for those here.
        if (p->patternMono) return px == kWhitePixel ? b.background : b.foreground;
        return px;
    }
    default: return b.pixel;
    }
}

namespace {

// The operations the engine uses most, without the general evaluation.
inline uint32_t FastRop(uint32_t index, uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
    // The index is a truth table with bit 4P + 2S + D for each combination. 0x88 has bits 3 and 7
    // set, the two where S and D are both 1, so the result is s & d whatever the pattern is.
    // Everything not listed goes to Rop3 with the full code.
    switch (index) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d & 0x00FFFFFF;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x00: return 0;
    case 0xFF: return 0x00FFFFFF;
    default: return Rop3(rop, p, s, d);
    }
}

// Draws on an image it does not own: the image must live longer than the target. The mono flag is
// only stored and reported; no drawing method in the class consults it.
class ImageTarget final : public DrawTarget {
public:
    ImageTarget(Image* image, Point32 origin, bool mono) : image_(image), origin_(origin), mono_(mono) {}

    Rect32 Bounds() const override {
        // The image's area in caller coordinates. With origin (10, 5) and a 100 x 50 image this is
        // left -10, top -5, right 90, bottom 45.
        return {-origin_.x, -origin_.y, image_->Width() - origin_.x, image_->Height() - origin_.y};
    }
    bool Mono() const override { return mono_; }

    void Blt(const Rect32& dst, const RegionData& clip, uint32_t rop, const uint32_t* src,
             const BrushSpec& brush) override {
        if (!image_->Surface()) return;
        image_->Flush();
        // An operation that wants a source but was given none runs with source 0 instead of
        // reading through a null pointer.
        const bool usesSrc = RopUsesSource(rop) && src;
        const bool usesPat = RopUsesPattern(rop);
        // Also true when the operation ignores the pattern, so BrushPixel is not called for each
        // pixel in vain.
        const bool solid = !usesPat || brush.style == BS_SOLID;
        const uint32_t solidP = usesPat ? brush.pixel : 0;
        // The truth table sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
        const uint32_t index = (rop >> 16) & 0xFF;
        for (const Rect32& part : clip.rects) {
            // Cutting to Bounds as well as to clip and dst is what keeps the row pointers below
            // inside the image.
            const Rect32 r = Intersect(Intersect(part, dst), Bounds());
            if (r.Empty()) continue;
            for (int32_t y = r.top; y < r.bottom; ++y) {
                // Shifted by origin_.x so that it can be indexed with the caller's x directly.
                uint32_t* row = image_->Row(y + origin_.y) + origin_.x;
                // The source is a packed array of dst's full size, so its rows are counted from
                // dst and not from the clipped part. With dst 20 wide and left at 10, the third
                // row starts at src + 40, and taking off 10 lets srow[10] read that first pixel.
                const uint32_t* srow =
                    usesSrc ? src + static_cast<size_t>(y - dst.top) * dst.Width() - dst.left : nullptr;
                if (usesSrc && index == 0xCC) {
                    // The source must not overlap the image here, because memcpy does not allow
                    // it.
                    std::memcpy(row + r.left, srow + r.left, static_cast<size_t>(r.Width()) * sizeof *row);
                    continue;
                }
                // Backgrounds and text boxes are solid pattern copies: whole rows of one pixel.
                if (index == 0xF0 && solid) {
                    std::fill_n(row + r.left, r.Width(), solidP);
                    continue;
                }
                for (int32_t x = r.left; x < r.right; ++x) {
                    const uint32_t p = solid ? solidP : BrushPixel(brush, x, y);
                    const uint32_t s = usesSrc ? srow[x] : 0;
                    // The old pixel loses its top byte first, since operations such as ~d assume
                    // it is 0.
                    row[x] = FastRop(index, rop, p, s, row[x] & 0x00FFFFFF);
                }
            }
        }
        image_->MarkDirty();
    }

    void Polyline(const Point32* pts, int count, const PenSpec& pen, int rop2,
                  const RegionData& clip) override {
        if (!image_->Surface() || count < 2 || pen.Null()) return;
        // The mask covers just the part of the line's box on the surface, so a line that runs far
        // off it needs no memory for the rest.
        Mask mask(Intersect(PointsBox(pts, count, pen.width), Bounds()));
        Lines(pts, count, pen, mask);
        // All segments share one mask, so a pixel where they cross is changed once. With R2_XORPEN
        // a second change would undo the first.
        Apply(mask, pen.pixel, rop2, clip);
        // Only thin pens have gaps to fill, as wide ones are drawn solid. The second pass sets
        // exactly the steps the first one left out and applies them in gapPixel.
        if (pen.opaqueGaps && pen.width <= 1) {
            Mask gaps(Intersect(PointsBox(pts, count, pen.width), Bounds()));
            for (int i = 0; i + 1 < count; ++i) LinePixels(pts[i], pts[i + 1], pen, gaps, true);
            Apply(gaps, pen.gapPixel, rop2, clip);
        }
    }

    void Shape(const ShapePath& path, const BrushSpec* fill, const PenSpec* pen, int rop2, int fillMode,
               const RegionData& clip) override {
        // Only the part on the surface is rasterised: a far-off shape must not cost its whole box.
        const Rect32 box = Intersect(path.box, Bounds());
        // A pen can paint outside the shape's box, so a shape whose box just misses the surface
        // may still show its outline. The early return below therefore tests the grown box.
        const int reach = pen && !pen->Null() ? pen->Overhang() : 0;
        if (!image_->Surface() || Intersect(Grown(path.box, reach), Bounds()).Empty()) return;
        const bool rounded = path.ellipse || path.cornerW > 0 || path.cornerH > 0;
        // The subtraction is done in 64 bits because the width between two far 32-bit coordinates
        // may not fit in 32.
        const bool huge = rounded && (int64_t{path.box.right} - path.box.left > kHugeShape ||
                                      int64_t{path.box.bottom} - path.box.top > kHugeShape);
        // The fill goes first so that the outline lands on top of it.
        if (fill && !fill->Null() && !box.Empty()) {
            Mask mask(box);
            if (huge)
                mask.RoundedRows(OuterBox(path), nullptr);
            else
                mask.FromCairo([&](cairo_t* cr) {
                    // The mask's surface starts at box.left, box.top, so the path is moved by the
                    // same amount.
                    AddFillPath(cr, path, -box.left, -box.top);
                    cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                : CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_fill(cr);
                });
            ApplyBrush(mask, *fill, rop2, clip);
        }
        if (pen && !pen->Null()) {
            // Figures without round corners use the same line code as Polyline, which gives thin
            // outlines the same pixels as lines drawn singly.
            if (!path.ellipse && path.cornerW == 0 && path.cornerH == 0) {
                for (const auto& fig : path.figures) {
                    if (fig.empty()) continue;
                    // Closed by repeating the first point. A thin segment leaves out its end
                    // point, which the next segment draws, so each corner is set by the segment
                    // that starts there.
                    std::vector<Point32> closed = fig;
                    closed.push_back(closed.front());
                    // Every figure gets its own mask and its own Apply, so once-only painting
                    // holds within a figure and not between figures.
                    Mask mask(Intersect(PointsBox(closed.data(), static_cast<int>(closed.size()), pen->width),
                                        Bounds()));
                    Lines(closed.data(), static_cast<int>(closed.size()), *pen, mask);
                    Apply(mask, pen->pixel, rop2, clip);
                }
            } else if (huge) {
                const int over = pen->Overhang();
                Mask mask(Intersect(Grown(path.box, over), Bounds()));
                RoundBox outer = OuterBox(path);
                // A centred pen runs through the outermost pixels' centres.
                const double out = pen->insideFrame ? 0 : pen->width / 2.0 - 0.5;
                const double w = pen->width;
                // For a pen of width 3 that is not insideFrame, out is 1: the ring runs from 1
                // pixel outside the box to 2 inside it. With insideFrame, out is 0 and the ring
                // begins at the box edge.
                outer = {outer.l - out, outer.t - out,  outer.r + out,
                         outer.b + out, outer.rx + out, outer.ry + out};
                // The hole is the outer edge moved in by the pen width. A wide pen can turn it
                // inside out; Row then finds nothing in it and the ring is filled solid.
                const RoundBox inner{outer.l + w, outer.t + w,  outer.r - w,
                                     outer.b - w, outer.rx - w, outer.ry - w};
                mask.RoundedRows(outer, &inner);
                Apply(mask, pen->pixel, rop2, clip);
            } else {
                // The grown box makes room for the part of the stroke outside the shape.
                const Rect32 penBox = Intersect(Grown(path.box, pen->Overhang()), Bounds());
                Mask mask(penBox);
                mask.FromCairo([&](cairo_t* cr) {
                    AddOutlinePath(cr, path, *pen, -penBox.left, -penBox.top);
                    cairo_set_line_width(cr, pen->width);
                    cairo_stroke(cr);
                });
                Apply(mask, pen->pixel, rop2, clip);
            }
        }
    }

    void Text(const TextRun& run, const RegionData& clip) override {
        if (!image_->Surface() || !run.font || run.count <= 0) return;
        // Text is the one drawing that cairo does on the image directly, without a mask or a
        // raster operation.
        image_->Flush();
        cairo_t* cr = NewContext(image_->Surface());
        // Moves the context's origin so that the run and the clip can keep the caller's
        // coordinates.
        cairo_translate(cr, origin_.x, origin_.y);
        DrawTextRun(cr, run, clip);
        cairo_destroy(cr);
        image_->MarkDirty();
    }

    void SetPixel(int32_t x, int32_t y, uint32_t pixel, const RegionData& clip) override {
        const Rect32 b = Bounds();
        // Bounds is tested apart from the clip because a clip region may reach beyond the image.
        if (!image_->Surface() || x < b.left || y < b.top || x >= b.right || y >= b.bottom ||
            !clip.Contains(x, y))
            return;
        image_->Flush();
        image_->Row(y + origin_.y)[x + origin_.x] = pixel;
        image_->MarkDirty();
    }

    // Fills out with r.Width() * r.Height() pixels, packed row by row, and always the full amount,
    // so callers can index it without knowing what was on the surface.
    bool ReadPixels(const Rect32& r, uint32_t* out) const override {
        const Rect32 b = Bounds();
        image_->Flush();
        // Off the surface reads as 0.
        const int32_t x0 = std::clamp(b.left, r.left, r.right), x1 = std::clamp(b.right, x0, r.right);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            if (y < b.top || y >= b.bottom) {
                out = std::fill_n(out, r.Width(), 0u);
                continue;
            }
            const uint32_t* row = image_->Row(y + origin_.y) + origin_.x;
            out = std::fill_n(out, x0 - r.left, 0u);
            for (int32_t x = x0; x < x1; ++x) *out++ = row[x] & 0x00FFFFFF;
            out = std::fill_n(out, r.right - x1, 0u);
        }
        return true;
    }

    // Moves the pixels of area by dx, dy inside it. A pixel whose source would lie outside the
    // area keeps its old value, so with dx 3 the three leftmost columns are left for the caller to
    // repaint.
    bool Scroll(const Rect32& area, int32_t dx, int32_t dy, const RegionData& clip) override {
        const Rect32 a = Intersect(area, Bounds());
        if (a.Empty() || !image_->Surface()) return true;
        // Source and destination overlap in the same image. Reading from a copy makes the result
        // independent of the direction and of the order of the clip rectangles.
        std::vector<uint32_t> copy(static_cast<size_t>(a.Width()) * a.Height());
        // This also flushes the image, which the writes below depend on.
        ReadPixels(a, copy.data());
        for (const Rect32& part : clip.rects) {
            // The clip limits only what is written; the source may come from outside it.
            const Rect32 r = Intersect(part, a);
            for (int32_t y = r.top; y < r.bottom; ++y) {
                const int32_t sy = y - dy;
                if (sy < a.top || sy >= a.bottom) continue;
                uint32_t* row = image_->Row(y + origin_.y) + origin_.x;
                for (int32_t x = r.left; x < r.right; ++x) {
                    const int32_t sx = x - dx;
                    if (sx < a.left || sx >= a.right) continue;
                    row[x] = copy[static_cast<size_t>(sy - a.top) * a.Width() + (sx - a.left)];
                }
            }
        }
        image_->MarkDirty();
        return true;
    }

private:
    // A box with elliptic corners of half-axes rx, ry (an ellipse: the box's own half-axes).
    struct RoundBox {
        // Edges and half-axes are doubles, since pen edges can fall on half pixels.
        double l, t, r, b, rx, ry;
        // Pixels of row y whose centres lie inside: [x0, x1); false when none.
        bool Row(int32_t y, int64_t& x0, int64_t& x1) const {
            // Rows and columns are judged at pixel centres, half a pixel in from the edge.
            const double yc = y + 0.5;
            if (r <= l || b <= t || yc < t || yc > b) return false;
            // Corners larger than half the box are cut to half, where opposite corners meet. A
            // negative half-axis, as an inner edge can have, skips the curve below and leaves
            // square corners.
            const double cx = std::min(rx, (r - l) / 2), cy = std::min(ry, (b - t) / 2);
            double in = 0;
            if (cx > 0 && cy > 0) {
                // How far the row's centre lies into a corner's curve, from 0 at its inner end to
                // 1 at the edge of the box; rows between the corners get 0 and no inset.
                const double d = yc < t + cy ? (t + cy - yc) / cy : (yc > b - cy ? (yc - (b - cy)) / cy : 0);
                in = cx * (1 - std::sqrt(std::max(0.0, 1 - d * d)));
            }
            // For a 10 x 10 ellipse, row 0 has its centre at 0.5, so d is 0.9 and the inset about
            // 2.82. That gives x0 = 3 and x1 = 7, so pixels 3 to 6 are inside.
            x0 = static_cast<int64_t>(std::ceil(l + in - 0.5));
            x1 = static_cast<int64_t>(std::floor(r - in - 0.5)) + 1;
            return x0 < x1;
        }
    };
    static RoundBox OuterBox(const ShapePath& path) {
        const Rect32& b = path.box;
        if (path.ellipse)
            return {double(b.left),
                    double(b.top),
                    double(b.right),
                    double(b.bottom),
                    (double(b.right) - b.left) / 2,
                    (double(b.bottom) - b.top) / 2};
        // The path holds the full width and height of the corner ellipse, so they are halved here.
        return {double(b.left),   double(b.top),      double(b.right),
                double(b.bottom), path.cornerW / 2.0, path.cornerH / 2.0};
    }
    // Rounded shapes wider or taller than this (only a mapping makes them) are worked out row by
    // row here: cairo's fixed-point coordinates cannot hold them, and its curves would cost
    // their whole length.
    static constexpr int64_t kHugeShape = 1 << 20;

    // Pixels to touch, once each, over a box in device units.
    struct Mask {
        Rect32 box;
        // One byte per pixel of box, row by row, all 0 at the start. Negative sizes count as 0.
        std::vector<uint8_t> on;
        explicit Mask(const Rect32& b)
            : box(b), on(static_cast<size_t>(std::max(0, b.Width())) * std::max(0, b.Height())) {}
        // Points outside the box are ignored, so callers may pass them without a check.
        void Set(int32_t x, int32_t y) {
            if (x >= box.left && y >= box.top && x < box.right && y < box.bottom)
                on[static_cast<size_t>(y - box.top) * box.Width() + (x - box.left)] = 1;
        }
        // What lies inside `outer` and not inside `inner` (if any).
        void RoundedRows(const RoundBox& outer, const RoundBox* inner) {
            for (int32_t y = box.top; y < box.bottom; ++y) {
                int64_t a0 = 0, a1 = 0, c0 = 0, c1 = 0;
                if (!outer.Row(y, a0, a1)) continue;
                // Where the hole has no pixels in this row, it is made empty at a1, so every x
                // passes the test below. Both values are set again because Row may have changed
                // them before returning false.
                if (!inner || !inner->Row(y, c0, c1)) c0 = c1 = a1;
                // The walk is cut to the box before it starts, so a row of an enormous shape costs
                // no more than the width of the mask.
                for (int64_t x = std::max<int64_t>(a0, box.left); x < std::min<int64_t>(a1, box.right); ++x)
                    if (x < c0 || x >= c1) Set(static_cast<int32_t>(x), y);
            }
        }
        // Lets draw paint on a temporary alpha surface of the box's size and marks the pixels that
        // are at least half covered. The path must be given relative to the box's top left corner.
        template <class F> void FromCairo(F&& draw) {
            if (box.Empty()) return;
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
            cairo_t* cr = NewContext(s);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            draw(cr);
            cairo_destroy(cr);
            cairo_surface_flush(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            // Cairo may pad its rows, so they are stepped by stride and not by the box's width.
            const int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < box.Height(); ++y)
                for (int x = 0; x < box.Width(); ++x)
                    if (data[y * stride + x] >= 128) on[static_cast<size_t>(y) * box.Width() + x] = 1;
            cairo_surface_destroy(s);
        }
    };

    // Worked out in 64 bits and clamped, so a box near the end of the coordinate range does not
    // wrap round.
    static Rect32 Grown(const Rect32& r, int by) {
        return {Clamp32(int64_t{r.left} - by), Clamp32(int64_t{r.top} - by), Clamp32(int64_t{r.right} + by),
                Clamp32(int64_t{r.bottom} + by)};
    }
    // Needs at least one point, as it starts from pts[0].
    static Rect32 PointsBox(const Point32* pts, int count, int width) {
        Rect32 r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (int i = 1; i < count; ++i) {
            r.left = std::min(r.left, pts[i].x);
            r.top = std::min(r.top, pts[i].y);
            r.right = std::max(r.right, pts[i].x);
            r.bottom = std::max(r.bottom, pts[i].y);
        }
        // The margin is the whole pen width, more than the half that a centred stroke needs. The
        // extra 1 makes right and bottom exclusive: a line from x = 0 to 10 with width 1 gives -1
        // to 12.
        const int64_t w = std::max(1, width);
        return {Clamp32(r.left - w), Clamp32(r.top - w), Clamp32(r.right + w + 1), Clamp32(r.bottom + w + 1)};
    }

    // Segments through the points. Wide pens are solid whatever their style and go to cairo
    // in one stroke, so their cost is the box once, not once per segment.
    static void Lines(const Point32* pts, int count, const PenSpec& pen, Mask& mask) {
        if (pen.width <= 1) {
            for (int i = 0; i + 1 < count; ++i) LinePixels(pts[i], pts[i + 1], pen, mask);
            return;
        }
        const Rect32& box = mask.box;
        // Far ends are cut where the pen can no longer reach the box, so cairo sees only
        // coordinates it can hold.
        const double reach = double(pen.width) + 1;
        // These limits lie outside the mask by more than the pen's half width, so the round caps
        // at the cut ends stay out of the box and are not seen.
        const double l = box.left - reach, t = box.top - reach, r = box.right + reach, b = box.bottom + reach;
        mask.FromCairo([&](cairo_t* cr) {
            cairo_set_line_width(cr, pen.width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (int i = 0; i + 1 < count; ++i) {
                const double ax = pts[i].x, ay = pts[i].y, dx = pts[i + 1].x - ax, dy = pts[i + 1].y - ay;
                double t0 = 0, t1 = 1;
                // A segment that misses the enlarged box altogether adds nothing to the path.
                if (!ClipRange(ax, ay, dx, dy, l, t, r, b, t0, t1)) continue;
                // Whole coordinates name pixels, and cairo puts a pixel's centre at the half,
                // hence the 0.5.
                cairo_move_to(cr, ax + t0 * dx - box.left + 0.5, ay + t0 * dy - box.top + 0.5);
                cairo_line_to(cr, ax + t1 * dx - box.left + 0.5, ay + t1 * dy - box.top + 0.5);
            }
            cairo_stroke(cr);
        });
    }

    // Bresenham from a to b, b itself left out, one pixel wide. Only the steps whose major
    // coordinate falls inside the box are taken, each started from where the whole line
    // would be there, so a long line costs its part in the box and keeps its pixels.
    static void LinePixels(Point32 a, Point32 b, const PenSpec& pen, Mask& mask, bool gaps = false) {
        const Rect32& box = mask.box;
        // Widened before the subtraction, as the distance between two 32-bit coordinates can need
        // 33 bits.
        const int64_t adx = std::abs(int64_t{b.x} - a.x), ady = std::abs(int64_t{b.y} - a.y);
        const int64_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        const bool xMajor = adx >= ady;
        const int64_t steps = std::max(adx, ady);
        const int64_t from = xMajor ? a.x : a.y, s = xMajor ? sx : sy;
        const int64_t lo = xMajor ? box.left : box.top, hi = xMajor ? box.right : box.bottom;
        // The first and one past the last step that falls inside the box. Going down from 100
        // through a box from 20 to 50, k0 is 51, at coordinate 49, and k1 is 81, so the last step
        // is 80, at coordinate 20.
        int64_t k0 = s > 0 ? lo - from : from - hi + 1, k1 = s > 0 ? hi - from : from - lo + 1;
        k0 = std::max<int64_t>(k0, 0);
        // Stopping at steps is what leaves the end point b out.
        k1 = std::min(k1, steps);
        if (k0 >= k1) return;
        int64_t x = 0, y = 0, err = 0;
        LineStateAt(a, adx, ady, sx, sy, k0, x, y, err);
        const int64_t dx = adx, dy = -ady;
        for (int64_t k = k0; k < k1; ++k) {
            // The step number counts from a, not from the edge of the box, so a partly hidden line
            // keeps its dashes in place. With gaps set, the test picks the steps between the
            // dashes.
            if (DashOn(pen.style, static_cast<long>(k)) != gaps)
                mask.Set(static_cast<int32_t>(x), static_cast<int32_t>(y));
            // Taken once, before either update: both tests must see the same error, and when both
            // pass the step is diagonal.
            const int64_t e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }

    // C++ division cuts towards zero, while the step count needs rounding down: -5 / 10 gives 0
    // with a remainder, and the correction makes it -1.
    static int64_t FloorDiv(__int128 n, __int128 d) {
        __int128 q = n / d;
        if (n % d != 0 && (n < 0) != (d < 0)) --q;
        return static_cast<int64_t>(q);
    }

    // Position and error term of the Bresenham walk above after k steps, in closed form: the
    // major coordinate moves every step, the minor one as often as its error has carried.
    static void LineStateAt(Point32 a, int64_t adx, int64_t ady, int64_t sx, int64_t sy, int64_t k,
                            int64_t& x, int64_t& y, int64_t& err) {
        if (adx >= ady) {
            // How often the minor coordinate has moved after k steps. For adx 5, ady 2 and k 2 it
            // is 1 + floor(3 / 10) = 1. The products need 128 bits, since both factors can take
            // 32. With adx 0 there is no line, and the test avoids dividing by zero.
            const int64_t m = adx ? 1 + FloorDiv(__int128{2} * k * ady - adx, __int128{2} * adx) : 0;
            const __int128 g = __int128{adx} - 2 * ady - __int128{2} * k * ady + __int128{2} * adx * m;
            // In that example g is 3 and err is (3 + 5) / 2 = 4, at one down and two across, the
            // same state the loop reaches by walking from its start value of 3.
            x = a.x + sx * k, y = a.y + sy * m, err = static_cast<int64_t>((g + adx) / 2);
        } else {
            // The same count with the axes exchanged. Here ady is greater than adx, so the divisor
            // cannot be 0.
            const int64_t n = 1 + FloorDiv(__int128{2} * k * adx - ady, __int128{2} * ady);
            const __int128 h = __int128{2} * adx - ady + __int128{2} * k * adx - __int128{2} * ady * n;
            y = a.y + sy * k, x = a.x + sx * n, err = static_cast<int64_t>((h - ady) / 2);
        }
    }

    // Liang-Barsky: the part [t0, t1] of a + t (dx, dy) inside [l, r] x [t, b]; false when none.
    static bool ClipRange(double ax, double ay, double dx, double dy, double l, double t, double r, double b,
                          double& t0, double& t1) {
        // One entry for each side in the order left, right, top, bottom: p tells whether the
        // segment heads out of that side or into the box, q how far inside it the start lies.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - l, r - ax, ay - t, b - ay};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                // A segment parallel to a side and beyond it can never enter, whatever t is.
                if (q[i] < 0) return false;
                continue;
            }
            const double u = q[i] / p[i];
            // Entering a side raises t0, leaving one lowers t1. From x = 0 with dx 10 and limits 2
            // and 6, left gives 0.2 and right gives 0.6.
            if (p[i] < 0)
                t0 = std::max(t0, u);
            else
                t1 = std::min(t1, u);
            if (t0 > t1) return false;
        }
        return true;
    }

    // Tells whether a step of a thin line is inked. Steps are never negative, because LinePixels
    // starts at 0 or later, so % gives a position in the period.
    static bool DashOn(UINT style, long step) {
        switch (style) {
        // 18 steps on and 6 off, in a period of 24.
        case PS_DASH: return step % 24 < 18;
        case PS_DOT: return step % 6 < 3;
        // A dash of 18, a gap of 6, a dot of 3 and a gap of 3 make 30 steps; the style below adds
        // one more dot and gap for 36.
        case PS_DASHDOT: return (step % 30) < 18 || ((step % 30) >= 24 && (step % 30) < 27);
        case PS_DASHDOTDOT: {
            const long s = step % 36;
            return s < 18 || (s >= 24 && s < 27) || (s >= 30 && s < 33);
        }
        default: return true;
        }
    }

    // Combines the colour that pen(x, y) gives with each masked pixel inside the clip. The clip's
    // rectangles do not overlap, so no pixel is combined twice.
    template <class PixelAt>
    void ApplyWith(const Mask& mask, int rop2, const RegionData& clip, PixelAt&& pen) {
        if (mask.box.Empty()) return;
        image_->Flush();
        const Rect32 b = Bounds();
        for (const Rect32& part : clip.rects) {
            const Rect32 r = Intersect(Intersect(part, mask.box), b);
            for (int32_t y = r.top; y < r.bottom; ++y) {
                uint32_t* row = image_->Row(y + origin_.y) + origin_.x;
                // The mask row starts at mask.box.left, while row is indexed with the caller's x,
                // hence the different indexes below.
                const uint8_t* m = mask.on.data() + static_cast<size_t>(y - mask.box.top) * mask.box.Width();
                for (int32_t x = r.left; x < r.right; ++x)
                    if (m[x - mask.box.left]) row[x] = Rop2(rop2, pen(x, y), row[x] & 0x00FFFFFF);
            }
        }
        image_->MarkDirty();
    }
    void Apply(const Mask& mask, uint32_t pixel, int rop2, const RegionData& clip) {
        ApplyWith(mask, rop2, clip, [pixel](int32_t, int32_t) { return pixel; });
    }
    void ApplyBrush(const Mask& mask, const BrushSpec& brush, int rop2, const RegionData& clip) {
        // The brush is asked only for pixels that are in the mask, at the caller's coordinates, so
        // hatches stay fixed to the brush origin.
        ApplyWith(mask, rop2, clip, [&brush](int32_t x, int32_t y) { return BrushPixel(brush, x, y); });
    }

    Image* image_;
    // The image pixel that the caller's point (0, 0) falls on.
    Point32 origin_;
    bool mono_;
};

} // namespace

// The caller owns the target, and keeps the image alive for as long as the target is used.
std::unique_ptr<DrawTarget> NewImageTarget(Image* image, Point32 origin, bool mono) {
    return std::make_unique<ImageTarget>(image, origin, mono);
}

} // namespace win16::gdi
