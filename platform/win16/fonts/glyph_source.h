#pragma once
// Where a face's numbers and glyphs come from: a pinned TrueType file read with
// FreeType, or the synthetic formulas whose results tests compute by hand.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace win16::fonts {

// a * b / c rounded half away from zero, the rounding of every metric.
constexpr int ScaleRound(long long a, long long b, long long c) {
    long long n = a * b;
    return static_cast<int>((n >= 0 ? n + c / 2 : n - c / 2) / c);
}

// Design units of the face (the synthetic faces use 1000 per em).
struct FaceMetrics {
    int unitsPerEm = 1000;
    int winAscent = 0;
    int winDescent = 0;
    int lineGap = 0;
    int xAvgCharWidth = 0;
    int underlinePosition = 0; // negative: below the baseline
    int underlineThickness = 0;
    int strikeoutPosition = 0; // above the baseline
    int strikeoutSize = 0;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    const FaceMetrics& Metrics() const { return metrics_; }
    // Device pixels for the cp1252 code at `ppem`.
    virtual int Advance(uint8_t code, int ppem) const = 0;
    virtual int AveCharWidth(int ppem) const {
        return ScaleRound(metrics_.xAvgCharWidth, ppem, metrics_.unitsPerEm);
    }
    // Glyphs `ppem` high and `ppemX` wide per em.
    virtual void Draw(cairo_t* cr, int ppem, int ppemX, int ascent, int descent, const uint8_t* bytes,
                      int count, const int* x, int baseline) const = 0;

protected:
    FaceMetrics metrics_;
};

// The face in `path`, loaded once per process; null when the file is not a usable font.
std::shared_ptr<const GlyphSource> OutlineSource(const std::string& path);

enum class SyntheticKind : uint8_t { Mono, Prop };
// "Test Mono": advance = average width = ppem / 2. "Test Prop": advance = ppem * (4 + code % 4) / 8.
// Both: 1000 units per em, winAscent 900, winDescent 300, line gap 100.
std::shared_ptr<const GlyphSource> SyntheticSource(SyntheticKind kind);

} // namespace win16::fonts
