/*
 * Frames data as tagged, length-prefixed records, and splits data too long for a 16-bit length
 * into a chain of equal chunks, which the reader follows until a shorter record arrives.
 */
#include <algorithm>

#include "richtext/files/native/native_format.h"

namespace kw::rtc {

int16_t WriteRecord(DocStream* s, uint16_t tag, const void* data, uint16_t length, const void* more,
                    uint16_t moreLength) {
    const NativeRecordHeader frame{tag, static_cast<uint16_t>(length + moreLength)};
    int16_t ok = DocStreamWrite(s, &frame, sizeof frame);
    if (ok && length) ok = DocStreamWrite(s, data, length);
    if (ok && moreLength) ok = DocStreamWrite(s, more, moreLength);
    return ok;
}

void WriteNativeRecord(DocStream* s, const void* data, uint32_t total, const void* fixed,
                       uint16_t fixedLength, uint16_t singleTag, uint16_t chunkTag) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint16_t fixedPart = fixed ? fixedLength : 0;
    // The total includes the fixed bytes.
    if (total < 0x10000) {
        WriteRecord(s, singleTag, fixed, fixedPart, bytes, static_cast<uint16_t>(total - fixedPart));
        return;
    }
    WriteRecord(s, chunkTag, fixed, fixedPart, bytes, static_cast<uint16_t>(kNativeChunk - fixedPart));
    bytes += kNativeChunk - fixedPart;
    uint32_t rest = total - kNativeChunk;
    uint16_t chunk = kNativeChunk;
    // The chain must end with a record shorter than a chunk, so when rest is 0 or an exact
    // multiple of kNativeChunk, an empty record is still written to close it.
    while (chunk == kNativeChunk) {
        chunk = static_cast<uint16_t>(std::min<uint32_t>(rest, kNativeChunk));
        WriteRecord(s, chunkTag, bytes, chunk);
        bytes += chunk;
        rest -= chunk;
    }
}

} // namespace kw::rtc
