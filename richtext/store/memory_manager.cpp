// The segment and swap layer: segments made, locked, swapped out and read back, their room kept
// in order for block carving, and the backing file.
#include "richtext/store/memory_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/memory_segments.h"
#include "richtext/store/notify.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

using namespace win16;
using namespace segments;

// One clock for every manager: a segment record freed and made again never repeats a stamp. Every
// lock to write passes here, and the layer is single-threaded: a plain count, no atomic one.
uint64_t segmentWriteClock = 0;

namespace {

uint64_t NextWriteStamp() {
    return ++segmentWriteClock;
}

void NoteRoom(MemoryManager* mm, MemSegment* seg);

} // namespace

namespace segments {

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

void NoteFreePiece(MemoryManager* mm, MemSegment* seg, uint16_t size) {
    if (size > seg->wLargestFree) seg->wLargestFree = size;
    NoteRoom(mm, seg);
}

void NoteTakenPiece(MemoryManager* mm, MemSegment* seg, const uint8_t* base, uint16_t size) {
    if (size >= seg->wLargestFree)
        UpdateLargestFree(mm, seg, base);
    else
        NoteRoom(mm, seg);
}

} // namespace segments

namespace {

void WriteFreshSegment(MemoryManager* mm, MemSegment* seg, uint8_t* base) {
    seg->fClean = 0;
    seg->qwWriteStamp = NextWriteStamp();
    WriteHeader(base, 0, BlockHeader{kNoFreeBlock, mm->wSegSize});
    seg->wFreeHead = 0;
    seg->wFreeBytes = mm->wSegSize;
    seg->wLargestFree = mm->wSegSize;
    NoteRoom(mm, seg);
}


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

} // namespace

namespace segments {

// Takes one segment lock; the pointer is the base of the segment's memory.
uint8_t* LockSegment(MemoryManager* mm, MemSegment* seg, bool toFront, bool toWrite) {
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

} // namespace segments

namespace {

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

} // namespace

namespace segments {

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

} // namespace segments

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
