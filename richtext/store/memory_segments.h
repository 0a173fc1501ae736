#pragma once
// What block carving needs of the segment layer: block headers inside a segment's memory, the
// segments' locks and free room, and the choice of a segment for a new block.
#include <cstdint>
#include <cstring>

#include "richtext/store/memory_manager.h"
#include "win16/win16.h"

namespace kw::rtc::segments {

using win16::HWND;

// Segment images are byte arrays: block headers may lie at any offset.
inline BlockHeader ReadHeader(const uint8_t* base, uint16_t off) {
    BlockHeader h;
    std::memcpy(&h, base + off, sizeof h);
    return h;
}

inline void WriteHeader(uint8_t* base, uint16_t off, BlockHeader h) {
    std::memcpy(base + off, &h, sizeof h);
}

inline void SetLink(uint8_t* base, uint16_t off, uint16_t link) {
    BlockHeader h = ReadHeader(base, off);
    h.wLink = link;
    WriteHeader(base, off, h);
}

// The window that owns the manager may be destroyed by its parent inside a notification;
// the manager lives in its block, so nothing may touch it afterwards.
inline bool OwnerGone(HWND hwnd) {
    return hwnd != 0 && !win16::IsWindow(hwnd);
}

// The free piece at off takes in the piece right after it when they touch; its size after that.
inline uint16_t MergeWithNext(uint8_t* base, uint16_t off) {
    BlockHeader h = ReadHeader(base, off);
    if (h.wLink != kNoFreeBlock && static_cast<uint32_t>(off) + h.wBlockSize == h.wLink) {
        const BlockHeader next = ReadHeader(base, h.wLink);
        h.wBlockSize = static_cast<uint16_t>(h.wBlockSize + next.wBlockSize);
        h.wLink = next.wLink;
        WriteHeader(base, off, h);
    }
    return h.wBlockSize;
}

// The block's header offset when the handle names a plausible block of its segment.
inline bool BlockOffset(const MemoryManager* mm, MemHandle h, uint16_t* off) {
    const uint16_t data = win16::LOWORD(h);
    if (data < sizeof(BlockHeader) || data >= mm->wSegSize) return false;
    *off = static_cast<uint16_t>(data - sizeof(BlockHeader));
    return true;
}

inline bool HeaderFits(const MemoryManager* mm, uint16_t off, const BlockHeader& h) {
    return h.wBlockSize >= sizeof(BlockHeader) && static_cast<uint32_t>(off) + h.wBlockSize <= mm->wSegSize;
}

// Every operation keeps a segment's free list sorted and its neighbouring pieces merged, and
// wLargestFree true, so each needs to look only at the pieces next to what it changed.
void UpdateLargestFree(MemoryManager* mm, MemSegment* seg, const uint8_t* base);
// A free piece of the given size came or grew.
void NoteFreePiece(MemoryManager* mm, MemSegment* seg, uint16_t size);
// A free piece of the given size shrank or went: only the largest one asks for a new look.
void NoteTakenPiece(MemoryManager* mm, MemSegment* seg, const uint8_t* base, uint16_t size);

// Takes one segment lock; the pointer is the base of the segment's memory.
uint8_t* LockSegment(MemoryManager* mm, MemSegment* seg, bool toFront, bool toWrite = true);
// A segment emptied while it was locked is released when its last lock drops.
void DropSegmentLock(MemoryManager* mm, MemSegment* seg);

// The segment in memory whose largest free piece fits best, else the best one elsewhere, else a
// new one.
MemSegment* FindSegmentFor(MemoryManager* mm, uint16_t need);
// The segment in memory with the largest free piece when that holds a good part of a segment, else
// a new one.
MemSegment* RoomiestSegmentFor(MemoryManager* mm, uint16_t need);

} // namespace kw::rtc::segments
