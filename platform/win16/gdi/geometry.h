#pragma once
// Device geometry inside the layer: 32-bit, where the interface clamps to 16 bits.
#include <cstdint>

#include "win16/types.h"

namespace win16::gdi {

// A sum or difference worked out in 64 bits, back in device range.
constexpr int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

struct Rect32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    // Saturated: mapped rectangles can span more than 32 bits.
    int32_t Width() const { return Clamp32(int64_t{right} - left); }
    int32_t Height() const { return Clamp32(int64_t{bottom} - top); }
    bool operator==(const Rect32&) const = default;
};
struct Point32 {
    int32_t x = 0, y = 0;
    bool operator==(const Point32&) const = default;
};
Rect32 Intersect(const Rect32& a, const Rect32& b); // empty result is {0,0,0,0}
Rect32 Offset(const Rect32& r, int32_t dx, int32_t dy);
Rect32 ToRect32(const RECT& r);
RECT ToRECT(const Rect32& r); // clamped to 16 bits

} // namespace win16::gdi
