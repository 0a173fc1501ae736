// The native writer: the settings, fonts, colours, fields and sub-documents of a document, then
// its lines with their runs and rulers.
#include "richtext/files/native/native_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/files/native/doc_stream.h"
#include "richtext/files/native/native_format.h"
#include "richtext/files/native/target_file.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/print/pictures/picture_object.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Lives on WriteDocument's stack for one save. It borrows its pointers and owns only the two
// vectors; lastRuler carries over from line to line, so lines must be written in the order they
// will be read.
struct Writer {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    DocStream* s;
    std::vector<uint8_t> lastRuler; // empty: none written, or forgotten
    // Shared by WriteLine and WriteObject, so a line's text must be written out before its runs
    // are handled.
    std::vector<uint8_t> scratch;
};

// Appends the value's bytes as they lie in memory, so T must be trivially copyable.
template <class T> void Put(std::vector<uint8_t>* out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), p, p + sizeof v);
}

// A heap block's bytes, at most `limit` of them; empty when it does not lock.
bool HeapBytes(MemoryManager* heap, MemHandle h, std::vector<uint8_t>* out) {
    out->clear();
    const auto* p = h ? static_cast<const uint8_t*>(LockBlockToRead(heap, h)) : nullptr;
    if (!p) return false;
    out->assign(p, p + LockedBlockBytes(p));
    UnlockBlock(heap, h);
    return true;
}

void WriteSettings(Writer& w, const PageSetup& ps) {
    WriteFixedRecord(w.s, NREC_RESOLUTION, NativeResolution{ps.wLayoutDpiX, ps.wLayoutDpiY});
    NativeResolution screen{96, 96};
    if (const HDC dc = GetDC(w.hwnd)) {
        screen = {static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
                  static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSY))};
        ReleaseDC(w.hwnd, dc);
    }
    WriteFixedRecord(w.s, NREC_SCREENRES, screen);
    WriteFixedRecord(w.s, NREC_UNIT, w.es->wUnit);
    const EditState& e = *w.es;
    WriteFixedRecord(
        w.s, NREC_PAGE,
        NativePage{e.wLeftMarginDoc, e.wTopMarginDoc, e.wTextWidthDoc, e.wTextHeightDoc, e.wDefTabDoc});
    // The item's number is in its tag, so an item without text can be left out without shifting
    // the others. The text goes out without its NUL; the record length marks its end.
    for (uint16_t k = 0; k < kDocInfoItems; ++k) {
        const MemHandle h = w.es->amhDocInfo[k];
        const auto* text = h ? static_cast<const char*>(LockBlockToRead(w.heap, h)) : nullptr;
        if (!text) continue;
        const size_t n = strnlen(text, LockedBlockBytes(text));
        WriteRecord(w.s, static_cast<uint16_t>(NREC_INFO + k), text,
                    static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF)));
        UnlockBlock(w.heap, h);
    }
}

void WriteFonts(Writer& w) {
    FontTable* table = FontTableOf(w.doc);
    const void* entries = table && table->hglbEntries ? GlobalLock(table->hglbEntries) : nullptr;
    if (!entries) {
        WriteFixedRecord(w.s, NREC_FONTCOUNT, uint16_t{0});
        return;
    }
    WriteFixedRecord(w.s, NREC_FONTCOUNT, table->wCount);
    for (uint16_t k = 0; k < table->wCount; ++k) {
        LockedFontEntry e(table, k);
        if (!e) continue;
        // The screen half, when there is one, goes out just before the font record of the same
        // entry.
        if (e->fScreenFont)
            WriteFixedRecord(w.s, NREC_SCREENFONT, NativeScreenFont{e.key()->nSize, e->ScreenHalf.lf});
        WriteFixedRecord(w.s, NREC_FONT, NativeFont{e.key()->nSize, e->PrinterHalf.lf, e.key()->bStyle});
    }
    GlobalUnlock(table->hglbEntries);
}

void WriteColoursAndFields(Writer& w) {
    if (const auto* colours = static_cast<const COLORREF*>(w.doc->lpColorTable)) {
        WriteRecord(w.s, NREC_COLORS, &w.es->wColorCount, 2, colours,
                    static_cast<uint16_t>(w.es->wColorCount * sizeof(COLORREF)));
    }
    if (!w.doc->hglbFieldTable) return;
    // The entries are copied out so that the table is unlocked again before their heap texts are
    // read and written.
    std::vector<NativeFieldEntry> fields;
    if (const auto* table = static_cast<const uint8_t*>(GlobalLock(w.doc->hglbFieldTable))) {
        const uint32_t bytes = std::min<uint32_t>(w.es->wFieldTableBytes, GlobalSize(w.doc->hglbFieldTable));
        // Starts at the second entry and treats the table as an array of NativeFieldEntry, so the
        // stored entry must keep that layout. A partial entry at the end is left out.
        for (uint32_t at = sizeof(NativeFieldEntry); at + sizeof(NativeFieldEntry) <= bytes;
             at += sizeof(NativeFieldEntry)) {
            NativeFieldEntry f{};
            std::memcpy(&f, table + at, sizeof f);
            fields.push_back(f);
        }
        GlobalUnlock(w.doc->hglbFieldTable);
    }
    std::vector<uint8_t> text;
    for (const NativeFieldEntry& f : fields) {
        // Texts are NUL-terminated inside their blocks; one without a NUL ends with its block.
        auto asString = [&](MemHandle h) {
            if (!HeapBytes(w.heap, h, &text)) text.clear();
            const auto nul = std::find(text.begin(), text.end(), uint8_t{0});
            text.erase(nul, text.end());
            text.push_back(0);
        };
        // A value with no block becomes a lone NUL. The byte is needed, since FieldRecordData
        // fails a field record whose value holds no NUL.
        asString(f.dwData);
        WriteRecord(w.s, NREC_FIELD, &f, sizeof f, text.data(), static_cast<uint16_t>(text.size()));
        // A name that does not lock is written as the id alone; the reader takes a record of two
        // bytes or fewer as carrying no name.
        if (HeapBytes(w.heap, f.dwName, &text)) {
            asString(f.dwName);
            WriteRecord(w.s, NREC_FIELDNAME, &f.wFieldId, 2, text.data(), static_cast<uint16_t>(text.size()));
        } else {
            WriteRecord(w.s, NREC_FIELDNAME, &f.wFieldId, 2);
        }
    }
}

// The child window saves itself into a global block, which this function then owns and must free
// on each path after the save succeeds.
void WriteSubDocument(Writer& w, HWND child, uint16_t single, uint16_t chunked) {
    if (!child || !IsWindow(child)) return;
    HGLOBAL block = 0;
    if (!SendMessage(child, VXM_SAVENATIVEMEM, 0, reinterpret_cast<LPARAM>(&block)) || !block) return;
    if (const void* bytes = GlobalLock(block)) {
        const auto size = static_cast<uint32_t>(SendMessage(child, VXM_GETNATIVESIZE, 0, 0));
        // The block may be larger than the data in it, so the child's own size is used, capped by
        // the block. The size also leads the record as four fixed bytes: 1000 bytes of data make a
        // total of 1004.
        const uint32_t s = std::min<uint32_t>(size, GlobalSize(block));
        WriteNativeRecord(w.s, bytes, s + 4, &s, 4, single, chunked);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

void WritePicture(Writer& w, MemHandle mhObject) {
    PictureObject p{};
    {
        const auto* rec =
            mhObject ? static_cast<const PictureObject*>(LockBlockToRead(w.heap, mhObject)) : nullptr;
        if (!rec) return;
        // Works on a copy so that the heap block is unlocked before the metafile and global memory
        // calls.
        p = *rec;
        UnlockBlock(w.heap, mhObject);
    }
    std::vector<uint8_t> fixed(reinterpret_cast<const uint8_t*>(&p),
                               reinterpret_cast<const uint8_t*>(&p) + sizeof p);
    // A metafile takes precedence: when one is set, the DIB is not looked at, even if the metafile
    // yields no bits.
    if (p.metafile) {
        // The bits of a copy: the picture keeps its own metafile whatever happens here.
        const HMETAFILE copy = CopyMetaFile(p.metafile, nullptr);
        // Once the bits are had, only their block is freed; the copy itself is deleted just on the
        // path where no bits came back.
        const HGLOBAL bits = copy ? GetMetaFileBits(copy) : 0;
        if (!bits) {
            if (copy) DeleteMetaFile(copy);
            return;
        }
        if (const void* data = GlobalLock(bits)) {
            const uint32_t size = GlobalSize(bits);
            Put(&fixed, size);
            WriteNativeRecord(w.s, data, size + kPictureFixedBytes, fixed.data(), kPictureFixedBytes,
                              NREC_METAFILE, NREC_METAFILEPART);
            GlobalUnlock(bits);
        }
        GlobalFree(bits);
        return;
    }
    const auto* dib = p.dib ? static_cast<const uint8_t*>(GlobalLock(p.dib)) : nullptr;
    if (!dib) return;
    BITMAPINFOHEADER h{};
    const uint32_t blockSize = GlobalSize(p.dib);
    if (blockSize >= sizeof h) {
        std::memcpy(&h, dib, sizeof h);
        // An uncompressed DIB may leave its image size 0; its bits are there all the same.
        const uint32_t image = h.biSizeImage ? h.biSizeImage : DibImageBytes(h);
        // Header, colour table and image, never more than the block holds. With biSize 40, no
        // colour table and an image of 15000 bytes this is 15040, even if the block was rounded up
        // beyond that.
        const uint32_t total = std::min<uint32_t>(h.biSize + DibColorTableSize(dib) + image, blockSize);
        // For a DIB the last four fixed bytes hold the header size, where a metafile has the byte
        // count of its bits.
        Put(&fixed, h.biSize);
        WriteNativeRecord(w.s, dib, total + kPictureFixedBytes, fixed.data(), kPictureFixedBytes, NREC_DIB,
                          NREC_DIBPART);
    }
    GlobalUnlock(p.dib);
}

// Writes the run kind, the leading bytes of the object's record and then its text. A block too
// short to reach the text offset writes nothing.
void WriteObject(Writer& w, const TextRun& run) {
    if (!HeapBytes(w.heap, run.mhObject, &w.scratch) || w.scratch.size() < kObjectTextOffset) return;
    NativeObjectHead head{run.wKind, {}};
    std::memcpy(head.abRecord, w.scratch.data(), sizeof head.abRecord);
    uint16_t m = 0;
    std::memcpy(&m, w.scratch.data() + kObjectTextLengthOffset, 2);
    // The stored text length is not relied on: it is cut to what the block holds after the text
    // offset, and to what a 16-bit record length leaves beside the head. A stored 20 with 12 bytes
    // present writes 12.
    m = static_cast<uint16_t>(
        std::min<size_t>(m, std::min<size_t>(w.scratch.size() - kObjectTextOffset, 0xFFFF - sizeof head)));
    WriteRecord(w.s, NREC_OBJECT, &head, sizeof head, w.scratch.data() + kObjectTextOffset, m);
}

// Every ruler entry's bytes as the block holds them; empty when the block does not lock.
std::vector<uint8_t> RulerBytes(Writer& w, MemHandle h) {
    std::vector<uint8_t> out;
    const auto* r = h ? static_cast<const uint8_t*>(LockBlockToRead(w.heap, h)) : nullptr;
    if (!r) return out;
    const uint8_t count = RulerEntriesInBlock(r);
    out.assign(r, r + kRulerHeadBytes + count * kRulerEntryBytes);
    // The first byte is set to the count used for the copy, so the head always agrees with the
    // number of entries that follow it.
    out[0] = count;
    UnlockBlock(w.heap, h);
    return out;
}

// One line's records; false when a checked write failed.
bool WriteLine(Writer& w, const LineRecord& line, bool lastLine) {
    // This record goes before the line record because the reader keeps it waiting for the next
    // line. States 0 and 2 write none.
    if (line.bLineState != 0 && line.bLineState != 2) {
        std::vector<uint8_t> label;
        if ((line.fLineFlags & LF_PARADATA) && HeapBytes(w.heap, line.mhParaData, &label) &&
            label.size() >= kLabelTextOffset) {
            // The label block starts with its text length, low byte first: 0x05, 0x01 means 261.
            // It is capped by the bytes after kLabelTextOffset, so the resize below never grows
            // the label.
            const uint16_t m = static_cast<uint16_t>(
                std::min<size_t>(label[0] | label[1] << 8, label.size() - kLabelTextOffset));
            label.erase(label.begin(), label.begin() + kLabelTextOffset);
            label.resize(m);
        } else {
            label.clear();
        }
        const NativeLineKind kind{line.bLineMark, line.bLineState};
        WriteRecord(w.s, NREC_LINEKIND, &kind, sizeof kind, label.data(),
                    static_cast<uint16_t>(label.size()));
    }
    // The last line goes out one byte short, and its final text run is shortened below to match.
    // With UsedLen 6 and one run of 6, both records say 5.
    uint16_t textBytes = lastLine && line.UsedLen ? static_cast<uint16_t>(line.UsedLen - 1) : line.UsedLen;
    // The flags word shares the record, so 0xFFFD text bytes plus 2 just reach the 16-bit limit of
    // 0xFFFF.
    textBytes = std::min<uint16_t>(textBytes, 0xFFFD);
    w.scratch.clear();
    if (textBytes && HeapBytes(w.heap, line.mhText, &w.scratch)) w.scratch.resize(textBytes);
    // Pads with zeros when the text block is short or does not lock, so the record keeps the
    // length that the runs are measured against.
    w.scratch.resize(textBytes);
    WriteRecord(w.s, NREC_LINE, &line.fLineFlags, 2, w.scratch.data(), textBytes);

    // The chain is copied first, so the run table is no longer held when pictures and objects are
    // written. Offset 0 ends the chain, and the walk limit stops one that loops back on itself.
    std::vector<TextRun> runs;
    {
        RunCursor cursor(w.heap, w.doc->hglbRunTable, RunCursor::ToRead{});
        uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
        for (uint32_t left = RunWalkLimit(w.doc->hglbRunTable); o && left > 0; --left) {
            const TextRun* r = cursor.At(b, o);
            if (!r) break;
            runs.push_back(*r);
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (run.wKind == RK_PICTURE) {
            WritePicture(w, run.mhObject);
        } else if (run.wKind == RK_OBJECT) {
        } else if (run.wKind == RK_LINE || run.wKind >= RK_FIELD) {
            WriteObject(w, run);
        } else {
            const bool shorter = lastLine && i + 1 == runs.size() && run.wStyleLen;
            WriteFixedRecord(w.s, NREC_TEXTRUN,
                             NativeTextRun{run.wKind,
                                           static_cast<uint16_t>(run.wStyleLen - (shorter ? 1 : 0)),
                                           run.bAttr, run.bColor, run.wFont});
        }
    }
    if (line.fLineFlags & LF_RULER) {
        // Rulers are told apart by what they hold: every paragraph owns its ruler block.
        std::vector<uint8_t> ruler = RulerBytes(w, line.mhRuler);
        // A ruler equal to the last one written is left out, since the reader keeps its current
        // ruler for the lines that follow.
        if (!ruler.empty() && ruler != w.lastRuler) {
            if (!WriteRecord(w.s, NREC_RULER, ruler.data(), static_cast<uint16_t>(ruler.size())))
                return false;
            w.lastRuler = std::move(ruler);
        }
    } else {
        // A line without a ruler breaks the sequence, so the next ruler is written in full even if
        // it equals the earlier one.
        w.lastRuler.clear();
    }
    return WriteRecord(w.s, NREC_ENDLINE, nullptr, 0) != 0;
}

} // namespace

// Returns 0 when saved, -6 when a file could not be opened because of a sharing violation, and -2
// for other failures. With WO_MEMORY, target points to a global handle; otherwise it is a path.
int16_t WriteDocument(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      UINT openMode, const void* target, uint16_t options) {
    const bool memory = (options & WO_MEMORY) != 0;
    const bool selection = (options & WO_SELECTION) != 0 && sel;
    uint32_t count = es->dwLineCount;
    uint32_t lo = 0;
    if (selection) {
        lo = std::min(sel->dwLineA, sel->dwLineB);
        count = std::max(sel->dwLineA, sel->dwLineB) - lo;
    }
    // A selection inside one line still writes that line.
    const uint32_t toVisit = selection ? std::max<uint32_t>(count, 1) : 0;
    const uint32_t step = std::max<uint32_t>(1, count / 100);
    if (!memory) {
        // Has to come before the open below, and only a file target needs it.
        if (ReleaseBackingFile(heap, static_cast<const char*>(target))) return -2;
    }
    DocStream s{};
    OFSTRUCT of{};
    if (DocStreamOpen(&s, kNativeBufferBytes, target, &of, openMode, memory, (options & WO_HANDOVER) != 0) <
        0)
        return !memory && of.nErrCode == kDosSharingViolation ? -6 : -2;
    ProgressRecord progress{};
    ProgressBegin(hwnd, es, &progress, IDS_SAVE);
    PageSetup ps{};
    ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    Writer w{hwnd, doc, es, heap, &s, {}, {}};
    // For failures after the open: it ends the progress display, marks the stream failed before
    // closing it, and clears a memory target so the caller is not left with a freed handle.
    auto fail = [&]() -> int16_t {
        ProgressEnd(hwnd, es, &progress);
        s.bFlags |= DS_FAILED;
        DocStreamClose(&s);
        if (memory) {
            auto* word = static_cast<HGLOBAL*>(const_cast<void*>(target));
            if (*word) GlobalFree(*word);
            *word = 0;
        }
        return -2;
    };

    // Kept because the line count in the header is provisional and may be rewritten after the
    // lines are done.
    const uint32_t headerAt = DocStreamTell(&s);
    const uint16_t headerTag = (options & WO_HANDOVER) ? NREC_HEADER2 : NREC_HEADER;
    // The version that says how the records are laid out: this writer's, whatever the document
    // was last saved with.
    WriteFixedRecord(&s, headerTag, NativeHeaderData{count, VELLUMIXVERSION(), es->dwSaveCount});
    WriteSettings(w, ps);
    WriteFonts(w);
    WriteColoursAndFields(w);
    if (es->wPaneFlags & PF_HEADERFOOTER) {
        WriteSubDocument(w, es->hwndHeader, NREC_HEADERDOC, NREC_HEADERDOCPART);
        WriteSubDocument(w, es->hwndFooter, NREC_FOOTERDOC, NREC_FOOTERDOCPART);
    }

    uint16_t b = 0, o = 0;
    if (selection) {
        int16_t pageEnds = 0;
        Int64 delta{};
        StepLinesByCount(doc, es, heap, static_cast<int32_t>(lo - es->dwCaretLine), &b, &o, &pageEnds, &delta,
                         1);
    } else {
        // The line list is circular: the record at 0,0 is the last line, and its next link leads
        // to the first.
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* last = lines.At(0, 0);
        if (!last) return fail();
        b = last->wNextBlock;
        o = last->wNextOffset;
    }
    bool started = !(options & WO_FROMPAGEITEM);
    uint32_t written = 0;
    for (uint32_t visited = 0;;) {
        LineRecord line{};
        {
            LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
            const LineRecord* l = lines.At(b, o);
            if (!l) break;
            line = *l;
        }
        const bool lastLine = b == 0 && o == 0;
        // With WO_FROMPAGEITEM, lines are passed over until the first with state 1 and mark 0;
        // from there on each line is written. Passed lines count as visited but not as written.
        if (!started && line.bLineState == 1 && line.bLineMark == 0) started = true;
        if (started) {
            ++written;
            if (!WriteLine(w, line, lastLine)) return fail();
        }
        ++visited;
        if (visited % step == 0 && es->dwLineCount)
            ProgressStep(
                hwnd, es, &progress,
                static_cast<uint16_t>(std::min<uint64_t>(100, uint64_t{visited} * 100 / es->dwLineCount)));
        // Position 0,0 ends the walk even if a selection asks for more lines, as following its
        // link would start again at the first line.
        if (lastLine || (selection && visited >= toVisit)) break;
        b = line.wNextBlock;
        o = line.wNextOffset;
    }
    if (!WriteRecord(&s, NREC_END, nullptr, 0)) return fail();
    // The counts differ when lines were passed over, when the walk broke off early, or for a
    // selection inside one line.
    if (written != count) {
        NativeRecordHeader frame{};
        if (DocStreamSeek(&s, static_cast<int32_t>(headerAt), 0) < 0 ||
            !DocStreamRead(&s, &frame, sizeof frame))
            return fail();
        // Reading the frame has moved the stream to the header's data, whose first field is the
        // count, so four bytes replace just that. The tag is checked first so that no other record
        // is overwritten.
        if ((frame.wTag == NREC_HEADER || frame.wTag == NREC_HEADER2) && !DocStreamWrite(&s, &written, 4))
            return fail();
    }
    ProgressEnd(hwnd, es, &progress);
    // Taken before the stream is closed; a file save records 0.
    const uint32_t size = memory ? s.dwFill : 0;
    if (DocStreamClose(&s) < 0) {
        if (memory) {
            auto* word = static_cast<HGLOBAL*>(const_cast<void*>(target));
            if (*word) GlobalFree(*word);
            *word = 0;
        }
        return -2;
    }
    // Reached only after a successful close, so a failed save leaves the document marked as
    // modified.
    es->dwNativeSize = size;
    es->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    return 0;
}

} // namespace kw::rtc
