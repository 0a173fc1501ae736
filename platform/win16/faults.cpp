/*
 * Counts calls at named fault points and decides which of them fail. A test arms a point, the code
 * under test asks ShouldFail there, and the counters stay readable until the point is armed again
 * or disarmed.
 */
#include "win16/faults.h"

#include <array>
#include <optional>

#include "win16/layer.h"

namespace win16::ext {
namespace {

struct PointState {
    std::optional<FaultSpec> spec;
    uint32_t calls = 0;
    uint32_t fired = 0;
};

std::array<PointState, static_cast<size_t>(FaultPoint::Count)>& points() {
    static std::array<PointState, static_cast<size_t>(FaultPoint::Count)> p;
    return p;
}

PointState& at(FaultPoint p) {
    return points()[static_cast<size_t>(p)];
}

ResetHook resetFaults(ResetOrder::Faults, [] { DisarmAllFaults(); });

} // namespace

void ArmFault(FaultPoint point, FaultSpec spec) {
    PointState& s = at(point);
    s.spec = std::move(spec);
    s.calls = 0;
    s.fired = 0;
}

void DisarmFault(FaultPoint point) {
    at(point) = PointState{};
}

void DisarmAllFaults() {
    for (auto& p : points()) p = PointState{};
}

bool ShouldFail(FaultPoint point, const FaultContext& ctx, const FaultSpec** spec) {
    PointState& s = at(point);
    if (!s.spec) return false;
    // Calls the predicate rejects are not counted, so nth numbers the matching ones only.
    if (s.spec->predicate && !s.spec->predicate(ctx)) return false;
    ++s.calls;
    // With nth 3, calls 1 and 2 pass and call 3 fails; call 4 fails only if andAfter is set.
    bool fail = s.spec->andAfter ? s.calls >= s.spec->nth : s.calls == s.spec->nth;
    if (!fail) return false;
    ++s.fired;
    // Points into the shared table, so it holds only until the point is armed again or disarmed.
    if (spec) *spec = &*s.spec;
    return true;
}

uint32_t FaultCalls(FaultPoint point) {
    return at(point).calls;
}
uint32_t FaultsFired(FaultPoint point) {
    return at(point).fired;
}

} // namespace win16::ext
