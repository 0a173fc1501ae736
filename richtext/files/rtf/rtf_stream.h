#pragma once
// A small buffered stream over a DOS file handle: the file lexer reads it a byte at a time and
// the writer appends short pieces; the buffer turns both into block-sized file calls.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kRtfStreamBuffer = 4096;

struct RtfStream {
    win16::HGLOBAL bufferHandle;
    win16::HFILE file; // -1 when no file is open
    uint8_t* buffer;
    uint16_t bufferSize;
    uint16_t fill;  // read: bytes read from the file; write: highest index written
    uint16_t index; // next byte position in the buffer
    int32_t position;
    uint16_t dirty;
    // Set by a write, flush or close that came up short; a file written after it is incomplete.
    uint16_t failed;
};

// A stream that holds nothing; a zeroed stream must be reset before use.
KW_RTC_API void RtfStreamReset(RtfStream* s);
KW_RTC_API win16::HFILE RtfStreamOpen(RtfStream* s, uint16_t bufferSize, const char* name,
                                      win16::OFSTRUCT* of, win16::UINT mode);
KW_RTC_API int16_t RtfStreamRead(RtfStream* s, void* destination, uint32_t n);
KW_RTC_API int16_t RtfStreamWrite(RtfStream* s, const void* source, uint32_t n);
KW_RTC_API void RtfStreamFlush(RtfStream* s);
KW_RTC_API int16_t RtfStreamClose(RtfStream* s);
// File size by seeking to the end and back; -1 when no file is open.
KW_RTC_API int32_t RtfStreamFileSize(RtfStream* s);

} // namespace kw::rtc
