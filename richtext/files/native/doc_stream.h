#pragma once
// The buffered byte stream under the native reader and writer and the plain-text writer: a file
// read or written through a global buffer, or a global block read in place or written as a block
// that grows. A stream whose write was lost stays failed: later writes answer 0 and the close -1.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint8_t DS_DIRTY = 0x01;
constexpr uint8_t DS_MEMORY = 0x02;
constexpr uint8_t DS_HANDOVER = 0x04;
constexpr uint8_t DS_FAILED = 0x08;

constexpr win16::UINT kDocStreamAppend = 4; // low nibble of the open mode

struct DocStream {
    win16::HGLOBAL hBuffer;      // the file buffer, or the block written or read in memory mode
    win16::HGLOBAL hCallerBlock; // memory read mode: the caller's block
    win16::HFILE hFile;          // 0 in memory mode
    // The file name; in memory mode the caller's handle word: read mode takes the block from it,
    // write mode stores the block there at opening and after every growth.
    const void* lpTarget;
    uint8_t* lpBuffer;
    uint8_t* lpCallerBlock;
    uint32_t dwCapacity;
    uint16_t wStep;
    uint32_t dwFill;
    uint32_t dwPosition;
    uint32_t dwFileOffset; // file position of the buffer's first byte
    uint8_t bFlags;
};

// The file handle (0 in memory mode), or -1; OpenFile's error code stays in `of`.
KW_RTC_API int16_t DocStreamOpen(DocStream* s, uint16_t bufferSize, const void* target, win16::OFSTRUCT* of,
                                 win16::UINT openMode, int16_t memory, int16_t handOver);
// 0, or -1 when a write was lost or the file could not be closed.
KW_RTC_API int16_t DocStreamClose(DocStream* s);
// The new logical position, or -1 (origin 0 start, 1 current, 2 end).
KW_RTC_API int32_t DocStreamSeek(DocStream* s, int32_t offset, int16_t origin);
// 1 when all bytes were read, else 0.
KW_RTC_API int16_t DocStreamRead(DocStream* s, void* destination, uint16_t count);
// 1 when all bytes were taken, else 0.
KW_RTC_API int16_t DocStreamWrite(DocStream* s, const void* source, uint16_t count);
// 0, or -1 when the write came up short.
KW_RTC_API int32_t DocStreamFlush(DocStream* s);

inline uint32_t DocStreamTell(const DocStream* s) {
    return s->dwFileOffset + s->dwPosition;
}

} // namespace kw::rtc
