#pragma once
// The object record of an input-field occurrence and the lookup of a field's value text.
#include <cstdint>

#include "richtext/store/caret_context.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

constexpr uint16_t FO_ALIGN = 0x0003;
constexpr uint16_t FO_EDITABLE = 0x0004;
constexpr uint16_t FO_HIDESLINE = 0x0040;
constexpr uint16_t FO_MULTILINE = 0x0100;

// One entry of the field table, as stored in its global block.
#pragma pack(push, 1)
struct FieldEntry {
    uint16_t wFieldId;
    MemHandle mhData;
    MemHandle mhName;
};
#pragma pack(pop)
static_assert(sizeof(FieldEntry) == 10);

#pragma pack(push, 1)
struct FieldRecord {
    uint8_t bAttr;
    uint8_t bColor;
    uint16_t wFont;
    uint16_t wFixedWidth; // layout units
    uint16_t wTextLen;
    uint16_t fOptions;
    uint8_t bFormat; // the number of lines the value takes, 1 at creation
    uint8_t bNumber;
    // wTextLen bytes of the record's own text follow
};
#pragma pack(pop)
static_assert(sizeof(FieldRecord) == 12);

// The MemHandle of the data text of the first table entry with the id, 0 when none.
KW_RTC_API MemHandle FindFieldValue(DocContext* doc, EditState* es, uint16_t id);

} // namespace kw::rtc
