/*
 * Keeps the table of input fields and handles the runs that stand for them in the text. An entry
 * holds an id and handles of heap blocks for data and name; it is copied out, changed and put back
 * while LockedTable holds the table. New data is stored first, then lines showing the id are
 * measured, and in wrap mode the document is reformatted with the caret kept in front of its
 * field. Other functions find the caret's run, copy records in and out of their blocks, and take a
 * field out of text and run chain. A text lent by LoadFieldRef stays locked until FreeFieldRef.
 */
#include "richtext/engine/fields.h"

#include <cctype>
#include <cstring>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/undo_list.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The table locked for as long as it lives; entries past the block's real size are not seen.
class LockedTable {
public:
    // Leaves base_ null and count_ 0 when there is no table or the lock fails, so Find then
    // returns -1. The smaller of the recorded and the real size counts, and the division drops an
    // incomplete entry at the end.
    LockedTable(DocContext* doc, EditState* es) : handle_(doc->hglbFieldTable) {
        if (!handle_) return;
        base_ = static_cast<uint8_t*>(GlobalLock(handle_));
        if (!base_) return;
        const uint32_t size = GlobalSize(handle_);
        const uint32_t bytes = es->wFieldTableBytes < size ? es->wFieldTableBytes : size;
        count_ = static_cast<uint16_t>(bytes / sizeof(FieldEntry));
    }
    ~LockedTable() {
        if (base_) GlobalUnlock(handle_);
    }
    // A copy would unlock the same handle a second time when it is destroyed.
    LockedTable(const LockedTable&) = delete;
    LockedTable& operator=(const LockedTable&) = delete;
    explicit operator bool() const { return base_ != nullptr; }
    uint16_t Count() const { return count_; }
    // Returns a copy, so a change reaches the table only through Put. Neither of the two checks
    // the index.
    FieldEntry Get(uint16_t i) const {
        FieldEntry e{};
        std::memcpy(&e, base_ + i * sizeof(FieldEntry), sizeof e);
        return e;
    }
    void Put(uint16_t i, const FieldEntry& e) { std::memcpy(base_ + i * sizeof(FieldEntry), &e, sizeof e); }
    int32_t Find(uint16_t id) const {
        for (uint16_t i = 0; i < count_; ++i)
            if (Get(i).wFieldId == id) return i;
        return -1;
    }

private:
    HGLOBAL handle_;
    uint8_t* base_ = nullptr;
    uint16_t count_ = 0;
};

uint32_t CaretLinePos(const EditState* es) {
    return PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
}

// Text of `length` bytes and a NUL into the block, resized or allocated; 0 when it cannot be had.
MemHandle StoreText(MemoryManager* heap, MemHandle h, const char* text, uint32_t length) {
    // The extra byte is for the NUL. The handle may differ from the one passed in, so callers must
    // put the result into the entry.
    const MemHandle to = h ? ReAllocBlock(heap, h, length + 1) : AllocBlock(heap, length + 1);
    if (!to) return 0;
    if (auto* p = static_cast<char*>(LockBlock(heap, to))) {
        if (length) std::memcpy(p, text, length);
        p[length] = 0;
        UnlockBlock(heap, to);
    }
    return to;
}

// A null text has length 0 and a negative length means that the text ends with a NUL. A length
// given by the caller is taken as it is, without looking for a NUL.
uint32_t TextLength(const char* text, int32_t length) {
    if (!text) return 0;
    if (length < 0) return static_cast<uint32_t>(std::strlen(text));
    return static_cast<uint32_t>(length);
}

// The column of the line's first run of the kind, -1 when it has none.
int32_t ColumnOfKind(DocContext* doc, MemoryManager* heap, const LineRecord* line, uint16_t kind) {
    // Adds up the run lengths in front of the match: a text run of 4 bytes followed by the field
    // gives column 4. Offset 0 ends the chain, and the walk limit ends it should the links form a
    // loop.
    RunCursor runs(heap, doc->hglbRunTable);
    uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
    int32_t column = 0;
    for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left; --left) {
        const TextRun* run = runs.At(b, o);
        if (!run) break;
        if (run->wKind == kind) return column;
        column += run->wStyleLen;
        b = run->wNextBlock;
        o = run->wNextOffset;
    }
    return -1;
}

} // namespace

bool FindRunAtCaret(DocContext* doc, EditState* es, MemoryManager* heap, FieldSpot* out) {
    *out = FieldSpot{};
    // Set before the first test, so the line position is valid even when the result is false.
    out->linePos = CaretLinePos(es);
    if (!LineStoreExists(doc, heap)) return false;
    const LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return false;
    bool found = false;
    // A caret behind the last byte stands on no run, so the end of a line and an empty line both
    // give false.
    if (es->wCaretColumn < line->UsedLen) {
        uint16_t start = 0, b = 0, o = 0;
        LocateTextPos(doc, heap, line, es->wCaretColumn, &start, &b, &o);
        if (o) {
            RunCursor runs(heap, doc->hglbRunTable);
            if (const TextRun* run = runs.At(b, o)) {
                out->runPos = PackPos(b, o);
                out->start = start;
                out->kind = run->wKind;
                // Runs of other kinds report object 0, which CopyFieldRecord and WriteFieldRecord
                // refuse.
                out->object = IsObjectKind(run->wKind) ? run->mhObject : 0;
                out->hasNext = run->wNextOffset != 0;
                found = true;
            }
        }
    }
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    return found;
}

// On failure out is not written, so a caller that reads it regardless must have initialised it.
bool CopyFieldRecord(MemoryManager* heap, MemHandle record, FieldRecord* out) {
    if (!record || !SegmentOfHandle(heap, record)) return false;
    const auto* p = static_cast<const uint8_t*>(LockBlock(heap, record));
    if (!p) return false;
    const bool ok = LockedBlockBytes(p) >= sizeof(FieldRecord);
    if (ok) std::memcpy(out, p, sizeof *out);
    UnlockBlock(heap, record);
    return ok;
}

// Replaces only the record at the head of the block; the text behind it stays. A new wTextLen
// therefore must not be written this way, since the block is not resized.
bool WriteFieldRecord(MemoryManager* heap, MemHandle record, const FieldRecord& in) {
    if (!record || !SegmentOfHandle(heap, record)) return false;
    auto* p = static_cast<uint8_t*>(LockBlock(heap, record));
    if (!p) return false;
    const bool ok = LockedBlockBytes(p) >= sizeof(FieldRecord);
    if (ok) std::memcpy(p, &in, sizeof in);
    UnlockBlock(heap, record);
    return ok;
}

std::string FieldRecordText(MemoryManager* heap, MemHandle record) {
    std::string out;
    if (!record || !SegmentOfHandle(heap, record)) return out;
    const auto* p = static_cast<const uint8_t*>(LockBlock(heap, record));
    if (!p) return out;
    const uint32_t bytes = LockedBlockBytes(p);
    if (bytes >= sizeof(FieldRecord)) {
        FieldRecord fr;
        std::memcpy(&fr, p, sizeof fr);
        const uint32_t room = bytes - sizeof(FieldRecord);
        // The length in the record is trusted only as far as the block reaches: a length of 20
        // with 12 bytes behind the record gives 12.
        out.assign(reinterpret_cast<const char*>(p + sizeof fr), fr.wTextLen < room ? fr.wTextLen : room);
    }
    UnlockBlock(heap, record);
    return out;
}

// Returns 0 when the font table, the text or the font entry is missing.
uint16_t PrinterTextWidth(DocContext* doc, uint16_t font, const char* text, uint16_t length) {
    FontTable* table = FontTableOf(doc);
    if (!table || !text) return 0;
    LockedFontEntry entry(table, CheckedFontIndex(table, font));
    if (!entry) return 0;
    uint32_t sum = 0;
    // The cast makes characters from 0x80 up index 128 to 255 where char is signed; they would be
    // negative otherwise.
    for (uint16_t i = 0; i < length; ++i) sum += entry->PrinterHalf.awWidths[static_cast<uint8_t>(text[i])];
    // Held at 65535, as a plain cast would turn a sum of 65536 into 0.
    return static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
}

// Works in a fixed order: the byte leaves the text, the run is copied, the run leaves the chain or
// becomes empty text, and the neighbours are merged. The caret and the line's measurements are not
// touched.
void RemoveFieldOccurrence(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint32_t linePos,
                           uint32_t runPos, uint16_t column) {
    LineRecord* line = LockLineRecord(doc, heap, PosBlock(linePos), PosOffset(linePos));
    if (!line) return;
    if (line->mhText && column < line->UsedLen) {
        if (auto* t = static_cast<uint8_t*>(LockBlock(heap, line->mhText))) {
            // Closes the gap of one byte: with 10 bytes in use and the field at column 3, the 6
            // bytes from column 4 on move down by one.
            std::memmove(t + column, t + column + 1, static_cast<size_t>(line->UsedLen - column - 1));
            UnlockBlock(heap, line->mhText);
        }
        --line->UsedLen;
    }
    // A copy, because the run's record may be gone by the time its fields are needed.
    TextRun run{};
    {
        RunCursor runs(heap, doc->hglbRunTable);
        if (const TextRun* r = runs.At(PosBlock(runPos), PosOffset(runPos))) run = *r;
    }
    // The style comes from the record before the record goes.
    FieldRecord fr{};
    const bool hasRecord = CopyFieldRecord(heap, run.mhObject, &fr);
    const uint32_t firstPos = PackPos(line->wFirstRunBlock, line->wFirstRunOffset);
    if (run.wNextOffset) {
        uint32_t before = 0;
        // Runs link forward only, so the one in front has to be searched for from the start of the
        // line. If it is not found, before stays 0 and the run is left in the chain.
        if (runPos != firstPos) {
            RunCursor runs(heap, doc->hglbRunTable);
            uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
            for (uint32_t left = RunWalkLimit(doc->hglbRunTable); o && left; --left) {
                const TextRun* r = runs.At(b, o);
                if (!r) break;
                if (PackPos(r->wNextBlock, r->wNextOffset) == runPos) {
                    before = PackPos(b, o);
                    break;
                }
                b = r->wNextBlock;
                o = r->wNextOffset;
            }
        }
        // The chain frees the record with the run.
        if (runPos == firstPos || before)
            RemoveRunRecord(doc, heap, line, PosBlock(before), PosOffset(before), runPos == firstPos ? 1 : 0);
    } else {
        // The last run of a line is not removed but turned into an empty text run, so the line
        // keeps a run that carries a style. RemoveRunRecord is not called on this path, so the
        // record is freed here. Without a readable record the caret's style is used.
        if (hasRecord) FreeBlock(heap, run.mhObject);
        RunCursor runs(heap, doc->hglbRunTable);
        if (TextRun* r = runs.At(PosBlock(runPos), PosOffset(runPos))) {
            r->wKind = RK_TEXT;
            r->wStyleLen = 0;
            r->bAttr = hasRecord ? fr.bAttr : es->bCaretAttr;
            r->bColor = hasRecord ? fr.bColor : es->bCaretColor;
            r->wFont = hasRecord ? fr.wFont : es->wCaretFont;
        }
    }
    uint16_t start = 0, b = 0, o = 0;
    // Starts at the character in front of the removed one, so that the two runs the field kept
    // apart can be joined if they are equal. Column 0 has nothing in front of it, and subtracting
    // there would wrap.
    LocateTextPos(doc, heap, line, column ? static_cast<uint16_t>(column - 1) : 0, &start, &b, &o);
    if (o) MergeEqualRuns(doc, heap, line, PackPos(b, o));
    (void)hwnd;
    UnlockLineRecord(doc, heap, PosBlock(linePos));
}

// Renames the entry with the id or, when there is none, adds one at the end of the table. A null
// name leaves an existing entry as it is and returns 1; for a new entry it means no name.
int16_t SetFieldName(DocContext* doc, EditState* es, MemoryManager* heap, const char* name, int32_t length,
                     uint16_t id) {
    if (!doc->hglbFieldTable) return 0;
    const uint32_t n = TextLength(name, length);
    {
        // The inner scope ends the lock before the table is grown: GlobalReAlloc may have to move
        // the block, which a lock can prevent.
        LockedTable table(doc, es);
        if (!table) return 0;
        const int32_t at = table.Find(id);
        if (at >= 0) {
            if (!name) return 1;
            FieldEntry e = table.Get(static_cast<uint16_t>(at));
            const MemHandle h = StoreText(heap, e.mhName, name, n);
            if (!h) return 0; // the old name stays
            e.mhName = h;
            table.Put(static_cast<uint16_t>(at), e);
            return 1;
        }
    }
    const uint32_t oldBytes = es->wFieldTableBytes;
    // The table's size is kept in 16 bits, so growth stops before it would overflow.
    if (oldBytes + sizeof(FieldEntry) > 0xFFFF) return 0;
    const HGLOBAL grown = GlobalReAlloc(doc->hglbFieldTable, oldBytes + sizeof(FieldEntry), GMEM_MOVEABLE);
    if (!grown) return 0;
    // Growing can yield another handle. It has to be in doc before the table is locked again
    // below.
    doc->hglbFieldTable = grown;
    if (es->hwndBody && IsWindow(es->hwndBody))
        SendMessage(es->hwndBody, VXM_GROWFIELDTABLE, sizeof(FieldEntry), 0);
    // The size is raised only if it is unchanged since before the message, so an increase made
    // while the message was handled is not added twice.
    if (es->wFieldTableBytes == oldBytes)
        es->wFieldTableBytes = static_cast<uint16_t>(oldBytes + sizeof(FieldEntry));
    FieldEntry e{id, 0, 0};
    e.mhData = StoreText(heap, 0, "??", 2);
    if (e.mhData && name) e.mhName = StoreText(heap, 0, name, n);
    LockedTable table(doc, es);
    if (!table) return 0;
    table.Put(static_cast<uint16_t>(oldBytes / sizeof(FieldEntry)), e);
    // A name that could not be stored is a failure too; the entry keeps its id and data.
    return e.mhData && (!name || e.mhName) ? 1 : 0;
}

// Returns 0 only while nothing has been changed: no table, an unknown id, the id 0, or no memory
// for the text. Once the data is stored the result is 1, whatever happens to the view.
int16_t SetFieldData(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     PageSetup* ps, uint16_t id, const char* text, int32_t length) {
    if (!doc->hglbFieldTable) return 0;
    const uint32_t n = TextLength(text, length);
    {
        // The table is unlocked at the end of this scope, before the modified flag is set and the
        // lines are measured.
        LockedTable table(doc, es);
        const int32_t at = table ? table.Find(id) : -1;
        if (at < 0 || id == 0) return 0;
        FieldEntry e = table.Get(static_cast<uint16_t>(at));
        const MemHandle h = StoreText(heap, e.mhData, text ? text : "", n);
        if (!h) return 0;
        e.mhData = h;
        table.Put(static_cast<uint16_t>(at), e);
    }
    SetModifiedFlag(hwnd, es, 1);
    // The data is already stored, so this counts as success, but doc and es must not be used any
    // more.
    if (!StillHasBlock(hwnd)) return 1;
    // Every line showing the field is measured again.
    bool any = false;
    ForEachLine(doc, heap, [&](LineRecord* line) {
        if (ColumnOfKind(doc, heap, line, id) < 0) return;
        AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1));
        any = true;
    });
    // Without wrapping, new widths do not move text to other lines, so the measuring above is
    // enough.
    if (any && (es->wViewFlags & VF_WRAP)) {
        // A caret right in front of the field goes with it when the field wraps to the next line.
        bool inFront = false;
        if (es->wCaretColumn && LineStoreExists(doc, heap)) {
            if (const LineRecord* line =
                    LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
                // Compares with the line's first run of this id. A line without one gives -1,
                // which no caret column equals.
                inFront = ColumnOfKind(doc, heap, line, id) == es->wCaretColumn;
                UnlockLineRecord(doc, heap, es->wCaretLineBlock);
            }
        }
        // For the reformatting the caret is placed behind the field and afterwards set back by
        // one. With the field at column 7 the caret goes from 7 to 8; if the field wraps to the
        // start of the next line, the caret arrives at column 1 there and returns to 0.
        if (inFront) ++es->wCaretColumn;
        ReformatDocument(hwnd, doc, es, heap, sel, ps, 0);
        if (inFront && es->wCaretColumn) {
            --es->wCaretColumn;
            if (const LineRecord* line =
                    LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
                // The column was changed by hand, so the x kept beside it has to be worked out
                // again.
                es->dwCaretX = static_cast<uint32_t>(
                    LineColumnToX(doc, es, heap, ps, CaretLinePos(es), line, es->wCaretColumn));
                UnlockLineRecord(doc, heap, es->wCaretLineBlock);
            }
            UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
        }
    }
    // The caret's context describes this very field, whose data is now different, so it is taken
    // again even if no reformatting was done.
    if (es->wCaretObject == id) UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    return 1;
}

// Returns the id of the entry with this name, ignoring case, so that fields of one name share an
// id. Otherwise it is one above the largest id: 10, 14 and 12 give 15. With no table the result is
// kFirstFieldId itself; a table without entries gives 11.
uint16_t NextFieldId(DocContext* doc, EditState* es, MemoryManager* heap, const char* name) {
    if (!doc->hglbFieldTable) return kFirstFieldId;
    LockedTable table(doc, es);
    if (!table) return kFirstFieldId;
    uint16_t largest = kFirstFieldId;
    for (uint16_t i = 0; i < table.Count(); ++i) {
        const FieldEntry e = table.Get(i);
        if (e.wFieldId > largest) largest = e.wFieldId;
        if (!name || !e.mhName) continue;
        const auto* p = static_cast<const char*>(LockBlock(heap, e.mhName));
        if (!p) continue;
        const uint32_t room = LockedBlockBytes(p);
        uint32_t k = 0;
        bool equal = true;
        for (; k < room; ++k) {
            const char a = p[k], c = name[k];
            // The name is read no further than its own NUL, since a NUL against another character
            // is a difference and ends the loop. The casts are needed because tolower is undefined
            // for negative values other than EOF.
            if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(c))) {
                equal = false;
                break;
            }
            if (!a) break;
        }
        UnlockBlock(heap, e.mhName);
        // k < room tells that the comparison ended at a NUL. A stored name that fills its block
        // without one does not count as equal, even if each byte matched.
        if (equal && k < room) return e.wFieldId;
    }
    return static_cast<uint16_t>(largest + 1);
}

// Gives the id by place in the table; 0 stands for an index past the end or a table that cannot be
// locked.
uint16_t GetFieldId(DocContext* doc, EditState* es, MemoryManager*, uint16_t index) {
    LockedTable table(doc, es);
    if (!table || index >= table.Count()) return 0;
    return table.Get(index).wFieldId;
}

// Lends out the entry's data, or its name when which is not 0. The block stays locked and the
// pointer holds until FreeFieldRef. doc remembers a single handle, so each successful load needs
// its free before the next load.
const char* LoadFieldRef(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t id, int16_t which) {
    // Cleared first, so that after a failed load FreeFieldRef finds nothing to unlock.
    doc->mhFieldValue = 0;
    MemHandle h = 0;
    {
        LockedTable table(doc, es);
        const int32_t at = table ? table.Find(id) : -1;
        if (at < 0) return nullptr;
        const FieldEntry e = table.Get(static_cast<uint16_t>(at));
        // An entry without data gives null even when its name is asked for.
        if (!e.mhData) return nullptr;
        h = which ? e.mhName : e.mhData;
    }
    if (!h) return nullptr;
    const auto* p = static_cast<const char*>(LockBlock(heap, h));
    if (!p) return nullptr;
    doc->mhFieldValue = h;
    // SF_READY is off while the text is lent out. Whether it was on is noted in doc, so that
    // FreeFieldRef sets it again only in that case.
    if (es->wStateFlags & SF_READY) doc->fFieldRefHoldsReady = 1;
    es->wStateFlags &= ~SF_READY;
    return p;
}

// Goes through the whole table, whereas Find stops at the first match. If storing fails, the walk
// ends, entries already filled keep the new value, and the result is true if there was at least
// one.
bool FillFieldData(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t id, char c, uint16_t n) {
    LockedTable table(doc, es);
    if (!table) return false;
    const std::string value(n, c);
    bool stored = false;
    for (uint16_t i = 0; i < table.Count(); ++i) {
        FieldEntry e = table.Get(i);
        if (e.wFieldId != id || id == 0) continue;
        const MemHandle h = StoreText(heap, e.mhData, value.data(), n);
        if (!h) break;
        e.mhData = h;
        table.Put(i, e);
        stored = true;
    }
    return stored;
}

// A window that was not ready before the lock (a failed build, a session that ended) stays so.
void FreeFieldRef(DocContext* doc, EditState* es, MemoryManager* heap) {
    if (doc->mhFieldValue) UnlockBlock(heap, doc->mhFieldValue);
    // Handle and note are both zeroed, so a second call without a load in between changes nothing.
    doc->mhFieldValue = 0;
    if (doc->fFieldRefHoldsReady) es->wStateFlags |= SF_READY;
    doc->fFieldRefHoldsReady = 0;
}

FieldKindList::FieldKindList(const uint16_t* list) {
    // The index is wider than the count: a count of 65 535 names 65 535 kinds.
    for (uint32_t i = 1; list && i <= list[0]; ++i) {
        // The vector grows to the largest kind named so far: a list of 2, 10, 14 makes it 11 and
        // then 15 long, with places 10 and 14 true. A kind named twice does no harm, and a null
        // list leaves it empty, so Has is false for any kind.
        if (list[i] >= named_.size()) named_.resize(static_cast<size_t>(list[i]) + 1);
        named_[list[i]] = true;
    }
}

} // namespace kw::rtc
