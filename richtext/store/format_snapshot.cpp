/*
 * Saves the caret, view, selection and format state as a record on a stack and puts it back later.
 * A push fills the build area of the stack block and appends it to the array; a pop copies the
 * newest record back, checks its line addresses against the line table, since lines may have gone
 * in between, and removes the record last. The rest classifies a line's continuation state at a
 * column, copies rulers without marker stops, and answers hooks with constants.
 */
#include "richtext/store/format_snapshot.h"

#include <cstring>

#include "richtext/store/memory_manager.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Maps one bit of wSavedFlags to a flag in the EditState word that the member pointer selects.
struct SavedBit {
    uint16_t snapshotBit;
    uint16_t EditState::*word;
    uint16_t flag;
};

// Push and pop both walk this table, so a flag added here is saved and restored alike; each
// snapshotBit must be unique.
constexpr SavedBit kSavedBits[] = {
    {0x0001, &EditState::wStateFlags, SF_SELECTION},
    {0x0002, &EditState::wStateFlags, SF_MODIFIED},
    {0x0004, &EditState::wStateFlags, SF_PENDINGRULER},
    {0x0008, &EditState::wStateFlags, SF_DEFERNOTIFY},
    {0x0010, &EditState::wStateFlags, SF_OBJECTSELECTED},
    {0x0020, &EditState::wMiscFlags, MF_OBJECTFRAME},
    {0x0040, &EditState::wMiscFlags, 0x0040},
    {0x0080, &EditState::wMiscFlags, MF_PENDINGCHARFORMAT},
    {0x0100, &EditState::wMiscFlags, MF_PENDINGFONT},
    {0x0200, &EditState::wMiscFlags, MF_PENDINGFONTSIZE},
    {0x0400, &EditState::wMiscFlags, MF_PENDINGALIGN},
    {0x0800, &EditState::wMiscFlags, MF_PENDINGSPACING},
    {0x1000, &EditState::wOptionFlags, OF_PENDINGPOSITION},
};

// The slot still holds a line of the chain; a line removed since the push leaves a free slot.
bool LineInUse(DocContext* doc, MemoryManager* heap, uint16_t block, uint16_t offset, uint16_t* usedLen) {
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* line = lines.At(block, offset);
    // usedLen is left unwritten on this path, so callers may read it only after a true answer.
    if (!line || line->wNextOffset == kFreeSlot) return false;
    *usedLen = line->UsedLen;
    return true;
}

// True when the line of that number is the one at (block, offset): a slot freed and taken by a
// new line since a push holds another line.
bool LineHasNumber(DocContext* doc, MemoryManager* heap, uint32_t number, uint16_t block, uint16_t offset) {
    LineCursor lines(heap, doc->hglbLineTable);
    const LineRecord* line = lines.At(0, 0);
    if (!line) return false;
    uint16_t b = line->wNextBlock, o = line->wNextOffset;
    for (uint32_t i = 0; i < number; ++i) {
        // Coming to (0, 0) with steps still to go means too few lines. With three lines, number 2
        // takes two steps and ends at (0, 0), matching the last line; number 3 fails here.
        if (b == 0 && o == 0) return false;
        line = lines.At(b, o);
        if (!line) return false;
        b = line->wNextBlock;
        o = line->wNextOffset;
    }
    return b == block && o == offset;
}

// Fallback when the saved caret line is gone. The selection and object flags are cleared too,
// since the restored selection could refer to removed lines.
void CaretToDocumentStart(DocContext* doc, EditState* es, MemoryManager* heap) {
    uint16_t fb = 0, fo = 0;
    {
        LineCursor lines(heap, doc->hglbLineTable);
        if (const LineRecord* last = lines.At(0, 0)) {
            fb = last->wNextBlock;
            fo = last->wNextOffset;
        }
    }
    es->wCaretLineBlock = fb;
    es->wCaretLineOffset = fo;
    es->wCaretColumn = 0;
    es->dwCaretLine = 0;
    es->dwCaretX = 0;
    es->wCaretLineTop = 0;
    es->qwViewOrigin = Int64{0, 0};
    es->qwViewY = Int64{0, 0};
    es->wStateFlags &= static_cast<uint16_t>(~(SF_SELECTION | SF_OBJECTSELECTED));
}

} // namespace

FormatSnapshotStack* FormatSnapshotStackInit(FormatSnapshotStack* stack) {
    GArrayInit(GA_RECORDS, 1, sizeof(FormatSnapshot), &stack->array);
    return stack;
}

// The snapshot is a plain copy, so the line addresses in it can go stale through later edits; the
// pop has to check them.
void PushFormatSnapshot(EditState* es, Selection* sel, FormatState* fs, FormatSnapshotStack* stack) {
    FormatSnapshot& s = stack->build;
    // Clearing matters for wSavedFlags: the loop below only sets bits, so those of the push before
    // would otherwise stay.
    s = FormatSnapshot{};
    s.format = *fs;
    s.selection = *sel;
    s.wCaretLineOffset = es->wCaretLineOffset;
    s.wCaretLineBlock = es->wCaretLineBlock;
    s.dwScrollX = es->dwScrollX;
    s.dwFrozenScrollX = es->dwFrozenScrollX;
    s.qwViewY = es->qwViewY;
    s.dwViewTopLine = es->dwViewTopLine;
    s.wViewTopOffset = es->wViewTopOffset;
    s.wViewTopBlock = es->wViewTopBlock;
    s.qwViewOrigin = es->qwViewOrigin;
    s.wViewTopY = es->wViewTopY;
    s.wPage = es->wPage;
    s.wCaretColumn = es->wCaretColumn;
    s.dwCaretX = es->dwCaretX;
    s.dwCaretLine = es->dwCaretLine;
    s.wCaretLineTop = es->wCaretLineTop;
    s.wCaretObject = es->wCaretObject;
    s.bCaretAttr = es->bCaretAttr;
    s.bCaretColor = es->bCaretColor;
    s.bCaretSpacing = es->bCaretSpacing;
    s.bCaretAlign = es->bCaretAlign;
    s.wCaretFont = es->wCaretFont;
    s.bCaretStep = es->bCaretStep;
    s.wCaretLineHeight = es->wCaretLineHeight;
    s.wCaretObjectWidth = es->wCaretObjectWidth;
    for (const SavedBit& bit : kSavedBits)
        if (es->*bit.word & bit.flag) s.wSavedFlags |= bit.snapshotBit;
    s.wFrameHit = es->wFrameHit;
    std::memcpy(s.MarkerBar, es->MarkerBar, sizeof(s.MarkerBar));
    s.rcObjectFrame = es->rcObjectFrame;
    GArrayAdd(&s, &stack->array);
}

// Returns 1 after a restore, or 0 with nothing changed when the stack is empty or cannot be
// locked. The line checks work on the values already restored into es.
int16_t PopFormatSnapshot(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          FormatState* fs, FormatSnapshotStack* stack) {
    const uint16_t count = stack->array.wArrayCount;
    if (count == 0) return 0;
    FormatSnapshot s;
    {
        auto* items = static_cast<const FormatSnapshot*>(GArrayLock(&stack->array));
        if (!items) return 0;
        s = items[count - 1];
        GArrayUnlock(&stack->array);
    }
    *fs = s.format;
    *sel = s.selection;
    es->wCaretLineOffset = s.wCaretLineOffset;
    es->wCaretLineBlock = s.wCaretLineBlock;
    es->dwScrollX = s.dwScrollX;
    es->dwFrozenScrollX = s.dwFrozenScrollX;
    es->qwViewY = s.qwViewY;
    es->dwViewTopLine = s.dwViewTopLine;
    es->wViewTopOffset = s.wViewTopOffset;
    es->wViewTopBlock = s.wViewTopBlock;
    es->qwViewOrigin = s.qwViewOrigin;
    es->wViewTopY = s.wViewTopY;
    es->wPage = s.wPage;
    es->wCaretColumn = s.wCaretColumn;
    es->dwCaretX = s.dwCaretX;
    es->dwCaretLine = s.dwCaretLine;
    es->wCaretLineTop = s.wCaretLineTop;
    es->wCaretObject = s.wCaretObject;
    es->bCaretAttr = s.bCaretAttr;
    es->bCaretColor = s.bCaretColor;
    es->bCaretSpacing = s.bCaretSpacing;
    es->bCaretAlign = s.bCaretAlign;
    es->wCaretFont = s.wCaretFont;
    es->bCaretStep = s.bCaretStep;
    es->wCaretLineHeight = s.wCaretLineHeight;
    es->wCaretObjectWidth = s.wCaretObjectWidth;
    const bool modified = es->wStateFlags & SF_MODIFIED;
    for (const SavedBit& bit : kSavedBits) {
        if (s.wSavedFlags & bit.snapshotBit)
            es->*bit.word |= bit.flag;
        else
            es->*bit.word &= static_cast<uint16_t>(~bit.flag);
    }
    // Edits made after the push must still be offered for saving.
    if (modified) es->wStateFlags |= SF_MODIFIED;
    es->wFrameHit = s.wFrameHit;
    std::memcpy(es->MarkerBar, s.MarkerBar, sizeof(s.MarkerBar));
    es->rcObjectFrame = s.rcObjectFrame;

    // Addresses of lines removed since the push are not followed.
    uint16_t usedLen = 0;
    if (!LineInUse(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset, &usedLen) ||
        !LineHasNumber(doc, heap, es->dwCaretLine, es->wCaretLineBlock, es->wCaretLineOffset)) {
        CaretToDocumentStart(doc, es, heap);
    } else {
        // The last line's final byte is no caret position: with 8 used bytes the column is held to
        // 7 there, and to 8 on other lines.
        const bool last = es->wCaretLineBlock == 0 && es->wCaretLineOffset == 0;
        const uint16_t maxColumn = last && usedLen ? static_cast<uint16_t>(usedLen - 1) : usedLen;
        if (es->wCaretColumn > maxColumn) es->wCaretColumn = maxColumn;
    }
    // The top line is tested apart from the caret, so either can be kept when the other is lost;
    // here the view falls back to the first line.
    if (!LineInUse(doc, heap, es->wViewTopBlock, es->wViewTopOffset, &usedLen) ||
        !LineHasNumber(doc, heap, es->dwViewTopLine, es->wViewTopBlock, es->wViewTopOffset)) {
        LineCursor lines(heap, doc->hglbLineTable);
        const LineRecord* lastLine = lines.At(0, 0);
        es->wViewTopBlock = lastLine ? lastLine->wNextBlock : 0;
        es->wViewTopOffset = lastLine ? lastLine->wNextOffset : 0;
        es->dwViewTopLine = 0;
        es->wViewTopY = 0;
    }
    // Removal comes last, so the early returns above leave the snapshot on the stack.
    GArrayDelete(count - 1, &stack->array);
    return 1;
}

// The array's own storage goes first, as its descriptor lies in the block freed next. Nulling the
// pointer makes a second call do nothing.
void FreeFormatSnapshotStack(DocContext* doc) {
    if (!doc->lpSnapshots) return;
    GArrayFree(doc->lpSnapshots);
    FreeCHeap(0, doc->lpSnapshots);
    doc->lpSnapshots = nullptr;
}

LRESULT OnPushState(HWND, EngineBlock* block, WPARAM, LPARAM) {
    DocContext* doc = &block->doc;
    if (!doc->lpSnapshots) {
        void* mem = AllocCHeap(0, 0, sizeof(FormatSnapshotStack));
        if (!mem) return 0;
        // lpSnapshots holds the address of the array member; the casts back to FormatSnapshotStack
        // rely on array staying the first member.
        doc->lpSnapshots = &FormatSnapshotStackInit(static_cast<FormatSnapshotStack*>(mem))->array;
    }
    PushFormatSnapshot(&block->edit, &block->selection, &block->format,
                       reinterpret_cast<FormatSnapshotStack*>(doc->lpSnapshots));
    return 0;
}

// Without a stack a pop does nothing; the answer is 0 whether or not a snapshot was restored.
LRESULT OnPopState(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    if (!block->doc.lpSnapshots) return 0;
    PopFormatSnapshot(hwnd, &block->doc, &block->edit, block->edit.lpHeap, &block->selection, &block->format,
                      reinterpret_cast<FormatSnapshotStack*>(block->doc.lpSnapshots));
    return 0;
}

// Column 0 skips the comparison with the mark, and outMark receives the mark whatever the class.
uint8_t ClassifyRunAt(DocContext*, MemoryManager*, const LineRecord* line, uint8_t column, uint8_t* outMark) {
    const uint8_t mark = line->bLineMark;
    const uint8_t state = line->bLineState;
    if (outMark) *outMark = mark;
    switch (state) {
    case 0: return 0;
    // A column before the mark gives 0, one at or past it gives 1: with mark 5, column 4 gives 0
    // and column 5 gives 1.
    case 1: return mark != 0 && column != 0 && mark > column ? 0 : 1;
    // State 6 is reported as class 1, never as 6.
    case 6: return column != 0 && mark > column ? 0 : 1;
    case 4:
    case 5:
    // Here the mark's own column still gives 0: with mark 5, column 5 gives 0 and column 6 gives
    // the state.
    case 7: return column != 0 && mark >= column ? 0 : state;
    default: return state;
    }
}

// The caller has to compare the result with line->mhRuler before freeing it, since a short ruler
// gives back the handle the line still uses.
MemHandle CloneRulerDropIndents(DocContext*, MemoryManager* heap, const LineRecord* line) {
    if (!line || !(line->fLineFlags & LF_RULER) || !line->mhRuler) return 0;
    const auto* ruler = static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
    if (!ruler) return 0;
    const uint8_t count = RulerEntriesInBlock(ruler);
    MemHandle result = 0;
    if (count < 2) {
        result = line->mhRuler;
    } else {
        // A ruler block has two header bytes, then entries of kRulerEntryBytes with the kind at
        // byte 8.
        auto isMarker = [&](uint8_t i) {
            const uint8_t kind = ruler[2 + i * kRulerEntryBytes + 8];
            return kind == RULER_BEGINMARKER || kind == RULER_ENDMARKER;
        };
        uint8_t kept = 0;
        // Counted first to size the new block exactly: five entries with two markers need 3 *
        // kRulerEntryBytes + 2 bytes. With none left, nothing is allocated.
        for (uint8_t i = 0; i < count; ++i) kept = static_cast<uint8_t>(kept + !isMarker(i));
        if (kept) result = AllocBlock(heap, kept * kRulerEntryBytes + 2u);
        if (auto* copy = result ? static_cast<uint8_t*>(LockBlock(heap, result)) : nullptr) {
            copy[0] = kept;
            copy[1] = 0;
            uint8_t* at = copy + 2;
            for (uint8_t i = 0; i < count; ++i) {
                if (isMarker(i)) continue;
                std::memcpy(at, ruler + 2 + i * kRulerEntryBytes, kRulerEntryBytes);
                at += kRulerEntryBytes;
            }
            UnlockBlock(heap, result);
        }
    }
    UnlockBlock(heap, line->mhRuler);
    return result;
}

int16_t DefaultCallback8(const void*, uint8_t* outByte) {
    if (outByte) *outByte = 0;
    return 0;
}
int16_t DefaultCallback13() {
    return 1;
}
int16_t ClearContextCallback(uint8_t* outByte) {
    if (outByte) *outByte = 0;
    return 0;
}
int16_t GetLineHookZero(const void*, uint16_t* outA, uint16_t* outB) {
    if (outA) *outA = 0;
    if (outB) *outB = 0;
    return 0;
}
// Locks the line's ruler just for the call and unlocks it only if the lock worked. Both paths give
// 0, and a and b are dropped.
int16_t GetLineHookZeroIf(DocContext* doc, MemoryManager* heap, const LineRecord* line) {
    uint16_t a = 0, b = 0;
    if (line && (line->fLineFlags & LF_RULER) && line->mhRuler) {
        const void* ruler = LockBlock(heap, line->mhRuler);
        GetLineHookZero(ruler, &a, &b);
        if (ruler) UnlockBlock(heap, line->mhRuler);
        return 0;
    }
    return GetLineHookZero(nullptr, &a, &b);
}
int16_t CallLineHook(const LineRecord*) {
    uint16_t a = 0, b = 0;
    return GetLineHookZero(nullptr, &a, &b);
}
int16_t HookZero2(uint16_t, uint16_t) {
    return 0;
}
int16_t HookZero4(uint16_t, uint16_t, uint16_t, uint16_t) {
    return 0;
}
int16_t HookZero6(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
    return 0;
}

} // namespace kw::rtc
