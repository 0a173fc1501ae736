#pragma once
// The frame every script function follows: find the object and its window, take the arguments
// with their null flags, run the worker when there is a control record, and give the result as
// the runtime expects it. Each function is one row: its result kind, default and no-record
// values, its argument kinds and its worker.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "richtext/control/control_record.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc::script {

// Enumerated results carry their type: 0x4000 + the number of the enumerated type.
enum class Result : uint8_t { Boolean, Integer, Long, String, Band, Alignment, Spacing };

constexpr uint16_t kAlignmentType = 0x4000;
constexpr uint16_t kBandType = 0x4003;
constexpr uint16_t kSpacingType = 0x404C;
constexpr uint16_t kRestrictedError = 20569;

// What a worker gets besides its arguments.
struct Call {
    CallContext* ctx;
    win16::HWND window;
    uint16_t count; // arguments the script gave
};

// Argument kinds. Pop takes one argument and its null flag; Release gives back what the frame
// owns (texts); Default runs on the default path.
namespace arg {

struct Int {
    using Value = int16_t;
    static Value Pop(CallContext* c, int16_t* isNull) { return vm_pop_int(c, isNull); }
};
struct Long {
    using Value = int32_t;
    static Value Pop(CallContext* c, int16_t* isNull) { return vm_pop_long(c, isNull); }
};
struct Number {
    using Value = int32_t;
    static Value Pop(CallContext* c, int16_t* isNull) { return vm_pop_number(c, isNull); }
};
struct Text {
    using Value = char*;
    static Value Pop(CallContext* c, int16_t* isNull) { return vm_pop_string(c, isNull); }
    static void Release(CallContext* c, Value v) {
        if (v) vm_mem_free(c->pool, v);
    }
};
// A script variable the function fills; on the default path it receives 0.
struct Ref {
    using Value = ValueRecord*;
    static Value Pop(CallContext* c, int16_t*) { return vm_pop_ref(c, nullptr); }
    static void Default(CallContext* c, Value v) { vm_value_set_long(c, v, 0, 0); }
};
struct Object {
    using Value = VmObject*;
    static Value Pop(CallContext* c, int16_t* isNull) {
        VmObject* o = nullptr;
        vm_pop_object(c, &o, isNull);
        return o;
    }
};
// Taken only when the script gave it.
template <class A> struct Optional { using Value = std::optional<typename A::Value>; };
// A value whose null the function treats itself: it leaves the result's null bit alone.
template <class A> struct Nullable {
    struct Value {
        typename A::Value value;
        bool isNull;
    };
};

} // namespace arg

struct FrameOptions {
    const char* guardName = nullptr; // restricted mode refuses the function with this name
    bool viaShownWindow = false;     // without a record, try the window that shows the object
    bool objectNullOnly = false;     // the result's null bit follows the object alone
};
inline constexpr FrameOptions kPlain{};

namespace detail {

template <class A> struct Popper {
    using Value = typename A::Value;
    static Value Pop(CallContext* c, uint16_t, uint16_t, bool* anyNull) {
        int16_t isNull = 0;
        auto v = A::Pop(c, &isNull);
        if (isNull) *anyNull = true;
        return v;
    }
    static void Release(CallContext* c, typename A::Value& v) {
        if constexpr (requires { A::Release(c, v); }) A::Release(c, v);
    }
    static void Default(CallContext* c, typename A::Value& v) {
        if constexpr (requires { A::Default(c, v); }) A::Default(c, v);
    }
};
template <class A> struct Popper<arg::Optional<A>> {
    using Value = typename arg::Optional<A>::Value;
    static Value Pop(CallContext* c, uint16_t index, uint16_t count, bool* anyNull) {
        if (index >= count) return std::nullopt;
        return Popper<A>::Pop(c, index, count, anyNull);
    }
    static void Release(CallContext* c, Value& v) {
        if (v) Popper<A>::Release(c, *v);
    }
    static void Default(CallContext* c, Value& v) {
        if (v) Popper<A>::Default(c, *v);
    }
};

template <class A> struct Popper<arg::Nullable<A>> {
    using Value = typename arg::Nullable<A>::Value;
    static Value Pop(CallContext* c, uint16_t index, uint16_t count, bool*) {
        bool isNull = false;
        auto v = Popper<A>::Pop(c, index, count, &isNull);
        return Value{v, isNull};
    }
    static void Release(CallContext* c, Value& v) { Popper<A>::Release(c, v.value); }
    static void Default(CallContext* c, Value& v) { Popper<A>::Default(c, v.value); }
};

template <class... A, size_t... I>
std::tuple<typename Popper<A>::Value...> PopAll([[maybe_unused]] CallContext* c,
                                                [[maybe_unused]] uint16_t count,
                                                [[maybe_unused]] bool* anyNull, std::index_sequence<I...>) {
    // Braces keep the runtime's order: arguments are taken in declaration order.
    return std::tuple<typename Popper<A>::Value...>{Popper<A>::Pop(c, I, count, anyNull)...};
}

ValueRecord MakeResult(Result kind, int32_t value, void* text, bool isNull);
bool Guarded(CallContext* ctx, const char* name);
win16::HWND WindowOf(CallContext* ctx, VmObject** self, bool* selfNull);
// The window whose record the worker uses, or 0 when there is none.
win16::HWND RecordWindow(CallContext* ctx, VmObject* self, win16::HWND window, bool viaShownWindow);

} // namespace detail

// The worker answers the value: an int32_t, or a char* result text for Result::String.
template <Result K, int32_t Default, int32_t NoRecord, auto Worker, const FrameOptions& O, class... A>
int16_t Frame(CallContext* ctx, uint16_t count) {
    if (O.guardName && detail::Guarded(ctx, O.guardName)) return -1;
    VmObject* self = nullptr;
    bool anyNull = false;
    win16::HWND window = detail::WindowOf(ctx, &self, &anyNull);
    int32_t value = Default;
    void* text = nullptr;
    const bool selfNull = anyNull;
    auto args = detail::PopAll<A...>(ctx, count, &anyNull, std::index_sequence_for<A...>{});
    if (window && !anyNull) {
        window = detail::RecordWindow(ctx, self, window, O.viaShownWindow);
        if (!window) {
            value = NoRecord;
        } else {
            auto result = std::apply(
                [&](auto&... a) {
                    return Worker(Call{ctx, window, count}, a...);
                },
                args);
            if constexpr (K == Result::String)
                text = result;
            else
                value = result;
        }
    } else {
        std::apply([&](auto&... a) { (detail::Popper<A>::Default(ctx, a), ...); }, args);
    }
    std::apply([&](auto&... a) { (detail::Popper<A>::Release(ctx, a), ...); }, args);
    const ValueRecord r = detail::MakeResult(K, value, text, O.objectNullOnly ? selfNull : anyNull);
    vm_return_value(ctx, &r);
    return 1;
}

} // namespace kw::rtc::script

// One export row: the upper-case export name and the frame's template arguments.
#define SCRIPT_ROW(name, ...) {#name, 0, reinterpret_cast<win16::FARPROC>(&::kw::rtc::script::Frame<__VA_ARGS__>)}
