#pragma once
// Reading a native document into an engine window's document: loaded or inserted in front of
// the caret's line, or only its input-field records merged into the field table. The source is
// outside input: every length, count and index is checked against its record before use.
#include <cstdint>

#include "richtext/files/native/doc_stream.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// Reader options.
constexpr uint16_t RO_MEMORY = 0x08;     // the source is a global block handle in its low word
constexpr uint16_t RO_FIELDSONLY = 0x20; // only the field records are read
constexpr uint16_t RO_SKIPFIELDS = 0x40;

// Results: the low word the code, the high word 1 when the document was changed before a failure.
constexpr uint32_t kNativeRead = 0;
constexpr uint32_t kNativeOpenFailed = 0x0000FFFF;
constexpr uint32_t kNativeNewerVersion = 0x0000FFFD;
constexpr uint32_t kNativeNotNative = 0x0000FFFC;
constexpr uint32_t kNativeFailed = 0x0001FFFF;

#pragma pack(push, 1)
struct FileFontEntry {
    uint16_t wMapped; // 0xFFFF until mapped
    int16_t nSize;    // quarter points
    win16::LOGFONT lf;
    uint32_t dwSpare;
    int16_t nScreenSize;
    win16::LOGFONT lfScreen;
    uint32_t dwScreenSpare;
    uint8_t bStyle;
    uint8_t fHasScreenFont;
};
#pragma pack(pop)

// The engine font of a file font, found or added on first use; font 0 (and VXN_FONTTABLEFULL)
// when the table is full.
KW_RTC_API uint16_t MapFileFont(win16::HWND hwnd, DocContext* doc, EditState* es, FileFontEntry* entry);

// One NREC_FIELD or NREC_FIELDNAME record whose frame has been read; any other record is
// skipped. 0 done, non-zero failure.
KW_RTC_API int16_t ReadFieldRecord(DocStream* s, DocContext* doc, EditState* es, MemoryManager* heap,
                                   uint16_t tag, uint16_t length);

// The field records of files written before the current record set (and the current field
// records, without the placeholder rule); any other record is skipped. 0 done, -1 failure.
KW_RTC_API int16_t ReadOldFieldRecord(DocStream* s, DocContext* doc, EditState* es, MemoryManager* heap,
                                      uint16_t tag, uint16_t length);

// `ps` null: the window's own page set-up. `source`: a far pointer to the file name, or with
// RO_MEMORY the block's handle in its low word (the block stays the caller's).
KW_RTC_API uint32_t ReadDocument(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, const PageSetup* ps, win16::LPARAM source, uint16_t insert,
                                 uint16_t options);

} // namespace kw::rtc
