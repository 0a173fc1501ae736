/*
 * Keeps the library's shared state, zeroed before EngineModule first returns it.
 */
#include "richtext/store/module_data.h"

namespace kw::rtc {

EngineModuleData& EngineModule() {
    static EngineModuleData data{};
    return data;
}

} // namespace kw::rtc
