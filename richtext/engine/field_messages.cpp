/*
 * Turns window messages about input fields into calls on the field functions. The handlers take
 * the document, edit state, heap and selection out of the engine block, unpack ids, masks, lists
 * and text from wParam and lParam, and hand on the result where there is one. Field lists arrive
 * either as counted bytes, which are widened first, or as counted words, which are passed on in
 * place; a null list is passed on as null. The code also registers a pair of start-up functions
 * that connect the field code to the formatting and layout hooks.
 */
#include "richtext/engine/field_messages.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_attributes.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/room_startup.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/format_links.h"
#include "richtext/store/layout_hooks.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Needs a parameter called `block` and declares the locals the handlers share. The cast to void
// keeps handlers that do not use the selection free of warnings.
#define KW_UNPACK                                                                                            \
    DocContext* doc = &block->doc;                                                                           \
    EditState* es = &block->edit;                                                                            \
    MemoryManager* heap = es->lpHeap;                                                                        \
    Selection* sel = &block->selection;                                                                      \
    (void)sel

// Bits 8 to 15, for messages that pack two values into wParam: 0x1234 gives 0x12.
uint16_t HighByte(WPARAM w) {
    return static_cast<uint16_t>((w >> 8) & 0xFF);
}

// A counted byte list widened into a counted word list.
std::vector<uint16_t> WordsOf(const uint8_t* bytes) {
    std::vector<uint16_t> words;
    // Null gives an empty vector without even a count, so callers must pass null on themselves
    // instead of data().
    if (!bytes) return words;
    words.reserve(bytes[0] + 1u);
    words.push_back(bytes[0]);
    // The index is wider than a byte because a count of 255 would make a byte index wrap and loop
    // forever. The bytes 2, 5, 9 become the words 2, 5, 9.
    for (uint16_t i = 1; i <= bytes[0]; ++i) words.push_back(bytes[i]);
    return words;
}

// No copy is made: the list is read from the sender's memory and must stay valid for the whole
// call.
const uint16_t* WordList(LPARAM lParam) {
    return reinterpret_cast<const uint16_t*>(lParam);
}

// Common body of the three messages that replace, add or clear option bits without a field list;
// only `mode` differs.
LRESULT Options(HWND hwnd, EngineBlock* block, uint16_t mask, int16_t mode) {
    KW_UNPACK;
    return SetFieldOptions(hwnd, doc, es, heap, sel, nullptr, mask, mode);
}

LRESULT ListOptions(HWND hwnd, EngineBlock* block, LPARAM lParam, uint16_t mask, int16_t mode) {
    KW_UNPACK;
    if (!lParam) return SetFieldsOptions(hwnd, doc, es, heap, sel, nullptr, nullptr, mask, mode);
    // The vector has to live until SetFieldsOptions returns, since only a pointer to its words is
    // passed.
    const std::vector<uint16_t> words = WordsOf(reinterpret_cast<const uint8_t*>(lParam));
    return SetFieldsOptions(hwnd, doc, es, heap, sel, nullptr, words.data(), mask, mode);
}

LRESULT WordOptions(HWND hwnd, EngineBlock* block, LPARAM lParam, uint16_t mask, int16_t mode) {
    KW_UNPACK;
    return SetFieldsOptions(hwnd, doc, es, heap, sel, nullptr, WordList(lParam), mask, mode);
}

// Shared by the two messages that find a field and select it. An open field edit is committed
// first, and if that fails the result is 0 and the selection stays. An id of 0 from LocateField
// means that nothing was found, so nothing is selected.
LRESULT Locate(HWND hwnd, EngineBlock* block, const uint16_t* list, uint8_t flags) {
    KW_UNPACK;
    if (!FieldEditCommit(hwnd, doc, es, heap, sel, nullptr, 1)) return 0;
    uint16_t column = 0;
    uint32_t line = 0;
    const uint16_t id = LocateField(hwnd, doc, es, heap, list, &column, &line, flags);
    if (id) SelectRange(hwnd, doc, es, heap, sel, nullptr, column, line);
    return id;
}

int16_t FormatCaretField(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, uint8_t mask,
                         const void* record) {
    // The hook passes no selection, so it is reached through the block around `es`. The cast holds
    // only while the edit state is the first member of EngineBlock.
    auto* block = reinterpret_cast<EngineBlock*>(es);
    return ApplyCharFormatToField(hwnd, doc, es, heap, &block->selection, nullptr, mask, record);
}

int16_t JoinFields(HINSTANCE) {
    FormatLinks links{};
    links.formatCaretField = &FormatCaretField;
    SetFormatLinks(links);
    // The current hooks are read, changed and written back, so that hooks set by other code
    // survive.
    LayoutHooks hooks = CurrentLayoutHooks();
    hooks.fieldEditorFitHeight = &FieldEditorFitHeight;
    SetLayoutHooks(hooks);
    return 1;
}

int16_t LeaveFields() {
    LayoutHooks hooks = CurrentLayoutHooks();
    // Clears just the one layout hook that JoinFields set.
    hooks.fieldEditorFitHeight = nullptr;
    SetLayoutHooks(hooks);
    return 1;
}

// Registers the pair during static initialization; the variable exists for its initializer.
const bool kJoined = AddRoomStartup(JoinFields, LeaveFields);

} // namespace

LRESULT InsertFieldPackedMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    // The low byte is the id and the next one the options, so 0x0285 means id 0x85 with options 2.
    // Neither can exceed 255 here; VXM_INSERTFIELD carries both in full width. The field takes on
    // the caret's present attribute, colour and font.
    const int16_t r =
        InsertInputField(hwnd, doc, es, heap, sel, nullptr, reinterpret_cast<const char*>(lParam),
                         static_cast<uint16_t>(wParam & 0xFF), es->bCaretAttr, es->bCaretColor,
                         HighByte(wParam), es->wCaretFont, 1);
    // The caret steps past the new field; a refused insert leaves it where it was.
    if (r) SendMessage(hwnd, VXM_MOVECARETBY, 1, 0);
    return r;
}

LRESULT InsertFieldMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM lParam) {
    KW_UNPACK;
    const auto* args = reinterpret_cast<const InsertFieldArgs*>(lParam);
    if (!args) return 0;
    const int16_t r = InsertInputField(hwnd, doc, es, heap, sel, nullptr, args->lpszName, args->wId,
                                       es->bCaretAttr, es->bCaretColor, args->wOptions, es->wCaretFont, 1);
    if (r) SendMessage(hwnd, VXM_MOVECARETBY, 1, 0);
    return r;
}

LRESULT SetFieldNameMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    // The message carries no length, so -1 is passed in its place.
    return SetFieldName(doc, es, heap, reinterpret_cast<const char*>(lParam), -1,
                        static_cast<uint16_t>(wParam));
}

LRESULT SetFieldDataMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    return SetFieldData(hwnd, doc, es, heap, sel, nullptr, static_cast<uint16_t>(wParam),
                        reinterpret_cast<const char*>(lParam), -1);
}

LRESULT LockFieldTextMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    // Only the low word of lParam counts, as a yes or no flag. The reference is returned as the
    // message result, and the sender gives it back with the unlock message.
    return reinterpret_cast<LRESULT>(
        LoadFieldRef(doc, es, heap, static_cast<uint16_t>(wParam), LOWORD(lParam) ? 1 : 0));
}

LRESULT UnlockFieldTextMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    KW_UNPACK;
    // The message names no field: what to release follows from the block's own state.
    FreeFieldRef(doc, es, heap);
    return 0;
}

LRESULT GetFieldIdMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    return GetFieldId(doc, es, heap, static_cast<uint16_t>(wParam));
}

// The mask is the low 16 bits of wParam here and in the two messages that follow.
LRESULT SetFieldOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return Options(hwnd, block, static_cast<uint16_t>(wParam), FOM_REPLACE);
}
LRESULT AddFieldOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return Options(hwnd, block, static_cast<uint16_t>(wParam), FOM_ADD);
}
LRESULT RemoveFieldOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    return Options(hwnd, block, static_cast<uint16_t>(wParam), FOM_CLEAR);
}
// The mask sits in the high byte, so 0x0400 stands for mask 4 and bits above 7 cannot be reached.
LRESULT SetFieldListOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return ListOptions(hwnd, block, lParam, HighByte(wParam), FOM_REPLACE);
}
LRESULT AddFieldListOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return ListOptions(hwnd, block, lParam, HighByte(wParam), FOM_ADD);
}
LRESULT RemoveFieldListOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return ListOptions(hwnd, block, lParam, static_cast<uint16_t>(wParam), FOM_CLEAR);
}
LRESULT SetFieldsOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return WordOptions(hwnd, block, lParam, static_cast<uint16_t>(wParam), FOM_REPLACE);
}
LRESULT AddFieldsOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return WordOptions(hwnd, block, lParam, HighByte(wParam), FOM_ADD);
}
LRESULT RemoveFieldsOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return WordOptions(hwnd, block, lParam, HighByte(wParam), FOM_CLEAR);
}

LRESULT GetFieldOptionsMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    KW_UNPACK;
    return GetFieldOptions(hwnd, doc, es, heap);
}

LRESULT GetFieldWidthMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    KW_UNPACK;
    return GetFieldWidth(hwnd, doc, es, heap, nullptr);
}

LRESULT SetFieldWidthMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    return SetFieldWidth(hwnd, doc, es, heap, sel, nullptr, static_cast<uint16_t>(wParam), 1);
}

LRESULT SetFieldListWidthMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    const std::vector<uint16_t> words = WordsOf(reinterpret_cast<const uint8_t*>(lParam));
    // lParam is tested rather than the vector, so that a missing list reaches SetFieldsWidth as
    // null.
    return SetFieldsWidth(hwnd, doc, es, heap, sel, nullptr, lParam ? words.data() : nullptr,
                          static_cast<uint16_t>(wParam), 1);
}

LRESULT SetFieldsWidthMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    return SetFieldsWidth(hwnd, doc, es, heap, sel, nullptr, WordList(lParam), static_cast<uint16_t>(wParam),
                          1);
}

// wParam, when not 0, is the size of the caller's buffer; 0 is the old call, whose buffer was sized
// from VXM_GETFIELDTEXTLENGTH.
LRESULT GetFieldTextMsg(HWND, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    KW_UNPACK;
    // Without a size the limit is the largest 32-bit value. A null buffer gets size 0, whatever
    // wParam says.
    const uint32_t size = wParam ? static_cast<uint32_t>(wParam) : std::numeric_limits<uint32_t>::max();
    return GetFieldText(doc, es, heap, reinterpret_cast<char*>(lParam), lParam ? size : 0);
}

LRESULT GetFieldTextLengthMsg(HWND, EngineBlock* block, WPARAM, LPARAM) {
    KW_UNPACK;
    return GetFieldTextLength(doc, es, heap);
}

LRESULT GetFieldNumberMsg(HWND hwnd, EngineBlock* block, WPARAM, LPARAM) {
    KW_UNPACK;
    return GetFieldNumber(hwnd, doc, es, heap);
}

LRESULT SetFieldNumberMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    return SetFieldNumber(hwnd, doc, es, heap, static_cast<uint8_t>(wParam & 0xFF));
}

LRESULT FillFieldMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    return FillFieldWithChar(hwnd, doc, es, heap, static_cast<uint8_t>(wParam & 0xFF));
}

LRESULT DeleteFieldMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    const int16_t r = DeleteFieldAtCaret(hwnd, doc, es, heap, sel, nullptr);
    // The high byte asks for a repaint, which happens whether or not a field was deleted.
    if (HighByte(wParam)) RefreshView(hwnd, es, 0);
    return r;
}

LRESULT SelectFieldListMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    const std::vector<uint16_t> words = WordsOf(reinterpret_cast<const uint8_t*>(lParam));
    // Only the low byte of the id is returned, although the selection was made for the whole id:
    // 0x0123 comes back as 0x23. LocateFieldMsg returns all 16 bits.
    return Locate(hwnd, block, lParam ? words.data() : nullptr, static_cast<uint8_t>(HighByte(wParam))) &
           0xFF;
}

LRESULT LocateFieldMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM lParam) {
    return Locate(hwnd, block, WordList(lParam), static_cast<uint8_t>(HighByte(wParam)));
}

LRESULT SetFieldNamesVisibleMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    SetFieldNamesVisible(hwnd, doc, es, heap, sel, nullptr, wParam ? 1 : 0);
    return 0;
}

LRESULT SetFieldNumbersModeMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    SetFieldNumbersMode(hwnd, doc, es, heap, sel, nullptr, wParam ? 1 : 0);
    return 0;
}

LRESULT CommitFieldEditMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    KW_UNPACK;
    // Only exactly 1 sets the flag; other nonzero values count as 0.
    return FieldEditCommit(hwnd, doc, es, heap, sel, nullptr, wParam == 1 ? 1 : 0);
}

LRESULT ScrollFieldEditorMsg(HWND hwnd, EngineBlock* block, WPARAM wParam, LPARAM) {
    EditState* es = &block->edit;
    // The low word of wParam is a signed distance, so 0xFFF6 means 10 up. The sum is made in 32
    // bits and then held between 0 and 0x7FFF.
    const int32_t top = static_cast<int32_t>(es->wCaretLineTop) + static_cast<int16_t>(wParam);
    const int16_t newTop = static_cast<int16_t>(top < 0 ? 0 : (top > 0x7FFF ? 0x7FFF : top));
    // The editor moves by the distance really applied: a top of 4 moved by -10 stops at 0, and the
    // change is -4, not -10.
    const int16_t change = static_cast<int16_t>(newTop - es->wCaretLineTop);
    es->wCaretLineTop = newTop;
    if (es->wStateFlags & SF_FIELDEDITOR) FieldEditorMoveBy(es, 0, change);
    RefreshView(hwnd, es, 0);
    return 0;
}

} // namespace kw::rtc
