#include "richtext/store/memory_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/notify.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

using namespace win16;

// One clock for every manager: a segment record freed and made again never repeats a stamp. Every
// lock to write passes here, and the layer is single-threaded: a plain count, no atomic one.
uint64_t segmentWriteClock = 0;

namespace {

uint64_t NextWriteStamp() {
    return ++segmentWriteClock;
}

// Segment images are byte arrays: block headers may lie at any offset.
BlockHeader ReadHeader(const uint8_t* base, uint16_t off) {
    BlockHeader h;
    std::memcpy(&h, base + off, sizeof h);
    return h;
}
void WriteHeader(uint8_t* base, uint16_t off, BlockHeader h) {
    std::memcpy(base + off, &h, sizeof h);
}
void SetLink(uint8_t* base, uint16_t off, uint16_t link) {
    BlockHeader h = ReadHeader(base, off);
    h.wLink = link;
    WriteHeader(base, off, h);
}

// The window that owns the manager may be destroyed by its parent inside a notification;
// the manager lives in its block, so nothing may touch it afterwards.
bool OwnerGone(HWND hwnd) {
    return hwnd != 0 && !IsWindow(hwnd);
}

void NoteRoom(MemoryManager* mm, MemSegment* seg);

void UpdateLargestFree(MemoryManager* mm, MemSegment* seg, const uint8_t* base) {
    uint16_t largest = 0;
    for (uint16_t off = seg->wFreeHead; off != kNoFreeBlock;) {
        BlockHeader h = ReadHeader(base, off);
        if (h.wBlockSize > largest) largest = h.wBlockSize;
        off = h.wLink;
    }
    seg->wLargestFree = largest;
    NoteRoom(mm, seg);
}

// Every operation keeps a segment's free list sorted and its neighbouring pieces merged, and
// wLargestFree true, so each needs to look only at the pieces next to what it changed.

// The free piece at off takes in the piece right after it when they touch; its size after that.
uint16_t MergeWithNext(uint8_t* base, uint16_t off) {
    BlockHeader h = ReadHeader(base, off);
    if (h.wLink != kNoFreeBlock && static_cast<uint32_t>(off) + h.wBlockSize == h.wLink) {
        const BlockHeader next = ReadHeader(base, h.wLink);
        h.wBlockSize = static_cast<uint16_t>(h.wBlockSize + next.wBlockSize);
        h.wLink = next.wLink;
        WriteHeader(base, off, h);
    }
    return h.wBlockSize;
}

// A free piece of the given size came or grew.
void NoteFreePiece(MemoryManager* mm, MemSegment* seg, uint16_t size) {
    if (size > seg->wLargestFree) seg->wLargestFree = size;
    NoteRoom(mm, seg);
}

// A free piece of the given size shrank or went: only the largest one asks for a new look.
void NoteTakenPiece(MemoryManager* mm, MemSegment* seg, const uint8_t* base, uint16_t size) {
    if (size >= seg->wLargestFree)
        UpdateLargestFree(mm, seg, base);
    else
        NoteRoom(mm, seg);
}

void WriteFreshSegment(MemoryManager* mm, MemSegment* seg, uint8_t* base) {
    seg->fClean = 0;
    seg->qwWriteStamp = NextWriteStamp();
    WriteHeader(base, 0, BlockHeader{kNoFreeBlock, mm->wSegSize});
    seg->wFreeHead = 0;
    seg->wFreeBytes = mm->wSegSize;
    seg->wLargestFree = mm->wSegSize;
    NoteRoom(mm, seg);
}

} // namespace

namespace {

// Segments by their largest free piece, then number, one word each in order: the room of a segment
// changes with nearly every block made or resized, and a word moved along a short array costs less
// than a node taken out of a tree and put back.
class RoomIndex {
public:
    using Word = uint32_t;
    static Word Of(uint16_t key, uint16_t segNumber) { return static_cast<Word>(key) << 16 | segNumber; }
    static uint16_t Key(Word w) { return static_cast<uint16_t>(w >> 16); }
    static uint16_t Number(Word w) { return static_cast<uint16_t>(w); }

    bool Empty() const { return words_.empty(); }
    size_t Size() const { return words_.size(); }
    Word At(size_t i) const { return words_[i]; }
    // The place of the first word not below w.
    size_t LowerBound(Word w) const {
        return static_cast<size_t>(std::lower_bound(words_.begin(), words_.end(), w) - words_.begin());
    }
    void EraseAt(size_t i) { words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i)); }
    void Insert(Word w) {
        const size_t i = LowerBound(w);
        if (i == words_.size() || words_[i] != w) words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(i), w);
    }
    // False when the list has no such word.
    bool Erase(Word w) {
        const size_t i = LowerBound(w);
        if (i == words_.size() || words_[i] != w) return false;
        EraseAt(i);
        return true;
    }
    // The word `from` becomes `to` where `to` belongs; false when the list has no `from`. A `to` the
    // list has already stays once, as a set keeps it.
    bool Move(Word from, Word to) {
        const size_t i = LowerBound(from);
        const size_t n = words_.size();
        if (i == n || words_[i] != from) return false;
        Word* w = words_.data();
        if (to > from) {
            const size_t j = static_cast<size_t>(std::lower_bound(w + i + 1, w + n, to) - w);
            if (j < n && w[j] == to) {
                EraseAt(i);
                return true;
            }
            std::copy(w + i + 1, w + j, w + i);
            w[j - 1] = to;
        } else {
            const size_t j = static_cast<size_t>(std::lower_bound(w, w + i, to) - w);
            if (j < i && w[j] == to) {
                EraseAt(i);
                return true;
            }
            std::copy_backward(w + j, w + i, w + i + 1);
            w[j] = to;
        }
        return true;
    }

private:
    std::vector<Word> words_;
};

} // namespace

struct SegmentIndex {
    std::map<int64_t, MemSegment*> byRank;
    // An entry that left byRank, kept for the next to come in: segments go out and in all the time.
    std::map<int64_t, MemSegment*>::node_type spare;
    int64_t frontRank = 0;
    int64_t backRank = 0;
    MemSegment* last = nullptr; // the chain's end
    // Segments by their largest free piece and segment number: those in memory, with some that
    // have left it since (IndexOut), and the others.
    RoomIndex room[2];
};

namespace {

int RoomList(const MemSegment* seg) {
    return seg->wSegState == SEG_INMEMORY || seg->wSegState == SEG_LOCKED ? 1 : 2;
}

void NoteRoom(MemoryManager* mm, MemSegment* seg) {
    SegmentIndex* index = mm->lpInMemory;
    if (!index) return;
    const int list = RoomList(seg);
    if (seg->wRoomList == list && seg->wRoomKey == seg->wLargestFree) return;
    const RoomIndex::Word was = RoomIndex::Of(seg->wRoomKey, seg->wSegNumber);
    const RoomIndex::Word now = RoomIndex::Of(seg->wLargestFree, seg->wSegNumber);
    const int from = seg->wRoomList;
    seg->wRoomList = static_cast<uint16_t>(list);
    seg->wRoomKey = seg->wLargestFree;
    if (from == list && index->room[list - 1].Move(was, now)) return;
    if (from) index->room[from - 1].Erase(was);
    index->room[list - 1].Insert(now);
}

SegmentIndex* IndexOf(MemoryManager* mm) {
    if (!mm->lpInMemory) mm->lpInMemory = new (std::nothrow) SegmentIndex;
    return mm->lpInMemory;
}

void IndexIn(MemoryManager* mm, MemSegment* seg) {
    if (SegmentIndex* index = mm->lpInMemory) {
        auto& byRank = index->byRank;
        const int64_t rank = seg->llChainRank;
        if (!index->spare) {
            byRank[rank] = seg;
        } else {
            index->spare.key() = rank;
            index->spare.mapped() = seg;
            // Most come in at either end of the chain.
            const auto near = !byRank.empty() && rank > byRank.rbegin()->first ? byRank.end() : byRank.lower_bound(rank);
            const auto at = byRank.insert(near, std::move(index->spare));
            at->second = seg;
        }
    }
    NoteRoom(mm, seg);
}

// A segment whose image went to the swap file may keep its entry among those in memory: a search
// for room that meets it there moves it, and when it comes back first nothing moves at all. Every
// segment in memory is always among those in memory, so the searches still find the best one.
void IndexOut(MemoryManager* mm, MemSegment* seg, bool keepRoom = false) {
    if (SegmentIndex* index = mm->lpInMemory) {
        auto entry = index->byRank.extract(seg->llChainRank);
        if (entry && !index->spare) index->spare = std::move(entry);
    }
    if (!keepRoom) NoteRoom(mm, seg);
}

// Puts a segment at the chain front, unlinked from wherever it was.
void LinkAtFront(MemoryManager* mm, MemSegment* seg) {
    seg->lpPrev = nullptr;
    seg->lpNext = mm->lpFirstSegment;
    if (seg->lpNext) seg->lpNext->lpPrev = seg;
    mm->lpFirstSegment = seg;
    if (SegmentIndex* index = mm->lpInMemory) {
        seg->llChainRank = --index->frontRank;
        if (!seg->lpNext) index->last = seg;
    }
}

MemSegment* ChooseSwapVictim(MemoryManager* mm) {
    SegmentIndex* index = mm->lpInMemory;
    if (!index) {
        MemSegment* victim = nullptr;
        for (MemSegment* s = mm->lpFirstSegment; s; s = s->lpNext)
            if (s->wSegState == SEG_INMEMORY) victim = s;
        return victim;
    }
    // The last unlocked one; the locked ones behind it are few.
    auto& byRank = index->byRank;
    for (auto it = byRank.end(); it != byRank.begin();) {
        --it;
        MemSegment* s = it->second;
        if (s->wSegState == SEG_INMEMORY) return s;
        // A segment that left memory by another way than this file's is dropped here.
        if (s->wSegState != SEG_LOCKED) it = byRank.erase(it);
    }
    return nullptr;
}

void AssignFilePlace(MemoryManager* mm, MemSegment* seg) {
    if (seg->dwFileOffset != kNoFilePlace) return;
    seg->dwFileOffset = mm->dwSwapEnd;
    mm->dwSwapEnd += static_cast<uint32_t>(mm->wSegSize) + 2;
}

// A segment in memory keeps its memory locked, so that a block lock costs no global lock; the
// lock goes with the memory.
void LetGoSegmentMemory(MemSegment* seg) {
    if (seg->lpLockedBase) GlobalUnlock(seg->hglbSegment);
    seg->lpLockedBase = nullptr;
}

// The memory of a segment whose image the swap file holds, taken from it.
HGLOBAL HandOverSegmentMemory(MemoryManager* mm, MemSegment* seg) {
    LetGoSegmentMemory(seg);
    HGLOBAL mem = seg->hglbSegment;
    seg->hglbSegment = 0;
    seg->wSegState = SEG_SWAPPED;
    seg->fClean = 0;
    mm->wSegsInMemory -= 1;
    IndexOut(mm, seg, true);
    return mem;
}

// Writes the victim to its place in the swap file and hands over its memory; 0 on failure
// (the victim then stays in memory).
HGLOBAL SwapOutSegment(MemoryManager* mm, MemSegment* seg) {
    if (seg->fClean && seg->dwFileOffset != kNoFilePlace) return HandOverSegmentMemory(mm, seg);
    AssignFilePlace(mm, seg);
    if (mm->hSwapFile < 0) return 0;
    if (_llseek(mm->hSwapFile, static_cast<LONG>(seg->dwFileOffset), 0) !=
        static_cast<LONG>(seg->dwFileOffset))
        return 0;
    const HWND notify = mm->hwndNotify;
    const uint16_t sizeWord = mm->wSegSize;
    bool complete = _lwrite(mm->hSwapFile, &sizeWord, 2) == 2;
    if (complete) {
        void* p = GlobalLock(seg->hglbSegment);
        if (!p) return 0;
        complete = _hwrite(mm->hSwapFile, p, mm->wSegSize) == static_cast<LONG>(mm->wSegSize);
        GlobalUnlock(seg->hglbSegment);
    }
    if (!complete) {
        NotifyParent(notify, VXN_SWAPPING, nullptr);
        return 0;
    }
    mm->qwSwapBytesWritten += 2u + mm->wSegSize;
    return HandOverSegmentMemory(mm, seg);
}

// One block of wSegSize bytes for a segment, from Windows or from a swapped-out victim.
HGLOBAL GetSegmentMemory(MemoryManager* mm) {
    const HWND notify = mm->hwndNotify;
    const DWORD avail = mm->wLowMemory ? GlobalCompact(0) : mm->dwMinFree + 1;
    if (mm->wSegsInMemory < mm->wMaxSegsInMemory && avail > mm->dwMinFree) {
        if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, mm->wSegSize)) return mem;
        mm->wLowMemory = 1;
        if (mm->wSegsInMemory <= 2) {
            NotifyParent(notify, VXN_OUTOFMEMORY, nullptr);
            return 0;
        }
        MemSegment* victim = ChooseSwapVictim(mm);
        return victim ? SwapOutSegment(mm, victim) : 0;
    }
    if (mm->wLowMemory && avail >= 2 * static_cast<uint64_t>(mm->dwMinFree)) mm->wLowMemory = 0;
    if (MemSegment* victim = ChooseSwapVictim(mm)) {
        if (HGLOBAL mem = SwapOutSegment(mm, victim)) return mem;
        if (OwnerGone(notify)) return 0;
    }
    return GlobalAlloc(GMEM_MOVEABLE, mm->wSegSize);
}

bool ReadSegmentBack(MemoryManager* mm, MemSegment* seg, HGLOBAL mem) {
    const HFILE file = seg->wSegState == SEG_BACKED ? mm->hBackingFile : mm->hSwapFile;
    if (file < 0 || seg->dwFileOffset == kNoFilePlace || seg->dwFileOffset > INT32_MAX) return false;
    void* p = GlobalLock(mem);
    if (!p) return false;
    // The size word and the image in one read at the segment's place.
    uint16_t sizeWord = 0;
    const ext::ReadPiece pieces[] = {{&sizeWord, 2}, {p, mm->wSegSize}};
    const bool complete = ext::ReadAt(file, static_cast<LONG>(seg->dwFileOffset), pieces, 2) == 2 + mm->wSegSize;
    if (!complete) {
        GlobalUnlock(mem);
        return false;
    }
    mm->qwSwapBytesRead += mm->wSegSize + 2u;
    seg->fClean = seg->wSegState == SEG_SWAPPED ? 1 : 0;
    seg->hglbSegment = mem;
    seg->lpLockedBase = static_cast<uint8_t*>(p);
    seg->wSegState = SEG_INMEMORY;
    mm->wSegsInMemory += 1;
    IndexIn(mm, seg);
    return true;
}

// Brings a swapped-out or backed segment into memory; false leaves it where it was.
bool BringSegmentBack(MemoryManager* mm, MemSegment* seg) {
    HGLOBAL mem = GetSegmentMemory(mm);
    if (!mem) return false;
    if (!ReadSegmentBack(mm, seg, mem)) {
        GlobalFree(mem);
        return false;
    }
    return true;
}

void MoveSegmentToFront(MemoryManager* mm, MemSegment* seg) {
    if (mm->lpFirstSegment == seg || !seg->lpPrev) return;
    if (mm->lpInMemory && mm->lpInMemory->last == seg) mm->lpInMemory->last = seg->lpPrev;
    seg->lpPrev->lpNext = seg->lpNext;
    if (seg->lpNext) seg->lpNext->lpPrev = seg->lpPrev;
    const bool indexed = mm->lpInMemory && mm->lpInMemory->byRank.count(seg->llChainRank);
    if (indexed) IndexOut(mm, seg);
    LinkAtFront(mm, seg);
    if (indexed) IndexIn(mm, seg);
}

// Puts a segment at the chain's end, where ChooseSwapVictim looks first.
void MoveSegmentToBack(MemoryManager* mm, MemSegment* seg) {
    SegmentIndex* index = mm->lpInMemory;
    if (!index || !index->last || index->last == seg) return;
    if (seg->lpPrev)
        seg->lpPrev->lpNext = seg->lpNext;
    else
        mm->lpFirstSegment = seg->lpNext;
    seg->lpNext->lpPrev = seg->lpPrev;
    seg->lpPrev = index->last;
    seg->lpNext = nullptr;
    index->last->lpNext = seg;
    index->last = seg;
    const bool indexed = index->byRank.count(seg->llChainRank) != 0;
    if (indexed) IndexOut(mm, seg);
    seg->llChainRank = ++index->backRank;
    if (indexed) IndexIn(mm, seg);
}

void ReleaseSegment(MemoryManager* mm, MemSegment* seg) {
    LetGoSegmentMemory(seg);
    if (GlobalFree(seg->hglbSegment) != 0) {
        seg->lpLockedBase = static_cast<uint8_t*>(GlobalLock(seg->hglbSegment));
        return;
    }
    seg->wFreeBytes = seg->wLargestFree = mm->wSegSize;
    seg->wLockCount = 0;
    seg->wFreeHead = 0;
    seg->wSegState = SEG_RELEASED;
    seg->hglbSegment = 0;
    mm->wSegsInMemory -= 1;
    IndexOut(mm, seg);
}

// Takes one segment lock; the pointer is the base of the segment's memory.
uint8_t* LockSegment(MemoryManager* mm, MemSegment* seg, bool toFront, bool toWrite = true) {
    if (seg->wSegState == SEG_SWAPPED || seg->wSegState == SEG_BACKED) {
        if (!BringSegmentBack(mm, seg)) return nullptr;
        if (toFront) MoveSegmentToFront(mm, seg);
    }
    if (seg->wSegState != SEG_INMEMORY && seg->wSegState != SEG_LOCKED) return nullptr;
    uint8_t* base = seg->lpLockedBase;
    if (!base) {
        base = static_cast<uint8_t*>(GlobalLock(seg->hglbSegment));
        if (!base) return nullptr;
        seg->lpLockedBase = base;
    }
    seg->wLockCount += 1;
    seg->wSegState = SEG_LOCKED;
    if (toWrite) {
        seg->fClean = 0;
        seg->qwWriteStamp = NextWriteStamp();
    }
    return base;
}

// A segment emptied while it was locked is released when its last lock drops.
void DropSegmentLock(MemoryManager* mm, MemSegment* seg) {
    if (seg->wSegState != SEG_LOCKED) return;
    seg->wLockCount -= 1;
    if (seg->wLockCount == 0) seg->wSegState = SEG_INMEMORY;
    if (seg->wLockCount == 0 && seg->wFreeBytes == mm->wSegSize) ReleaseSegment(mm, seg);
}

MemSegment* NewSegment(MemoryManager* mm) {
    if (mm->wSegCount == 0xFFFF || !IndexOf(mm)) return nullptr;
    auto* seg = static_cast<MemSegment*>(_fcalloc(1, sizeof(MemSegment)));
    if (!seg) return nullptr;
    HGLOBAL mem = GetSegmentMemory(mm);
    if (!mem) {
        _ffree(seg);
        return nullptr;
    }
    const size_t count = static_cast<size_t>(mm->wSegCount) + 1;
    auto* table = static_cast<MemSegment**>(_fmalloc(count * sizeof(MemSegment*)));
    auto* base = table ? static_cast<uint8_t*>(GlobalLock(mem)) : nullptr;
    if (!base) {
        if (table) _ffree(table);
        GlobalFree(mem);
        _ffree(seg);
        return nullptr;
    }
    if (mm->lpSegmentTable) {
        std::memcpy(table, mm->lpSegmentTable, mm->wSegCount * sizeof(MemSegment*));
        _ffree(mm->lpSegmentTable);
    }
    mm->lpSegmentTable = table;
    mm->wSegCount += 1;
    mm->wSegsInMemory += 1;
    seg->hglbSegment = mem;
    seg->dwFileOffset = kNoFilePlace;
    seg->wLockCount = 0;
    seg->wSegNumber = mm->wSegCount;
    seg->wSegState = SEG_INMEMORY;
    WriteFreshSegment(mm, seg, base);
    seg->lpLockedBase = base;
    LinkAtFront(mm, seg);
    IndexIn(mm, seg);
    table[mm->wSegCount - 1] = seg;
    return seg;
}

// A segment with room, made ready to take a block: read back or given memory again.
MemSegment* ReadyForBlock(MemoryManager* mm, MemSegment* seg) {
    switch (seg->wSegState) {
    case SEG_INMEMORY:
    case SEG_LOCKED: return seg;
    case SEG_SWAPPED:
    case SEG_BACKED: return BringSegmentBack(mm, seg) ? seg : nullptr;
    case SEG_RELEASED: {
        HGLOBAL mem = GetSegmentMemory(mm);
        if (!mem) return nullptr;
        auto* base = static_cast<uint8_t*>(GlobalLock(mem));
        if (!base) {
            GlobalFree(mem);
            return nullptr;
        }
        seg->hglbSegment = mem;
        seg->lpLockedBase = base;
        seg->wSegState = SEG_INMEMORY;
        mm->wSegsInMemory += 1;
        IndexIn(mm, seg);
        WriteFreshSegment(mm, seg, base);
        return seg;
    }
    default: return nullptr;
    }
}

// The segment in memory whose largest free piece fits best, else the best one elsewhere, else a
// new one. An entry that no longer tells the truth (a segment that left memory, a state set from
// outside) is put right as it is met.
MemSegment* FindSegmentFor(MemoryManager* mm, uint16_t need) {
    SegmentIndex* index = mm->lpInMemory;
    if (!index) {
        for (MemSegment* seg = mm->lpFirstSegment; seg; seg = seg->lpNext) {
            if (seg->wLargestFree < need) continue;
            if (seg->wSegState >= SEG_INMEMORY && seg->wSegState <= SEG_BACKED) return ReadyForBlock(mm, seg);
        }
        return NewSegment(mm);
    }
    for (int list = 1; list <= 2; ++list) {
        RoomIndex& room = index->room[list - 1];
        for (size_t i = room.LowerBound(RoomIndex::Of(need, 0)); i < room.Size();
             i = room.LowerBound(RoomIndex::Of(need, 0))) {
            const RoomIndex::Word w = room.At(i);
            MemSegment* seg = SegmentOfHandle(mm, static_cast<MemHandle>(RoomIndex::Number(w)) << 16);
            if (!seg || seg->wRoomList != list || seg->wRoomKey != RoomIndex::Key(w)) {
                room.EraseAt(i);
                continue;
            }
            if (seg->wLargestFree < need || RoomList(seg) != list) {
                NoteRoom(mm, seg);
                continue;
            }
            return ReadyForBlock(mm, seg);
        }
    }
    return NewSegment(mm);
}

// The segment in memory with the largest free piece when that holds a good part of a segment, else
// a new one: a piece any smaller is a hole among old blocks, where a chain would stop short.
MemSegment* RoomiestSegmentFor(MemoryManager* mm, uint16_t need) {
    const uint16_t enough = std::max<uint16_t>(need, mm->wSegSize / 4);
    if (SegmentIndex* index = mm->lpInMemory) {
        RoomIndex& room = index->room[0];
        while (!room.Empty() && RoomIndex::Key(room.At(room.Size() - 1)) >= enough) {
            const size_t last = room.Size() - 1;
            const RoomIndex::Word w = room.At(last);
            MemSegment* seg = SegmentOfHandle(mm, static_cast<MemHandle>(RoomIndex::Number(w)) << 16);
            if (!seg || seg->wRoomList != 1 || seg->wRoomKey != RoomIndex::Key(w)) {
                room.EraseAt(last);
                continue;
            }
            if (seg->wLargestFree < enough || RoomList(seg) != 1) {
                NoteRoom(mm, seg);
                continue;
            }
            return seg;
        }
    }
    return NewSegment(mm);
}

// The block's header offset when the handle names a plausible block of its segment.
bool BlockOffset(const MemoryManager* mm, MemHandle h, uint16_t* off) {
    const uint16_t data = LOWORD(h);
    if (data < sizeof(BlockHeader) || data >= mm->wSegSize) return false;
    *off = static_cast<uint16_t>(data - sizeof(BlockHeader));
    return true;
}

bool HeaderFits(const MemoryManager* mm, uint16_t off, const BlockHeader& h) {
    return h.wBlockSize >= sizeof(BlockHeader) && static_cast<uint32_t>(off) + h.wBlockSize <= mm->wSegSize;
}

} // namespace

MemSegment* SegmentOfHandle(const MemoryManager* mm, MemHandle h) {
    if (h == 0 || !mm || !mm->lpSegmentTable) return nullptr;
    const uint16_t n = HIWORD(h);
    if (n == 0 || n > mm->wSegCount) return nullptr;
    return mm->lpSegmentTable[n - 1];
}

int16_t OpenSwapFile(HWND hwnd, MemoryManager* mm, uint32_t size) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    mm->lpFirstSegment = nullptr;
    mm->lpInMemory = nullptr;
    mm->lpSegmentTable = nullptr;
    mm->szSwapPath[0] = 0;
    mm->szBackingPath[0] = 0;
    mm->hSwapFile = HFILE_ERROR;
    mm->hBackingFile = HFILE_ERROR;
    mm->dwSwapEnd = kSwapFileHeader;
    mm->dwMinFree = kMinFreeReserve;
    mm->wSegsInMemory = 0;
    mm->wSegCount = 0;
    mm->wSegSize = 0;
    mm->wLowMemory = 0;
    mm->hwndNotify = hwnd;
    mm->wMaxSegsInMemory = kMaxSegsInMemory;
    mm->qwSwapBytesWritten = 0;
    mm->qwSwapBytesRead = 0;
    if (size == 0 || size > 0xFFFFu - sizeof(BlockHeader)) return 0;
    mm->wSegSize = static_cast<uint16_t>(size + sizeof(BlockHeader));

    char path[260] = {};
    if (GetTempFileName(0, "VX", 0, path) == 0) return 0;
    const size_t length = std::strlen(path);
    OFSTRUCT of{};
    if (length >= sizeof mm->szSwapPath) {
        OpenFile(path, &of, OF_DELETE);
        return 0;
    }
    std::memcpy(mm->szSwapPath, path, length + 1);
    mm->hSwapFile = OpenFile(mm->szSwapPath, &of, OF_CREATE | OF_READWRITE | OF_SHARE_EXCLUSIVE);
    if (mm->hSwapFile < 0) {
        OpenFile(mm->szSwapPath, &of, OF_DELETE);
        mm->szSwapPath[0] = 0;
        return 0;
    }
    _llseek(mm->hSwapFile, static_cast<LONG>(kSwapFileHeader), 0);
    return 1;
}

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

void* LockBlockInSegment(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = SegmentOfHandle(mm, h);
    uint16_t off = 0;
    if (!seg || !BlockOffset(mm, h, &off)) return nullptr;
    uint8_t* base = LockSegment(mm, seg, true);
    return base ? base + LOWORD(h) : nullptr;
}

const void* LockBlockInSegmentToRead(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = SegmentOfHandle(mm, h);
    uint16_t off = 0;
    if (!seg || !BlockOffset(mm, h, &off)) return nullptr;
    const uint8_t* base = LockSegment(mm, seg, true, false);
    return base ? base + LOWORD(h) : nullptr;
}

const uint8_t* PassingReader::ReadFromAnother(MemHandle h) {
    MemSegment* seg = SegmentOfHandle(mm_, h);
    uint16_t off = 0;
    if (!seg || !BlockOffset(mm_, h, &off)) return nullptr;
    int at = count_ - 1;
    while (at >= 0 && held_[at].seg != seg) --at;
    if (at >= 0) {
        const Held hit = held_[at];
        for (; at + 1 < count_; ++at) held_[at] = held_[at + 1];
        held_[count_ - 1] = hit;
        lastBase_ = seg->lpLockedBase;
        lastNumber_ = seg->wSegNumber;
        return seg->lpLockedBase + LOWORD(h);
    }
    // The window is let go of first, so that a segment passed is the one to make room.
    const int most = std::min<int>(kMaxHeld, std::max(1, mm_->wMaxSegsInMemory / 4));
    if (count_ >= most) {
        LetGo(held_[0]);
        for (int i = 1; i < count_; ++i) held_[i - 1] = held_[i];
        --count_;
        lastBase_ = nullptr;
    }
    const bool fetched = seg->wSegState == SEG_SWAPPED || seg->wSegState == SEG_BACKED;
    uint8_t* base = LockSegment(mm_, seg, false, false);
    if (!base) return nullptr;
    held_[count_++] = Held{seg, fetched};
    lastBase_ = base;
    lastNumber_ = seg->wSegNumber;
    return base + LOWORD(h);
}

void PassingReader::LetGo(const Held& held) {
    DropSegmentLock(mm_, held.seg);
    if (held.fetched && held.seg->wSegState == SEG_INMEMORY) MoveSegmentToBack(mm_, held.seg);
}

void PassingReader::Release() {
    for (int i = 0; i < count_; ++i) LetGo(held_[i]);
    count_ = 0;
    lastBase_ = nullptr;
}

void MarkBlockWritten(MemoryManager* mm, MemHandle h) {
    MemSegment* seg = SegmentOfHandle(mm, h);
    if (seg && (seg->wSegState == SEG_INMEMORY || seg->wSegState == SEG_LOCKED)) seg->fClean = 0;
}

void UnlockBlockInSegment(MemoryManager* mm, MemHandle h) {
    if (MemSegment* seg = SegmentOfHandle(mm, h)) DropSegmentLock(mm, seg);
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

int16_t ReleaseAllBlocks(MemoryManager* mm) {
    if (!mm) return 1;
    for (MemSegment* seg = mm->lpFirstSegment; seg;) {
        MemSegment* next = seg->lpNext;
        if (seg->hglbSegment && (seg->wSegState == SEG_INMEMORY || seg->wSegState == SEG_LOCKED)) {
            if (seg->lpLockedBase) GlobalUnlock(seg->hglbSegment);
            GlobalFree(seg->hglbSegment);
        }
        _ffree(seg);
        seg = next;
    }
    mm->lpFirstSegment = nullptr;
    delete mm->lpInMemory;
    mm->lpInMemory = nullptr;
    if (mm->lpSegmentTable) _ffree(mm->lpSegmentTable);
    mm->lpSegmentTable = nullptr;
    mm->wSegCount = 0;
    mm->wSegsInMemory = 0;

    int16_t result = 1;
    if (mm->hBackingFile >= 0) _lclose(mm->hBackingFile);
    mm->hBackingFile = HFILE_ERROR;
    if (mm->hSwapFile >= 0) {
        _lclose(mm->hSwapFile);
        OFSTRUCT of{};
        if (OpenFile(mm->szSwapPath, &of, OF_DELETE) == HFILE_ERROR) result = 0;
    }
    mm->hSwapFile = HFILE_ERROR;
    return result;
}

void SetBackingFile(MemoryManager* mm, HFILE hFile, const char* path) {
    if (hFile == HFILE_ERROR && mm->hBackingFile >= 0) {
        _lclose(mm->hBackingFile);
        mm->szBackingPath[0] = 0;
    }
    mm->hBackingFile = hFile;
    if (hFile != HFILE_ERROR) {
        const size_t length = path ? std::strlen(path) : 0;
        const size_t kept = length < sizeof mm->szBackingPath ? length : sizeof mm->szBackingPath - 1;
        if (kept) std::memcpy(mm->szBackingPath, path, kept);
        mm->szBackingPath[kept] = 0;
    }
}

namespace {

struct SegmentTableEntry {
    uint32_t dwFileOffset;
    uint16_t wSegState;
    HGLOBAL hglbSegment;
    MemSegment* lpSegment;
};

int CompareFileOffsets(const void* a, const void* b) {
    const auto* x = static_cast<const SegmentTableEntry*>(a);
    const auto* y = static_cast<const SegmentTableEntry*>(b);
    return x->dwFileOffset < y->dwFileOffset ? -1 : (x->dwFileOffset > y->dwFileOffset ? 1 : 0);
}

// Every segment, each with a place in the swap file, in a locked global block sorted by that place;
// null when the block cannot be had. Without the table the backed segments cannot be read in,
// and a save over the backing file would lose them.
SegmentTableEntry* BuildSegmentTable(MemoryManager* mm, HGLOBAL* hTable, uint16_t* count) {
    *hTable = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(mm->wSegCount) * sizeof(SegmentTableEntry));
    if (!*hTable) return nullptr;
    auto* table = static_cast<SegmentTableEntry*>(GlobalLock(*hTable));
    if (!table) {
        GlobalFree(*hTable);
        *hTable = 0;
        return nullptr;
    }
    uint16_t n = 0;
    for (MemSegment* seg = mm->lpFirstSegment; seg && n < mm->wSegCount; seg = seg->lpNext) {
        AssignFilePlace(mm, seg);
        table[n++] = SegmentTableEntry{seg->dwFileOffset, seg->wSegState, seg->hglbSegment, seg};
    }
    SortWithCompare(table, n, sizeof(SegmentTableEntry), CompareFileOffsets);
    *count = n;
    return table;
}

} // namespace

int16_t LoadBackedSegments(MemoryManager* mm) {
    if (mm->wSegCount == 0) return 1;
    HGLOBAL hTable = 0;
    uint16_t count = 0;
    SegmentTableEntry* table = BuildSegmentTable(mm, &hTable, &count);
    if (!table) return 0;
    int16_t result = 1;
    for (uint16_t i = 0; i < count; ++i) {
        MemSegment* seg = table[i].lpSegment;
        if (seg->wSegState != SEG_BACKED) continue;
        if (!LockSegment(mm, seg, true)) {
            result = 0;
            break;
        }
        DropSegmentLock(mm, seg);
    }
    GlobalUnlock(hTable);
    GlobalFree(hTable);
    return result;
}

void* AllocCHeap(uint16_t, uint16_t, uint16_t size) {
    return _fmalloc(size);
}
void* ReAllocCHeap(uint16_t, void* p, uint16_t size, uint16_t) {
    return _frealloc(p, size);
}
int16_t FreeCHeap(uint16_t, void* p) {
    if (p) _ffree(p);
    return 0;
}
void* HeapLockPtr(uint16_t, void* p) {
    return p;
}
int16_t HeapUnlockPtr(uint16_t, uint16_t, uint16_t) {
    return 1;
}

} // namespace kw::rtc
