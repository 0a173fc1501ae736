#pragma once
// Reaching LineRecords and TextRuns: a cursor looks at a block table when it is first used and keeps
// at most one block of it locked, switching when a link names another block. Record pointers are
// valid until the cursor moves to another block or is released. A locked table cannot grow, so a
// cursor is released before a slot is taken.
#include <cstdint>
#include <optional>
#include <type_traits>

#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// A block table is looked at by every cursor and every walk, many times a line: it stays locked
// from its first look until it grows or goes, and the looks share that lock. When it is let go of
// while looks are open, the lock stays until the last of them ends, as their own locks would have
// kept the table where it is. The tables of a few documents at a time are kept so.
namespace table_look {
struct TableLock {
    win16::HGLOBAL table;
    BlockTableEntry* entries;
    uint16_t count;
    uint32_t looks;
    bool letGo;
};
constexpr uint8_t kTableLocks = 16;
KW_RTC_API extern TableLock tableLocks[kTableLocks];
// The places of the two tables looked at last (a line's and a run's, mostly), 1-based, 0 for none:
// a look at one of them takes no search.
KW_RTC_API extern uint8_t recentLooks[2];
} // namespace table_look

class KW_RTC_API BlockTable {
public:
    explicit BlockTable(win16::HGLOBAL table) { Look(table); }
    ~BlockTable() { Drop(); }
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;

    BlockTableEntry* Entry(uint16_t index) const { return index < count_ ? &entries_[index] : nullptr; }
    uint16_t Count() const { return count_; }

private:
    template <class Record> friend class StoreCursor;
    // Not looking at any table, as a cursor's look is before its first use.
    BlockTable() = default;
    bool Looking() const { return looking_; }
    void Look(win16::HGLOBAL table) {
        using namespace table_look;
        table_ = table;
        looking_ = true;
        for (uint8_t place : recentLooks) {
            if (!place) continue;
            TableLock& l = tableLocks[place - 1];
            if (l.table != table || !table || l.letGo) continue;
            entries_ = l.entries;
            count_ = l.count;
            ++l.looks;
            shared_ = place;
            return;
        }
        Open();
    }
    void Drop() {
        if (shared_) {
            table_look::TableLock& l = table_look::tableLocks[shared_ - 1];
            if (--l.looks == 0 && l.letGo) Close();
        } else if (entries_) {
            Close();
        }
        entries_ = nullptr;
        count_ = 0;
        shared_ = 0;
        looking_ = false;
    }
    void Open();
    void Close();
    win16::HGLOBAL table_ = 0;
    BlockTableEntry* entries_ = nullptr;
    uint16_t count_ = 0;
    uint8_t shared_ = 0; // 1 + the place of the lock the table keeps while it is looked at, or 0
    bool looking_ = false;
};

// The most runs a walk along one line can pass: a chain that goes on longer links back into
// itself (a damaged chain, or a zero-length run naming itself) and the walk stops there.
inline uint32_t RunWalkLimit(win16::HGLOBAL runTable) {
    BlockTable table(runTable);
    return static_cast<uint32_t>(table.Count()) * kRunSlots;
}

// The most lines a walk along the document can pass, for the same reason.
inline uint32_t LineWalkLimit(win16::HGLOBAL lineTable) {
    BlockTable table(lineTable);
    return static_cast<uint32_t>(table.Count()) * kLineSlots;
}

template <class Record> class StoreCursor {
public:
    StoreCursor(MemoryManager* heap, win16::HGLOBAL table) : heap_(heap), tableHandle_(table) {}
    // A cursor that only reads leaves the segments it passes as clean as they were.
    struct ToRead {};
    StoreCursor(MemoryManager* heap, win16::HGLOBAL table, ToRead) : StoreCursor(heap, table) { toRead_ = true; }
    ~StoreCursor() { Release(); }
    StoreCursor(const StoreCursor&) = delete;
    StoreCursor& operator=(const StoreCursor&) = delete;

    // The record at (block, offset), or null when the block cannot be had or the offset is no slot.
    Record* At(uint16_t block, uint16_t offset) {
        if (block != block_) {
            ReleaseBlock();
            BlockTableEntry* entry = Entry(block);
            if (!entry || !heap_) return nullptr;
            base_ = toRead_ ? static_cast<uint8_t*>(const_cast<void*>(LockBlockToRead(heap_, entry->mhBlock)))
                            : static_cast<uint8_t*>(LockBlock(heap_, entry->mhBlock));
            if (!base_) return nullptr;
            block_ = block;
            mhBlock_ = entry->mhBlock;
            end_ = entry->wSlots * static_cast<uint32_t>(sizeof(Record));
        }
        if (offset >= end_ || !OnRecordStart<Record>(offset)) return nullptr;
        return reinterpret_cast<Record*>(base_ + offset);
    }
    // Unlocks the block and the table; the cursor locks them again when it is used.
    void Release() {
        ReleaseBlock();
        if (table_.Looking()) table_.Drop();
    }
    BlockTableEntry* Entry(uint16_t block) {
        if (!table_.Looking()) table_.Look(tableHandle_);
        return table_.Entry(block);
    }
    // RunWalkLimit or LineWalkLimit of the cursor's table, from the look the cursor holds anyway.
    uint32_t WalkLimit() {
        Entry(0);
        constexpr uint16_t slots = std::is_same_v<Record, TextRun> ? kRunSlots : kLineSlots;
        return static_cast<uint32_t>(table_.Count()) * slots;
    }

private:
    void ReleaseBlock() {
        if (base_) UnlockBlock(heap_, mhBlock_);
        base_ = nullptr;
        block_ = kNone;
    }
    static constexpr uint16_t kNone = 0xFFFF;
    MemoryManager* heap_;
    win16::HGLOBAL tableHandle_;
    BlockTable table_;
    uint16_t block_ = kNone;
    MemHandle mhBlock_ = 0;
    uint32_t end_ = 0; // the bytes of the block's slots
    uint8_t* base_ = nullptr;
    bool toRead_ = false;
};

using LineCursor = StoreCursor<LineRecord>;
using RunCursor = StoreCursor<TextRun>;

} // namespace kw::rtc
