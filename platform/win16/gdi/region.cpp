// Rectangle-list regions in banded form: equal areas give equal lists.
#include <algorithm>

#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/objects_internal.h"

namespace win16::gdi {

Rect32 Intersect(const Rect32& a, const Rect32& b) {
    Rect32 r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    return r.Empty() ? Rect32{} : r;
}

Rect32 Offset(const Rect32& r, int32_t dx, int32_t dy) {
    return {Clamp32(int64_t{r.left} + dx), Clamp32(int64_t{r.top} + dy), Clamp32(int64_t{r.right} + dx),
            Clamp32(int64_t{r.bottom} + dy)};
}

Rect32 ToRect32(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT ToRECT(const Rect32& r) {
    return {clamp16(r.left), clamp16(r.top), clamp16(r.right), clamp16(r.bottom)};
}

namespace {

struct Span {
    int32_t left, right;
    bool operator==(const Span&) const = default;
};

// The rectangles of a region crossing bands from the top down. Bands end where a rectangle
// starts or ends, so each one a band meets covers all of it.
class BandSweep {
public:
    explicit BandSweep(const std::vector<Rect32>& rects) : rects_(rects) {
        auto byTop = [](const Rect32& a, const Rect32& b) { return a.top < b.top; };
        if (!std::is_sorted(rects_.begin(), rects_.end(), byTop))
            std::sort(rects_.begin(), rects_.end(), byTop);
    }
    // Takes in what starts at or above y and drops what ends there; bands come in order.
    void Advance(int32_t y) {
        while (next_ < rects_.size() && rects_[next_].top <= y) active_.push_back(rects_[next_++]);
        std::erase_if(active_, [y](const Rect32& r) { return r.bottom <= y; });
    }
    // The first edge below the last Advance, INT64_MAX when none is left.
    int64_t NextEdge() const {
        int64_t edge = next_ < rects_.size() ? rects_[next_].top : INT64_MAX;
        for (const Rect32& r : active_) edge = std::min<int64_t>(edge, r.bottom);
        return edge;
    }
    // Spans of the band that follows the last Advance, sorted and merged.
    std::vector<Span> Spans() const {
        std::vector<Span> spans;
        for (const Rect32& r : active_)
            if (r.left < r.right) spans.push_back({r.left, r.right});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        std::vector<Span> merged;
        for (const Span& sp : spans) {
            if (!merged.empty() && sp.left <= merged.back().right)
                merged.back().right = std::max(merged.back().right, sp.right);
            else
                merged.push_back(sp);
        }
        return merged;
    }

private:
    std::vector<Rect32> rects_;
    std::vector<Rect32> active_;
    size_t next_ = 0;
};

bool Keep(int mode, bool inA, bool inB) {
    switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    case RGN_DIFF: return inA && !inB;
    default: return inA;
    }
}

// `a` and `b` sorted and merged.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
    std::vector<int32_t> xs;
    for (const Span& s : a) xs.insert(xs.end(), {s.left, s.right});
    for (const Span& s : b) xs.insert(xs.end(), {s.left, s.right});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // xs rise, so the span that could hold x only moves forward.
    auto inside = [](const std::vector<Span>& spans, size_t& at, int32_t x) {
        while (at < spans.size() && spans[at].right <= x) ++at;
        return at < spans.size() && spans[at].left <= x;
    };
    size_t ia = 0, ib = 0;
    std::vector<Span> out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const bool inA = inside(a, ia, xs[i]), inB = inside(b, ib, xs[i]);
        if (!Keep(mode, inA, inB)) continue;
        if (!out.empty() && out.back().right == xs[i])
            out.back().right = xs[i + 1];
        else
            out.push_back({xs[i], xs[i + 1]});
    }
    return out;
}

void CombineSweep(std::vector<Rect32>& result, const std::vector<Rect32>& a, const std::vector<Rect32>& b,
                  int mode);

// `a` with one rectangle merged in, cut out, toggled or kept: only the bands the rectangle crosses,
// and one on either side that may join them, are worked out again; the rest is kept as it is,
// so growing a region a rectangle at a time costs a copy per step, not a sweep.
void CombineOneRect(RegionData& out, const RegionData& a, const Rect32& r, int mode) {
    const std::vector<Rect32>& rects = a.rects;
    // Bands run top down and share their top and bottom, so both rise along the list.
    auto first =
        std::partition_point(rects.begin(), rects.end(), [&](const Rect32& x) { return x.bottom <= r.top; });
    if (first != rects.begin()) {
        const int32_t top = std::prev(first)->top;
        first = std::partition_point(rects.begin(), first, [&](const Rect32& x) { return x.top < top; });
    }
    auto last = std::partition_point(first, rects.end(), [&](const Rect32& x) { return x.top < r.bottom; });
    if (mode == RGN_AND) {
        // Nothing outside the rectangle's rows stays; the neighbours only had to be skipped.
        if (first != last && first->bottom <= r.top)
            first = std::partition_point(first, last, [&](const Rect32& x) { return x.bottom <= r.top; });
        std::vector<Rect32> kept;
        CombineSweep(kept, std::vector<Rect32>(first, last), {r}, mode);
        out.rects = std::move(kept);
        return;
    }
    if (last != rects.end()) {
        const int32_t top = last->top;
        last = std::partition_point(last, rects.end(), [&](const Rect32& x) { return x.top <= top; });
    }
    std::vector<Rect32> middle;
    CombineSweep(middle, std::vector<Rect32>(first, last), {r}, mode);
    const auto from = first - rects.begin(), to = last - rects.begin();
    if (&out == &a) {
        out.rects.erase(out.rects.begin() + from, out.rects.begin() + to);
        out.rects.insert(out.rects.begin() + from, middle.begin(), middle.end());
        return;
    }
    std::vector<Rect32> result;
    result.reserve(rects.size() + middle.size());
    result.insert(result.end(), rects.begin(), first);
    result.insert(result.end(), middle.begin(), middle.end());
    result.insert(result.end(), last, rects.end());
    out.rects = std::move(result);
}

void CombineSweep(std::vector<Rect32>& result, const std::vector<Rect32>& a, const std::vector<Rect32>& b,
                  int mode) {
    BandSweep sweepA(a), sweepB(b);
    std::vector<Span> prevSpans;
    size_t prevStart = 0; // first rect of the previous band in `result`
    int32_t prevBottom = INT32_MIN;
    for (int64_t y = std::min(sweepA.NextEdge(), sweepB.NextEdge()); y != INT64_MAX;) {
        const auto y0 = static_cast<int32_t>(y);
        sweepA.Advance(y0);
        sweepB.Advance(y0);
        y = std::min(sweepA.NextEdge(), sweepB.NextEdge());
        if (y == INT64_MAX) break;
        const auto y1 = static_cast<int32_t>(y);
        std::vector<Span> spans = CombineSpans(sweepA.Spans(), sweepB.Spans(), mode);
        if (spans.empty()) {
            prevSpans.clear();
            continue;
        }
        if (prevBottom == y0 && spans == prevSpans) {
            for (size_t k = prevStart; k < result.size(); ++k) result[k].bottom = y1;
        } else {
            prevStart = result.size();
            for (const Span& s : spans) result.push_back({s.left, y0, s.right, y1});
            prevSpans = std::move(spans);
        }
        prevBottom = y1;
    }
}

} // namespace

void CombineRegionData(RegionData& out, const RegionData& a, const RegionData& b, int mode) {
    if (mode == RGN_COPY) {
        out = a;
        return;
    }
    const auto inside = [](const RegionData& region, const Rect32& r) {
        const Rect32 box = region.Box();
        return box.left >= r.left && box.top >= r.top && box.right <= r.right && box.bottom <= r.bottom;
    };
    if (b.rects.size() == 1 && &out != &b) {
        if (mode == RGN_AND && inside(a, b.rects.front())) {
            out = a;
        } else {
            CombineOneRect(out, a, b.rects.front(), mode);
        }
        return;
    }
    if (a.rects.size() == 1 && mode != RGN_DIFF && &out != &a) {
        if (mode == RGN_AND && inside(b, a.rects.front())) {
            out = b;
        } else {
            CombineOneRect(out, b, a.rects.front(), mode);
        }
        return;
    }
    std::vector<Rect32> result;
    CombineSweep(result, a.rects, b.rects, mode);
    out.rects = std::move(result);
}

int IntersectionComplexity(const RegionData& a, const RegionData& b) {
    if (a.rects.size() != 1 && b.rects.size() != 1) {
        RegionData both;
        CombineRegionData(both, a, b, RGN_AND);
        return both.Complexity();
    }
    const Rect32& r = a.rects.size() == 1 ? a.rects.front() : b.rects.front();
    const std::vector<Rect32>& rects = a.rects.size() == 1 ? b.rects : a.rects;
    // The pieces do not overlap, so they make one rectangle exactly when they fill their box.
    auto it =
        std::partition_point(rects.begin(), rects.end(), [&](const Rect32& x) { return x.bottom <= r.top; });
    int pieces = 0;
    int64_t area = 0;
    Rect32 box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (; it != rects.end() && it->top < r.bottom; ++it) {
        const Rect32 piece = Intersect(*it, r);
        if (piece.Empty()) continue;
        ++pieces;
        area += int64_t{piece.Width()} * piece.Height();
        box = {std::min(box.left, piece.left), std::min(box.top, piece.top), std::max(box.right, piece.right),
               std::max(box.bottom, piece.bottom)};
    }
    if (pieces == 0) return NULLREGION;
    return pieces == 1 || area == int64_t{box.Width()} * box.Height() ? SIMPLEREGION : COMPLEXREGION;
}

Rect32 RegionData::Box() const {
    if (rects.empty()) return {};
    Rect32 box = rects.front();
    for (const Rect32& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

int RegionData::Complexity() const {
    return rects.empty() ? NULLREGION : (rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

bool RegionData::Contains(int32_t x, int32_t y) const {
    for (const Rect32& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

void RegionData::SetRect(const Rect32& r) {
    rects.clear();
    if (!r.Empty()) rects.push_back(r);
}

void RegionData::Offset(int32_t dx, int32_t dy) {
    for (Rect32& r : rects) r = gdi::Offset(r, dx, dy);
}

void RegionData::IntersectRect(const Rect32& r) {
    RegionData other;
    other.SetRect(r);
    CombineRegionData(*this, *this, other, RGN_AND);
}

} // namespace win16::gdi
