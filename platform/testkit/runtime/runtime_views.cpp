/*
 * Formats the tabular engine's recorded events and calls, and a pool's totals, as strings a test
 * can compare. Each call builds its result afresh from the records and changes nothing in them.
 */
#include "testkit/runtime/runtime_views.h"

#include "runtime/kwgfe60w/gfe.h"

namespace kw::test {

std::vector<std::string> TabularEvents() {
    std::vector<std::string> out;
    for (const gfe::Event& e : gfe::Events()) {
        std::string s = std::to_string(e.id);
        for (int i = 0; i < 4; ++i)
            if (e.set[i]) s += " " + std::to_string(i) + "=" + std::to_string(e.args[i]);
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> TabularCalls(const std::string& name) {
    std::vector<std::string> out;
    for (const gfe::Call& c : gfe::Calls()) {
        // The name must match exactly, case included.
        if (!name.empty() && c.name != name) continue;
        std::string s = c.name + "(";
        for (size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + c.args[i];
        out.push_back(s + ")");
    }
    return out;
}

std::string PoolContents(VmPool* pool) {
    if (!pool) return "no pool";
    vm::PoolStats st = vm::Stats(pool);
    return std::to_string(st.blocks) + " blocks, " + std::to_string(st.bytes) + " bytes";
}

} // namespace kw::test
