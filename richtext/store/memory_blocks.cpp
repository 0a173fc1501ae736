// Block carving: blocks made, freed and resized inside the segments the segment layer keeps.
#include <cstring>

#include "richtext/store/engine_block.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/memory_segments.h"
#include "richtext/store/notify.h"
#include "win16/win16.h"

namespace kw::rtc {

using namespace win16;
using namespace segments;

namespace {

// Takes the front of the free piece at off, linked from prev (kNoFreeBlock: the list's head), as a
// block of `need` bytes; *rest is what stays free of the piece, kNoFreeBlock when nothing does.
// The segment's room is the caller's to note.
MemHandle CarvePiece(MemSegment* seg, uint8_t* base, uint16_t off, uint16_t prev, uint16_t need, uint16_t* rest) {
    seg->fClean = 0;
    const BlockHeader h = ReadHeader(base, off);
    uint16_t replacement = h.wLink;
    *rest = kNoFreeBlock;
    if (h.wBlockSize > need + sizeof(BlockHeader)) {
        replacement = static_cast<uint16_t>(off + need);
        WriteHeader(base, replacement, BlockHeader{h.wLink, static_cast<uint16_t>(h.wBlockSize - need)});
        WriteHeader(base, off, BlockHeader{h.wLink, need});
        seg->wFreeBytes = static_cast<uint16_t>(seg->wFreeBytes - need);
        *rest = replacement;
    } else {
        seg->wFreeBytes = static_cast<uint16_t>(seg->wFreeBytes - h.wBlockSize);
    }
    if (prev == kNoFreeBlock)
        seg->wFreeHead = replacement;
    else
        SetLink(base, prev, replacement);
    return (static_cast<MemHandle>(seg->wSegNumber) << 16) | static_cast<uint16_t>(off + sizeof(BlockHeader));
}

// Takes a block of `need` bytes out of a segment with room: the first free piece that fits at or
// after `from`, else the first that fits at all; 0 when the segment's memory cannot be had.
MemHandle CarveBlock(MemoryManager* mm, MemSegment* seg, uint16_t need, uint16_t from) {
    uint8_t* const held = seg->lpLockedBase;
    auto* base = held ? held : static_cast<uint8_t*>(GlobalLock(seg->hglbSegment));
    if (!base) return 0;
    seg->fClean = 0;
    uint16_t chosen = kNoFreeBlock, chosenPrev = kNoFreeBlock;
    for (uint16_t prev = kNoFreeBlock, off = seg->wFreeHead; off != kNoFreeBlock;) {
        const BlockHeader h = ReadHeader(base, off);
        if (h.wBlockSize >= need && (chosen == kNoFreeBlock || off >= from)) {
            chosen = off;
            chosenPrev = prev;
            if (off >= from) break;
        }
        prev = off;
        off = h.wLink;
    }
    if (chosen == kNoFreeBlock) {
        if (!held) GlobalUnlock(seg->hglbSegment);
        return 0;
    }
    const uint16_t pieceSize = ReadHeader(base, chosen).wBlockSize;
    uint16_t rest = kNoFreeBlock;
    const MemHandle h = CarvePiece(seg, base, chosen, chosenPrev, need, &rest);
    NoteTakenPiece(mm, seg, base, pieceSize);
    if (!held) GlobalUnlock(seg->hglbSegment);
    return h;
}

// Where the free piece at `at` is linked from: *prev is the piece in front of it in the free
// list, kNoFreeBlock for the list's head. False when no free piece starts at `at`.
bool FindPiece(const MemSegment* seg, const uint8_t* base, uint16_t at, uint16_t* prev) {
    *prev = kNoFreeBlock;
    for (uint16_t off = seg->wFreeHead; off != kNoFreeBlock && off <= at;) {
        if (off == at) return true;
        *prev = off;
        off = ReadHeader(base, off).wLink;
    }
    return false;
}

} // namespace

MemHandle AllocBlock(MemoryManager* mm, uint32_t size) {
    if (size == 0 || static_cast<uint64_t>(size) + sizeof(BlockHeader) > mm->wSegSize) return 0;
    const auto need = static_cast<uint16_t>(size + sizeof(BlockHeader));
    MemSegment* seg = FindSegmentFor(mm, need);
    return seg ? CarveBlock(mm, seg, need, kNoFreeBlock) : 0;
}

MemHandle AllocBlockAfter(MemoryManager* mm, uint32_t size, MemHandle near) {
    if (size == 0 || static_cast<uint64_t>(size) + sizeof(BlockHeader) > mm->wSegSize) return 0;
    const auto need = static_cast<uint16_t>(size + sizeof(BlockHeader));
    MemSegment* seg = SegmentOfHandle(mm, near);
    uint16_t off = 0;
    if (seg && BlockOffset(mm, near, &off) && seg->wLargestFree >= need &&
        (seg->wSegState == SEG_INMEMORY || seg->wSegState == SEG_LOCKED))
        if (const MemHandle h = CarveBlock(mm, seg, need, off)) return h;
    // The blocks to come will follow this one: they go where the most room is, not into a hole
    // that a best fit would take, which lies among blocks made long before.
    seg = RoomiestSegmentFor(mm, need);
    return seg ? CarveBlock(mm, seg, need, kNoFreeBlock) : 0;
}

MemHandle FreeBlock(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = SegmentOfHandle(mm, h);
    uint16_t off = 0;
    if (!seg || !BlockOffset(mm, h, &off)) return h;
    // A swapped-out segment is read back so that its block is not kept for the document's life.
    uint8_t* base = LockSegment(mm, seg, false);
    if (!base) return h;
    BlockHeader block = ReadHeader(base, off);
    if (!HeaderFits(mm, off, block)) {
        DropSegmentLock(mm, seg);
        return h;
    }
    const uint16_t freed = block.wBlockSize;

    uint16_t prev = kNoFreeBlock;
    uint16_t next = seg->wFreeHead;
    while (next != kNoFreeBlock && next < off) {
        BlockHeader f = ReadHeader(base, next);
        prev = next;
        next = f.wLink;
    }
    // A block that is already free (freed twice) overlaps its neighbours in the list.
    const bool overlapsPrev =
        prev != kNoFreeBlock && static_cast<uint32_t>(prev) + ReadHeader(base, prev).wBlockSize > off;
    const bool overlapsNext = next != kNoFreeBlock && static_cast<uint32_t>(off) + freed > next;
    if (overlapsPrev || overlapsNext) {
        DropSegmentLock(mm, seg);
        return h;
    }
    block.wLink = next;
    WriteHeader(base, off, block);
    uint16_t size = MergeWithNext(base, off);
    if (prev == kNoFreeBlock) {
        seg->wFreeHead = off;
    } else {
        SetLink(base, prev, off);
        if (static_cast<uint32_t>(prev) + ReadHeader(base, prev).wBlockSize == off) size = MergeWithNext(base, prev);
    }
    seg->wFreeBytes = static_cast<uint16_t>(seg->wFreeBytes + freed);
    NoteFreePiece(mm, seg, size);
    DropSegmentLock(mm, seg);
    return 0;
}

MemHandle ReAllocBlock(MemoryManager* mm, MemHandle h, uint32_t size) {
    if (HIWORD(h) == 0 || size == 0 || static_cast<uint64_t>(size) + sizeof(BlockHeader) > mm->wSegSize)
        return 0;
    MemSegment* seg = SegmentOfHandle(mm, h);
    uint16_t off = 0;
    if (!seg || !BlockOffset(mm, h, &off)) return 0;
    const HWND notify = mm->hwndNotify;
    const auto need = static_cast<uint16_t>(size + sizeof(BlockHeader));
    uint8_t* base = LockSegment(mm, seg, false);
    if (!base) return 0;
    BlockHeader block = ReadHeader(base, off);
    if (!HeaderFits(mm, off, block)) {
        DropSegmentLock(mm, seg);
        return 0;
    }
    // A block that fits and leaves no room for a free piece stays as it is.
    if (block.wBlockSize >= need && block.wBlockSize <= need + sizeof(BlockHeader)) {
        DropSegmentLock(mm, seg);
        return h;
    }

    uint16_t prev = kNoFreeBlock;
    uint16_t next = seg->wFreeHead;
    while (next != kNoFreeBlock && next < off) {
        prev = next;
        next = ReadHeader(base, next).wLink;
    }

    MemHandle result = 0;
    if (block.wBlockSize >= need) {
        if (block.wBlockSize > need + sizeof(BlockHeader)) {
            const auto tail = static_cast<uint16_t>(off + need);
            const auto tailSize = static_cast<uint16_t>(block.wBlockSize - need);
            WriteHeader(base, tail, BlockHeader{next, tailSize});
            if (prev == kNoFreeBlock)
                seg->wFreeHead = tail;
            else
                SetLink(base, prev, tail);
            seg->wFreeBytes = static_cast<uint16_t>(seg->wFreeBytes + tailSize);
            block.wBlockSize = need;
            WriteHeader(base, off, block);
            NoteFreePiece(mm, seg, MergeWithNext(base, tail));
        }
        result = h;
    } else if (next != kNoFreeBlock && static_cast<uint32_t>(off) + block.wBlockSize == next &&
               static_cast<uint32_t>(need) - block.wBlockSize <= ReadHeader(base, next).wBlockSize) {
        BlockHeader f = ReadHeader(base, next);
        auto extra = static_cast<uint16_t>(need - block.wBlockSize);
        uint16_t replacement = f.wLink;
        if (extra<f.wBlockSize&& static_cast<uint32_t>(f.wBlockSize - extra)> sizeof(BlockHeader)) {
            replacement = static_cast<uint16_t>(next + extra);
            WriteHeader(base, replacement, BlockHeader{f.wLink, static_cast<uint16_t>(f.wBlockSize - extra)});
        } else {
            extra = f.wBlockSize;
        }
        if (prev == kNoFreeBlock)
            seg->wFreeHead = replacement;
        else
            SetLink(base, prev, replacement);
        block.wBlockSize = static_cast<uint16_t>(block.wBlockSize + extra);
        WriteHeader(base, off, block);
        seg->wFreeBytes = static_cast<uint16_t>(seg->wFreeBytes - extra);
        NoteTakenPiece(mm, seg, base, f.wBlockSize);
        result = h;
    } else {
        const MemHandle moved = AllocBlock(mm, size);
        if (!moved) {
            if (OwnerGone(notify)) return 0;
        } else {
            void* dst = LockBlock(mm, moved);
            if (dst) {
                std::memcpy(dst, base + LOWORD(h), block.wBlockSize - sizeof(BlockHeader));
                UnlockBlock(mm, moved);
                FreeBlock(mm, h);
                result = moved;
            } else {
                if (OwnerGone(notify)) return 0;
                FreeBlock(mm, moved);
            }
        }
    }
    DropSegmentLock(mm, seg);
    return result;
}

int16_t ReleaseMemoryReserve(HWND hwnd, DocContext* doc) {
    if (!doc || doc->hglbReserve == 0) return 0;
    GlobalFree(doc->hglbReserve);
    doc->hglbReserve = 0;
    NotifyParent(hwnd, VXN_LINEBLOCKFREED, nullptr);
    return 1;
}

MemHandle GrowBlock16(HWND hwnd, DocContext* doc, MemoryManager* mm, MemHandle h, uint32_t size, MemHandle near) {
    uint64_t rounded = size == 0 ? 16 : (static_cast<uint64_t>(size) + 15) & ~static_cast<uint64_t>(15);
    // Too large for any segment: let the call below refuse it rather than wrap to a small size.
    const auto ask = static_cast<uint32_t>(rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : rounded);
    auto attempt = [&]() {
        return h ? ReAllocBlock(mm, h, ask) : near ? AllocBlockAfter(mm, ask, near) : AllocBlock(mm, ask);
    };
    if (MemHandle r = attempt()) return r;
    if (OwnerGone(hwnd)) return 0;
    ReleaseMemoryReserve(hwnd, doc);
    if (OwnerGone(hwnd)) return 0;
    return attempt();
}

size_t GrowBlocks16(HWND hwnd, DocContext* doc, MemoryManager* mm, const uint16_t* sizes, size_t n, MemHandle near,
                    MemHandle* out) {
    // The piece left free behind the block made last, and the segment it lies in: the next block
    // goes there when it fits, as the first piece behind `near` that fits is that one. The room
    // of a segment is noted once its run of blocks ends, as it would stand after the last of them.
    MemSegment* seg = nullptr;
    uint8_t* base = nullptr;
    uint16_t rest = kNoFreeBlock, restPrev = kNoFreeBlock;
    bool carved = false;
    auto endRun = [&] {
        if (seg && carved) UpdateLargestFree(mm, seg, base);
        seg = nullptr;
        carved = false;
        rest = kNoFreeBlock;
    };
    auto startRun = [&](MemHandle after) {
        MemSegment* s = SegmentOfHandle(mm, after);
        uint16_t off = 0;
        if (!s || !s->lpLockedBase || (s->wSegState != SEG_INMEMORY && s->wSegState != SEG_LOCKED) ||
            !BlockOffset(mm, after, &off))
            return;
        const BlockHeader h = ReadHeader(s->lpLockedBase, off);
        if (!HeaderFits(mm, off, h) || off + h.wBlockSize >= mm->wSegSize) return;
        const auto at = static_cast<uint16_t>(off + h.wBlockSize);
        if (!FindPiece(s, s->lpLockedBase, at, &restPrev)) return;
        seg = s;
        base = s->lpLockedBase;
        rest = at;
    };
    startRun(near);
    size_t made = 0;
    for (; made < n; ++made) {
        const uint32_t rounded = sizes[made] == 0 ? 16 : (sizes[made] + 15u) & ~15u;
        const auto need = static_cast<uint16_t>(rounded + sizeof(BlockHeader));
        if (rest != kNoFreeBlock && rounded + sizeof(BlockHeader) <= mm->wSegSize &&
            ReadHeader(base, rest).wBlockSize >= need) {
            uint16_t left = kNoFreeBlock;
            out[made] = CarvePiece(seg, base, rest, restPrev, need, &left);
            rest = left;
            carved = true;
            continue;
        }
        endRun();
        out[made] = GrowBlock16(hwnd, doc, mm, 0, sizes[made], made ? out[made - 1] : near);
        if (!out[made]) break;
        startRun(out[made]);
    }
    endRun();
    return made;
}

} // namespace kw::rtc
