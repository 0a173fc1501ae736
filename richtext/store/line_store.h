#pragma once
// The document as a circular chain of display lines (LineRecord) with a chain of style runs
// (TextRun) per line, kept in 16 KB blocks of the memory manager and addressed by (block
// index, byte offset) pairs, so blocks may move or be swapped out without fixing links.
// The record at offset 0 of line block 0 is always the document's last line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "richtext/store/engine_block.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/rtc_api.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

struct DocContext;
struct EditState;
struct Selection;
struct PageSetup;

#pragma pack(push, 1)
struct LineRecord {
    uint16_t wNextBlock;
    uint16_t wNextOffset; // 1 marks a free slot
    uint16_t wPrevBlock;
    uint16_t wPrevOffset;
    uint16_t UsedLen;
    uint16_t wAscent;
    uint16_t wDescent;
    uint16_t fLineFlags;
    uint8_t bLineMark;
    uint8_t bLineState;
    uint16_t wFirstRunOffset; // 0: the line has no run
    uint16_t wFirstRunBlock;
    MemHandle mhRuler; // valid with LF_RULER
    MemHandle mhText;
    uint32_t dwLineReserved;
    MemHandle mhParaData; // valid with LF_PARADATA
};

struct TextRun {
    uint16_t wNextBlock;
    uint16_t wNextOffset; // 0 for the last run of the line, 1 marks a free slot
    uint16_t wKind;
    uint16_t wStyleLen;
    union {
        struct {
            uint8_t bAttr;
            uint8_t bColor;
            uint16_t wFont;
        };
        MemHandle mhObject; // kinds 5 and above
    };
};

struct BlockTableEntry {
    MemHandle mhBlock;
    uint16_t wSlots;
    uint16_t wFreeSlots;
};
#pragma pack(pop)
static_assert(sizeof(LineRecord) == 38);
static_assert(sizeof(TextRun) == 12);
static_assert(sizeof(BlockTableEntry) == 8);

constexpr uint16_t kLineSlots = 431;
constexpr uint16_t kRunSlots = 1365;
constexpr uint32_t kLineBlockBytes = kLineSlots * sizeof(LineRecord); // 16378
constexpr uint32_t kRunBlockBytes = kRunSlots * sizeof(TextRun);      // 16380
constexpr uint16_t kFreeSlot = 1; // in wNextOffset; no record in use can hold it

// Whether an offset inside a block lies on a record's start. Cursors and record locks ask it on
// every step along a chain: a multiple of the size shows by its product with the size's inverse
// falling below the inverse, which takes one multiply where a remainder takes two and a shift.
template <class Record> constexpr bool OnRecordStart(uint16_t offset) {
    constexpr uint32_t inverse = UINT32_MAX / sizeof(Record) + 1;
    return static_cast<uint32_t>(offset * inverse) < inverse;
}

// fLineFlags
constexpr uint16_t LF_ALIGNMASK = 0x0003; // 0 left, 1 right, 2 centre, 3 justify
constexpr uint16_t LF_VISIBLE = 0x0004;   // the caret can stand on the line
constexpr uint16_t LF_SOFTEND = 0x0008;
constexpr uint16_t LF_HARDEND = 0x0010;
constexpr uint16_t LF_PAGEEND = 0x0020; // a hard page break follows the line
constexpr uint16_t LF_RULER = 0x0080;
constexpr uint16_t LF_SPACINGMASK = 0x0300; // 1 = 1.5 lines, 2 = double
constexpr uint16_t LF_SPACINGSHIFT = 8;
constexpr uint16_t LF_HIDDEN = 0x0400;
constexpr uint16_t LF_FORCEDPAGEEND = 0x0800; // a page ends here: set and cleared by pagination only
constexpr uint16_t LF_PROTECTED = 0x1000;
constexpr uint16_t LF_NOPRINT = 0x2000; // no printer height unless hidden lines are shown
constexpr uint16_t LF_PARADATA = 0x4000;

// Run kinds (wKind); kinds from RK_FIELD up are input fields, the kind being the field's id.
constexpr uint16_t RK_TEXT = 0;
constexpr uint16_t RK_TAB = 1;
constexpr uint16_t RK_TEXT2 = 2;
constexpr uint16_t RK_MARK3 = 3;
constexpr uint16_t RK_MARK4 = 4;
constexpr uint16_t RK_LINE = 5;
constexpr uint16_t RK_PICTURE = 6;
constexpr uint16_t RK_OBJECT = 7;
constexpr uint16_t RK_FIELD = 8;

// Codes that stand in a line's text for runs that are not text.
constexpr uint8_t TC_FIELD = 1;
constexpr uint8_t TC_FIELDBEGIN = 2;
constexpr uint8_t TC_FIELDEND = 3;
constexpr uint8_t TC_PICTURE = 4;
constexpr uint8_t TC_LINE = 5;
constexpr uint8_t TC_OBJECT = 6;
constexpr uint8_t TC_TAB = 9;

inline bool IsTextKind(uint16_t kind) {
    return kind == RK_TEXT || kind == RK_TEXT2;
}
inline bool IsObjectKind(uint16_t kind) {
    return kind >= RK_LINE;
}
inline uint16_t LineHeight(const LineRecord& line) {
    return static_cast<uint16_t>(line.wAscent + line.wDescent);
}
// A hard end that is not a soft one ends the paragraph.
inline bool EndsParagraph(const LineRecord& line) {
    return (line.fLineFlags & LF_HARDEND) && !(line.fLineFlags & LF_SOFTEND);
}
// The flags of a line split off the front of `line`: its own but those of the line's own end,
// ended hard, or softly for a soft break.
inline uint16_t SplitHeadFlags(const LineRecord& line, bool hard) {
    const auto flags = static_cast<uint16_t>(
        (line.fLineFlags & ~(LF_PARADATA | LF_FORCEDPAGEEND | 0x0040 | LF_PAGEEND)) | LF_HARDEND);
    return static_cast<uint16_t>(hard ? flags & ~LF_SOFTEND : flags | LF_SOFTEND);
}
// Where the text of the line at `pos` ends: on the document's last line (position 0) in front of
// its final byte, which typing and deletion never touch.
inline uint16_t TextEndOf(const LineRecord& line, uint32_t pos) {
    return pos == 0 && line.UsedLen ? static_cast<uint16_t>(line.UsedLen - 1) : line.UsedLen;
}
inline bool IsPageEnd(const LineRecord& line) {
    return line.fLineFlags & (LF_PAGEEND | LF_FORCEDPAGEEND);
}

// A run or line position passed as one u32: block index in the low word, offset in the high word.
inline uint32_t PackPos(uint16_t block, uint16_t offset) {
    return block | (static_cast<uint32_t>(offset) << 16);
}
inline uint16_t PosBlock(uint32_t pos) {
    return static_cast<uint16_t>(pos & 0xFFFF);
}
inline uint16_t PosOffset(uint32_t pos) {
    return static_cast<uint16_t>(pos >> 16);
}

// Slots and links.
KW_RTC_API int16_t TakeLineSlot(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                uint16_t hintBlock, uint16_t hintOffset, uint16_t* outBlock,
                                uint16_t* outOffset);
KW_RTC_API int16_t InsertLineRecord(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    uint32_t hint, uint16_t block, uint16_t offset, uint16_t* outBlock,
                                    uint16_t* outOffset);
KW_RTC_API uint16_t RemoveLineRecordBefore(DocContext* doc, MemoryManager* heap, uint16_t block,
                                           uint16_t offset, int16_t* outPageEnd);
// Marks a record's slot (its wNextOffset) free and counts it in its block's table entry.
KW_RTC_API void MarkLineSlotFree(DocContext* doc, BlockTableEntry* entry, uint16_t block, uint16_t offset,
                                 uint16_t* nextOffsetField);
KW_RTC_API void MarkRunSlotFree(DocContext* doc, BlockTableEntry* entry, uint16_t block, uint16_t offset,
                                uint16_t* nextOffsetField);
KW_RTC_API int16_t TakeRunSlot(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               uint32_t hint, uint16_t* outBlock, uint16_t* outOffset);
// Slots for records a caller writes itself, taken as one take after another with hints[i] would
// take them; a hint of kHintTakenBefore names the slot taken just before. The slots are held
// (no take hands them out again) but not linked. 0 when a table cannot grow: none is held then.
constexpr uint32_t kHintTakenBefore = 0xFFFFFFFF; // no record lies at offset 0xFFFF
KW_RTC_API int16_t TakeLineSlots(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 const uint32_t* hints, size_t n, uint32_t* out);
KW_RTC_API int16_t TakeRunSlots(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                const uint32_t* hints, size_t n, uint32_t* out);
// As TakeRunSlots, but the slots taken before one that cannot be had stay held: answers how many
// were taken.
KW_RTC_API size_t TakeRunSlotsAsFar(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                    const uint32_t* hints, size_t n, uint32_t* out);
// Slots taken and not used are free again.
KW_RTC_API void GiveBackSlots(DocContext* doc, MemoryManager* heap, bool runs, const uint32_t* at, size_t n);
// Writes records[i] at the taken slot at[i], linking them in order in front of the line at
// (block, offset); the records' own links are not read.
KW_RTC_API int16_t LinkLineRecords(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset,
                                   const uint32_t* at, const LineRecord* records, size_t n);
// A fresh run record after (block, offset), or first on the line with fFirst: blank, or in the
// caret style for caretStyled bytes, as the caret is once the record's slot is had.
KW_RTC_API int16_t InsertRunRecord(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   LineRecord* line, uint32_t hint, uint16_t block, uint16_t offset,
                                   uint16_t* outBlock, uint16_t* outOffset, int16_t fFirst,
                                   std::optional<uint16_t> caretStyled = std::nullopt);
KW_RTC_API void RemoveRunRecord(DocContext* doc, MemoryManager* heap, LineRecord* line, uint16_t block,
                                uint16_t offset, int16_t fFirst);
// Frees an object record of the given run kind, a drawing's chain of segments with it.
KW_RTC_API void FreeObjectRecord(MemoryManager* heap, uint16_t kind, MemHandle record);
// What an object run owns goes: its record, a picture's place in the picture lists (which free
// its handles), an object's value in the list of object values.
KW_RTC_API void ReleaseRunObject(DocContext* doc, MemoryManager* heap, TextRun& run);
// An object run's record, whose first four bytes are its value, enters the document's list of
// object values when the document keeps one; the run's removal takes the entry out again. 0 when
// the list could not grow.
KW_RTC_API int16_t AddObjectValue(DocContext* doc, MemoryManager* heap, MemHandle record);

// Runs of a line.
KW_RTC_API void LocateTextPos(DocContext* doc, MemoryManager* heap, const LineRecord* line, uint16_t n,
                              uint16_t* outStart, uint16_t* outBlock, uint16_t* outOffset);
KW_RTC_API int16_t SplitRun(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                            LineRecord* line, uint32_t runPos, uint16_t n);
// The runs of the line's bytes before k (k > 0) go to the empty head, the run holding byte k - 1
// split there; *lastRun is the head's last run.
KW_RTC_API int16_t CutRunsBefore(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                 LineRecord* head, LineRecord* line, uint16_t k, uint32_t* lastRun);
KW_RTC_API int16_t MergeEqualRuns(DocContext* doc, MemoryManager* heap, LineRecord* line, uint32_t runPos);
KW_RTC_API int16_t AdjustRunsAfterEdit(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                       LineRecord* line, uint16_t column, int16_t delta, int16_t fRemeasure);

// A new empty line in front of the line at (block, offset), or after it with fAfter, with the
// flags and ruler given and one empty run in the caret style; (block, offset) then name it.
KW_RTC_API int16_t SplitRunAt(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                              Selection* sel, PageSetup* ps, uint16_t* block, uint16_t* offset, uint32_t,
                              uint32_t, MemHandle ruler, uint16_t flags, int16_t fAfter);
// The same new line in front of (block, offset) without a run, for a caller that moves runs into
// it at once: an empty run made there would only be dropped again.
KW_RTC_API int16_t InsertBareLine(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  uint16_t* block, uint16_t* offset, MemHandle ruler, uint16_t flags);

// The store of a view: both tables with one block each and the document's last line holding the
// end mark with one run; and its release.
KW_RTC_API int16_t CreateLineStore(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API void FreeLineStore(DocContext* doc, EditState* es);
// False after the store or its memory manager was released (WM_ENDSESSION, a failed view build).
KW_RTC_API bool LineStoreExists(const DocContext* doc, const MemoryManager* heap);

// The table the store keeps locked for the record locks while it neither grows nor goes; the
// document's lpLineTable and lpRunTable name the line table's and the run table's.
struct HeldTable {
    win16::HGLOBAL table;
    BlockTableEntry* entries;
    uint16_t count;
};

namespace record_lock {
KW_RTC_API void* LockSlow(DocContext* doc, MemoryManager* heap, bool runs, uint16_t block, uint16_t offset);
KW_RTC_API void UnlockSlow(DocContext* doc, MemoryManager* heap, bool runs, uint16_t block);

// The entry of a block of the held table; null when the table is not the one held.
template <bool Runs> inline BlockTableEntry* HeldEntry(const DocContext* doc, uint16_t block) {
    const auto* held = static_cast<const HeldTable*>(Runs ? doc->lpRunTable : doc->lpLineTable);
    const win16::HGLOBAL table = Runs ? doc->hglbRunTable : doc->hglbLineTable;
    // A held table is named only while its entries are locked.
    if (!held || !table || held->table != table || block >= held->count) return nullptr;
    return &held->entries[block];
}

// A layout locks records by the hundred thousand a megabyte, nearly all in a table held and a
// segment in memory: those take no call.
template <class Record> inline Record* Lock(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset) {
    constexpr bool runs = std::is_same_v<Record, TextRun>;
    if (doc && heap && heap->wSegCount && doc->hglbLineTable && doc->hglbRunTable) {
        if (BlockTableEntry* e = HeldEntry<runs>(doc, block);
            e && OnRecordStart<Record>(offset) && offset >= (runs ? sizeof(Record) : 0u) &&
            offset < e->wSlots * sizeof(Record)) {
            auto* base = static_cast<uint8_t*>(LockBlock(heap, e->mhBlock));
            if (!base) return nullptr;
            (runs ? doc->wRunBlock : doc->wLineBlock) = block;
            return reinterpret_cast<Record*>(base + offset);
        }
    }
    return static_cast<Record*>(LockSlow(doc, heap, runs, block, offset));
}

template <bool Runs> inline void Unlock(DocContext* doc, MemoryManager* heap, uint16_t block) {
    if (BlockTableEntry* e = HeldEntry<Runs>(doc, block)) {
        UnlockBlock(heap, e->mhBlock);
        return;
    }
    UnlockSlow(doc, heap, Runs, block);
}
} // namespace record_lock

// Access to one record. The block stays locked until the matching release; null when the
// store or the block cannot be had.
inline LineRecord* LockLineRecord(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset) {
    return record_lock::Lock<LineRecord>(doc, heap, block, offset);
}
inline void UnlockLineRecord(DocContext* doc, MemoryManager* heap, uint16_t block) {
    record_lock::Unlock<false>(doc, heap, block);
}
inline TextRun* LockRunRecord(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset) {
    return record_lock::Lock<TextRun>(doc, heap, block, offset);
}
inline void UnlockRunRecord(DocContext* doc, MemoryManager* heap, uint16_t block) {
    record_lock::Unlock<true>(doc, heap, block);
}

// Steppers from the caret line.
KW_RTC_API int16_t StepLinesByHeight(DocContext* doc, EditState* es, MemoryManager* heap, int16_t pixels,
                                     uint16_t* outBlock, uint16_t* outOffset, int16_t* outOvershoot,
                                     int32_t* outLines, int16_t* outPageEnds, int16_t fFieldStops);
// When the lines above the caret are lower than wCaretLineTop, the caret line moves up by the
// shortfall and the view origin with it, so that no empty band stays above the first line.
KW_RTC_API void CloseGapAboveFirstLine(DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API int32_t StepLinesByCount(DocContext* doc, EditState* es, MemoryManager* heap, int32_t lines,
                                    uint16_t* outBlock, uint16_t* outOffset, int16_t* outPageEnds,
                                    Int64* pixelDelta, int16_t fAllLines);
KW_RTC_API int16_t StepToVisibleLine(DocContext* doc, EditState* es, MemoryManager* heap, uint16_t* outBlock,
                                     uint16_t* outOffset, uint32_t* lineNumber, int16_t* pageEnds,
                                     int16_t fForward);

// Calls fn(LineRecord*) for every line from the first to the last, each locked for the call. A fn
// that answers bool stops the walk with false, which says the document is gone: nothing of it,
// not even the line's lock, is touched again.
template <class F> void ForEachLine(DocContext* doc, MemoryManager* heap, F fn) {
    const LineRecord* last = LockLineRecord(doc, heap, 0, 0);
    if (!last) return;
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    UnlockLineRecord(doc, heap, 0);
    for (;;) {
        LineRecord* line = LockLineRecord(doc, heap, b, o);
        if (!line) return;
        if constexpr (std::is_same_v<decltype(fn(line)), bool>) {
            if (!fn(line)) return;
        } else {
            fn(line);
        }
        const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
        UnlockLineRecord(doc, heap, b);
        if (b == 0 && o == 0) return;
        b = nb;
        o = no;
    }
}

} // namespace kw::rtc
