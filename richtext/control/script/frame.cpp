/*
 * Holds the parts of Frame that don't depend on a function's argument types. Frame calls them in
 * order: the restricted-mode check, the lookup of the object and its window, the search for a
 * control record, and the building of the result.
 */
#include "richtext/control/script/frame.h"

namespace kw::rtc::script::detail {

using namespace win16;

// Sixteen-bit kinds are narrowed with their sign, so 40000 becomes -25536; Long keeps all 32 bits.
ValueRecord MakeResult(Result kind, int32_t value, void* text, bool isNull) {
    ValueRecord r{};
    r.flags = isNull ? kValueNull : 0;
    switch (kind) {
    case Result::Boolean:
    case Result::Integer:
        r.value.l = static_cast<int16_t>(value);
        r.storage = 0x05;
        r.type = kind == Result::Boolean ? 7 : 1;
        break;
    case Result::Long:
        r.value.l = value;
        r.storage = 0x1D;
        r.type = 2;
        break;
    case Result::String:
        r.value.p = text;
        r.storage = 0x0D;
        r.type = 6;
        break;
    case Result::Band:
    case Result::Alignment:
    case Result::Spacing:
        r.value.l = static_cast<int16_t>(value);
        r.storage = 0x05;
        r.type = kind == Result::Band ? kBandType : kind == Result::Alignment ? kAlignmentType : kSpacingType;
        r.flags |= 2;
        break;
    }
    return r;
}

// True means the error has been raised, and Frame then leaves before popping anything.
bool Guarded(CallContext* ctx, const char* name) {
    if (!ctx->restricted) return false;
    vm_runtime_error_text(ctx->self, kRestrictedError, name);
    return true;
}

// The caller must preset self and selfNull, since the flag is only ever raised here. The window
// handle is the low 16 bits of the object's field 0.
HWND WindowOf(CallContext* ctx, VmObject** self, bool* selfNull) {
    int16_t isNull = 0;
    vm_get_this(ctx->self, self, &isNull);
    if (isNull) *selfNull = true;
    return *self ? static_cast<HWND>(LOWORD(vm_get_field_long(ctx->self, *self, 0))) : 0;
}

HWND RecordWindow(CallContext* ctx, VmObject* self, HWND window, bool viaShownWindow) {
    if (RtcGetControlRecord(window)) return window;
    if (!viaShownWindow) return 0;
    const HWND shown = vm_object_window(ctx->self, self);
    return RtcGetControlRecord(shown) ? shown : 0;
}

} // namespace kw::rtc::script::detail
