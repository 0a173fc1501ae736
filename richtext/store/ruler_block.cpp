/*
 * Builds a movable block holding a line's ruler for use outside the store, with the indents filled
 * in when the ruler names none. The result starts with a count byte and a spare byte, followed by
 * the entries.
 */
#include "richtext/store/ruler_block.h"

#include <cstring>

namespace kw::rtc {

using namespace win16;

namespace {

// The fields are copied bytewise because entries start two bytes into the block and need not be
// aligned.
void PutEntry(uint8_t* at, int32_t pos, int32_t posDoc, uint8_t kind) {
    std::memcpy(at, &pos, 4);
    std::memcpy(at + 4, &posDoc, 4);
    at[8] = kind;
    at[9] = 0;
}

} // namespace

uint8_t RulerEntriesInBlock(const uint8_t* ruler, uint8_t* spare) {
    const uint32_t room = LockedBlockBytes(ruler);
    if (spare) *spare = room >= 2 ? ruler[1] : 0;
    if (room < 2) return 0;
    // The stored count is capped at the entries the block has room for, so readers never run past
    // its end.
    const uint32_t fits = (room - 2) / kRulerEntryBytes;
    return static_cast<uint8_t>(ruler[0] < fits ? ruler[0] : fits);
}

int16_t BuildRulerBlock(DocContext*, EditState* es, MemoryManager* heap, const LineRecord* line,
                        HGLOBAL* outBlock) {
    *outBlock = 0;
    const uint8_t* ruler = nullptr;
    uint8_t count = 0, spare = 0;
    if (line && (line->fLineFlags & LF_RULER) && line->mhRuler) {
        ruler = static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
        if (ruler) count = RulerEntriesInBlock(ruler, &spare);
    }
    bool hasIndent = false;
    for (uint8_t i = 0; i < count; ++i) {
        if (IsIndentKind(RulerEntryAt(ruler, i)->bKind)) hasIndent = true;
    }
    // The count is one byte and three indents may be added, so at most 252 own entries are kept:
    // 254 without an indent become 252, and the total is 255.
    const uint8_t own = hasIndent || count <= 252 ? count : 252;
    const uint8_t total = static_cast<uint8_t>(hasIndent ? own : own + 3);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(total) * kRulerEntryBytes + 32);
    auto* out = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
    if (!out) {
        if (h) GlobalFree(h);
        if (ruler) UnlockBlock(heap, line->mhRuler);
        return 0;
    }
    out[0] = total;
    out[1] = spare;
    uint8_t* at = out + 2;
    if (!hasIndent) {
        PutEntry(at, 0, 0, RULER_LEFTINDENT);
        PutEntry(at + kRulerEntryBytes, 0, 0, RULER_FIRSTINDENT);
        at += 2 * kRulerEntryBytes;
    }
    if (own) std::memcpy(at, ruler + 2, static_cast<size_t>(own) * kRulerEntryBytes);
    at += static_cast<size_t>(own) * kRulerEntryBytes;
    // The right indent goes last, at the full text width.
    if (!hasIndent) PutEntry(at, es->wTextWidth, es->wTextWidthDoc, RULER_RIGHTINDENT);
    GlobalUnlock(h);
    if (ruler) UnlockBlock(heap, line->mhRuler);
    *outBlock = h;
    return 1;
}

} // namespace kw::rtc
