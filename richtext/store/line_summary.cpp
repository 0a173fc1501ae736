/*
 * Condenses the line records of a block into stretches and answers which stretch begins or ends at
 * a given line. A lookup finds the block's handle and slot count in the document's line table,
 * then uses the cached summary while its stamp and handle still match. Otherwise the records are
 * read again under a lock and the summary is replaced. The cache belongs to the document and is
 * indexed by block number; lookups copy a stretch out of it.
 */
#include "richtext/store/line_summary.h"

#include <algorithm>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

namespace {

void AddLine(LineStretch* s, const LineRecord& line) {
    ++s->dwLines;
    if (IsPageEnd(line)) ++s->dwPageEnds;
    const uint16_t h = LineHeight(line);
    s->dwHeight += h;
    for (int mode = 0; mode < 2; ++mode) {
        if (!(line.fLineFlags & LF_VISIBLE) || ((line.fLineFlags & LF_HIDDEN) && mode == 0)) continue;
        ++s->dwShownLines[mode];
        s->dwShownHeight[mode] += h;
    }
    // A minimum of 0 means that no height has been seen yet, so lines of height 0 must stay out of
    // both bounds.
    if (h == 0) return;
    s->wMinHeight = s->wMinHeight ? std::min(s->wMinHeight, h) : h;
    s->wMaxHeight = std::max(s->wMaxHeight, h);
}

// The stretches of one line block from its records. The document's last line stands in none,
// so a stretch never holds the chain's turn from the last line to the first.
void Summarise(const uint8_t* base, uint16_t block, uint16_t slots, LineBlockSummary* out) {
    out->stretches.clear();
    out->byLast.clear();
    // Follows a link only to a record in use in this block. With records of 38 bytes, offset 76 is
    // slot 2, while 80 lies on no record and gives null.
    auto inBlock = [&](uint16_t b, uint16_t o) -> const LineRecord* {
        if (b != block || (b == 0 && o == 0) || o % sizeof(LineRecord) != 0 || o / sizeof(LineRecord) >= slots)
            return nullptr;
        const auto* r = reinterpret_cast<const LineRecord*>(base + o);
        return r->wNextOffset == kFreeSlot ? nullptr : r;
    };
    for (uint16_t i = 0; i < slots; ++i) {
        const auto off = static_cast<uint16_t>(i * sizeof(LineRecord));
        const LineRecord* line = inBlock(block, off);
        if (!line) continue;
        const LineRecord* prev = inBlock(line->wPrevBlock, line->wPrevOffset);
        // Only a line whose predecessor in the block does not link back to it begins a stretch;
        // the others are reached from their first line.
        if (prev && prev->wNextBlock == block && prev->wNextOffset == off) continue;
        LineStretch s{};
        s.wFirst = off;
        s.wPrevBlock = line->wPrevBlock;
        s.wPrevOffset = line->wPrevOffset;
        uint16_t at = off;
        for (uint16_t n = 1;; ++n) {
            AddLine(&s, *line);
            const LineRecord* next = inBlock(line->wNextBlock, line->wNextOffset);
            // Both links must agree, as in the test for a first line. The count bounds the walk by
            // the number of slots.
            if (!next || next->wPrevBlock != block || next->wPrevOffset != at || n >= slots) break;
            at = line->wNextOffset;
            line = next;
        }
        s.wLast = at;
        s.wNextBlock = line->wNextBlock;
        s.wNextOffset = line->wNextOffset;
        // Slots are scanned upwards, so the stretches come out ordered by wFirst, which the binary
        // search for a first line needs.
        out->stretches.push_back(s);
    }
    // Stretches running 38 to 190 and 76 to 114 give the order 1, 0 here.
    for (uint16_t k = 0; k < out->stretches.size(); ++k) out->byLast.push_back(k);
    std::sort(out->byLast.begin(), out->byLast.end(),
              [&](uint16_t a, uint16_t b) { return out->stretches[a].wLast < out->stretches[b].wLast; });
}

// Values copied from the table entry, so that nothing points into the table once PlaceOf returns.
struct BlockPlace {
    MemHandle mhBlock = 0;
    uint16_t slots = 0;
};

bool PlaceOf(DocContext* doc, MemoryManager* heap, uint16_t block, BlockPlace* out) {
    if (!LineStoreExists(doc, heap)) return false;
    BlockTable table(doc->hglbLineTable);
    const BlockTableEntry* e = table.Entry(block);
    if (!e) return false;
    out->mhBlock = e->mhBlock;
    out->slots = e->wSlots;
    return true;
}

// The handle is compared as well as the stamp, because the summary is found by block index alone.
bool Holds(const MemoryManager* heap, const LineBlockSummary& s, MemHandle mhBlock) {
    const MemSegment* seg = SegmentOfHandle(heap, mhBlock);
    return seg && s.qwStamp != 0 && s.qwStamp == seg->qwWriteStamp && s.mhBlock == mhBlock;
}

// Reads the block's records into a summary; not while another lock on a written segment may be
// changing them.
bool Make(MemoryManager* heap, uint16_t block, const BlockPlace& place, LineBlockSummary* s) {
    const auto* base = static_cast<const uint8_t*>(LockBlockToRead(heap, place.mhBlock));
    if (!base) return false;
    const MemSegment* seg = SegmentOfHandle(heap, place.mhBlock);
    // A lock count of 1 is the lock taken just above.
    const bool quiet = seg && (seg->fClean || seg->wLockCount == 1);
    if (quiet) Summarise(base, block, place.slots, s);
    UnlockBlock(heap, place.mhBlock);
    // Stamp 0 keeps a summary that could not be made from being taken as current.
    s->qwStamp = quiet ? seg->qwWriteStamp : 0;
    s->mhBlock = place.mhBlock;
    return quiet;
}

const LineBlockSummary* SummaryOf(DocContext* doc, MemoryManager* heap, uint16_t block) {
    BlockPlace place;
    if (!PlaceOf(doc, heap, block, &place)) return nullptr;
    LineSummaries* all = LineSummariesOf(doc, true);
    if (!all) return nullptr;
    // Added entries carry stamp 0 and so are made on first use. Growing may move the summaries, so
    // a pointer returned earlier must not be kept across another call.
    if (all->blocks.size() <= block) all->blocks.resize(static_cast<size_t>(block) + 1);
    LineBlockSummary& s = all->blocks[block];
    if (!Holds(heap, s, place.mhBlock) && !Make(heap, block, place, &s)) return nullptr;
    return &s;
}

} // namespace

bool StretchStartingAt(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset, LineStretch* out) {
    const LineBlockSummary* s = SummaryOf(doc, heap, block);
    if (!s) return false;
    auto it = std::lower_bound(s->stretches.begin(), s->stretches.end(), offset,
                               [](const LineStretch& st, uint16_t o) { return st.wFirst < o; });
    if (it == s->stretches.end() || it->wFirst != offset) return false;
    *out = *it;
    return true;
}

bool StretchEndingAt(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset, LineStretch* out) {
    const LineBlockSummary* s = SummaryOf(doc, heap, block);
    if (!s) return false;
    auto it = std::lower_bound(s->byLast.begin(), s->byLast.end(), offset,
                               [&](uint16_t k, uint16_t o) { return s->stretches[k].wLast < o; });
    if (it == s->byLast.end() || s->stretches[*it].wLast != offset) return false;
    *out = s->stretches[*it];
    return true;
}

int ShownMode(const EditState* es) {
    return (es->wViewFlags & VF_SHOWHIDDEN) ? 1 : 0;
}

std::string LineSummaryFault(DocContext* doc, MemoryManager* heap) {
    // Passing false keeps the check from creating a cache where there is none.
    LineSummaries* all = LineSummariesOf(doc, false);
    if (!all) return {};
    for (size_t b = 0; b < all->blocks.size(); ++b) {
        const auto block = static_cast<uint16_t>(b);
        BlockPlace place;
        const LineBlockSummary& s = all->blocks[b];
        // A summary that no longer holds is no fault, since the next lookup makes it again.
        if (!PlaceOf(doc, heap, block, &place) || !Holds(heap, s, place.mhBlock)) continue;
        const auto* base = static_cast<const uint8_t*>(LockBlockToRead(heap, place.mhBlock));
        if (!base) return "line block " + std::to_string(b) + " cannot be read";
        LineBlockSummary now;
        Summarise(base, block, place.slots, &now);
        UnlockBlock(heap, place.mhBlock);
        if (now.stretches != s.stretches || now.byLast != s.byLast)
            return "the summary of line block " + std::to_string(b) + " does not match its lines";
    }
    return {};
}

} // namespace kw::rtc
