// The run, picture, font and settings records of a native read.
#include "richtext/files/native/native_reader_state.h"

namespace kw::rtc::native_read {

// Turns a font number of the file into an engine font. Numbers beyond the list give font 0. The
// entry is passed by address, so MapFileFont can store its result there for the next run.
uint16_t Reader::Font(uint16_t n) {
    if (n >= fonts.size()) return 0;
    return MapFileFont(hwnd, doc, es, &fonts[n]);
}

// Shared end of the object and field records: checks the text length, replaces colour and font
// with the engine's, registers a field name if there is one, scales the width and appends a run
// over one character of text.
bool Reader::ObjectRun(uint16_t kind, const uint8_t* record, uint32_t n, bool field, bool mapFont) {
    if (n < kObjectTextOffset) return false;
    uint16_t m = 0;
    std::memcpy(&m, record + kObjectTextLengthOffset, 2);
    // The size test above ensures that this subtraction does not go below zero.
    if (m > n - kObjectTextOffset) return false;
    std::vector<uint8_t> rec(record, record + n);
    rec[1] = Colour(rec[1]);
    uint16_t font = 0;
    std::memcpy(&font, rec.data() + 2, 2);
    if (mapFont) font = Font(font);
    std::memcpy(rec.data() + 2, &font, 2);
    const uint8_t flags = rec[8];
    // Flag 0x08 means that the trailing text is the field's name, which goes into the field table.
    if (field && (flags & 0x08)) {
        if (!SetFieldName(doc, es, heap, reinterpret_cast<const char*>(rec.data() + kObjectTextOffset), m,
                          kind))
            return false;
    }
    // The width is scaled for flags without 0x08, and for those with both 0x08 and 0x80. So 0x00
    // and 0x88 are scaled, while 0x08 alone keeps the stored width.
    if (field && (!(flags & 0x08) || (flags & 0x80))) {
        uint16_t width = 0;
        std::memcpy(&width, rec.data() + 4, 2);
        width = static_cast<uint16_t>(Scale(width, ps.wLayoutDpiX, fileRes.wHorizontal));
        std::memcpy(rec.data() + 4, &width, 2);
    }
    const MemHandle h = StoreBytes(heap, 0, rec.data(), static_cast<uint32_t>(rec.size()));
    if (!h) return false;
    // Once appended, the run holds the block; if that fails nobody else does, so it is freed here.
    if (!AppendRun(kind, 1, rec[0], rec[1], font, h)) {
        FreeBlock(heap, h);
        return false;
    }
    return true;
}

bool Reader::TextRunRecord() {
    NativeTextRun r{};
    // Kinds above RK_MARK4 are refused because this record brings no data block for a run to hold.
    if (!Take(data, 0, &r) || r.wKind > RK_MARK4) return false;
    return AppendRun(r.wKind, r.wLength, r.bAttr, Colour(r.bColor), Font(r.wFont), 0);
}

bool Reader::ObjectRecord() {
    NativeObjectHead head{};
    if (!Take(data, 0, &head) || (head.wKind != RK_LINE && head.wKind < RK_FIELD)) return false;
    // The stored header lacks the record's byte 11.
    std::vector<uint8_t> rec(data.begin() + 2, data.end());
    // The inserted zero moves the stored byte 11 and all behind it up by one, to the offsets where
    // ObjectRun looks for the text length and the text.
    rec.insert(rec.begin() + 11, 0);
    return ObjectRun(head.wKind, rec.data(), static_cast<uint32_t>(rec.size()), true);
}

bool Reader::OldFieldRun() {
    uint16_t kind = 0;
    // Without a line read there is no text of this file to take the field's byte from.
    if (!haveLine || !Take(data, 0, &kind)) return false;
    if (kind >= RK_FIELD)
        return ObjectRun(kind, data.data() + 2, static_cast<uint32_t>(data.size() - 2), true);
    // A dropped field leaves no byte behind: its own character goes.
    return WithLine([&](LineRecord* line) {
        // With all text covered there is no character to drop, and that is accepted; uncovered
        // text without a block fails the read.
        if (covered >= line->UsedLen || !line->mhText) return covered >= line->UsedLen;
        auto* text = static_cast<uint8_t*>(LockBlock(heap, line->mhText));
        if (!text) return false;
        // With 3 bytes covered of 10, the 6 bytes from position 4 move to 3 and UsedLen becomes 9.
        // `covered` stays, as no run was added.
        std::memmove(text + covered, text + covered + 1, line->UsedLen - covered - 1u);
        UnlockBlock(heap, line->mhText);
        --line->UsedLen;
        return true;
    });
}

bool Reader::Object7() {
    // Two bytes are dropped and 14 must remain, so the four bytes cleared at offset 10 exist.
    if (data.size() < 2u + 14u) return false;
    std::vector<uint8_t> rec(data.begin() + 2, data.end());
    std::memset(rec.data() + 10, 0, 4);
    return ObjectRun(RK_OBJECT, rec.data(), static_cast<uint32_t>(rec.size()), false);
}

// Reads the records that continue a large block. A part of exactly kNativeChunk bytes means that
// another follows; a shorter one, even an empty one, ends the chain. With a null `dest` the parts
// are skipped, and `capacity` and `filled` are not used.
bool Reader::ReadChain(uint16_t tag, uint8_t* dest, uint32_t capacity, uint32_t* filled, uint16_t lastLength) {
    while (lastLength == kNativeChunk) {
        NativeRecordHeader frame{};
        if (!DocStreamRead(s, &frame, sizeof frame) || frame.wTag != tag) return false;
        if (dest) {
            // Comparing with the space left, rather than adding the lengths, avoids an overflow;
            // `filled` grows by no more than that space.
            if (frame.wLength > capacity - *filled) return false;
            if (frame.wLength && !DocStreamRead(s, dest + *filled, frame.wLength)) return false;
            *filled += frame.wLength;
        } else if (!SkipData(s, frame.wLength)) {
            return false;
        }
        lastLength = frame.wLength;
    }
    return true;
}

bool Reader::PictureRun(PictureObject p) {
    p.font = Font(p.font);
    p.colour = Colour(p.colour);
    // Handles that the document could not list are released here and set to zero, so the stored
    // block does not name a freed handle. The run is still made, since it covers the picture's
    // character in the text.
    if (!ListPictureHandle(doc, p.dib, p.metafile)) {
        if (p.dib) GlobalFree(p.dib);
        if (p.metafile) DeleteMetaFile(p.metafile);
        p.dib = 0;
        p.metafile = 0;
    }
    const MemHandle h = StoreBytes(heap, 0, reinterpret_cast<const uint8_t*>(&p), sizeof p);
    if (!h) return false;
    return AppendRun(RK_PICTURE, 1, p.attributes, p.colour, p.font, h);
}

bool Reader::DibRecord(uint16_t tag) {
    const size_t partBytes = ShortPicture() ? 22 : sizeof(PictureObject);
    const size_t fixed = partBytes + 4;
    if (data.size() < fixed) return false;
    PictureObject p{};
    std::memcpy(&p, data.data(), partBytes);
    if (ShortPicture()) {
        // The short form lacks these fields, so they get defaults instead of whatever the shorter
        // copy left in them.
        p.sizeMode = 0;
        std::memset(p.bounds, 0, sizeof p.bounds);
        p.reserved = 0;
    }
    // The record brings a DIB; no handle of the writer's may stay behind.
    p.metafile = 0;
    p.dib = 0;
    uint32_t size = 0;
    // A picture in parts gets its full size from the DIB header: a 40-byte header, a 1024-byte
    // colour table and 307200 image bytes make 308264. A zero biSizeImage is replaced by the
    // computed image size. The 64-bit sum is checked before it is narrowed.
    if (tag == NREC_DIBPART) {
        BITMAPINFOHEADER h{};
        if (data.size() < fixed + sizeof h) return false;
        std::memcpy(&h, data.data() + fixed, sizeof h);
        if (h.biSize < sizeof h || !DibHeaderSane(h)) return false;
        const uint64_t image = h.biSizeImage ? h.biSizeImage : DibImageBytes(h);
        const uint64_t total = uint64_t{h.biSize} + DibColorTableSize(&h) + image;
        if (total > 0x7FFFFFFF) return false;
        size = static_cast<uint32_t>(total);
    }
    HGLOBAL dib = 0;
    if (!ChainedBlock(tag, NREC_DIBPART, NREC_DIBPART, fixed, size, &dib)) return false;
    p.dib = dib;
    return PictureRun(p);
}

bool Reader::MetafileRecord(uint16_t tag) {
    const size_t fixed = sizeof(PictureObject) + 4;
    if (data.size() < fixed) return false;
    PictureObject p{};
    std::memcpy(&p, data.data(), sizeof p);
    p.dib = 0;
    p.metafile = 0;
    uint32_t size = 0;
    std::memcpy(&size, data.data() + sizeof p, 4);
    HGLOBAL bits = 0;
    if (!ChainedBlock(tag, NREC_METAFILEPART, NREC_METAFILEPART, fixed, size, &bits)) return false;
    if (bits) {
        // On success the metafile takes over the memory block. On failure the block is still this
        // method's and is freed, and the picture run is made without a metafile.
        p.metafile = SetMetaFileBits(bits);
        if (!p.metafile) GlobalFree(bits);
    }
    return PictureRun(p);
}

bool Reader::OldBitmapRecord(uint16_t tag) {
    constexpr size_t fixed = 22 + sizeof(BITMAP);
    if (data.size() < fixed) return false;
    PictureObject p{};
    std::memcpy(&p, data.data(), 22);
    p.sizeMode = 0;
    p.dib = 0;
    p.metafile = 0;
    BITMAP bm{};
    std::memcpy(&bm, data.data() + 22, sizeof bm);
    // A negative height counts as 0. 100 rows of 16 bytes in one plane need 1600 bytes.
    const uint64_t need = uint64_t(std::max<int>(bm.bmHeight, 0)) * bm.bmWidthBytes * bm.bmPlanes;
    if (need > 0x7FFFFFFF) return false;
    const uint32_t here = static_cast<uint32_t>(data.size() - fixed);
    // A record that stands alone must hold all the bits, while a first part may not hold more than
    // the total.
    if (tag == NREC_OLDBITMAP ? here < need : here > need) return false;
    HGLOBAL bits = 0;
    if (!ChainedBlock(tag, NREC_OLDBITMAPPART, NREC_OLDBITMAPPART, fixed, static_cast<uint32_t>(need),
                      &bits))
        return false;
    if (bits) {
        if (const void* b = GlobalLock(bits)) {
            if (const HBITMAP bitmap = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, b)) {
                // The old bitmap is a temporary step towards a DIB; it and the raw bits are freed
                // here, and just the DIB goes on to PictureRun.
                p.dib = BitmapToDib(bitmap);
                DeleteObject(bitmap);
            }
            GlobalUnlock(bits);
        }
        GlobalFree(bits);
    }
    return PictureRun(p);
}

// Hands a header or footer document to its own window as a memory block. When inserting, or
// without header and footer panes, the document is passed over, and the rest of a chain is read
// off the stream so that the next frame read is the record behind it.
bool Reader::SubDocument(uint16_t tag) {
    if (insert || !(es->wPaneFlags & PF_HEADERFOOTER)) {
        return tag != NREC_HEADERDOCPART && tag != NREC_FOOTERDOCPART
                   ? true
                   : ReadChain(tag, nullptr, 0, nullptr, static_cast<uint16_t>(data.size()));
    }
    uint32_t size = 0;
    if (!Take(data, 0, &size)) return false;
    const bool chunked = tag == NREC_HEADERDOCPART || tag == NREC_FOOTERDOCPART;
    HGLOBAL block = 0;
    if (!ChainedBlock(tag, tag, tag, 4, size, &block) || !block) {
        if (block) GlobalFree(block);
        return false;
    }
    (void)chunked;
    const HWND child = tag <= NREC_HEADERDOCPART ? es->hwndHeader : es->hwndFooter;
    // SendMessage returns after the child has dealt with the message, so the block can be freed
    // right after it. A missing child window gives 0, which fails the read.
    const LRESULT answer =
        child && IsWindow(child) ? SendMessage(child, VXM_LOADNATIVEMEM, 0, static_cast<LPARAM>(block)) : 0;
    GlobalFree(block);
    return answer != 0;
}

// Stores the text with a closing zero in place of the earlier one. If storing fails, the old block
// is freed and the entry becomes 0, without failing the read.
bool Reader::InfoRecord(uint16_t k) {
    MemHandle& h = es->amhDocInfo[k];
    std::vector<uint8_t> text(data);
    text.push_back(0);
    const MemHandle to = StoreBytes(heap, h, text.data(), static_cast<uint32_t>(text.size()));
    if (!to && h) FreeBlock(heap, h);
    h = to;
    return true;
}

bool Reader::ColourRecord() {
    uint16_t count = 0;
    if (!Take(data, 0, &count) || uint32_t{count} * 4 > data.size() - 2) return false;
    const auto bytes = static_cast<uint16_t>(data.size() - 2);
    // At least 4 bytes are requested, so an empty colour table still has a block. The document's
    // pointer changes after the allocation has succeeded.
    void* table = doc->lpColorTable ? ReAllocCHeap(0, doc->lpColorTable, std::max<uint16_t>(bytes, 4), 0)
                                    : AllocCHeap(0, 0, std::max<uint16_t>(bytes, 4));
    if (!table) return false;
    std::memcpy(table, data.data() + 2, bytes);
    doc->lpColorTable = table;
    es->wColorCount = count;
    return true;
}

void Reader::FontRecord() {
    NativeFont f{};
    if (!Take(data, 0, &f)) return;
    // A screen font record applies to the one font that follows it, so the collected entry is
    // taken over and then cleared.
    FileFontEntry e = nextFont;
    nextFont = {};
    e.nSize = f.nSize;
    e.lf = f.lf;
    e.bStyle = f.bStyle;
    if (f.nSize) {
        // The size is in quarter points, 288 to the inch: 48 at 300 dpi gives a height of 50.
        // Heights are compared in steps of 5, so a stored -52 passes, while -60 is replaced by
        // -50. Width 0 lets GDI choose a matching width.
        const int32_t h = int32_t{f.nSize} * fileRes.wVertical / 288;
        if (h / 5 != std::abs(e.lf.lfHeight / 5)) {
            TraceLoad("Converting corrupted Fontsize");
            e.lf.lfHeight = static_cast<int16_t>(-h);
            e.lf.lfWidth = 0;
        }
    }
    if (fileRes.wVertical != ps.wLayoutDpiY) {
        e.lf.lfHeight = static_cast<int16_t>(Scale(e.lf.lfHeight, ps.wLayoutDpiY, fileRes.wVertical));
        e.lf.lfWidth = static_cast<int16_t>(Scale(e.lf.lfWidth, ps.wLayoutDpiX, fileRes.wHorizontal));
    }
    e.wMapped = 0xFFFF;
    // Fonts beyond the announced count, or without a list, have no entry: their runs use font 0.
    if (haveFontList && fonts.size() < fontsAnnounced) fonts.push_back(e);
}

// Keeps the screen font until the next FontRecord, converted from the file's screen resolution to
// the window's. The file's screen resolution must have been read before this record to have an
// effect.
void Reader::ScreenFontRecord() {
    NativeScreenFont f{};
    if (!Take(data, 0, &f)) return;
    nextFont.nScreenSize = f.nSize;
    nextFont.lfScreen = f.lf;
    nextFont.fHasScreenFont = 1;
    if (fileScreen.wVertical != windowScreen.wVertical) {
        nextFont.lfScreen.lfHeight =
            static_cast<int16_t>(Scale(f.lf.lfHeight, windowScreen.wVertical, fileScreen.wVertical));
        nextFont.lfScreen.lfWidth =
            static_cast<int16_t>(Scale(f.lf.lfWidth, windowScreen.wHorizontal, fileScreen.wHorizontal));
    }
}

} // namespace kw::rtc::native_read
