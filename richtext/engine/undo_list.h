#pragma once
// The bounded list of undo records of one engine window, newest first, and the record base.
// These and the records are the engine's only polymorphic classes.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

struct BreakParam;
struct PageSetup;
class UndoList;

class KW_RTC_API EngineObject {
public:
    virtual ~EngineObject() = default;
};

// A doubly linked list of element pointers whose nodes come from blocks of `wGrowStep` nodes.
// Removing a node never deletes its element; the blocks go only when the list is emptied.
class KW_RTC_API RecordList : public EngineObject {
public:
    struct Node {
        Node* next;
        Node* prev;
        void* element;
    };

    explicit RecordList(uint16_t growStep) : wGrowStep(growStep ? growStep : 1) {}
    ~RecordList() override { RemoveAll(); }
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;

    bool AddHead(void* element);
    bool AddTail(void* element);
    void* RemoveHead();
    void* RemoveTail();
    void RemoveNode(Node* node);
    Node* Find(const void* element, Node* after = nullptr) const;
    Node* NodeAt(int32_t index) const;
    void RemoveAll();

    Node* Head() const { return pHead; }
    Node* Tail() const { return pTail; }
    int16_t Count() const { return nCount; }

private:
    struct NodeBlock {
        NodeBlock* next;
        uint16_t capacity;
    };
    Node* NewNode(Node* prev, Node* next, void* element);
    void FreeNode(Node* node);

    Node* pHead = nullptr;
    Node* pTail = nullptr;
    int16_t nCount = 0;
    Node* pFree = nullptr;
    NodeBlock* pBlocks = nullptr;
    uint16_t wGrowStep;
};

class KW_RTC_API UndoRecord : public EngineObject {
public:
    // Puts the record at the head of the list (or absorbs it into the head and deletes it).
    virtual void SaveState(UndoList& list);
    // 1 when this record absorbed `incoming`, the edit that follows it.
    virtual int16_t TryMerge(UndoList& list, UndoRecord& incoming);
    virtual uint16_t Kind() const = 0;
    virtual uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                          Selection* sel, PageSetup* ps) = 0;
    virtual void AdjustForInsert(uint16_t count, const BreakParam& bp);
    virtual void AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                 uint16_t destColumn, uint16_t moved, const BreakParam& bp);

    uint32_t dwLine = 0;
    uint16_t wColumn = 0;
    int16_t wLineTop = 0;
    uint16_t wFont = 0;
    uint8_t bAttr = 0;
    uint8_t bColor = 0;
    uint8_t bSpacing = 0;
    uint8_t bAlign = 0;

protected:
    void SaveBase(UndoList& list);
};

class KW_RTC_API UndoList : public RecordList {
public:
    UndoList() : RecordList(10) {}
    ~UndoList() override;

    uint16_t wBusy = 0;
    uint16_t wDepth = 10;
    DocContext* lpDocContext = nullptr;
    EditState* lpEditState = nullptr;
    MemoryManager* lpHeap = nullptr;
    Selection* lpSelection = nullptr;
    win16::HWND hwnd = 0;

    UndoRecord* HeadRecord() const { return Head() ? static_cast<UndoRecord*>(Head()->element) : nullptr; }
};

KW_RTC_API UndoList* UndoListInit(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                  Selection* sel);
KW_RTC_API void UndoListDestroy(UndoList* list);
// Takes the record over: it is pushed, merged into the head or deleted.
KW_RTC_API void UndoPush(UndoList* list, UndoRecord* record);
KW_RTC_API int16_t UndoRun(UndoList* list, uint16_t w);
KW_RTC_API int16_t UndoCanUndo(const UndoList* list);
KW_RTC_API int16_t UndoGetKind(const UndoList* list, int32_t index);
KW_RTC_API void UndoListReset(UndoList* list);
KW_RTC_API void UndoListSetDepth(UndoList* list, int16_t n);
KW_RTC_API void UndoListTrim(UndoList* list);
KW_RTC_API void UndoAdjustForInsert(UndoList* list, uint16_t count, const BreakParam* bp);
KW_RTC_API void UndoAdjustForRemove(UndoList* list, uint16_t count, int16_t fLineRemoved, uint16_t srcColumn,
                                    uint16_t destColumn, uint16_t moved, const BreakParam* bp);

// The window's list when its edits are to be recorded (OF_UNDO set and a list made), else null.
KW_RTC_API UndoList* RecordingUndoList(DocContext* doc, EditState* es);
// The newest record of that list, null when there is none: an edit compares it before and after a
// step to know whether the step was recorded.
KW_RTC_API const UndoRecord* NewestUndoRecord(DocContext* doc, EditState* es);

// How a recorded position follows text that layout moved between lines (bp.dwLine is the line the
// bytes left).
// startsText: the position is the start of text that follows it, which goes with the bytes moved
// down when they start right there.
KW_RTC_API void AdjustPosForInsert(uint32_t& line, uint16_t& column, uint16_t count, const BreakParam& bp,
                                   bool startsText = false);
KW_RTC_API void AdjustPosForRemove(uint32_t& line, uint16_t& column, int16_t fLineRemoved, uint16_t srcColumn,
                                   uint16_t destColumn, uint16_t moved, const BreakParam& bp);

KW_RTC_API void SetModifiedFlag(win16::HWND hwnd, EditState* es, uint16_t flag);

} // namespace kw::rtc
