/*
 * Lines and their text runs are kept as fixed-size records in the slots of memory blocks, and a
 * global table for each of the two kinds lists its blocks with their free counts. A take tries the
 * slot after a hint, then blocks known to have room, and at last grows the table by a block; a
 * free writes kFreeSlot into the record. Lines form a ring linked both ways, and a line leads to a
 * one-way chain of runs. A store room per document remembers where room is and keeps the tables
 * locked, so these locks must be dropped before a table is moved or freed. CreateLineStore comes
 * before the takes and inserts, FreeLineStore after them.
 */
#include "richtext/store/line_store.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "richtext/store/char_format.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace table_look {
// Shared by the whole process rather than kept per document: an entry lets several BlockTables on
// one table use a single GlobalLock. An entry whose table is 0 is unused.
TableLock tableLocks[kTableLocks] = {};
// The two entries opened last, newest first, stored as index plus one so that 0 can mean none.
uint8_t recentLooks[2] = {};
} // namespace table_look

namespace {

using table_look::TableLock;
using table_look::tableLocks;

// Asked for table 0 this returns an unused entry, or null when all are in use; Open relies on that
// to find a place for a new lock.
TableLock* FindTableLock(HGLOBAL table) {
    for (TableLock& l : tableLocks)
        if (l.table == table) return &l;
    return nullptr;
}

// Before the table is moved or freed.
void LetGoOfTable(HGLOBAL table) {
    // The test for a null table matters: 0 would match an unused entry and lead to an unlock of
    // nothing.
    TableLock* l = table ? FindTableLock(table) : nullptr;
    if (!l) return;
    // While somebody still looks at the table its entries pointer has to stay good, so the entry
    // is just marked. Open no longer shares a marked entry and takes a lock of its own instead.
    if (l->looks) {
        l->letGo = true;
        return;
    }
    GlobalUnlock(table);
    *l = TableLock{};
}

} // namespace

void BlockTable::Open() {
    if (!table_) return;
    TableLock* l = FindTableLock(table_);
    // Without an entry to share, or with one that is being let go, the table is locked afresh.
    if (!l || l->letGo) {
        entries_ = static_cast<BlockTableEntry*>(GlobalLock(table_));
        if (!entries_) return;
        // The number of entries is derived from the size of the global block, not from the block
        // counts in EditState.
        count_ = static_cast<uint16_t>(GlobalSize(table_) / sizeof(BlockTableEntry));
        // Leaves with a private lock, shared_ not set, when the table's entry is being let go or
        // when no unused entry remains.
        if (l || !(l = FindTableLock(0))) return;
        // This lock becomes the one the table keeps.
        *l = TableLock{table_, entries_, count_, 0, false};
    }
    entries_ = l->entries;
    count_ = l->count;
    ++l->looks;
    // Index plus one: entry 0 is kept as 1, which leaves 0 to mean a lock that is not shared.
    shared_ = static_cast<uint8_t>(l - tableLocks + 1);
    uint8_t* recent = table_look::recentLooks;
    // A repeated look at the same table does not push the other one out: opening entries 1, 2 and
    // 2 again leaves {2, 1}.
    if (recent[0] != shared_) {
        recent[1] = recent[0];
        recent[0] = shared_;
    }
}

// Gives back the GlobalLock itself and, for a shared lock, clears its entry, which makes the entry
// available to FindTableLock(0) again.
void BlockTable::Close() {
    GlobalUnlock(table_);
    if (shared_) tableLocks[shared_ - 1] = TableLock{};
}

namespace {

// What differs between line blocks and run blocks, so that one set of functions can serve both.
struct SlotKind {
    uint16_t size;
    uint16_t slots;
    uint32_t blockBytes;
    uint16_t firstSlot; // slot 0 of a run block is never handed out
};
// The two constants are told apart by address (&kind == &kRunKind), so they are passed by
// reference. A copy of kRunKind would be treated as the line kind.
constexpr SlotKind kLineKind{sizeof(LineRecord), kLineSlots, kLineBlockBytes, 0};
// Slot 0 is kept out of use because a run offset of 0 marks the end of a chain, and in
// wFirstRunOffset a line without runs.
constexpr SlotKind kRunKind{sizeof(TextRun), kRunSlots, kRunBlockBytes, 1};

// Both records keep wNextOffset as their second word.
uint16_t& SlotNextOffset(uint8_t* base, uint16_t offset) {
    // The word doubles as the free mark: kFreeSlot there means the slot is free, any other value,
    // 0 included, that it is taken.
    return reinterpret_cast<uint16_t*>(base + offset)[1];
}

// Finds a free slot in block d of the table; the slot after the hint first when d is the hint's block,
// else the first free one at or after *low, below which no slot of the block is free.
// base is the block's memory, locked.
bool TakeFromBlock(uint8_t* base, BlockTableEntry& entry, const SlotKind& kind, bool hintBlock,
                   uint16_t hintOffset, uint16_t* low, uint16_t* outOffset) {
    // Offsets are summed in 32 bits here, since the end of a block or the slot after a hint could
    // exceed what 16 bits hold.
    const uint32_t end = static_cast<uint32_t>(entry.wSlots) * kind.size;
    bool found = false;
    uint32_t next = static_cast<uint32_t>(hintOffset) + kind.size;
    // A hint that is not on a slot start is ignored, and the slot after it must lie wholly within
    // the block. This way leaves *low alone, as lower slots may still be free: with *low 2 and a
    // hint at slot 5, slot 6 is taken and *low stays 2.
    if (hintBlock && hintOffset % kind.size == 0 && next + kind.size <= end &&
        SlotNextOffset(base, static_cast<uint16_t>(next)) == kFreeSlot) {
        *outOffset = static_cast<uint16_t>(next);
        found = true;
    }
    // The scan may begin at *low because of the promise that nothing below it is free. With *low
    // 3, slots 3 and 4 taken and 5 free, it takes 5 and sets *low to 6.
    const uint16_t first = std::max(*low, kind.firstSlot);
    for (uint32_t off = static_cast<uint32_t>(first) * kind.size; !found && off < end; off += kind.size) {
        if (SlotNextOffset(base, static_cast<uint16_t>(off)) == kFreeSlot) {
            *outOffset = static_cast<uint16_t>(off);
            *low = static_cast<uint16_t>(off / kind.size + 1);
            found = true;
        }
    }
    // Held from here on, so that a slot taken before its record is written is not handed out twice.
    if (found) SlotNextOffset(base, *outOffset) = 0;
    if (found) {
        --entry.wFreeSlots;
    } else {
        // Callers test wFreeSlots after a failed try, and the zero makes them drop the block from
        // the room list.
        entry.wFreeSlots = 0; // the count was wrong: no slot of the block is free
        *low = entry.wSlots;
    }
    return found;
}

} // namespace

// For each table: the blocks whose entries count free slots, and per block the first slot that
// may be free. Rebuilt from the table when the table is not the one it was made for.
struct StoreRoom {
    // One for the line table and one for the run table. table and count tell which table, at which
    // length, the lists were made for.
    struct Kind {
        HGLOBAL table = 0;
        uint16_t count = 0;
        // Ordered, so that the next block with room after a given one can be found with
        // upper_bound.
        std::set<uint16_t> withRoom;
        // Indexed by block and counted in slots, not bytes. It is a lower bound: a value too small
        // merely lengthens the scan, one too large would hide a free slot.
        std::vector<uint16_t> low;
        // The table kept locked for the record locks, which come one by one and many: one lock
        // of it held here until the table grows or goes.
        HeldTable held{};
    };
    // Index 0 is for lines, 1 for runs.
    Kind kinds[2];
    LineSummaries lineSummaries;
    // Unlocks the tables, so the store room has to be deleted while the table handles are still
    // valid.
    ~StoreRoom() {
        for (Kind& k : kinds)
            if (k.held.entries) GlobalUnlock(k.held.table);
    }
};

namespace {

// The record locks read the held tables through the document without a call.
StoreRoom* MakeStoreRoom(DocContext* doc) {
    // Made on first need and then kept. When memory is short the result is null: slot takes then
    // search the table without it, while HoldTable fails.
    if (doc->lpStoreRoom) return doc->lpStoreRoom;
    doc->lpStoreRoom = new (std::nothrow) StoreRoom;
    if (doc->lpStoreRoom) {
        // These point into the store room itself and hold just as long as it lives;
        // DeleteStoreRoom clears them along with it.
        doc->lpLineTable = &doc->lpStoreRoom->kinds[0].held;
        doc->lpRunTable = &doc->lpStoreRoom->kinds[1].held;
    }
    return doc->lpStoreRoom;
}

void DeleteStoreRoom(DocContext* doc) {
    delete doc->lpStoreRoom;
    doc->lpStoreRoom = nullptr;
    doc->lpLineTable = doc->lpRunTable = nullptr;
}

// Takes the free counts from the table and starts each low at 0, which is true of any block; the
// takes raise it as they scan.
[[gnu::noinline]] void RebuildRoom(StoreRoom::Kind& room, HGLOBAL table, const BlockTable& entries) {
    room.table = table;
    room.count = entries.Count();
    room.withRoom.clear();
    room.low.assign(room.count, 0);
    // Blocks come in rising order, so the end of the set is the right place for each insert and no
    // search is needed.
    for (uint16_t d = 0; d < room.count; ++d)
        if (entries.Entry(d)->wFreeSlots > 0) room.withRoom.insert(room.withRoom.end(), d);
}

// Every slot taken asks: the room kept is nearly always the table's own.
inline StoreRoom::Kind* RoomOf(DocContext* doc, const SlotKind& kind, HGLOBAL table, BlockTable& entries) {
    // Null tells the caller to go through the table block by block instead.
    if (!doc || !MakeStoreRoom(doc)) return nullptr;
    StoreRoom::Kind& room = doc->lpStoreRoom->kinds[&kind == &kRunKind ? 1 : 0];
    // A new handle or a changed length means the lists describe another table. The test of low's
    // size also makes low[d] valid for each block of the table.
    if (room.table != table || room.count != entries.Count() || room.low.size() != entries.Count())
        RebuildRoom(room, table, entries);
    return &room;
}

} // namespace

// Without fMake nothing is created, and null means that no store room exists yet. The result
// points into the store room and goes when that is deleted.
LineSummaries* LineSummariesOf(DocContext* doc, bool fMake) {
    if (!doc) return nullptr;
    if (fMake) MakeStoreRoom(doc);
    return doc->lpStoreRoom ? &doc->lpStoreRoom->lineSummaries : nullptr;
}

namespace {

// Gives up the lock the store room holds on a table, before the table is moved or freed.
void DropHeldTable(DocContext* doc, HGLOBAL table) {
    // A reallocation may move the table and leave held.entries pointing at old memory. The emptied
    // record makes HoldTable lock the table anew when it is next asked.
    if (!doc || !doc->lpStoreRoom || !table) return;
    for (StoreRoom::Kind& k : doc->lpStoreRoom->kinds) {
        if (!k.held.entries || k.held.table != table) continue;
        GlobalUnlock(k.held.table);
        k.held = HeldTable{};
    }
}

// The entry of a block of a table that the store room keeps locked; null when the table cannot
// be locked or has no such block.
BlockTableEntry* HoldTable(DocContext* doc, bool runs, HGLOBAL table, uint16_t block) {
    if (!MakeStoreRoom(doc)) return nullptr;
    HeldTable& k = doc->lpStoreRoom->kinds[runs ? 1 : 0].held;
    // One table is held per kind, so a lock on a different one is given back first. If the new
    // lock fails, table and count become 0 and the range test below yields null for any block.
    if (k.table != table || !k.entries) {
        if (k.entries) GlobalUnlock(k.table);
        k.entries = static_cast<BlockTableEntry*>(GlobalLock(table));
        k.table = k.entries ? table : 0;
        k.count = k.entries ? static_cast<uint16_t>(GlobalSize(table) / sizeof(BlockTableEntry)) : 0;
    }
    return block < k.count ? &k.entries[block] : nullptr;
}

void NoteSlotFree(DocContext* doc, const SlotKind& kind, uint16_t block, uint16_t offset) {
    if (!doc || !doc->lpStoreRoom) return;
    StoreRoom::Kind& room = doc->lpStoreRoom->kinds[&kind == &kRunKind ? 1 : 0];
    // A block the lists do not cover is passed over; RebuildRoom reads its free count from the
    // table when the lengths differ.
    if (block >= room.low.size()) return;
    room.withRoom.insert(block);
    // Pulls the lower bound back so the freed slot can be found: with low 6, freeing slot 2 makes
    // it 2, while freeing slot 8 leaves it at 6.
    room.low[block] = std::min(room.low[block], static_cast<uint16_t>(offset / kind.size));
}

// The block must be locked and the slot taken, since the count is raised without a look at the old
// mark. The mark overwrites the record's next offset, so whoever walks a chain reads the link
// first.
void MarkSlotFree(DocContext* doc, const SlotKind& kind, BlockTableEntry* e, uint16_t block, uint16_t offset,
                  uint16_t* nextOffsetField) {
    *nextOffsetField = kFreeSlot;
    // With no table entry the slot is marked but not counted.
    if (!e) return;
    ++e->wFreeSlots;
    NoteSlotFree(doc, kind, block, offset);
}

// Returns the block unlocked, or 0 with nothing left allocated.
MemHandle NewStoreBlock(MemoryManager* heap, const SlotKind& kind) {
    MemHandle h = AllocBlock(heap, kind.blockBytes);
    if (!h) return 0;
    auto* base = static_cast<uint8_t*>(LockBlock(heap, h));
    if (!base) {
        FreeBlock(heap, h);
        return 0;
    }
    for (uint16_t i = 0; i < kind.slots; ++i) {
        auto off = static_cast<uint16_t>(i * kind.size);
        // Slots below firstSlot get 0 and so look taken to the scans, which keeps run slot 0 out
        // of use.
        SlotNextOffset(base, off) = i < kind.firstSlot ? 0 : kFreeSlot;
    }
    UnlockBlock(heap, h);
    return h;
}

// Adds a block to the table: the block first, then the longer table, each retried once after the
// emergency reserve is given up; on failure nothing is changed.
bool GrowTable(HWND hwnd, DocContext* doc, MemoryManager* heap, HGLOBAL* table, uint16_t* count,
               const SlotKind& kind) {
    // The block is made before the table is touched because it is easy to undo: if the table
    // cannot grow, FreeBlock is enough.
    MemHandle h = NewStoreBlock(heap, kind);
    if (!h) {
        ReleaseMemoryReserve(hwnd, doc);
        h = NewStoreBlock(heap, kind);
        if (!h) return false;
    }
    const DWORD bytes = static_cast<DWORD>(*count + 1) * sizeof(BlockTableEntry);
    // Both kinds of standing lock, the store room's and the shared one, must go before the
    // reallocation, after which the old entries pointer may be stale.
    DropHeldTable(doc, *table);
    LetGoOfTable(*table);
    // A null table means the store's first block, for which the table is allocated rather than
    // lengthened.
    HGLOBAL grown = *table ? GlobalReAlloc(*table, bytes, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!grown) {
        ReleaseMemoryReserve(hwnd, doc);
        grown = *table ? GlobalReAlloc(*table, bytes, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!grown) {
            // A failed reallocation leaves the old table as it was, so just the new block has to
            // go.
            FreeBlock(heap, h);
            return false;
        }
    }
    *table = grown;
    auto* entries = static_cast<BlockTableEntry*>(GlobalLock(grown));
    if (!entries) return false;
    // The free count leaves out the slots never handed out: a run block starts with one fewer than
    // it has slots, a line block with all of them.
    entries[*count] = BlockTableEntry{h, kind.slots, static_cast<uint16_t>(kind.slots - kind.firstSlot)};
    GlobalUnlock(grown);
    ++*count;
    return true;
}

// Takes slots one after another as single takes would, the table looked at and its room found
// once for all of them rather than once a slot.
class SlotTaker {
public:
    SlotTaker(HWND hwnd, DocContext* doc, MemoryManager* heap, HGLOBAL* table, uint16_t* count,
              const SlotKind& kind)
        : hwnd_(hwnd), doc_(doc), heap_(heap), table_(table), count_(count), kind_(kind) {}

    int16_t Take(uint16_t hintBlock, uint16_t hintOffset, uint16_t* outBlock, uint16_t* outOffset) {
        // The table is opened on the first take and again after each growth, because LetGo closes
        // it before the table may move.
        if (!entries_) {
            entries_.emplace(*table_);
            n_ = entries_->Count();
            room_ = n_ ? RoomOf(doc_, kind_, *table_, *entries_) : nullptr;
        }
        if (n_ && FindFree(hintBlock, hintOffset, outBlock, outOffset)) return 1;
        // The open table and the locked block are given up before Grow, which reallocates the
        // table they were read through.
        LetGo();
        return Grow(outBlock, outOffset);
    }
    // The slot right after one just taken from the block still locked, when it is free: what Take
    // gives for that hint first, without the way round the room list.
    bool TakeAfter(uint16_t block, uint16_t offset, uint16_t* outOffset) {
        // Works just while the block is still locked. After a growth base_ is null, so the next
        // slot goes through Take.
        if (!base_ || lockedBlock_ != block || block >= n_) return false;
        BlockTableEntry* e = entries_->Entry(block);
        const uint32_t next = static_cast<uint32_t>(offset) + kind_.size;
        // The same tests as the hint's way in TakeFromBlock, except for the slot start: the offset
        // came from a take and is on one already.
        if (!e || e->wFreeSlots == 0 || next + kind_.size > static_cast<uint32_t>(e->wSlots) * kind_.size ||
            SlotNextOffset(base_, static_cast<uint16_t>(next)) != kFreeSlot)
            return false;
        SlotNextOffset(base_, static_cast<uint16_t>(next)) = 0;
        --e->wFreeSlots;
        // The block's last slot is gone, so it leaves the room list as it would after Take;
        // otherwise later searches would try it in vain.
        if (room_ && e->wFreeSlots == 0 && block != fullBlock_) {
            room_->withRoom.erase(block);
            fullBlock_ = block;
        }
        *outOffset = static_cast<uint16_t>(next);
        return true;
    }
    ~SlotTaker() { LetGo(); }
    SlotTaker(const SlotTaker&) = delete;
    SlotTaker& operator=(const SlotTaker&) = delete;

private:
    // The block slots were taken from last stays locked for the takes after.
    uint8_t* Base(uint16_t d, const BlockTableEntry& e) {
        // Takes mostly stay in one block, and keeping it locked saves an unlock and a lock for
        // every slot. On a change of block the old one is unlocked first, through the handle kept
        // in locked_.
        if (base_ && lockedBlock_ == d) return base_;
        if (base_) UnlockBlock(heap_, locked_);
        base_ = static_cast<uint8_t*>(LockBlock(heap_, e.mhBlock));
        locked_ = e.mhBlock;
        lockedBlock_ = d;
        return base_;
    }
    void LetGo() {
        if (base_) UnlockBlock(heap_, locked_);
        base_ = nullptr;
        entries_.reset();
        // 0xFFFF can stand for no block: a 16-bit count puts the highest possible index at 0xFFFE.
        fullBlock_ = viaHint_ = via_ = 0xFFFF;
    }

    bool FindFree(uint16_t hintBlock, uint16_t hintOffset, uint16_t* outBlock, uint16_t* outOffset) {
        BlockTable& entries = *entries_;
        // A hint beyond the table is replaced by block 0, since the code below uses it as an
        // index.
        if (hintBlock >= n_) hintBlock = 0;
        if (room_) {
            StoreRoom::Kind* room = room_;
            // The hint's block, then the next with room after it, round to the first.
            auto take = [&](uint16_t d) {
                BlockTableEntry* e = entries.Entry(d);
                uint8_t* base = e->wFreeSlots > 0 ? Base(d, *e) : nullptr;
                const bool got =
                    base && TakeFromBlock(base, *e, kind_, d == hintBlock, hintOffset, &room->low[d], outOffset);
                // Covers both a block just used up and one whose count turned out wrong.
                // fullBlock_ spares a second erase of the same block.
                if (e->wFreeSlots == 0 && d != fullBlock_) {
                    room->withRoom.erase(d);
                    fullBlock_ = d;
                }
                if (got) *outBlock = d;
                return got;
            };
            if (take(hintBlock)) return true;
            // The room list only shrinks while slots are taken one after another: the block found
            // after the hint's last time is found again while it has room.
            if (hintBlock == viaHint_ && via_ != hintBlock && entries.Entry(via_)->wFreeSlots > 0 && take(via_))
                return true;
            // Every pass either returns or takes a block off the list, so the loop ends.
            while (!room->withRoom.empty()) {
                // With room in blocks 1, 4 and 7, a hint in 4 leads to 7, and a hint in 7 goes
                // round to 1.
                auto it = room->withRoom.upper_bound(hintBlock);
                if (it == room->withRoom.end()) it = room->withRoom.begin();
                const uint16_t d = *it;
                // The hint's own block has been tried above and gave nothing, so it is struck off
                // rather than tried again.
                if (d == hintBlock) {
                    room->withRoom.erase(it);
                    continue;
                }
                if (take(d)) {
                    viaHint_ = hintBlock;
                    via_ = d;
                    return true;
                }
                // Also drops a block that counts free slots but could not be locked. It returns to
                // the list when a slot in it is freed or the list is rebuilt.
                room->withRoom.erase(d);
            }
            return false;
        }
        // Without a store room every block is visited once, starting at the hint and going round:
        // of three blocks with the hint in 1, the order is 1, 2, 0. Take has made sure there is at
        // least one.
        uint16_t d = hintBlock;
        do {
            BlockTableEntry* e = entries.Entry(d);
            uint16_t low = 0;
            uint8_t* base = e->wFreeSlots > 0 ? Base(d, *e) : nullptr;
            if (base && TakeFromBlock(base, *e, kind_, d == hintBlock, hintOffset, &low, outOffset)) {
                *outBlock = d;
                return true;
            }
            d = static_cast<uint16_t>(d + 1 == n_ ? 0 : d + 1);
        } while (d != hintBlock);
        return false;
    }

    int16_t Grow(uint16_t* outBlock, uint16_t* outOffset) {
        uint16_t tableCount = 0;
        {
            // In a scope of its own so that this look at the table has ended before GrowTable
            // moves it.
            BlockTable entries(*table_);
            tableCount = entries.Count();
        }
        StoreRoom::Kind* room =
            doc_ && doc_->lpStoreRoom ? &doc_->lpStoreRoom->kinds[&kind_ == &kRunKind ? 1 : 0] : nullptr;
        // Has to be found out before the growth, which changes both the handle and the length
        // compared here.
        const bool inStep = room && room->table == *table_ && room->count == tableCount;
        if (!GrowTable(hwnd_, doc_, heap_, table_, &tableCount, kind_)) return 0;
        *count_ = tableCount;
        BlockTable entries(*table_);
        const auto d = static_cast<uint16_t>(tableCount - 1);
        // Lists that matched the old table are extended by the new block, which spares RoomOf a
        // full rebuild. Lists that did not match are left for RoomOf to remake.
        if (inStep) {
            room->table = *table_;
            room->count = tableCount;
            room->low.push_back(0);
            room->withRoom.insert(d);
        }
        BlockTableEntry* e = entries.Entry(d);
        room = RoomOf(doc_, kind_, *table_, entries);
        uint16_t low = 0;
        auto* base = e ? static_cast<uint8_t*>(LockBlock(heap_, e->mhBlock)) : nullptr;
        if (!base) return 0;
        // No hint is used in a new block, so the first usable slot is taken: slot 0 for lines,
        // slot 1 for runs.
        const bool got = TakeFromBlock(base, *e, kind_, false, 0, room ? &room->low[d] : &low, outOffset);
        UnlockBlock(heap_, e->mhBlock);
        if (!got) return 0;
        // Needed when the new block had a single usable slot, which this take has used up.
        if (room && e->wFreeSlots == 0) room->withRoom.erase(d);
        *outBlock = d;
        return 1;
    }

    HWND hwnd_;
    DocContext* doc_;
    MemoryManager* heap_;
    HGLOBAL* table_;
    uint16_t* count_;
    const SlotKind& kind_;
    std::optional<BlockTable> entries_;
    uint16_t n_ = 0;
    StoreRoom::Kind* room_ = nullptr;
    // A block found full was taken out of the room list: asking again would find nothing.
    uint16_t fullBlock_ = 0xFFFF;
    // The hint block of the last search that had to look elsewhere, and the block it found.
    uint16_t viaHint_ = 0xFFFF, via_ = 0xFFFF;
    uint8_t* base_ = nullptr;
    MemHandle locked_ = 0;
    // Has a meaning only while base_ is set.
    uint16_t lockedBlock_ = 0;
};

int16_t TakeSlot(HWND hwnd, DocContext* doc, MemoryManager* heap, HGLOBAL* table, uint16_t* count,
                 const SlotKind& kind, uint16_t hintBlock, uint16_t hintOffset, uint16_t* outBlock,
                 uint16_t* outOffset) {
    // The taker lives for this one statement, so its block and table are released before the
    // caller gets the slot.
    return SlotTaker(hwnd, doc, heap, table, count, kind).Take(hintBlock, hintOffset, outBlock, outOffset);
}

} // namespace

void MarkLineSlotFree(DocContext* doc, BlockTableEntry* entry, uint16_t block, uint16_t offset,
                      uint16_t* nextOffsetField) {
    MarkSlotFree(doc, kLineKind, entry, block, offset, nextOffsetField);
}

void MarkRunSlotFree(DocContext* doc, BlockTableEntry* entry, uint16_t block, uint16_t offset,
                     uint16_t* nextOffsetField) {
    MarkSlotFree(doc, kRunKind, entry, block, offset, nextOffsetField);
}

int16_t TakeLineSlot(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t hintBlock,
                     uint16_t hintOffset, uint16_t* outBlock, uint16_t* outOffset) {
    return TakeSlot(hwnd, doc, heap, &doc->hglbLineTable, &es->wLineBlockCount, kLineKind, hintBlock,
                    hintOffset, outBlock, outOffset);
}

int16_t TakeRunSlot(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint32_t hint,
                    uint16_t* outBlock, uint16_t* outOffset) {
    return TakeSlot(hwnd, doc, heap, &doc->hglbRunTable, &es->wRunBlockCount, kRunKind, PosBlock(hint),
                    PosOffset(hint), outBlock, outOffset);
}

namespace {

// Returns how many slots were taken. Those before a failure stay taken and stand at the front of
// out, for the caller to use or give back.
size_t TakeSlotsAsFar(HWND hwnd, DocContext* doc, MemoryManager* heap, HGLOBAL* table, uint16_t* count,
                      const SlotKind& kind, const uint32_t* hints, size_t n, uint32_t* out) {
    SlotTaker taker(hwnd, doc, heap, table, count, kind);
    for (size_t i = 0; i < n; ++i) {
        // kHintTakenBefore asks for the slot after the one taken just before: if the first take
        // gives slot 3, two such hints give 4 and 5 when these are free. The first hint has no
        // predecessor and is used as it stands.
        const uint32_t hint = hints[i] == kHintTakenBefore && i ? out[i - 1] : hints[i];
        uint16_t b = 0, o = 0;
        if (hints[i] == kHintTakenBefore && i && taker.TakeAfter(PosBlock(hint), PosOffset(hint), &o)) {
            out[i] = PackPos(PosBlock(hint), o);
            continue;
        }
        if (!taker.Take(PosBlock(hint), PosOffset(hint), &b, &o)) return i;
        out[i] = PackPos(b, o);
    }
    return n;
}

// All or nothing: when one take fails, the slots already taken are given back. Blocks added on the
// way stay in the table as free room.
int16_t TakeSlots(HWND hwnd, DocContext* doc, MemoryManager* heap, HGLOBAL* table, uint16_t* count,
                  const SlotKind& kind, const uint32_t* hints, size_t n, uint32_t* out) {
    const size_t got = TakeSlotsAsFar(hwnd, doc, heap, table, count, kind, hints, n, out);
    if (got == n) return 1;
    GiveBackSlots(doc, heap, &kind == &kRunKind, out, got);
    return 0;
}

} // namespace

int16_t TakeLineSlots(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const uint32_t* hints,
                      size_t n, uint32_t* out) {
    return TakeSlots(hwnd, doc, heap, &doc->hglbLineTable, &es->wLineBlockCount, kLineKind, hints, n, out);
}

int16_t TakeRunSlots(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, const uint32_t* hints,
                     size_t n, uint32_t* out) {
    return TakeSlots(hwnd, doc, heap, &doc->hglbRunTable, &es->wRunBlockCount, kRunKind, hints, n, out);
}

// Unlike TakeRunSlots this keeps a partial result; the return value says how much of out is valid.
size_t TakeRunSlotsAsFar(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                         const uint32_t* hints, size_t n, uint32_t* out) {
    return TakeSlotsAsFar(hwnd, doc, heap, &doc->hglbRunTable, &es->wRunBlockCount, kRunKind, hints, n, out);
}

void GiveBackSlots(DocContext* doc, MemoryManager* heap, bool runs, const uint32_t* at, size_t n) {
    if (!n) return;
    BlockTable table(runs ? doc->hglbRunTable : doc->hglbLineTable);
    for (size_t i = 0; i < n; ++i) {
        const uint16_t b = PosBlock(at[i]), o = PosOffset(at[i]);
        BlockTableEntry* e = table.Entry(b);
        if (!e) continue;
        // A slot whose block cannot be locked stays taken, mark and count alike, so the two still
        // agree.
        if (auto* base = static_cast<uint8_t*>(LockBlock(heap, e->mhBlock))) {
            MarkSlotFree(doc, runs ? kRunKind : kLineKind, e, b, o, &SlotNextOffset(base, o));
            UnlockBlock(heap, e->mhBlock);
        }
    }
}

// Puts the records, in order, before the line at block and offset. Their slots must have been
// taken already; link fields in the given records are ignored and set here.
int16_t LinkLineRecords(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset, const uint32_t* at,
                        const LineRecord* records, size_t n) {
    if (!n) return 1;
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* g = lines.At(block, offset);
    if (!g) return 0;
    const uint32_t before = PackPos(g->wPrevBlock, g->wPrevOffset), after = PackPos(block, offset);
    for (size_t i = 0; i < n; ++i) {
        LineRecord* l = lines.At(PosBlock(at[i]), PosOffset(at[i]));
        if (!l) return 0;
        // For new lines A and B between P and G, A gets P and B as neighbours, and B gets A and G.
        const uint32_t prev = i ? at[i - 1] : before, next = i + 1 < n ? at[i + 1] : after;
        *l = records[i];
        l->wPrevBlock = PosBlock(prev);
        l->wPrevOffset = PosOffset(prev);
        l->wNextBlock = PosBlock(next);
        l->wNextOffset = PosOffset(next);
    }
    // The old neighbours are changed last. Up to here they still link to each other, so a failure
    // in the loop leaves the chain as it was.
    LineRecord* p = lines.At(PosBlock(before), PosOffset(before));
    if (!p) return 0;
    p->wNextBlock = PosBlock(at[0]);
    p->wNextOffset = PosOffset(at[0]);
    // In a ring of one line this is the same record as p. That works because one step sets its
    // next link and the other its previous link.
    LineRecord* q = lines.At(block, offset);
    if (!q) return 0;
    q->wPrevBlock = PosBlock(at[n - 1]);
    q->wPrevOffset = PosOffset(at[n - 1]);
    return 1;
}

int16_t InsertLineRecord(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint32_t hint,
                         uint16_t block, uint16_t offset, uint16_t* outBlock, uint16_t* outOffset) {
    // A trial lock: a bad position is found out before a slot is taken for it.
    if (!LockLineRecord(doc, heap, block, offset)) return 0;
    UnlockLineRecord(doc, heap, block);
    uint16_t nb = 0, no = 0;
    if (!TakeLineSlot(hwnd, doc, es, heap, PosBlock(hint), PosOffset(hint), &nb, &no)) return 0;
    // The three records are mostly in one block, held by the first lock: the others count on it.
    LineRecord* g = LockLineRecord(doc, heap, block, offset);
    if (!g) return 0;
    LineRecord* fresh = LockLineRecord(doc, heap, nb, no);
    if (!fresh) {
        UnlockLineRecord(doc, heap, block);
        return 0;
    }
    // Read before g's own previous link is overwritten below; the line in front is reachable
    // through it alone.
    const uint16_t pb = g->wPrevBlock, po = g->wPrevOffset;
    *fresh = LineRecord{};
    fresh->wNextBlock = block;
    fresh->wNextOffset = offset;
    fresh->wPrevBlock = pb;
    fresh->wPrevOffset = po;
    g->wPrevBlock = nb;
    g->wPrevOffset = no;
    // If g was the sole line, its previous line is g itself: its next and previous links then both
    // lead to the new record, which has g on either side.
    if (LineRecord* p = LockLineRecord(doc, heap, pb, po)) {
        p->wNextBlock = nb;
        p->wNextOffset = no;
        UnlockLineRecord(doc, heap, pb);
    }
    // Each unlock answers one lock above, even where the blocks are the same.
    UnlockLineRecord(doc, heap, nb);
    UnlockLineRecord(doc, heap, block);
    *outBlock = nb;
    *outOffset = no;
    return 1;
}

// Takes out the line in front of the given one, with its text, paragraph data and runs, and
// returns its height, or 0 when nothing was removed. dwLineCount is not touched here.
uint16_t RemoveLineRecordBefore(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset,
                                int16_t* outPageEnd) {
    if (outPageEnd) *outPageEnd = 0;
    // One cursor per record, because the line, the one removed and the one before that are in use
    // together and may lie in different blocks.
    LineCursor lc(heap, doc->hglbLineTable), rc(heap, doc->hglbLineTable), qc(heap, doc->hglbLineTable);
    LineRecord* l = lc.At(block, offset);
    if (!l) return 0;
    const uint16_t rb = l->wPrevBlock, ro = l->wPrevOffset;
    // The document's last line is never removed, nor a line from a chain of one.
    if ((rb == 0 && ro == 0) || (rb == block && ro == offset)) return 0;
    LineRecord* r = rc.At(rb, ro);
    if (!r) return 0;
    // Height and page end are read while the record is still whole.
    const uint16_t height = LineHeight(*r);
    if (outPageEnd) *outPageEnd = IsPageEnd(*r) ? 1 : 0;
    if (r->mhText) FreeBlock(heap, r->mhText);
    // The handle counts as paragraph data to be freed only when LF_PARADATA is set.
    if (r->mhParaData && (r->fLineFlags & LF_PARADATA)) FreeBlock(heap, r->mhParaData);
    if (r->wFirstRunOffset != 0) {
        RunCursor runs(heap, doc->hglbRunTable);
        BlockTable runTable(doc->hglbRunTable);
        uint16_t b = r->wFirstRunBlock, o = r->wFirstRunOffset;
        // The limit ends the walk even if the chain runs in a circle, and a run already marked
        // free ends it too.
        for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
            TextRun* run = runs.At(b, o);
            if (!run || run->wNextOffset == kFreeSlot) break;
            // Read first, since MarkSlotFree writes its mark over wNextOffset.
            const uint16_t nb = run->wNextBlock, no = run->wNextOffset;
            // Runs that layout moved to another line are no longer in this chain.
            ReleaseRunObject(doc, heap, *run);
            MarkSlotFree(doc, kRunKind, runTable.Entry(b), b, o, &run->wNextOffset);
            b = nb;
            o = no;
        }
    }
    const uint16_t qb = r->wPrevBlock, qo = r->wPrevOffset;
    {
        BlockTable lineTable(doc->hglbLineTable);
        MarkSlotFree(doc, kLineKind, lineTable.Entry(rb), rb, ro, &r->wNextOffset);
    }
    // Closes the gap: Q, R, L becomes Q, L. With two lines Q is L itself, which ends up linked to
    // itself on both sides.
    l->wPrevBlock = qb;
    l->wPrevOffset = qo;
    if (LineRecord* q = qc.At(qb, qo)) {
        q->wNextBlock = block;
        q->wNextOffset = offset;
    }
    return height;
}

// With fFirst the new run becomes the head of the line's chain, and block and offset are not used;
// otherwise it goes after the run found there. The line's record is written through the pointer,
// so the caller must hold it locked.
int16_t InsertRunRecord(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                        uint32_t hint, uint16_t block, uint16_t offset, uint16_t* outBlock,
                        uint16_t* outOffset, int16_t fFirst, std::optional<uint16_t> caretStyled) {
    if (!line) return 0;
    uint16_t nb = 0, no = 0;
    if (!TakeRunSlot(hwnd, doc, es, heap, hint, &nb, &no)) return 0;
    RunCursor nc(heap, doc->hglbRunTable), rc(heap, doc->hglbRunTable);
    TextRun* fresh = nc.At(nb, no);
    if (!fresh) return 0;
    *fresh = TextRun{};
    if (caretStyled) GiveCaretStyle(es, *fresh, *caretStyled);
    if (fFirst) {
        // The new run takes over the old head, or the 0 offset of an empty chain, before the line
        // is pointed at it.
        fresh->wNextBlock = line->wFirstRunBlock;
        fresh->wNextOffset = line->wFirstRunOffset;
        line->wFirstRunBlock = nb;
        line->wFirstRunOffset = no;
    } else {
        // The run before is mostly in the fresh one's block, which is locked already.
        TextRun* r = (block == nb ? nc : rc).At(block, offset);
        // Nothing links to the new run yet, so marking its slot free undoes the take.
        if (!r) {
            BlockTable runTable(doc->hglbRunTable);
            MarkSlotFree(doc, kRunKind, runTable.Entry(nb), nb, no, &fresh->wNextOffset);
            return 0;
        }
        fresh->wNextBlock = r->wNextBlock;
        fresh->wNextOffset = r->wNextOffset;
        r->wNextBlock = nb;
        r->wNextOffset = no;
    }
    *outBlock = nb;
    *outOffset = no;
    return 1;
}

namespace {

// The new line's record, locked; its block and offset go to *nb and *no.
LineRecord* MakeLineRecord(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint32_t prev,
                           uint16_t gb, uint16_t go, MemHandle ruler, uint16_t flags, uint16_t* nb,
                           uint16_t* no) {
    if (!InsertLineRecord(hwnd, doc, es, heap, prev, gb, go, nb, no)) return nullptr;
    // Counted once the record is in the chain, whatever happens to the lock below.
    ++es->dwLineCount;
    // InsertLineRecord has released its own locks. The one taken here passes to the caller, who
    // must unlock block *nb.
    LineRecord* fresh = LockLineRecord(doc, heap, *nb, *no);
    if (!fresh) return nullptr;
    fresh->UsedLen = 0;
    fresh->mhText = 0;
    fresh->wFirstRunBlock = fresh->wFirstRunOffset = 0;
    fresh->wAscent = fresh->wDescent = 0;
    fresh->bLineMark = fresh->bLineState = 0;
    fresh->mhParaData = 0;
    fresh->dwLineReserved = 0;
    fresh->fLineFlags = flags;
    fresh->mhRuler = ruler;
    return fresh;
}

} // namespace

// Adds a line before the given one, or after it with fAfter, and has SplitMergeRuns make its runs.
// On success block and offset name the new line; on failure they keep their old values.
int16_t SplitRunAt(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection*, PageSetup*,
                   uint16_t* block, uint16_t* offset, uint32_t, uint32_t, MemHandle ruler, uint16_t flags,
                   int16_t fAfter) {
    uint16_t gb = *block, go = *offset;
    uint16_t lineHeight = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* l = lines.At(gb, go);
        if (!l) return 0;
        lineHeight = LineHeight(*l);
        // A record can only be inserted before another, so inserting after a line means inserting
        // before the one that follows.
        if (fAfter) {
            gb = l->wNextBlock;
            go = l->wNextOffset;
        }
    }
    uint16_t nb = 0, no = 0;
    // The hint is the current line in both cases, which puts the new record beside it when that
    // slot is free.
    LineRecord* fresh = MakeLineRecord(hwnd, doc, es, heap, PackPos(*block, *offset), gb, go, ruler, flags, &nb, &no);
    if (!fresh) return 0;
    es->wCaretObject = 0;
    // The line stays in the chain when its run cannot be made.
    const bool run = SplitMergeRuns(hwnd, doc, es, heap, fresh, 0) != 0;
    // Read while the record is still locked, and after the runs were made.
    const uint16_t height = LineHeight(*fresh);
    UnlockLineRecord(doc, heap, nb);
    if (!run) return 0;
    *block = nb;
    *offset = no;
    if (fAfter) {
        ++es->dwCaretLine;
        // The caret's top moves down if both lines fit the view. With top 100, both heights 20 and
        // bottom 150, 140 fits: the top becomes 120 and the origin drops by 20. With bottom 130
        // both stay as they are.
        if (es->wCaretLineTop + height + lineHeight <= es->rcView.bottom) {
            es->wCaretLineTop = static_cast<int16_t>(es->wCaretLineTop + height);
            Int64SubShortInPlace(&es->qwViewOrigin, height);
        }
    }
    return 1;
}

// Like SplitRunAt before a line, but without a run and without touching the caret: the line's
// chain stays empty until a run is inserted. Block and offset go in as the line to insert before
// and come out as the new one.
int16_t InsertBareLine(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t* block,
                       uint16_t* offset, MemHandle ruler, uint16_t flags) {
    uint16_t nb = 0, no = 0;
    const uint32_t at = PackPos(*block, *offset);
    if (!MakeLineRecord(hwnd, doc, es, heap, at, *block, *offset, ruler, flags, &nb, &no)) return 0;
    UnlockLineRecord(doc, heap, nb);
    *block = nb;
    *offset = no;
    return 1;
}

namespace record_lock {

// The path of a record lock whose table is not held yet, or whose record cannot be had.
void* LockSlow(DocContext* doc, MemoryManager* heap, bool runs, uint16_t block, uint16_t offset) {
    if (!doc || !LineStoreExists(doc, heap)) return nullptr;
    const size_t size = runs ? sizeof(TextRun) : sizeof(LineRecord);
    const size_t first = runs ? size : 0; // run slot 0 is never a run
    // Leaves the table held in the store room, where later record locks find it.
    BlockTableEntry* e = HoldTable(doc, runs, runs ? doc->hglbRunTable : doc->hglbLineTable, block);
    const bool onStart = runs ? OnRecordStart<TextRun>(offset) : OnRecordStart<LineRecord>(offset);
    // The offset must be on a record start and inside the block, and for runs past slot 0;
    // anything else gives null without a lock to undo.
    if (!e || !onStart || offset < first || offset >= e->wSlots * size) return nullptr;
    auto* base = static_cast<uint8_t*>(LockBlock(heap, e->mhBlock));
    if (!base) return nullptr;
    (runs ? doc->wRunBlock : doc->wLineBlock) = block;
    return base + offset;
}

// Answers one successful lock of a record in the block. The block's handle is looked up in the
// table again, so the block number is all that is needed.
void UnlockSlow(DocContext* doc, MemoryManager* heap, bool runs, uint16_t block) {
    const HGLOBAL table = runs ? doc->hglbRunTable : doc->hglbLineTable;
    if (!table) return;
    if (BlockTableEntry* e = HoldTable(doc, runs, table, block)) UnlockBlock(heap, e->mhBlock);
}

} // namespace record_lock

// Both tables and at least one heap segment are required; null arguments give false.
bool LineStoreExists(const DocContext* doc, const MemoryManager* heap) {
    return doc && heap && doc->hglbLineTable && doc->hglbRunTable && heap->wSegCount > 0;
}

int16_t CreateLineStore(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap) {
    // The old store room goes first, as its lists and held locks belong to earlier tables.
    DeleteStoreRoom(doc);
    es->wLineBlockCount = 0;
    es->wRunBlockCount = 0;
    // The handles are overwritten, not freed, so an earlier store must have gone through
    // FreeLineStore first.
    doc->hglbLineTable = 0;
    doc->hglbRunTable = 0;
    if (!GrowTable(hwnd, doc, heap, &doc->hglbLineTable, &es->wLineBlockCount, kLineKind)) return 0;
    if (!GrowTable(hwnd, doc, heap, &doc->hglbRunTable, &es->wRunBlockCount, kRunKind)) return 0;
    // Slot 0 of line block 0 is the last line, linked to itself.
    uint16_t lb = 0, lo = 0;
    {
        BlockTable table(doc->hglbLineTable);
        BlockTableEntry* e = table.Entry(0);
        auto* base = static_cast<uint8_t*>(LockBlock(heap, e->mhBlock));
        if (!base) return 0;
        // This slot is taken by hand rather than through TakeSlot, because the last line must be
        // at block 0, offset 0. The count is lowered here, and the record written next replaces
        // the free mark.
        --e->wFreeSlots;
        *reinterpret_cast<LineRecord*>(base) = LineRecord{};
        UnlockBlock(heap, e->mhBlock);
    }
    // The last line owns one byte of text, the fill character, which agrees with the UsedLen of 1
    // set below.
    MemHandle text = GrowBlock16(hwnd, doc, heap, 0, 1);
    if (!text) return 0;
    if (auto* bytes = static_cast<uint8_t*>(LockBlock(heap, text))) {
        bytes[0] = es->wFillChar;
        UnlockBlock(heap, text);
    }
    LineCursor lines(heap, doc->hglbLineTable);
    LineRecord* last = lines.At(lb, lo);
    if (!last) return 0;
    last->mhText = text;
    last->UsedLen = 1;
    last->fLineFlags = LF_VISIBLE | LF_HARDEND;
    uint16_t rb = 0, ro = 0;
    // Hint 0 names slot 0 of block 0, so the run lands in the slot after it, the first one usable
    // for runs.
    if (!InsertRunRecord(hwnd, doc, es, heap, last, 0, 0, 0, &rb, &ro, 1)) return 0;
    RunCursor runs(heap, doc->hglbRunTable);
    if (TextRun* run = runs.At(rb, ro)) {
        run->wKind = RK_TEXT;
        // The single run spans the line's one character.
        run->wStyleLen = 1;
    }
    es->dwLineCount = 1;
    return 1;
}

void FreeLineStore(DocContext* doc, EditState* es) {
    // The blocks themselves go with the memory manager.
    DeleteStoreRoom(doc);
    // The store room's locks went with it above; now the shared locks are let go, and after that
    // the tables are freed. A null table is passed over, so a store that was created only in part
    // can be freed too.
    LetGoOfTable(doc->hglbRunTable);
    LetGoOfTable(doc->hglbLineTable);
    if (doc->hglbRunTable) GlobalFree(doc->hglbRunTable);
    if (doc->hglbLineTable) GlobalFree(doc->hglbLineTable);
    doc->hglbRunTable = doc->hglbLineTable = 0;
    doc->lpLineTable = doc->lpLineBlock = doc->lpRunTable = doc->lpRunBlock = nullptr;
    es->wLineBlockCount = es->wRunBlockCount = 0;
}

} // namespace kw::rtc
