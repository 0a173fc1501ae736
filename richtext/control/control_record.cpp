// Finding the record from a window, and the control's pool texts.
#include <cstring>

#include "richtext/control/control_record.h"

namespace kw::rtc {

using namespace win16;

namespace {

// A window property holds just a 16-bit handle, too small for a pointer, so each property refers
// to a small global block that contains the pointer.
constexpr char kRecordProp[] = "RTC";
constexpr char kClickProp[] = "RTC_CLICK";

bool IsControlWindow(HWND hwnd) {
    // A longer class name is cut to 15 characters and then cannot match the shorter control class;
    // the comparison ignores case.
    char name[16] = {};
    return GetClassName(hwnd, name, sizeof name) > 0 && lstrcmpi(name, kControlClass) == 0;
}

} // namespace

RtcControlRecord* RtcGetControlRecord(HWND hwnd) {
    // Another window may carry a property of that name; only a control's is the record.
    if (!hwnd || !IsWindow(hwnd) || !IsControlWindow(hwnd)) return nullptr;
    const auto block = static_cast<HGLOBAL>(GetProp(hwnd, kRecordProp));
    if (!block) return nullptr;
    auto* slot = static_cast<RtcControlRecord**>(GlobalLock(block));
    if (!slot) return nullptr;
    RtcControlRecord* rec = *slot;
    GlobalUnlock(block);
    return rec;
}

bool RtcSetControlProp(HWND hwnd, void* pointer, int which) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(void*));
    if (!block) return false;
    auto* slot = static_cast<void**>(GlobalLock(block));
    *slot = pointer;
    GlobalUnlock(block);
    if (!SetProp(hwnd, which == 1 ? kRecordProp : kClickProp, block)) {
        // No property refers to the block after a failed SetProp, so it must be freed here.
        GlobalFree(block);
        return false;
    }
    return true;
}

void RtcRemoveControlProp(HWND hwnd) {
    // Removing a property does not free its block, so that is done here; the record it pointed to
    // is left untouched.
    const auto block = static_cast<HGLOBAL>(RemoveProp(hwnd, kRecordProp));
    if (block) GlobalFree(block);
}

void* RtcGetClickBlock(HWND parent) {
    const auto block = static_cast<HGLOBAL>(GetProp(parent, kClickProp));
    if (!block) return nullptr;
    auto* slot = static_cast<void**>(GlobalLock(block));
    void* pointer = slot ? *slot : nullptr;
    // The pointer has been copied out, so the movable block need not stay locked; what it points
    // to lies elsewhere.
    GlobalUnlock(block);
    return pointer;
}

void RtcRemoveClickProp(HWND parent) {
    const auto block = static_cast<HGLOBAL>(RemoveProp(parent, kClickProp));
    if (block) GlobalFree(block);
}

char* RtcPoolText(RtcControlRecord* rec, const char* text) {
    return text ? vm_str_dup(rec->pool, text, rec->group) : nullptr;
}

// Null is accepted, so callers can release optional texts without a test.
void RtcPoolFree(RtcControlRecord* rec, void* block) {
    if (block) vm_mem_free(rec->pool, block);
}

} // namespace kw::rtc
