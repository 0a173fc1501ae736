#pragma once
// The runtime's records as short texts, for assertions whose failures read plainly: the tabular
// engine's triggered events and calls, and what the pools hold.
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"

namespace kw::test {

// "2324 0=3" per triggered event, in order: the event id and the arguments set for it.
std::vector<std::string> TabularEvents();
// "gfe_set_event_arg(0, 3)" per call of that name (every call when empty), in order.
std::vector<std::string> TabularCalls(const std::string& name = {});
// "2 blocks, 24 bytes" of a pool; "no pool" for one that does not exist.
std::string PoolContents(VmPool* pool);

} // namespace kw::test
