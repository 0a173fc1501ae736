// The pieces both fragment layouts rebuild a line with: the gap its text goes into, the runs in
// the caret style, rulers, line flags and the object records.
#include <cstring>
#include <functional>
#include <vector>

#include "richtext/engine/fragment_reader.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/char_format.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/picture_lists.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Rebuilds one line of a fragment inside a document line: its bytes go into a gap run by run, then
// rulers, flags and object records are tied to it. A LineFill is opened with the record's whole
// length, filled in text order and closed again, and a fill that stops early is closed by the
// destructor. The fill and the reader share the caret fields of the EditState, so the caller sets
// style and object kind before each piece. A record's handle stays with the caller until Object
// returns true; before that, DropRecord frees it.
constexpr uint8_t kBlank = 0x20;


} // namespace

// The table starts zeroed, and while bitmapToDib is null BitmapData still steps over the stored
// bits but yields no picture.
FragmentPictureRoutines& FragmentPictures() {
    static FragmentPictureRoutines routines{};
    return routines;
}

// Joins single bytes, low byte first, so p needs no alignment: 0x34 0x12 reads as 0x1234.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t ReadU32(const uint8_t* p) {
    return ReadU16(p) | static_cast<uint32_t>(ReadU16(p + 2)) << 16;
}

// Makes room at the caret column without counting the gap in UsedLen; Put adds to UsedLen as bytes
// go in. With 5 bytes used, the caret at 2 and length 4, bytes 2 to 4 move to 6 to 8. With the
// caret at 8, three blanks fill 5 to 7 and the gap is 8 to 11.
bool LineFill::Open(uint16_t length) {
    EditState* es = w_.es;
    const uint16_t column = es->wCaretColumn;
    const uint16_t used = line_->UsedLen;
    const uint16_t fill = column > used ? static_cast<uint16_t>(column - used) : 0;
    const uint32_t total = uint32_t{used} + fill + length;
    gapAt_ = column;
    gapLength_ = length;
    filled_ = 0;
    // An empty line that gets no bytes needs no text block, but the fill still counts as open.
    if (total == 0) {
        open_ = true;
        return true;
    }
    // The total is summed in 32 bits, so a sum past 0xFFFF cannot wrap around and slip under the
    // limit.
    if (total > kMaxFragmentLineBytes) return false;
    const MemHandle grown = GrowBlock16(w_.hwnd, w_.doc, w_.heap, line_->mhText, total);
    if (!grown) return false;
    line_->mhText = grown;
    auto* t = static_cast<uint8_t*>(LockBlock(w_.heap, grown));
    if (!t) return false;
    std::memset(t + used, kBlank, fill);
    if (column < used) std::memmove(t + column + length, t + column, used - column);
    UnlockBlock(w_.heap, grown);
    open_ = true;
    // The blanks are real text and need runs as well; without this the run lengths would fall
    // short of UsedLen and of the column Put works at.
    if (fill) {
        line_->UsedLen = static_cast<uint16_t>(used + fill);
        AdjustRunsAfterEdit(w_.hwnd, w_.doc, es, w_.heap, line_, used, static_cast<int16_t>(fill), 0);
    }
    return true;
}

// Copies into the gap first and then lets SplitMergeRuns make the run at the caret column. If that
// fails, neither filled_ nor UsedLen has counted the bytes, so Close drops them with the rest of
// the gap.
bool LineFill::Put(const uint8_t* bytes, uint16_t n) {
    if (!open_ || filled_ + n > gapLength_) return false;
    auto* t = static_cast<uint8_t*>(LockBlock(w_.heap, line_->mhText));
    if (!t) return false;
    std::memcpy(t + gapAt_ + filled_, bytes, n);
    UnlockBlock(w_.heap, line_->mhText);
    // The caret has to stand where the bytes begin when the runs are split, and moves behind them
    // only after success.
    w_.es->wCaretColumn = static_cast<uint16_t>(gapAt_ + filled_);
    if (!SplitMergeRuns(w_.hwnd, w_.doc, w_.es, w_.heap, line_, n)) return false;
    filled_ = static_cast<uint16_t>(filled_ + n);
    line_->UsedLen = static_cast<uint16_t>(line_->UsedLen + n);
    w_.es->wCaretColumn = static_cast<uint16_t>(gapAt_ + filled_);
    return true;
}

bool LineFill::Text(const uint8_t* bytes, uint16_t n) {
    if (n) return Put(bytes, n);
    // An empty run matters only on an empty line, where it gives the line its style.
    if (line_->UsedLen) return true;
    w_.es->wCaretColumn = 0;
    return SplitMergeRuns(w_.hwnd, w_.doc, w_.es, w_.heap, line_, 0) != 0;
}

// Puts one placeholder byte in as a run of the caret kind, finds that run again and hangs the
// record on it. On false the record still belongs to the caller.
bool LineFill::Object(uint8_t placeholder, MemHandle record, uint16_t ascent, uint16_t descent) {
    if (!Put(&placeholder, 1)) return false;
    uint16_t start = 0, b = 0, o = 0;
    // Put has moved the caret past the placeholder, so the placeholder is one column back.
    LocateTextPos(w_.doc, w_.heap, line_, static_cast<uint16_t>(w_.es->wCaretColumn - 1), &start, &b, &o);
    {
        RunCursor runs(w_.heap, w_.doc->hglbRunTable);
        TextRun* run = o ? runs.At(b, o) : nullptr;
        // A run of another kind here would mean the placeholder did not get its own run, and the
        // record must not be tied to it.
        if (!run || run->wKind != w_.es->wCaretObject) return false;
        run->mhObject = record;
    }
    // The line's ascent and descent can only grow here, and the document height takes just the
    // difference.
    const int32_t before = LineHeight(*line_);
    if (ascent > line_->wAscent) line_->wAscent = ascent;
    if (descent > line_->wDescent) line_->wDescent = descent;
    AddDocHeight(w_.es, LineHeight(*line_) - before);
    return true;
}

// May be called more than once. With a gap of 4 at column 2 of which 1 byte was filled, the tail
// moves from column 6 down to 3; UsedLen already leaves out the unfilled bytes.
void LineFill::Close() {
    if (!open_) return;
    open_ = false;
    if (filled_ == gapLength_) return;
    auto* t = static_cast<uint8_t*>(LockBlock(w_.heap, line_->mhText));
    if (!t) return;
    const uint16_t from = static_cast<uint16_t>(gapAt_ + filled_);
    std::memmove(t + from, t + gapAt_ + gapLength_, line_->UsedLen - from);
    UnlockBlock(w_.heap, line_->mhText);
}

void FragmentReader::MapColour(uint8_t* colour) const {
    if (older) {
        ConvertOldCode(colour);
        return;
    }
    *colour = *colour < colours.size() ? colours[*colour] : 0;
}

// An index beyond the fragment's own fonts falls back to font 0.
uint16_t FragmentReader::MapFont(uint16_t index) const {
    return index < fonts.size() ? fonts[index] : 0;
}

// Must run before LineFill::Open, which can raise UsedLen with blanks; a line that already has
// text keeps its flags.
void FragmentReader::NewLineFlags(LineRecord* line, uint16_t header, bool keepEnd, uint16_t clear) const {
    if (line->UsedLen) return;
    const uint16_t old = line->fLineFlags;
    // The ruler and paragraph data the line holds stay its own until the record brings others.
    uint16_t flags = static_cast<uint16_t>(header & ~(LF_RULER | LF_PARADATA | clear));
    // The line's own hard end wins over the record's ends: if the line has LF_HARDEND alone and
    // the record LF_SOFTEND, the result has LF_HARDEND alone.
    if (keepEnd && (old & LF_HARDEND))
        flags = static_cast<uint16_t>((flags & ~(LF_HARDEND | LF_SOFTEND)) | LF_HARDEND | (old & LF_SOFTEND));
    line->fLineFlags = static_cast<uint16_t>(flags | (old & (LF_RULER | LF_PARADATA)));
}

// A hard end takes two bytes of the text block and a page end one, so a record with both moves the
// cursor by 3.
void FragmentReader::SkipLineEnds(uint16_t flags, LineRecord*) {
    // The last record may name ends its text does not hold.
    const uint32_t n = ((flags & LF_HARDEND) ? 2 : 0) + ((flags & LF_PAGEEND) ? 1 : 0);
    const uint32_t left = text.size - text.at;
    text.at += n < left ? n : left;
}

bool FragmentReader::ReadRulerEntries(uint32_t entrySize, std::vector<RulerEntry>* entries, uint8_t* spare) {
    const uint8_t* c = frag.Take(2);
    if (!c) return false;
    *spare = c[1];
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(w.es, w.ps, &copy);
    // A missing resolution becomes 1, as the value is a divisor below.
    const int32_t dpi = ps && ps->wLayoutDpiX ? ps->wLayoutDpiX : 1;
    for (uint8_t i = 0; i < c[0]; ++i) {
        const uint8_t* e = frag.Take(entrySize);
        if (!e) return false;
        RulerEntry entry{};
        // The short form holds a 16-bit position, and the document position is worked out from it:
        // position 48, wUnit 254 and 96 dpi give 121925 / 960 = 127. For the long form entrySize
        // must be at least the size of a RulerEntry, since that many bytes are copied.
        if (entrySize == 4) {
            entry.lPos = ReadU16(e);
            entry.lPosDoc = (entry.lPos * static_cast<int32_t>(w.es->wUnit) * 10 + 5) / (dpi * 10);
            entry.bKind = e[2];
        } else {
            std::memcpy(&entry, e, sizeof entry);
        }
        entries->push_back(entry);
    }
    return true;
}

int16_t FragmentReader::PutRuler(uint32_t pos, LineRecord* line, std::vector<RulerEntry> entries,
                                 uint8_t spare, bool alwaysAddFirst, bool attach, bool keepEnd) {
    if (!attach) {
        // A ruler the line really holds stays; a flag without a handle behind it is cleared.
        if (!(line->fLineFlags & LF_RULER) || !line->mhRuler)
            line->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
        return 1;
    }
    bool hasFirst = false;
    for (const RulerEntry& e : entries) hasFirst |= e.bKind == RULER_FIRSTINDENT;
    std::vector<RulerEntry> out;
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(w.es, w.ps, &copy);
    const uint16_t dpi = ps ? ps->wLayoutDpiX : 0;
    for (RulerEntry e : entries) {
        // Brings the position from the writer's resolution to this layout's: 96 at 96 dpi becomes
        // 120 at 120 dpi. The product is taken in 64 bits, and lPosDoc is left as it is.
        if (xDpi && dpi && xDpi != dpi)
            e.lPos = static_cast<int32_t>(static_cast<int64_t>(e.lPos) * dpi / xDpi);
        out.push_back(e);
        // The copy has the same position, so a lone left indent at 100 becomes a left indent at
        // 100 and a first indent at 100.
        if (e.bKind == RULER_LEFTINDENT && (alwaysAddFirst || !hasFirst)) {
            e.bKind = RULER_FIRSTINDENT;
            out.push_back(e);
        }
    }
    // The block stores its entry count in one byte.
    if (out.size() > 0xFF) out.resize(0xFF);
    const MemHandle ruler =
        AllocBlock(w.heap, kRulerHeadBytes + kRulerEntryBytes * static_cast<uint32_t>(out.size()));
    auto* r = ruler ? static_cast<uint8_t*>(LockBlock(w.heap, ruler)) : nullptr;
    // Nothing on the line has changed yet, so a failure here leaves its former ruler in place.
    if (!r) {
        if (ruler) FreeBlock(w.heap, ruler);
        return 0;
    }
    r[0] = static_cast<uint8_t>(out.size());
    r[1] = spare;
    if (!out.empty()) std::memcpy(r + kRulerHeadBytes, out.data(), out.size() * kRulerEntryBytes);
    UnlockBlock(w.heap, ruler);
    // Every line of the paragraph shares its ruler: the lines before the target and, when the
    // target does not end the paragraph, those after it take the new one.
    const MemHandle old = (line->fLineFlags & LF_RULER) ? line->mhRuler : 0;
    line->mhRuler = ruler;
    line->fLineFlags |= LF_RULER;
    ForOtherParagraphLines(w, pos, line, [&](LineRecord* other) {
        // Lines that share the old ruler or have none take the new one; a line with a different
        // ruler of its own is passed over.
        if ((other->fLineFlags & LF_RULER) && other->mhRuler != old && other->mhRuler) return;
        other->mhRuler = ruler;
        other->fLineFlags |= LF_RULER;
    }, keepEnd);
    // The old block goes after the walk, which has by then replaced its handle in the lines it
    // changed.
    if (old && old != ruler) FreeBlock(w.heap, old);
    return 1;
}

// Walks the run chain with pb and po naming the last run kept, which RemoveRunRecord needs to
// close the chain over a removed one.
void TidyRuns(DocContext* doc, MemoryManager* heap, LineRecord* line) {
    uint16_t pb = 0, po = 0;
    bool first = true;
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    // The walk limit ends the loop even if the links form a circle.
    for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left; --left) {
        // A copy is taken so that the cursor is gone before the chain is changed, and the link to
        // the next run outlives the removal.
        TextRun run{};
        {
            RunCursor runs(heap, doc->hglbRunTable);
            const TextRun* r = runs.At(b, o);
            if (!r) return;
            run = *r;
        }
        // A lone run stays even when empty, because it carries the line's style.
        const bool only = first && run.wNextOffset == 0;
        if (run.wStyleLen == 0 && !IsObjectKind(run.wKind) && !only) {
            RemoveRunRecord(doc, heap, line, pb, po, first ? 1 : 0);
        } else {
            // The runs after it that look the same join it.
            while (left && MergeEqualRuns(doc, heap, line, PackPos(b, o))) --left;
            // Merging changes the run's link, so the copy from above is stale and the run is read
            // again.
            RunCursor runs(heap, doc->hglbRunTable);
            const TextRun* r = runs.At(b, o);
            if (!r) return;
            run = *r;
            pb = b;
            po = o;
            first = false;
        }
        if (run.wNextOffset == 0) return;
        b = run.wNextBlock;
        o = run.wNextOffset;
    }
}

void ForOtherParagraphLines(const FitContext& w, uint32_t pos, const LineRecord* line,
                            const std::function<void(LineRecord*)>& fn, bool after) {
    // Position 0 is the last line, and its next link leads round to the first. If it cannot be
    // locked, the walk backwards is skipped.
    const LineRecord* last = LockLineRecord(w.doc, w.heap, 0, 0);
    const uint32_t first = last ? PackPos(last->wNextBlock, last->wNextOffset) : pos;
    if (last) UnlockLineRecord(w.doc, w.heap, 0);
    for (uint16_t b = line->wPrevBlock, o = line->wPrevOffset; pos != first;) {
        LineRecord* prev = LockLineRecord(w.doc, w.heap, b, o);
        if (!prev) break;
        // A line that ends a paragraph belongs to the paragraph before, so it stops the walk
        // without a call.
        const bool stop = EndsParagraph(*prev);
        if (!stop) fn(prev);
        const uint16_t nb = prev->wPrevBlock, no = prev->wPrevOffset;
        const bool atFirst = PackPos(b, o) == first;
        UnlockLineRecord(w.doc, w.heap, b);
        if (stop || atFirst) break;
        b = nb;
        o = no;
    }
    if (!after || EndsParagraph(*line) || pos == 0) return;
    for (uint16_t b = line->wNextBlock, o = line->wNextOffset;;) {
        LineRecord* next = LockLineRecord(w.doc, w.heap, b, o);
        if (!next) break;
        fn(next);
        // Going forwards, the ending line still belongs to the paragraph and has had its call
        // before the walk stops.
        const bool stop = EndsParagraph(*next) || PackPos(b, o) == 0;
        const uint16_t nb = next->wNextBlock, no = next->wNextOffset;
        UnlockLineRecord(w.doc, w.heap, b);
        if (stop) break;
        b = nb;
        o = no;
    }
}

void ForWrappedLinesInFront(const FitContext& w, const LineRecord* line,
                            const std::function<void(LineRecord*)>& fn) {
    const LineRecord* last = LockLineRecord(w.doc, w.heap, 0, 0);
    const uint32_t first = last ? PackPos(last->wNextBlock, last->wNextOffset) : 0;
    if (last) UnlockLineRecord(w.doc, w.heap, 0);
    // Position 0 holds the last line, which cannot stand in front of another, so a link to it ends
    // the walk.
    for (uint16_t b = line->wPrevBlock, o = line->wPrevOffset; PackPos(b, o) != 0;) {
        LineRecord* prev = LockLineRecord(w.doc, w.heap, b, o);
        if (!prev) break;
        // A line with both end flags counts as a hard end and stops the walk.
        const bool soft = (prev->fLineFlags & LF_SOFTEND) && !(prev->fLineFlags & LF_HARDEND);
        if (soft) fn(prev);
        const uint16_t nb = prev->wPrevBlock, no = prev->wPrevOffset;
        const bool atFirst = PackPos(b, o) == first;
        UnlockLineRecord(w.doc, w.heap, b);
        if (!soft || atFirst) break;
        b = nb;
        o = no;
    }
}

// The links stored in the fragment serve as a sign that another node follows; their values are
// replaced by handles of this heap.
MemHandle FragmentReader::SegmentRecord(const uint8_t* record16, uint32_t firstLink) {
    const MemHandle record = AllocBlock(w.heap, 16);
    auto* r = record ? static_cast<uint8_t*>(LockBlock(w.heap, record)) : nullptr;
    if (!r) {
        if (record) FreeBlock(w.heap, record);
        return 0;
    }
    std::memcpy(r, record16, 16);
    std::memset(r + 12, 0, 4);
    UnlockBlock(w.heap, record);
    // Each node goes to the head of the chain, so the chain comes out in reverse order.
    MemHandle head = 0;
    bool ok = true;
    for (uint32_t link = firstLink; link && ok;) {
        const uint8_t* node = frag.Take(14);
        const MemHandle copy = node ? AllocBlock(w.heap, 14) : 0;
        auto* n = copy ? static_cast<uint8_t*>(LockBlock(w.heap, copy)) : nullptr;
        if (!n) {
            if (copy) FreeBlock(w.heap, copy);
            ok = false;
            break;
        }
        link = ReadU32(node);
        std::memcpy(n, node, 14);
        std::memcpy(n, &head, 4);
        UnlockBlock(w.heap, copy);
        head = copy;
    }
    // The chain is tied on even after a failed read, so that DropRecord finds the nodes already
    // copied and frees them too.
    if ((r = static_cast<uint8_t*>(LockBlock(w.heap, record)))) {
        std::memcpy(r + 12, &head, 4);
        UnlockBlock(w.heap, record);
    }
    if (!ok) {
        DropRecord(RK_LINE, record);
        return 0;
    }
    return record;
}

// Writes the handles into bytes 10 and 22 of the caller's buffer and takes them over: on failure
// they are freed here, and the caller must not free them again.
MemHandle FragmentReader::PictureRecord(uint8_t* record36, HGLOBAL dib, HMETAFILE metafile) {
    record36[10] = static_cast<uint8_t>(dib);
    record36[11] = static_cast<uint8_t>(dib >> 8);
    record36[22] = static_cast<uint8_t>(metafile);
    record36[23] = static_cast<uint8_t>(metafile >> 8);
    const MemHandle record = AllocBlock(w.heap, 36);
    auto* r = record ? static_cast<uint8_t*>(LockBlock(w.heap, record)) : nullptr;
    if (!r) {
        if (record) FreeBlock(w.heap, record);
        FreePictureHandles(dib, metafile);
        return 0;
    }
    std::memcpy(r, record36, 36);
    UnlockBlock(w.heap, record);
    return record;
}

// Call this after Object has succeeded; until then DropRecord is the one that frees the handles.
void FragmentReader::KeepPicture(MemHandle record, HGLOBAL dib, HMETAFILE metafile) {
    if (ListPictureHandle(w.doc, dib, metafile)) return;
    // A handle no list holds would never be freed: the picture keeps a zero handle instead.
    FreePictureHandles(dib, metafile);
    if (auto* r = static_cast<uint8_t*>(LockBlock(w.heap, record))) {
        r[10] = r[11] = r[22] = r[23] = 0;
        UnlockBlock(w.heap, record);
    }
}

// Zero means no picture, and the caller may go on with it. The bits are taken before the checks,
// so the cursor stands behind them even when no bitmap can be made.
HGLOBAL FragmentReader::BitmapData() {
    const uint8_t* bm = frag.Take(14);
    if (!bm) return 0;
    const uint16_t width = ReadU16(bm + 2), height = ReadU16(bm + 4), widthBytes = ReadU16(bm + 6);
    const uint8_t planes = bm[8], bitsPixel = bm[9];
    // Two 16-bit fields and a byte can multiply to 40 bits, hence the 64-bit product.
    const uint64_t n = static_cast<uint64_t>(widthBytes) * height * planes;
    const uint8_t* bits = frag.Take(n);
    if (!bits || !FragmentPictures().bitmapToDib || !width || !height || !planes || !bitsPixel) return 0;
    // The stored row stride comes from the clipboard's owner; the bitmap reads rows of its own stride.
    const uint32_t stride = ((static_cast<uint32_t>(width) * bitsPixel + 15) / 16) * 2;
    // Rows shorter than the needed stride would make the copy below read into the next row or past
    // the end. For width 10 at 1 bit the stride is 25 / 16 * 2 = 2 bytes.
    if (!planes || !stride || widthBytes < stride) return 0;
    std::vector<uint8_t> packed;
    if (widthBytes != stride) {
        packed.resize(static_cast<size_t>(stride) * height * planes);
        for (uint32_t row = 0; row < static_cast<uint32_t>(height) * planes; ++row)
            std::memcpy(packed.data() + row * stride, bits + row * widthBytes, stride);
        bits = packed.data();
    }
    const HBITMAP bitmap = CreateBitmap(width, height, planes, bitsPixel, bits);
    if (!bitmap) return 0;
    const HGLOBAL dib = FragmentPictures().bitmapToDib(bitmap);
    DeleteObject(bitmap);
    return dib;
}

MemHandle FragmentReader::HeapCopy(const uint8_t* bytes, uint32_t n) {
    const MemHandle h = AllocBlock(w.heap, n);
    auto* p = h ? static_cast<uint8_t*>(LockBlock(w.heap, h)) : nullptr;
    if (!p) {
        if (h) FreeBlock(w.heap, h);
        return 0;
    }
    std::memcpy(p, bytes, n);
    UnlockBlock(w.heap, h);
    return h;
}

// The handles are read from where PictureRecord put them, and must go before the record that names
// them.
void FragmentReader::DropRecord(uint16_t kind, MemHandle record) {
    if (kind == RK_PICTURE) {
        if (const auto* r = static_cast<const uint8_t*>(LockBlock(w.heap, record))) {
            FreePictureHandles(ReadU16(r + 10), ReadU16(r + 22));
            UnlockBlock(w.heap, record);
        }
    }
    FreeObjectRecord(w.heap, kind, record);
}

HMETAFILE MetafileFromBits(const uint8_t* bits, uint32_t n) {
    const HGLOBAL h = GlobalBlockOf(bits, n);
    if (!h) return 0;
    const HMETAFILE metafile = SetMetaFileBits(h);
    // On success the block becomes the metafile, so it is freed here only when the call failed.
    if (!metafile) GlobalFree(h);
    return metafile;
}

HGLOBAL GlobalBlockOf(const uint8_t* bytes, uint32_t n) {
    const HGLOBAL h = n ? GlobalAlloc(GMEM_MOVEABLE, n) : 0;
    auto* p = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        return 0;
    }
    std::memcpy(p, bytes, n);
    GlobalUnlock(h);
    return h;
}

void FreePictureHandles(HGLOBAL dib, HMETAFILE metafile) {
    if (dib) GlobalFree(dib);
    if (metafile) DeleteMetaFile(metafile);
}

} // namespace kw::rtc
