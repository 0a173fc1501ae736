#pragma once
// The attribute workers: one per attribute of a rich-text control object, shared by the
// attribute functions, creation and the property messages. Each takes the control window, the
// value and 0 to get or 1 to set; it answers 0, or -1 when the window carries no record or the
// value is refused (a unit other than 1000 or 2540).
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/control/tool_messages.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

enum class AttrKind : uint8_t { Boolean, Integer, Long, String };

// Numbers travel in *value; texts in *text (get: a pool text of the caller's pool, made by the
// worker through `pool`/`group`; set: the caller's text, copied by the worker).
struct AttrValue {
    int32_t value = 0;
    char* text = nullptr;
    VmPool* pool = nullptr; // where a get puts a text
    VmGroup* group = nullptr;
};

using AttrWorker = int16_t (*)(win16::HWND control, AttrValue* v, int16_t set);

struct AttributeRow {
    const char* getExport; // upper case, as exported
    const char* setExport;
    AttrKind kind;
    uint16_t field;    // the object's attribute field
    uint16_t property; // RTCP_ id, 0 when none
    AttrWorker worker;
};

// The 25 attributes of the type library and the unit, in the order of the object's fields.
constexpr int kAttributeCount = 26;
KW_RTC_API extern const AttributeRow kAttributes[kAttributeCount];
KW_RTC_API const AttributeRow* FindAttributeByProperty(uint16_t property);

// Shorthands for the control itself (creation, property messages).
KW_RTC_API int16_t RtcSetAttribute(win16::HWND control, uint16_t field, int32_t value);
KW_RTC_API int32_t RtcGetAttribute(win16::HWND control, uint16_t field);

// A null name stands for "ARROW!". The name is upper-cased in place. Answers 1.
KW_RTC_API int16_t RtcSetPointer(win16::HWND control, char* name);
KW_RTC_API uint32_t RtcMapSysColor(uint32_t colour);

constexpr uint16_t RTCA_POINTER = 11, RTCA_HSCROLLBAR = 12, RTCA_VSCROLLBAR = 13, RTCA_BACKCOLOR = 14,
                   RTCA_MODIFIED = 15, RTCA_WORDWRAP = 16, RTCA_PICTUREFRAME = 17, RTCA_RETURNSVISIBLE = 18,
                   RTCA_SPACESVISIBLE = 19, RTCA_TABSVISIBLE = 20, RTCA_INPUTFIELDBACKCOLOR = 21,
                   RTCA_INPUTFIELDSVISIBLE = 22, RTCA_INPUTFIELDNAMESVISIBLE = 23, RTCA_RULERBAR = 24,
                   RTCA_TABBAR = 25, RTCA_TOOLBAR = 26, RTCA_HEADERFOOTER = 27, RTCA_POPMENU = 28,
                   RTCA_UNDODEPTH = 29, RTCA_MARGINLEFT = 30, RTCA_MARGINTOP = 31, RTCA_MARGINRIGHT = 32,
                   RTCA_MARGINBOTTOM = 33, RTCA_DOCUMENTNAME = 34, RTCA_DISPLAYONLY = 35;
// The unit has no field of its own.
constexpr uint16_t kUnitAttribute = 0xFFFF;

} // namespace kw::rtc
