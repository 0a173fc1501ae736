/*
 * Puts one global block between the caller and a DOS file, reading ahead into it and gathering
 * short writes. Between open and close, index moves through the buffer, fill marks the end of its
 * valid bytes, and position is the file offset of its first byte. Transfers too large for the
 * buffer bypass it, after waiting bytes are flushed so that file order is kept. A failed write
 * sets a flag that lasts until the stream is reset.
 */
#include "richtext/files/rtf/rtf_stream.h"

#include <algorithm>
#include <cstring>

namespace kw::rtc {

using namespace win16;

namespace {

// _lread and _lwrite count in 16 bits, so long transfers go in pieces.
constexpr uint32_t kChunk = 0x8000;

// A short count is a failure and ends the loop. 70000 bytes go out as 32768, 32768 and 4464.
bool WriteAll(HFILE file, const uint8_t* p, uint32_t n) {
    while (n) {
        const UINT part = static_cast<UINT>(std::min(n, kChunk));
        if (_lwrite(file, p, part) != part) return false;
        p += part;
        n -= part;
    }
    return true;
}

bool ReadAll(HFILE file, uint8_t* p, uint32_t n) {
    while (n) {
        const UINT part = static_cast<UINT>(std::min(n, kChunk));
        if (_lread(file, p, part) != part) return false;
        p += part;
        n -= part;
    }
    return true;
}

UINT Refill(RtfStream* s) {
    const UINT got = _lread(s->file, s->buffer, s->bufferSize);
    // _lread reports an error as 0xFFFF; as 0 it looks like end of file and cannot be taken for a
    // byte count.
    return got == 0xFFFF ? 0 : got;
}

} // namespace

void RtfStreamReset(RtfStream* s) {
    std::memset(s, 0, sizeof *s);
    s->file = -1;
}

HFILE RtfStreamOpen(RtfStream* s, uint16_t bufferSize, const char* name, OFSTRUCT* of, UINT mode) {
    RtfStreamReset(s);
    if (!bufferSize) return -1;
    s->bufferHandle = GlobalAlloc(GMEM_MOVEABLE, bufferSize);
    if (!s->bufferHandle) return -1;
    s->buffer = static_cast<uint8_t*>(GlobalLock(s->bufferHandle));
    s->file = OpenFile(name, of, mode);
    if (s->file == -1) {
        GlobalUnlock(s->bufferHandle);
        GlobalFree(s->bufferHandle);
        RtfStreamReset(s);
        return -1;
    }
    s->bufferSize = bufferSize;
    const UINT access = mode & ~0x0070u; // without the sharing mode
    // OF_CREATE stays in access, so a file just created matches neither mode and is not read
    // ahead.
    if (access == OF_READ || access == OF_READWRITE) s->fill = static_cast<uint16_t>(Refill(s));
    return s->file;
}

// Gives 1 only when all n bytes arrived; at end of file it returns 0 even if some were already
// copied.
int16_t RtfStreamRead(RtfStream* s, void* destination, uint32_t n) {
    if (s->file == -1 || !s->buffer) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (n) {
        if (s->index < s->fill) {
            const uint32_t part = std::min<uint32_t>(n, s->fill - s->index);
            std::memcpy(out, s->buffer + s->index, part);
            s->index = static_cast<uint16_t>(s->index + part);
            out += part;
            n -= part;
            continue;
        }
        if (s->dirty)
            RtfStreamFlush(s);
        else
            s->position += s->fill;
        s->index = 0;
        if (n < s->bufferSize) {
            s->fill = static_cast<uint16_t>(Refill(s));
            if (s->fill == 0) return 0;
        } else {
            // A request of at least a whole buffer goes straight to the destination. With fill at
            // 0, the next refill adds nothing more to position.
            s->fill = 0;
            if (!ReadAll(s->file, out, n)) return 0;
            s->position += static_cast<int32_t>(n);
            n = 0;
        }
    }
    return 1;
}

int16_t RtfStreamWrite(RtfStream* s, const void* source, uint32_t n) {
    if (s->file == -1 || !s->buffer) {
        s->failed = 1;
        return 0;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    // With 4096 bytes and index at 4000, 95 more are buffered, but 96 cause a flush and a direct
    // write.
    if (static_cast<uint32_t>(s->bufferSize - s->index) > n) {
        std::memcpy(s->buffer + s->index, in, n);
        s->index = static_cast<uint16_t>(s->index + n);
        s->dirty = 1;
        s->fill = std::max(s->fill, s->index);
        return 1;
    }
    RtfStreamFlush(s);
    if (!WriteAll(s->file, in, n)) {
        s->failed = 1;
        return 0;
    }
    s->position += static_cast<int32_t>(n);
    return 1;
}

void RtfStreamFlush(RtfStream* s) {
    if (s->dirty && s->file != -1) {
        const UINT wrote = _lwrite(s->file, s->buffer, s->fill);
        if (wrote == 0xFFFF || wrote != s->fill) s->failed = 1;
        if (wrote != 0xFFFF) s->position += static_cast<int32_t>(wrote);
    }
    s->fill = s->index = s->dirty = 0;
}

int16_t RtfStreamClose(RtfStream* s) {
    int16_t result = 0;
    if (s->file != -1) {
        RtfStreamFlush(s);
        result = _lclose(s->file);
        if (result == 0)
            s->file = -1;
        else
            s->failed = 1;
    }
    // The buffer goes even when closing the file failed; failed stays set for the caller to read
    // before a reset.
    if (s->bufferHandle) {
        GlobalUnlock(s->bufferHandle);
        GlobalFree(s->bufferHandle);
        s->bufferHandle = 0;
        s->buffer = nullptr;
    }
    return result;
}

int32_t RtfStreamFileSize(RtfStream* s) {
    if (s->file == -1) return -1;
    const LONG here = _llseek(s->file, 0, 1);
    const LONG size = _llseek(s->file, 0, 2);
    _llseek(s->file, here, 0);
    return size;
}

} // namespace kw::rtc
