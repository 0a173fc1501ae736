// The legacy record set of native files from before the current records: packed styles with four
// fixed font slots, page values in printer dots, an older colour numbering, page items stored as
// zero-width objects and soft line ends that lost their spaces.
#include <algorithm>
#include <cstring>

#include "richtext/engine/deletion.h"
#include "richtext/files/native/native_reader_state.h"
#include "richtext/store/caret_place.h"

namespace kw::rtc::native_read {

namespace {

bool WordByte(uint8_t c) {
    return c >= 0x20 && c != '-';
}

} // namespace

// Answers -1 for a record too short for its fixed part or when SetFieldName fails. A field that is
// not found, or bytes that could not be stored, are passed over with 0. The old tags carry a
// one-byte id, the current ones a two-byte id, low byte first.
int16_t OldFieldRecordData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                           const std::vector<uint8_t>& data) {
    const bool current = tag == NREC_FIELD || tag == NREC_FIELDNAME;
    if (tag == NREC_OLDFIELD || tag == NREC_FIELD) {
        // The fixed part is 10 bytes now and 6 in the old form, and only the id is used from it. A
        // 15-byte NREC_FIELD record leaves 5 value bytes, stored as 6 with the NUL.
        const size_t entry = current ? sizeof(NativeFieldEntry) : 6;
        if (data.size() < entry) return -1;
        const uint16_t id = current ? static_cast<uint16_t>(data[0] | data[1] << 8) : data[0];
        if (!SetFieldName(doc, es, heap, nullptr, 0, id)) return -1;
        FieldEntry e{};
        uint32_t at = 0;
        if (!FieldEntryOf(doc, es, id, &e, &at)) return 0;
        // The value is stored as the file has it, with a NUL after it.
        std::vector<uint8_t> value(data.begin() + static_cast<long>(entry), data.end());
        value.push_back(0);
        // `e` is a copy of the entry, so the handle StoreBytes answers must be written back to the
        // table.
        if (const MemHandle h = StoreBytes(heap, e.mhData, value.data(), static_cast<uint32_t>(value.size()))) {
            e.mhData = h;
            PutFieldEntry(doc, at, e);
        }
        return 0;
    }
    if (tag == NREC_OLDFIELDNAME || tag == NREC_FIELDNAME) {
        const size_t idBytes = current ? 2 : 1;
        if (data.size() < idBytes) return -1;
        if (data.size() <= idBytes) return 0;
        const uint16_t id = current ? static_cast<uint16_t>(data[0] | data[1] << 8) : data[0];
        FieldEntry e{};
        uint32_t at = 0;
        // A name record makes no entry of its own: without an entry for the id the name is
        // dropped.
        if (!FieldEntryOf(doc, es, id, &e, &at)) return 0;
        std::vector<uint8_t> name(data.begin() + static_cast<long>(idBytes), data.end());
        // Unlike the value, a name that already ends in a NUL gets no second one.
        if (name.back() != 0) name.push_back(0);
        if (const MemHandle h = StoreBytes(heap, e.mhName, name.data(), static_cast<uint32_t>(name.size()))) {
            e.mhName = h;
            PutFieldEntry(doc, at, e);
        }
    }
    return 0;
}

// The engine font of a packed style byte: the slot's font with the attribute bits as its style.
uint16_t Reader::SlotFont(uint8_t packed) {
    // The top two bits pick the slot and the low six are the attributes: 0x45 is slot 1 with bits
    // 0x05. The caret's font is overwritten here and again with the result, so a caller that needs
    // the earlier one must save it.
    es->wCaretFont = slots[packed >> 6];
    FontTable* table = FontTableOf(doc);
    const int16_t index = table ? FindOrAddFont(nullptr, packed & 0x3F, 0, table) : -1;
    // Without a table or a free entry the parent is told and font 0 stands in, so the text is
    // still read.
    if (index < 0) NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
    es->wCaretFont = index < 0 ? 0 : static_cast<uint16_t>(index);
    return es->wCaretFont;
}

// Below 0x0A a run has five bytes: kind, packed style, colour, u16 length. From 0x0A on it has
// seven: kind, u16 length, attributes, colour, u16 font. The first form gets its font from the
// slots, the second passes the file's number through Font. Surplus bytes are ignored.
bool Reader::LegacyRun() {
    uint8_t kind = 0, attr = 0, colour = 0;
    uint16_t length = 0, font = 0;
    if (B(version) < 0x0A) {
        if (data.size() < 5) return false;
        kind = data[0];
        attr = data[1] & 0x3F;
        colour = data[2];
        std::memcpy(&length, data.data() + 3, 2);
        font = SlotFont(data[1]);
    } else {
        if (data.size() < 7) return false;
        kind = data[0];
        std::memcpy(&length, data.data() + 1, 2);
        attr = data[3];
        colour = data[4];
        std::memcpy(&font, data.data() + 5, 2);
        font = Font(font);
    }
    if (kind > RK_MARK4) return false;
    // The code is converted in place, so this has to happen before Colour takes it.
    if (B(version) < 0x09) ConvertOldCode(&colour);
    return AppendRun(kind, length, attr, Colour(colour), font, 0);
}

// A zero-width object without the named-field flag: kinds 8 and 9 become the line's kind and its
// label; true when the object was taken so, false in `rec`'s first byte left alone otherwise.
bool Reader::PageItem(uint16_t kind, std::vector<uint8_t>& rec) {
    uint16_t m = 0;
    std::memcpy(&m, rec.data() + kObjectTextLengthOffset, 2);
    return WithLine([&](LineRecord* line) {
        line->bLineState = kind == 8 ? 1 : 3;
        line->bLineMark = 0;
        pendingKind = line->bLineState;
        pendingParam = 0;
        // The label block is the u16 length, a zero u16 and the text, so "ab" becomes 02 00 00 00
        // 61 62 and its text starts at kLabelTextOffset. With m = 0 a label already on the line
        // stays.
        if (m) {
            std::vector<uint8_t> label = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), 0, 0};
            label.insert(label.end(), rec.begin() + kObjectTextOffset, rec.begin() + kObjectTextOffset + m);
            if (line->mhParaData) FreeBlock(heap, line->mhParaData);
            line->mhParaData = StoreBytes(heap, 0, label.data(), static_cast<uint32_t>(label.size()));
            // The flag must agree with the handle: if the store failed, mhParaData is 0 and
            // LF_PARADATA is cleared.
            line->fLineFlags = static_cast<uint16_t>(line->mhParaData ? line->fLineFlags | LF_PARADATA
                                                                      : line->fLineFlags & ~LF_PARADATA);
        }
        // The object's own character goes with it, so that the runs still cover the text.
        if (covered < line->UsedLen && line->mhText) {
            auto* text = static_cast<uint8_t*>(LockBlock(heap, line->mhText));
            if (!text) return false;
            // With UsedLen 10 and covered 4, the five bytes from index 5 move down by one and
            // UsedLen becomes 9.
            std::memmove(text + covered, text + covered + 1, line->UsedLen - covered - 1u);
            UnlockBlock(heap, line->mhText);
            --line->UsedLen;
        }
        return true;
    });
}

// Rebuilds an object in the layout ObjectRun takes: attributes at 0, colour at 1, font at 2, width
// at 4, text length at 6, flags at 8 and the text from 12. Zero-width page items branch off to
// PageItem before a font is looked up.
bool Reader::LegacyObject(uint16_t tag) {
    // The seven-byte head has a packed style byte and no font number; the nine-byte head has plain
    // attributes and a u16 font. An NREC_OLDOBJECT of the early form with 5 text bytes thus takes
    // 1 + 7 + 5 = 13 bytes.
    const bool seven = tag == NREC_OLDOBJECT && B(version) < 0x0A;
    const size_t kindBytes = tag == NREC_OLDOBJECT ? 1 : 2;
    const size_t head = seven ? 7 : 9;
    if (!haveLine || data.size() < kindBytes + head) return false;
    const uint16_t kind = kindBytes == 1 ? data[0] : static_cast<uint16_t>(data[0] | data[1] << 8);
    const uint8_t* h = data.data() + kindBytes;
    std::vector<uint8_t> rec(kObjectTextOffset, 0);
    uint16_t width = 0, m = 0, font = 0;
    uint8_t flags = 0, colour = 0;
    if (seven) {
        rec[0] = h[0] & 0x3F;
        colour = h[1];
        std::memcpy(&width, h + 2, 2);
        std::memcpy(&m, h + 4, 2);
        flags = h[6];
    } else {
        rec[0] = h[0];
        colour = h[1];
        std::memcpy(&font, h + 2, 2);
        std::memcpy(&width, h + 4, 2);
        std::memcpy(&m, h + 6, 2);
        flags = h[8];
    }
    // The size check above keeps this subtraction from wrapping; a text length beyond the data
    // would make the insert below read past its end.
    if (m > data.size() - kindBytes - head) return false;
    if (tag == NREC_OLDOBJECT && B(version) < 0x09) ConvertOldCode(&colour);
    rec[1] = colour;
    std::memcpy(rec.data() + 4, &width, 2);
    std::memcpy(rec.data() + kObjectTextLengthOffset, &m, 2);
    rec[8] = flags;
    rec[10] = 1;
    rec.insert(rec.end(), h + head, h + head + m);
    // Flag 0x08 marks a named field, which may have zero width and is still an object. Other
    // zero-width kinds go on as objects too, but clear the pending line kind.
    if (width == 0 && !(flags & 0x08)) {
        if (kind == 8 || kind == 9) return PageItem(kind, rec);
        pendingKind = pendingParam = 0;
    }
    if (kind != RK_LINE && kind < RK_FIELD) return false;
    // Looked up only now, because SlotFont may add a font and changes the caret's font, which a
    // page item or a refused kind should not do.
    if (seven) {
        font = SlotFont(h[0]);
    }
    std::memcpy(rec.data() + 2, &font, 2);
    // The last argument is false for the seven-byte head, whose font came from SlotFont, and true
    // where the font is the number read from the file.
    return ObjectRun(kind, rec.data(), static_cast<uint32_t>(rec.size()), true, !seven);
}

// Soft line ends of early files lost the space between two words; it comes back.
void Reader::WordJoin() {
    // Works on the line just read and the one before it. The text is copied out, so the line's
    // lock is released before the previous line is locked and changed.
    uint16_t pb = 0, po = 0;
    std::vector<uint8_t> text;
    if (!WithLine([&](LineRecord* line) {
            pb = line->wPrevBlock;
            po = line->wPrevOffset;
            if (line->mhText && line->UsedLen) {
                const auto* t = static_cast<const uint8_t*>(LockBlock(heap, line->mhText));
                if (t) text.assign(t, t + line->UsedLen);
                if (t) UnlockBlock(heap, line->mhText);
            }
            return true;
        }) ||
        text.empty() || linesRead < 2)
        return;
    const bool a = markA && WordByte(text[0]);
    int32_t at = -1;
    uint16_t kind = RK_TEXT;
    LineRecord* prev = LockLineRecord(doc, heap, pb, po);
    if (!prev) return;
    // After markA the space goes to the very end: "foo" followed by "bar" becomes "foo ".
    if (a) {
        at = prev->UsedLen;
    } else if (markB) {
        const auto two = std::find(text.begin(), text.end(), uint8_t{2});
        // After markB the previous line ends in byte 3, and this line must have a byte 2 followed
        // by a word byte. The space goes in front of the 3: for "ab" plus 3, UsedLen is 3 and the
        // column is 2.
        if (two != text.end() && two + 1 != text.end() && WordByte(*(two + 1))) at = prev->UsedLen - 1;
        kind = RK_TEXT2;
    }
    if (at >= 0) {
        // The insert is aimed through the caret column, which is borrowed for the call and then
        // put back.
        const uint16_t column = es->wCaretColumn;
        es->wCaretColumn = static_cast<uint16_t>(at);
        const FitContext w{hwnd, doc, es, heap, sel, &ps};
        const uint8_t space = ' ';
        InsertParagraphBytes(w, prev, &space, 1, kind);
        es->wCaretColumn = column;
    }
    UnlockLineRecord(doc, heap, pb);
    markA = markB = false;
}

bool Reader::LegacyLine(uint16_t tag) {
    // Taken before LineRecordData runs: a line read into the middle of existing text has no soft
    // line end of the file in front of it.
    const bool inside = es->wCaretColumn != 0;
    legacyLineTag = tag;
    const bool ok = LineRecordData();
    // Reset before the result is looked at, so a failed line does not leave the tag set for the
    // next one.
    legacyLineTag = 0;
    if (!ok) return false;
    const size_t n = data.size() >= 2 ? data.size() - 2 : 0;
    if (tag != NREC_OLDLINE || n == 0) return true;
    // Uses the marks left by the previous line, so it must run before this line sets its own
    // below.
    if (!inside) WordJoin();
    if (!(B(version) < 0x0A || (B(version) == 0x0A && Lo() < 0x62))) return true;
    uint16_t flags = 0;
    std::memcpy(&flags, data.data(), 2);
    const uint8_t* text = data.data() + 2;
    // A line with both flags counts as a hard end and sets no mark.
    const bool soft = (flags & LF_SOFTEND) && !(flags & LF_HARDEND);
    const uint8_t last = text[n - 1];
    if (soft && last > 0x20 && last != '-') {
        markA = true;
    } else if (n > 2 && soft && last == 0x03 && text[n - 2] > 0x20 && text[n - 2] != '-') {
        // The byte before the closing 3 decides here, since the 3 itself is no word byte.
        markB = true;
    }
    return true;
}

// False means a record that could not be taken. Records that are merely skipped, such as unknown
// tags or fonts too short to read, answer true.
bool Reader::LegacyRecord(uint16_t tag) {
    switch (tag) {
    case NREC_FONTCOUNT: {
        uint16_t n = 0;
        // A count too short to read is skipped; if none was read before, haveFontList stays unset
        // and the NREC_FONT records are dropped.
        if (!Take(data, 0, &n)) return true;
        // A second count does not start the fonts again.
        fontsAnnounced = n;
        haveFontList = true;
        return true;
    }
    case NREC_PAGE: {
        // When inserting, the receiving document keeps its own page.
        if (insert) return true;
        // Up to this version the page values are printer dots at the file's resolution; later ones
        // go through PageRecord, after which only the default tab is worked out in layout dots.
        const bool dots = B(version) < 0x04 || (B(version) == 0x04 && Lo() < 0x66);
        if (!dots) {
            if (!PageRecord()) return false;
            es->wDefTab = static_cast<uint16_t>((int64_t{es->wDefTabDoc} * ps.wLayoutDpiX * 10 + 5) /
                                                (int64_t{es->wUnit} * 10));
            return true;
        }
        NativePage page{};
        if (!Take(data, 0, &page)) return false;
        // The dots are first brought to the layout resolution, horizontal values by the horizontal
        // pair and vertical ones by the vertical pair. The document units are then derived from
        // those results, so both sets describe the same page.
        auto across = [&](uint16_t v) {
            return static_cast<uint16_t>(Scale(v, ps.wLayoutDpiX, fileRes.wHorizontal));
        };
        auto down = [&](uint16_t v) { return static_cast<uint16_t>(Scale(v, ps.wLayoutDpiY, fileRes.wVertical)); };
        es->wLeftMargin = across(page.wLeftMargin);
        es->wTextWidth = across(page.wTextWidth);
        es->wDefTab = across(page.wDefTab);
        es->wTopMargin = down(page.wTopMargin);
        es->wTextHeight = down(page.wPageHeight);
        // One inch of dots gives wUnit: 600 dots at 600 per inch with a unit of 254 is 1524005 /
        // 6000 = 254. The product can pass 32 bits, hence int64_t.
        auto toDoc = [&](uint16_t v, uint16_t r) {
            return static_cast<uint16_t>((int64_t{v} * es->wUnit * 10 + 5) / (int64_t{r} * 10));
        };
        if (!ps.wLayoutDpiX || !ps.wLayoutDpiY) return false;
        es->wLeftMarginDoc = toDoc(es->wLeftMargin, ps.wLayoutDpiX);
        es->wTextWidthDoc = toDoc(es->wTextWidth, ps.wLayoutDpiX);
        es->wDefTabDoc = toDoc(es->wDefTab, ps.wLayoutDpiX);
        es->wTopMarginDoc = toDoc(es->wTopMargin, ps.wLayoutDpiY);
        es->wTextHeightDoc = toDoc(es->wTextHeight, ps.wLayoutDpiY);
        return true;
    }
    case NREC_FONT: {
        NativeFont f{};
        if (!Take(data, 0, &f)) return true;
        FileFontEntry e{};
        e.nSize = f.nSize;
        e.lf = f.lf;
        e.bStyle = f.bStyle;
        if (fileRes.wVertical != ps.wLayoutDpiY) {
            e.lf.lfHeight = static_cast<int16_t>(Scale(e.lf.lfHeight, ps.wLayoutDpiY, fileRes.wVertical));
            e.lf.lfWidth = static_cast<int16_t>(Scale(e.lf.lfWidth, ps.wLayoutDpiX, fileRes.wHorizontal));
        }
        // In these versions the style byte rules over the LOGFONT fields: 0x05 gives weight 700
        // and italic, with no underline or strikeout. Width 0 replaces the scaled width and leaves
        // the choice to the font mapper.
        if (B(version) == 0x0A && Lo() <= 0x61) {
            e.lf.lfWeight = (f.bStyle & 0x01) ? 700 : 400;
            e.lf.lfUnderline = (f.bStyle & 0x02) ? 1 : 0;
            e.lf.lfItalic = (f.bStyle & 0x04) ? 1 : 0;
            e.lf.lfStrikeOut = (f.bStyle & 0x08) ? 1 : 0;
            e.lf.lfWidth = 0;
        }
        e.wMapped = 0xFFFF;
        // Fonts beyond the announced count are dropped, as are all that come without a count.
        if (haveFontList && fonts.size() < fontsAnnounced) fonts.push_back(e);
        return true;
    }
    case NREC_OLDFONT:
    case NREC_OLDFONT + 1:
    case NREC_OLDFONT + 2:
    case NREC_OLDFONT + 3: {
        kw::rtc::FontRecord r{};
        if (!Take(data, 0, &r.lf)) return true;
        if (fileRes.wVertical != ps.wLayoutDpiY) {
            r.lf.lfHeight = static_cast<int16_t>(Scale(r.lf.lfHeight, ps.wLayoutDpiY, fileRes.wVertical));
            r.lf.lfWidth = static_cast<int16_t>(Scale(r.lf.lfWidth, ps.wLayoutDpiX, fileRes.wHorizontal));
        }
        // The four tags fill slots 0 to 3, which SlotFont picks by the top two bits of a style
        // byte, so these records must come before the runs that use them. A font that cannot be
        // added leaves its slot at 0.
        FontTable* table = FontTableOf(doc);
        const int16_t index = table ? FindOrAddFont(&r, 0, kSizePrinterPixels, table) : -1;
        if (index < 0) NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
        slots[tag - NREC_OLDFONT] = index < 0 ? 0 : static_cast<uint16_t>(index);
        return true;
    }
    case NREC_OLDRUN: return LegacyRun();
    case NREC_OLDOBJECT:
    case NREC_OBJECT: return LegacyObject(tag);
    case NREC_OLDBITMAP:
    case NREC_OLDBITMAPPART:
        if (B(version) >= 0x0A) return OldBitmapRecord(tag);
        {
            // The 16-byte picture header of early files in front of the BITMAP.
            if (data.size() < 16) return false;
            // The fields are copied one by one because the two headers differ in layout; what the
            // old one lacks stays zero.
            PictureObject p{};
            const uint8_t* h = data.data();
            p.attributes = h[0] & 0x3F;
            p.colour = h[1];
            std::memcpy(&p.width, h + 2, 2);
            p.ascent = h[4];
            p.descent = h[5];
            std::memcpy(&p.naturalWidth, h + 8, 2);
            std::memcpy(&p.naturalHeight, h + 10, 2);
            std::memcpy(&p.offsetX, h + 12, 2);
            std::memcpy(&p.offsetY, h + 14, 2);
            const uint16_t font = SlotFont(h[0]);
            std::vector<uint8_t> widened(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + 22);
            // The 16 old bytes give way to the first 22 of a PictureObject, so a 116-byte record
            // becomes 122 bytes. OldBitmapRecord then finds the same layout as in later files.
            widened.insert(widened.end(), data.begin() + 16, data.end());
            data = std::move(widened);
            if (!OldBitmapRecord(tag)) return false;
            // The slot's font is an engine font already.
            (void)font;
            return true;
        }
    case NREC_OLDLINE:
    case NREC_LINE: return LegacyLine(tag);
    case NREC_OLDFIELD:
    case NREC_OLDFIELDNAME:
    case NREC_FIELD:
    // With RO_SKIPFIELDS the record counts as read and nothing is stored.
    case NREC_FIELDNAME: return (options & RO_SKIPFIELDS) || OldFieldRecordData(doc, es, heap, tag, data) == 0;
    case NREC_RESOLUTION:
    case NREC_UNIT:
    case NREC_COLORS:
    case NREC_TEXTRUN:
    case NREC_ENDLINE:
    case NREC_RULER: return Record(tag);
    default:
        // The item's index is part of the tag, so 0xC028 to 0xC030 are taken here. Any other tag
        // is passed over and reading goes on.
        if (tag >= NREC_INFO && tag < NREC_INFO + kDocInfoItems) return Record(tag);
        return true;
    }
}

// An empty last line goes; another is joined to the caret's line.
bool Reader::LegacyEndSteps() {
    if (linesRead == 0) return true;
    LineRecord last{};
    uint16_t lb = 0, lo = 0;
    {
        // The cursor lives only in this block and the record is copied out, so no line is held
        // when the steps below change the table.
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!caret) return false;
        lb = caret->wPrevBlock;
        lo = caret->wPrevOffset;
        const LineRecord* p = lines.At(lb, lo);
        if (!p) return false;
        last = *p;
    }
    // The counts, the caret's line number and the document height must follow the removed record;
    // the page count drops only if that line ended a page.
    if (last.UsedLen == 0) {
        int16_t pageEnd = 0;
        const uint16_t height = RemoveLineRecordBefore(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset, &pageEnd);
        --es->dwLineCount;
        --es->dwCaretLine;
        AddDocHeight(es, -static_cast<int64_t>(height));
        if (pageEnd && es->wPageCount) --es->wPageCount;
        return true;
    }
    // The caret moves to the end of the last line read, say column 12 for 12 bytes, and deleting
    // forward there removes the break, so the old caret line joins on.
    es->wCaretLineBlock = lb;
    es->wCaretLineOffset = lo;
    --es->dwCaretLine;
    es->wCaretColumn = last.UsedLen;
    return DeleteForward(hwnd, doc, es, heap, sel, &ps, 0) != 0;
}

} // namespace kw::rtc::native_read
