/*
 * Loads the library, finds the export and runs it between vm::BeginCall and vm::EndCall, then
 * moves the outcome into a ScriptResult. The library is freed on each return after a successful
 * load. When the load or lookup fails, the result keeps its defaults and found stays false, which
 * tells that apart from a function returning 0.
 */
#include "testkit/runtime/script_host.h"

#include <gtest/gtest.h>

#include "win16/win16.h"

namespace kw::test {
using namespace win16;

using ScriptFunction = int16_t (*)(CallContext* ctx, uint16_t argumentCount);

ScriptResult ScriptHost::call(std::string_view exportName, VmObject* self, std::vector<Arg> args,
                              CallOptions options) {
    ScriptResult r;
    std::string name(exportName);
    HINSTANCE lib = LoadLibrary(library_.c_str());
    // LoadLibrary reports failure as a value below 32, not only as 0.
    if (lib < 32) {
        ADD_FAILURE() << "script host: library " << library_ << " does not load (" << lib << ")";
        return r;
    }
    auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(lib, name.c_str()));
    if (!fn) {
        ADD_FAILURE() << "script host: " << library_ << " has no export " << name;
        FreeLibrary(lib);
        return r;
    }
    r.found = true;
    std::vector<vm::Argument> list;
    for (Arg& a : args) list.push_back(std::move(a.a));
    // Taken before the list is moved into BeginCall, which may leave it empty.
    auto count = static_cast<uint16_t>(list.size());
    CallContext* ctx = vm::BeginCall(self, options.selfNull, std::move(list), options.restricted);
    r.code = fn(ctx->self, count);
    vm::CallOutcome out = vm::EndCall(ctx, options.keepsTexts);
    FreeLibrary(lib);
    r.hasValue = out.hasValue;
    r.value = out.value;
    r.text = std::move(out.text);
    r.hasText = out.hasText;
    r.errors = std::move(out.errors);
    r.problems = std::move(out.problems);
    r.popped = out.popped;
    if (!options.expectProblems)
        for (const std::string& p : r.problems) ADD_FAILURE() << "script " << name << ": " << p;
    return r;
}

} // namespace kw::test
