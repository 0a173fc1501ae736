#pragma once
// The undo records: one class per kind of edit, each knowing how to reverse it. A record is made by
// the edit just before (or, where noted, after) it changes the document and handed to UndoPush.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "richtext/engine/undo_list.h"
#include "richtext/store/edit_record.h"

namespace kw::rtc {

// The edits an undo performs. The editing code fills its entries when the library starts; an entry
// left empty makes the undo that needs it fail (answer 0) rather than guess.
struct UndoEdits {
    using Worker = int16_t (*)(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                               Selection* sel, PageSetup* ps);
    int16_t (*insertChar)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                          uint16_t ch, int16_t fUndo);
    int16_t (*insertTab)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                         int16_t fArg, int16_t fUndo);
    // InsertBreak(0, 1, 0, 1): a paragraph break that records nothing.
    Worker insertBreak;
    int16_t (*deleteForward)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                             int16_t fUndo);
    int16_t (*deleteBackward)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                              int16_t fUndo);
    int16_t (*deleteSelection)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                               int16_t fNotify, int16_t fUndo, uint16_t* pfRefused);
    int16_t (*insertNativeFragment)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*,
                                    PageSetup*, win16::HGLOBAL hglbText, win16::HGLOBAL hglbFragment,
                                    int16_t fNotify, int16_t fUndo);
    // Shortens the caret line by `count` bytes at its end (the fill blanks of a join).
    int16_t (*trimCaretLine)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*, PageSetup*,
                             uint16_t count);
    // Puts a deleted picture back from its saved record (emptying it when the document takes it); frees a
    // saved record that is never undone.
    int16_t (*replacePictureObject)(win16::HWND, DocContext*, EditState*, MemoryManager*, Selection*,
                                    PageSetup*, std::vector<uint8_t>& object, int16_t fAdvanceCaret);
    void (*releasePictureObject)(std::vector<uint8_t>& object);
    // Copies the picture record `record` with its own DIB or metafile into `object`; false without memory.
    bool (*savePictureObject)(MemoryManager* heap, MemHandle record, std::vector<uint8_t>& object);
};

KW_RTC_API UndoEdits& EditsForUndo();

class KW_RTC_API UndoTyping : public UndoRecord {
public:
    // `overwritten` is the byte the character replaced in overwrite mode, -1 when it replaced none,
    // and `style` the style it stood in.
    explicit UndoTyping(uint16_t pad = 0, int16_t overwritten = -1, ByteStyle style = {});
    void SaveState(UndoList& list) override;
    int16_t TryMerge(UndoList& list, UndoRecord& incoming) override;
    uint16_t Kind() const override { return 0; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    // The fill blanks and the characters go where layout takes their first byte.
    void AdjustForInsert(uint16_t count, const BreakParam& bp) override;
    void AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                         uint16_t moved, const BreakParam& bp) override;

    uint16_t wCount = 1;
    uint16_t wPad = 0;
    // In typing order; always the bytes right after the typed ones, each with its style.
    std::string overwritten;
    std::vector<ByteStyle> overwrittenStyles;
};

class KW_RTC_API UndoTab : public UndoTyping {
public:
    using UndoTyping::UndoTyping;
    void SaveState(UndoList& list) override { SaveBase(list); }
    int16_t TryMerge(UndoList&, UndoRecord&) override { return 0; }
};

// Delete or Backspace in overwrite mode inside a line: the byte at the caret became a blank. Its
// undo takes the blank out and puts the byte back, as for a typed-over byte; a step of its own.
class KW_RTC_API UndoBlank : public UndoTyping {
public:
    UndoBlank(uint16_t kind, uint8_t ch, ByteStyle style) : UndoTyping(0, ch, style), wKind(kind) {}
    void SaveState(UndoList& list) override { SaveBase(list); }
    int16_t TryMerge(UndoList&, UndoRecord&) override { return 0; }
    uint16_t Kind() const override { return wKind; }
    uint16_t wKind; // 1 forward, 3 backward deletion
};

class KW_RTC_API UndoDeleteRun : public UndoRecord {
public:
    explicit UndoDeleteRun(uint8_t ch, ByteStyle style = {}) : wChar(ch), byteStyle(style) {}
    void SaveState(UndoList& list) override;
    uint16_t Kind() const override { return 1; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    uint16_t wChar;
    ByteStyle byteStyle; // the deleted byte comes back in its own run's style
};

class KW_RTC_API UndoInsert : public UndoRecord {
public:
    uint16_t Kind() const override { return 2; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
};

class KW_RTC_API UndoInsertParagraph : public UndoInsert {
public:
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
};

class KW_RTC_API UndoDeleteBack : public UndoRecord {
public:
    explicit UndoDeleteBack(uint8_t ch, ByteStyle style = {}) : wChar(ch), byteStyle(style) {}
    uint16_t Kind() const override { return 3; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    uint16_t wChar;
    ByteStyle byteStyle; // the deleted byte comes back in its own run's style
};

class KW_RTC_API UndoJoinLines : public UndoRecord {
public:
    UndoJoinLines(uint16_t back, uint16_t pad) : wBack(back), wPad(pad) {}
    uint16_t Kind() const override { return 4; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    // The join point, wBack lines above the recorded line, goes where layout takes the text that
    // followed it.
    void AdjustForInsert(uint16_t count, const BreakParam& bp) override;
    void AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                         uint16_t moved, const BreakParam& bp) override;
    // What each of the two paragraphs looked like before the join: the split alone would give the
    // upper one the look of the lower one.
    void KeepParagraphs(MemoryManager* heap, const LineRecord& upper, const LineRecord& lower);
    uint16_t wBack;
    uint16_t wPad;
    uint16_t wUpperFlags = 0;
    std::vector<uint8_t> upperRuler; // empty: the upper paragraph had no ruler of its own
    bool fLowerRuler = true;
    bool fKept = false;

private:
    bool RestoreParagraphs(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                           Selection* sel, PageSetup* ps);
};

class KW_RTC_API UndoRangeRecord : public UndoRecord {
public:
    explicit UndoRangeRecord(const Selection& range) : rRange(range) { rRange.lpNextRange = nullptr; }
    void AdjustForInsert(uint16_t count, const BreakParam& bp) override;
    void AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                         uint16_t moved, const BreakParam& bp) override;
    Selection rRange;
};

class KW_RTC_API UndoClearRange : public UndoRangeRecord {
public:
    // Takes both blocks over.
    UndoClearRange(const Selection& range, win16::HGLOBAL text, win16::HGLOBAL fragment,
                   uint16_t objectSelected)
        : UndoRangeRecord(range), hglbFragment(fragment), hglbText(text), wObjectSelected(objectSelected) {}
    ~UndoClearRange() override;
    UndoClearRange(const UndoClearRange&) = delete;
    UndoClearRange& operator=(const UndoClearRange&) = delete;
    // Keeps the ruler of the paragraph the range starts in, while the document still holds it.
    void SaveState(UndoList& list) override;
    uint16_t Kind() const override { return 7; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    win16::HGLOBAL hglbFragment;
    win16::HGLOBAL hglbText;
    uint16_t wObjectSelected;
    // Empty: that paragraph had none. The fragment cannot say so: the paragraph the range starts
    // in keeps the ruler the removal gave it unless its first line brings one.
    std::vector<uint8_t> startRuler;
    bool fStartKept = false;
};

class KW_RTC_API UndoCut : public UndoClearRange {
public:
    using UndoClearRange::UndoClearRange;
    uint16_t Kind() const override { return 5; }
};

// With takesDeletion the record takes over the list's newest record when it is saved, the deletion
// of the selection the range replaced, and undoes it after the range: one undo takes the whole
// replacement back.
class KW_RTC_API UndoInsertRange : public UndoRangeRecord {
public:
    explicit UndoInsertRange(const Selection& range, bool takesDeletion = false)
        : UndoRangeRecord(range), fTakesDeletion(takesDeletion),
          fStartA(range.dwLineA < range.dwLineB ||
                  (range.dwLineA == range.dwLineB && range.wColumnA <= range.wColumnB)) {}
    uint16_t Kind() const override { return 6; }
    void SaveState(UndoList& list) override;
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    void AdjustForInsert(uint16_t count, const BreakParam& bp) override;
    void AdjustForRemove(uint16_t count, int16_t fLineRemoved, uint16_t srcColumn, uint16_t destColumn,
                         uint16_t moved, const BreakParam& bp) override;
    bool fTakesDeletion;
    bool fStartA; // the A end is where the text starts
    std::unique_ptr<UndoRecord> pDeletion;

protected:
    // What a kind of range puts back once its text is gone, before the deletion is undone.
    virtual void AfterRangeRemoved(DocContext*, EditState*, MemoryManager*) {}
};

// An insertion that records itself before its text goes in ends its range at the caret once the
// text is in; nothing happens when `record` is no longer the list's newest.
KW_RTC_API void CloseInsertRange(UndoList* list, const UndoRecord* record, const EditState* es);

class KW_RTC_API UndoDeleteObject : public UndoRecord {
public:
    UndoDeleteObject(std::vector<uint8_t> object, int16_t advance)
        : abObject(std::move(object)), fAdvanceCaret(advance) {}
    ~UndoDeleteObject() override;
    UndoDeleteObject(const UndoDeleteObject&) = delete;
    UndoDeleteObject& operator=(const UndoDeleteObject&) = delete;
    uint16_t Kind() const override { return 8; }
    uint16_t Undo(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                  PageSetup* ps) override;
    std::vector<uint8_t> abObject;
    int16_t fAdvanceCaret;
};

} // namespace kw::rtc
