/*
 * Pure arithmetic for an object's frame, with no window or document access. Handle squares are
 * derived from the rectangle through one table of codes, so drawing and hit testing agree on their
 * places. A drag takes a code from the hit test, moves the matching edges, and at the end converts
 * the finished rectangle into width, ascent, descent and picture offsets. Two further conversions
 * relate field widths to pixels through the layout scale.
 */
#include "richtext/print/pictures/frame_geometry.h"

#include <algorithm>

namespace kw::rtc {

using namespace win16;

namespace {

// Handle codes by row (top, middle, bottom) and column (left, centre, right).
constexpr uint16_t kCodes[3][3] = {{8, 1, 5}, {4, 9, 2}, {7, 3, 6}};

// Right and bottom edges are outside, as GDI rectangles have it.
bool Contains(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// Serves rows as well as columns: 0 is flush with the low edge, 1 is centred and 2 is flush with
// the high edge.
int16_t Start(int16_t lo, int16_t hi, int column) {
    switch (column) {
    case 0: return lo;
    case 1: return static_cast<int16_t>(lo + (hi - lo - kFrameHandleSize) / 2);
    default: return static_cast<int16_t>(hi - kFrameHandleSize);
    }
}

RECT Square(const RECT& frame, int row, int column) {
    const int16_t x = Start(frame.left, frame.right, column);
    const int16_t y = Start(frame.top, frame.bottom, row);
    return RECT{x, y, static_cast<int16_t>(x + kFrameHandleSize), static_cast<int16_t>(y + kFrameHandleSize)};
}

// The distance from the pointer to the edge being dragged, so that pointer plus offset lands on
// that edge. With the left edge at 100 and the pointer at 102 it is -2; a centred handle needs
// none.
int16_t GrabOffset(int16_t lo, int16_t hi, int16_t at, int index) {
    return index == 0 ? static_cast<int16_t>(lo - at) : index == 1 ? 0 : static_cast<int16_t>(hi - at);
}

// The top edge's move against the object's place on the line.
int32_t TopMove(const RECT& frame, int32_t lineTop, int32_t lineAscent, int32_t ascent) {
    // Positive means the top went down. With line top 100, line ascent 40 and object ascent 30 the
    // top rests at 110, so a frame top of 115 gives 5.
    int32_t d = frame.top - lineTop;
    if (ascent < lineAscent) d -= lineAscent - ascent;
    return d;
}

} // namespace

RECT FrameHandleRect(const RECT& frame, uint16_t code) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (kCodes[row][column] == code) return Square(frame, row, column);
    // An unknown code yields an empty rectangle.
    return RECT{0, 0, 0, 0};
}

// grab is written only when a handle is hit, so the caller sets it beforehand. In a small frame
// where squares overlap, the first in row order wins, starting at the top left.
uint16_t FrameHitTest(const RECT& frame, uint16_t handleMode, POINT pt, int16_t grab[2]) {
    if (!Contains(frame, pt)) return kFrameOutside;
    if (handleMode == kFrameNineHandles) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const RECT sq = Square(frame, row, column);
                if (!Contains(sq, pt)) continue;
                grab[0] = GrabOffset(sq.left, sq.right, pt.x, column);
                grab[1] = GrabOffset(sq.top, sq.bottom, pt.y, row);
                return kCodes[row][column];
            }
    } else if (handleMode == kFrameWidthHandle) {
        const RECT sq = Square(frame, 1, 2);
        if (Contains(sq, pt)) {
            grab[0] = static_cast<int16_t>(sq.right - pt.x);
            grab[1] = static_cast<int16_t>(sq.bottom - pt.y);
            return 2;
        }
    }
    return kFrameInside;
}

// Edges are set to the pointer's absolute position and stop one handle size short of the opposite
// edge, so the frame can't turn inside out. Only code 9, the centre, uses last: it shifts all four
// edges by the pointer's movement.
void MoveFrameEdges(RECT* r, uint16_t code, POINT pt, POINT last) {
    const bool top = code == 1 || code == 5 || code == 8;
    const bool bottom = code == 3 || code == 6 || code == 7;
    const bool left = code == 4 || code == 7 || code == 8;
    const bool right = code == 2 || code == 5 || code == 6;
    if (top) r->top = std::min<int16_t>(pt.y, static_cast<int16_t>(r->bottom - kFrameHandleSize));
    if (bottom) r->bottom = std::max<int16_t>(pt.y, static_cast<int16_t>(r->top + kFrameHandleSize));
    if (left) r->left = std::min<int16_t>(pt.x, static_cast<int16_t>(r->right - kFrameHandleSize));
    if (right) r->right = std::max<int16_t>(pt.x, static_cast<int16_t>(r->left + kFrameHandleSize));
    if (code == 9) {
        const int dx = pt.x - last.x, dy = pt.y - last.y;
        *r = RECT{clamp16(r->left + dx), clamp16(r->top + dy), clamp16(r->right + dx),
                  clamp16(r->bottom + dy)};
    }
}

// m holds the old measures on entry and the new ones on return. d is how far the top edge moved
// and u how much the height grew. A resize handle moves at most one horizontal edge, so u matters
// only when d is 0.
void CommitObjectFrame(uint16_t kind, const RECT& frame, int32_t caretX, int32_t lineTop, int32_t lineAscent,
                       ObjectMetrics* m) {
    const bool picture = kind == 6;
    const int32_t d = TopMove(frame, lineTop, lineAscent, m->ascent);
    const bool sameSize =
        frame.right - m->width == frame.left && frame.bottom - m->ascent - m->descent == frame.top;
    // From ascent 30 and descent 10, d = -4 gives 34 and 6. Moves past the baseline stop there: d
    // = -12 gives 40 and 0, d = 32 gives 0 and 40. The total stays the same.
    if (sameSize) {
        // Moved with the centre handle: only the split at the baseline changes.
        if (d <= 0 ? m->descent < -d : m->ascent < d) {
            const int32_t total = m->ascent + m->descent;
            m->ascent = d <= 0 ? total : 0;
            m->descent = d <= 0 ? 0 : total;
        } else {
            m->ascent -= d;
            m->descent += d;
        }
        return;
    }
    const int32_t u = frame.bottom - m->ascent - m->descent - frame.top;
    m->width = int32_t{frame.right} - frame.left;
    if (d > 0) {
        // The top edge has passed the baseline, so the rest comes off the descent: 30 and 10 with
        // d = 35 become 0 and 5.
        if (picture && m->descent != 0 && m->ascent <= d) {
            m->descent += m->ascent - d;
            m->ascent = 0;
        } else if (!picture && m->ascent <= d) {
            m->ascent = 0;
        } else {
            m->ascent -= d;
        }
    } else if (d < 0) {
        m->ascent -= d;
    } else if (u < 0) {
        if (picture ? m->descent == 0 : false) {
            m->ascent += u;
        } else if (picture ? m->descent > -u : -u < m->descent) {
            // The bottom edge uses up the descent first: 30 and 10 with u = -4 become 30 and 6,
            // while u = -15 takes the branch below and leaves 25 and 0.
            m->descent += u;
        } else {
            m->ascent += m->descent + u;
            m->descent = 0;
        }
    } else if (u > 0) {
        // A picture standing wholly on the baseline stays on it and grows upwards; otherwise the
        // added height goes below.
        if (picture && m->descent == 0)
            m->ascent += u;
        else
            m->descent += u;
    }
    if (picture && m->sizeMode == 0) {
        // The picture keeps its scale and is cut by the new frame.
        m->offsetY -= d;
        // The object is laid out from the caret again, so a left edge dragged from 50 to 60
        // becomes an offset of -10.
        m->offsetX += caretX - frame.left;
    }
}

// In effect width * 1000 / scale, cut to whole pixels: at scale 15000 the widths 1440 to 1454 all
// give 96. The 64-bit product can't overflow.
int32_t FieldFrameWidth(int32_t fieldWidth, int32_t widthScale) {
    if (widthScale == 0) return 0;
    return static_cast<int32_t>((int64_t{fieldWidth} * 10000 + 5) / (int64_t{widthScale} * 10));
}

// The inverse, pixels * scale / 1000: 96 pixels at scale 15000 give 1440. The small added term
// follows the sign, so negative widths mirror positive ones.
int32_t FieldWidthFromFrame(int32_t pixels, int32_t widthScale) {
    const int64_t n = int64_t{pixels} * widthScale * 10 + (pixels >= 0 ? 5 : -5);
    return static_cast<int32_t>(n / 10000);
}

} // namespace kw::rtc
