// The native reader: records are read whole into a buffer and checked against their length
// before any field of them is used; large picture and sub-document data go straight into their
// blocks, whose chains may not pass what was allocated for them.
#include "richtext/files/native/native_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "richtext/engine/classes.h"
#include "richtext/engine/deletion.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/trace.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_defaults.h"
#include "richtext/files/native/native_format.h"
#include "richtext/print/dib_routines.h"
#include "richtext/print/picture_object.h"
#include "richtext/store/field_record.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/notify_helpers.h"
#include "richtext/store/picture_lists.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr char kPlaceholder[] = "??";

uint16_t Hi(uint32_t v) {
    return static_cast<uint16_t>(v >> 16);
}
uint8_t B(uint32_t v) {
    return static_cast<uint8_t>(v >> 8);
}

template <class T> bool Take(const std::vector<uint8_t>& data, size_t at, T* out) {
    if (at + sizeof(T) > data.size()) return false;
    std::memcpy(out, data.data() + at, sizeof(T));
    return true;
}

int32_t Scale(int32_t v, int32_t num, int32_t den) {
    return den ? static_cast<int32_t>(int64_t{v} * num / den) : v;
}

// The field-table entry with the id, read and written in place.
bool FieldEntryOf(DocContext* doc, EditState* es, uint16_t id, FieldEntry* out, uint32_t* at) {
    if (!doc->hglbFieldTable) return false;
    const auto* base = static_cast<const uint8_t*>(GlobalLock(doc->hglbFieldTable));
    if (!base) return false;
    const uint32_t bytes = std::min<uint32_t>(es->wFieldTableBytes, GlobalSize(doc->hglbFieldTable));
    bool found = false;
    for (uint32_t i = 0; i + sizeof(FieldEntry) <= bytes; i += sizeof(FieldEntry)) {
        FieldEntry e{};
        std::memcpy(&e, base + i, sizeof e);
        if (e.wFieldId == id) {
            *out = e;
            *at = i;
            found = true;
            break;
        }
    }
    GlobalUnlock(doc->hglbFieldTable);
    return found;
}
void PutFieldEntry(DocContext* doc, uint32_t at, const FieldEntry& e) {
    if (auto* base = static_cast<uint8_t*>(GlobalLock(doc->hglbFieldTable))) {
        std::memcpy(base + at, &e, sizeof e);
        GlobalUnlock(doc->hglbFieldTable);
    }
}

MemHandle StoreBytes(MemoryManager* heap, MemHandle h, const uint8_t* bytes, uint32_t n) {
    const MemHandle to = h ? ReAllocBlock(heap, h, n) : AllocBlock(heap, n);
    if (!to) return 0;
    if (auto* p = static_cast<uint8_t*>(LockBlock(heap, to))) {
        if (n) std::memcpy(p, bytes, n);
        UnlockBlock(heap, to);
    }
    return to;
}

std::string HeapString(MemoryManager* heap, MemHandle h) {
    std::string out;
    if (const auto* p = h ? static_cast<const char*>(LockBlockToRead(heap, h)) : nullptr) {
        out.assign(p, strnlen(p, LockedBlockBytes(p)));
        UnlockBlock(heap, h);
    }
    return out;
}

// A field record's data, frame read. 0 done, -1 failure.
int16_t FieldRecordData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                        const std::vector<uint8_t>& data) {
    if (tag == NREC_FIELD) {
        NativeFieldEntry entry{};
        if (!Take(data, 0, &entry)) return -1;
        const size_t n = data.size() - sizeof entry;
        const uint8_t* value = data.data() + sizeof entry;
        // A value is its text and the NUL that ends it.
        if (n == 0 || !std::memchr(value, 0, n)) return -1;
        if (!SetFieldName(doc, es, heap, nullptr, 0, entry.wFieldId)) return -1;
        FieldEntry e{};
        uint32_t at = 0;
        if (!FieldEntryOf(doc, es, entry.wFieldId, &e, &at)) return 0;
        const std::string next(reinterpret_cast<const char*>(value));
        if (e.mhData) {
            const std::string old = HeapString(heap, e.mhData);
            if (old != kPlaceholder || next == kPlaceholder || next == old) return 0;
        }
        e.mhData = StoreBytes(heap, e.mhData, value, static_cast<uint32_t>(next.size() + 1));
        PutFieldEntry(doc, at, e);
        return 0;
    }
    if (tag == NREC_FIELDNAME) {
        uint16_t id = 0;
        if (!Take(data, 0, &id)) return -1;
        if (data.size() <= 2) return 0;
        FieldEntry e{};
        uint32_t at = 0;
        if (!FieldEntryOf(doc, es, id, &e, &at)) return 0;
        std::vector<uint8_t> name(data.begin() + 2, data.end());
        if (name.back() != 0) name.push_back(0);
        if (const MemHandle h = StoreBytes(heap, e.mhName, name.data(), static_cast<uint32_t>(name.size()))) {
            e.mhName = h;
            PutFieldEntry(doc, at, e);
        }
    }
    return 0;
}

bool ReadData(DocStream* s, uint16_t length, std::vector<uint8_t>* data) {
    data->resize(length);
    return length == 0 || DocStreamRead(s, data->data(), length);
}

bool SkipData(DocStream* s, uint32_t length) {
    return length == 0 || DocStreamSeek(s, static_cast<int32_t>(length), 1) >= 0;
}

struct Reader {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    Selection* sel;
    PageSetup ps;
    DocStream* s;
    bool insert;
    uint16_t options;
    uint32_t version;
    uint32_t lineCount;

    NativeResolution fileRes{};
    NativeResolution fileScreen{};
    NativeResolution windowScreen{};
    std::vector<FileFontEntry> fonts;
    uint32_t fontsAnnounced = 0;
    bool haveFontList = false;
    FileFontEntry nextFont{};

    uint16_t lineB = 0, lineO = 0;
    bool haveLine = false;
    uint16_t runB = 0, runO = 0; // offset 0: no run inserted into the line yet
    uint32_t covered = 0;        // text bytes of the current line its runs cover
    std::vector<uint8_t> ruler;  // the current ruler's bytes; each paragraph gets its own block
    uint8_t pendingKind = 0, pendingParam = 0;
    bool kindRecord = false; // a line-kind record waits for the next line
    uint8_t recordKind = 0, recordParam = 0;
    std::vector<uint8_t> label;
    bool itemI = false, itemL = false;
    uint32_t linesRead = 0;
    uint32_t step = 1;
    ProgressRecord progress{};
    std::vector<uint8_t> data;

    bool Older() const { return Hi(version) == 1 || (Hi(version) == 2 && B(version) < 0x03); }
    bool ShortPicture() const { return Hi(version) == 1 && B(version) <= 0x1B; }
    bool FourByteRuler() const { return Hi(version) == 1 && B(version) < 0x5B; }

    template <class F> bool WithLine(F fn) {
        LineRecord* line = LockLineRecord(doc, heap, lineB, lineO);
        if (!line) return false;
        const bool ok = fn(line);
        UnlockLineRecord(doc, heap, lineB);
        return ok;
    }

    uint16_t Font(uint16_t n) {
        if (n >= fonts.size()) return 0;
        return MapFileFont(hwnd, doc, es, &fonts[n]);
    }
    uint8_t Colour(uint8_t c) const { return c < es->wColorCount && doc->lpColorTable ? c : 0; }

    bool AppendRun(uint16_t kind, uint16_t length, uint8_t attr, uint8_t colour, uint16_t font,
                   MemHandle object) {
        if (!haveLine) return false;
        const uint32_t bytes = IsObjectKind(kind) ? 1 : length;
        bool ok = WithLine([&](LineRecord* line) {
            if (covered + bytes > line->UsedLen) return false;
            uint16_t nb = 0, no = 0;
            if (!InsertRunRecord(hwnd, doc, es, heap, line, PackPos(runB, runO), runB, runO, &nb, &no,
                                 runO == 0))
                return false;
            TextRun* run = LockRunRecord(doc, heap, nb, no);
            if (!run) return false;
            run->wKind = kind;
            run->wStyleLen = length;
            if (object) {
                run->mhObject = object;
            } else {
                run->bAttr = attr;
                run->bColor = colour;
                run->wFont = font;
            }
            UnlockRunRecord(doc, heap, nb);
            runB = nb;
            runO = no;
            covered += bytes;
            return true;
        });
        if (!ok) return false;
        es->wCaretObject = kind;
        es->bCaretAttr = attr;
        es->wCaretFont = font;
        return true;
    }

    // An object record in memory form in a new heap block, its run appended.
    bool ObjectRun(uint16_t kind, const uint8_t* record, uint32_t n, bool field) {
        if (n < kObjectTextOffset) return false;
        uint16_t m = 0;
        std::memcpy(&m, record + kObjectTextLengthOffset, 2);
        if (m > n - kObjectTextOffset) return false;
        std::vector<uint8_t> rec(record, record + n);
        rec[1] = Colour(rec[1]);
        uint16_t font = 0;
        std::memcpy(&font, rec.data() + 2, 2);
        font = Font(font);
        std::memcpy(rec.data() + 2, &font, 2);
        const uint8_t flags = rec[8];
        if (field && (flags & 0x08)) {
            if (!SetFieldName(doc, es, heap, reinterpret_cast<const char*>(rec.data() + kObjectTextOffset), m,
                              kind))
                return false;
        }
        if (field && (!(flags & 0x08) || (flags & 0x80))) {
            uint16_t width = 0;
            std::memcpy(&width, rec.data() + 4, 2);
            width = static_cast<uint16_t>(Scale(width, ps.wLayoutDpiX, fileRes.wHorizontal));
            std::memcpy(rec.data() + 4, &width, 2);
        }
        const MemHandle h = StoreBytes(heap, 0, rec.data(), static_cast<uint32_t>(rec.size()));
        if (!h) return false;
        if (!AppendRun(kind, 1, rec[0], rec[1], font, h)) {
            FreeBlock(heap, h);
            return false;
        }
        return true;
    }

    bool TextRunRecord() {
        NativeTextRun r{};
        if (!Take(data, 0, &r) || r.wKind > RK_MARK4) return false;
        return AppendRun(r.wKind, r.wLength, r.bAttr, Colour(r.bColor), Font(r.wFont), 0);
    }

    bool ObjectRecord() {
        NativeObjectHead head{};
        if (!Take(data, 0, &head) || (head.wKind != RK_LINE && head.wKind < RK_FIELD)) return false;
        // The stored header lacks the record's byte 11.
        std::vector<uint8_t> rec(data.begin() + 2, data.end());
        rec.insert(rec.begin() + 11, 0);
        return ObjectRun(head.wKind, rec.data(), static_cast<uint32_t>(rec.size()), true);
    }

    bool OldFieldRun() {
        uint16_t kind = 0;
        if (!Take(data, 0, &kind)) return false;
        if (kind >= RK_FIELD)
            return ObjectRun(kind, data.data() + 2, static_cast<uint32_t>(data.size() - 2), true);
        // A dropped field leaves no byte behind: its own character goes.
        return WithLine([&](LineRecord* line) {
            if (covered >= line->UsedLen || !line->mhText) return covered >= line->UsedLen;
            auto* text = static_cast<uint8_t*>(LockBlock(heap, line->mhText));
            if (!text) return false;
            std::memmove(text + covered, text + covered + 1, line->UsedLen - covered - 1u);
            UnlockBlock(heap, line->mhText);
            --line->UsedLen;
            return true;
        });
    }

    bool Object7() {
        if (data.size() < 2u + 14u) return false;
        std::vector<uint8_t> rec(data.begin() + 2, data.end());
        std::memset(rec.data() + 10, 0, 4);
        return ObjectRun(RK_OBJECT, rec.data(), static_cast<uint32_t>(rec.size()), false);
    }

    // Continuation records of `tag` appended to `dest` until one is shorter than a chunk; false on a
    // failed read, another tag or a chain longer than the block.
    bool ReadChain(uint16_t tag, uint8_t* dest, uint32_t capacity, uint32_t* filled, uint16_t lastLength) {
        while (lastLength == kNativeChunk) {
            NativeRecordHeader frame{};
            if (!DocStreamRead(s, &frame, sizeof frame) || frame.wTag != tag) return false;
            if (dest) {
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

    // The data of a picture or sub-document record: the bytes after `fixed` in this record and, for
    // the chunked tag, its chain; `size` the block to allocate. A block that cannot be had leaves
    // 0 and the data skipped.
    bool ChainedBlock(uint16_t tag, uint16_t chunkTag, uint16_t contTag, size_t fixed, uint32_t size,
                      HGLOBAL* out, const void* head = nullptr, uint32_t headBytes = 0) {
        *out = 0;
        const uint32_t here = static_cast<uint32_t>(data.size() - fixed);
        const bool chained = tag == chunkTag;
        const uint32_t want = chained ? size : headBytes + here;
        if (want < headBytes + here) return false;
        const HGLOBAL block = want ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, want) : 0;
        auto* p = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
        if (!p) {
            if (block) GlobalFree(block);
            return !chained || ReadChain(contTag, nullptr, 0, nullptr, static_cast<uint16_t>(data.size()));
        }
        if (headBytes) std::memcpy(p, head, headBytes);
        std::memcpy(p + headBytes, data.data() + fixed, here);
        uint32_t filled = headBytes + here;
        const bool ok = !chained || ReadChain(contTag, p, want, &filled, static_cast<uint16_t>(data.size()));
        GlobalUnlock(block);
        if (!ok) {
            GlobalFree(block);
            return false;
        }
        *out = block;
        return true;
    }

    bool PictureRun(PictureObject p) {
        p.font = Font(p.font);
        p.colour = Colour(p.colour);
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

    bool DibRecord(uint16_t tag) {
        const size_t partBytes = ShortPicture() ? 22 : sizeof(PictureObject);
        const size_t fixed = partBytes + 4;
        if (data.size() < fixed) return false;
        PictureObject p{};
        std::memcpy(&p, data.data(), partBytes);
        if (ShortPicture()) {
            p.sizeMode = 0;
            std::memset(p.bounds, 0, sizeof p.bounds);
            p.reserved = 0;
        }
        // The record brings a DIB; no handle of the writer's may stay behind.
        p.metafile = 0;
        p.dib = 0;
        uint32_t size = 0;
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

    bool MetafileRecord(uint16_t tag) {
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
            p.metafile = SetMetaFileBits(bits);
            if (!p.metafile) GlobalFree(bits);
        }
        return PictureRun(p);
    }

    bool OldBitmapRecord(uint16_t tag) {
        constexpr size_t fixed = 22 + sizeof(BITMAP);
        if (data.size() < fixed) return false;
        PictureObject p{};
        std::memcpy(&p, data.data(), 22);
        p.sizeMode = 0;
        p.dib = 0;
        p.metafile = 0;
        BITMAP bm{};
        std::memcpy(&bm, data.data() + 22, sizeof bm);
        const uint64_t need = uint64_t(std::max<int>(bm.bmHeight, 0)) * bm.bmWidthBytes * bm.bmPlanes;
        if (need > 0x7FFFFFFF) return false;
        const uint32_t here = static_cast<uint32_t>(data.size() - fixed);
        if (tag == NREC_OLDBITMAP ? here < need : here > need) return false;
        HGLOBAL bits = 0;
        if (!ChainedBlock(tag, NREC_OLDBITMAPPART, NREC_OLDBITMAPPART, fixed, static_cast<uint32_t>(need),
                          &bits))
            return false;
        if (bits) {
            if (const void* b = GlobalLock(bits)) {
                if (const HBITMAP bitmap = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, b)) {
                    p.dib = BitmapToDib(bitmap);
                    DeleteObject(bitmap);
                }
                GlobalUnlock(bits);
            }
            GlobalFree(bits);
        }
        return PictureRun(p);
    }

    bool SubDocument(uint16_t tag) {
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
        const LRESULT answer =
            child && IsWindow(child) ? SendMessage(child, VXM_LOADNATIVEMEM, 0, static_cast<LPARAM>(block)) : 0;
        GlobalFree(block);
        return answer != 0;
    }

    bool InfoRecord(uint16_t k) {
        MemHandle& h = es->amhDocInfo[k];
        std::vector<uint8_t> text(data);
        text.push_back(0);
        const MemHandle to = StoreBytes(heap, h, text.data(), static_cast<uint32_t>(text.size()));
        if (!to && h) FreeBlock(heap, h);
        h = to;
        return true;
    }

    bool ColourRecord() {
        uint16_t count = 0;
        if (!Take(data, 0, &count) || uint32_t{count} * 4 > data.size() - 2) return false;
        const auto bytes = static_cast<uint16_t>(data.size() - 2);
        void* table = doc->lpColorTable ? ReAllocCHeap(0, doc->lpColorTable, std::max<uint16_t>(bytes, 4), 0)
                                        : AllocCHeap(0, 0, std::max<uint16_t>(bytes, 4));
        if (!table) return false;
        std::memcpy(table, data.data() + 2, bytes);
        doc->lpColorTable = table;
        es->wColorCount = count;
        return true;
    }

    void FontRecord() {
        NativeFont f{};
        if (!Take(data, 0, &f)) return;
        FileFontEntry e = nextFont;
        nextFont = {};
        e.nSize = f.nSize;
        e.lf = f.lf;
        e.bStyle = f.bStyle;
        if (f.nSize) {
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

    void ScreenFontRecord() {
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

    bool PageRecord() {
        if (insert) return true;
        NativePage page{};
        if (!Take(data, 0, &page)) return false;
        es->wLeftMarginDoc = page.wLeftMargin;
        es->wTopMarginDoc = page.wTopMargin;
        es->wTextWidthDoc = page.wTextWidth;
        es->wTextHeightDoc = page.wPageHeight;
        es->wDefTabDoc = page.wDefTab;
        auto px = [&](uint16_t v, uint16_t r) {
            return static_cast<uint16_t>((int64_t{v} * r * 10 + 5) / (int64_t{es->wUnit} * 10));
        };
        es->wDefTab = std::max<uint16_t>(1, px(page.wDefTab, ps.wLayoutDpiX));
        es->wTextWidth = px(page.wTextWidth, ps.wLayoutDpiX);
        es->wLeftMargin = px(page.wLeftMargin, ps.wLayoutDpiX);
        es->wTextHeight = px(page.wPageHeight, ps.wLayoutDpiY);
        es->wTopMargin = px(page.wTopMargin, ps.wLayoutDpiY);
        return true;
    }

    bool AttachRuler(LineRecord* line) {
        if (line->mhRuler) FreeBlock(heap, line->mhRuler);
        line->mhRuler = ruler.empty() ? 0 : StoreBytes(heap, 0, ruler.data(), static_cast<uint32_t>(ruler.size()));
        if (line->mhRuler) {
            line->fLineFlags |= LF_RULER;
        } else {
            line->fLineFlags &= static_cast<uint16_t>(~LF_RULER);
        }
        return true;
    }

    bool RulerRecord() {
        std::vector<uint8_t> r;
        if (FourByteRuler()) {
            if (data.empty()) return false;
            const unsigned count = data[0];
            if (2u + count * 4u > data.size()) return false;
            r = {0, 0};
            for (unsigned i = 0; i < count; ++i) {
                uint16_t dots = 0;
                std::memcpy(&dots, data.data() + 2 + i * 4, 2);
                int32_t pos = dots;
                if (fileRes.wHorizontal != ps.wLayoutDpiX) pos = Scale(pos, ps.wLayoutDpiX, fileRes.wHorizontal);
                RulerEntry e{};
                e.lPos = pos;
                e.lPosDoc = RoundedQuotient(pos * int32_t{es->wUnit}, ps.wLayoutDpiX);
                e.bKind = data[2 + i * 4 + 2];
                const auto* b = reinterpret_cast<const uint8_t*>(&e);
                r.insert(r.end(), b, b + sizeof e);
                // Every left indent gets its first-line copy.
                if (e.bKind == RULER_LEFTINDENT) {
                    e.bKind = RULER_FIRSTINDENT;
                    r.insert(r.end(), b, b + sizeof e);
                }
            }
            if ((r.size() - 2) / kRulerEntryBytes > 0xFF) return false;
            r[0] = static_cast<uint8_t>((r.size() - 2) / kRulerEntryBytes);
        } else {
            if (data.size() < kRulerHeadBytes || kRulerHeadBytes + data[0] * kRulerEntryBytes > static_cast<int>(data.size()))
                return false;
            r.assign(data.begin(), data.begin() + kRulerHeadBytes + data[0] * kRulerEntryBytes);
            if (Older()) {
                int six = -1;
                bool nine = false;
                for (unsigned i = 0; i < r[0]; ++i) {
                    const uint8_t kind = RulerEntryAt(r.data(), i)->bKind;
                    if (kind == RULER_LEFTINDENT && six < 0) six = static_cast<int>(i);
                    nine = nine || kind == RULER_FIRSTINDENT;
                }
                if (six >= 0 && !nine && r[0] < 0xFF) {
                    RulerEntry copy = *RulerEntryAt(r.data(), six);
                    copy.bKind = RULER_FIRSTINDENT;
                    const auto* b = reinterpret_cast<const uint8_t*>(&copy);
                    r.insert(r.begin() + kRulerHeadBytes + (six + 1) * kRulerEntryBytes, b, b + sizeof copy);
                    ++r[0];
                }
            }
            if (fileRes.wHorizontal != ps.wLayoutDpiX)
                for (unsigned i = 0; i < r[0]; ++i) {
                    RulerEntry* e = RulerEntryAt(r.data(), i);
                    e->lPos = Scale(e->lPos, ps.wLayoutDpiX, fileRes.wHorizontal);
                }
        }
        ruler = std::move(r);
        if (!haveLine) return true;
        return WithLine([&](LineRecord* line) { return AttachRuler(line); });
    }

    bool LineRecordData() {
        uint32_t n = data.size() >= 2 ? data.size() - 2 : 0;
        if (data.size() < 2) TraceLoad("Invalid textlength in line %lu", es->dwLineCount);
        uint16_t flags = 0;
        Take(data, 0, &flags);
        const uint8_t* text = data.data() + 2;
        if (es->wCaretColumn != 0) {
            // The first line of an insertion inside a line continues the text before the caret.
            const uint16_t column = es->wCaretColumn;
            const FitContext w{hwnd, doc, es, heap, sel, &ps};
            if (!BreakForInsertion(w, false)) return false;
            LineRecord caret{};
            {
                LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
                const LineRecord* c = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
                if (!c) return false;
                caret = *c;
            }
            lineB = caret.wPrevBlock;
            lineO = caret.wPrevOffset;
            haveLine = true;
            runB = runO = 0;
            kindRecord = false;
            const bool ok = WithLine([&](LineRecord* line) {
                const uint32_t used = line->UsedLen;
                const uint32_t pad = column > used ? column - used : 0;
                if (uint32_t{column} + n > kMaxInsertLine) return false;
                // The run at the old end of the text becomes the last run.
                RunCursor runs(heap, doc->hglbRunTable);
                for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
                    TextRun* r = runs.At(b, o);
                    if (!r) return false;
                    runB = b;
                    runO = o;
                    if (!r->wNextOffset) {
                        if (pad) r->wStyleLen = static_cast<uint16_t>(r->wStyleLen + pad);
                        break;
                    }
                    b = r->wNextBlock;
                    o = r->wNextOffset;
                }
                runs.Release();
                if (pad && !runO) return false;
                if (n + pad) {
                    const MemHandle h = GrowBlock16(hwnd, doc, heap, line->mhText, used + pad + n);
                    if (!h) return false;
                    line->mhText = h;
                    auto* bytes = static_cast<uint8_t*>(LockBlock(heap, h));
                    if (!bytes) return false;
                    std::memset(bytes + used, ' ', pad);
                    std::memcpy(bytes + column, text, n);
                    UnlockBlock(heap, h);
                }
                line->UsedLen = static_cast<uint16_t>(column + n);
                covered = column;
                return true;
            });
            if (!ok) return false;
        } else {
            if (n > kMaxInsertLine) return false;
            uint16_t nb = 0, no = 0;
            if (!InsertLineRecord(hwnd, doc, es, heap, PackPos(lineB, lineO), es->wCaretLineBlock,
                                  es->wCaretLineOffset, &nb, &no))
                return false;
            ++es->dwCaretLine;
            ++es->dwLineCount;
            lineB = nb;
            lineO = no;
            haveLine = true;
            runB = runO = 0;
            covered = 0;
            const uint32_t v = version;
            if (Hi(v) == 1 && B(v) < 0x19) flags &= static_cast<uint16_t>(~LF_NOHEIGHT);
            if (ShortPicture() && (flags & LF_HARDEND)) flags &= static_cast<uint16_t>(~LF_SOFTEND);
            if (Hi(v) < 2 || (Hi(v) == 2 && B(v) < 0x01)) flags &= static_cast<uint16_t>(~LF_PARADATA);
            const bool ok = WithLine([&](LineRecord* line) {
                line->fLineFlags = static_cast<uint16_t>(flags & ~LF_PARADATA);
                line->bLineState = kindRecord ? recordKind : pendingKind;
                line->bLineMark = kindRecord ? recordParam : pendingParam;
                line->UsedLen = static_cast<uint16_t>(n);
                if ((flags & LF_PARADATA) && kindRecord && !label.empty()) {
                    line->mhParaData = StoreBytes(heap, 0, label.data(), static_cast<uint32_t>(label.size()));
                    if (line->mhParaData) line->fLineFlags |= LF_PARADATA;
                }
                if (n) {
                    const MemHandle h = GrowBlock16(hwnd, doc, heap, 0, n);
                    if (!h) return false;
                    line->mhText = h;
                    auto* bytes = static_cast<uint8_t*>(LockBlock(heap, h));
                    if (!bytes) return false;
                    std::memcpy(bytes, text, n);
                    UnlockBlock(heap, h);
                }
                if (flags & LF_RULER) AttachRuler(line);
                if (flags & (LF_PAGEEND | LF_FORCEDPAGEEND)) ++es->wPageCount;
                return true;
            });
            kindRecord = false;
            label.clear();
            if (!ok) return false;
        }
        ++linesRead;
        if (linesRead % step == 0 && lineCount)
            ProgressStep(hwnd, es, &progress,
                         static_cast<uint16_t>(std::min<uint64_t>(100, uint64_t{linesRead} * 100 / lineCount)));
        return true;
    }

    bool LineKindRecord() {
        NativeLineKind k{};
        if (!Take(data, 0, &k)) return true;
        kindRecord = true;
        recordKind = k.bKind;
        recordParam = k.bKindParam;
        label.clear();
        const uint16_t m = static_cast<uint16_t>(data.size() - sizeof k);
        if (m) {
            label = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), 0, 0};
            label.insert(label.end(), data.begin() + sizeof k, data.end());
        }
        return true;
    }

    void CloseItem() {
        if (!itemI || !itemL) return;
        WithLine([&](LineRecord* line) {
            LineRecord* prev = LockLineRecord(doc, heap, line->wPrevBlock, line->wPrevOffset);
            if (!prev) return true;
            prev->bLineState = prev->bLineState == 7 ? 5 : 8;
            UnlockLineRecord(doc, heap, line->wPrevBlock);
            return true;
        });
    }

    void LineKindRules(LineRecord* line) {
        const uint8_t k = line->bLineState;
        if (!Older()) {
            switch (k) {
            case 0: break;
            case 1:
            case 4:
            case 6: pendingKind = 2; break;
            case 3: pendingKind = pendingParam = 0; break;
            case 7: pendingKind = 0; break;
            case 8: pendingKind = pendingParam ? 2 : 0; break;
            default: pendingKind = 2; break;
            }
            return;
        }
        switch (k) {
        case 1:
        case 6:
            CloseItem();
            itemL = false;
            itemI = true;
            pendingKind = 2;
            break;
        case 2:
            if (itemI && line->UsedLen) {
                line->bLineState = 7;
                pendingKind = 0;
                itemL = true;
            } else {
                pendingKind = 2;
            }
            break;
        case 3:
            CloseItem();
            pendingKind = pendingParam = 0;
            itemI = itemL = false;
            break;
        case 4:
            CloseItem();
            itemI = itemL = false;
            pendingKind = 2;
            break;
        case 5: pendingKind = 2; break;
        case 7: pendingKind = 0; break;
        case 8: pendingKind = pendingParam ? 2 : 0; break;
        case 0: break;
        default: pendingKind = 2; break;
        }
    }

    bool EndLine() {
        if (!haveLine) return false;
        if (!WithLine([&](LineRecord* line) { return covered == line->UsedLen; })) return false;
        if (runO == 0 && !AppendRun(RK_TEXT, 0, 0, 0, 0, 0)) return false;
        return WithLine([&](LineRecord* line) {
            if (line->UsedLen == 0) {
                RunCursor runs(heap, doc->hglbRunTable);
                if (TextRun* r = runs.At(line->wFirstRunBlock, line->wFirstRunOffset))
                    if (r->wKind != RK_TEXT && !IsObjectKind(r->wKind)) {
                        r->wKind = RK_TEXT;
                        r->wStyleLen = 0;
                    }
            }
            AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
            LineKindRules(line);
            return true;
        });
    }

    // false: the failure path.
    bool Record(uint16_t tag) {
        switch (tag) {
        case NREC_RESOLUTION:
        case NREC_SCREENRES: {
            NativeResolution r{};
            if (!Take(data, 0, &r) || !r.wHorizontal || !r.wVertical) return false;
            (tag == NREC_RESOLUTION ? fileRes : fileScreen) = r;
            return true;
        }
        case NREC_UNIT: {
            uint16_t unit = 0;
            if (!Take(data, 0, &unit) || !unit) return false;
            es->wUnit = unit;
            return true;
        }
        case NREC_PAGE: return PageRecord();
        case NREC_FONTCOUNT: {
            uint16_t n = 0;
            if (!Take(data, 0, &n)) return true;
            fonts.clear();
            fontsAnnounced = n;
            haveFontList = true;
            return true;
        }
        case NREC_SCREENFONT: ScreenFontRecord(); return true;
        case NREC_FONT: FontRecord(); return true;
        case NREC_COLORS: return ColourRecord();
        case NREC_FIELD:
        case NREC_FIELDNAME:
            return (options & RO_SKIPFIELDS) || FieldRecordData(doc, es, heap, tag, data) == 0;
        case NREC_HEADERDOC:
        case NREC_HEADERDOCPART:
        case NREC_FOOTERDOC:
        case NREC_FOOTERDOCPART: return SubDocument(tag);
        case NREC_TEXTRUN: return TextRunRecord();
        case NREC_OBJECT: return ObjectRecord();
        case NREC_OLDFIELDRUN: return OldFieldRun();
        case NREC_OBJECT7: return Object7();
        case NREC_OLDBITMAP:
        case NREC_OLDBITMAPPART: return OldBitmapRecord(tag);
        case NREC_DIB:
        case NREC_DIBPART: return DibRecord(tag);
        case NREC_METAFILE:
        case NREC_METAFILEPART: return MetafileRecord(tag);
        case NREC_LINEKIND: return LineKindRecord();
        case NREC_LINE: return LineRecordData();
        case NREC_RULER: return RulerRecord();
        case NREC_ENDLINE: return EndLine();
        default:
            if (tag >= NREC_INFO && tag < NREC_INFO + kDocInfoItems)
                return InfoRecord(static_cast<uint16_t>(tag - NREC_INFO));
            return true;
        }
    }

    // On the failure path the line being read keeps only the text its runs cover.
    void TrimCurrentLine() {
        if (!haveLine) return;
        uint32_t used = 0;
        WithLine([&](LineRecord* line) {
            used = line->UsedLen;
            if (covered < used) line->UsedLen = static_cast<uint16_t>(covered);
            return true;
        });
        if (runO == 0) AppendRun(RK_TEXT, 0, 0, 0, 0, 0);
    }

    // The last line read joined to the caret's line; false on failure.
    bool EndSteps() {
        if (linesRead == 0) return true;
        LineRecord last{};
        uint16_t lb = 0, lo = 0;
        {
            LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
            const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
            if (!caret) return false;
            lb = caret->wPrevBlock;
            lo = caret->wPrevOffset;
            const LineRecord* p = lines.At(lb, lo);
            if (!p) return false;
            last = *p;
        }
        const uint16_t keep = last.fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK);
        es->wCaretColumn = 0;
        if (!DeleteBackward(hwnd, doc, es, heap, sel, &ps, 0)) return false;
        LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
        if (!line) return false;
        line->fLineFlags =
            static_cast<uint16_t>((line->fLineFlags & ~(LF_ALIGNMASK | LF_SPACINGMASK)) | keep);
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
        return true;
    }
};

} // namespace

uint16_t MapFileFont(HWND hwnd, DocContext* doc, EditState* es, FileFontEntry* entry) {
    if (entry->wMapped != 0xFFFF) return entry->wMapped;
    FontTable* table = FontTableOf(doc);
    int16_t index = -1;
    const uint16_t savedFont = es->wCaretFont;
    const uint8_t savedAttr = es->bCaretAttr;
    if (entry->fHasScreenFont) {
        const uint16_t before = es->wViewFlags & VF_SCREENFONTS;
        es->wViewFlags |= VF_SCREENFONTS;
        FontRecord r{entry->nScreenSize, entry->lfScreen, 0};
        index = table ? FindOrAddFont(&r, entry->bStyle, kSizeScreenPixels, table) : -1;
        es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_SCREENFONTS) | before);
    } else {
        FontRecord r{entry->nSize, entry->lf, 0};
        index = table ? FindOrAddFont(&r, entry->bStyle, kSizePrinterPixels, table) : -1;
    }
    es->wCaretFont = savedFont;
    es->bCaretAttr = savedAttr;
    if (index < 0) {
        entry->wMapped = 0;
        NotifyParent(hwnd, VXN_FONTTABLEFULL, es);
    } else {
        entry->wMapped = static_cast<uint16_t>(index);
    }
    return entry->wMapped;
}

int16_t ReadFieldRecord(DocStream* s, DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                        uint16_t length) {
    if (tag != NREC_FIELD && tag != NREC_FIELDNAME) return SkipData(s, length) ? 0 : 1;
    std::vector<uint8_t> data;
    if (!ReadData(s, length, &data)) return 1;
    return FieldRecordData(doc, es, heap, tag, data) == 0 ? 0 : 1;
}

uint32_t ReadDocument(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      const PageSetup* ps, LPARAM source, uint16_t insert, uint16_t options) {
    Reader r{hwnd, doc, es, heap, sel, {}, nullptr, insert != 0, options, 0, 0};
    if (ps) {
        r.ps = *ps;
    } else {
        ReadPageSetup(es->wPageSetupIndex, &r.ps, EngineModule().lpPageSetupTable);
    }
    r.windowScreen = {96, 96};
    if (const HDC dc = GetDC(hwnd)) {
        r.windowScreen = {static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
                          static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSY))};
        ReleaseDC(hwnd, dc);
    }
    r.fileScreen = r.windowScreen;
    r.fileRes = {r.ps.wLayoutDpiX, r.ps.wLayoutDpiY};

    DocStream s{};
    r.s = &s;
    OFSTRUCT of{};
    HGLOBAL word = static_cast<HGLOBAL>(source & 0xFFFF);
    const bool memory = (options & RO_MEMORY) != 0;
    const void* target = memory ? static_cast<const void*>(&word) : reinterpret_cast<const void*>(source);
    if (DocStreamOpen(&s, kNativeBufferBytes, target, &of, OF_READ | OF_SHARE_DENY_NONE, memory, 0) < 0)
        return kNativeOpenFailed;
    auto closed = [&](uint32_t result) {
        DocStreamClose(&s);
        return result;
    };

    NativeRecordHeader frame{};
    if (!DocStreamRead(&s, &frame, sizeof frame)) return closed(kNativeOpenFailed);
    if (frame.wTag == NREC_OLDHEADER) {
        if (!SkipData(&s, frame.wLength)) return closed(kNativeOpenFailed);
    } else if (frame.wTag == NREC_HEADER || frame.wTag == NREC_HEADER2) {
        std::vector<uint8_t> head;
        if (!ReadData(&s, frame.wLength, &head) || !Take(head, 0, &r.lineCount)) return closed(kNativeOpenFailed);
        if (head.size() > 4) {
            if (!Take(head, 4, &r.version)) return closed(kNativeOpenFailed);
            if (Hi(r.version) > Hi(VELLUMIXVERSION())) return closed(kNativeNewerVersion);
            es->dwSavedWithVersion = r.version;
            if ((Hi(r.version) > 1 || (Hi(r.version) == 1 && B(r.version) >= 0x09)) &&
                !Take(head, 8, &es->dwSaveCount))
                return closed(kNativeOpenFailed);
        }
    } else {
        return closed(kNativeNotNative);
    }
    const bool legacy = Hi(r.version) == 1 && B(r.version) < 0x0E;

    if (options & RO_FIELDSONLY) {
        for (;;) {
            if (!DocStreamRead(&s, &frame, sizeof frame)) return closed(kNativeFailed);
            if (frame.wTag == NREC_END) return closed(kNativeRead);
            if (!ReadData(&s, frame.wLength, &r.data)) return closed(kNativeFailed);
            if ((frame.wTag == NREC_FIELD || frame.wTag == NREC_FIELDNAME) &&
                FieldRecordData(doc, es, heap, frame.wTag, r.data) != 0)
                return closed(kNativeFailed);
        }
    }
    (void)legacy;

    ProgressBegin(hwnd, es, &r.progress, IDS_LOAD);
    const uint16_t savedFont = es->wCaretFont;
    const uint8_t savedColour = es->bCaretColor, savedAttr = es->bCaretAttr;
    const uint16_t savedKind = es->wCaretObject;
    const uint16_t savedUnit = es->wUnit;
    es->wUnit = 2540;
    r.lineB = es->wCaretLineBlock;
    r.lineO = es->wCaretLineOffset;
    auto failed = [&]() {
        r.TrimCurrentLine();
        ProgressEnd(hwnd, es, &r.progress);
        DocStreamClose(&s);
        return kNativeFailed;
    };
    if (static_cast<int32_t>(r.lineCount) > 0) {
        r.step = std::max<uint32_t>(1, r.lineCount / 100);
        ProgressStep(hwnd, es, &r.progress, 0);
        for (;;) {
            if (!DocStreamRead(&s, &frame, sizeof frame)) return failed();
            if (frame.wTag == NREC_END) break;
            if (!ReadData(&s, frame.wLength, &r.data) || !r.Record(frame.wTag)) return failed();
        }
    }
    DocStreamClose(&s);
    ProgressEnd(hwnd, es, &r.progress);
    if (!r.EndSteps()) return kNativeFailed;
    if (es->wUnit != savedUnit) {
        RescalePageValues(es, savedUnit);
        es->wUnit = savedUnit;
    }
    es->wCaretFont = savedFont;
    es->bCaretColor = savedColour;
    es->bCaretAttr = savedAttr;
    es->wCaretObject = savedKind;
    SetModifiedFlag(hwnd, es, 0);
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    if (const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) {
        const LineRecord copy = *caret;
        lines.Release();
        es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
            doc, es, heap, &r.ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), &copy, es->wCaretColumn));
        NotifyRulerChanged(hwnd, doc, es, heap, &copy);
    }
    return kNativeRead;
}

} // namespace kw::rtc
