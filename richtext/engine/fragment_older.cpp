// The older fragment layout (marker 0): four font slots, one style byte per run and the older
// object records.
#include <cstring>

#include "richtext/engine/fragment_reader.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/layout_units.h"
#include "richtext/store/notify.h"
#include "richtext/store/picture_lists.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Reads the older layout from its fixed head down to its runs and rebuilds it with the pieces both
// layouts share. BeginOlder maps the four font slots onto the document's table, and
// InsertOlderLine then takes one record at a time: line head, ruler entries, runs. The fragment
// and text cursors advance in step, so each part must be consumed in stored order even when it is
// later dropped. Style passes through the caret fields, which OlderStyle sets before a run or
// object record is built.
constexpr uint32_t kOlderHeader = 214;
// One marker byte and the font's fields; four slots behind the first 10 bytes make up the head, 10
// + 4 * 51 = 214.
constexpr uint32_t kFontSlot = 51;
// What a new line does not take from an older record.
constexpr uint16_t kOlderClear = LF_PARADATA | LF_NOPRINT | LF_PROTECTED | 0x0040;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The head an older line or picture record shares: the caret style, then the object's sizes.
void OlderObjectHead(uint8_t* rec, const EditState* es, const uint8_t* data) {
    // Reads the caret fields, so OlderStyle must have run for this object. Bytes 7 and 9 are not
    // written and rely on the caller's zeroed record.
    rec[0] = es->bCaretAttr;
    rec[1] = es->bCaretColor;
    Put16(rec + 2, es->wCaretFont);
    std::memcpy(rec + 4, data + 2, 2);
    rec[6] = data[4];
    rec[8] = data[5];
}

} // namespace

bool FragmentReader::BeginOlder() {
    const uint8_t* head = frag.Take(kOlderHeader);
    if (!head) return false;
    lines = ReadU32(head + 2);
    // An empty fragment returns before the document is marked as modified or given fonts.
    if (lines == 0) return true;
    MarkDocumentModified(w.hwnd, w.es);
    EditState* es = w.es;
    FontTable* table = FontTableOf(w.doc);
    const uint8_t savedAttr = es->bCaretAttr;
    const uint16_t savedFont = es->wCaretFont;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t* slot = head + 10 + i * kFontSlot;
        // An unused slot still gets an entry, so that the slot number in a style byte remains the
        // index into fonts.
        if (slot[0] != 1) {
            fonts.push_back(0);
            continue;
        }
        FontRecord font{};
        std::memcpy(&font.lf, slot + 1, sizeof font.lf);
        // The slots are looked up without attributes, which OlderStyle adds for each run; the
        // caret's own values come back after the loop.
        es->bCaretAttr = 0;
        const int16_t index = table ? FindOrAddFont(&font, 0, 1, table) : -1;
        // A full table does not stop the insertion: the parent is told and the slot uses font 0.
        if (index < 0) NotifyParent(w.hwnd, VXN_FONTTABLEFULL, es);
        fonts.push_back(index < 0 ? 0 : static_cast<uint16_t>(index));
    }
    es->bCaretAttr = savedAttr;
    es->wCaretFont = savedFont;
    return true;
}

// The caret style of an older style byte: attribute bits 0-5, font slot in bits 6-7, the slot's
// font with those attributes.
void FragmentReader::OlderStyle(uint8_t style, uint8_t colour) {
    EditState* es = w.es;
    // A style of 0x85 gives attributes 0x05 and font slot 2.
    es->bCaretAttr = style & 0x3F;
    MapColour(&colour);
    es->bCaretColor = colour;
    es->wCaretFont = MapFont(style >> 6);
    const int16_t font = FindOrAddFont(nullptr, es->bCaretAttr, 0, FontTableOf(w.doc));
    if (font < 0) NotifyParent(w.hwnd, VXN_FONTTABLEFULL, es);
    es->wCaretFont = font < 0 ? 0 : static_cast<uint16_t>(font);
}

int16_t FragmentReader::InsertOlderLine(uint32_t pos, LineRecord* line, bool keepEnd) {
    const uint8_t* h = frag.Take(6);
    if (!h) return 0;
    const uint16_t length = ReadU16(h);
    const uint16_t flags = ReadU16(h + 4);
    // The flags come before Open, whose blanks could make an empty line look used.
    NewLineFlags(line, flags, keepEnd, kOlderClear);
    LineFill fill(w, line);
    if (!fill.Open(length)) return 0;
    std::vector<RulerEntry> entries;
    uint8_t spare = 0;
    // The entries lie between the line head and the runs, so they are read even if a demoted run
    // later drops the ruler.
    if ((flags & LF_RULER) && !ReadRulerEntries(4, &entries, &spare)) return 0;
    bool demoted = false;
    // On this return the destructor of fill closes what is left of the gap.
    if (!OlderRuns(fill, &demoted)) return 0;
    fill.Close();
    SkipLineEnds(flags, line);
    return PutRuler(pos, line, std::move(entries), spare, true, (flags & LF_RULER) && !demoted, keepEnd);
}

// Takes runs until one has a zero link. Each has a 9-byte head with the link at 2, kind at 4,
// style at 5, colour at 6 and length at 7; object data follows the head.
int16_t FragmentReader::OlderRuns(LineFill& fill, bool* demoted) {
    EditState* es = w.es;
    bool inField = false;
    for (;;) {
        const uint8_t* run = frag.Take(9);
        if (!run) return 0;
        const uint8_t kind = run[4];
        const uint16_t length = ReadU16(run + 7);
        if (kind == RK_LINE) {
            const uint8_t* data = frag.Take(12);
            // An object takes one byte of the text block, which is skipped; the line gets this
            // document's own placeholder.
            if (!data || !text.Take(1)) return 0;
            OlderStyle(data[0], data[1]);
            uint8_t rec[16] = {};
            OlderObjectHead(rec, es, data);
            std::memcpy(rec + 10, data + 6, 2);
            es->wCaretObject = kind;
            const MemHandle record = SegmentRecord(rec, ReadU32(data + 8));
            if (!record) return 0;
            if (!fill.Object(TC_LINE, record, data[4], data[5])) {
                DropRecord(kind, record);
                return 0;
            }
        } else if (kind == RK_PICTURE) {
            const uint8_t* data = frag.Take(16);
            if (!data) return 0;
            // A zero handle is no failure: the picture goes in without a bitmap.
            const HGLOBAL dib = BitmapData();
            if (!text.Take(1)) {
                FreePictureHandles(dib, 0);
                return 0;
            }
            OlderStyle(data[0], data[1]);
            uint8_t rec[36] = {};
            OlderObjectHead(rec, es, data);
            std::memcpy(rec + 12, data + 8, 8);
            es->wCaretObject = kind;
            const MemHandle record = PictureRecord(rec, dib, 0);
            // PictureRecord has already freed the bitmap, so there is nothing to release here.
            if (!record) return 0;
            if (!fill.Object(TC_PICTURE, record, data[4], data[5])) {
                DropRecord(kind, record);
                return 0;
            }
            // The first picture is listed like every other.
            KeepPicture(record, dib, 0);
        } else if (kind > RK_PICTURE) {
            const uint8_t* data = frag.Take(7);
            const uint16_t textLength = data ? ReadU16(data + 4) : 0;
            const uint8_t* name = data ? text.Take(textLength) : nullptr;
            if (!name) return 0;
            OlderStyle(data[0], data[1]);
            // A record has at least 14 bytes: an empty name gives 14, a name of 5 bytes gives 17.
            std::vector<uint8_t> rec(12 + textLength < 14 ? 14 : 12 + textLength, 0);
            rec[0] = es->bCaretAttr;
            rec[1] = data[1];
            Put16(rec.data() + 2, es->wCaretFont);
            std::memcpy(rec.data() + 4, data + 2, 4);
            rec[8] = data[6];
            rec[10] = 1;
            std::memcpy(rec.data() + 12, name, textLength);
            es->wCaretObject = kind;
            const MemHandle record = HeapCopy(rec.data(), static_cast<uint32_t>(rec.size()));
            if (!record) return 0;
            // Zero heights leave the line as tall as it was.
            if (!fill.Object(TC_FIELD, record, 0, 0)) {
                DropRecord(kind, record);
                return 0;
            }
        } else {
            const uint8_t* bytes = text.Take(length);
            if (!bytes) return 0;
            OlderStyle(run[5], run[6]);
            uint16_t own = kind;
            // This kind keeps its meaning only after a field has begun on the same line; otherwise
            // it goes in as plain text and the record's ruler is not attached.
            if (kind == RK_TEXT2 && !inField) {
                own = RK_TEXT;
                *demoted = true;
            }
            if (kind == RK_TAB && length && bytes[0] == TC_FIELDBEGIN) inField = true;
            es->wCaretObject = own;
            if (!fill.Text(bytes, length)) return 0;
        }
        if (ReadU16(run + 2) == 0) return 1;
    }
}

} // namespace kw::rtc
