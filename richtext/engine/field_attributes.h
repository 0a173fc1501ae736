#pragma once
// The properties of input fields: options, fixed widths, value text, number, fill, deletion, the
// field search and the view modes that decide what fields show.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct PageSetup;

// Search flags of VXM_LOCATEFIELD and VXM_SELECTFIELDLIST.
constexpr uint8_t LFS_FORWARD = 0x01;
constexpr uint8_t LFS_EDITABLE = 0x02;
constexpr uint8_t LFS_VISIBLE = 0x10;
constexpr uint8_t LFS_NOWRAP = 0x20;

// Option modes.
constexpr int16_t FOM_REPLACE = 0, FOM_ADD = 1, FOM_CLEAR = 2;

KW_RTC_API void ApplyFieldOptions(uint16_t* options, int16_t* hidden, uint16_t mask, int16_t mode);
KW_RTC_API int16_t SetFieldOptions(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps, uint16_t mask, int16_t mode);
// `list` is a counted word list: the count, then the ids.
KW_RTC_API int16_t SetFieldsOptions(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    Selection* sel, PageSetup* ps, const uint16_t* list, uint16_t mask,
                                    int16_t mode);
KW_RTC_API uint16_t GetFieldOptions(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API int32_t GetFieldWidth(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 PageSetup* ps);
KW_RTC_API int16_t SetFieldWidth(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, PageSetup* ps, uint16_t width, int16_t fConvert);
KW_RTC_API int16_t SetFieldsWidth(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  Selection* sel, PageSetup* ps, const uint16_t* list, uint16_t width,
                                  int16_t fConvert);
// The caret field's value into a buffer of `size` bytes, never past it; the results are those of
// the unbounded copy (length + 1 for a linked value, wTextLen for the record's own text, -1 off a
// field).
KW_RTC_API int32_t GetFieldText(DocContext* doc, EditState* es, MemoryManager* heap, char* buffer,
                                uint32_t size);
KW_RTC_API int32_t GetFieldTextLength(DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API int16_t GetFieldNumber(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API int16_t SetFieldNumber(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  uint8_t number);
KW_RTC_API int16_t FillFieldWithChar(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     uint8_t character);
KW_RTC_API int16_t DeleteFieldAtCaret(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                      Selection* sel, PageSetup* ps);
KW_RTC_API int16_t SetFieldValueText(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, int32_t length, const char* text,
                                     int16_t fNamesShown);
KW_RTC_API int16_t ApplyCharFormatToField(win16::HWND hwnd, DocContext* doc, EditState* es,
                                          MemoryManager* heap, Selection* sel, PageSetup* ps, uint8_t mask,
                                          const void* fontRecord);
KW_RTC_API uint16_t LocateField(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                const uint16_t* list, uint16_t* outColumn, uint32_t* outLine, uint8_t flags);
KW_RTC_API void SetFieldNamesVisible(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, PageSetup* ps, int16_t flag);
KW_RTC_API void SetFieldNumbersMode(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    Selection* sel, PageSetup* ps, int16_t flag);

} // namespace kw::rtc
