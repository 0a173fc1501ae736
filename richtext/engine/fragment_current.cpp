// The current fragment layout, with the record sizes of the version that wrote it.
#include <cstring>

#include "richtext/engine/fields.h"
#include "richtext/engine/fragment_reader.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"
#include "richtext/store/picture_lists.h"

namespace kw::rtc {

using namespace win16;

// Reads everything in front of the first line record and leaves the reader at that record. The
// fonts and colours vectors become maps from the fragment's indexes to the document's, which the
// runs and objects use later. Input that ends early gives false before the document is touched.
bool FragmentReader::BeginCurrent() {
    const uint8_t* head = frag.Take(12);
    if (!head) return false;
    lines = ReadU32(head + 4);
    // The high word goes into hi and the low word into lo, so 0x00011400 gives hi 1 and lo 0x1400.
    // Every later record size depends on this pair.
    layout = FragmentLayout{static_cast<uint16_t>(ReadU32(head + 8) >> 16),
                            static_cast<uint16_t>(ReadU32(head + 8))};
    if (layout.ParaData()) {
        const uint8_t* s = frag.Take(8);
        if (!s) return false;
        firstState = s[0];
        firstMark = s[4];
    } else {
        const uint8_t* s = frag.Take(4);
        if (!s) return false;
        const uint16_t word = ReadU16(s);
        firstState = word ? 1 : 2;
        firstMark = static_cast<uint8_t>(word);
    }
    const uint8_t* slots = frag.Take(28);
    const uint8_t* count = slots ? frag.Take(4) : nullptr;
    if (!count) return false;
    // Only the first word of the 28 bytes is used; CurrentObject needs it to rescale field widths.
    xDpi = ReadU16(slots);
    const uint16_t fontCount = ReadU16(count);
    const uint8_t* records = frag.Take(fontCount * 58ull);
    const uint8_t* colourCount = records ? frag.Take(4) : nullptr;
    const uint8_t* values = colourCount ? frag.Take(ReadU32(colourCount) * 4ull) : nullptr;
    // Runs and records name a colour in a single byte, so a longer table is refused.
    if (!values || ReadU32(colourCount) > 0xFF) return false;
    if (lines == 0) return true;
    // This waits until the header has passed its checks and an empty fragment has returned, so
    // neither case marks the document as modified.
    MarkDocumentModified(w.hwnd, w.es);
    EditState* es = w.es;
    FontTable* table = FontTableOf(w.doc);
    // The font loop overwrites the caret's style, so it is kept here and put back afterwards.
    const uint8_t savedAttr = es->bCaretAttr;
    const uint16_t savedFont = es->wCaretFont;
    for (uint16_t i = 0; i < fontCount; ++i) {
        const uint8_t* rec = records + i * 58u;
        FontRecord font{};
        std::memcpy(&font.lf, rec + 4, sizeof font.lf);
        const auto size = static_cast<int16_t>(ReadU32(rec));
        // A size of 0 leaves the height that came with the LOGFONT.
        if (size) font.lf.lfHeight = size;
        font.nSize = size;
        const auto style = static_cast<uint8_t>(ReadU32(rec + 54));
        es->bCaretAttr = style;
        const int16_t index = table ? FindOrAddFont(&font, style, size ? 2 : 1, table) : -1;
        if (index < 0) NotifyParent(w.hwnd, VXN_FONTTABLEFULL, es);
        // A font that finds no place still gets an entry, font 0. Without it the later fonts would
        // move down one index and runs would pick the wrong ones.
        fonts.push_back(index < 0 ? 0 : static_cast<uint16_t>(index));
    }
    es->bCaretAttr = savedAttr;
    es->wCaretFont = savedFont;
    // No colour is added to the document: one it does not hold comes out in colour 0.
    const auto* table2 = static_cast<const COLORREF*>(w.doc->lpColorTable);
    const uint16_t docColours = table2 ? es->wColorCount : 0;
    for (uint32_t i = 0; i < ReadU32(colourCount); ++i) {
        uint8_t mapped = 0;
        // These layouts carry a colour over by its index: with 16 document colours, 5 stays 5 and
        // 20 becomes 0. The others are matched by value, and the first equal entry wins.
        if (layout.V1(0x1400)) {
            mapped = i < docColours ? static_cast<uint8_t>(i) : 0;
        } else {
            const COLORREF value = ReadU32(values + i * 4);
            for (uint16_t c = 0; c < docColours; ++c)
                if (table2[c] == value) {
                    mapped = static_cast<uint8_t>(c);
                    break;
                }
        }
        colours.push_back(mapped);
    }
    return true;
}

// Takes one line record in stream order: header, ruler entries, paragraph data, then runs. The
// caller keeps the line locked. A return of 0 can leave the line partly filled, since nothing is
// rolled back here.
int16_t FragmentReader::InsertCurrentLine(uint32_t pos, LineRecord* line, bool keepEnd, uint8_t state) {
    const uint8_t* h = frag.Take(layout.LineHeader());
    if (!h) return 0;
    const uint16_t length = ReadU16(h);
    uint16_t flags = ReadU16(h + 6);
    // For these layouts the bits are cleared in the record and in the receiving line. With lo
    // 0x0C20 all three go; with lo 0x1000 only LF_NOPRINT does.
    if (layout.hi == 1) {
        uint16_t clear = 0;
        if (layout.lo < 0x0C00 || layout.lo == 0x0C20) clear |= LF_PROTECTED;
        if (layout.lo < 0x0E00) clear |= 0x0040;
        if (layout.lo < 0x1900) clear |= LF_NOPRINT;
        flags &= static_cast<uint16_t>(~clear);
        line->fLineFlags &= static_cast<uint16_t>(~clear);
    }
    // With the flag left on, the code below would take the bytes of the first run as a length and
    // data.
    if (!layout.ParaData()) flags &= static_cast<uint16_t>(~LF_PARADATA);
    NewLineFlags(line, flags, keepEnd, 0);
    // A one-line fragment is inserted with state 2, so the line it goes into keeps its own state
    // and mark.
    if (layout.ParaData() && state != 2) {
        line->bLineState = h[9];
        line->bLineMark = h[8];
    }
    LineFill fill(w, line);
    if (!fill.Open(length)) return 0;
    std::vector<RulerEntry> entries;
    uint8_t spare = 0;
    const bool shortEntries = layout.RulerEntry() == 4;
    if ((flags & LF_RULER) && !ReadRulerEntries(layout.RulerEntry(), &entries, &spare)) return 0;
    if (flags & LF_PARADATA) {
        const uint8_t* n = frag.Take(4);
        const uint8_t* bytes = n ? frag.Take(ReadU32(n)) : nullptr;
        if (!bytes) return 0;
        // The new block is filled before the old one is freed. If it cannot be had, the line keeps
        // its earlier data and the insertion goes on.
        const MemHandle data = AllocBlock(w.heap, ReadU32(n));
        auto* p = data ? static_cast<uint8_t*>(LockBlock(w.heap, data)) : nullptr;
        if (p) {
            std::memcpy(p, bytes, ReadU32(n));
            UnlockBlock(w.heap, data);
            if ((line->fLineFlags & LF_PARADATA) && line->mhParaData) FreeBlock(w.heap, line->mhParaData);
            line->mhParaData = data;
            line->fLineFlags |= LF_PARADATA;
        } else if (data) {
            FreeBlock(w.heap, data);
        }
    }
    bool demoted = false;
    if (!CurrentRuns(fill, &demoted)) return 0;
    fill.Close();
    SkipLineEnds(flags, line);
    // The entries wait until the runs are in, because a demoted run changes what PutRuler is told.
    return PutRuler(pos, line, std::move(entries), spare, shortEntries,
                    (flags & LF_RULER) && (flags & LF_HARDEND) && !demoted, keepEnd);
}

// Run headers come from the fragment and their characters from the text, so both readers must
// advance in step. A short run has a one-byte kind, which puts each later field one byte earlier:
// the style is at 7 instead of 8.
int16_t FragmentReader::CurrentRuns(LineFill& fill, bool* demoted) {
    EditState* es = w.es;
    const bool shortRuns = layout.ShortRuns();
    bool inField = false;
    for (;;) {
        const uint8_t* run = frag.Take(shortRuns ? 11 : 12);
        if (!run) return 0;
        const uint16_t kind = shortRuns ? run[4] : ReadU16(run + 4);
        if (kind >= RK_LINE) {
            if (!CurrentObject(fill, kind)) return 0;
        } else {
            const uint16_t length = shortRuns ? ReadU16(run + 5) : ReadU16(run + 6);
            const uint8_t* bytes = text.Take(length);
            if (!bytes) return 0;
            uint16_t own = kind;
            // RK_TEXT2 keeps its kind only after a tab run on the same line that starts with
            // TC_FIELDBEGIN. Elsewhere it becomes plain text.
            if (kind == RK_TEXT2 && !inField) {
                own = RK_TEXT;
                *demoted = true;
            }
            if (kind == RK_TAB && length && bytes[0] == TC_FIELDBEGIN) inField = true;
            // The caret fields carry the style of the run being inserted. InsertFragment restores
            // the caret's own values afterwards, on failure too.
            es->bCaretAttr = shortRuns ? run[7] : run[8];
            uint8_t colour = shortRuns ? run[8] : run[9];
            MapColour(&colour);
            es->bCaretColor = colour;
            es->wCaretFont = MapFont(shortRuns ? ReadU16(run + 9) : ReadU16(run + 10));
            es->wCaretObject = own;
            if (!fill.Text(bytes, length)) return 0;
        }
        // A zero word at offset 2 marks the last run. If none comes, the loop ends with 0 when the
        // fragment runs out.
        if (ReadU16(run + 2) == 0) return 1;
    }
}

// Each branch takes its record and matching text, maps the style, stores the record and then puts
// it into the line. Until fill.Object succeeds the record belongs to this method, so a failure
// there has to drop it.
int16_t FragmentReader::CurrentObject(LineFill& fill, uint16_t kind) {
    EditState* es = w.es;
    // The record's style is the caret style of its run, mapped onto this document's tables.
    auto style = [&](uint8_t* rec) {
        MapColour(&rec[1]);
        const uint16_t font = MapFont(ReadU16(rec + 2));
        rec[2] = static_cast<uint8_t>(font);
        rec[3] = static_cast<uint8_t>(font >> 8);
        es->bCaretAttr = rec[0];
        es->bCaretColor = rec[1];
        es->wCaretFont = font;
        es->wCaretObject = kind;
    };
    if (kind == RK_LINE) {
        const uint8_t* src = frag.Take(16);
        if (!src || !text.Take(1)) return 0;
        uint8_t rec[16];
        std::memcpy(rec, src, sizeof rec);
        style(rec);
        const MemHandle record = SegmentRecord(rec, ReadU32(src + 12));
        if (!record) return 0;
        if (fill.Object(TC_LINE, record, ReadU16(rec + 6), ReadU16(rec + 8))) return 1;
        DropRecord(kind, record);
        return 0;
    }
    if (kind == RK_PICTURE) {
        const uint32_t size = layout.PictureRecord();
        const uint8_t* src = frag.Take(size);
        if (!src) return 0;
        // Shorter picture records leave the rest of the 36 bytes at zero.
        uint8_t rec[36] = {};
        std::memcpy(rec, src, size);
        if (size < 36 && layout.V1(0x1600)) rec[20] = rec[21] = 0;
        HGLOBAL dib = 0;
        HMETAFILE metafile = 0;
        if (layout.BitmapData()) {
            dib = BitmapData();
        } else {
            const uint8_t* n = frag.Take(4);
            if (!n) return 0;
            // A nonzero word at 22 selects a metafile of the stated length. Otherwise the length
            // only tells whether a DIB follows, and the DIB's size is worked out from its own
            // data.
            if (ReadU16(rec + 22) != 0) {
                const uint8_t* bits = frag.Take(ReadU32(n));
                if (!bits) return 0;
                metafile = MetafileFromBits(bits, ReadU32(n));
            } else if (ReadU32(n) != 0) {
                const uint32_t bytes = FragmentDibBytes(frag.data + frag.at, frag.size - frag.at);
                const uint8_t* bits = bytes ? frag.Take(bytes) : nullptr;
                if (!bits) return 0;
                dib = GlobalBlockOf(bits, bytes);
            }
        }
        // The picture handles exist by now but no record holds them yet, so they are freed here.
        if (!text.Take(1)) {
            FreePictureHandles(dib, metafile);
            return 0;
        }
        style(rec);
        const MemHandle record = PictureRecord(rec, dib, metafile);
        if (!record) return 0;
        if (!fill.Object(TC_PICTURE, record, ReadU16(rec + 6), ReadU16(rec + 8))) {
            DropRecord(kind, record);
            return 0;
        }
        KeepPicture(record, dib, metafile);
        return 1;
    }
    if (kind == RK_OBJECT) {
        const uint8_t* src = frag.Take(14);
        const uint8_t* tail = src ? frag.Take(6) : nullptr;
        // The object's data is taken only to step over it, so that the next run is read from the
        // right place.
        if (!tail || !frag.Take(ReadU32(tail + 2)) || !text.Take(1)) return 0;
        uint8_t rec[14];
        std::memcpy(rec, src, sizeof rec);
        std::memset(rec + 10, 0, 4);
        style(rec);
        const MemHandle record = HeapCopy(rec, sizeof rec);
        if (!record) return 0;
        if (!fill.Object(TC_OBJECT, record, 0, 0)) {
            DropRecord(kind, record);
            return 0;
        }
        // The copy has a value of its own in the list, so that removing it leaves the source's.
        return AddObjectValue(w.doc, w.heap, record);
    }
    // Any remaining kind from RK_LINE up is read as a field.
    const uint32_t size = layout.FieldRecord();
    const uint8_t* src = frag.Take(size);
    if (!src) return 0;
    uint8_t rec[12] = {};
    std::memcpy(rec, src, size);
    // A 9-byte record ends inside the options word, whose high byte stays 0, and byte 10 is set to
    // 1.
    if (size == 9) rec[10] = 1;
    const uint16_t length = ReadU16(rec + 6);
    const uint8_t* name = text.Take(length);
    if (!name) return 0;
    const uint16_t options = ReadU16(rec + 8);
    PageSetup copy;
    const PageSetup* ps = LayoutPageSetup(es, w.ps, &copy);
    // Widths are scaled from the source resolution to the layout's, rounding down: 101 at 96
    // becomes 126 at 120. A zero on either side skips this, which also avoids dividing by zero.
    // The product of two 16-bit values fits in 32 bits.
    if ((!(options & 0x08) || (options & 0x80)) && xDpi && ps && ps->wLayoutDpiX && xDpi != ps->wLayoutDpiX) {
        const auto width = static_cast<uint16_t>(uint32_t{ReadU16(rec + 4)} * ps->wLayoutDpiX / xDpi);
        rec[4] = static_cast<uint8_t>(width);
        rec[5] = static_cast<uint8_t>(width >> 8);
    }
    style(rec);
    // The copy has to follow style, which rewrites the colour and font in rec. The name is stored
    // directly behind the 12 bytes.
    std::vector<uint8_t> bytes(rec, rec + sizeof rec);
    bytes.insert(bytes.end(), name, name + length);
    if (!SetFieldName(w.doc, es, w.heap, reinterpret_cast<const char*>(name), length, kind)) return 0;
    const MemHandle record = HeapCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!record) return 0;
    if (fill.Object(TC_FIELD, record, 0, 0)) return 1;
    DropRecord(kind, record);
    return 0;
}

} // namespace kw::rtc
