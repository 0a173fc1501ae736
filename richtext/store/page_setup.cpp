/*
 * Keeps a growable array of use-counted page set-ups in a movable global block, one entry per key
 * in use. Acquiring a key either shares its live entry or claims a slot, and the returned index is
 * what the other functions take. Entries are copied in and out under a short lock, so no pointer
 * into the array leaves this code. The last release destroys the printer contexts and the DEVMODE
 * block but leaves the slot in place for reuse, which keeps other indexes valid.
 */
#include "richtext/store/page_setup.h"

#include <cstring>

namespace kw::rtc {

using namespace win16;

namespace {

constexpr UINT kTableFlags = GMEM_MOVEABLE | GMEM_DDESHARE;

// The locked entry array when the index names an entry; every caller unlocks it.
PageSetupTableEntry* LockEntries(PageSetupTable* table) {
    if (!table || !table->hglbEntries) return nullptr;
    return static_cast<PageSetupTableEntry*>(GlobalLock(table->hglbEntries));
}

// The use count is not looked at, so a released slot still passes. The index 0xFFFF from a failed
// acquire does not, as wCount stops at 0xFFFE.
bool ValidIndex(const PageSetupTable* table, uint16_t index) {
    return table && index < table->wCount;
}

} // namespace

void PageSetupTableInit(PageSetupTable* table) {
    table->wCount = 0;
    table->hglbEntries = 0;
}

// Use counts are ignored here: whatever the entries still hold is destroyed. The table ends up as
// after PageSetupTableInit, so a second call does nothing.
void PageSetupTableFree(PageSetupTable* table) {
    if (!table) return;
    if (PageSetupTableEntry* entries = LockEntries(table)) {
        for (uint16_t i = 0; i < table->wCount; ++i) {
            PageSetupTableEntry& e = entries[i];
            if (e.hdcPrinter) DeleteDC(e.hdcPrinter);
            if (e.hicPrinter) DeleteDC(e.hicPrinter);
            if (e.setup.hglbDevMode) GlobalFree(e.setup.hglbDevMode);
        }
        GlobalUnlock(table->hglbEntries);
    }
    if (table->hglbEntries) GlobalFree(table->hglbEntries);
    table->hglbEntries = 0;
    table->wCount = 0;
}

int16_t PageSetupAcquire(uint16_t key, uint16_t* index, PageSetupTable* table) {
    *index = 0xFFFF;
    if (!table) return -1;
    uint16_t freeSlot = 0xFFFF;
    if (PageSetupTableEntry* entries = LockEntries(table)) {
        for (uint16_t i = 0; i < table->wCount; ++i) {
            // Key 0 is a module handle like any other: only the use count marks a free entry.
            if (entries[i].wUseCount != 0 && entries[i].wKey == key) {
                entries[i].wUseCount += 1;
                GlobalUnlock(table->hglbEntries);
                *index = i;
                return 0;
            }
            // The search goes on past a free slot, since the key may be live further along. The
            // last free slot wins: with slots 1 and 2 free of three, slot 2 is taken.
            if (entries[i].wUseCount == 0) freeSlot = i;
        }
        GlobalUnlock(table->hglbEntries);
    }
    uint16_t slot = freeSlot;
    if (slot == 0xFFFF) {
        if (table->wCount == 0xFFFE) return -1;
        // Growth is by one entry: with two 120-byte entries present, 360 bytes are asked for.
        const DWORD bytes = static_cast<DWORD>(table->wCount + 1) * sizeof(PageSetupTableEntry);
        HGLOBAL grown = table->hglbEntries ? GlobalReAlloc(table->hglbEntries, bytes, kTableFlags)
                                           : GlobalAlloc(kTableFlags, bytes);
        if (!grown) return -1;
        // Reallocation may return another handle, so it is stored at once. On failure the old
        // handle and count are still untouched.
        table->hglbEntries = grown;
        slot = table->wCount;
        table->wCount += 1;
    }
    PageSetupTableEntry* entries = LockEntries(table);
    if (!entries) return -1;
    // A reused slot still has its former user's set-up, and fresh global memory is not zeroed by
    // these flags.
    std::memset(&entries[slot], 0, sizeof entries[slot]);
    entries[slot].wKey = key;
    entries[slot].wUseCount = 1;
    GlobalUnlock(table->hglbEntries);
    *index = slot;
    return 1;
}

// The DEVMODE handle is copied as a plain value, so the entry still owns the block and the reader
// must not free it.
void ReadPageSetup(uint16_t index, PageSetup* dst, PageSetupTable* table) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) {
        std::memset(dst, 0, sizeof *dst);
        return;
    }
    std::memcpy(dst, &entries[index].setup, sizeof *dst);
    GlobalUnlock(table->hglbEntries);
}

void WritePageSetup(uint16_t index, const PageSetup* src, PageSetupTable* table) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) return;
    std::memcpy(&entries[index].setup, src, sizeof *src);
    GlobalUnlock(table->hglbEntries);
}

bool PageSetupEntryAt(uint16_t index, PageSetupTable* table, PageSetupTableEntry* out) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) return false;
    std::memcpy(out, &entries[index], sizeof *out);
    GlobalUnlock(table->hglbEntries);
    return true;
}

// The entry takes over both contexts and deletes them on its last release. Handles already there
// are overwritten without being deleted, so PageSetupDeleteDCs has to come first if it holds any.
bool PageSetupSetCachedDCs(uint16_t index, PageSetupTable* table, HDC hdc, HDC hic) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) return false;
    entries[index].hdcPrinter = hdc;
    entries[index].hicPrinter = hic;
    GlobalUnlock(table->hglbEntries);
    return true;
}

void PageSetupDeleteDCs(uint16_t index, PageSetupTable* table) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) return;
    PageSetupTableEntry& e = entries[index];
    if (e.hdcPrinter) DeleteDC(e.hdcPrinter);
    if (e.hicPrinter) DeleteDC(e.hicPrinter);
    // Zeroed so that a later release or table free does not delete the same contexts again.
    e.hdcPrinter = e.hicPrinter = 0;
    GlobalUnlock(table->hglbEntries);
}

int16_t PageSetupRelease(uint16_t index, PageSetupTable* table) {
    PageSetupTableEntry* entries = ValidIndex(table, index) ? LockEntries(table) : nullptr;
    if (!entries) return 0;
    PageSetupTableEntry& e = entries[index];
    int16_t freed = 0;
    // Releasing an entry that is already free returns 0 and does not wrap the count to 65535.
    if (e.wUseCount > 0) {
        e.wUseCount -= 1;
        if (e.wUseCount == 0) {
            if (e.hdcPrinter) DeleteDC(e.hdcPrinter);
            if (e.hicPrinter) DeleteDC(e.hicPrinter);
            if (e.setup.hglbDevMode) GlobalFree(e.setup.hglbDevMode);
            e.hdcPrinter = e.hicPrinter = 0;
            e.setup.hglbDevMode = 0;
            e.wKey = 0;
            freed = 1;
        }
    }
    GlobalUnlock(table->hglbEntries);
    return freed;
}

} // namespace kw::rtc
