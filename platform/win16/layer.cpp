/*
 * Keeps the layer's process-wide bookkeeping in one registry: reset hooks, leak checks and the
 * misuse log. Constructing a ResetHook or LeakCheck adds a callback; ResetLayer and CollectLeaks
 * run the callbacks later and leave them registered. Misuse goes through ReportMisuse, which
 * counts it and may store the text until TakeMisuseReports empties the list.
 */
#include "win16/layer.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <thread>
#include <utility>

namespace win16::ext {
namespace {

struct Registry {
    std::multimap<int, std::function<void()>> resets;
    std::vector<std::function<void(std::vector<std::string>&)>> leakChecks;
    std::vector<std::string> misuse;
    size_t misuseCount = 0;
    bool misuseExpected = false;
};

// A function-local static, so hooks constructed during static initialization of other files find
// the registry built, whatever the link order.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

ResetHook::ResetHook(ResetOrder order, std::function<void()> reset) {
    registry().resets.emplace(static_cast<int>(order), std::move(reset));
}

LeakCheck::LeakCheck(std::function<void(std::vector<std::string>&)> check) {
    registry().leakChecks.push_back(std::move(check));
}

void ResetLayer() {
    // The multimap walks keys in ascending order, and hooks of equal order run as they were added.
    for (auto& [order, fn] : registry().resets) fn();
    registry().misuse.clear();
    registry().misuseCount = 0;
    registry().misuseExpected = false;
}

std::vector<std::string> CollectLeaks() {
    std::vector<std::string> leaks;
    for (auto& fn : registry().leakChecks) fn(leaks);
    return leaks;
}

void ReportMisuse(std::string what) {
    Registry& r = registry();
    ++r.misuseCount;
    if (!r.misuseExpected) r.misuse.push_back(std::move(what));
}

std::vector<std::string> TakeMisuseReports() {
    return std::exchange(registry().misuse, {});
}
void SetMisuseExpected(bool expected) {
    registry().misuseExpected = expected;
}
bool MisuseExpected() {
    return registry().misuseExpected;
}
size_t MisuseCount() {
    return registry().misuseCount;
}

#ifndef NDEBUG
void AssertLayerThread() {
    // The first call fixes the owner for the whole process; ResetLayer does not change it.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(std::this_thread::get_id() == owner && "win16 is single-threaded");
}
#endif

} // namespace win16::ext
