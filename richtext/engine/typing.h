#pragma once
// Putting text in at the caret: a typed character, a paragraph or line break, a tab, an empty
// paragraph, raw bytes for the readers and whole texts; and the small caret-context operations
// around objects. Every operation takes the worker block (window, document, edit state, heap,
// selection and page set-up) as a FitContext.
#include <cstddef>
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The longest line a text insertion makes, and the length at which typing breaks a line first.
constexpr uint16_t kMaxInsertLine = 16367;
constexpr uint32_t kMaxTypedLine = 16384;

// A worker block for the window's own block (null page set-up: the window's own).
KW_RTC_API FitContext WorkerOf(win16::HWND hwnd, EngineBlock* block);

// True for the bytes typing stores: not a control code, not DEL.
inline bool IsTypedByte(uint8_t byte) {
    return byte >= 0x20 && byte != 0x7F;
}
// A line in state 1 or 6 takes no typing unless the caret stands in a field's text.
KW_RTC_API bool IsFieldLine(const EditState* es, const LineRecord* line);
// The line hooks' say on editing at the caret: refused when the first answers non-zero and the
// second zero.
KW_RTC_API bool LineHooksRefuse(const FitContext& w);
// Protection, a field line or the line hooks.
KW_RTC_API bool CaretLineRefusesTyping(const FitContext& w, const LineRecord* line);

KW_RTC_API int16_t InsertChar(const FitContext& w, uint16_t ch, int16_t fUndo);
KW_RTC_API int16_t InsertBreak(const FitContext& w, int16_t fRepaint, int16_t fKeepRuler, int16_t fUndo,
                               int16_t fHardBreak);
// The break a whole-text insertion makes at the caret: in insert mode whatever the view's mode,
// recording, repainting and laying out nothing (the insertion lays its lines out when they are
// in); the caret then stands at the start of the tail, the head right in front of it. `soft`: the
// head ends inside its paragraph, as a line cut at the length limit does. False when no line was
// made.
KW_RTC_API bool BreakForInsertion(const FitContext& w, bool soft);
KW_RTC_API int16_t InsertTab(const FitContext& w, int16_t fRefuseOnField, int16_t fUndo);
KW_RTC_API int16_t InsertEmptyParagraph(const FitContext& w, int16_t fUndo);
KW_RTC_API int16_t InsertParagraphBytes(const FitContext& w, LineRecord* line, const uint8_t* bytes,
                                        uint16_t n, uint16_t kind);
KW_RTC_API int16_t CommitPendingEdit(const FitContext& w);
KW_RTC_API int16_t RemeasureCaretLine(const FitContext& w);

KW_RTC_API int16_t ObjectInputHook(const FitContext& w, uint16_t ch);
KW_RTC_API int16_t ObjectActivateHook(DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API void ObjectScrollHook(DocContext* doc, EditState* es, MemoryManager* heap);
KW_RTC_API void ObjectCaretHook(DocContext* doc, EditState* es, MemoryManager* heap);

// dwLength 0xFFFFFFFF: the text ends at its NUL byte.
KW_RTC_API int16_t InsertText(const FitContext& w, uint32_t dwWidthLimit, int16_t fIndentToCaret,
                              const char* text, uint32_t dwLength, int16_t fWrapAlways, int16_t fUndo);
// InsertText at the caret without indent or forced wrap that leaves the caret's x, its context and
// the view to SettleCaret, for a caller that puts in many pieces and no drawing between them.
KW_RTC_API int16_t InsertTextUnsettled(const FitContext& w, const char* text, uint32_t dwLength, int16_t fUndo);
// Pieces of typed text (no control bytes), each in its own caret font, attributes and colour, put
// in one after the other as InsertTextUnsettled puts each: the same runs and undo steps, without
// walking the caret line's runs again for every piece. 0 when a piece did not go in.
struct TextPiece {
    const char* text;
    uint16_t length;
    uint16_t font;
    uint8_t attr;
    uint8_t colour;
};
KW_RTC_API int16_t InsertPiecesUnsettled(const FitContext& w, const TextPiece* pieces, size_t count,
                                         int16_t fUndo);
KW_RTC_API int16_t SettleCaret(const FitContext& w);
// Lays out the paragraph that ends on the line above the caret's, as a full relayout would: once
// broken off, it no longer holds the bytes after the break (on the last line, the end mark).
KW_RTC_API int16_t FitParagraphAboveCaret(const FitContext& w);
// Removes the selected text. Sets *refused (result 1) for a range it cannot remove.
KW_RTC_API int16_t DeleteSelection(const FitContext& w, int16_t fRepaint, int16_t fUndo, bool* refused);

// Caret line bookkeeping shared by the editing and movement code.
KW_RTC_API uint32_t CaretLinePos(const EditState* es);
KW_RTC_API void SetCaretX(const FitContext& w, const LineRecord* line);
// Repaints after an edit of the caret line: the reformat when lines wrap, else a refresh.
KW_RTC_API int16_t FinishEdit(const FitContext& w, uint32_t oldScrollX, uint32_t oldLine, uint32_t oldCount);

} // namespace kw::rtc
