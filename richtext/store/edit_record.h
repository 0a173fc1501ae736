#pragma once
// The one door every change of a document's text passes: the modified mark, and the step that
// an undo list records. Undo lists hang their recorder here when the library starts.
#include <cstdint>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

enum class EditKind : uint8_t {
    Typing,         // one typed character, with the blanks that filled a gap before it
    Break,          // a paragraph or line break
    Tab,            // a typed tab, with its fill blanks
    EmptyParagraph, // Ctrl+N
    InsertRange,    // a whole text
};

// The style and kind of the run a byte stood in; what a byte that comes back is given again.
struct ByteStyle {
    uint16_t wFont = 0;
    uint8_t bAttr = 0;
    uint8_t bColor = 0;
    uint16_t wKind = 0;
};

// The style of the run holding byte `column` of `line`; an object's run gives its kind only, a
// column no run holds the default style.
KW_RTC_API ByteStyle ByteStyleAt(DocContext* doc, MemoryManager* heap, const LineRecord* line,
                                 uint16_t column);

// The caret before the edit (and after it for a range).
struct EditRecord {
    EditKind kind;
    uint16_t wFill;
    uint16_t wColumn;
    uint32_t dwLine;
    uint16_t wEndColumn;
    uint32_t dwEndLine;
    int16_t nReplaced = -1;      // typing in overwrite mode: the byte the character replaced
    ByteStyle replacedStyle{};   // and the style it stood in
    bool fTakesDeletion = false; // a range: the step takes over the recorded deletion it replaced
};

using EditRecorder = void (*)(win16::HWND hwnd, DocContext* doc, EditState* es, const EditRecord& record);

// Answers the recorder it replaces.
KW_RTC_API EditRecorder SetEditRecorder(EditRecorder recorder);

// VXN_MODIFIED on the first change (when notifications are on), then SF_MODIFIED; false when
// the parent destroyed the window in the notification.
KW_RTC_API bool MarkDocumentModified(win16::HWND hwnd, EditState* es);

// Hands the step to the recorder when undo is on and the document has an undo list.
KW_RTC_API void RecordEdit(win16::HWND hwnd, DocContext* doc, EditState* es, const EditRecord& record);

} // namespace kw::rtc
