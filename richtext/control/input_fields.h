#pragma once
// The control's table of input fields: the engine's field id, the braced upper-case name, the
// bound column and item, and the description of a computed field. Lives in the control's pool.
#include <cstddef>
#include <cstdint>

#include "richtext/control/control_record.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint16_t kInputFieldGrowth = 32;
constexpr uint16_t kFirstInputFieldId = 10;

// The 20-byte description of a computed field (the layout the tabular engine fills).
using RtcComputeDescription = GfeComputeInfo;

struct RtcInputFieldEntry {
    uint16_t id; // 0: skipped by searches
    char* name;  // "{NAME}"
    int16_t column;
    uint32_t item;
    RtcComputeDescription* compute;
    int16_t columnType;
};

struct RtcInputFieldTable {
    uint16_t count;
    uint16_t capacity;
    uint16_t lastId;
    RtcInputFieldEntry entries[1];
};

constexpr uint32_t InputFieldTableSize(uint16_t capacity) {
    return static_cast<uint32_t>(offsetof(RtcInputFieldTable, entries) +
                                 capacity * sizeof(RtcInputFieldEntry));
}

// A new empty table (capacity 32, last id 9), or null when the pool is out of memory.
KW_RTC_API RtcInputFieldTable* RtcNewInputFieldTable(RtcControlRecord* rec);
KW_RTC_API void RtcFreeInputFieldTable(RtcControlRecord* rec);

// The name is upper-cased in place. 0 when not found (add 0), out of memory or no name.
KW_RTC_API int16_t RtcFindOrAddInputField(RtcControlRecord* rec, char* name, int16_t add);
// 0 added (or no name), -1 when the id is not above the last id or memory runs out.
KW_RTC_API int16_t RtcAddInputFieldWithId(RtcControlRecord* rec, char* name, uint16_t id);
KW_RTC_API const char* RtcInputFieldName(RtcControlRecord* rec, uint16_t id);
KW_RTC_API int16_t RtcInputFieldColumn(RtcControlRecord* rec, uint16_t id); // -1 when no entry has the id
KW_RTC_API uint32_t RtcInputFieldItem(RtcControlRecord* rec, uint16_t id);
KW_RTC_API RtcComputeDescription* RtcInputFieldCompute(RtcControlRecord* rec, uint16_t id);
KW_RTC_API int16_t RtcSetFieldColumn(RtcControlRecord* rec, uint16_t id, int16_t column, int16_t columnType);
KW_RTC_API int16_t RtcSetFieldItem(RtcControlRecord* rec, uint16_t id, uint32_t item);
KW_RTC_API int16_t RtcSetFieldCompute(RtcControlRecord* rec, uint16_t id, RtcComputeDescription* description);
// 1 when every field of the engine is in the table, -1 when one conflicted or could not be added;
// the others are still taken.
KW_RTC_API int16_t RtcResyncInputFields(win16::HWND control, int16_t reset);

// The data of every occurrence of the field of that name (without braces) becomes `data`: 1, or
// -1 when there is no such field, the data is longer than kFieldDataLimit or the engine refuses.
constexpr size_t kFieldDataLimit = 15999;
KW_RTC_API int16_t RtcChangeFieldData(win16::HWND control, const char* name, const char* data);

// "{" + name + "}" in the record's scratch buffer, upper-cased; null when it does not fit.
KW_RTC_API char* RtcBracedName(RtcControlRecord* rec, const char* name);
// A stored name as a script sees it: without its braces, lower case, a new pool text.
KW_RTC_API char* RtcPlainFieldName(RtcControlRecord* rec, const char* stored);
KW_RTC_API char* RtcPlainFieldName(VmPool* pool, VmGroup* group, const char* stored);

} // namespace kw::rtc
