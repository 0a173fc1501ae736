/*
 * Turns selected ranges into a binary fragment and plain text, and passes both to the clipboard
 * along with any picture formats. CopyRangeToGlobal writes a header, sends each line through
 * CopyLine, fills in the header values known only at the end, and moves the buffers into global
 * blocks. CopyTextRange uses the same CopyLine without a fragment to get one line's text. Handles
 * given to the clipboard are also kept in module-wide slots to answer later render requests, so
 * the slots must be cleared when the clipboard is emptied.
 */
#include "richtext/engine/fragment_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/format_snapshot.h"
#include "richtext/store/fragment_check.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Remembered module-wide for rendering on demand, text first; the clipboard owns the blocks.
HGLOBAL& hClipText = EngineModule().ahglbDelayedClip[0];
// These are references into the module record, so assigning to one changes what every window of
// the module sees.
HGLOBAL& hClipNative = EngineModule().ahglbDelayedClip[1];
HGLOBAL& hClipRtf = EngineModule().ahglbDelayedClip[2];

constexpr uint8_t kFieldBegin = 2, kFieldEnd = 3;

struct Out {
    std::vector<uint8_t> frag;
    std::vector<uint8_t> text;
    void u8(uint32_t v) { frag.push_back(static_cast<uint8_t>(v)); }
    // Low byte first, whatever the host: 0x1234 is written as 34 12. u32 builds on this, low word
    // first.
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        frag.insert(frag.end(), b, b + n);
    }
};

// What CopyLine needs for a whole copy. es may be null, as in CopyTextRange; field narrowing and
// the object selection then play no part. lines counts the line records written to the fragment
// and ends up in its header.
struct Copier {
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    Out* out; // null: text only
    std::vector<uint8_t>* text;
    uint32_t lines = 0;
    RunCursor* runs = nullptr; // null: each line takes a cursor of its own
    bool wholeRulers = false;
};

bool ObjectSelected(const EditState* es) {
    return es && (es->wStateFlags & SF_OBJECTSELECTED) != 0;
}

// Writes n bytes in either case, zeros when there is no block. Record sizes in the fragment
// therefore stay fixed, and callers can read fields back from the buffer without a check.
void WriteBlock(Out& o, MemoryManager* heap, MemHandle h, size_t n) {
    const auto* p = h ? static_cast<const uint8_t*>(LockBlock(heap, h)) : nullptr;
    if (p) {
        o.bytes(p, n);
        UnlockBlock(heap, h);
    } else {
        o.frag.insert(o.frag.end(), n, 0);
    }
}

void WriteDib(Out& o, HGLOBAL dib) {
    const auto* p = dib ? static_cast<const uint8_t*>(GlobalLock(dib)) : nullptr;
    const size_t size = dib ? GlobalSize(dib) : 0;
    // 40 bytes is the size of a BITMAPINFOHEADER; anything shorter is written as a single zero,
    // meaning no bitmap.
    if (!p || size < 40) {
        if (p) GlobalUnlock(dib);
        o.u32(0);
        return;
    }
    // This value is the DIB's own first field, the size of its header, and not the number of bytes
    // that follow.
    o.u32(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24));
    o.bytes(p, size);
    GlobalUnlock(dib);
}

void WriteMetafile(Out& o, HMETAFILE mf) {
    // GetMetaFileBits turns the metafile into a plain memory block and its handle must not be used
    // again, so it is given a copy and the document's metafile stays usable.
    HMETAFILE copy = mf ? CopyMetaFile(mf, nullptr) : 0;
    HGLOBAL bits = copy ? GetMetaFileBits(copy) : 0;
    const auto* p = bits ? static_cast<const uint8_t*>(GlobalLock(bits)) : nullptr;
    if (!p) {
        o.u32(0);
    } else {
        const uint32_t n = static_cast<uint32_t>(GlobalSize(bits));
        o.u32(n);
        o.bytes(p, n);
        GlobalUnlock(bits);
    }
    if (bits) GlobalFree(bits);
}

// An object run's data and its bytes in the text block.
void WriteObject(Copier& c, const TextRun& run) {
    Out& o = *c.out;
    const uint16_t kind = run.wKind;
    if (kind == RK_LINE) {
        // Kept as an offset and not a pointer, since the buffer may move as it grows.
        const size_t at = o.frag.size();
        WriteBlock(o, c.heap, run.mhObject, 16);
        uint32_t link = 0;
        // The record's last four bytes link to a chain of 14-byte nodes, each starting with the
        // link to the next. Links are read back from the bytes just written, so a node that cannot
        // be locked reads as zeros and ends the chain.
        std::memcpy(&link, o.frag.data() + at + 12, 4);
        // A damaged chain cannot make the copy run on: the heap holds a bounded number of blocks.
        for (uint32_t steps = 0; link && steps < 0x10000; ++steps) {
            const size_t node = o.frag.size();
            WriteBlock(o, c.heap, link, 14);
            std::memcpy(&link, o.frag.data() + node, 4);
        }
        // Stands for the object in the text, as 4 and 6 do for the other kinds below.
        c.text->push_back(5);
    } else if (kind == RK_PICTURE) {
        const size_t at = o.frag.size();
        WriteBlock(o, c.heap, run.mhObject, 36);
        // The record holds 16-bit handles to the picture's data. The metafile is preferred, and
        // the bitmap is written only when there is none.
        const uint16_t dib = static_cast<uint16_t>(o.frag[at + 10] | o.frag[at + 11] << 8);
        const uint16_t mf = static_cast<uint16_t>(o.frag[at + 22] | o.frag[at + 23] << 8);
        if (mf)
            WriteMetafile(o, static_cast<HMETAFILE>(mf));
        else
            WriteDib(o, static_cast<HGLOBAL>(dib));
        c.text->push_back(4);
    } else if (kind == RK_PICTURE + 1) {
        WriteBlock(o, c.heap, run.mhObject, 14);
        o.u16(2);
        o.u32(0);
        c.text->push_back(6);
    } else {
        const auto* rec =
            run.mhObject ? static_cast<const uint8_t*>(LockBlock(c.heap, run.mhObject)) : nullptr;
        // Starts zeroed, so a missing block still gives a full record, with a text length of 0.
        // The field's text goes to the text buffer and not into the fragment.
        FieldRecord field{};
        if (rec) std::memcpy(&field, rec, sizeof field);
        o.bytes(&field, sizeof field);
        if (rec) c.text->insert(c.text->end(), rec + sizeof field, rec + sizeof field + field.wTextLen);
        if (rec) UnlockBlock(c.heap, run.mhObject);
    }
}

// The text-only counterpart of the field branch above: no record is written, and a missing block
// adds nothing.
void WriteFieldText(Copier& c, const TextRun& run) {
    const auto* rec = run.mhObject ? static_cast<const uint8_t*>(LockBlock(c.heap, run.mhObject)) : nullptr;
    if (!rec) return;
    FieldRecord field{};
    std::memcpy(&field, rec, sizeof field);
    c.text->insert(c.text->end(), rec + sizeof field, rec + sizeof field + field.wTextLen);
    UnlockBlock(c.heap, run.mhObject);
}

// One line from column start to end; through when the copy runs on past it.
// With the caret in a field's text a copy keeps to that field: from its begin mark to its end mark.
void NarrowToField(const uint8_t* bytes, uint16_t used, uint16_t* start, uint16_t* end) {
    const uint8_t* stop = bytes + used;
    // A start just behind the begin mark is left alone; otherwise it moves right to the first
    // mark, never left. For the bytes a b 2 c d 3 e with start 0 and end 7, start becomes 2 and
    // end becomes 5. The caller makes sure the line is not empty, as the first byte is read even
    // for start 0.
    if (bytes[*start ? *start - 1 : 0] != kFieldBegin) {
        const uint8_t* begin = std::find(bytes, stop, kFieldBegin);
        if (begin != stop && begin - bytes > *start) *start = static_cast<uint16_t>(begin - bytes);
    }
    // The test for 0 comes first, because there is no byte before column 0. The search begins at
    // the new start, so an end mark in front of it is not taken.
    if (*end == 0 || bytes[*end - 1] != kFieldEnd) {
        const uint8_t* close = std::find(bytes + *start, stop, kFieldEnd);
        if (close != stop && close - bytes < *end) *end = static_cast<uint16_t>(close - bytes);
    }
}

// Writes a line header with a provisional column count, then the runs cut to the range, and fills
// in the count at the end. Without a fragment only the text is collected.
void CopyLine(Copier& c, const LineRecord& line, uint16_t start, uint16_t end, bool through) {
    if (end > line.UsedLen) end = line.UsedLen;
    if (start > end) start = end;
    const auto* bytes = line.mhText ? static_cast<const uint8_t*>(LockBlock(c.heap, line.mhText)) : nullptr;
    if (bytes && line.UsedLen && c.out && c.es && c.es->wCaretObject == RK_TEXT2)
        NarrowToField(bytes, line.UsedLen, &start, &end);
    // Narrowing can leave start behind end; the range is then made empty.
    if (start > end) start = end;
    const bool objects = ObjectSelected(c.es);
    // A range inside one line comes with through false, so it never counts as whole: selecting all
    // 10 characters of a line copies no line end.
    const bool whole = end >= line.UsedLen && through;
    uint16_t flags = line.fLineFlags;
    size_t headerAt = 0;
    MemHandle ruler = 0, clone = 0;
    if (c.out) {
        if (!whole) {
            // A line copied in part must not end the paragraph where it is inserted, nor bring its
            // ruler along.
            flags = static_cast<uint16_t>((flags & ~(LF_HARDEND | LF_RULER)) | LF_SOFTEND);
        } else if ((flags & LF_RULER) && line.mhRuler) {
            // An ordinary copy gets a ruler from CloneRulerDropIndents; an object selection or a
            // copy for undo uses the line's own. If no ruler results, the flag goes too, so that
            // the header does not announce one.
            ruler = objects || c.wholeRulers ? line.mhRuler : (clone = CloneRulerDropIndents(c.doc, c.heap, &line));
            if (!ruler) flags &= static_cast<uint16_t>(~LF_RULER);
        } else {
            flags &= static_cast<uint16_t>(~LF_RULER);
        }
        // The form feed goes into the text only for a line copied whole from its first column;
        // the flag says so too, or the reader would take a byte of the next line for it.
        if (!(whole && start == 0)) flags &= static_cast<uint16_t>(~LF_PAGEEND);
        const bool paraData = through && objects && (flags & LF_PARADATA) && line.mhParaData;
        if (!paraData) flags &= static_cast<uint16_t>(~LF_PARADATA);
        Out& o = *c.out;
        headerAt = o.frag.size();
        // Place for the column count, which is known only after the runs have been walked.
        o.u16(0);
        o.u16(line.wAscent);
        o.u16(line.wDescent);
        o.u16(flags);
        o.u8(line.bLineMark);
        o.u8(line.bLineState);
        if (flags & LF_RULER) {
            const auto* r = static_cast<const uint8_t*>(LockBlock(c.heap, ruler));
            if (r) {
                // Two bytes of head and ten for each entry: a count of 3 makes 32 bytes. The
                // fallback below writes a count of 0, so the size still agrees with the count.
                o.bytes(r, 2 + static_cast<size_t>(r[0]) * 10);
                UnlockBlock(c.heap, ruler);
            } else {
                o.u16(0);
            }
        }
        // The clone was needed only for writing; the comparison keeps the line's own ruler from
        // being freed.
        if (clone && clone != line.mhRuler) FreeBlock(c.heap, clone);
        if (flags & LF_PARADATA) {
            const auto* p = static_cast<const uint8_t*>(LockBlock(c.heap, line.mhParaData));
            uint32_t n = 0;
            if (p) std::memcpy(&n, p, 4);
            o.u32(n);
            // The block begins with its own length, so the length appears twice in the fragment:
            // once in front and once as part of the data.
            if (p && n >= 4) o.bytes(p, n);
            if (p) UnlockBlock(c.heap, line.mhParaData);
        }
    }
    uint16_t columns = 0;
    size_t lastRunAt = SIZE_MAX;
    std::optional<RunCursor> own;
    RunCursor& runs = c.runs ? *c.runs : own.emplace(c.heap, c.doc->hglbRunTable);
    uint16_t b = line.wFirstRunBlock, off = line.wFirstRunOffset;
    uint32_t column = 0;
    // An offset of 0 ends the chain, and the limit stops the walk if damaged links form a loop.
    for (uint32_t steps = 0, limit = RunWalkLimit(c.doc->hglbRunTable); off && steps < limit; ++steps) {
        const TextRun* r = runs.At(b, off);
        if (!r) break;
        const TextRun run = *r;
        // An object takes one column, whatever length its run record holds.
        const uint32_t length = IsObjectKind(run.wKind) ? 1 : run.wStyleLen;
        const uint32_t from = column > start ? column : start;
        const uint32_t to = column + length < end ? column + length : end;
        // A run at columns 5 to 14 with start 8 and end 12 gives from 8 and to 12, so four
        // characters are copied. A run of length 0 is kept when it lies inside the range. On an
        // empty line end is 0, so no run passes this test and the zero record below stands in.
        if (to > from || (length == 0 && column >= start && column < end)) {
            if (IsObjectKind(run.wKind)) {
                if (c.out) {
                    lastRunAt = c.out->frag.size();
                    TextRun copy = run;
                    copy.wStyleLen = 1;
                    // In the fragment this is no position: nonzero means another run follows. The
                    // last run's value is set to 0 after the loop.
                    copy.wNextOffset = 1;
                    c.out->bytes(&copy, sizeof copy);
                    WriteObject(c, run);
                } else if (run.wKind >= RK_LINE + 3) {
                    // Without a fragment, objects of a lower kind leave nothing in the text, not
                    // even a placeholder.
                    WriteFieldText(c, run);
                }
                ++columns;
            } else {
                // Judged by the first byte copied, and the run is then dropped as a whole. It is
                // not added to columns either, so the header matches the runs written.
                const bool mark =
                    run.wKind == 1 && bytes && (bytes[from] == kFieldBegin || bytes[from] == kFieldEnd);
                if (mark && c.out && !objects) {
                    // dropped: a field mark means nothing outside its field
                } else {
                    if (c.out) {
                        lastRunAt = c.out->frag.size();
                        TextRun copy = run;
                        copy.wStyleLen = static_cast<uint16_t>(to - from);
                        copy.wNextOffset = 1;
                        // Outside an object selection the field's text is copied as ordinary text,
                        // without its marks.
                        if (copy.wKind == RK_TEXT2 && !objects) copy.wKind = RK_TEXT;
                        c.out->bytes(&copy, sizeof copy);
                    }
                    if (bytes) c.text->insert(c.text->end(), bytes + from, bytes + to);
                    columns = static_cast<uint16_t>(columns + (to - from));
                }
            }
        }
        column += length;
        // A run of length 0 does not end the walk, since the next run can start at the same
        // column.
        if (column >= end && length) break;
        if (run.wNextOffset == 0) break;
        b = run.wNextBlock;
        off = run.wNextOffset;
    }
    runs.Release();
    if (bytes) UnlockBlock(c.heap, line.mhText);
    if (c.out) {
        Out& o = *c.out;
        if (lastRunAt == SIZE_MAX) {
            lastRunAt = o.frag.size();
            // Each line needs at least one run record, so a line that gave none gets an all-zero
            // one.
            o.frag.insert(o.frag.end(), 12, 0);
        }
        // These two bytes are wNextOffset: the last run written has no successor.
        o.frag[lastRunAt + 2] = o.frag[lastRunAt + 3] = 0;
        o.frag[headerAt] = static_cast<uint8_t>(columns);
        o.frag[headerAt + 1] = static_cast<uint8_t>(columns >> 8);
        ++c.lines;
    }
    if (whole) {
        // Tests the line's own flags, because the local copy is changed only when a fragment is
        // written. The text thus gets the same line ends with or without one.
        if (line.fLineFlags & LF_HARDEND) c.text->insert(c.text->end(), {'\r', '\n'});
        if ((line.fLineFlags & LF_PAGEEND) && start == 0) c.text->push_back(12);
    }
}

// CopyRangeToGlobal later overwrites bytes 4 to 7 with the line count, and bytes 12 and 16 with
// the first line's state and mark. The first five values must therefore keep their order and
// width.
void WriteHeader(Out& o, DocContext* doc, EditState* es, const PageSetup* ps) {
    o.u32(kFragmentMarker);
    o.u32(0);
    o.u32(VELLUMIXVERSION());
    o.u32(2);
    o.u32(0);
    o.u32(ps ? ps->wLayoutDpiX : 0);
    o.u32(ps ? ps->wLayoutDpiY : 0);
    o.u32(es->wLeftMarginDoc);
    o.u32(es->wTopMarginDoc);
    o.u32(es->wTextWidthDoc);
    o.u32(es->wTextHeightDoc);
    o.u32(es->wDefTabDoc);
    FontTable* table = FontTableOf(doc);
    const uint16_t fonts = table ? table->wCount : 0;
    o.u32(fonts);
    for (uint16_t i = 0; i < fonts; ++i) {
        LockedFontEntry e(table, i);
        // An entry that cannot be locked is written as zeros of the same size, so the fonts after
        // it keep their index.
        o.u32(e ? static_cast<uint16_t>(e.key()->nSize) : 0);
        LOGFONT lf{};
        if (e) lf = e->PrinterHalf.lf;
        o.bytes(&lf, sizeof lf);
        o.u32(e ? e.key()->bStyle : 0);
    }
    const auto* colours = static_cast<const COLORREF*>(doc->lpColorTable);
    const uint16_t count = colours ? es->wColorCount : 0;
    o.u32(count);
    for (uint16_t i = 0; i < count; ++i) o.u32(colours[i]);
}

// The line with the given number, found by walking from the caret line.
bool FindLine(DocContext* doc, EditState* es, MemoryManager* heap, uint32_t number, uint16_t* block,
              uint16_t* offset) {
    LineCursor lines(heap, doc->hglbLineTable);
    uint16_t b = es->wCaretLineBlock, o = es->wCaretLineOffset;
    uint32_t n = es->dwCaretLine;
    for (uint32_t steps = 0; steps <= es->dwLineCount; ++steps) {
        const LineRecord* l = lines.At(b, o);
        if (!l) return false;
        if (n == number) {
            *block = b;
            *offset = o;
            return true;
        }
        if (n > number) {
            b = l->wPrevBlock;
            o = l->wPrevOffset;
            --n;
        } else {
            // Position 0 is the last line; its next link would lead round to the start.
            if (b == 0 && o == 0) return false;
            b = l->wNextBlock;
            o = l->wNextOffset;
            ++n;
        }
    }
    return false;
}

// The extra bytes stay zero, which gives the text its terminator. Returns 0 on failure; otherwise
// the block belongs to the caller.
HGLOBAL ToGlobal(const std::vector<uint8_t>& bytes, size_t extra) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size() + extra));
    auto* p = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        return 0;
    }
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

void PutOnClipboard(const char* name, HGLOBAL h) {
    // A null handle would announce the format for later rendering, so a missing block must not
    // reach SetClipboardData.
    if (h) SetClipboardData(RegisterClipboardFormat(name), h);
}

// The state and mark the fragment's first line takes from the lines copied.
struct FirstLineState {
    uint8_t state = 0;
    uint8_t mark = 0;
    bool seen = false; // a later line that would have set state 1
    // States 1 and 6 become 1 and keep the line's mark; 5 and 7 become 5 with mark 0; any other
    // state changes nothing. A line with state 6 and mark 42 gives 1 and 42. seen is carried over
    // in both cases.
    void Take(const LineRecord& line) {
        if (line.bLineState == 1 || line.bLineState == 6)
            *this = FirstLineState{1, line.bLineMark, seen};
        else if (line.bLineState == 5 || line.bLineState == 7)
            *this = FirstLineState{5, 0, seen};
    }
};

// The picture formats of the picture at the caret; three zeros for any other run.
void CopyPictureAtCaret(DocContext* doc, EditState* es, MemoryManager* heap, HBITMAP* bitmap,
                        HGLOBAL* metafilePict, HGLOBAL* dib) {
    // Copied by value, so the cursor has let go of the line before the calls below lock records
    // themselves.
    LineRecord line{};
    {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!l) return;
        line = *l;
    }
    uint16_t start = 0, rb = 0, ro = 0;
    LocateTextPos(doc, heap, &line, es->wCaretColumn, &start, &rb, &ro);
    if (!ro) return;
    const TextRun* run = LockRunRecord(doc, heap, rb, ro);
    const MemHandle record = run && run->wKind == RK_PICTURE ? run->mhObject : 0;
    if (run) UnlockRunRecord(doc, heap, rb);
    const auto* p = record ? static_cast<const uint8_t*>(LockBlock(heap, record)) : nullptr;
    if (!p) return;
    // The same record WriteObject writes, so the offsets of both handles must agree with those
    // used there.
    auto word = [p](int at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); };
    const HGLOBAL source = word(10);
    const uint16_t width = word(12), height = word(14);
    const HMETAFILE metafile = word(22);
    UnlockBlock(heap, record);
    if (metafile) {
        *metafilePict = MakeMetafilePict(metafile, width, height);
    } else if (source) {
        *dib = CopyGlobalBlock(source);
        if (*dib) *bitmap = DibToBitmap(*dib, 0);
    }
}

} // namespace

// Returns 0 only when a global block cannot be allocated, and then no text or fragment is left to
// free. A 1 can also mean that nothing was copied, with the handles 0. text must not be null; the
// other outputs may be.
int16_t CopyRangeToGlobal(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          const PageSetup* ps, HGLOBAL* text, HGLOBAL* fragment, HGLOBAL* rtf,
                          HBITMAP* bitmap, HGLOBAL* metafilePict, HGLOBAL* dib, int16_t flag) {
    std::optional<WaitCursor> wait;
    if (!(es->wStateFlags & SF_HOSTSTYLE)) wait.emplace();
    if (rtf) *rtf = 0;
    if (bitmap) *bitmap = 0;
    if (metafilePict) *metafilePict = 0;
    if (dib) *dib = 0;
    // A picture at the caret with no selection is copied as a picture only; text and fragment stay
    // 0.
    if (!(es->wStateFlags & SF_SELECTION) && es->wCaretObject == RK_PICTURE && bitmap && metafilePict &&
        dib) {
        *text = 0;
        if (fragment) *fragment = 0;
        CopyPictureAtCaret(doc, es, heap, bitmap, metafilePict, dib);
        return 1;
    }
    *text = 0;
    if (fragment) *fragment = 0;
    Out out;
    std::vector<uint8_t> chars;
    Copier c{doc, es, heap, fragment ? &out : nullptr, &chars};
    c.wholeRulers = (flag & kCopyForUndo) != 0;
    if (fragment) WriteHeader(out, doc, es, ps);
    SortRangeChain(sel);
    FirstLineState first;
    uint32_t total = 0;
    for (const Selection* r = sel; r; r = r->lpNextRange)
        total += (r->dwLineA > r->dwLineB ? r->dwLineA - r->dwLineB : r->dwLineB - r->dwLineA) + 1;
    ProgressRecord progress{};
    const bool shown = (es->wStateFlags & SF_DRAWING) != 0;
    if (shown) ProgressBegin(hwnd, es, &progress, IDS_COPY);
    // At least 1, so the remainder below never divides by zero. With 250 lines the display moves
    // on every second line.
    const uint32_t step = std::max<uint32_t>(1, total / 100);
    uint32_t done = 0;
    for (const Selection* r = sel; r; r = r->lpNextRange) {
        const bool aFirst =
            r->dwLineA < r->dwLineB || (r->dwLineA == r->dwLineB && r->wColumnA < r->wColumnB);
        const uint32_t lo = aFirst ? r->dwLineA : r->dwLineB, hi = aFirst ? r->dwLineB : r->dwLineA;
        const uint16_t loColumn = aFirst ? r->wColumnA : r->wColumnB,
                       hiColumn = aFirst ? r->wColumnB : r->wColumnA;
        if (lo == hi && loColumn == hiColumn) {
            if (shown) ProgressEnd(hwnd, es, &progress);
            // An empty range ends the call with the handles still 0, which
            // CopySelectionToClipboard takes as a reason to leave the clipboard alone.
            return 1;
        }
        uint16_t b = 0, o = 0;
        if (!FindLine(doc, es, heap, lo, &b, &o)) continue;
        for (uint32_t n = lo; n <= hi; ++n) {
            LineRecord line{};
            {
                LineCursor lines(heap, doc->hglbLineTable);
                const LineRecord* l = lines.At(b, o);
                if (!l) break;
                line = *l;
            }
            // A range within one line has its line considered each time; the first line of a
            // longer range only while no state has been found. Other lines merely set seen.
            if (lo == hi || (n == lo && first.state == 0))
                first.Take(line);
            else if (line.bLineState == 1 || line.bLineState == 6)
                first.seen = true;
            if (lo == hi) {
                CopyLine(c, line, loColumn, hiColumn, false);
            } else if (n == lo) {
                CopyLine(c, line, loColumn, line.UsedLen, true);
            } else if (n < hi) {
                CopyLine(c, line, 0, line.UsedLen, true);
            } else if (!(r->lpNextRange && hiColumn == 0)) {
                // In a range followed by another, an end at column 0 takes nothing from its last
                // line, so no record is written. In the last range that line is still written,
                // empty, and keeps the line break before it.
                CopyLine(c, line, 0, hiColumn, false);
            }
            if (shown && ++done % step == 0)
                ProgressStep(hwnd, es, &progress, static_cast<uint16_t>(done * 100 / total));
            if (b == 0 && o == 0) break;
            b = line.wNextBlock;
            o = line.wNextOffset;
        }
    }
    if (shown) ProgressEnd(hwnd, es, &progress);
    if (fragment) {
        // State 2 with mark 0 is the default when no object is selected or no line had a state to
        // pass on. With seen set and no state found, 0 is written instead.
        if ((first.state == 0 && !first.seen) || !ObjectSelected(es)) first = FirstLineState{2, 0, false};
        out.frag[12] = first.state;
        out.frag[16] = first.mark;
        // Written byte by byte, low byte first, to match u32.
        out.frag[4] = static_cast<uint8_t>(c.lines);
        out.frag[5] = static_cast<uint8_t>(c.lines >> 8);
        out.frag[6] = static_cast<uint8_t>(c.lines >> 16);
        out.frag[7] = static_cast<uint8_t>(c.lines >> 24);
    }
    *text = ToGlobal(chars, 1);
    if (!*text) return 0;
    if (fragment) {
        *fragment = ToGlobal(out.frag, 10);
        if (!*fragment) {
            // The caller gets both blocks or neither.
            GlobalFree(*text);
            *text = 0;
            return 0;
        }
    }
    if ((flag & kCopyEndsObjectSelection) && ObjectSelected(es)) {
        // Done last, because CopyLine and the header values above still depend on the object
        // selection.
        es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
        SetSelectionActive(es, sel, 0);
        RefreshView(hwnd, es, 0);
    }
    return 1;
}

uint32_t CopyTextRange(DocContext* doc, MemoryManager* heap, char* out, const LineRecord* line, uint16_t end,
                       uint32_t room, RunCursor* runs, std::vector<uint8_t>* scratch) {
    // Nothing is written here, not even a terminator, so out keeps its old content.
    if (!out || !line || room == 0) return 0;
    std::vector<uint8_t> own;
    std::vector<uint8_t>& chars = scratch ? *scratch : own;
    chars.clear();
    Copier c{doc, nullptr, heap, nullptr, &chars};
    c.runs = runs;
    CopyLine(c, *line, 0, end, false);
    // One byte is held back for the terminator. With room 10 and 7 characters, 3 bytes are left
    // and the line end fits; with 8 characters only 2 are left, and it is omitted rather than
    // split.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(chars.size(), room - 1));
    if (n) std::memcpy(out, chars.data(), n);
    if (end >= line->UsedLen) {
        if ((line->fLineFlags & LF_HARDEND) && room - n > 2) {
            out[n++] = '\r';
            out[n++] = '\n';
        }
        if ((line->fLineFlags & LF_PAGEEND) && room - n > 1) out[n++] = '\f';
    }
    out[n] = 0;
    return n;
}

void CopyToClipboard(HWND hwnd, EditState* es, HGLOBAL fragment, HGLOBAL text, HGLOBAL rtf, HBITMAP bitmap,
                     HGLOBAL metafilePict, HGLOBAL dib) {
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    // EmptyClipboard has just freed the blocks these handles named.
    hClipNative = hClipText = hClipRtf = 0;
    if (fragment) {
        PutOnClipboard(kNativeFormatName, fragment);
        // The owner draws this format itself, so there is no data to hand over.
        SetClipboardData(CF_OWNERDISPLAY, 0);
        hClipNative = fragment;
    }
    if (text) {
        SetClipboardData(CF_TEXT, text);
        hClipText = text;
    }
    if (rtf) {
        PutOnClipboard(kRtfFormatName, rtf);
        hClipRtf = rtf;
    }
    if (metafilePict) {
        SetClipboardData(CF_METAFILEPICT, metafilePict);
    } else if (bitmap) {
        // Made before the bitmap is given to the clipboard below, which owns it from then on.
        if (const HGLOBAL made = BitmapToMetafile(bitmap)) SetClipboardData(CF_METAFILEPICT, made);
    }
    if (dib) SetClipboardData(CF_DIB, dib);
    if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    if (text && fragment && es->hwndClipViewer) {
        // SendMessage returns only when the viewer has handled the message, so a local array is
        // enough. The clipboard owns both blocks by now, and the viewer must not free them.
        WORD pair[2] = {static_cast<WORD>(text), static_cast<WORD>(fragment)};
        SendMessage(es->hwndClipViewer, VXM_INSERTNATIVEFRAGMENT, 0, reinterpret_cast<LPARAM>(pair));
    }
}

int16_t CopySelectionToClipboard(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 Selection* sel, const PageSetup* ps, int16_t flag) {
    HGLOBAL text = 0, fragment = 0, rtf = 0, metafilePict = 0, dib = 0;
    HBITMAP bitmap = 0;
    if (!CopyRangeToGlobal(hwnd, doc, es, heap, sel, ps, &text, &fragment, &rtf, &bitmap, &metafilePict, &dib,
                           flag))
        return 0;
    // Ends that coincide copy nothing, and what the clipboard held stays there.
    if (text || fragment || rtf || bitmap || metafilePict || dib)
        CopyToClipboard(hwnd, es, fragment, text, rtf, bitmap, metafilePict, dib);
    return 1;
}

// The clipboard must be open. The handles remain its property: a caller that wants to keep the
// data has to copy it.
void ReadClipboardHandles(HGLOBAL* fragment, HGLOBAL* text, HGLOBAL* rtf, HBITMAP* bitmap,
                          HGLOBAL* metafilePict, HGLOBAL* dib) {
    auto read = [](UINT format) { return IsClipboardFormatAvailable(format) ? GetClipboardData(format) : 0; };
    *fragment = read(RegisterClipboardFormat(kNativeFormatName));
    *text = read(CF_TEXT);
    *rtf = 0;
    *bitmap = static_cast<HBITMAP>(read(CF_BITMAP));
    *metafilePict = read(CF_METAFILEPICT);
    *dib = read(CF_DIB);
}

// The handles are not copies and stay valid only until the clipboard is emptied; 0 means there is
// none.
ClipboardHandles RememberedClipboardData() {
    return {hClipNative, hClipText, hClipRtf};
}

// Does not open the clipboard: while a render request is being answered, the program that asked
// has it open.
void RenderClipboardFormat(UINT format) {
    if (format == CF_TEXT)
        SetClipboardData(CF_TEXT, hClipText);
    else if (format == CF_OWNERDISPLAY)
        SetClipboardData(CF_OWNERDISPLAY, 0);
    else if (format == RegisterClipboardFormat(kNativeFormatName))
        SetClipboardData(format, hClipNative);
    else if (format == RegisterClipboardFormat(kRtfFormatName))
        SetClipboardData(format, hClipRtf);
}

void RenderAllClipboardFormats(HWND hwnd, EditState* es) {
    if (!OpenClipboard(hwnd)) return;
    const UINT rtfFormat = RegisterClipboardFormat(kRtfFormatName);
    // Everything to be kept is copied first, because EmptyClipboard frees the originals. The
    // native and owner-display formats are not copied, so they are gone afterwards.
    const HGLOBAL text = IsClipboardFormatAvailable(CF_TEXT) ? CopyGlobalBlock(GetClipboardData(CF_TEXT)) : 0;
    const HGLOBAL rtf =
        IsClipboardFormatAvailable(rtfFormat) ? CopyGlobalBlock(GetClipboardData(rtfFormat)) : 0;
    const HGLOBAL metafilePict =
        IsClipboardFormatAvailable(CF_METAFILEPICT) ? CopyMetafilePict(GetClipboardData(CF_METAFILEPICT)) : 0;
    const HGLOBAL dib = IsClipboardFormatAvailable(CF_DIB) ? CopyGlobalBlock(GetClipboardData(CF_DIB)) : 0;
    const HBITMAP bitmap =
        IsClipboardFormatAvailable(CF_BITMAP)
            ? CopyBitmapToBitmap(hwnd, es, static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
            : 0;
    EmptyClipboard();
    if (text) SetClipboardData(CF_TEXT, text);
    if (rtf) SetClipboardData(rtfFormat, rtf);
    if (metafilePict) SetClipboardData(CF_METAFILEPICT, metafilePict);
    if (dib) SetClipboardData(CF_DIB, dib);
    if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
}

void ForgetClipboardData(EditState* es) {
    // Only the handles are dropped; the blocks belong to the clipboard and are not freed here.
    hClipNative = hClipText = hClipRtf = 0;
    if (es->hwndClipViewer) SendMessage(es->hwndClipViewer, VXM_RESETVIEW, 0, 0);
}

} // namespace kw::rtc
