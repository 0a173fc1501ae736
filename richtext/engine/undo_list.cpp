/*
 * Keeps the edits of one engine window as a bounded stack of records, newest at the head, and
 * plays them back. An edit's record comes in through UndoPush, which lets the record place itself
 * in the list and then drops the oldest ones beyond the depth. UndoRun replays records from the
 * head and deletes them; while it runs, wBusy makes UndoPush delete whatever the replayed edits
 * would record. The layout hooks set at startup shift the newest record's position when text moves
 * between lines, and discard the older records.
 */
#include "richtext/engine/undo_list.h"

#include <new>

#include "richtext/engine/room_startup.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/edit_record.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;

// --- RecordList ---

RecordList::Node* RecordList::NewNode(Node* prev, Node* next, void* element) {
    // Freed nodes are used again before a new block is made. UndoList grows by 10, so at its
    // default depth of 10 the second block comes with the eleventh record, which goes in before
    // the oldest is dropped.
    if (!pFree) {
        const size_t bytes = sizeof(NodeBlock) + sizeof(Node) * wGrowStep;
        auto* block = static_cast<NodeBlock*>(::operator new(bytes, std::nothrow));
        if (!block) return nullptr;
        block->next = pBlocks;
        block->capacity = wGrowStep;
        pBlocks = block;
        auto* nodes = reinterpret_cast<Node*>(block + 1);
        for (uint16_t i = 0; i < wGrowStep; ++i) {
            nodes[i].next = pFree;
            pFree = &nodes[i];
        }
    }
    Node* node = pFree;
    pFree = node->next;
    node->prev = prev;
    node->next = next;
    node->element = element;
    ++nCount;
    return node;
}

void RecordList::FreeNode(Node* node) {
    node->next = pFree;
    pFree = node;
    --nCount;
}

bool RecordList::AddHead(void* element) {
    Node* node = NewNode(nullptr, pHead, element);
    if (!node) return false;
    if (pHead)
        pHead->prev = node;
    else
        pTail = node;
    pHead = node;
    return true;
}

bool RecordList::AddTail(void* element) {
    Node* node = NewNode(pTail, nullptr, element);
    if (!node) return false;
    if (pTail)
        pTail->next = node;
    else
        pHead = node;
    pTail = node;
    return true;
}

void RecordList::RemoveNode(Node* node) {
    if (!node) return;
    if (node->prev)
        node->prev->next = node->next;
    else
        pHead = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        pTail = node->prev;
    FreeNode(node);
}

void* RecordList::RemoveHead() {
    if (!pHead) return nullptr;
    void* element = pHead->element;
    RemoveNode(pHead);
    return element;
}

void* RecordList::RemoveTail() {
    if (!pTail) return nullptr;
    void* element = pTail->element;
    RemoveNode(pTail);
    return element;
}

RecordList::Node* RecordList::Find(const void* element, Node* after) const {
    // Passing the last hit as `after` goes on to the next node holding the same element.
    for (Node* n = after ? after->next : pHead; n; n = n->next)
        if (n->element == element) return n;
    return nullptr;
}

RecordList::Node* RecordList::NodeAt(int32_t index) const {
    if (index < 0 || index >= nCount) return nullptr;
    Node* n = pHead;
    while (index-- > 0) n = n->next;
    return n;
}

void RecordList::RemoveAll() {
    // Only nodes are freed here. UndoListReset deletes the records first, because afterwards no
    // node leads to them.
    while (pBlocks) {
        NodeBlock* next = pBlocks->next;
        ::operator delete(pBlocks);
        pBlocks = next;
    }
    pHead = pTail = pFree = nullptr;
    nCount = 0;
}

// --- UndoRecord ---

void UndoRecord::SaveBase(UndoList& list) {
    // A record that gets no node is deleted on the spot, so no caller may touch it once SaveBase
    // has returned.
    if (!list.AddHead(this)) {
        delete this;
        return;
    }
    const EditState* es = list.lpEditState;
    dwLine = es->dwCaretLine;
    wColumn = es->wCaretColumn;
    wLineTop = es->wCaretLineTop;
    wFont = es->wCaretFont;
    bAttr = es->bCaretAttr;
    bColor = es->bCaretColor;
    bSpacing = es->bCaretSpacing;
    bAlign = es->bCaretAlign;
}

void UndoRecord::SaveState(UndoList& list) {
    SaveBase(list);
}

int16_t UndoRecord::TryMerge(UndoList&, UndoRecord&) {
    return 0;
}

void UndoRecord::AdjustForInsert(uint16_t count, const BreakParam& bp) {
    AdjustPosForInsert(dwLine, wColumn, count, bp);
}

void UndoRecord::AdjustForRemove(uint16_t, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                                 uint16_t moved, const BreakParam& bp) {
    AdjustPosForRemove(dwLine, wColumn, fLineRemoved, srcColumn, destColumn, moved, bp);
}

void AdjustPosForInsert(uint32_t& line, uint16_t& column, uint16_t count, const BreakParam& bp, bool startsText) {
    if ((bp.bFitFlags & BF_CONTINUATION) && line > bp.dwLine) ++line;
    if (line == bp.dwLine && (bp.Offset < column || (startsText && bp.Offset == column))) {
        line = bp.dwLine + 1;
        column = static_cast<uint16_t>(column - bp.Offset);
    } else if (line == bp.dwLine + 1) {
        column = static_cast<uint16_t>(column + count);
    }
}

void AdjustPosForRemove(uint32_t& line, uint16_t& column, int16_t fLineRemoved, uint16_t srcColumn,
                        uint16_t destColumn, uint16_t moved, const BreakParam& bp) {
    const int32_t shift = static_cast<int32_t>(destColumn) - srcColumn;
    if (fLineRemoved) {
        // The column goes first, since the next statement changes the line number this test
        // depends on.
        if (line == bp.dwLine) column = static_cast<uint16_t>(column + shift);
        if (line >= bp.dwLine && line > 0) --line;
    } else if (line == bp.dwLine) {
        if (srcColumn + moved > column) {
            if (line > 0) --line;
            column = static_cast<uint16_t>(column + shift);
        } else {
            column = static_cast<uint16_t>(column - moved);
        }
    }
}

// --- UndoList ---

UndoList::~UndoList() {
    // The base destructor frees nodes but not elements, so the records have to be deleted here.
    UndoListReset(this);
}

UndoList* UndoListInit(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel) {
    auto* list = new (std::nothrow) UndoList();
    if (!list) return nullptr;
    list->hwnd = hwnd;
    list->lpDocContext = doc;
    list->lpEditState = es;
    list->lpHeap = heap;
    list->lpSelection = sel;
    return list;
}

void UndoListDestroy(UndoList* list) {
    delete list;
}

namespace {

void DropTail(UndoList* list) {
    delete static_cast<UndoRecord*>(list->RemoveTail());
}

} // namespace

void UndoPush(UndoList* list, UndoRecord* record) {
    if (!record) return;
    if (!list || list->wBusy) {
        delete record;
        return;
    }
    // SaveState may merge the record into the head and delete it, so `record` must not be used
    // after this call.
    record->SaveState(*list);
    while (list->Count() > static_cast<int16_t>(list->wDepth)) DropTail(list);
}

// `w` counts the records to undo after the first: 0 undoes one, 2 up to three. The run stops at
// the first record that fails, and that record is removed and deleted like the others. The result
// is that of the last record tried, or 0 when there was none.
int16_t UndoRun(UndoList* list, uint16_t w) {
    if (!list) return 0;
    UndoRecord* p = list->HeadRecord();
    int16_t result = 0;
    list->wBusy = 1;
    if (p) {
        EditState* es = list->lpEditState;
        // An undo puts back exactly what was recorded, whatever the typing mode is now; and an
        // owner that switched drawing off keeps it off.
        const uint16_t viewFlags = es->wViewFlags;
        const bool drawing = es->wStateFlags & SF_DRAWING;
        es->wViewFlags |= VF_INSERT;
        if (drawing) SetRedraw(list->hwnd, list->lpDocContext, es, list->lpHeap, 0);
        for (;;) {
            // The handle is copied because the list itself may be gone when Undo returns, and the
            // check below must not read it.
            const HWND hwnd = list->hwnd;
            result = static_cast<int16_t>(
                p->Undo(hwnd, list->lpDocContext, es, list->lpHeap, list->lpSelection, nullptr));
            // A parent that destroyed the window took the list and its records with it.
            if (!StillHasBlock(hwnd)) return result;
            // Pushes are refused while wBusy is set, so none can have put another record in front
            // of p.
            list->RemoveHead();
            delete p;
            if (result == 0 || w == 0) break;
            --w;
            p = list->HeadRecord();
            if (!p) break;
        }
        // Only the insert bit goes back to its earlier value; other view flags the replay changed
        // stay changed.
        es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_INSERT) | (viewFlags & VF_INSERT));
        if (drawing) SetRedraw(list->hwnd, list->lpDocContext, es, list->lpHeap, 1);
    }
    list->wBusy = 0;
    return result;
}

int16_t UndoCanUndo(const UndoList* list) {
    return list && list->Head() ? 1 : 0;
}

// Index 0 is the newest record; an index outside the list, or no list, answers -1.
int16_t UndoGetKind(const UndoList* list, int32_t index) {
    const RecordList::Node* node = list ? list->NodeAt(index) : nullptr;
    return node ? static_cast<int16_t>(static_cast<UndoRecord*>(node->element)->Kind()) : -1;
}

void UndoListReset(UndoList* list) {
    if (!list) return;
    while (list->Head()) delete static_cast<UndoRecord*>(list->RemoveHead());
    list->RemoveAll();
}

void UndoListSetDepth(UndoList* list, int16_t n) {
    if (!list) return;
    if (n < 1) n = 1;
    while (list->Count() > n) DropTail(list);
    list->wDepth = static_cast<uint16_t>(n);
}

// Setting the depth to 1 drops everything but the newest record; the old depth is then put back so
// that later pushes can fill the list again.
void UndoListTrim(UndoList* list) {
    if (!list) return;
    const uint16_t depth = list->wDepth;
    UndoListSetDepth(list, 1);
    list->wDepth = depth;
}

// Only the head follows the move. The older records would still point to where their text stood
// before, so they are dropped once the head is adjusted.
void UndoAdjustForInsert(UndoList* list, uint16_t count, const BreakParam* bp) {
    UndoRecord* head = list ? list->HeadRecord() : nullptr;
    if (!head || !bp) return;
    head->AdjustForInsert(count, *bp);
    UndoListTrim(list);
}

void UndoAdjustForRemove(UndoList* list, uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                         uint16_t destColumn, uint16_t moved, const BreakParam* bp) {
    UndoRecord* head = list ? list->HeadRecord() : nullptr;
    if (!head || !bp) return;
    head->AdjustForRemove(count, fLineRemoved, srcColumn, destColumn, moved, *bp);
    UndoListTrim(list);
}

namespace {

// Layout moved text between lines: the newest record follows it, the older ones go.
void LayoutMovedDown(DocContext* doc, EditState*, const BreakParam* bp, uint16_t count) {
    UndoAdjustForInsert(static_cast<UndoList*>(doc->lpUndoList), count, bp);
}

// Here bp names the line that receives the bytes, while the adjustment wants the line they left,
// hence the copy moved on by one. The bytes come from column 0 of that line and land at oldUsed,
// the receiver's former length.
void LayoutPulledUp(DocContext* doc, EditState*, const BreakParam* bp, uint16_t oldUsed, uint16_t count,
                    int16_t fLineRemoved) {
    BreakParam source = *bp;
    ++source.dwLine;
    UndoAdjustForRemove(static_cast<UndoList*>(doc->lpUndoList), count, fLineRemoved, 0, oldUsed, count,
                        &source);
}

int16_t JoinLayout(HINSTANCE) {
    // The current hooks are read first so that those set by others survive; only the two undo
    // entries change.
    LayoutHooks hooks = CurrentLayoutHooks();
    hooks.undoAdjustForInsert = &LayoutMovedDown;
    hooks.undoAdjustForRemove = &LayoutPulledUp;
    SetLayoutHooks(hooks);
    return 1;
}

int16_t LeaveLayout() {
    LayoutHooks hooks = CurrentLayoutHooks();
    hooks.undoAdjustForInsert = nullptr;
    hooks.undoAdjustForRemove = nullptr;
    SetLayoutHooks(hooks);
    return 1;
}

// The constant exists for its initialiser, which registers the pair during static initialisation.
const bool kJoined = AddRoomStartup(JoinLayout, LeaveLayout);

} // namespace

UndoList* RecordingUndoList(DocContext* doc, EditState* es) {
    if (!(es->wOptionFlags & OF_UNDO)) return nullptr;
    return static_cast<UndoList*>(doc->lpUndoList);
}

const UndoRecord* NewestUndoRecord(DocContext* doc, EditState* es) {
    const UndoList* list = RecordingUndoList(doc, es);
    return list ? list->HeadRecord() : nullptr;
}

void SetModifiedFlag(HWND hwnd, EditState* es, uint16_t flag) {
    if (flag)
        MarkDocumentModified(hwnd, es);
    else
        es->wStateFlags &= ~SF_MODIFIED;
}

} // namespace kw::rtc
