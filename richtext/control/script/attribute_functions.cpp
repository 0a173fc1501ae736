// The attribute functions: a getter and a setter per row of the attribute table.
#include <array>
#include <utility>

#include "richtext/control/attributes.h"
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// Used by the getters alone, since a setter answers an Integer status whatever kind its row has.
Result KindOf(AttrKind kind) {
    switch (kind) {
    case AttrKind::Boolean: return Result::Boolean;
    case AttrKind::Integer: return Result::Integer;
    case AttrKind::Long: return Result::Long;
    case AttrKind::String: return Result::String;
    }
    return Result::Integer;
}

// The record lives on the stack and its address is handed to the runtime. For Boolean and Integer,
// MakeResult keeps only the low 16 bits of value; for String it takes text and ignores value.
void Give(CallContext* ctx, Result kind, int32_t value, void* text, bool isNull) {
    const ValueRecord r = detail::MakeResult(kind, value, text, isNull);
    vm_return_value(ctx->self, &r);
}

// The row index is a template argument because an export holds just a function address, so each
// row needs a function of its own. The worker's last argument is 0 to read and 1 to write.
template <int I> int16_t Get(CallContext* ctx, uint16_t) {
    const AttributeRow& row = kAttributes[I];
    VmObject* self = nullptr;
    bool isNull = false;
    const HWND window = detail::WindowOf(ctx, &self, &isNull);
    AttrValue v;
    v.pool = ctx->pool;
    v.group = ctx->group;
    // A non-zero answer means the read failed, so whatever the worker left in v is replaced by the
    // default value. Without a window, or with a null object, the worker is not run and the
    // defaults are returned.
    if (window && !isNull && row.worker(window, &v, 0) != 0) v = AttrValue{};
    Give(ctx, KindOf(row.kind), v.value, v.text, isNull);
    return 1;
}

// The argument is taken before the window is tested, so it is popped on every path. With a window
// the worker applies the value at once; without one it goes to the object's field.
template <int I> int16_t Set(CallContext* ctx, uint16_t) {
    const AttributeRow& row = kAttributes[I];
    VmObject* self = nullptr;
    bool isNull = false;
    const HWND window = detail::WindowOf(ctx, &self, &isNull);
    int16_t argNull = 0;
    AttrValue v;
    switch (row.kind) {
    case AttrKind::Boolean: v.value = vm_pop_int(ctx->self, &argNull); break;
    // The number is cut to 16 bits, so 70000 becomes 4464.
    case AttrKind::Integer: v.value = static_cast<int16_t>(vm_pop_number(ctx->self, &argNull)); break;
    case AttrKind::Long: v.value = vm_pop_long(ctx->self, &argNull); break;
    case AttrKind::String: v.text = vm_pop_string(ctx->self, &argNull); break;
    }
    if (!window) {
        // The value waits in the object's field until creation reads it.
        if (row.field == kUnitAttribute) {
            // This attribute is not stored in a field: the text is released and the answer is -1.
            if (v.text) vm_mem_free(ctx->pool, v.text);
            Give(ctx, Result::Integer, -1, nullptr, isNull || argNull);
            return 1;
        }
        if (!self) {
            if (v.text) vm_mem_free(ctx->pool, v.text);
        } else if (row.kind == AttrKind::String) {
            vm_set_field_string(ctx->self, self, row.field, v.text);
        } else if (row.kind == AttrKind::Long) {
            vm_set_field_long(ctx->self, self, row.field, v.value);
        } else {
            vm_set_field_int(ctx->self, self, row.field, static_cast<int16_t>(v.value));
        }
        return 1;
    }
    // A null object or argument skips the worker, leaving -1 with the null bit set.
    int32_t result = -1;
    if (!isNull && !argNull) result = row.worker(window, &v, 1);
    // The text is freed as soon as the worker returns, so a worker that needs it later must keep a
    // copy.
    if (v.text) vm_mem_free(ctx->pool, v.text);
    Give(ctx, Result::Integer, result, nullptr, isNull || argNull);
    return 1;
}

// The comma fold runs left to right, so row i fills entries 2i and 2i+1, getter first; row 2 gives
// entries 4 and 5.
template <size_t... I> std::array<KwExport, 2 * sizeof...(I)> Rows(std::index_sequence<I...>) {
    std::array<KwExport, 2 * sizeof...(I)> rows{};
    size_t n = 0;
    ((rows[n++] = KwExport{kAttributes[I].getExport, 0, reinterpret_cast<FARPROC>(&Get<I>)},
      rows[n++] = KwExport{kAttributes[I].setExport, 0, reinterpret_cast<FARPROC>(&Set<I>)}),
     ...);
    return rows;
}

} // namespace

const KwExport* AttributeFunctions(size_t* count) {
    // Built on the first call and kept in static storage, so the returned pointer stays valid. The
    // count is twice kAttributeCount.
    static const auto rows = Rows(std::make_index_sequence<kAttributeCount>{});
    *count = rows.size();
    return rows.data();
}

} // namespace kw::rtc::script
