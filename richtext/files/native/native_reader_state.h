#pragma once
// The state of one native read and its record handlers, shared by the current and the legacy
// record readers. Internal to the file code.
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
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/print/pictures/picture_object.h"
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

namespace kw::rtc::native_read {

using namespace win16;

inline constexpr char kPlaceholder[] = "??";

inline uint16_t Hi(uint32_t v) {
    return static_cast<uint16_t>(v >> 16);
}
inline uint8_t B(uint32_t v) {
    return static_cast<uint8_t>(v >> 8);
}

template <class T> inline bool Take(const std::vector<uint8_t>& data, size_t at, T* out) {
    if (at + sizeof(T) > data.size()) return false;
    std::memcpy(out, data.data() + at, sizeof(T));
    return true;
}

inline int32_t Scale(int32_t v, int32_t num, int32_t den) {
    return den ? static_cast<int32_t>(int64_t{v} * num / den) : v;
}

// The field-table entry with the id, read and written in place.
inline bool FieldEntryOf(DocContext* doc, EditState* es, uint16_t id, FieldEntry* out, uint32_t* at) {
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
inline void PutFieldEntry(DocContext* doc, uint32_t at, const FieldEntry& e) {
    if (auto* base = static_cast<uint8_t*>(GlobalLock(doc->hglbFieldTable))) {
        std::memcpy(base + at, &e, sizeof e);
        GlobalUnlock(doc->hglbFieldTable);
    }
}

inline MemHandle StoreBytes(MemoryManager* heap, MemHandle h, const uint8_t* bytes, uint32_t n) {
    const MemHandle to = h ? ReAllocBlock(heap, h, n) : AllocBlock(heap, n);
    if (!to) return 0;
    if (auto* p = static_cast<uint8_t*>(LockBlock(heap, to))) {
        if (n) std::memcpy(p, bytes, n);
        UnlockBlock(heap, to);
    }
    return to;
}

inline std::string HeapString(MemoryManager* heap, MemHandle h) {
    std::string out;
    if (const auto* p = h ? static_cast<const char*>(LockBlockToRead(heap, h)) : nullptr) {
        out.assign(p, strnlen(p, LockedBlockBytes(p)));
        UnlockBlock(heap, h);
    }
    return out;
}

// A field record's data, frame read. 0 done, -1 failure.
inline int16_t FieldRecordData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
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

inline bool ReadData(DocStream* s, uint16_t length, std::vector<uint8_t>* data) {
    data->resize(length);
    return length == 0 || DocStreamRead(s, data->data(), length);
}

inline bool SkipData(DocStream* s, uint32_t length) {
    return length == 0 || DocStreamSeek(s, static_cast<int32_t>(length), 1) >= 0;
}

// The field records of the legacy set and the current ones, the file's value always replacing the
// table's: 0 done or skipped, -1 failure.
int16_t OldFieldRecordData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t tag,
                           const std::vector<uint8_t>& data);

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
    bool lineOpen = false; // a line record was read and its end record not yet
    uint16_t runB = 0, runO = 0; // offset 0: no run inserted into the line yet
    uint32_t covered = 0;        // text bytes of the current line its runs cover
    std::vector<uint8_t> ruler;  // the current ruler's bytes; each paragraph gets its own block
    uint8_t pendingKind = 0, pendingParam = 0;
    bool kindRecord = false; // a line-kind record waits for the next line
    uint8_t recordKind = 0, recordParam = 0;
    std::vector<uint8_t> label;
    bool itemI = false, itemL = false;
    uint32_t linesRead = 0;
    // The legacy record set: the tag of the line record being read (0 outside it), the engine
    // fonts of the four fixed font slots and the two word-join marks.
    bool legacy = false;
    uint16_t legacyLineTag = 0;
    uint16_t slots[4] = {};
    bool markA = false, markB = false;
    uint8_t Lo() const { return static_cast<uint8_t>(version); }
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

    uint16_t Font(uint16_t n);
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
    bool ObjectRun(uint16_t kind, const uint8_t* record, uint32_t n, bool field, bool mapFont = true);

    bool TextRunRecord();

    bool ObjectRecord();

    bool OldFieldRun();

    bool Object7();

    // Continuation records of `tag` appended to `dest` until one is shorter than a chunk; false on a
    // failed read, another tag or a chain longer than the block.
    bool ReadChain(uint16_t tag, uint8_t* dest, uint32_t capacity, uint32_t* filled, uint16_t lastLength);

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

    bool PictureRun(PictureObject p);

    bool DibRecord(uint16_t tag);

    bool MetafileRecord(uint16_t tag);

    bool OldBitmapRecord(uint16_t tag);

    bool SubDocument(uint16_t tag);

    bool InfoRecord(uint16_t k);

    bool ColourRecord();

    void FontRecord();

    void ScreenFontRecord();

    bool PageRecord();

    bool AttachRuler(LineRecord* line);

    bool RulerRecord();

    bool LineRecordData();

    bool LineKindRecord();

    void CloseItem();

    void LineKindRules(LineRecord* line);
    bool RepairItemLine(LineRecord* line);

    bool EndLine();

    // false: the failure path.
    bool Record(uint16_t tag);

    // On the failure path the line being read keeps only the text its runs cover.
    void TrimCurrentLine();

    // The last line read joined to the caret's line; false on failure.
    bool EndSteps();
    void CorrectFlags(uint16_t* flags) const;

    // Legacy records.
    bool LegacyRecord(uint16_t tag);
    uint16_t SlotFont(uint8_t packed);
    bool LegacyRun();
    bool LegacyObject(uint16_t tag);
    bool PageItem(uint16_t kind, std::vector<uint8_t>& rec);
    bool LegacyLine(uint16_t tag);
    void WordJoin();
    bool LegacyEndSteps();
};

} // namespace kw::rtc::native_read
