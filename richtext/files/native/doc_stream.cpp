/*
 * Moves bytes between callers and either a file, through one global buffer, or a global block used
 * directly. In file mode the buffer is a window on the file: dwFileOffset is where its first byte
 * lies, dwFill how much of it is valid and dwPosition the next byte in it. Reads refill the window
 * and writes mark it dirty, so it is flushed before it moves. In memory mode dwFileOffset stays 0
 * and the block itself is the window, growing on writes. Open comes first and close last; close
 * flushes a file and answers -1 once DS_FAILED is set.
 */
#include "richtext/files/native/doc_stream.h"

#include <algorithm>
#include <cstring>

namespace kw::rtc {

using namespace win16;

namespace {

bool IsMemory(const DocStream* s) {
    return (s->bFlags & DS_MEMORY) != 0;
}

// Read and read-write opens read what is there; a create starts an empty target to write.
bool ReadMode(UINT openMode) {
    // Only the access nibble and OF_CREATE count, so sharing bits change nothing; kDocStreamAppend
    // (4) is not a read open.
    const UINT low = openMode & 0x0F;
    return (low == 0 || low == 2) && !(openMode & OF_CREATE);
}

void FreeBuffers(DocStream* s) {
    if (s->hBuffer) {
        if (s->lpBuffer) GlobalUnlock(s->hBuffer);
        // When both handles name one block it is left to the branch below, so that it is freed
        // once.
        if (s->hBuffer != s->hCallerBlock) GlobalFree(s->hBuffer);
    }
    if (s->hCallerBlock) {
        if (s->lpCallerBlock) GlobalUnlock(s->hCallerBlock);
        GlobalFree(s->hCallerBlock);
    }
    s->hBuffer = s->hCallerBlock = 0;
    s->lpBuffer = s->lpCallerBlock = nullptr;
}

int16_t Fail(DocStream* s) {
    s->bFlags |= DS_FAILED;
    return 0;
}

// Memory mode: room for `count` more bytes at the position, the caller's word following the block.
bool GrowBlock(DocStream* s, uint32_t count) {
    // At least one step more, or as much as the piece needs: capacity 4096, step 4096 and position
    // 4000 give 8192 for 200 bytes, but 9000 for 5000 bytes.
    const uint32_t want = std::max<uint32_t>(s->dwCapacity + s->wStep, s->dwPosition + count);
    GlobalUnlock(s->hBuffer);
    const HGLOBAL grown = GlobalReAlloc(s->hBuffer, want, GMEM_MOVEABLE);
    if (grown) {
        s->hBuffer = grown;
        s->dwCapacity = want;
        *static_cast<HGLOBAL*>(const_cast<void*>(s->lpTarget)) = grown;
    }
    // Also runs after a failed growth: the old block still exists and is locked again, so lpBuffer
    // stays usable for the close.
    s->lpBuffer = static_cast<uint8_t*>(GlobalLock(s->hBuffer));
    return grown && s->lpBuffer;
}

bool SeekFile(DocStream* s, int32_t offset, int origin) {
    const LONG at = _llseek(s->hFile, offset, origin);
    if (at < 0) return false;
    s->dwFileOffset = static_cast<uint32_t>(at);
    return true;
}

} // namespace

int16_t DocStreamOpen(DocStream* s, uint16_t bufferSize, const void* target, OFSTRUCT* of, UINT openMode,
                      int16_t memory, int16_t handOver) {
    *s = DocStream{};
    s->dwCapacity = s->wStep = bufferSize;
    s->lpTarget = target;
    s->bFlags = static_cast<uint8_t>((memory ? DS_MEMORY : 0) | (handOver ? DS_HANDOVER : 0));
    // Failed opens leave through here and give back what was obtained so far. HFILE_ERROR is
    // negative, so a failed OpenFile closes nothing.
    auto fail = [s]() -> int16_t {
        if (s->hFile > 0) _lclose(s->hFile);
        s->hFile = 0;
        FreeBuffers(s);
        return -1;
    };
    if (memory) {
        auto* word = static_cast<HGLOBAL*>(const_cast<void*>(target));
        if (!word) return fail();
        if (ReadMode(openMode)) {
            if (!*word) return fail();
            s->hCallerBlock = s->hBuffer = *word;
            s->lpCallerBlock = s->lpBuffer = static_cast<uint8_t*>(GlobalLock(*word));
            if (!s->lpBuffer) {
                // Nothing was locked: the caller's block stays the caller's.
                s->hCallerBlock = s->hBuffer = 0;
                return fail();
            }
            // This is the allocated size, which can be larger than the number of bytes once
            // written into the block.
            s->dwFill = GlobalSize(*word);
        } else {
            s->hBuffer = GlobalAlloc(GMEM_MOVEABLE, bufferSize);
            if (!s->hBuffer) return fail();
            *word = s->hBuffer;
            s->lpBuffer = static_cast<uint8_t*>(GlobalLock(s->hBuffer));
            if (!s->lpBuffer) {
                *word = 0;
                return fail();
            }
        }
        return 0;
    }
    const auto* name = static_cast<const char*>(target);
    s->hBuffer = GlobalAlloc(GMEM_MOVEABLE, bufferSize);
    if (!s->hBuffer) return fail();
    s->lpBuffer = static_cast<uint8_t*>(GlobalLock(s->hBuffer));
    if (!s->lpBuffer || bufferSize < 4) return fail();
    if (ReadMode(openMode)) {
        s->hFile = OpenFile(name, of, openMode);
        if (s->hFile == HFILE_ERROR) return fail();
        // A file shorter than four bytes is refused. The second read may come up short without
        // harm: a 10-byte file gives more = 6 and dwFill = 10.
        if (_lread(s->hFile, s->lpBuffer, 4) != 4) return fail();
        const UINT more = _lread(s->hFile, s->lpBuffer + 4, static_cast<UINT>(bufferSize - 4));
        // At most 0xFFFB bytes were asked for, so 0xFFFF can only be the error value.
        if (more == 0xFFFF) return fail();
        s->dwFill = more + 4u;
    } else if ((openMode & 0x0F) == kDocStreamAppend) {
        if (handOver) return fail();
        s->hFile = OpenFile(name, of, OF_READWRITE);
        if (s->hFile == HFILE_ERROR) return fail();
        const LONG end = _llseek(s->hFile, 0, 2);
        // Writing starts on the file's last four bytes and so replaces them: for a 100-byte file
        // dwFileOffset becomes 96.
        if (end < 4 || !SeekFile(s, end - 4, 0)) return fail();
    } else {
        s->hFile = OpenFile(name, of, openMode);
        if (s->hFile == HFILE_ERROR) return fail();
    }
    return s->hFile;
}

int32_t DocStreamFlush(DocStream* s) {
    if (IsMemory(s)) return 0;
    if (s->bFlags & DS_DIRTY) {
        if (_llseek(s->hFile, static_cast<LONG>(s->dwFileOffset), 0) < 0) {
            s->bFlags |= DS_FAILED;
            return -1;
        }
        const auto fill = static_cast<UINT>(s->dwFill);
        const UINT written = _lwrite(s->hFile, s->lpBuffer, fill);
        // Cleared even when the write falls short, so the flush in the close does not try the same
        // bytes again.
        s->bFlags &= static_cast<uint8_t>(~DS_DIRTY);
        if (written != fill) {
            s->bFlags |= DS_FAILED;
            return -1;
        }
        s->dwFileOffset += s->dwFill;
    }
    // A clean buffer is dropped without advancing dwFileOffset, so the logical position falls back
    // to the buffer's start. Callers that need their place take it before the flush or seek
    // afterwards.
    s->dwFill = s->dwPosition = 0;
    return 0;
}

int16_t DocStreamWrite(DocStream* s, const void* source, uint16_t count) {
    if (s->bFlags & DS_FAILED) return 0;
    if (count == 0) return 1;
    const auto* from = static_cast<const uint8_t*>(source);
    if (IsMemory(s)) {
        if (s->dwPosition + count > s->dwCapacity && !GrowBlock(s, count)) {
            s->dwCapacity = 0;
            return Fail(s);
        }
    } else if (count >= s->dwCapacity - s->dwPosition) {
        // Large pieces bypass the buffer, written where the stream stands.
        const uint32_t at = DocStreamTell(s);
        // The flush resets dwPosition, which is why `at` was taken first. With capacity 4096 and
        // position 4000, pieces of 96 bytes or more go this way.
        if (DocStreamFlush(s) < 0) return 0;
        if (_llseek(s->hFile, static_cast<LONG>(at), 0) < 0) return Fail(s);
        if (_lwrite(s->hFile, from, count) != count) return Fail(s);
        s->dwFileOffset = at + count;
        return 1;
    }
    std::memcpy(s->lpBuffer + s->dwPosition, from, count);
    s->dwPosition += count;
    // Overwriting earlier bytes after a seek back must not shorten the valid part.
    s->dwFill = std::max(s->dwFill, s->dwPosition);
    s->bFlags |= DS_DIRTY;
    return 1;
}

int16_t DocStreamRead(DocStream* s, void* destination, uint16_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    uint32_t left = count;
    while (left > 0) {
        if (s->dwPosition < s->dwFill) {
            const uint32_t n = std::min(left, s->dwFill - s->dwPosition);
            std::memcpy(to, s->lpBuffer + s->dwPosition, n);
            s->dwPosition += n;
            to += n;
            left -= n;
            continue;
        }
        if (IsMemory(s)) return 0;
        if (s->bFlags & DS_DIRTY) {
            if (DocStreamFlush(s) < 0) return 0;
        } else {
            // The window is used up, so the next one starts right behind it.
            s->dwFileOffset += s->dwFill;
            s->dwFill = s->dwPosition = 0;
        }
        if (_llseek(s->hFile, static_cast<LONG>(s->dwFileOffset), 0) < 0) return 0;
        // With capacity 4096 and 1000 bytes buffered, a read of 5000 has 4000 left and refills the
        // buffer; a read of 6000 has 5000 left and goes straight to the destination.
        if (left < s->dwCapacity) {
            const UINT n = _lread(s->hFile, s->lpBuffer, static_cast<UINT>(s->dwCapacity));
            if (n == 0 || n == 0xFFFF) return 0;
            s->dwFill = n;
            continue;
        }
        const UINT n = _lread(s->hFile, to, static_cast<UINT>(left));
        if (n != left) return 0;
        s->dwFileOffset += left;
        return 1;
    }
    return 1;
}

int32_t DocStreamSeek(DocStream* s, int32_t offset, int16_t origin) {
    const bool memory = IsMemory(s);
    auto moveFile = [s](int32_t to, int how) -> bool {
        // The flush writes at the old dwFileOffset, so it must precede SeekFile, which replaces
        // that value.
        if (DocStreamFlush(s) < 0) return false;
        s->dwFill = s->dwPosition = 0;
        return SeekFile(s, to, how);
    };
    switch (origin) {
    case 0:
        if (offset < 0) return -1;
        if (memory || (static_cast<uint32_t>(offset) >= s->dwFileOffset &&
                       static_cast<uint32_t>(offset) < s->dwFileOffset + s->dwFill)) {
            s->dwPosition = static_cast<uint32_t>(offset) - s->dwFileOffset;
        } else if (!moveFile(offset, 0)) {
            return -1;
        }
        break;
    case 1: {
        const int64_t inBuffer = static_cast<int64_t>(s->dwPosition) + offset;
        // Worked out as an absolute position before moveFile flushes and resets dwPosition; 64
        // bits let a step before the start show as negative.
        const int64_t target = static_cast<int64_t>(s->dwFileOffset) + inBuffer;
        if (target < 0) return -1;
        if (memory || (inBuffer >= 0 && inBuffer < s->dwFill)) {
            s->dwPosition = static_cast<uint32_t>(inBuffer);
        } else if (!moveFile(static_cast<int32_t>(target), 0)) {
            return -1;
        }
        break;
    }
    case 2:
        if (memory) {
            // The end is the block's size for a read and the highest byte written for a write.
            const int64_t at = static_cast<int64_t>(s->dwFill) + offset;
            if (at < 0) return -1;
            s->dwPosition = static_cast<uint32_t>(at);
        } else {
            // The file's end, whatever part of it the buffer holds.
            if ((s->bFlags & DS_HANDOVER) || !moveFile(offset, 2)) return -1;
        }
        break;
    // An unknown origin moves nothing and just reports the position.
    default: break;
    }
    return static_cast<int32_t>(DocStreamTell(s));
}

int16_t DocStreamClose(DocStream* s) {
    const bool failed = (s->bFlags & DS_FAILED) != 0;
    if (IsMemory(s)) {
        if ((s->bFlags & DS_HANDOVER) && (s->bFlags & DS_DIRTY) && !failed) return 0;
        if (s->lpBuffer) GlobalUnlock(s->hBuffer);
        s->lpBuffer = s->lpCallerBlock = nullptr;
        // A handed-over block that was only read, or whose write failed, is freed, and the
        // caller's word is cleared so that it keeps no dead handle. Without DS_HANDOVER the block
        // stays with the caller.
        if (s->bFlags & DS_HANDOVER) {
            GlobalFree(s->hBuffer);
            *static_cast<HGLOBAL*>(const_cast<void*>(s->lpTarget)) = 0;
        }
        s->hBuffer = s->hCallerBlock = 0;
        return failed ? -1 : 0;
    }
    // The last bytes may be lost only here, so the result counts in the answer, but the file is
    // closed and the buffer freed either way.
    const int32_t flushed = DocStreamFlush(s);
    const HFILE closed = s->hFile > 0 ? _lclose(s->hFile) : 0;
    s->hFile = 0;
    FreeBuffers(s);
    return (flushed < 0 || (s->bFlags & DS_FAILED)) ? -1 : static_cast<int16_t>(closed);
}

} // namespace kw::rtc
