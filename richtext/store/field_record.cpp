/*
 * Finds a field's value text by walking the packed 10-byte entries of the field table, whose
 * global block stays locked only for the walk.
 */
#include "richtext/store/field_record.h"

#include <cstring>

namespace kw::rtc {

using namespace win16;

MemHandle FindFieldValue(DocContext* doc, EditState* es, uint16_t id) {
    if (!doc || !es || !doc->hglbFieldTable) return 0;
    const auto* table = static_cast<const uint8_t*>(GlobalLock(doc->hglbFieldTable));
    if (!table) return 0;
    const uint32_t size = GlobalSize(doc->hglbFieldTable);
    const uint32_t bytes = es->wFieldTableBytes < size ? es->wFieldTableBytes : size;
    MemHandle found = 0;
    // The bound leaves out a cut-off last entry: of 25 bytes, the entries at 0 and 10 are read.
    for (uint32_t at = 0; at + 10 <= bytes; at += 10) {
        uint16_t entryId = 0;
        std::memcpy(&entryId, table + at, 2);
        if (entryId == id && id != 0) {
            std::memcpy(&found, table + at + 2, 4);
            break;
        }
    }
    GlobalUnlock(doc->hglbFieldTable);
    return found;
}

} // namespace kw::rtc
