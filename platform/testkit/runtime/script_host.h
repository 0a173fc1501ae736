#pragma once
// Calls a library's script function as the runtime does: found by export name without regard to
// case, with typed arguments (each may be null) in declaration order and the argument count the
// script gave. A call that takes an argument of the wrong kind, or pops a text and does not
// release it, fails the test unless the call says it expects that.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"

namespace kw::test {

struct Arg {
    vm::Argument a;
    static Arg Int(int16_t v) { return Arg{{vm::Argument::Kind::Int, v}}; }
    static Arg Long(int32_t v) { return Arg{{vm::Argument::Kind::Long, v}}; }
    static Arg Number(int32_t v) { return Arg{{vm::Argument::Kind::Number, v}}; }
    static Arg Text(std::string v) { return Arg{{vm::Argument::Kind::String, 0, std::move(v)}}; }
    static Arg Object(VmObject* o) { return Arg{{vm::Argument::Kind::Object, 0, {}, o == nullptr, o}}; }
    static Arg Ref(ValueRecord* slot) { return Arg{{vm::Argument::Kind::Ref, 0, {}, false, nullptr, slot}}; }
    // A null argument of that kind.
    static Arg Null(vm::Argument::Kind kind) { return Arg{{kind, 0, {}, true}}; }
};

struct ScriptResult {
    bool found = false; // the library and export exist
    int16_t code = 0;   // what the function returned
    bool hasValue = false;
    ValueRecord value{};
    std::string text; // a string result
    bool hasText = false; // the result text was given, not the null text
    std::vector<vm::RuntimeError> errors;
    std::vector<std::string> problems;
    int popped = 0;
    bool isNull() const { return (value.flags & kValueNull) != 0; }
    int32_t asLong() const { return value.value.l; }
    int16_t asInt() const { return static_cast<int16_t>(value.value.l); }
};

struct CallOptions {
    bool selfNull = false;
    bool restricted = false;
    bool keepsTexts = false;     // the function holds on to the texts it pops
    bool expectProblems = false; // problems are returned instead of failing the test
};

class ScriptHost {
public:
    explicit ScriptHost(std::string library) : library_(std::move(library)) {}
    ScriptResult call(std::string_view exportName, VmObject* self, std::vector<Arg> args,
                      CallOptions options = {});

private:
    std::string library_;
};

} // namespace kw::test
