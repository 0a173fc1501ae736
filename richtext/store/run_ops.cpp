// The run operations that editing and layout build on: locate, split, merge, remove, and the
// adjustment of a line's runs after bytes were inserted into or deleted from its text.
#include <cstring>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/picture_lists.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

struct RunStyle {
    uint8_t bAttr = 0;
    uint8_t bColor = 0;
    uint16_t wFont = 0;
};

// Object and field records begin with the attribute, colour and font of their style.
RunStyle ObjectStyle(MemoryManager* heap, MemHandle mhObject) {
    RunStyle style;
    if (!mhObject || !SegmentOfHandle(heap, mhObject)) return style;
    if (auto* rec = static_cast<const uint8_t*>(LockBlock(heap, mhObject))) {
        style.bAttr = rec[0];
        style.bColor = rec[1];
        style.wFont = static_cast<uint16_t>(rec[2] | (rec[3] << 8));
        UnlockBlock(heap, mhObject);
    }
    return style;
}

RunStyle StyleOf(MemoryManager* heap, const TextRun& run) {
    if (IsObjectKind(run.wKind)) return ObjectStyle(heap, run.mhObject);
    return RunStyle{run.bAttr, run.bColor, run.wFont};
}

void SetStyle(TextRun& run, const RunStyle& style) {
    run.bAttr = style.bAttr;
    run.bColor = style.bColor;
    run.wFont = style.wFont;
}

uint16_t ByteLength(const TextRun& run) {
    return IsObjectKind(run.wKind) ? 1 : run.wStyleLen;
}

// A removed picture leaves the document's picture lists, which delete its metafile or DIB.
void DropPictureHandles(DocContext* doc, MemoryManager* heap, const TextRun& run) {
    if (run.wKind != RK_PICTURE || !run.mhObject || !SegmentOfHandle(heap, run.mhObject)) return;
    if (!doc->lpMetafileList && !doc->lpDibList) return;
    const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, run.mhObject));
    if (!rec) return;
    if (LockedBlockBytes(rec) < 24) {
        UnlockBlock(heap, run.mhObject);
        return;
    }
    const auto dib = static_cast<HGLOBAL>(rec[10] | (rec[11] << 8));
    const auto metafile = static_cast<HMETAFILE>(rec[22] | (rec[23] << 8));
    UnlockBlock(heap, run.mhObject);
    if (metafile && doc->lpMetafileList) MetafileListRemove(metafile, doc->lpMetafileList);
    if (dib && doc->lpDibList) DibListRemove(dib, doc->lpDibList);
}

// An object run's record value leaves the document's list of object values with the run.
void DropObjectValue(DocContext* doc, MemoryManager* heap, const TextRun& run) {
    if (run.wKind != RK_OBJECT || !doc->lpObjectValues || !run.mhObject ||
        !SegmentOfHandle(heap, run.mhObject))
        return;
    const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, run.mhObject));
    if (!rec) return;
    uint32_t value = 0;
    const bool whole = LockedBlockBytes(rec) >= 4;
    if (whole) std::memcpy(&value, rec, 4);
    UnlockBlock(heap, run.mhObject);
    if (whole) GArrayRemoveValue(value, static_cast<GArray*>(doc->lpObjectValues));
}

// Inserts a run after (block, offset), or first in the line, and gives it kind, length and style.
bool InsertStyledRun(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                     uint16_t block, uint16_t offset, bool first, uint16_t kind, uint16_t length,
                     const RunStyle& style) {
    uint16_t nb = 0, no = 0;
    if (!InsertRunRecord(hwnd, doc, es, heap, line, PackPos(block, offset), block, offset, &nb, &no,
                         first ? 1 : 0))
        return false;
    RunCursor runs(heap, doc->hglbRunTable);
    TextRun* fresh = runs.At(nb, no);
    if (!fresh) return false;
    fresh->wKind = kind;
    fresh->wStyleLen = length;
    SetStyle(*fresh, style);
    return true;
}

} // namespace

void FreeObjectRecord(MemoryManager* heap, uint16_t kind, MemHandle record) {
    if (!record || !SegmentOfHandle(heap, record)) return;
    MemHandle chain = 0;
    if (kind == RK_LINE) {
        if (const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, record))) {
            if (LockedBlockBytes(rec) >= 16) std::memcpy(&chain, rec + 12, 4);
            UnlockBlock(heap, record);
        }
    }
    FreeBlock(heap, record);
    // A drawing's segments are linked through their first four bytes; the chain cannot be longer
    // than the heap has blocks.
    while (chain && SegmentOfHandle(heap, chain)) {
        MemHandle next = 0;
        if (const auto* node = static_cast<const uint8_t*>(LockBlock(heap, chain))) {
            if (LockedBlockBytes(node) >= 4) std::memcpy(&next, node, 4);
            UnlockBlock(heap, chain);
        }
        FreeBlock(heap, chain);
        chain = next;
    }
}

void ReleaseRunObject(DocContext* doc, MemoryManager* heap, TextRun& run) {
    DropPictureHandles(doc, heap, run);
    DropObjectValue(doc, heap, run);
    if (IsObjectKind(run.wKind)) FreeObjectRecord(heap, run.wKind, run.mhObject);
    run.mhObject = 0;
}

int16_t AddObjectValue(DocContext* doc, MemoryManager* heap, MemHandle record) {
    if (!doc->lpObjectValues || !record || !SegmentOfHandle(heap, record)) return 1;
    const auto* rec = static_cast<const uint8_t*>(LockBlock(heap, record));
    if (!rec) return 0;
    uint8_t element[16] = {};
    const bool whole = LockedBlockBytes(rec) >= 4;
    if (whole) std::memcpy(element, rec, 4);
    UnlockBlock(heap, record);
    if (!whole) return 1;
    return GArrayAdd(element, static_cast<GArray*>(doc->lpObjectValues)) >= 0 ? 1 : 0;
}

void RemoveRunRecord(DocContext* doc, MemoryManager* heap, LineRecord* line, uint16_t block, uint16_t offset,
                     int16_t fFirst) {
    if (!line) return;
    RunCursor rc(heap, doc->hglbRunTable), xc(heap, doc->hglbRunTable);
    TextRun* r = fFirst ? nullptr : rc.At(block, offset);
    if (!fFirst && !r) return;
    const uint16_t xb = fFirst ? line->wFirstRunBlock : r->wNextBlock;
    const uint16_t xo = fFirst ? line->wFirstRunOffset : r->wNextOffset;
    if (xo == 0) return;
    TextRun* x = xc.At(xb, xo);
    if (!x) return;
    if (fFirst) {
        line->wFirstRunBlock = x->wNextBlock;
        line->wFirstRunOffset = x->wNextOffset;
    } else {
        r->wNextBlock = x->wNextBlock;
        r->wNextOffset = x->wNextOffset;
    }
    ReleaseRunObject(doc, heap, *x);
    MarkRunSlotFree(doc, xc.Entry(xb), xb, xo, &x->wNextOffset);
}

namespace {

// The run that holds byte n of the line, or its last run, placed in *outBlock and *outOffset with
// its first byte in *outStart; the cursor holds it. Null when none was found or a link led nowhere.
TextRun* FindTextPos(RunCursor& runs, const LineRecord* line, uint16_t n, uint16_t* outStart,
                     uint16_t* outBlock, uint16_t* outOffset) {
    *outStart = 0;
    *outBlock = 0;
    *outOffset = 0;
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    uint32_t start = 0;
    for (uint32_t left = runs.WalkLimit(); o != 0 && left > 0; --left) {
        TextRun* run = runs.At(b, o);
        if (!run) break;
        *outBlock = b;
        *outOffset = o;
        const uint32_t end = start + run->wStyleLen;
        if (end > n || run->wNextOffset == 0) {
            *outStart = static_cast<uint16_t>(end > n ? start : end);
            return run;
        }
        start = end;
        b = run->wNextBlock;
        o = run->wNextOffset;
    }
    return nullptr;
}

// What the part split off a run is: an object belongs to one run, so the part split off an object
// run is text in its style.
struct RunPart {
    uint16_t kind = RK_TEXT;
    uint16_t length = 0;
    RunStyle style;
};

RunPart PartOf(MemoryManager* heap, const TextRun& run) {
    return RunPart{IsObjectKind(run.wKind) ? static_cast<uint16_t>(RK_TEXT) : run.wKind, run.wStyleLen,
                   StyleOf(heap, run)};
}

// The run at (block, offset) keeps n bytes of `part`, a fresh run after it the rest; *kept is the
// run, held by `runs`. False when no slot was left for the fresh one.
bool SplitOff(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
              uint16_t block, uint16_t offset, const RunPart& part, uint16_t n, RunCursor& runs,
              TextRun** kept) {
    *kept = nullptr;
    const uint16_t keep = n < part.length ? n : part.length;
    uint16_t nb = 0, no = 0;
    if (!InsertRunRecord(hwnd, doc, es, heap, line, PackPos(block, offset), block, offset, &nb, &no, 0))
        return false;
    // The split-off part is mostly in the block of the run it came from: one cursor holds both.
    TextRun* fresh = runs.At(nb, no);
    if (!fresh) return false;
    fresh->wKind = part.kind;
    fresh->wStyleLen = static_cast<uint16_t>(part.length - keep);
    SetStyle(*fresh, part.style);
    *kept = runs.At(block, offset);
    if (*kept) (*kept)->wStyleLen = keep;
    return true;
}

// The line's runs up to `last` become the head's; those after it stay the line's.
void DetachRunsAfter(LineRecord* head, LineRecord* line, TextRun& last) {
    head->wFirstRunBlock = line->wFirstRunBlock;
    head->wFirstRunOffset = line->wFirstRunOffset;
    line->wFirstRunBlock = last.wNextBlock;
    line->wFirstRunOffset = last.wNextOffset;
    last.wNextBlock = 0;
    last.wNextOffset = 0;
}

} // namespace

void LocateTextPos(DocContext* doc, MemoryManager* heap, const LineRecord* line, uint16_t n,
                   uint16_t* outStart, uint16_t* outBlock, uint16_t* outOffset) {
    *outStart = 0;
    *outBlock = 0;
    *outOffset = 0;
    if (!line) return;
    RunCursor runs(heap, doc->hglbRunTable);
    FindTextPos(runs, line, n, outStart, outBlock, outOffset);
    doc->wRunBlock = *outBlock;
}

int16_t SplitRun(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                 uint32_t runPos, uint16_t n) {
    RunPart part;
    {
        RunCursor runs(heap, doc->hglbRunTable);
        const TextRun* r = runs.At(PosBlock(runPos), PosOffset(runPos));
        if (!r) return 0;
        part = PartOf(heap, *r);
    }
    RunCursor runs(heap, doc->hglbRunTable);
    TextRun* kept = nullptr;
    return SplitOff(hwnd, doc, es, heap, line, PosBlock(runPos), PosOffset(runPos), part, n, runs, &kept) ? 1 : 0;
}

int16_t CutRunsBefore(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* head,
                      LineRecord* line, uint16_t k, uint32_t* lastRun) {
    *lastRun = 0;
    if (!line || !head || k == 0) return 0;
    uint16_t start = 0, rb = 0, ro = 0;
    RunPart part;
    {
        RunCursor runs(heap, doc->hglbRunTable);
        TextRun* r = FindTextPos(runs, line, static_cast<uint16_t>(k - 1), &start, &rb, &ro);
        doc->wRunBlock = rb;
        if (!ro) return 0;
        if (!r) r = runs.At(rb, ro);
        if (!r) return 0;
        if (start + ByteLength(*r) <= k) {
            DetachRunsAfter(head, line, *r);
            *lastRun = PackPos(rb, ro);
            return 1;
        }
        part = PartOf(heap, *r);
    }
    RunCursor runs(heap, doc->hglbRunTable);
    TextRun* r = nullptr;
    if (!SplitOff(hwnd, doc, es, heap, line, rb, ro, part, static_cast<uint16_t>(k - start), runs, &r) || !r)
        return 0;
    DetachRunsAfter(head, line, *r);
    *lastRun = PackPos(rb, ro);
    return 1;
}

int16_t MergeEqualRuns(DocContext* doc, MemoryManager* heap, LineRecord* line, uint32_t runPos) {
    RunCursor rc(heap, doc->hglbRunTable), nc(heap, doc->hglbRunTable);
    TextRun* r = rc.At(PosBlock(runPos), PosOffset(runPos));
    if (!r || r->wNextOffset == 0) return 0;
    TextRun* nx = nc.At(r->wNextBlock, r->wNextOffset);
    if (!nx) return 0;
    bool drop = false;
    if (r->wKind == RK_TEXT && r->wStyleLen == 0 && nx->wKind != RK_TEXT) {
        r->wKind = nx->wKind;
        r->wStyleLen = nx->wStyleLen;
        r->mhObject = nx->mhObject;
        nx->wKind = RK_TEXT; // its object now belongs to r
        nx->mhObject = 0;
        drop = true;
    } else if (IsTextKind(r->wKind) && r->wKind == nx->wKind && r->wFont == nx->wFont &&
               r->bAttr == nx->bAttr && r->bColor == nx->bColor) {
        r->wStyleLen = static_cast<uint16_t>(r->wStyleLen + nx->wStyleLen);
        drop = true;
    } else if (IsTextKind(nx->wKind) && nx->wStyleLen == 0) {
        drop = true;
    }
    if (!drop) return 0;
    rc.Release();
    nc.Release();
    RemoveRunRecord(doc, heap, line, PosBlock(runPos), PosOffset(runPos), 0);
    return 1;
}

namespace {

int16_t AdjustForInsert(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                        uint16_t column, uint16_t count, uint16_t rb, uint16_t ro, uint16_t start) {
    RunCursor rc(heap, doc->hglbRunTable), nc(heap, doc->hglbRunTable);
    TextRun* r = rc.At(rb, ro);
    if (!r) return 0;
    if (!IsTextKind(r->wKind)) {
        const RunStyle style = StyleOf(heap, *r);
        rc.Release();
        // At column 0 the new bytes stand in front of the first run.
        const bool first = column == 0;
        return InsertStyledRun(hwnd, doc, es, heap, line, rb, ro, first, RK_TEXT, count, style) ? 1 : 0;
    }
    TextRun* target = r;
    if (column == start + r->wStyleLen && r->wNextOffset != 0) {
        TextRun* nx = nc.At(r->wNextBlock, r->wNextOffset);
        // Only a text run can take the bytes; a tab, mark or object covers its one code byte.
        if (nx && IsTextKind(nx->wKind)) target = nx;
    }
    target->wStyleLen = static_cast<uint16_t>(target->wStyleLen + count);
    return 1;
}

int16_t AdjustForDelete(DocContext* doc, MemoryManager* heap, LineRecord* line, uint16_t column,
                        uint16_t count, uint16_t rb, uint16_t ro, uint16_t start) {
    bool firstMarked = false;
    {
        RunCursor rc(heap, doc->hglbRunTable);
        TextRun* r = rc.At(rb, ro);
        if (!r) return 0;
        const uint32_t end = start + ByteLength(*r);
        uint32_t inR = end > column ? end - column : 0;
        if (inR > count) inR = count;
        if (inR) {
            if (IsObjectKind(r->wKind)) {
                firstMarked = true; // only at column 0 can the deletion begin inside an object run
            } else {
                r->wStyleLen = static_cast<uint16_t>(r->wStyleLen > inR ? r->wStyleLen - inR : 0);
            }
        }
        uint32_t rest = count - inR;
        for (uint32_t left = RunWalkLimit(doc->hglbRunTable); rest > 0 && r->wNextOffset != 0 && left > 0;
             --left) {
            RunCursor nc(heap, doc->hglbRunTable);
            TextRun* nx = nc.At(r->wNextBlock, r->wNextOffset);
            if (!nx) break;
            const uint16_t len = ByteLength(*nx);
            if (len > rest && !IsObjectKind(nx->wKind)) {
                nx->wStyleLen = static_cast<uint16_t>(len - rest);
                rest = 0;
                break;
            }
            rest -= len < rest ? len : rest;
            const uint32_t removed = PackPos(r->wNextBlock, r->wNextOffset);
            nc.Release();
            rc.Release();
            RemoveRunRecord(doc, heap, line, rb, ro, 0);
            r = rc.At(rb, ro);
            if (!r || PackPos(r->wNextBlock, r->wNextOffset) == removed)
                return 0; // a link that leads nowhere
        }
    }
    if (column == 0) {
        // The marked object need not be the first run: empty runs in front of it take no byte.
        if (firstMarked && PackPos(rb, ro) != PackPos(line->wFirstRunBlock, line->wFirstRunOffset)) {
            uint16_t pb = line->wFirstRunBlock, po = line->wFirstRunOffset;
            bool found = false;
            {
                RunCursor pc(heap, doc->hglbRunTable);
                for (uint32_t left = RunWalkLimit(doc->hglbRunTable); po != 0 && left > 0; --left) {
                    const TextRun* p = pc.At(pb, po);
                    if (!p) break;
                    if (p->wNextBlock == rb && p->wNextOffset == ro) {
                        found = true;
                        break;
                    }
                    pb = p->wNextBlock;
                    po = p->wNextOffset;
                }
            }
            if (!found) return 0; // a link that leads nowhere
            RemoveRunRecord(doc, heap, line, pb, po, 0);
            firstMarked = false;
        }
        RunCursor fc(heap, doc->hglbRunTable);
        TextRun* f = fc.At(line->wFirstRunBlock, line->wFirstRunOffset);
        if (!f) return 1;
        const bool emptyMark = !IsObjectKind(f->wKind) && f->wStyleLen == 0;
        if (firstMarked || emptyMark) {
            if (f->wNextOffset != 0) {
                fc.Release();
                RemoveRunRecord(doc, heap, line, 0, 0, 1);
            } else {
                const RunStyle style = StyleOf(heap, *f);
                ReleaseRunObject(doc, heap, *f);
                f->wKind = RK_TEXT;
                f->wStyleLen = 0;
                SetStyle(*f, style);
            }
        }
        return 1;
    }
    MergeEqualRuns(doc, heap, line, PackPos(rb, ro));
    return 1;
}

} // namespace

int16_t AdjustRunsAfterEdit(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, LineRecord* line,
                            uint16_t column, int16_t delta, int16_t fRemeasure) {
    if (!line || line->wFirstRunOffset == 0 || delta == 0) return 0;
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(doc, heap, line, column ? static_cast<uint16_t>(column - 1) : 0, &start, &rb, &ro);
    if (ro == 0) return 0;
    const int16_t result =
        delta > 0
            ? AdjustForInsert(hwnd, doc, es, heap, line, column, static_cast<uint16_t>(delta), rb, ro, start)
            : AdjustForDelete(doc, heap, line, column, static_cast<uint16_t>(-delta), rb, ro, start);
    if (fRemeasure) AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
    return result;
}

} // namespace kw::rtc
