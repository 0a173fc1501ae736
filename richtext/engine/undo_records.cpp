#include "richtext/engine/undo_records.h"

#include "richtext/store/caret_place.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"

namespace kw::rtc {

using namespace win16;

UndoEdits& EditsForUndo() {
    static UndoEdits edits{};
    return edits;
}

namespace {

// Every undo first puts back the caret line top it recorded, then the caret; a position the
// document no longer has fails the record.
bool CaretTo(const UndoRecord& r, HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
             Selection* sel, PageSetup* ps, uint32_t line, uint16_t column) {
    es->wCaretLineTop = r.wLineTop;
    if (line >= es->dwLineCount) return false;
    return SelectRange(hwnd, doc, es, heap, sel, ps, column, line) != 0;
}

void RestoreStyle(const UndoRecord& r, EditState* es) {
    es->wCaretFont = r.wFont;
    es->bCaretAttr = r.bAttr;
    es->bCaretColor = r.bColor;
}

void RecomputeCaretX(DocContext* doc, EditState* es, MemoryManager* heap, PageSetup* ps) {
    LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset);
    if (!line) return;
    es->dwCaretX = static_cast<uint32_t>(LineColumnToX(
        doc, es, heap, ps, PackPos(es->wCaretLineBlock, es->wCaretLineOffset), line, es->wCaretColumn));
    UnlockLineRecord(doc, heap, es->wCaretLineBlock);
}

int16_t ReinsertByte(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     PageSetup* ps, uint16_t ch) {
    const UndoEdits& e = EditsForUndo();
    if (ch == '\t') return e.insertTab ? e.insertTab(hwnd, doc, es, heap, sel, ps, 0, 0) : 0;
    return e.insertChar ? e.insertChar(hwnd, doc, es, heap, sel, ps, ch, 0) : 0;
}

} // namespace

// --- typing ---

UndoTyping::UndoTyping(uint16_t pad, int16_t overwrittenByte) : wPad(pad) {
    if (overwrittenByte >= 0) overwritten.push_back(static_cast<char>(overwrittenByte));
}

void UndoTyping::SaveState(UndoList& list) {
    UndoRecord* head = list.HeadRecord();
    if (head && wPad == 0 && head->TryMerge(list, *this) == 1) {
        delete this;
        return;
    }
    SaveBase(list);
}

int16_t UndoTyping::TryMerge(UndoList& list, UndoRecord& incoming) {
    const EditState* es = list.lpEditState;
    if (dwLine != es->dwCaretLine || static_cast<uint32_t>(wColumn) + wCount != es->wCaretColumn) return 0;
    ++wCount;
    if (auto* typed = dynamic_cast<UndoTyping*>(&incoming)) overwritten += typed->overwritten;
    return 1;
}

void UndoTyping::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    AdjustPosForInsert(dwLine, start, count, bp, true);
    wColumn = static_cast<uint16_t>(start + wPad);
}

void UndoTyping::AdjustForRemove(uint16_t, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                                 uint16_t moved, const BreakParam& bp) {
    uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    AdjustPosForRemove(dwLine, start, fLineRemoved, srcColumn, destColumn, moved, bp);
    wColumn = static_cast<uint16_t>(start + wPad);
}

uint16_t UndoTyping::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps) {
    if (wColumn < wPad) return 0;
    const uint16_t start = static_cast<uint16_t>(wColumn - wPad);
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, start)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.deleteForward) return 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(wCount) + wPad; ++i)
        if (!e.deleteForward(hwnd, doc, es, heap, sel, ps, 0)) return 0;
    if (overwritten.empty()) return 1;
    for (unsigned char ch : overwritten)
        if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, ch)) return 0;
    return CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, start) ? 1 : 0;
}

// --- deletions ---

void UndoDeleteRun::SaveState(UndoList& list) {
    EditState* es = list.lpEditState;
    DocContext* doc = list.lpDocContext;
    MemoryManager* heap = list.lpHeap;
    if (LineRecord* line = LockLineRecord(doc, heap, es->wCaretLineBlock, es->wCaretLineOffset)) {
        uint16_t start = 0, rb = 0, ro = 0;
        LocateTextPos(doc, heap, line, es->wCaretColumn, &start, &rb, &ro);
        if (ro) {
            if (const TextRun* run = LockRunRecord(doc, heap, rb, ro)) {
                if (run->wKind < RK_LINE) {
                    es->wCaretFont = run->wFont;
                    es->bCaretAttr = run->bAttr;
                    es->bCaretColor = run->bColor;
                }
                UnlockRunRecord(doc, heap, rb);
            }
        }
        UnlockLineRecord(doc, heap, es->wCaretLineBlock);
    }
    SaveBase(list);
}

uint16_t UndoDeleteRun::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    RestoreStyle(*this, es);
    if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, wChar)) return 0;
    if (es->wCaretColumn) --es->wCaretColumn;
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

uint16_t UndoDeleteBack::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                              PageSetup* ps) {
    if (wColumn == 0 ||
        !CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, static_cast<uint16_t>(wColumn - 1)))
        return 0;
    RestoreStyle(*this, es);
    if (!ReinsertByte(hwnd, doc, es, heap, sel, ps, wChar)) return 0;
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

uint16_t UndoJoinLines::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps) {
    if (dwLine < wBack || !CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine - wBack, wColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.insertBreak || !e.insertBreak(hwnd, doc, es, heap, sel, ps)) return 0;
    if (wBack) return 1;
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    if (wPad && (!e.trimCaretLine || !e.trimCaretLine(hwnd, doc, es, heap, sel, ps, wPad))) return 0;
    return 1;
}

void UndoJoinLines::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    if (dwLine < wBack) return;
    uint32_t line = dwLine - wBack;
    AdjustPosForInsert(line, wColumn, count, bp, true);
    dwLine = line + wBack;
}

void UndoJoinLines::AdjustForRemove(uint16_t, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                                    uint16_t moved, const BreakParam& bp) {
    if (dwLine < wBack) return;
    uint32_t line = dwLine - wBack;
    AdjustPosForRemove(line, wColumn, fLineRemoved, srcColumn, destColumn, moved, bp);
    dwLine = line + wBack;
}

// --- breaks ---

uint16_t UndoInsert::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    const int16_t r = e.deleteBackward ? e.deleteBackward(hwnd, doc, es, heap, sel, ps, 0) : 0;
    es->wCaretLineTop = wLineTop;
    RestoreStyle(*this, es);
    return static_cast<uint16_t>(r);
}

uint16_t UndoInsertParagraph::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                   Selection* sel, PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, 0)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.deleteForward || !e.deleteForward(hwnd, doc, es, heap, sel, ps, 0)) return 0;
    const bool placed = CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn);
    RestoreStyle(*this, es);
    return placed ? 1 : 0;
}

// --- ranges ---

void UndoRangeRecord::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    AdjustPosForInsert(rRange.dwLineA, rRange.wColumnA, count, bp);
    AdjustPosForInsert(rRange.dwLineB, rRange.wColumnB, count, bp);
    UndoRecord::AdjustForInsert(count, bp);
}

void UndoRangeRecord::AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                      uint16_t destColumn, uint16_t moved, const BreakParam& bp) {
    AdjustPosForRemove(rRange.dwLineA, rRange.wColumnA, fLineRemoved, srcColumn, destColumn, moved, bp);
    AdjustPosForRemove(rRange.dwLineB, rRange.wColumnB, fLineRemoved, srcColumn, destColumn, moved, bp);
    UndoRecord::AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
}

UndoClearRange::~UndoClearRange() {
    if (hglbFragment) GlobalFree(hglbFragment);
    if (hglbText) GlobalFree(hglbText);
}

uint16_t UndoClearRange::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                              PageSetup* ps) {
    if (!hglbFragment || !hglbText) return 0;
    const bool aFirst = rRange.dwLineA < rRange.dwLineB ||
                        (rRange.dwLineA == rRange.dwLineB && rRange.wColumnA <= rRange.wColumnB);
    const uint32_t startLine = aFirst ? rRange.dwLineA : rRange.dwLineB;
    const uint16_t startColumn = aFirst ? rRange.wColumnA : rRange.wColumnB;
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, startLine, startColumn)) return 0;
    const UndoEdits& e = EditsForUndo();
    if (!e.insertNativeFragment ||
        !e.insertNativeFragment(hwnd, doc, es, heap, sel, ps, hglbText, hglbFragment, 0, 0))
        return 0;
    // The range as the insertion leaves it in the Selection (B its start), which the layout kept
    // true; the recorded end may have drifted while the text was out.
    Selection range = rRange;
    if (sel) {
        const bool bFirst = !aFirst;
        (bFirst ? range.dwLineB : range.dwLineA) = sel->dwLineB;
        (bFirst ? range.wColumnB : range.wColumnA) = sel->wColumnB;
        (bFirst ? range.dwLineA : range.dwLineB) = sel->dwLineA;
        (bFirst ? range.wColumnA : range.wColumnB) = sel->wColumnA;
    }
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, range.dwLineB, range.wColumnB)) return 0;
    if (rRange.dwLineA > rRange.dwLineB && e.applyParagraphFlags) {
        e.applyParagraphFlags(hwnd, doc, es, heap, sel, ps, 0x30000u + bAlign);
        e.applyParagraphFlags(hwnd, doc, es, heap, sel, ps,
                              0x40000u | (static_cast<uint32_t>(bSpacing) << 8));
    }
    if (sel) {
        Selection* next = sel->lpNextRange;
        *sel = range;
        sel->lpNextRange = next;
    }
    es->wStateFlags |= SF_SELECTION;
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_OBJECTSELECTED) |
                                            (wObjectSelected ? SF_OBJECTSELECTED : 0));
    RestoreStyle(*this, es);
    es->wCaretLineTop = wLineTop;
    return 1;
}

uint16_t UndoInsertRange::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                               PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, rRange.dwLineB, rRange.wColumnB)) return 0;
    if (sel) {
        Selection* next = sel->lpNextRange;
        *sel = rRange;
        sel->lpNextRange = next;
    }
    es->wStateFlags |= SF_SELECTION | SF_OBJECTSELECTED;
    const UndoEdits& e = EditsForUndo();
    uint16_t refused = 0;
    if (!e.deleteSelection || !e.deleteSelection(hwnd, doc, es, heap, sel, ps, 0, 0, &refused) || refused)
        return 0;
    RestoreStyle(*this, es);
    es->wCaretLineTop = wLineTop;
    AfterRangeRemoved(doc, es, heap);
    return pDeletion ? pDeletion->Undo(hwnd, doc, es, heap, sel, ps) : 1;
}

void UndoInsertRange::SaveState(UndoList& list) {
    if (fTakesDeletion && list.HeadRecord()) pDeletion.reset(static_cast<UndoRecord*>(list.RemoveHead()));
    UndoRangeRecord::SaveState(list);
}

void UndoInsertRange::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    AdjustPosForInsert(rRange.dwLineA, rRange.wColumnA, count, bp, fStartA);
    AdjustPosForInsert(rRange.dwLineB, rRange.wColumnB, count, bp, !fStartA);
    UndoRecord::AdjustForInsert(count, bp);
    if (pDeletion) pDeletion->AdjustForInsert(count, bp);
}

void CloseInsertRange(UndoList* list, const UndoRecord* record, const EditState* es) {
    if (!list || !record || list->HeadRecord() != record) return;
    auto* range = dynamic_cast<UndoInsertRange*>(list->HeadRecord());
    if (!range) return;
    uint32_t& line = range->fStartA ? range->rRange.dwLineB : range->rRange.dwLineA;
    uint16_t& column = range->fStartA ? range->rRange.wColumnB : range->rRange.wColumnA;
    line = range->dwLine = es->dwCaretLine;
    column = range->wColumn = es->wCaretColumn;
}

void UndoInsertRange::AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                      uint16_t destColumn, uint16_t moved, const BreakParam& bp) {
    UndoRangeRecord::AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
    if (pDeletion) pDeletion->AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, bp);
}

// --- pictures ---

UndoDeleteObject::~UndoDeleteObject() {
    if (!abObject.empty() && EditsForUndo().releasePictureObject)
        EditsForUndo().releasePictureObject(abObject);
}

uint16_t UndoDeleteObject::Undo(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                Selection* sel, PageSetup* ps) {
    if (!CaretTo(*this, hwnd, doc, es, heap, sel, ps, dwLine, wColumn)) return 0;
    RestoreStyle(*this, es);
    const UndoEdits& e = EditsForUndo();
    if (!e.replacePictureObject ||
        !e.replacePictureObject(hwnd, doc, es, heap, sel, ps, abObject, fAdvanceCaret))
        return 0;
    RecomputeCaretX(doc, es, heap, ps);
    return 1;
}

} // namespace kw::rtc
