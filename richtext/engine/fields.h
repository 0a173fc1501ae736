#pragma once
// Input fields: the per-window field table (id, data text, name text) and the occurrences in
// the text (the byte 1 covered by a one-byte run whose kind is the id and whose object is a
// FieldRecord).
#include <cstdint>
#include <string>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/field_record.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

constexpr uint16_t kFirstFieldId = 10;

// The run at the caret column of the caret line.
struct FieldSpot {
    uint32_t linePos = 0;
    uint32_t runPos = 0;
    uint16_t start = 0; // column of the run's first byte
    uint16_t kind = 0xFFFF;
    MemHandle object = 0;
    bool hasNext = false;
};

// The caret run; false when the caret stands on no run.
KW_RTC_API bool FindRunAtCaret(DocContext* doc, EditState* es, MemoryManager* heap, FieldSpot* out);
// A copy of the record at the head of an object block; false when the block is too small.
KW_RTC_API bool CopyFieldRecord(MemoryManager* heap, MemHandle record, FieldRecord* out);
KW_RTC_API bool WriteFieldRecord(MemoryManager* heap, MemHandle record, const FieldRecord& in);
// The FieldRecord's own text.
KW_RTC_API std::string FieldRecordText(MemoryManager* heap, MemHandle record);
// Sum of the PrinterHalf widths of the text's characters in the font.
KW_RTC_API uint16_t PrinterTextWidth(DocContext* doc, uint16_t font, const char* text, uint16_t length);

// Removes the field run at (linePos, runPos) whose byte stands at `column`: the byte leaves the
// text and the run the chain (a last run becomes an empty text run in the record's style). The
// record is freed.
KW_RTC_API void RemoveFieldOccurrence(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                      uint32_t linePos, uint32_t runPos, uint16_t column);

KW_RTC_API int16_t InsertInputField(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    Selection* sel, PageSetup* ps, const char* name, uint16_t id,
                                    uint8_t attr, uint8_t color, uint16_t options, uint16_t font,
                                    int16_t fNotify);
KW_RTC_API int16_t SetFieldName(DocContext* doc, EditState* es, MemoryManager* heap, const char* name,
                                int32_t length, uint16_t id);
KW_RTC_API int16_t SetFieldData(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                Selection* sel, PageSetup* ps, uint16_t id, const char* text, int32_t length);
KW_RTC_API uint16_t NextFieldId(DocContext* doc, EditState* es, MemoryManager* heap, const char* name);
KW_RTC_API uint16_t GetFieldId(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t index);
KW_RTC_API const char* LoadFieldRef(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t id,
                                    int16_t which);
// Every table entry with the id gets a value of n copies of the character; false when none could.
KW_RTC_API bool FillFieldData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t id, char c,
                              uint16_t n);
KW_RTC_API void FreeFieldRef(DocContext* doc, EditState* es, MemoryManager* heap);

// The run kinds a counted word list names: a count word, then that many kinds.
class KW_RTC_API FieldKindList {
public:
    explicit FieldKindList(const uint16_t* list);
    bool Has(uint16_t kind) const { return kind < named_.size() && named_[kind]; }

private:
    std::vector<bool> named_;
};

} // namespace kw::rtc
